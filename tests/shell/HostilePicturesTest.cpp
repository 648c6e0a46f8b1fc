// Files under picture names that are no pictures to read whole: sparse files of 3 GiB and 1 GiB, a
// FIFO and a link to /dev/zero, beside a good picture. Through the real windows, in a process of its
// own under an address-space limit below the big file's size (this test program run again with
// only the road below): the folder read with "Bilder einlesen" and ">>", then a slideshow holding
// those names in the viewer, the editor and a VCD production. Each bad one is named with its
// reason, the good one is read, nothing blocks and the memory stays small.
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "DecodeAhead.h"
#include "LimitedChild.h"
#include "ListItems.h"
#include "ProductionFixture.h"
#include "fAnweisung.h"
#include "fBetrachter.h"
#include "fBildbearbeitung.h"
#include "fDVD.h"
#include "fWizardDVD.h"

using prodtest::ModalDriver;
using prodtest::ProductionTest;

namespace {
const char* const kChildMark = "KALVORA_HOSTILE_PICTURES_CHILD";
// Far below the 3 GiB the big file would take whole, far above what the road needs.
constexpr int64_t kAddressSpaceMb = 2560;

struct Bad {
  const char* name;
  const char* reason;  // as the user reads it
  bool regular;        // a regular file: the slideshow lists it
};
const Bad kBad[] = {{"gross.jpg", "größer als 256 MB", true},
                    {"mittel.jpg", "größer als 256 MB", true},
                    {"x.jpg", "keine gewöhnliche Datei", false},
                    {"z.jpg", "keine gewöhnliche Datei", false}};

QString named(const Bad& b) { return QString::fromUtf8(b.name) + " (" + QString::fromUtf8(b.reason) + ")"; }

// The big ones grown to their size (sparse, their JPEG start kept), where they are.
void growBig(const QString& folder) {
  if (QFileInfo::exists(folder + "gross.jpg")) {
    ASSERT_EQ(::truncate(QFile::encodeName(folder + "gross.jpg").constData(), off_t(3) << 30), 0);
  }
  // Past the cap but within the address space: only the cap keeps it from being read whole.
  if (QFileInfo::exists(folder + "mittel.jpg")) {
    ASSERT_EQ(::truncate(QFile::encodeName(folder + "mittel.jpg").constData(), off_t(1) << 30), 0);
  }
}

// A good picture and the three bad ones in a folder; the big ones small for now unless grown.
void makeFiles(const QString& folder, const QString& good, bool grown = true) {
  prodtest::writeJpeg(folder + good, 64, 48, Qt::darkGreen);
  ASSERT_TRUE(testsupport::writeBytes(folder + "gross.jpg", "\xFF\xD8\xFF"));
  ASSERT_TRUE(testsupport::writeBytes(folder + "mittel.jpg", "\xFF\xD8\xFF"));
  if (grown) growBig(folder);
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "x.jpg").constData(), 0644), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", folder + "z.jpg"));
}

// For the closing note: how long the road took at each bad picture.
void note(const char* road, const char* name, const QElapsedTimer& clock) {
  std::fprintf(stderr, "[ time ] %s, %s: %.3f s\n", road, name, double(clock.nsecsElapsed()) / 1e9);
}

class HostilePicturesRoad : public ProductionTest {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet(kChildMark)) GTEST_SKIP() << "run in a child by HostilePictures.*";
    ProductionTest::SetUp();
    DecodeAhead::SetWorkerCount(4);  // a fixed address space whatever the machine's cores
    mf->resize(1000, 800);
    mf->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mf));
  }
  void TearDown() override {
    if (!qEnvironmentVariableIsSet(kChildMark)) return;
    DecodeAhead::SetWorkerCount(0);
    ProductionTest::TearDown();
  }
  // Whether a message from the first-th on contains text.
  bool anyMessageHas(const QString& text, qsizetype first = 0) const {
    for (const QString& m : prompter.messageTexts().mid(first))
      if (m.contains(text)) return true;
    return false;
  }
  // A slideshow folder holding a good picture (gut.jpg) and the bad ones named; the big ones
  // grow past the cap once it is open (opening names a file past it and leaves it out).
  void makeShow(const QString& folder, const QStringList& bad) {
    const QString dir = root + folder + "/";
    QDir().mkpath(dir);
    makeFiles(dir, "gut.jpg", false);
    QByteArray list = "gut.jpg | Gut\r\n";
    for (const Bad& b : kBad)
      if (bad.contains(b.name)) list += QByteArray(b.name) + " | Schlecht\r\n";
      else QFile::remove(dir + b.name);
    shelltest::writeText(dir + "Diashow.ini", "[DIASHOW]\r\nTitel=" + folder.toUtf8() + "\r\nTime=4\r\n");
    shelltest::writeText(dir + "Pictures.ini", list);
  }
  void openShow(const QString& folder) {
    mf->PageControl1->setCurrentIndex(0);
    selectArchive(folder);
    mf->Open1BitBtn->click();
    KV_WAIT_FOR(mf->FArchiveFolder == folder, 30000);
    growBig(root + folder + "/");
  }
  QStringList items() const {
    QStringList out;
    for (int i = 0; i < mf->DiashowListBox->Count(); ++i) out << ItemFileName(mf->DiashowListBox->Item(i));
    return out;
  }
  int itemOf(const QString& name) {
    return int(items().indexOf(name));
  }
};
}  // namespace

TEST(HostilePictures, AreRefusedByNameOnEveryRoadWithoutBlockingOrFillingTheMemory) {
  if (qEnvironmentVariableIsSet(kChildMark)) GTEST_SKIP() << "the child runs the road only";
  // The child's own report says which tests it ran: an exit code of 0 also follows "0 tests".
  testsupport::TempFolder reportFolder;
  const QString report = reportFolder.file("child.xml");
  const QString road = "HostilePicturesRoad.DISABLED_FolderViewerEditorAndVcd";
  const testsupport::ChildRun run = testsupport::RunChild(
      QCoreApplication::applicationFilePath(),
      {"--gtest_also_run_disabled_tests", "--gtest_filter=" + road, "--gtest_output=xml:" + report},
      {QString(kChildMark) + "=1", "QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=16"},
      kAddressSpaceMb, 600);
  std::printf("[ child ] %lld MB at the peak, %.2f s\n%s\n", static_cast<long long>(run.peakMb), run.seconds,
              run.log.constData());
  RecordProperty("PeakMB", std::to_string(run.peakMb));
  ASSERT_TRUE(run.exited) << "signal " << run.signal << (run.killedAtDeadline ? ", still running at the deadline" : "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(testsupport::CompletedTests(report), QStringList{road});
  EXPECT_LT(run.peakMb, 300);
}

// Disabled in the ordinary run: only the child under the address-space limit runs the road.
TEST_F(HostilePicturesRoad, DISABLED_FolderViewerEditorAndVcd) {
  // "Bilder einlesen" on the folder, then ">>".
  const QString source = home() + "Fotos/";
  makeFiles(source, "good.jpg");
  makeShow("Archive_0003", {"gross.jpg", "mittel.jpg", "x.jpg", "z.jpg"});
  // Opening it lists the good picture and the big ones (past the cap only afterwards); the pipe
  // and the link are named as not shown, their lines kept.
  openShow("Archive_0003");
  for (const Bad& b : kBad) {
    if (b.regular) continue;
    KV_WAIT_FOR(anyMessageHas(named(b)), 30000) << prompter.messageTexts().join('|').toStdString();
  }
  mf->PageControl1->setCurrentWidget(mf->TabSheet1);
  prompter.answerFile(source + "good.jpg");
  const qsizetype before = prompter.messageTexts().size();
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(mf->OpenBitBtn, Qt::LeftButton);
  for (const Bad& b : kBad) KV_WAIT_FOR(anyMessageHas(named(b), before), 60000);
  note("Bilder einlesen", "all four", clock);
  EXPECT_EQ(mf->FileListBox->Count(), 1);
  QTest::mouseClick(mf->SpeedButton2, Qt::LeftButton);
  KV_WAIT_FOR(itemOf("good.jpg") >= 0, 30000);
  EXPECT_EQ(items(), (QStringList{"gut.jpg", "gross.jpg", "mittel.jpg", "good.jpg"}));

  // The viewer pages through the slideshow: the good picture shown, each bad one named.
  modal.handlers["BetrachterForm"] = [this](QWidget* w) {
    auto* viewer = static_cast<TBetrachterForm*>(w);
    for (int k = 0; k < viewer->PicturesListBox->count(); ++k) {
      const QString name = QFileInfo(viewer->PicturesListBox->item(k)->text()).fileName();
      QElapsedTimer step;
      step.start();
      viewer->PicturesListBox->setCurrentRow(k);
      QTest::mouseClick(viewer->PicturesListBox->viewport(), Qt::LeftButton, {},
                        viewer->PicturesListBox->visualItemRect(viewer->PicturesListBox->item(k)).center());
      const QString status = viewer->StatusBar1->currentMessage();
      if (name == "gut.jpg" || name == "good.jpg") {
        EXPECT_TRUE(viewer->PicImage1->IsAllocated()) << name.toStdString();
        EXPECT_FALSE(status.contains("nicht")) << status.toStdString();
      }
      for (const Bad& b : kBad)
        if (name == b.name) {
          KV_WAIT_FOR(viewer->StatusBar1->currentMessage().contains(named(b)), 30000);
          note("Betrachter", b.name, step);
        }
    }
    viewer->SpeedButton5->click();
  };
  mf->BetrachterBitBtnClick();
  ASSERT_TRUE(modal.shown.contains("BetrachterForm"));

  // The editor on each picture the slideshow lists.
  mf->PageControl1->setCurrentWidget(mf->TabSheet1);
  int goodShown = 0;
  modal.handlers["BildbeaerbeitungForm"] = [&goodShown](QWidget* w) {
    auto* e = static_cast<TBildbeaerbeitungForm*>(w);
    if (!e->isVisible()) return;
    if (e->BildbViewPicImage->IsAllocated()) ++goodShown;
    QTest::mouseClick(e->CloseImage, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  };
  for (const char* name : {"good.jpg", "gut.jpg", "gross.jpg", "mittel.jpg"}) {
    const int index = itemOf(name);
    ASSERT_GE(index, 0) << name;
    clickItem(index);
    KV_WAIT_FOR(mf->BildbearbeitungBitBtn->isEnabled(), 30000);
    QElapsedTimer step;
    step.start();
    const qsizetype shown = prompter.messageTexts().size();
    mf->BildbearbeitungBitBtn->click();
    for (const Bad& b : kBad)
      if (QString(name) == b.name) {
        KV_WAIT_FOR(anyMessageHas(QString::fromUtf8("Das Bild „%1“ kann nicht geladen werden: %2.")
                                      .arg(QString::fromUtf8(b.name), QString::fromUtf8(b.reason)),
                                  shown),
                    30000);
        note("Bildbearbeitung", b.name, step);
      }
  }
  EXPECT_EQ(goodShown, 2);

  // A VCD production of a slideshow of the good picture and one bad one: the run ends naming it.
  shelltest::writeText(appDir + "empty.wav", prodtest::waveBytes(44100, 2, 44100 * 4));
  modal.handlers["MakeWizzard"] = [](QWidget* w) {
    QTest::mouseClick(w->findChild<QRadioButton*>("DVDRadioButton"), Qt::LeftButton);
    ModalDriver::finish(w, kalvora::mrOk);
  };
  modal.handlers["DVDWizardForm"] = [](QWidget* w) {
    auto* wiz = static_cast<TDVDWizardForm*>(w);
    QTest::mouseClick(wiz->NanoVCDRadioButton, Qt::LeftButton);
    QTest::mouseClick(wiz->PalRadioButton, Qt::LeftButton);
    QTest::mouseClick(wiz->WeiterBitBtn, Qt::LeftButton);
  };
  QTimer hintCloser;
  hintCloser.setInterval(20);
  QObject::connect(&hintCloser, &QTimer::timeout, [] {
    if (auto* h = qobject_cast<TAnweisungForm*>(QApplication::activeModalWidget())) h->SetModalResult(1);
  });
  hintCloser.start();
  int n = 4;
  for (const Bad& b : kBad) {
    const QString folder = QString("Archive_%1").arg(n++, 4, 10, QChar('0'));
    makeShow(folder, {b.name});
    openShow(folder);
    mf->PageControl1->setCurrentIndex(2);
    QElapsedTimer step;
    step.start();
    QTest::mouseClick(mf->MakeDiashowBitBtn, Qt::LeftButton);
    ASSERT_NE(DVDForm, nullptr);
    const QString expected = QString::fromUtf8("Das Bild konnte nicht geladen werden: ") + named(b);
    KV_WAIT_FOR(DVDForm->Memo1->toPlainText().contains(expected), 60000);
    note("VCD", b.name, step);
    EXPECT_TRUE(DVDForm->Failed());
    EXPECT_TRUE(DVDForm->Memo1->toPlainText().contains("inp0001")) << "the good picture is converted";
  }
}
