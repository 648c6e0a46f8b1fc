// The production wizards as a user clicks them: every choice has its text, each video kind sets
// the run's Mode and HighQuality, the disk estimate refuses a video that does not fit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QTimer>

#include "FakeOpener.h"
#include "ScriptedPrompter.h"
#include "ShellOpen.h"
#include "TestSupport.h"
#include "fAnweisung.h"
#include "SmallDisk.h"
#include "VideoTestUtil.h"
#include "fDVD.h"
#include "fNoDriver.h"
#include "fWizardDVD.h"
#include "fWizardMake.h"

namespace {

// What the desktop was asked to open, and whether it could.
QStringList g_opened;
bool g_openWorks = true;
bool RecordOpen(const QString& path) {
  g_opened << path;
  return g_openWorks;
}

// Return as the user types it, into the widget that has the focus.
void PressReturn(QWidget* window) {
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  QTest::keyClick(target, Qt::Key_Return);
}

TEST(DiskEstimate, NeededMegabytesAsTheFormulasSay) {
  EXPECT_EQ(NeededVideoMB(false, "VCD", 21, 5, 25, 12), 82);
  EXPECT_EQ(NeededVideoMB(false, "SVCD", 21, 5, 25, 12), 126);
  EXPECT_EQ(NeededVideoMB(true, "VCD", 21, 5, 25, 12), 62);
  // Far beyond 32 bits of megabytes does not wrap.
  EXPECT_GT(NeededVideoMB(false, "SVCD", 2000000000, 3600, 25, 12), int64_t(1) << 40);
  EXPECT_DOUBLE_EQ(CheckedSecondsPerPicture("2,5"), 2.5);
  EXPECT_DOUBLE_EQ(CheckedSecondsPerPicture("2.5"), 2.5);
  for (const char* bad : {"", "abc", "0", "0.03", "3601", "-1", "nan", "inf"})
    EXPECT_LT(CheckedSecondsPerPicture(bad), 0) << bad;
}

class DVDWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kalvora::SetPrompter(&prompter);
    // The archive's drive: 500 MB free.
    disk = std::make_unique<testsupport::SmallDisk>(tmp.file("archiv"), 500 * 1024);
    if (!disk->mounted()) GTEST_SKIP() << disk->reason();
    for (int i = 1; i <= 20; ++i) wizard.Run.pictures << QString("Bild%1.jpg | ").arg(i);
    wizard.Run.archiveRoot = tmp.file("archiv/");
    wizard.Run.programFolder = tmp.path() + "/";
    // No work folder: the run the wizard starts ends at once, its kind set.
    wizard.Run.secondsPerPicture = "5";
    DVDForm = &run;
    hintCloser.setInterval(20);
    QObject::connect(&hintCloser, &QTimer::timeout, [this] {
      if (auto* h = qobject_cast<TAnweisungForm*>(QApplication::activeModalWidget())) {
        hintText = h->MakeLabel->text() + "|" + h->MakeSubLabel->text();
        h->SetModalResult(1);
      }
    });
    hintCloser.start();
  }
  void TearDown() override {
    DVDForm = nullptr;
    kalvora::SetPrompter(nullptr);
  }

  kalvora::ScriptedPrompter prompter;
  testsupport::TempFolder tmp;
  std::unique_ptr<testsupport::SmallDisk> disk;
  TDVDWizardForm wizard;
  TDVDForm run;
  QString hintText;
  // Whether a run began since the last look: each run starts its log anew with "BEGIN".
  bool runBegan() {
    const QString log = wizard.Run.programFolder + "Diashow.log";
    const bool began = testsupport::readBytes(log).startsWith("BEGIN");
    QFile::remove(log);
    return began;
  }
  QTimer hintCloser;
};

TEST_F(DVDWizardTest, EachKindSetsModeAndQuality) {
  struct Case {
    QRadioButton* TDVDWizardForm::*button;
    const char* mode;
    bool hq;
    const char* needed;
  };
  const Case cases[] = {
      {&TDVDWizardForm::VCDRadioButton, "VCD", false, "82 MB"},
      {&TDVDWizardForm::SVCDRadioButton, "SVCD", false, "126 MB"},
      {&TDVDWizardForm::NanoVCDRadioButton, "VCD", true, "62 MB"},
      {&TDVDWizardForm::NanoSVCDRadioButton, "SVCD", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    wizard.show();  // the estimate shows on activation
    EXPECT_FALSE((wizard.*c.button)->text().isEmpty());
    (wizard.*c.button)->click();
    if (c.needed) {
      EXPECT_EQ(wizard.DiashowSizeEdit->text(), c.needed);
    }
    EXPECT_EQ(wizard.FreeDiskEdit->text(), "500 MB");
    wizard.NTSCRadioButton->click();
    wizard.WeiterBitBtn->click();
    EXPECT_TRUE(runBegan());
    EXPECT_EQ(run.Mode, c.mode);
    EXPECT_EQ(run.HighQuality, c.hq);
    EXPECT_FALSE(run.Pal);
    wizard.PalRadioButton->click();
  }
  EXPECT_FALSE(wizard.PalRadioButton->text().isEmpty());
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("|").toStdString();
}

TEST_F(DVDWizardTest, NotEnoughSpaceShowsTheHintAndNothingRuns) {
  wizard.SVCDRadioButton->click();
  testsupport::SmallDisk small(tmp.file("klein"), 125 * 1024);  // 125 MB free, 126 needed
  ASSERT_TRUE(small.mounted()) << small.reason();
  wizard.Run.archiveRoot = tmp.file("klein/");
  wizard.WeiterBitBtn->click();
  EXPECT_FALSE(runBegan());
  EXPECT_TRUE(hintText.startsWith(QString::fromUtf8("Nicht genügend Speicherplatz"))) << hintText.toStdString();
  EXPECT_EQ(wizard.FreeDiskEdit->text(), "125 MB");
  EXPECT_FALSE(run.isVisible());
  // Exactly the needed space fits.
  testsupport::SmallDisk enough(tmp.file("genug"), 126 * 1024);
  ASSERT_TRUE(enough.mounted()) << enough.reason();
  wizard.Run.archiveRoot = tmp.file("genug/");
  wizard.WeiterBitBtn->click();
  EXPECT_TRUE(runBegan());
}

TEST_F(DVDWizardTest, SecondsPerPictureOutOfRangeIsRefused) {
  for (const char* bad : {"0", "abc", "5000"}) {
    wizard.Run.secondsPerPicture = bad;
    wizard.WeiterBitBtn->click();
  }
  EXPECT_FALSE(runBegan());
  ASSERT_EQ(prompter.messageTexts().size(), 3);
  EXPECT_TRUE(prompter.messageTexts().first().contains("3600"));
}

// The real run behind the wizard: a slideshow of one picture, no music. The preview button shows
// for every kind, the high-quality SVCD too, and plays what was made.
TEST_F(DVDWizardTest, ThePreviewButtonShowsForEveryKind) {
  testsupport::TempFolder tmp;
  const QString root = tmp.path() + "/Archiv/";
  QDir().mkpath(root + "Archive_0001");
  QDir().mkpath(tmp.path() + "/Video/encoder");
  QImage picture(64, 48, QImage::Format_RGB888);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(root + "Archive_0001/Bild.jpg", "JPG"));
  ASSERT_TRUE(testsupport::writeBytes(root + "Archive_0001/Pictures.ini", "Bild.jpg | Strand\r\n"));
  wizard.Run.transitionsOff = true;
  wizard.Run.programFolder = tmp.path() + "/";
  wizard.Run.archiveRoot = root;
  wizard.Run.archiveFolder = "Archive_0001";
  wizard.Run.videoFolder = tmp.path() + "/Video/";
  wizard.Run.encoderFolder = tmp.path() + "/Video/encoder/";
  wizard.Run.diashowTitle = "Strand";
  wizard.Run.secondsPerPicture = "1";
  wizard.Run.pictures = QStringList{"Bild.jpg | Strand"};
  QRadioButton* TDVDWizardForm::*const kinds[] = {&TDVDWizardForm::NanoSVCDRadioButton, &TDVDWizardForm::NanoVCDRadioButton,
                                                  &TDVDWizardForm::SVCDRadioButton, &TDVDWizardForm::NanoSVCDRadioButton,
                                                  &TDVDWizardForm::VCDRadioButton};
  for (QRadioButton* TDVDWizardForm::*kind : kinds) {
    SCOPED_TRACE((wizard.*kind)->objectName().toStdString());
    // No question about replacing the video of the kind before.
    for (const QString& made : QDir(tmp.path() + "/Video").entryList(QDir::Files)) QFile::remove(tmp.path() + "/Video/" + made);
    wizard.show();
    (wizard.*kind)->click();
    wizard.WeiterBitBtn->click();
    ASSERT_TRUE(runBegan());
    EXPECT_FALSE(run.Failed());
    EXPECT_TRUE(run.isVisible());
    EXPECT_TRUE(run.VideoBitBtn->isVisible());
    EXPECT_GT(QFileInfo(run.ResultFile()).size(), 0);
    EXPECT_TRUE(run.VideoBitBtn->isEnabled());
    EXPECT_TRUE(run.CloseBitBtn->isEnabled());
    run.CloseBitBtn->click();  // the closing hint is answered by the fixture
    EXPECT_FALSE(run.isVisible());
  }
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("|").toStdString();
}

TEST_F(DVDWizardTest, ReturnGoesOnAndHelpOpensOnlyWhenAskedFor) {
  wizard.show();
  wizard.NanoVCDRadioButton->click();
  wizard.hide();
  wizard.show();  // the focus is on the chosen kind again
  EXPECT_EQ(wizard.focusWidget(), wizard.NanoVCDRadioButton);
  SetShellOpenHook(RecordOpen);
  g_opened.clear();
  PressReturn(&wizard);
  EXPECT_TRUE(runBegan());
  EXPECT_TRUE(run.HighQuality);
  EXPECT_TRUE(g_opened.isEmpty());
  SetShellOpenHook(nullptr);
}

TEST(WizardHelp, BothWizardsOpenTheProgramsHelpPageOrSayItIsMissing) {
  kalvora::ScriptedPrompter prompter;
  kalvora::SetPrompter(&prompter);
  testsupport::TempFolder app;
  const QByteArray oldAppDir = qgetenv("KALVORA_APPDIR");
  qputenv("KALVORA_APPDIR", (app.path() + "/").toUtf8());
  QDir().mkpath(app.path() + "/help");
  ASSERT_TRUE(testsupport::writeBytes(app.file("help/help.html"), "<html></html>"));
  SetShellOpenHook(RecordOpen);
  g_opened.clear();
  g_openWorks = true;
  TMakeWizzard make;
  TDVDWizardForm video;
  make.HilfeBitBtn->click();
  video.HilfeBitBtn->click();
  ASSERT_EQ(g_opened.size(), 2);
  for (const QString& page : g_opened) EXPECT_EQ(page, app.file("help/help.html"));
  EXPECT_TRUE(prompter.messageTexts().isEmpty());
  QFile::remove(app.file("help/help.html"));
  video.HilfeBitBtn->click();
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts().first().startsWith(QString::fromUtf8("Die Hilfeseite wurde nicht gefunden")));
  SetShellOpenHook(nullptr);
  qputenv("KALVORA_APPDIR", oldAppDir);
  kalvora::SetPrompter(nullptr);
}

TEST(ProductionPreview, TheVideoOpensInThePlayerOrTheUserIsTold) {
  kalvora::ScriptedPrompter prompter;
  kalvora::SetPrompter(&prompter);
  testsupport::TempFolder tmp;
  TDVDForm run;
  ASSERT_TRUE(videotest::quickRun(run, tmp.path(), QString::fromUtf8("Urlaub Köln")));
  const QString video = run.ResultFile();
  ASSERT_EQ(video, tmp.file("urlaub_koeln_VCD.avi"));
  SetShellOpenHook(RecordOpen);
  g_opened.clear();
  // The video is gone.
  ASSERT_TRUE(QFile::remove(video));
  run.VideoBitBtn->click();
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts().last().startsWith(QString::fromUtf8("Das Video wurde nicht gefunden")));
  EXPECT_TRUE(g_opened.isEmpty());
  // The video is there but no player is (neither the desktop's query nor a known player on the
  // path): the desktop opener is not even tried.
  ASSERT_TRUE(testsupport::writeBytes(video, QByteArray(2048, '\0')));
  testsupport::TempFolder bin;
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin.path()));
  g_openWorks = true;
  run.VideoBitBtn->click();
  ASSERT_EQ(prompter.messageTexts().size(), 2);
  EXPECT_TRUE(prompter.messageTexts().last().contains(QString::fromUtf8("kein Programm zum Abspielen")));
  EXPECT_TRUE(g_opened.isEmpty());
  // The desktop has a player set up for videos, but the opener fails.
  ASSERT_TRUE(testsupport::writeBytes(bin.file("xdg-mime"), "#!/bin/sh\necho mpv.desktop\n"));
  ASSERT_TRUE(QFile::setPermissions(bin.file("xdg-mime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  g_openWorks = false;
  run.VideoBitBtn->click();
  KV_WAIT_FOR(prompter.messageTexts().size() == 3, 10000);
  EXPECT_TRUE(prompter.messageTexts().last().contains(QString::fromUtf8("kein Programm zum Abspielen")));
  // The player takes it.
  g_openWorks = true;
  g_opened.clear();
  run.VideoBitBtn->click();
  KV_WAIT_FOR(!g_opened.isEmpty(), 10000);
  EXPECT_EQ(g_opened, QStringList{video});
  EXPECT_EQ(prompter.messageTexts().size(), 3);
  // The desktop's opener starts, but the player it finds refuses to run: said all the same.
  SetShellOpenHook(nullptr);
  {
    testsupport::FakeOpener opener(4);
    run.VideoBitBtn->click();
    KV_WAIT_FOR(prompter.messageTexts().size() == 4, 60000);
    EXPECT_TRUE(prompter.messageTexts().last().contains(QString::fromUtf8("kein Programm zum Abspielen")));
    EXPECT_EQ(opener.asked(), QStringList{video});
  }
  qputenv("PATH", oldPath);
  kalvora::SetPrompter(nullptr);
}

TEST(MakeWizzardTest, EveryChoiceHasItsTextAndOneMustBeChosen) {
  kalvora::ScriptedPrompter prompter;
  kalvora::SetPrompter(&prompter);
  TMakeWizzard w;
  const auto radios = w.findChildren<QRadioButton*>();
  EXPECT_EQ(radios.size(), 11);
  for (QRadioButton* r : radios) EXPECT_FALSE(r->text().trimmed().isEmpty()) << r->objectName().toStdString();
  SetShellOpenHook(RecordOpen);
  g_opened.clear();
  w.show();
  w.WeiterBitBtn->click();
  EXPECT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(w.isVisible());
  // Return goes on (here: asks for a choice again), it never opens the help.
  PressReturn(&w);
  EXPECT_EQ(prompter.messageTexts().size(), 2);
  EXPECT_TRUE(g_opened.isEmpty());
  w.DVDRadioButton->click();
  PressReturn(&w);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), kalvora::mrOk);
  EXPECT_TRUE(g_opened.isEmpty());
  SetShellOpenHook(nullptr);
  kalvora::SetPrompter(nullptr);
}

TEST(NoDriverTest, TheNoticeSaysThereIsNoInstallerAndCloses) {
  kalvora::ScriptedPrompter prompter;
  kalvora::SetPrompter(&prompter);
  TNoDriverForm f;
  EXPECT_FALSE(f.Label1->text().isEmpty());
  EXPECT_FALSE(f.Memo1->toPlainText().isEmpty());
  EXPECT_TRUE(f.Memo2->toPlainText().contains("cdparanoia"));
  f.show();
  f.DownloadButton->click();
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts().first().contains("cdparanoia"));
  EXPECT_FALSE(f.isVisible());
  f.show();
  f.AboartButton->click();
  EXPECT_FALSE(f.isVisible());
  kalvora::SetPrompter(nullptr);
}

}  // namespace

namespace {
TEST(MakeWizzardEscape, EscapeIsTheCancelButton) {
  TMakeWizzard w;
  w.PCRadioButton->setChecked(true);
  bool pressed = false;
  QTimer::singleShot(0, &w, [&] {
    // Inside ShowModal: once the wizard shows, Escape as the user presses it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isVisible(); }, 60000)) << "the wizard never showed";
    QTest::keyClick(&w, Qt::Key_Escape);
    pressed = true;
    if (!QTest::qWaitFor([&] { return !w.isVisible(); }, 60000)) {
      ADD_FAILURE() << "Escape left the wizard open";
      w.done(QDialog::Accepted);  // ends ShowModal, which must not say Cancel then
    }
  });
  EXPECT_EQ(w.ShowModal(), kalvora::mrCancel);
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(w.isVisible());
}
}  // namespace
