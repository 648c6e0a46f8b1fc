// The value the main window hands a window that makes a product: what its controls show at
// that moment, the open slideshow's pictures and captions in the list's order.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "ListItems.h"
#include "ProductionFixture.h"
#include "WindowLinks.h"

using prodtest::ProductionTest;

namespace {
class RunValueTest : public ProductionTest {};
}  // namespace

TEST_F(RunValueTest, TheRunIsWhatTheMainWindowShows) {
  makeSlideshow("Archive_0050", "Meer", {"b.jpg", "a.jpg", "c.jpg"});
  selectArchive("Archive_0050");
  mf->Open1BitBtn->click();
  ASSERT_EQ(mf->DiashowListBox->Count(), 3);
  mf->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(mf));
  mf->TitleEdit->selectAll();
  QTest::keyClicks(mf->TitleEdit, "Meer & Sand");
  mf->SecEdit->selectAll();
  QTest::keyClicks(mf->SecEdit, "2,5");
  mf->TextCheckBox->setChecked(false);
  mf->RNDRadioButton->click();

  ASSERT_EQ(MainWindow(), static_cast<MainWindowLink*>(mf));
  SlideshowRun run = MainWindow()->Run();
  EXPECT_EQ(run.programFolder, appDir);
  EXPECT_EQ(run.archiveRoot, root);
  EXPECT_EQ(run.archiveFolder, "Archive_0050");
  EXPECT_EQ(run.SlideshowFolder(), root + "Archive_0050/");
  EXPECT_EQ(run.title, "Meer & Sand");
  EXPECT_EQ(run.secondsPerPicture, "2,5");
  EXPECT_FALSE(run.captions);
  EXPECT_TRUE(run.randomEffect);
  EXPECT_FALSE(run.transitionsOff);
  // 25 frames a second, 12 a transition: the video's own.
  EXPECT_EQ(run.framesPerSecond, 25);
  EXPECT_EQ(run.transitionFrames, 12);
  ASSERT_EQ(run.pictures.size(), 3);
  const QStringList names{"b.jpg", "a.jpg", "c.jpg"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ItemFileName(run.pictures[i]), names[i]);
    EXPECT_EQ(ItemCaption(run.pictures[i]), "Text " + names[i]);
  }

  // The next run takes the controls as they are then.
  mf->OFFRadioButton->click();
  mf->TextCheckBox->setChecked(true);
  run = MainWindow()->Run();
  EXPECT_TRUE(run.transitionsOff);
  EXPECT_FALSE(run.randomEffect);
  EXPECT_TRUE(run.captions);
  mf->ONRadioButton->click();
  mf->SpinEdit1->setValue(4);
  EXPECT_EQ(MainWindow()->Run().effectNumber, 4);
  EXPECT_FALSE(MainWindow()->Run().transitionsOff);
}
