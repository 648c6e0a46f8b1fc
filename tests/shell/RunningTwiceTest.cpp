// Two programs on one home folder: a second start on the same archive says so and sets up
// nothing, and a list is never written over a newer one on disk without the user being asked.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <csignal>

#include "AudioTitles.h"
#include "LimitedChild.h"
#include "ListItems.h"
#include "ProductionFixture.h"

using prodtest::ProductionTest;
using prodtest::waveBytes;
using shelltest::shippedText;
using shelltest::writeText;

namespace {
class RunningTwiceTest : public ProductionTest {
 protected:
  // What the second start says, worked out by hand from the shipped text.
  QString runningText() const {
    return shippedText(10621).arg("Kalvora Plus") + "\n" + root;
  }

  // A second main window started in a process of its own: 0 when it said it runs already, set
  // up nothing (the root's play.ply, removed before, stays missing) and showed nothing else;
  // 10 when it started as the only one (and put play.ply back).
  int secondStart() {
    const testsupport::ChildRun run = testsupport::RunInChild(
        [&] {
          kalvora::ScriptedPrompter own;
          kalvora::PrompterScope scope(own);
          LoadLanguage();
          TMainForm second;
          if (!second.AnotherCopyRuns())
            return own.messageTexts().isEmpty() && QFileInfo(root + "play.ply").isFile() ? 10 : 11;
          const bool quiet = own.messageTexts() == QStringList{runningText()};
          return quiet && !QFileInfo::exists(root + "play.ply") && !second.isVisible() ? 0 : 1;
        },
        0, 120);
    EXPECT_TRUE(run.exited) << "ended by signal " << run.signal << "\n" << run.log.toStdString();
    return run.exitCode;
  }

  QString runningProgram() const { return QString(KALVORA_TEST_BIN_DIR) + "/kalvora"; }
};
}  // namespace

// A second window on the same archive, in a process of its own, is told and sets up nothing;
// once the first has ended, or has crashed, the next start works as the only one.
TEST_F(RunningTwiceTest, ASecondProgramOnTheSameArchiveSaysSoAndSetsUpNothing) {
  ASSERT_TRUE(QFile::remove(root + "play.ply"));
  EXPECT_EQ(secondStart(), 0);

  DestroyWindows();
  mf = nullptr;
  EXPECT_EQ(secondStart(), 10);

  // A copy that ends by a signal while it holds the archive leaves nothing stuck.
  const testsupport::ChildRun crashed = testsupport::RunInChild(
      [&] {
        LoadLanguage();
        TMainForm copy;
        if (copy.AnotherCopyRuns()) return 1;
        std::raise(SIGKILL);
        return 2;
      },
      0, 120);
  EXPECT_EQ(crashed.signal, SIGKILL);
  ASSERT_TRUE(QFile::remove(root + "play.ply"));
  EXPECT_EQ(secondStart(), 10);
}

// The program itself started a second time beside a running one: it ends by itself after its
// message, having written nothing into the archive; started alone, it sets the archive up.
TEST_F(RunningTwiceTest, TheProgramStartedTwiceEndsWithoutTouchingTheArchive) {
  const QStringList env{"QT_QPA_PLATFORM=offscreen", "KALVORA_CLOSE_AFTER_MS=300", "KALVORA_APPDIR=" + app.path(),
                        "HOME=" + fakeHome.path()};
  ASSERT_TRUE(QFile::remove(root + "play.ply"));
  const QByteArray settings = testsupport::readBytes(appDir + "Generator.ini");
  testsupport::ChildRun run = testsupport::RunChild(runningProgram(), {}, env, 0, 120);
  ASSERT_TRUE(run.exited) << run.log.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
  EXPECT_FALSE(QFileInfo::exists(root + "play.ply"));
  EXPECT_EQ(testsupport::readBytes(appDir + "Generator.ini"), settings);

  DestroyWindows();
  mf = nullptr;
  run = testsupport::RunChild(runningProgram(), {}, env, 0, 120);
  ASSERT_TRUE(run.exited) << run.log.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
  EXPECT_TRUE(QFileInfo(root + "play.ply").isFile());
}

namespace {
class ListOnDiskTest : public RunningTwiceTest {
 protected:
  void SetUp() override {
    RunningTwiceTest::SetUp();
    makeSlideshow("Archive_0003", "Farben und Formen", {"a.jpg", "b.jpg"});
    mf->resize(1000, 800);
    mf->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mf));
    selectArchive("Archive_0003");
    mf->Open1BitBtn->click();
    ASSERT_EQ(mf->FArchiveFolder, "Archive_0003");
  }
  QString list() const { return root + "Archive_0003/Pictures.ini"; }
  QStringList replaceQuestions() const {
    QStringList out;
    for (const auto& q : prompter.questions())
      if (q.text.startsWith(shippedText(10622).section("%1", 0, 0))) out << q.text;
    return out;
  }
};
}  // namespace

// The other program saved its captions while this window had the slideshow open: quitting with
// "Ja" asks before the list goes over theirs; "Nein" keeps their file and the window open, "Ja"
// writes this window's list. A list nobody changed meanwhile is written without a question.
TEST_F(ListOnDiskTest, CaptionsSavedMeanwhileAreNotReplacedWithoutAsking) {
  typeCaption(0, "Rot");
  typeCaption(1, "Blau");
  const QByteArray theirs = "a.jpg | Kreis\r\nb.jpg | Quadrat\r\n";
  writeText(list(), theirs);

  prompter.answerMessage(kalvora::mrYes).answerMessage(kalvora::mrNo);
  mf->close();
  EXPECT_EQ(testsupport::readBytes(list()), theirs);
  EXPECT_TRUE(mf->isVisible());
  const QString asked = shippedText(10622).arg(list());
  EXPECT_EQ(replaceQuestions(), QStringList{asked});

  prompter.answerMessage(kalvora::mrYes).answerMessage(kalvora::mrYes);
  mf->close();
  EXPECT_EQ(testsupport::readBytes(list()), "a.jpg | Rot\r\nb.jpg | Blau\r\n");
  EXPECT_FALSE(mf->isVisible());
  EXPECT_EQ(replaceQuestions(), QStringList(2, asked));
}

TEST_F(ListOnDiskTest, AListNobodyChangedIsWrittenWithoutAQuestion) {
  typeCaption(0, "Rot");
  ASSERT_TRUE(mf->SaveOpenSlideshow());
  typeCaption(1, "Blau");
  ASSERT_TRUE(mf->SaveOpenSlideshow());
  EXPECT_EQ(testsupport::readBytes(list()), "a.jpg | Rot\r\nb.jpg | Blau\r\n");
  EXPECT_TRUE(replaceQuestions().isEmpty());
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("|").toStdString();
}

// The music list as the settings page shows it, then the other program at work on the folder;
// "Diashow erzeugen" renumbers the titles. Their titles are never emptied, and titles written
// meanwhile are replaced only after a question.
TEST_F(ListOnDiskTest, MusicTitlesAreNeverEmptiedNorReplacedWithoutAsking) {
  const QString folder = root + "Archive_0003/";
  const QByteArray titles = "[TITLES]\r\nAudio001.wav=Erstes Lied\r\nAudio002.wav=Zweites Lied\r\n";
  struct Case {
    const char* what;
    bool otherRenumbered;  // else: the other program only removed the files
    int answer;            // to the question; 0: none expected
  } const cases[] = {{"removed", false, 0}, {"renumbered, Nein", true, kalvora::mrNo}, {"renumbered, Ja", true, kalvora::mrYes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& n : kalvora::FindFiles(folder, "*.wav")) QFile::remove(folder + n);
    writeText(folder + "Audio001.wav", waveBytes(44100, 2));
    writeText(folder + "Audio002.wav", waveBytes(44100, 2, 200));
    writeText(folder + "Audio.ini", titles);
    mf->Diashowerstellen1Click();
    ASSERT_EQ(mf->PageControl1->currentIndex(), 3);
    ASSERT_EQ(mf->AudioListBox->count(), 2);
    QByteArray onDisk = titles;
    QFile::remove(folder + "Audio001.wav");
    QFile::remove(folder + "Audio002.wav");
    if (c.otherRenumbered) {
      writeText(folder + "Audio001.wav", waveBytes(44100, 2, 300));
      onDisk = "[TITLES]\r\nAudio001.wav=Drittes Lied\r\n";
      writeText(folder + "Audio.ini", onDisk);
    }
    const qsizetype before = replaceQuestions().size();
    if (c.answer) prompter.answerMessage(c.answer);
    mf->MakeDiashowBitBtn->click();
    EXPECT_EQ(replaceQuestions().size() - before, c.answer ? 1 : 0);
    EXPECT_EQ(testsupport::readBytes(folder + "Audio.ini"), onDisk);
    if (c.otherRenumbered) {
      EXPECT_EQ(testsupport::readBytes(folder + "Audio001.wav"), waveBytes(44100, 2, 300));
    }
  }
}
