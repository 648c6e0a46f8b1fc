#include "fPrintSize.h"

#include <QLayout>
#include <QLocale>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Language.h"
#include "PictureReport.h"
#include "ProgramWindows.h"
#include "Rounding.h"
#include "ShellConstants.h"
#include "WindowLinks.h"

TPrintSizeWizard* PrintSizeWizard = nullptr;

namespace {
constexpr int kDefaultWidth = 495;   // 9 x 13
constexpr double kMaxWidthCm = 1000;  // far past any paper; keeps the units in range

// The widest picture the list report prints on this paper as asked: the printable width of the
// page the printer or PDF file is set up with for that report.
int PageWidthUnits(const QString& paper) {
  kalvora::report::Report page;
  page.pageSize = QPageSize(paper == "A5" ? QPageSize::A5 : QPageSize::A4);
  return int(std::floor(page.printableRect().width()));
}

// The largest width in tenths of a centimetre that the page takes (rounded to units, it stays
// within the page's whole units).
double LargestWidthCm(int pageUnits) { return std::floor(pageUnits * 13.0 / 495.0 * 10) / 10; }
}  // namespace

int PrintWidthForCm(double cm) { return kalvora::RoundHalfEven(cm * 495.0 / 13.0); }

std::optional<double> ParsePrintWidthCm(const QString& text, bool english) {
  QLocale locale(english ? QLocale::English : QLocale::German);
  locale.setNumberOptions(QLocale::RejectGroupSeparator);
  QString t = text.trimmed();
  // "7," while the user is still typing "7,5" counts as 7.
  if (t.size() > 1 && t.endsWith(locale.decimalPoint())) t.chop(locale.decimalPoint().size());
  bool ok = false;
  const double v = locale.toDouble(t, &ok);
  if (!ok || !std::isfinite(v) || v > kMaxWidthCm || PrintWidthForCm(v) < 1) return std::nullopt;
  return v;
}

TPrintSizeWizard::TPrintSizeWizard(QWidget* parent) : TForm("PrintSizeWizard", parent) {
  setWindowTitle(InLanguage("Größe", "Size"));
  auto* layout = new QVBoxLayout(this);
  BannerImage = new QLabel(this);
  BannerImage->setObjectName("BannerImage");
  layout->addWidget(BannerImage);
  Label3 = new QLabel(InLanguage("Bildgröße für den Ausdruck", "Picture size for printing"), this);
  Label3->setObjectName("Label3");
  QFont heading = Label3->font();  // the window's heading
  heading.setBold(true);
  heading.setPointSizeF(heading.pointSizeF() * 1.2);
  Label3->setFont(heading);
  layout->addWidget(Label3);

  FormatAnpassungGroupBox1 = new QGroupBox(InLanguage("Bildformat", "Picture format"), this);
  FormatAnpassungGroupBox1->setObjectName("FormatAnpassungGroupBox1");
  auto* group = new QVBoxLayout(FormatAnpassungGroupBox1);
  auto radio = [&](const char* name, const char* caption, const char* english) {
    auto* r = new QRadioButton(InLanguage(caption, english), FormatAnpassungGroupBox1);
    r->setObjectName(name);
    group->addWidget(r);
    return r;
  };
  RadioButton9_13 = radio("RadioButton9_13", "Format 9 x 13", "Size 9 x 13");
  RadioButton10_15 = radio("RadioButton10_15", "Format 10 x 15", "Size 10 x 15");
  RadioButton13_18 = radio("RadioButton13_18", "Format 13 x 18", "Size 13 x 18");
  RadioButton_Frei = radio("RadioButton_Frei", "Andere Größe", "Other size");
  DINA4RadioButton = radio("DINA4RadioButton", "DIN A4", "DIN A4");
  DINA5RadioButton = radio("DINA5RadioButton", "DIN A5", "DIN A5");
  layout->addWidget(FormatAnpassungGroupBox1);

  SizePanel = new QFrame(this);
  SizePanel->setObjectName("SizePanel");
  auto* panel = new QVBoxLayout(SizePanel);
  Edit1 = new QLineEdit(SizePanel);
  Edit1->setObjectName("Edit1");
  Label1 = new QLabel(InLanguage("Geben Sie die gewünschte Bildbreite in cm ein. Die Bildhöhe hierzu ergibt sich "
                                 "automatisch.",
                                 "Enter the picture width you want in cm. The height follows from it."),
                      SizePanel);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  panel->addWidget(Edit1);
  panel->addWidget(Label1);
  layout->addWidget(SizePanel);

  TextCheckBox = new QCheckBox(InLanguage("Infotext für die Bilder mitdrucken", "Print the pictures' captions"), this);
  TextCheckBox->setObjectName("TextCheckBox");
  HeadLineCheckBox = new QCheckBox(InLanguage("Überschrift (Archivname) mitdrucken", "Print the heading (slideshow title)"), this);
  HeadLineCheckBox->setObjectName("HeadLineCheckBox");
  layout->addWidget(TextCheckBox);
  layout->addWidget(HeadLineCheckBox);

  auto* buttons = new QHBoxLayout;
  SaveBitBtn = new QPushButton(QString::fromUtf8("OK"), this);
  SaveBitBtn->setObjectName("SaveBitBtn");
  AbortBitBtn = new QPushButton(InLanguage("Abbrechen", "Cancel"), this);
  AbortBitBtn->setObjectName("AbortBitBtn");
  buttons->addStretch();
  buttons->addWidget(SaveBitBtn);
  buttons->addWidget(AbortBitBtn);
  layout->addLayout(buttons);

  // A choice goes into the main window's fields at once, kept even when the wizard is cancelled.
  connect(RadioButton9_13, &QRadioButton::clicked, this, [this] { apply(495, "A4", false); });
  connect(RadioButton10_15, &QRadioButton::clicked, this, [this] { apply(571, "A4", false); });
  connect(RadioButton13_18, &QRadioButton::clicked, this, [this] { apply(686, "A4", false); });
  connect(DINA4RadioButton, &QRadioButton::clicked, this, [this] { apply(686, "A4", false); });
  connect(DINA5RadioButton, &QRadioButton::clicked, this, [this] { apply(457, "A5", false); });
  connect(RadioButton_Frei, &QRadioButton::clicked, this, [this] {
    SizePanel->show();
    fitHeight();
    // Nothing typed yet: 13 cm for now, and the message waits for a text or OK.
    if (Edit1->text().trimmed().isEmpty()) {
      if (MainWindowLink* main = MainWindow()) main->SetPrintSize(kDefaultWidth, QString());
    } else {
      Edit1Change();
    }
    Edit1->setFocus();
  });
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  connect(SaveBitBtn, &QPushButton::clicked, this, [this] { SaveBitBtnClick(); });
  connect(AbortBitBtn, &QPushButton::clicked, this, [this] { SetModalResult(kalvora::mrCancel); });

  RadioButton9_13->setChecked(true);
  apply(495, "A4", false);
  if (MainWindow()) {
    const QPixmap banner(MainWindowProgramFolder() + "recom/" + BannerPictureName);
    if (!banner.isNull()) BannerImage->setPixmap(banner);
  }
}

void TPrintSizeWizard::apply(int width, const char* paper, bool showPanel) {
  paper_ = QString::fromLatin1(paper);
  const bool changed = SizePanel->isHidden() == showPanel;
  SizePanel->setVisible(showPanel);
  if (changed) fitHeight();
  if (MainWindowLink* main = MainWindow()) main->SetPrintSize(width, QString::fromLatin1(paper));
}

// The window follows the size panel: as high as its contents, without the gap of a hidden panel.
void TPrintSizeWizard::fitHeight() {
  if (!layout()) return;
  layout()->activate();
  const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
  resize(width(), std::max(h, minimumSizeHint().height()));
}

// Any text that gives no width, an empty one too, falls back to 13 cm and says so.
void TPrintSizeWizard::Edit1Change() {
  MainWindowLink* main = MainWindow();
  if (!main) return;
  if (const auto cm = ParsePrintWidthCm(Edit1->text(), LanguageIsEnglish())) {
    FWidthCm = *cm;
    main->SetPrintSize(PrintWidthForCm(*cm), QString());
    return;
  }
  main->SetPrintSize(kDefaultWidth, QString());
  informNoNumber();
}

void TPrintSizeWizard::informNoNumber() {
  shellwin::Inform(InLanguage("Keine gültige Zahl! Sie haben entweder Buchstaben verwendet oder einen "
                                "Punkt statt einem Komma!",
                                "Not a valid number! Enter a width above 0 in centimetres, with a point "
                                "as the decimal separator."));
}

void TPrintSizeWizard::SaveBitBtnClick() {
  if (RadioButton_Frei->isChecked()) {
    // The free size with nothing typed would print at 13 cm unasked.
    if (Edit1->text().trimmed().isEmpty()) {
      informNoNumber();
      Edit1->setFocus();
      return;
    }
    // A width past the page would be printed at the page's width unasked.
    const auto cm = ParsePrintWidthCm(Edit1->text(), LanguageIsEnglish());
    const int page = PageWidthUnits(paper_);
    if (cm && PrintWidthForCm(*cm) > page) {
      informTooWide(*cm, LargestWidthCm(page));
      Edit1->setFocus();
      return;
    }
  }
  if (MainWindowLink* main = MainWindow()) main->SetPrintTexts(TextCheckBox->isChecked(), HeadLineCheckBox->isChecked());
  SetModalResult(kalvora::mrOk);
}

void TPrintSizeWizard::informTooWide(double cm, double largest) {
  const QLocale locale = ProgramLocale();
  const QString number = locale.toString(cm, 'g', QLocale::FloatingPointShortest);
  shellwin::Inform(InLanguage("Ein Bild von %1 cm Breite passt nicht auf die Seite (DIN %2): sie nimmt höchstens "
                              "%3 cm auf. Bitte geben Sie eine kleinere Breite ein.",
                              "A picture %1 cm wide does not fit on the page (DIN %2): it takes at most %3 cm. "
                              "Please enter a smaller width.")
                       .arg(number, paper_, locale.toString(largest, 'f', 1)));
}
