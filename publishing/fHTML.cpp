/*
 * Builds the window that turns the main window's current slideshow into a web gallery, and opens
 * the upload window for that gallery. The Build steps lay out the controls, and ConnectControls
 * ties each edit, check box and colour button to its field. On every show, FormActivate reloads
 * the fields from Gallery.ini and puts them into the controls. BitBtn1Click checks and saves the
 * fields, collects the slideshow's pictures and runs a GalleryBuilder. It then reports a failed
 * status or any unreadable pictures and opens gallery.html. BitBtn2Click keeps at most one upload
 * window, which gets the program folder and the gallery folder.
 */
#include "fHTML.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "FileOps.h"
#include "Language.h"
#include "ListItems.h"
#include "NameLines.h"
#include "PictureRefusal.h"
#include "Prompter.h"
#include "PublishingPictures.h"
#include "ShellConstants.h"
#include "ShellOpen.h"
#include "fFTP.h"
#include "WindowLinks.h"

THTMLForm* HTMLForm = nullptr;

namespace {
void inform(const QString& text) {
  kalvora::CurrentPrompter().message(kalvora::MsgKind::Information, QString(), text, kalvora::mbOk);
}

// Colours are stored as 0x00BBGGRR, with red in the low byte and blue in the third, so 0x0000FF is
// pure red. The two helpers convert both ways and drop the top byte and the alpha.
QColor toQColor(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
uint32_t fromQColor(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

// The validator accepts at most digits decimal digits, so the text is always either empty or a
// non-negative number.
QLineEdit* numberEdit(QWidget* parent, const char* name, int digits) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaxLength(digits);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), e));
  e->setMaximumWidth(60);
  return e;
}

// A boxed frame that fills itself with its palette's Window colour, which paintPanels sets.
QFrame* colorPanel(QWidget* parent, const char* name) {
  auto* p = new QFrame(parent);
  p->setObjectName(name);
  p->setFrameShape(QFrame::Box);
  p->setMinimumSize(40, 20);
  p->setAutoFillBackground(true);
  return p;
}

// A changed edit stores its number; an empty one keeps the old value.
void followEdit(QLineEdit* e, int& field) {
  // The number is read in base ten with the blanks trimmed. For example, " 42 " stores 42, while
  // an empty text fails toInt and leaves the field as it was.
  QObject::connect(e, &QLineEdit::textChanged, e, [&field](const QString& t) {
    bool ok = false;
    const int v = t.trimmed().toInt(&ok, 10);
    if (ok) field = v;
  });
}
}  // namespace

THTMLForm::THTMLForm(QWidget* parent) : GalleryWindow("HTMLForm", parent) {
  setWindowTitle(LanguageText(3500, "Internetseite erzeugen", "Create web page"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* outer = new QHBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  outer->addWidget(Image1, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout;
  outer->addLayout(layout, 1);
  BuildHeading(layout);
  BuildBasicSettings(layout);
  BuildColours(layout);
  BuildProgress(layout);
  BuildButtons(layout);
  // The frame picture control stays hidden; it is handed to the GalleryBuilder when a gallery is
  // made.
  BuildFramePicture();
  // ShowBanner sets FAppDir here; FormActivate sets it again on each show when there is a main
  // window.
  ShowBanner();
  // The connections come last, once every control exists.
  ConnectControls();
}

void THTMLForm::BuildHeading(QVBoxLayout* layout) {
  Label16 = new QLabel(LanguageText(3500, "Internetseite erzeugen", "Create web page"), this);
  Label16->setObjectName("Label16");
  QFont big = Label16->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  Label16->setFont(big);
  layout->addWidget(Label16);
}

// Pictures per row, the two picture sizes and what shows under the pictures.
void THTMLForm::BuildBasicSettings(QVBoxLayout* layout) {
  GroupBox1 = new QGroupBox(LanguageText(3501, "Grundeinstellungen", "Basic settings"), this);
  GroupBox1->setObjectName("GroupBox1");
  auto* form = new QFormLayout(GroupBox1);
  Label5 = new QLabel(LanguageText(3502, "Wieviel Bilder sollen pro Zeile angezeigt werden (Die Spaltenzahl ergibt sich)",
                                     "How many pictures per row (the number of rows follows)"), GroupBox1);
  Label5->setObjectName("Label5");
  Label5->setWordWrap(true);
  // Two digits allow up to 99 pictures per row, and four digits allow widths up to 9999.
  PicProRowMaskEdit = numberEdit(GroupBox1, "PicProRowMaskEdit", 2);
  form->addRow(Label5, PicProRowMaskEdit);
  Label1 = new QLabel(LanguageText(3503, "Breite der Übersichtbilder (die Höhe ergibt sich aus dem Seitenverhältnis)",
                                     "Width of the overview pictures (the height follows from the aspect ratio)"),
                      GroupBox1);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  SmallPicMaskEdit = numberEdit(GroupBox1, "SmallPicMaskEdit", 4);
  form->addRow(Label1, SmallPicMaskEdit);
  Label2 = new QLabel(LanguageText(3504, "Breite der Fullsize-Bilder (die Höhe ergibt sich aus dem Seitenverhältnis)",
                                     "Width of the full-size pictures (the height follows from the aspect ratio)"),
                      GroupBox1);
  Label2->setObjectName("Label2");
  Label2->setWordWrap(true);
  LargePicMaskEdit = numberEdit(GroupBox1, "LargePicMaskEdit", 4);
  form->addRow(Label2, LargePicMaskEdit);
  TextCheckBox = new QCheckBox(LanguageText(3505, "Text unter den Bildern sichtbar?", "Show captions under the pictures?"), GroupBox1);
  TextCheckBox->setObjectName("TextCheckBox");
  FileNameCheckBox = new QCheckBox(LanguageText(3506, "Dateiname unter den Bildern sichtbar?", "Show file names under the pictures?"), GroupBox1);
  FileNameCheckBox->setObjectName("FileNameCheckBox");
  RahmenCheckBox = new QCheckBox(LanguageText(3507, "Rahmen sichtbar?", "Show frames?"), GroupBox1);
  RahmenCheckBox->setObjectName("RahmenCheckBox");
  form->addRow(TextCheckBox);
  form->addRow(FileNameCheckBox);
  form->addRow(RahmenCheckBox);
  layout->addWidget(GroupBox1);
}

void THTMLForm::BuildColours(QVBoxLayout* layout) {
  GroupBox2 = new QGroupBox(LanguageText(3508, "Farben", "Colours"), this);
  GroupBox2->setObjectName("GroupBox2");
  auto* colors = new QFormLayout(GroupBox2);
  BKGColorButton = new QPushButton(LanguageText(3509, "Hintergrund Farbe", "Background colour"), GroupBox2);
  BKGColorButton->setObjectName("BKGColorButton");
  BKGColorPanel = colorPanel(GroupBox2, "BKGColorPanel");
  colors->addRow(BKGColorButton, BKGColorPanel);
  TextcolorButton = new QPushButton(LanguageText(3510, "Text Farbe", "Text colour"), GroupBox2);
  TextcolorButton->setObjectName("TextcolorButton");
  TextColorPanel = colorPanel(GroupBox2, "TextColorPanel");
  colors->addRow(TextcolorButton, TextColorPanel);
  layout->addWidget(GroupBox2);
}

// Shown only while the pictures are converted.
void THTMLForm::BuildProgress(QVBoxLayout* layout) {
  KonvertLabel = new QLabel(LanguageText(3511, "Konvertiere Bilder für das Internet:", "Converting pictures for the web:"), this);
  KonvertLabel->setObjectName("KonvertLabel");
  KonvertLabel->hide();
  layout->addWidget(KonvertLabel);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->hide();
  layout->addWidget(ProgressBar1);
}

void THTMLForm::BuildButtons(QVBoxLayout* layout) {
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  BitBtn1 = button("BitBtn1", LanguageText(3512, "1. Internetseite erzeugen", "1. Create web page"));
  BitBtn2 = button("BitBtn2", LanguageText(3513, "2. Internetseite hochladen", "2. Upload web page"));
  BitBtn3 = button("BitBtn3", LanguageText(3514, "Schließen", "Close"));
  // OkBitBtn and CloseBitBtn point at BitBtn1 and BitBtn3; they are not separate buttons.
  OkBitBtn = BitBtn1;
  CloseBitBtn = BitBtn3;
}

void THTMLForm::BuildFramePicture() {
  PicImage1 = new PicImageControl(this);
  PicImage1->setObjectName("PicImage1");
  PicImage1->hide();
  PicImage1->SetAutoRepaint(false);
  gallery::SetUpFramePicture(PicImage1);
}

// The program folder's side banner, when there is one.
void THTMLForm::ShowBanner() {
  // Without a main window, FAppDir stays empty and no banner is looked for.
  FAppDir = MainWindow() ? MainWindowProgramFolder() : QString();
  if (!FAppDir.isEmpty()) {
    const QPixmap banner(FAppDir + "recom/" + SideBannerPictureName);
    if (!banner.isNull()) Image1->setPixmap(banner);
  }
}

// Each edit and box to its setting, each button to its action.
void THTMLForm::ConnectControls() {
  // Here the fields follow the edits and boxes; setSettingsToControls goes the other way.
  followEdit(PicProRowMaskEdit, FPicProRow);
  followEdit(SmallPicMaskEdit, FSmallPicX);
  followEdit(LargePicMaskEdit, FLargePicX);
  connect(TextCheckBox, &QCheckBox::toggled, this, [this](bool on) { FTextVisible = on; });
  connect(FileNameCheckBox, &QCheckBox::toggled, this, [this](bool on) { FFilenameVisible = on; });
  connect(RahmenCheckBox, &QCheckBox::toggled, this, [this](bool on) { FShapeVisible = on; });
  connect(BKGColorButton, &QPushButton::clicked, this, [this] { BKGColorButtonClick(); });
  connect(TextcolorButton, &QPushButton::clicked, this, [this] { TextcolorButtonClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

void THTMLForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  FormActivate();
}

// Every show clears FGalleryMade and reloads the fields from Gallery.ini, so values that were
// shown but never saved are replaced.
void THTMLForm::FormActivate() {
  FGalleryMade = false;
  if (MainWindow()) FAppDir = MainWindowProgramFolder();
  LoadSettings();
  // The gallery folder has no trailing slash; the paths built from it add their own.
  FGalleryFolder = FAppDir + "gallery";
}

// Copies the fields into a gallery::Settings; LoadSettings does the reverse and then updates the
// controls.
gallery::Settings THTMLForm::CurrentSettings() const {
  gallery::Settings s;
  s.smallPicX = FSmallPicX;
  s.largePicX = FLargePicX;
  s.compression = FCompression;
  s.picProRow = FPicProRow;
  s.bkgColor = FBKGColor;
  s.textColor = FTextColor;
  s.textVisible = FTextVisible;
  s.filenameVisible = FFilenameVisible;
  s.shapeVisible = FShapeVisible;
  return s;
}

void THTMLForm::LoadSettings() {
  const gallery::Settings s = gallery::LoadSettings(FAppDir + "Gallery.ini");
  FSmallPicX = s.smallPicX;
  FLargePicX = s.largePicX;
  FCompression = s.compression;
  FPicProRow = s.picProRow;
  FBKGColor = s.bkgColor;
  FTextColor = s.textColor;
  FTextVisible = s.textVisible;
  FFilenameVisible = s.filenameVisible;
  FShapeVisible = s.shapeVisible;
  setSettingsToControls();
}

void THTMLForm::setSettingsToControls() {
  // The toggled handlers keep the fields in step; set the boxes after the fields.
  const bool text = FTextVisible, name = FFilenameVisible, shape = FShapeVisible;
  TextCheckBox->setChecked(text);
  FileNameCheckBox->setChecked(name);
  RahmenCheckBox->setChecked(shape);
  const int large = FLargePicX, small = FSmallPicX, row = FPicProRow;
  LargePicMaskEdit->setText(QString::number(large));
  SmallPicMaskEdit->setText(QString::number(small));
  PicProRowMaskEdit->setText(QString::number(row));
  paintPanels();
}

void THTMLForm::paintPanels() {
  // Fills both panels from the stored colours, through toQColor.
  for (auto [panel, color] : {std::pair{BKGColorPanel, FBKGColor}, std::pair{TextColorPanel, FTextColor}}) {
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, toQColor(color));
    panel->setPalette(pal);
  }
}

// Saves what CurrentSettings reads from the fields.
kalvora::WriteFailure THTMLForm::SaveSettings() { return gallery::SaveSettings(FAppDir + "Gallery.ini", CurrentSettings()); }

void THTMLForm::BKGColorButtonClick() {
  // A cancelled choice returns no colour and leaves both the stored colour and the panel as they
  // were.
  if (auto c = kalvora::CurrentPrompter().color(toQColor(FBKGColor))) {
    FBKGColor = fromQColor(*c);
    paintPanels();
  }
}

void THTMLForm::TextcolorButtonClick() {
  if (auto c = kalvora::CurrentPrompter().color(toQColor(FTextColor))) {
    FTextColor = fromQColor(*c);
    paintPanels();
  }
}

bool THTMLForm::BitBtn1Click() {
  using gallery::RunStatus;
  // Emptying the folder under a running upload would send half a gallery.
  if (FTPForm && FTPForm->FRunning) {
    inform(InLanguage("Bitte warten Sie, bis das Hochladen beendet ist, oder brechen Sie es ab.",
                          "Please wait until the upload has finished, or stop it."));
    return false;
  }
  // A zero typed in an edit, or a value below 1 from Gallery.ini, stops here before anything is
  // saved. An emptied edit keeps its last number and passes with it.
  if (FSmallPicX < 1 || FLargePicX < 1 || FPicProRow < 1) {
    inform(InLanguage("Bitte geben Sie für die Bildbreiten und die Bilder pro Zeile Zahlen größer als 0 ein.",
                          "Please enter numbers greater than 0 for the picture widths and the pictures per row."));
    return false;
  }
  // The gallery is still made with the settings shown; the user learns they are not kept.
  if (const kalvora::WriteFailure why = SaveSettings(); why != kalvora::WriteFailure::None) {
    QString text = InLanguage("Die Einstellungen der Internetseite konnten nicht gespeichert werden:",
                                  "The settings of the web page could not be saved:") + "\n" + FAppDir + "Gallery.ini";
    if (const QString reason = gallery::NotSavedReason(why); !reason.isEmpty()) text += "\n" + reason;
    inform(text);
  }

  gallery::RunInput in;
  // galleryFolder() falls back to FAppDir + "gallery" while FGalleryFolder is empty.
  in.galleryFolder = galleryFolder();
  in.settings = CurrentSettings();
  in.language = CurrentLanguage();
  in.identity = gallery::DefaultIdentity();
  // Without a main window, no title or pictures are added to the input.
  if (MainWindowLink* main = MainWindow()) {
    const SlideshowRun run = main->Run();
    in.title = run.title;
    const QString folder = run.SlideshowFolder();
    for (const QString& item : run.pictures) {
      gallery::Picture p;
      p.fileName = ItemFileName(item);
      // Items without a file name are skipped entirely and are not listed as failures.
      if (p.fileName.isEmpty()) continue;
      // A name reaching outside the slideshow folder is not read; it counts as unreadable.
      p.path = IsPlainFileName(p.fileName) ? kalvora::ResolveNoCase(folder + p.fileName) : QString();
      p.caption = ItemCaption(item);
      in.pictures.push_back(p);
    }
  }

  // The progress rows push the window taller while they show; it gets its size back after.
  const QSize before = size();
  KonvertLabel->show();
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  // repaint draws the label at once, before the long run below begins.
  KonvertLabel->repaint();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  gallery::GalleryBuilder builder(PicImage1);
  builder.OnProgress = [this](int p) { ProgressBar1->setValue(p); };
  // OnIdle lets paint and timer events run during the build but holds back clicks and keys.
  builder.OnIdle = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  FLastRun = builder.Run(in);
  QApplication::restoreOverrideCursor();
  ProgressBar1->hide();
  KonvertLabel->hide();
  // The layout is activated first, so that its size no longer includes the hidden progress rows,
  // and then the old size is put back.
  layout()->activate();
  resize(before);

  // Every status other than Ok shows its message and returns false, leaving FGalleryMade false.
  switch (FLastRun.status) {
    case RunStatus::Ok: break;
    case RunStatus::NoPictures:
      inform(InLanguage("Die Diashow enthält keine Bilder, es wurde keine Internetseite erzeugt.",
                            "The slideshow has no pictures; no web page was made."));
      return false;
    case RunStatus::FolderFailed:
      inform(InLanguage("Der Ordner für die Internetseite konnte nicht angelegt werden:",
                            "The folder for the web page could not be created:") + "\n" + FLastRun.detail);
      return false;
    case RunStatus::TemplateFailed:
      inform(InLanguage("Die Vorlagen der Internetseite konnten nicht geschrieben werden:",
                            "The templates of the web page could not be written:") + "\n" + FLastRun.detail);
      return false;
    case RunStatus::NothingConverted:
      inform(InLanguage("Keines der Bilder konnte für das Internet umgewandelt werden.",
                            "None of the pictures could be converted for the web."));
      return false;
    case RunStatus::PageFailed:
      inform(InLanguage("Die Internetseite konnte nicht geschrieben werden:",
                            "The web page could not be written:") + "\n" + FLastRun.detail);
      return false;
  }
  if (!FLastRun.failedPictures.isEmpty()) {
    // Each with its reason, as the print names them; a name that reaches outside the slideshow
    // folder was never looked up and comes back as it stood.
    shellwin::RefusedPictures refused;
    for (const QString& failed : FLastRun.failedPictures) {
      // Absolute entries get the reason RefusedPictures finds for them; every other entry is given
      // the not-in-folder reason.
      if (QFileInfo(failed).isAbsolute()) refused.add(failed);
      else refused.addWithReason(failed, LanguageText(14200, "liegt nicht im Ordner der Diashow",
                                                        "is not in the slideshow's folder"));
    }
    inform(InLanguage("Diese Bilder konnten nicht gelesen werden und fehlen in der Internetseite:",
                          "These pictures could not be read and are missing from the web page:") + "\n" +
           refused.lines());
  }
  // This is reached only after an Ok run, whether or not some pictures are missing.
  FGalleryMade = true;
  const QString page = in.galleryFolder + "/gallery.html";
  // say is handed to ShellOpenDocument and is also called here when that call returns false.
  const auto say = [page] {
    inform(InLanguage("Die Internetseite konnte nicht im Browser geöffnet werden:",
                          "The web page could not be opened in the browser:") + "\n" + page);
  };
  if (!ShellOpenDocument(page, say)) say();
  return true;
}

// Falls back to FAppDir + "gallery" until the first show has set FGalleryFolder.
QString THTMLForm::galleryFolder() const { return FGalleryFolder.isEmpty() ? FAppDir + "gallery" : FGalleryFolder; }

// Names the gallery folder with native separators, in the form ShownName gives it.
QString THTMLForm::MadeNotice() const {
  return LanguageText(4613, "Die Galerie liegt im Ordner %1 und kann von dort auf Ihre Internetseite geladen werden.",
                        "The gallery is in the folder %1, from where you can upload it to your web site.")
      .arg(shellwin::ShownName(QDir::toNativeSeparators(galleryFolder())));
}

void THTMLForm::BitBtn2Click() {
  // One upload window at a time: a second one would send the same folder again.
  if (FTPForm) {
    // showNormal also restores a minimised upload window, whose FormActivate keeps what was typed.
    FTPForm->showNormal();
    FTPForm->raise();
    FTPForm->activateWindow();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The upload window is a child of this window, takes the program folder and the gallery folder,
  // and deletes itself when closed.
  FTPForm = new TFTPForm(this, FAppDir, galleryFolder());
  FTPForm->show();
  QApplication::restoreOverrideCursor();
}

void THTMLForm::BitBtn3Click() { close(); }
