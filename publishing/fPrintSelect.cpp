/*
 * Lets the user tick pictures of the current slideshow for printing and hands the choice on as a
 * text file. On each showing the window fills the screen, and FormActivate refills the thumbnail
 * list from the main window's run and sets title and banner. placeButtons keeps the two buttons at
 * the bottom right whenever the window is resized. Print writes the ticked entries to Print.txt in
 * the program folder and closes with OK; Cancel closes without writing.
 */
#include "fPrintSelect.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "PictureReport.h"
#include "PrintItems.h"
#include "ProgramWindows.h"
#include "ShellConstants.h"
#include "WindowLinks.h"

TPrintSelectForm* PrintSelectForm = nullptr;

TPrintSelectForm::TPrintSelectForm(QWidget* parent) : TForm("PrintSelectForm", parent) {
  setWindowTitle(InLanguage("Bilder drucken", "Print pictures"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  TopPanel = new QFrame(this);
  TopPanel->setObjectName("TopPanel");
  TopPanel->setFixedHeight(31);
  BannerImage = new QLabel(TopPanel);
  BannerImage->setObjectName("BannerImage");
  // In a layout the label takes the banner's size; on its own it stays at its default size and
  // shows only a corner of the picture.
  auto* top = new QHBoxLayout(TopPanel);
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(BannerImage);
  top->addStretch();
  layout->addWidget(TopPanel);

  auto* middle = new QVBoxLayout;
  middle->setContentsMargins(5, 5, 5, 5);
  MarkupCheckList1 = new MarkupCheckListControl(this);
  MarkupCheckList1->setObjectName("MarkupCheckList1");
  MarkupCheckList1->SetDuplicates(true);
  middle->addWidget(MarkupCheckList1);
  layout->addLayout(middle, 1);

  BottomPanel = new QFrame(this);
  BottomPanel->setObjectName("BottomPanel");
  BottomPanel->setFixedHeight(41);
  PrintBitBtn = new QPushButton(InLanguage("Bilder drucken", "Print pictures"), BottomPanel);
  PrintBitBtn->setObjectName("PrintBitBtn");
  AbortBitBtn = new QPushButton(InLanguage("Abbrechen", "Cancel"), BottomPanel);
  AbortBitBtn->setObjectName("AbortBitBtn");
  // Only y and size are fixed here; placeButtons sets x from the panel width. A y of 8 with a
  // height of 25 centres them in the 41-pixel panel.
  for (QPushButton* b : {PrintBitBtn, AbortBitBtn}) b->setGeometry(0, 8, 120, 25);
  layout->addWidget(BottomPanel);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  layout->addWidget(StatusBar1);

  // Every entry shows its 70-pixel thumbnail.
  MarkupCheckList1->SetItemHeight(70);
  connect(PrintBitBtn, &QPushButton::clicked, this, [this] { PrintBitBtnClick(); });
  connect(AbortBitBtn, &QPushButton::clicked, this, [this] { SetModalResult(kalvora::mrCancel); });
}

void TPrintSelectForm::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  // The window fills the screen also where no window manager maximises it; a list of 70-pixel
  // thumbnails in a small window shows hardly two pictures.
  if (QScreen* s = screen()) setGeometry(s->availableGeometry());
  // After the screen-sized geometry the maximised state is also set, for window managers that
  // honour it.
  setWindowState(windowState() | Qt::WindowMaximized);
  FormActivate();
}

void TPrintSelectForm::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  placeButtons();
}

void TPrintSelectForm::placeButtons() {
  const int w = BottomPanel->width();
  // Right-aligned with 10-pixel gaps: a panel 800 wide and 120-wide buttons put Print at 800 - 10
  // - 120 - 120 - 10 = 540 and Cancel at 670.
  PrintBitBtn->move(w - 10 - PrintBitBtn->width() - AbortBitBtn->width() - 10, PrintBitBtn->y());
  AbortBitBtn->move(w - AbortBitBtn->width() - 10, AbortBitBtn->y());
}

void TPrintSelectForm::FormActivate() {
  // Cleared first so that showing the window again does not add the pictures twice. Without a main
  // window the list stays empty, and the title and banner stay as before.
  MarkupCheckList1->Clear();
  MainWindowLink* main = MainWindow();
  const SlideshowRun run = main ? main->Run() : SlideshowRun();
  if (main) MarkupCheckList1->SetItems(run.pictures);
  placeButtons();
  if (main) {
    setWindowTitle(run.windowTitle);
    const QPixmap banner(run.programFolder + "recom/" + BannerPictureName);
    if (!banner.isNull()) BannerImage->setPixmap(banner.scaledToHeight(31, Qt::SmoothTransformation));
  }
}

void TPrintSelectForm::PrintBitBtnClick() {
  const int checked = MarkupCheckList1->GetCheckedCount();
  if (checked == 0) {
    shellwin::Inform(LanguageText(10011, "Sie haben kein Bild ausgewählt.", "You have not chosen a picture."));
    return;
  }
  QStringList lines;
  // Entries are read by their place among the ticked ones; blank ones are dropped, so the file may
  // hold fewer lines than were ticked.
  for (int i = 0; i < checked; ++i) {
    const QString line = MarkupCheckList1->GetCheckedItem(i).trimmed();
    if (!line.isEmpty()) lines << line;
  }
  const QString path = MainWindowProgramFolder() + "Print.txt";
  // If the file cannot be written the window stays open with the message, so the user can retry or
  // cancel.
  if (!WritePrintList(path, lines)) {
    shellwin::Inform(InLanguage("Die Liste der gewählten Bilder kann nicht gespeichert werden:",
                                "The list of chosen pictures cannot be saved:") +
                     "\n" + QDir::toNativeSeparators(path));
    return;
  }
  SetModalResult(kalvora::mrOk);
}
