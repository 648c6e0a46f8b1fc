// What the made video shows, frame by frame as ffmpeg decodes it: every video kind keeps the
// pictures' shape as a player shows it (a circle in a 4:3 landscape, a 3:4 portrait and the
// closing slide stays a circle, a caption's letters are as wide as the same text drawn with
// square pixels, measured in frames scaled to the display shape ffprobe reports), and the
// default transition changes gradually from one picture to the next.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "LimitedChild.h"
#include "Prompter.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "VideoTestUtil.h"
#include "fAnweisung.h"
#include "fDVD.h"

namespace {

const QString kCaption = QString::fromUtf8("Ein Kreis bleibt rund");

// A dark filled circle of `diameter` pixels in the middle of a light w x h picture.
QImage CirclePicture(int w, int h, int diameter) {
  QImage img(w, h, QImage::Format_RGB888);
  img.fill(QColor(235, 235, 235));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 20, 20));
  p.drawEllipse(QPointF(w / 2.0, h / 2.0), diameter / 2.0, diameter / 2.0);
  return img;
}

double Luma(QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); }

// Where a line of luma values crosses 128 between two neighbours, to a fraction of a pixel.
double Crossing(double a, double b) { return (128.0 - a) / (b - a); }

// The circle's width and height around the middle of a display frame: the dark run through the
// middle row and column, averaged over a few rows and columns next to them.
struct Diameters {
  double width = 0, height = 0;
};
Diameters MeasureCircle(const QImage& frame) {
  const int cx = frame.width() / 2, cy = frame.height() / 2;
  auto run = [&](int fixed, bool horizontal) {
    auto at = [&](int i) { return Luma(horizontal ? frame.pixel(i, fixed) : frame.pixel(fixed, i)); };
    const int n = horizontal ? frame.width() : frame.height();
    const int mid = horizontal ? cx : cy;
    if (at(mid) >= 128) return 0.0;
    int lo = mid, hi = mid;
    while (lo > 0 && at(lo - 1) < 128) --lo;
    while (hi < n - 1 && at(hi + 1) < 128) ++hi;
    const double left = lo > 0 ? lo - Crossing(at(lo), at(lo - 1)) : 0;
    const double right = hi < n - 1 ? hi + Crossing(at(hi), at(hi + 1)) : n - 1;
    return right - left;
  };
  Diameters d;
  for (int k = -2; k <= 2; ++k) {
    d.width += run(cy + k, true) / 5;
    d.height += run(cx + k, false) / 5;
  }
  return d;
}

// The width of the bright letters in the rows from `fromRow` on that are mostly dark (the
// caption band runs across the whole frame; the picture's light background does not).
double InkWidth(const QImage& img, int fromRow) {
  int left = img.width(), right = -1;
  for (int y = fromRow; y < img.height(); ++y) {
    int dark = 0;
    for (int x = 0; x < img.width(); ++x) dark += Luma(img.pixel(x, y)) < 60;
    if (dark < img.width() * 6 / 10) continue;
    for (int x = 0; x < img.width(); ++x)
      if (Luma(img.pixel(x, y)) > 128) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  }
  return right >= left ? right - left + 1 : 0;
}

// The caption as drawn with square pixels, white on black, at the frame font's pixel size.
double SquareInkWidth(int pixelSize) {
  QFont font("Arial");
  font.setPixelSize(pixelSize);
  const QFontMetrics fm(font);
  QImage img(fm.horizontalAdvance(kCaption) + 40, fm.height() + 10, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QPoint(20, 5 + fm.ascent()), kCaption);
  p.end();
  return InkWidth(img, 0);
}

// "4:3" or "880:657" as a number (0 when ffprobe gives none).
double Ratio(const QString& text) {
  const QStringList parts = text.split(':');
  if (parts.size() != 2 || parts[1].toDouble() <= 0) return 0;
  return parts[0].toDouble() / parts[1].toDouble();
}

class ProductFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tmp.path() + "/Kalvora/";
    video = tmp.path() + "/Video/";
    enc = video + "encoder/";
    app = tmp.path() + "/app/";
    for (const QString& d : {root + "Archive_0001", enc, app}) QDir().mkpath(d);
    ASSERT_TRUE(CirclePicture(1200, 900, 540).save(root + "Archive_0001/quer.jpg", "JPG", 95));
    ASSERT_TRUE(CirclePicture(900, 1200, 540).save(root + "Archive_0001/hoch.jpg", "JPG", 95));
    ASSERT_TRUE(videotest::writeFile(root + "Archive_0001/Pictures.ini",
                                     ("quer.jpg | " + kCaption + "\r\nhoch.jpg | \r\n").toUtf8()));
    ASSERT_TRUE(videotest::writeFile(app + "empty.wav", videotest::waveBytes(1.0)));

    form = std::make_unique<TDVDForm>();
    run = videotest::slideshowRun(app, enc, video, root, "Kreise");
    run.transitionsOff = true;
    // The closing slide: a circle on a square picture.
    ASSERT_TRUE(videotest::closingPicture(app, true, CirclePicture(800, 800, 400)));
    hintCloser.setInterval(20);
    QObject::connect(&hintCloser, &QTimer::timeout, [] {
      if (auto* h = qobject_cast<TAnweisungForm*>(QApplication::activeModalWidget())) h->SetModalResult(1);
    });
    hintCloser.start();
    kalvora::SetPrompter(&prompter);
  }
  void TearDown() override { kalvora::SetPrompter(nullptr); }

  // The frame shown at `seconds`, scaled by ffmpeg to `height` rows of the display shape.
  QImage DisplayFrame(const QString& file, double seconds, int width, int height) {
    const QString png = tmp.file(QString("frame_%1_%2.png").arg(QFileInfo(file).suffix()).arg(seconds));
    // The last frame that starts by then (an AVI frame lasts as long as its picture).
    const testsupport::ChildRun ff = testsupport::RunChild(
        "ffmpeg", {"-v", "error", "-y", "-i", file, "-vf",
                   QString("select=lte(t\\,%1),scale=%2:%3,setsar=1").arg(seconds).arg(width).arg(height),
                   "-update", "1", png});
    EXPECT_TRUE(ff.succeeded()) << ff.why();
    return QImage(png).convertToFormat(QImage::Format_RGB32);
  }

  testsupport::TempFolder tmp;
  QString root, video, enc, app;
  std::unique_ptr<TDVDForm> form;
  SlideshowRun run;
  QTimer hintCloser;
  kalvora::ScriptedPrompter prompter;
};

TEST_F(ProductFramesTest, CirclesStayRoundAndLettersKeepTheirWidthInEveryKind) {
  struct Case {
    const char* name;
    bool pal;
    const char* mode;
    bool hq;
    int frameHeight;  // the rows the caption font's size is given for
    int fontPixels;   // 12 points for VCD, 18 for SVCD, at 96 dpi
  };
  const Case cases[] = {
      {"PAL VCD", true, "VCD", true, 288, 16},       {"NTSC VCD", false, "VCD", true, 240, 16},
      {"PAL SVCD", true, "SVCD", true, 480, 24},     {"NTSC SVCD", false, "SVCD", true, 480, 24},
      {"PAL VCD AVI", true, "VCD", false, 288, 16},  {"NTSC SVCD AVI", false, "SVCD", false, 480, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->Pal = c.pal;
    form->Mode = c.mode;
    form->HighQuality = c.hq;
    form->MakeVideo(run);
    ASSERT_FALSE(form->Failed()) << c.name;
    const QString file = form->ResultFile();
    const QJsonObject v = videotest::stream(videotest::probe(file, "-count_packets"), "video");
    ASSERT_FALSE(v.isEmpty()) << "ffprobe cannot read " << file.toStdString();
    // Without a stored shape a player shows the pixels square.
    double dar = Ratio(v["display_aspect_ratio"].toString());
    if (dar == 0) dar = double(v["width"].toInt()) / v["height"].toInt();
    const int h = c.frameHeight, w = int(std::lround(h * dar));
    const struct {
      const char* what;
      double seconds;
    } shots[] = {{"landscape", 1.0}, {"portrait", 3.0}, {"closing slide", 5.0}};
    for (const auto& shot : shots) {
      const QImage frame = DisplayFrame(file, shot.seconds, w, h);
      ASSERT_FALSE(frame.isNull()) << shot.what;
      const Diameters d = MeasureCircle(frame);
      ASSERT_GT(d.height, h * 0.2) << shot.what;
      const double ratio = d.width / d.height;
      std::printf("%s %s: circle %.1f x %.1f, width/height %.4f\n", c.name, shot.what, d.width, d.height, ratio);
      EXPECT_NEAR(ratio, 1.0, 0.02) << shot.what << ": " << d.width << " x " << d.height;
    }
    const double ink = InkWidth(DisplayFrame(file, 1.0, w, h), h * 3 / 4);
    const double square = SquareInkWidth(c.fontPixels);
    std::printf("%s caption: %.1f against %.1f drawn square, %.4f\n", c.name, ink, square, ink / square);
    EXPECT_NEAR(ink / square, 1.0, 0.03) << ink << " against " << square;
    QFile::remove(file);
  }
}

// The video of the default settings (transitions on, the fixed effect 1 of the shipped effects
// file): between every two pictures at least three frames that are neither picture.
TEST_F(ProductFramesTest, TheDefaultTransitionIsGradualAtEveryChange) {
  ASSERT_TRUE(QFile::copy(QString(KALVORA_SOURCE_DIR) + "/data/Effects.ini", app + "Effects.ini"));
  const QColor colours[] = {QColor(40, 70, 210), QColor(225, 200, 40), QColor(30, 160, 60)};
  QByteArray list;
  for (int i = 0; i < 3; ++i) {
    QImage img(800, 600, QImage::Format_RGB888);
    img.fill(colours[i]);
    ASSERT_TRUE(img.save(root + QString("Archive_0001/f%1.jpg").arg(i), "JPG", 95));
    list += QString("f%1.jpg | Bild %1\r\n").arg(i).toUtf8();
  }
  ASSERT_TRUE(videotest::writeFile(root + "Archive_0001/Pictures.ini", list));
  run.transitionsOff = false;
  ASSERT_EQ(run.effectNumber, 1);
  run.secondsPerPicture = "1";
  form->Mode = "VCD";
  form->HighQuality = true;
  form->MakeVideo(run);
  ASSERT_FALSE(form->Failed());

  // Every frame, small.
  constexpr int kW = 88, kH = 72;
  const QString scale = QString("scale=%1:%2").arg(kW).arg(kH);
  const testsupport::ChildRun ff = testsupport::RunChild(
      "ffmpeg", {"-v", "error", "-i", form->ResultFile(), "-vf", scale, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  ASSERT_TRUE(ff.succeeded()) << ff.why();
  const QByteArray raw = ff.output;
  const int frameBytes = kW * kH * 3;
  const int count = int(raw.size() / frameBytes);
  ASSERT_GT(count, 100);
  auto difference = [&](int a, int b) {
    const auto* p = reinterpret_cast<const uchar*>(raw.constData()) + qsizetype(a) * frameBytes;
    const auto* q = reinterpret_cast<const uchar*>(raw.constData()) + qsizetype(b) * frameBytes;
    double sum = 0;
    for (int i = 0; i < frameBytes; ++i) sum += std::abs(int(p[i]) - int(q[i]));
    return sum / frameBytes;
  };
  // A picture is held for a second: a run of at least ten frames that hardly change.
  std::vector<std::pair<int, int>> holds;
  for (int start = 0; start < count;) {
    int end = start;
    while (end + 1 < count && difference(end + 1, start) < 2) ++end;
    if (end - start + 1 >= 10) holds.emplace_back(start, end);
    start = end + 1;
  }
  // The three pictures and the closing slide.
  ASSERT_EQ(holds.size(), 4u);
  for (size_t k = 0; k + 1 < holds.size(); ++k) {
    const int from = holds[k].second, to = holds[k + 1].first;
    int between = 0;
    for (int f = from + 1; f < to; ++f) between += difference(f, from) > 4 && difference(f, to) > 4;
    std::printf("change %zu: %d frames between the pictures, %d of them neither picture\n", k + 1, to - from - 1,
                between);
    EXPECT_GE(between, 3) << "change " << k + 1;
  }
}

}  // namespace
