// Printing from the main window as a user does it, and what bad input does to it.
#include <sys/stat.h>
#include <unistd.h>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include "BoundedRead.h"
#include "PrintFixture.h"
#include "SmallDisk.h"
#include "PrintItems.h"
#include "fPrintSelect.h"
#include "fPrintSize.h"

using namespace printtest;

namespace {
class PrintRoadTest : public PrintTest {
 protected:
  void selectAndConfirm(const QList<int>& rows) {
    modal.handlers["PrintSelectForm"] = [rows](QWidget* w) {
      auto* f = static_cast<TPrintSelectForm*>(w);
      for (int row : rows) QTest::mouseClick(f->MarkupCheckList1->viewport(), Qt::LeftButton, {},
                                             f->MarkupCheckList1->CheckRect(row).center());
      f->PrintBitBtn->click();
    };
  }
  void sizeChoice(const char* radio, bool captions = false, bool headline = false) {
    const QString name = QString::fromLatin1(radio);
    modal.handlers["PrintSizeWizard"] = [name, captions, headline](QWidget* w) {
      auto* f = static_cast<TPrintSizeWizard*>(w);
      auto* r = f->findChild<QRadioButton*>(name);
      QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(4, r->height() / 2));
      f->TextCheckBox->setChecked(captions);
      f->HeadLineCheckBox->setChecked(headline);
      f->SaveBitBtn->click();
    };
  }
  // The slideshow folder holds only what the user put there.
  QStringList folderNames(const QString& folder) const {
    return QDir(root + folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  // What a print from the preview met on its way.
  struct PreviewSeen {
    bool printDialog = false;
    int printDialogs = 0;
    bool overwriteAsked = false;
  };
  using PreviewPrint = std::shared_ptr<PreviewSeen>;
  // The preview's print action, then in Qt's print dialog the entry that prints into a PDF
  // file (the last one), the file name and OK; Qt's question whether an existing file may be
  // overwritten is answered "Yes". The dialogs open modally: they are answered from a timer.
  // With grey, the dialog's options are opened and "grey" is clicked. With more than one file,
  // each next one is printed into while the preview is still open.
  PreviewPrint printFromPreview(const QString& pdf, bool grey = false) { return printFromPreview(QStringList{pdf}, grey); }
  PreviewPrint printFromPreview(const QStringList& pdfs, bool grey = false) {
    auto seen = std::make_shared<PreviewSeen>();
    modal.handlers["PrintPreview"] = [seen, pdfs, grey](QWidget* w) {
      auto target = std::make_shared<QString>();
      auto answered = std::make_shared<bool>(false);
      auto* answer = new QTimer(w);
      answer->setInterval(5);
      QObject::connect(answer, &QTimer::timeout, w, [seen, target, answered, grey] {
        QWidget* top = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(top)) {
          seen->overwriteAsked = true;
          QMetaObject::invokeMethod(box->button(QMessageBox::Yes), "click", Qt::QueuedConnection);
          return;
        }
        auto* dialog = qobject_cast<QPrintDialog*>(top);
        if (!dialog || *answered) return;
        *answered = true;
        seen->printDialog = true;
        ++seen->printDialogs;
        auto* printers = dialog->findChild<QComboBox*>("printers");
        auto* file = dialog->findChild<QLineEdit*>("filename");
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(printers && file && buttons);
        printers->setCurrentIndex(printers->count() - 1);
        file->setText(*target);
        if (grey) {
          for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QCoreApplication::translate("QPrintDialog", "&Options >>")) QTest::mouseClick(b, Qt::LeftButton);
          auto* greyButton = dialog->findChild<QRadioButton*>("grayscale");
          ASSERT_NE(greyButton, nullptr);
          // It sits on a tab of the options ("Optionen").
          for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
              if (tabs->widget(i)->isAncestorOf(greyButton))
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
          ASSERT_TRUE(greyButton->isVisible() && greyButton->isEnabled());
          QTest::mouseClick(greyButton, Qt::LeftButton, {}, QPoint(4, greyButton->height() / 2));
          ASSERT_TRUE(greyButton->isChecked());
        }
        QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
      });
      answer->start();
      QAction* print = nullptr;
      for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print")) print = a;
      ASSERT_NE(print, nullptr);
      for (const QString& pdf : pdfs) {
        if (!w->isVisible()) break;
        *target = pdf;
        *answered = false;
        print->trigger();
      }
    };
    return seen;
  }
  void expectNoCopiesLeft() {
    for (const QString& t : tempSeen)
      if (!t.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(t)) << t.toStdString();
      }
    EXPECT_TRUE(QRListForm->TempFolder().isEmpty());
    EXPECT_TRUE(QRThumbnailForm->TempFolder().isEmpty());
  }
};
}  // namespace

TEST_F(PrintRoadTest, ChosenPicturesOnA5) {
  // A picture of the user's own whose name looks like a print copy.
  prodtest::writeJpeg(root + "Archive_0030/_print_urlaub.jpg", 10, 10, Qt::gray);
  openShow("Archive_0030", "Fünf Bilder", pictures(5, 600, 400));
  const QStringList before = folderNames("Archive_0030");
  selectAndConfirm({1, 3});
  sizeChoice("DINA5RadioButton", true, true);
  mf->PreselectProduction(Production::PrintSelected);
  EXPECT_EQ(modal.shown, (QStringList{"PrintSelectForm", "PrintSizeWizard"}));
  EXPECT_FALSE(mf->FPrintAllPictures);

  QStringList lines;
  ASSERT_TRUE(ReadPrintList(appDir + "Print.txt", lines));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(ParsePrintLine(lines[0]).fileName, "p2.jpg");
  EXPECT_EQ(ParsePrintLine(lines[1]).fileName, "p4.jpg");

  ASSERT_EQ(jobs.size(), 1);
  const QImage page = pdfPage(jobs[0], 1);
  EXPECT_EQ(page.size(), QSize(560, 794));  // A5
  EXPECT_EQ(pdfPages(jobs[0]), 2);
  EXPECT_TRUE(near(colorBox(page, kColors[1]), QRect(56, 106, 457, 305)));
  EXPECT_TRUE(colorBox(page, kColors[0]).isNull());
  EXPECT_TRUE(near(colorBox(pdfPage(jobs[0], 2), kColors[3]), QRect(56, 66, 457, 305)));
  EXPECT_TRUE(pdfText(jobs[0], 1).contains(QString::fromUtf8("Fünf Bilder")));
  EXPECT_TRUE(pdfText(jobs[0], 1).contains("Bild 2"));
  EXPECT_TRUE(pdfText(jobs[0], 2).contains("Bild 4"));
  EXPECT_EQ(folderNames("Archive_0030"), before);  // "_print_urlaub.jpg" is still there
  expectNoCopiesLeft();
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("|").toStdString();
}

TEST_F(PrintRoadTest, AllPicturesAt10x15OnA4) {
  openShow("Archive_0031", "Alle", pictures(3, 1500, 1000));
  sizeChoice("RadioButton10_15");
  QList<int> progress;
  QObject::connect(QRListForm, &TPictureReport::progressChanged, QRListForm, [&](int p) { progress << p; });
  mf->PreselectProduction(Production::PrintAll);
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.first(), 0);
  EXPECT_EQ(progress.last(), 100);
  // One step a picture, each the share done rounded to the nearest (2 of 3 is 66.7, so 67); then
  // the two pages as they are drawn.
  EXPECT_EQ(progress, (QList<int>{0, 33, 67, 100, 50, 100}));
  EXPECT_EQ(modal.shown, QStringList{"PrintSizeWizard"});
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobTitles[0], QString::fromUtf8("Kalvora – Bilderliste"));
  const QImage p1 = pdfPage(jobs[0], 1);
  EXPECT_EQ(p1.size(), QSize(794, 1123));
  EXPECT_TRUE(near(colorBox(p1, kColors[0]), QRect(56, 106, 571, 381)));
  EXPECT_TRUE(near(colorBox(p1, kColors[1]), QRect(56, 106 + 381 + 30, 571, 381)));
  EXPECT_EQ(pdfPages(jobs[0]), 2);
  EXPECT_TRUE(near(colorBox(pdfPage(jobs[0], 2), kColors[2]), QRect(56, 66, 571, 381)));
  EXPECT_FALSE(pdfText(jobs[0], 1).contains("Bild 1"));  // captions not chosen
  expectNoCopiesLeft();
}

// A free width past the page is refused at OK with the widest the page takes, and the wizard
// stays open; the widest one then prints at its size. By hand: A4 is 210 mm, A5 148 mm, less
// 12.7 mm margins on each side: 697.7 and 463.4 units; 18,3 cm are round(18.3 * 495 / 13) = 697,
// 18,4 cm 701; 12,1 cm 461, 12,2 cm 464.
TEST_F(PrintRoadTest, AFreeWidthPastThePageIsRefusedAndTheWidestThatFitsPrints) {
  openShow("Archive_0033", "Breit", pictures(1, 1500, 1000));
  struct Case {
    const char* paper;
    QStringList refused;
    const char* fits;
    const char* message;
    QRect box;
  };
  const QString text = QString::fromUtf8("Ein Bild von %1 cm Breite passt nicht auf die Seite (DIN %2): sie nimmt höchstens %3 cm auf. "
                                         "Bitte geben Sie eine kleinere Breite ein.");
  const Case cases[] = {
      {"DINA4RadioButton", {"500", "18,4"}, "18,3", "A4", QRect(56, 106, 697, 465)},
      {"DINA5RadioButton", {"12,2"}, "12,1", "A5", QRect(56, 106, 461, 307)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    QStringList seen;
    bool stayedOpen = true;
    modal.handlers["PrintSizeWizard"] = [&](QWidget* w) {
      auto* f = static_cast<TPrintSizeWizard*>(w);
      for (const char* name : {c.paper, "RadioButton_Frei"}) {
        auto* r = f->findChild<QRadioButton*>(name);
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(4, r->height() / 2));
      }
      for (const QString& width : c.refused) {
        f->Edit1->selectAll();
        QTest::keyClicks(f->Edit1, width);
        const qsizetype before = prompter.messageTexts().size();
        f->SaveBitBtn->click();
        stayedOpen = stayedOpen && f->isVisible();
        if (prompter.messageTexts().size() == before + 1) seen << prompter.messageTexts().last();
      }
      f->Edit1->selectAll();
      QTest::keyClicks(f->Edit1, QString::fromUtf8(c.fits));
      f->SaveBitBtn->click();
    };
    const qsizetype jobsBefore = jobs.size();
    mf->PreselectProduction(Production::PrintAll);
    EXPECT_TRUE(stayedOpen);
    QStringList expected;
    for (const QString& width : c.refused) expected << text.arg(width, c.message, c.message == QString("A4") ? "18,3" : "12,1");
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(jobs.size(), jobsBefore + 1);
    EXPECT_TRUE(near(colorBox(pdfPage(jobs.last(), 1), kColors[0]), c.box));
  }
  EXPECT_EQ(prompter.messageTexts().size(), 3) << prompter.messageTexts().join("|").toStdString();
}

TEST_F(PrintRoadTest, ThumbnailSheetOfTwelveOnThreeRows) {
  openShow("Archive_0032", "Zwölf", pictures(12, 400, 300));
  QList<int> progress;
  QObject::connect(QRThumbnailForm, &TPictureReport::progressChanged, QRThumbnailForm, [&](int p) { progress << p; });
  mf->PreselectProduction(Production::Thumbnails);
  // One step a row of four: 4 of 12 done is 33.3, 8 of 12 is 66.7, rounded to the nearest; then
  // the one page as it is drawn.
  EXPECT_EQ(progress, (QList<int>{0, 33, 67, 100, 100}));
  EXPECT_TRUE(modal.shown.isEmpty());
  EXPECT_TRUE(mf->FPrintAllPictures);
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(pdfPages(jobs[0]), 1);
  const QImage p = pdfPage(jobs[0], 1);
  const int xs[] = {56, 232, 408, 584};
  for (int i = 0; i < 12; ++i)
    EXPECT_TRUE(near(colorBox(p, kColors[i]), QRect(xs[i % 4], 116 + 153 * (i / 4), 120, 90))) << i;
  EXPECT_TRUE(pdfText(jobs[0], 1).contains(QString::fromUtf8("Zwölf")));
  expectNoCopiesLeft();
}

TEST_F(PrintRoadTest, PreviewShowsThePagesAndCleansUp) {
  openShow("Archive_0033", "Vorschau", pictures(5, 400, 300));
  mf->PrintPreviewCheckBox->setChecked(true);
  int pages = -1;
  QString temp;
  modal.handlers["PrintPreview"] = [&](QWidget* w) {
    auto* view = w->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(view, nullptr);
    pages = view->pageCount();
    temp = QRThumbnailForm->TempFolder();
    EXPECT_EQ(QDir(temp).entryList(QDir::Files).size(), 5);
  };
  mf->PreselectProduction(Production::Thumbnails);
  EXPECT_EQ(modal.shown, QStringList{"PrintPreview"});
  EXPECT_EQ(pages, 1);
  EXPECT_TRUE(jobs.isEmpty());
  EXPECT_FALSE(temp.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(PrintRoadTest, WithoutAPrinterNothingStartsAndTheUserIsTold) {
  kalvora::report::SetPdfPrintHook(nullptr);
  if (kalvora::report::PrinterAvailable()) GTEST_SKIP() << "this system has a printer";
  openShow("Archive_0034", "Kein Drucker", pictures(2));
  mf->PreselectProduction(Production::Thumbnails);
  mf->PreselectProduction(Production::PrintAll);
  EXPECT_TRUE(modal.shown.isEmpty());  // not even the size wizard
  ASSERT_EQ(prompter.messageTexts().size(), 2);
  EXPECT_TRUE(prompter.messageTexts()[0].contains(GetLanguageText(10208)));
  EXPECT_TRUE(prompter.messageTexts()[1].contains(QString::fromUtf8("kein Drucker")));

  // The preview needs no printer.
  prompter = kalvora::ScriptedPrompter();
  mf->PrintPreviewCheckBox->setChecked(true);
  mf->PreselectProduction(Production::Thumbnails);
  EXPECT_EQ(modal.shown, QStringList{"PrintPreview"});
  EXPECT_TRUE(prompter.messageTexts().isEmpty());
}

TEST_F(PrintRoadTest, GarbageAndPathsInPrintTxtTouchNothing) {
  openShow("Archive_0035", "Schlecht", pictures(2));
  prodtest::writeJpeg(root + "fremd.jpg", 300, 200, kColors[5]);
  prodtest::writeJpeg(root + "Archive_0035/sub/x.jpg", 300, 200, kColors[6]);
  QByteArray garbage("\x00\xff\xfe\x01\x02 | \x89PNG\r\n\x1a\n", 16);
  for (int i = 0; i < 300; ++i) garbage.append(char((i * 37) & 0xff));
  garbage += "\r\n../fremd.jpg | weg\r\n<IMG src=\"x\">..\\fremd.jpg | weg\r\nsub/x.jpg\r\nP1.JPG | Groß geschrieben\r\n";
  shelltest::writeText(appDir + "Print.txt", garbage);
  const QStringList before = folderNames("Archive_0035");
  sizeChoice("RadioButton9_13", true);
  mf->FPrintAllPictures = false;
  mf->PrintList();
  ASSERT_EQ(jobs.size(), 1);
  const QImage p = pdfPage(jobs[0], 1);
  EXPECT_TRUE(colorBox(p, kColors[5]).isNull());
  EXPECT_TRUE(colorBox(p, kColors[6]).isNull());
  EXPECT_TRUE(near(colorBox(p, kColors[0]), QRect(56, 106, 495, 330)));  // found without case
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts()[0].contains("../fremd.jpg"));
  EXPECT_TRUE(prompter.messageTexts()[0].contains("sub/x.jpg"));
  EXPECT_EQ(folderNames("Archive_0035"), before);
  EXPECT_TRUE(QFileInfo(root + "fremd.jpg").isFile());
  expectNoCopiesLeft();
}

TEST_F(PrintRoadTest, AMissingPrintTxtIsReported) {
  openShow("Archive_0036", "Ohne Liste", pictures(2));
  QFile::remove(appDir + "Print.txt");
  mf->FPrintAllPictures = false;
  QRListForm->FPrintWidth = 495;
  QRListForm->Print();
  EXPECT_TRUE(jobs.isEmpty());
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts()[0].contains("Print.txt"));
  expectNoCopiesLeft();
}

TEST_F(PrintRoadTest, AVanishedSlideshowFolderIsReported) {
  openShow("Archive_0037", "Weg", pictures(3));
  ASSERT_TRUE(QDir(root + "Archive_0037").removeRecursively());
  mf->FPrintAllPictures = true;
  QRThumbnailForm->Print();
  EXPECT_TRUE(jobs.isEmpty());
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts()[0].contains("Archive_0037"));
  expectNoCopiesLeft();
}

TEST_F(PrintRoadTest, AnUnreadablePictureLeavesItsCellBlank) {
  openShow("Archive_0038", "Kaputt", pictures(5, 400, 300));
  shelltest::writeText(root + "Archive_0038/p5.jpg", "kein Bild");
  shelltest::writeText(root + "Archive_0038/p2.jpg", QByteArray(5000, '\xff'));
  mf->FPrintAllPictures = true;
  QRThumbnailForm->Print();
  ASSERT_EQ(jobs.size(), 1);
  const QImage p = pdfPage(jobs[0], 1);
  EXPECT_TRUE(near(colorBox(p, kColors[0]), QRect(56, 116, 120, 90)));  // row 1 only, not repeated
  EXPECT_TRUE(colorBox(p, kColors[1]).isNull());
  EXPECT_TRUE(colorBox(p, kColors[4]).isNull());
  EXPECT_TRUE(pdfText(jobs[0], 1).contains("p5.jpg"));  // the cell keeps its name
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts()[0].contains("p5.jpg"));
  EXPECT_TRUE(prompter.messageTexts()[0].contains("p2.jpg"));
  expectNoCopiesLeft();

  // The list report leaves such a picture out and prints the rest.
  prompter = kalvora::ScriptedPrompter();
  QRListForm->FPrintWidth = 200;
  QRListForm->Print();
  ASSERT_EQ(jobs.size(), 2);
  EXPECT_TRUE(near(colorBox(pdfPage(jobs[1], 1), kColors[2]), QRect(56, 106 + 180, 200, 150)));
  EXPECT_EQ(prompter.messageTexts().size(), 1);
}

// A pipe and a link to a device under picture names: the print neither waits nor reads without
// end; both are named with the reason, the other pictures are printed.
TEST_F(PrintRoadTest, APipeADeviceOrAHugeFileUnderAPictureNameIsNamedAndLeftOut) {
  openShow("Archive_0039", "Feindlich", pictures(4, 400, 300));
  ASSERT_TRUE(QFile::remove(root + "Archive_0039/p2.jpg"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(root + "Archive_0039/p2.jpg").constData(), 0644), 0);
  ASSERT_TRUE(QFile::remove(root + "Archive_0039/p3.jpg"));
  ASSERT_TRUE(QFile::link("/dev/zero", root + "Archive_0039/p3.jpg"));
  // A picture one byte past the cap (sparse, its JPEG start kept) is not read at all.
  ASSERT_EQ(::truncate(QFile::encodeName(root + "Archive_0039/p4.jpg").constData(),
                       off_t(kalvora::kPictureFileLimit + 1)),
            0);
  mf->FPrintAllPictures = true;
  QRThumbnailForm->Print();
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_TRUE(near(colorBox(pdfPage(jobs[0], 1), kColors[0]), QRect(56, 116, 120, 90)));
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts()[0].contains(QString::fromUtf8("p2.jpg (keine gewöhnliche Datei)")))
      << prompter.messageTexts()[0].toStdString();
  EXPECT_TRUE(prompter.messageTexts()[0].contains(QString::fromUtf8("p3.jpg (keine gewöhnliche Datei)")))
      << prompter.messageTexts()[0].toStdString();
  EXPECT_TRUE(prompter.messageTexts()[0].contains(QString::fromUtf8("p4.jpg (größer als 256 MB)")))
      << prompter.messageTexts()[0].toStdString();
  expectNoCopiesLeft();
}

TEST_F(PrintRoadTest, AZeroPrintWidthIsRefused) {
  openShow("Archive_0039", "Null", pictures(1));
  mf->FPrintAllPictures = true;
  for (int width : {0, -5}) {
    QRListForm->FPrintWidth = width;
    QRListForm->Print();
  }
  EXPECT_TRUE(jobs.isEmpty());
  EXPECT_EQ(prompter.messageTexts().size(), 2);
  expectNoCopiesLeft();
}

TEST_F(PrintRoadTest, APrinterThatRefusesTheJobIsReported) {
  openShow("Archive_0040", "Abgelehnt", pictures(2));
  kalvora::report::SetPdfPrintHook([](const QString&) { return QString("/no/such/folder/job.pdf"); });
  mf->FPrintAllPictures = true;
  QRThumbnailForm->Print();
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts()[0].contains("nicht angenommen"));
  expectNoCopiesLeft();
}

// Large pictures take a while to prepare: while they are, the wait cursor and the main window's
// progress bar and status line show the job working; afterwards all three are gone.
TEST_F(PrintRoadTest, PreparingThePicturesShowsProgressAndTheWaitCursor) {
  openShow("Archive_0041", "Fortschritt", pictures(4, 1200, 900));
  sizeChoice("RadioButton9_13");
  mf->show();
  struct Seen {
    int percent;
    bool wait, bar;
    QString status;
  };
  QList<Seen> seen;
  QObject::connect(QRListForm, &TPictureReport::progressChanged, QRListForm, [&](int p) {
    const QCursor* c = QApplication::overrideCursor();
    seen << Seen{p, c && c->shape() == Qt::WaitCursor, mf->PicProgressBar->isVisible(),
                 mf->StatusBar1->currentMessage()};
  });
  mf->PreselectProduction(Production::PrintAll);
  ASSERT_EQ(jobs.size(), 1);
  int during = 0;
  for (const Seen& s : seen) {
    if (s.percent >= 100) continue;
    ++during;
    EXPECT_TRUE(s.wait) << s.percent;
    EXPECT_TRUE(s.bar) << s.percent;
    EXPECT_TRUE(s.status.contains(QString::number(s.percent) + " %")) << s.status.toStdString();
  }
  EXPECT_GE(during, 4);  // one step a picture at least
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(mf->PicProgressBar->isVisible());
  EXPECT_TRUE(mf->StatusBar1->currentMessage().isEmpty());
}

// Printing into a PDF file from the preview's own print dialog, as a user does it: the user is
// told the file, and an older file of that name is replaced by the whole new document.
TEST_F(PrintRoadTest, PrintingToAFileFromThePreviewNamesTheFile) {
  openShow("Archive_0042", "Datei", pictures(26, 400, 300));
  mf->PrintPreviewCheckBox->setChecked(true);
  const QString pdf = out.path() + "/aus der Vorschau.pdf";
  shelltest::writeText(pdf, "eine ältere Datei");
  const PreviewPrint seen = printFromPreview(pdf);
  mf->PreselectProduction(Production::Thumbnails);
  EXPECT_TRUE(seen->printDialog);
  EXPECT_TRUE(seen->overwriteAsked);
  // Rows of four, 153 units apart from 116 down to the footer at 1123 - 48 - 24: six rows on
  // the first page.
  EXPECT_EQ(pdfPages(pdf), 2);
  EXPECT_TRUE(pdfText(pdf, 2).contains("p26.jpg"));
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts()[0].startsWith(QString::fromUtf8("Der Ausdruck wurde als PDF-Datei gespeichert:")));
  EXPECT_TRUE(prompter.messageTexts()[0].contains(pdf));
  EXPECT_EQ(QDir(out.path()).entryList({"*.pdf*"}, QDir::Files | QDir::Hidden), QStringList{"aus der Vorschau.pdf"});
  // Closing the preview without printing says nothing.
  prompter = kalvora::ScriptedPrompter();
  modal.handlers["PrintPreview"] = [](QWidget*) {};
  mf->PreselectProduction(Production::Thumbnails);
  EXPECT_TRUE(prompter.messageTexts().isEmpty());
}

// A print into a PDF file on a disk that fills up meanwhile, through the printer road and from
// the preview's print dialog: the older PDF stays byte for byte, nothing half written is left
// beside it, and the user learns that it was not written (from the preview which file and why),
// never "gespeichert".
TEST_F(PrintRoadTest, AFullDiskKeepsTheOlderPdf) {
  struct Road {
    bool preview;
    const char* told;
  };
  const Road roads[] = {{false, "Der Drucker hat den Ausdruck nicht angenommen."},
                        {true, "Der Ausdruck konnte nicht als PDF-Datei gespeichert werden"}};
  int n = 0;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.preview ? "from the preview" : "printed");
    const QString folder = out.path() + "/klein" + QString::number(++n);
    testsupport::SmallDisk disk(folder, 600);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const QString pdf = folder + QString::fromUtf8("/Übersicht.pdf");
    kalvora::report::SetPdfPrintHook([pdf](const QString&) { return pdf; });
    mf->PrintPreviewCheckBox->setChecked(false);
    openShow(QString("Archive_%1").arg(40 + 2 * n, 4, 10, QChar('0')), "Erster Druck", pictures(2, 400, 300));
    mf->PreselectProduction(Production::Thumbnails);
    ASSERT_EQ(pdfPages(pdf), 1);
    const QByteArray older = testsupport::readBytes(pdf);
    ASSERT_TRUE(disk.fill());

    openShow(QString("Archive_%1").arg(41 + 2 * n, 4, 10, QChar('0')), "Zweiter Druck", pictures(12, 400, 300));
    mf->PrintPreviewCheckBox->setChecked(road.preview);
    const PreviewPrint seen = printFromPreview(pdf);
    mf->PreselectProduction(Production::Thumbnails);
    EXPECT_EQ(seen->printDialog, road.preview);
    EXPECT_EQ(testsupport::readBytes(pdf), older);
    EXPECT_TRUE(pdfText(pdf, 1).contains("Erster Druck"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"filler", QString::fromUtf8("Übersicht.pdf")}));
    ASSERT_EQ(prompter.messageTexts().size(), 1) << prompter.messageTexts().join("|").toStdString();
    const QString told = prompter.messageTexts()[0];
    EXPECT_TRUE(told.startsWith(QString::fromUtf8(road.told))) << told.toStdString();
    EXPECT_FALSE(told.contains("gespeichert:")) << told.toStdString();
    if (road.preview) {
      EXPECT_TRUE(told.contains(pdf)) << told.toStdString();
      EXPECT_TRUE(told.contains(QString::fromUtf8("kein Platz mehr auf dem Datenträger"))) << told.toStdString();
    }
  }
}

// After a PDF file could not be written the preview stays open: the user is told which file and
// why, and prints into another place from the same preview, without the wizard again.
TEST_F(PrintRoadTest, AFailedPdfSaveKeepsThePreviewOpen) {
  const QString folder = out.path() + "/voll";
  testsupport::SmallDisk disk(folder, 300);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  ASSERT_TRUE(disk.fill());
  openShow("Archive_0050", "Nochmal", pictures(12, 400, 300));
  mf->PrintPreviewCheckBox->setChecked(true);
  const QString full = folder + "/Liste.pdf";
  const QString elsewhere = out.path() + "/Liste.pdf";
  const PreviewPrint seen = printFromPreview(QStringList{full, elsewhere});
  mf->PreselectProduction(Production::Thumbnails);
  EXPECT_EQ(seen->printDialogs, 2);
  EXPECT_FALSE(QFileInfo::exists(full));
  EXPECT_EQ(pdfPages(elsewhere), 1);
  EXPECT_TRUE(modal.leftOpen.isEmpty());  // the second print closed it
  const QStringList told = prompter.messageTexts();
  ASSERT_EQ(told.size(), 2) << told.join("|").toStdString();
  EXPECT_TRUE(told[0].startsWith(QString::fromUtf8("Der Ausdruck konnte nicht als PDF-Datei gespeichert werden")));
  EXPECT_TRUE(told[0].contains(full) && told[0].contains(QString::fromUtf8("kein Platz mehr auf dem Datenträger")))
      << told[0].toStdString();
  EXPECT_TRUE(told[1].startsWith(QString::fromUtf8("Der Ausdruck wurde als PDF-Datei gespeichert:")));
  EXPECT_TRUE(told[1].contains(elsewhere));
}

// "Graustufen" in the preview's print dialog gives grey pages in every print road: each page,
// rendered by pdftoppm, has red, green and blue within 2 of each other in every pixel, and the
// pictures are there (dark pixels, not a blank page).
TEST_F(PrintRoadTest, GreyChosenInThePrintDialogPrintsGrey) {
  struct Road {
    Production product;
    const char* name;
    const char* size;  // the size wizard's choice, or none
    bool select;       // the print selection window comes first
  };
  const Road roads[] = {{Production::PrintAll, "list", "RadioButton10_15", false},
                        {Production::PrintAll, "A5 list", "DINA5RadioButton", false},
                        {Production::Thumbnails, "thumbnails", nullptr, false},
                        {Production::PrintSelected, "selection", "RadioButton9_13", true}};
  int n = 0;
  for (const Road& road : roads) {
    SCOPED_TRACE(std::string(road.name) + " " + (road.size ? road.size : ""));
    ++n;
    openShow(QString("Archive_%1").arg(60 + n, 4, 10, QChar('0')), "Grau", pictures(3, 600, 400));
    if (road.size) sizeChoice(road.size, true, true);
    if (road.select) selectAndConfirm({0, 2});
    mf->PrintPreviewCheckBox->setChecked(true);
    const QString pdf = out.path() + "/grau" + QString::number(n) + ".pdf";
    const PreviewPrint seen = printFromPreview(pdf, true);
    mf->PreselectProduction(road.product);
    EXPECT_EQ(seen->printDialogs, 1);
    const int pages = pdfPages(pdf);
    ASSERT_GE(pages, 1);
    int dark = 0;
    for (int page = 1; page <= pages; ++page) {
      const QImage img = pdfPage(pdf, page);
      ASSERT_FALSE(img.isNull());
      int worst = 0;
      for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
          const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
          worst = std::max({worst, std::abs(r - g), std::abs(g - b), std::abs(r - b)});
          dark += r < 200;
        }
      }
      EXPECT_LE(worst, 2) << "page " << page;
    }
    EXPECT_GT(dark, 2 * 50 * 50);  // at least two pictures' worth of grey, not only text
  }
}
