// The transition capture window: grabs per effect progress, names, the end threshold, the
// watchdog and the effect line it takes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include "FrameConversion.h"
#include "TestSupport.h"
#include "VideoTestUtil.h"
#include "fCapture.h"

namespace {

// A paint effect that reports every whole percent from 0 to `last` once, showing a frame whose
// red value tells the percent.
class StubEffect : public TPicImage {
 public:
  explicit StubEffect(QWidget* parent, int last) : TPicImage(parent), last_(last) {}

 protected:
  // Fires OnPaintNotify once, then for each percent p from 0 to last_ builds a fresh frame before
  // reporting p, so whatever a status handler grabs shows that percent. OnPaint comes only after
  // the loop, and statuses are skipped when progress events are off.
  void paintEvent(QPaintEvent*) override {
    if (OnPaintNotify) OnPaintNotify(this, 0, 1);
    for (int p = 0; p <= last_; ++p) {
      effectFrame_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
      // Red is twice the percent, 0 to 200, so a grabbed frame can be read back: red 8 is percent
      // 4, red 178 is percent 89.
      effectFrame_.fill(QColor(p * 2, 0, 0));
      if (EnableProgressEvent() && OnStatus) OnStatus(this, p);
    }
    if (OnPaint) OnPaint(this);
  }

 private:
  int last_;
};

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three seconds bounds a paint that never reaches the end. The seed is cleared so a seed set
    // by another test cannot pick the effect line here.
    TCaptureForm::WatchdogMilliseconds = 3000;
    TCaptureForm::RandomSeed.reset();
    for (auto [name, color] : {std::pair{"a_Key.jpg", Qt::blue}, std::pair{"b_Key.jpg", Qt::yellow}}) {
      QImage img(64, 48, QImage::Format_RGB888);
      img.fill(color);
      ASSERT_TRUE(img.save(tmp.file(name), "JPG", 95));
    }
    // The default effects file has two lines whose first fields, 2000 and 1001, are what
    // PaintEffect reports for effect numbers 1 and 2.
    setEffects("2000;0;8;4;0\r\n1001;0;4;1;0\r\n");
  }
  void TearDown() override {
    // The factory is static, so it is cleared here or later tests would keep the stub.
    TCaptureForm::PictureFactory = nullptr;
    TCaptureForm::RandomSeed.reset();
  }
  void useStub(int last) {
    TCaptureForm::PictureFactory = [last](QWidget* parent) { return new StubEffect(parent, last); };
  }
  void setEffects(const QByteArray& text) { ASSERT_TRUE(videotest::writeFile(tmp.file("Effects.ini"), text)); }
  // Runs one transition; returns the frames grabbed, and in effect the paint effect the picture
  // component was set to (the first field of the line taken).
  int run(int effectNumber = 1, bool random = false, int* effect = nullptr) {
    TCaptureForm form;
    form.FirstPicture = tmp.file("a_Key.jpg");
    form.SecondPicture = tmp.file("b_Key.jpg");
    form.FrameBaseName = tmp.file("inp0001");
    form.EffectNumber = effectNumber;
    form.EffectsFile = tmp.file("Effects.ini");
    form.RandomEffect = random;
    form.TransitionFrames = 12;
    // ShowModal returns once the window has closed itself, after the grabs or by the watchdog.
    // PaintEffect is read before the form leaves scope.
    form.ShowModal();
    EXPECT_FALSE(form.isVisible());
    if (effect) *effect = form.Pic1->PaintEffect();
    return form.FrameCount();
  }
  // Zero-padded names sort by name into grab order.
  QStringList grabbed() { return QDir(tmp.path()).entryList({"inp0001*.jpg"}, QDir::Files, QDir::Name); }

  testsupport::TempFolder tmp;
};

TEST_F(CaptureTest, EveryWholePercentGivesEighteenFramesNamedInOrder) {
  useStub(100);
  EXPECT_EQ(run(), 18);
  QStringList expected;
  // arg pads to three digits, giving inp0001001.jpg to inp0001018.jpg.
  for (int i = 1; i <= 18; ++i) expected << QString("inp0001%1.jpg").arg(i, 3, 10, QChar('0'));
  EXPECT_EQ(grabbed(), expected);
  // The 5th, 10th, ... status: frame 1 shows percent 4, frame 18 percent 89.
  EXPECT_NEAR(QImage(tmp.file("inp0001001.jpg")).pixelColor(10, 10).red(), 8, 3);
  // A tolerance of 3 absorbs JPEG loss. Red 178 is percent 89, so the last grab is taken at that
  // status and nothing after it.
  EXPECT_NEAR(QImage(tmp.file("inp0001018.jpg")).pixelColor(10, 10).red(), 178, 3);
  // Grabs keep the 64 x 48 size of the key frames.
  EXPECT_EQ(QImage(tmp.file("inp0001018.jpg")).size(), QSize(64, 48));
}

TEST_F(CaptureTest, APaintThatNeverReachesTheEndClosesByItself) {
  useStub(50);
  // Percents 0 to 50 give 51 statuses and every fifth one is grabbed, which makes 10 frames. The
  // watchdog then closes the window.
  EXPECT_EQ(run(), 10);
}

TEST_F(CaptureTest, UnusableEffectLinesGiveACut) {
  useStub(100);
  struct Case {
    QByteArray effects;
    int number;
  };
  // Each case gives no frames: an empty file, number 2 with only one line, number 0, a non-numeric
  // first field, and an effect of 99999.
  const Case cases[] = {{"", 1}, {"2000;0;8;4;0\r\n", 2}, {"2000;0;8;4;0\r\n", 0}, {"abc;0;8;4;0\r\n", 1},
                        {"99999;0;8;4;0\r\n", 1}};
  for (const Case& c : cases) {
    setEffects(c.effects);
    EXPECT_EQ(run(c.number, false), 0) << c.effects.constData() << " " << c.number;
  }
  // With no effects file at all the window also cuts.
  QFile::remove(tmp.file("Effects.ini"));
  EXPECT_EQ(run(), 0);
}

TEST_F(CaptureTest, TheEffectLineIsTheNumberOrARandomOneBeforeTheLast) {
  useStub(0);
  int effect = -1;
  run(1, false, &effect);
  EXPECT_EQ(effect, 2000);
  run(2, false, &effect);
  EXPECT_EQ(effect, 1001);
  // Line i (from 0) has the effect 2000 + i.
  QByteArray lines;
  // Twenty lines, with effects 2000 to 2019.
  for (int i = 0; i < 20; ++i) lines += QByteArray::number(2000 + i) + ";0;8;4;0\r\n";
  setEffects(lines);
  int highest = 0;
  // Across 40 seeds the chosen index stays within 0 to 18, so the last line is never picked. It
  // reaches at least 10, so the pick is not stuck near the start.
  for (unsigned seed = 0; seed < 40; ++seed) {
    TCaptureForm::RandomSeed = seed;
    run(1, true, &effect);
    const int index = effect - 2000;
    EXPECT_GE(index, 0);
    EXPECT_LE(index, 18);
    highest = std::max(highest, index);
  }
  EXPECT_GE(highest, 10);
}

TEST_F(CaptureTest, AMissingKeyFrameIsReportedAndTheWindowCloses) {
  useStub(100);
  TCaptureJob job;
  job.FirstPicture = tmp.file("a_Key.jpg");
  job.SecondPicture = tmp.file("missing_Key.jpg");
  job.FrameBaseName = tmp.file("inp0001");
  job.EffectsFile = tmp.file("Effects.ini");
  // A key frame that does not exist throws EPicImageError out of RunCaptureWindow before any frame
  // is written.
  EXPECT_THROW(RunCaptureWindow(job), EPicImageError);
  EXPECT_TRUE(grabbed().isEmpty());
}

}  // namespace
