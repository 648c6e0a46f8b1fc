// A long session with many pictures, through the real windows: a slideshow of 500 pictures
// opened, a folder of 500 read, 100 edits and quick turns. Afterwards the program must still be
// able to start a program: the start is made in a child process whose address space is held to
// a few GB above what the program had at its start, as a machine's memory holds it.
#include <pthread.h>

#include <QFile>
#include <atomic>
#include <QTest>
#include <QToolButton>
#include <iostream>

#include "DecodeAhead.h"
#include "LimitedChild.h"
#include "ProductionFixture.h"
#include "fBildbearbeitung.h"

using prodtest::ProductionTest;
using prodtest::writeJpeg;

namespace {

// What the session may grow by: the same few GB its program start is held to below.
constexpr int64_t kSessionGrowthMb = 3 * 1024;

// Forks of this process, counted on the parent's side: a start by fork copies the session's
// whole address space, one by spawn does not (and runs no fork handlers).
std::atomic<int> forksMade{0};
void CountForks() {
  static const bool installed = ::pthread_atfork(nullptr, [] { ++forksMade; }, nullptr) == 0;
  ASSERT_TRUE(installed);
}

class ManyPicturesStartTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    kalvora::SetStartProgramHook(nullptr);  // the real start
    // Each worker thread reserves its own stack and malloc arena: a fixed number keeps the
    // address space the same on a machine of many cores.
    DecodeAhead::SetWorkerCount(4);
    mf->resize(1000, 800);
    mf->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mf));
  }

  void TearDown() override {
    DecodeAhead::SetWorkerCount(0);
    ProductionTest::TearDown();
  }

  // Prints the session's virtual size and holds it to its start plus kSessionGrowthKb.
  void note(const char* when) {
    const int64_t mb = testsupport::VirtualSizeMb();
    std::cout << "VmSize " << when << ": " << mb << " MB" << std::endl;
    RecordProperty(std::string("VmSizeMB_") + when, std::to_string(mb));
    ASSERT_GT(mb, 0) << when;
    if (startMb_ > 0) {
      EXPECT_LE(mb, startMb_ + kSessionGrowthMb) << when;
    }
  }
  int64_t startMb_ = 0;

  // Clicks the item of the slideshow list, as a user does.
  void clickItem(int index) {
    MarkupListBoxControl* list = mf->DiashowListBox;
    list->scrollToItem(list->item(index));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->ItemRect(index).center());
  }
};

// Starts the script in a child process (a copy of the session's process) limited to limitMb of
// address space: the child's exit code says whether the program's starter could start it. The
// copy itself failing to be made (the kernel's overcommit rule refusing a copy of an address space
// larger than the machine's memory) fails the test.
int StartInLimitedChild(const QString& script, const QString& marker, int64_t limitMb) {
  const testsupport::ChildRun run =
      testsupport::RunInChild([&] { return kalvora::StartProgram(script, {marker}) ? 0 : 1; }, limitMb);
  if (!run.log.isEmpty()) std::cout << run.log.constData() << std::endl;
  return run.exited ? run.exitCode : 128 + run.signal;
}

}  // namespace

TEST_F(ManyPicturesStartTest, AProgramStillStartsAfterALongSessionWithManyPictures) {
  note("at_start");
  const int64_t startMb = testsupport::VirtualSizeMb();
  ASSERT_GT(startMb, 0);
  startMb_ = startMb;

  // A slideshow of 500 pictures, opened from the archive page.
  QStringList names;
  for (int i = 0; i < 500; ++i) names << QString("p%1.jpg").arg(i, 3, 10, QChar('0'));
  makeSlideshow("Archive_0003", "Fünfhundert", names);
  mf->PageControl1->setCurrentIndex(0);
  selectArchive("Archive_0003");
  mf->Open1BitBtn->click();
  ASSERT_EQ(mf->DiashowListBox->Count(), 500);
  note("after_opening_500");

  // A folder of 500 pictures read with "Bilder einlesen".
  const QString folder = home() + "Fotos/";
  for (const QString& n : names) writeJpeg(folder + n, 48, 36, Qt::blue);
  mf->PageControl1->setCurrentWidget(mf->TabSheet1);
  prompter.answerFile(folder + names[0]);
  mf->OpenBitBtn->click();
  KV_WAIT_FOR(mf->FileListBox->Count() == 500, 120000);
  ASSERT_EQ(mf->FileListBox->Count(), 500);
  note("after_reading_500");

  // 90 quick turns on 45 pictures, then 10 editor steps (turns, undo, redo, closing with "Nein").
  mf->PageControl1->setCurrentWidget(mf->TabSheet1);
  for (int i = 0; i < 90; ++i) {
    clickItem(i / 2);
    KV_WAIT_FOR(mf->SpeedButton5->isEnabled(), 60000);
    (i % 2 ? mf->SpeedButton6 : mf->SpeedButton5)->click();
  }
  int steps = 0;
  modal.handlers["BildbeaerbeitungForm"] = [&](QWidget* w) {
    auto* e = static_cast<TBildbeaerbeitungForm*>(w);
    for (TImageButton* b : {e->Image4, e->Image4, e->Image4, e->Image4, e->Image4, e->UndoImage, e->UndoImage,
                            e->RedoImage, e->RedoImage}) {
      QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
      ++steps;
    }
    prompter.answerMessage(kalvora::mrNo);
    QTest::mouseClick(e->CloseImage, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ++steps;
  };
  clickItem(100);
  KV_WAIT_FOR(mf->BildbearbeitungBitBtn->isEnabled(), 60000);
  mf->BildbearbeitungBitBtn->click();
  ASSERT_EQ(steps, 10);
  note("after_100_steps");

  // A stand-in program that leaves a mark when it runs.
  const QString script = appDir + "standin.sh";
  const QString marker = appDir + "started.txt";
  shelltest::writeText(script, "#!/bin/sh\necho started > \"$1\"\n");
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const int64_t limitMb = startMb + 3 * 1024;
  EXPECT_EQ(StartInLimitedChild(script, marker, limitMb), 0);
  KV_WAIT_FOR(QFileInfo::exists(marker), 30000);
  EXPECT_TRUE(QFileInfo::exists(marker));

  // The address-space limit alone lets a fork through (the copy is no larger than the session),
  // so the start itself is watched: it makes no copy of the session.
  CountForks();
  const int forksBefore = forksMade;
  const QString secondMarker = appDir + "started-again.txt";
  EXPECT_TRUE(kalvora::StartProgram(script, {secondMarker}));
  EXPECT_EQ(forksMade, forksBefore);
  KV_WAIT_FOR(QFileInfo::exists(secondMarker), 30000);
  EXPECT_TRUE(QFileInfo::exists(secondMarker));
}
