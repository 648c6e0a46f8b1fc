// The colour balance, grey, sepia and sharpness dialog driven through its controls inside the
// editor: bar positions to operations and captions, OK as one step, cancel changing nothing.
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "EditorFixture.h"
#include "ModalRun.h"
#include "PxProcess.h"
#include "fPicEffects.h"

using namespace edtest;

namespace {

// The documented filters worked out plainly in doubles, edges repeated: a Gaussian of standard
// deviation sigma over +-ceil(3 sigma) pixels, row then column; and the unsharp mask
// pixel + amount / 500 x (pixel - the 1 2 1 binomial mean of its 3 x 3 neighbourhood).
QImage plainGaussian(const QImage& src, double sigma) {
  if (sigma <= 0) return src;
  const int r = std::max(1, int(std::ceil(3 * sigma)));
  std::vector<double> k(size_t(2 * r + 1));
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += k[size_t(i + r)] = std::exp(-(i * i) / (2 * sigma * sigma));
  for (double& v : k) v /= sum;
  const int w = src.width(), h = src.height();
  std::vector<double> rows(size_t(w * h * 3)), cols(rows.size());
  auto at = [&](int x, int y, int c) { return double(src.constScanLine(y)[3 * x + c]); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        double s = 0;
        for (int i = -r; i <= r; ++i) s += k[size_t(i + r)] * at(std::clamp(x + i, 0, w - 1), y, c);
        rows[size_t((y * w + x) * 3 + c)] = s;
      }
  QImage out(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        double s = 0;
        for (int i = -r; i <= r; ++i) s += k[size_t(i + r)] * rows[size_t((std::clamp(y + i, 0, h - 1) * w + x) * 3 + c)];
        out.scanLine(y)[3 * x + c] = uchar(std::clamp(std::lround(s), 0L, 255L));
      }
  return out;
}

QImage plainUnsharp(const QImage& src, int amount) {
  const int w = src.width(), h = src.height();
  QImage out(w, h, QImage::Format_RGB888);
  auto at = [&](int x, int y, int c) {
    return double(src.constScanLine(std::clamp(y, 0, h - 1))[3 * std::clamp(x, 0, w - 1) + c]);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        double blur = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) blur += (2 - std::abs(dx)) * (2 - std::abs(dy)) * at(x + dx, y + dy, c);
        const double v = at(x, y, c) + amount / 500.0 * (at(x, y, c) - blur / 16);
        out.scanLine(y)[3 * x + c] = uchar(std::clamp(std::lround(v), 0L, 255L));
      }
  return out;
}

// Colour balance as a user reads the bars: each channel times its percentage, rounded half up.
QImage plainBalance(const QImage& src, double r, double g, double b) {
  QImage out = src.convertToFormat(QImage::Format_RGB888);
  const double f[3] = {r, g, b};
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < 3 * out.width(); ++x) {
      uchar& v = out.scanLine(y)[x];
      v = uchar(std::floor(v * f[x % 3] + 0.5));
    }
  return out;
}

// Sepia: the grey (299 R + 587 G + 114 B) / 1000, then red, green and blue at 100, 83 and 34 %.
QImage plainSepia(const QImage& src) {
  QImage grey = src.convertToFormat(QImage::Format_RGB888);
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) {
      uchar* p = grey.scanLine(y) + 3 * x;
      const uchar l = uchar(std::floor((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000.0 + 0.5));
      p[0] = p[1] = p[2] = l;
    }
  return plainBalance(grey, 1.0, 0.83, 0.34);
}

int maxDiff(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < 3 * a.width(); ++x) most = std::max(most, std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]));
  return most;
}

class PicEffectsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    PicEffectsForm = new TPicEffectsForm();
    form = PicEffectsForm;
  }
  void TearDown() override {
    delete PicEffectsForm;
    PicEffectsForm = nullptr;
    EditorTest::TearDown();
  }
  // Clicks the editor's button; `inside` runs while the dialog is shown.
  void runDialog(TImageButton* button, const std::function<void()>& inside) {
    runModal(form, button, inside);
  }
  static QImage img(const px::Bitmap& b) { return px::ToQImage(b).convertToFormat(QImage::Format_RGB888); }
  TPicEffectsForm* form = nullptr;
};

TEST_F(PicEffectsTest, SharpnessBarToRadiusAndCaption) {
  struct Row {
    int position;
    const char* caption;
    int blurRadius;  // -1: sharpen by the position
  };
  const Row rows[] = {
      {-1000, "Wert: -100%", 200}, {-2, "Wert: 0%", 0},   {-25, "Wert: -2%", 5}, {-15, "Wert: -2%", 3},
      {1000, "Wert: 100%", -1},    {15, "Wert: 2%", -1},  {25, "Wert: 2%", -1},  {0, "Wert: 0%", -1},
      {300, "Wert: 30%", -1},      {-60, "Wert: -6%", 12},
  };
  open("bild.png", makeImage(80, 60), px::kFormatPng);
  runDialog(editor->Image16, [&] {
    EXPECT_TRUE(form->SharpenPanel->isVisible());
    EXPECT_FALSE(form->RGBPanel->isVisible());
    EXPECT_EQ(form->SharpenLabel->text(), "Wert: 0%");
    for (const Row& r : rows) {
      SCOPED_TRACE(r.position);
      form->SharpenTrackBar->setValue(r.position == 0 ? 1 : 0);  // a real change each time
      form->SharpenTrackBar->setValue(r.position);
      EXPECT_EQ(form->SharpenLabel->text(), QString::fromUtf8(r.caption));
      EXPECT_EQ(form->FSharpen, r.position);
      if (r.blurRadius >= 0) {
        EXPECT_EQ(TPicEffectsForm::BlurRadiusFor(r.position), r.blurRadius);
      }
      const QImage source = img(form->Source());
      // Three box passes stand in for the wide Gaussian: a few percent of the 210-level edges.
      const int tolerance = r.blurRadius > 30 ? 8 : r.blurRadius >= 0 ? 2 : 1;
      const QImage expect = r.blurRadius >= 0 ? plainGaussian(source, r.blurRadius / 10.0)
                                              : plainUnsharp(source, std::max(0, r.position));
      EXPECT_LE(maxDiff(img(form->Preview()), expect), tolerance);
    }
    // "Zurücksetzen".
    click(form->Button1);
    EXPECT_EQ(form->SharpenTrackBar->value(), 0);
    EXPECT_EQ(form->SharpenLabel->text(), "Wert: 0%");
    EXPECT_EQ(img(form->Preview()), img(form->Source()));
  });
}

TEST_F(PicEffectsTest, ChannelBarsGreyAndSepia) {
  open("bild.png", makeImage(80, 60), px::kFormatPng);
  runDialog(editor->Image15, [&] {
    EXPECT_TRUE(form->RGBPanel->isVisible());
    EXPECT_EQ(form->RedLabel->text(), "Rot: 100%");
    EXPECT_EQ(form->GreenLabel->text(), QString::fromUtf8("Grün: 100%"));
    form->RedTrackBar->setValue(50);
    form->GreenTrackBar->setValue(10);
    form->BlueTrackBar->setValue(75);
    EXPECT_EQ(form->RedLabel->text(), "Rot: 50%");
    EXPECT_EQ(form->GreenLabel->text(), QString::fromUtf8("Grün: 10%"));
    EXPECT_EQ(form->BlueLabel->text(), "Blau: 75%");
    // Each channel keeps its own share and takes nothing from the other two.
    EXPECT_EQ(img(form->Preview()), plainBalance(img(form->Source()), 0.5, 0.1, 0.75));
    // A bar held by the mouse changes nothing until it is let go.
    const QImage before = img(form->Preview());
    form->RedTrackBar->setSliderDown(true);
    form->RedTrackBar->setValue(20);
    EXPECT_EQ(img(form->Preview()), before);
    EXPECT_TRUE(form->FDirty);
    form->RedTrackBar->setSliderDown(false);
    EXPECT_EQ(form->RedLabel->text(), "Rot: 20%");
    EXPECT_NE(img(form->Preview()), before);
    // Black and white.
    click(form->Button);
    EXPECT_EQ(form->Mode, "SW");
    const QImage grey = img(form->Preview());
    for (int y = 0; y < grey.height(); y += 7)
      for (int x = 0; x < grey.width(); x += 7) {
        const QRgb p = grey.pixel(x, y);
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
      }
  });
  EXPECT_EQ(editor->FUndoIndex(), 0);

  const QImage viewBefore = viewImage(view());
  const QByteArray tempBefore = testsupport::readBytes(appDir + "Temp.jpg");
  runDialog(editor->Image15, [&] {
    EXPECT_EQ(form->Mode, "RGB");  // every showing starts from its face
    click(form->SepiaButton);
    EXPECT_EQ(form->FRed, 100);
    EXPECT_EQ(form->FGreen, 83);
    EXPECT_EQ(form->FBlue, 34);
    const QImage sepia = img(form->Preview());
    const QRgb p = sepia.pixel(sepia.width() - 1, sepia.height() - 1);
    EXPECT_GE(qRed(p), qGreen(p));
    EXPECT_GT(qGreen(p), qBlue(p));
    EXPECT_EQ(sepia, plainSepia(img(form->Source())));
  });
  // Sepia and cancel: picture, working copy and snapshots as before.
  EXPECT_EQ(viewImage(view()), viewBefore);
  EXPECT_EQ(testsupport::readBytes(appDir + "Temp.jpg"), tempBefore);
  EXPECT_TRUE(snapshots().isEmpty());
  EXPECT_EQ(editor->FUndoIndex(), 0);
}

// One bar moved: its channel scales by its share, the channels whose bars stay at 100% keep
// their values.
TEST_F(PicEffectsTest, BarsAtTheirFullValueKeepTheirChannels) {
  open("bild.png", makeImage(80, 60), px::kFormatPng);
  runDialog(editor->Image15, [&] {
    for (QSlider* moved : {form->RedTrackBar, form->GreenTrackBar, form->BlueTrackBar}) {
      for (QSlider* bar : {form->RedTrackBar, form->GreenTrackBar, form->BlueTrackBar}) bar->setValue(bar == moved ? 50 : 100);
      const QImage source = img(form->Source()), shown = img(form->Preview());
      for (int y = 0; y < source.height(); y += 7)
        for (int x = 0; x < source.width(); x += 7) {
          const QRgb s = source.pixel(x, y), p = shown.pixel(x, y);
          auto want = [&](int v, QSlider* bar) { return bar == moved ? (v + 1) / 2 : v; };
          EXPECT_NEAR(qRed(p), want(qRed(s), form->RedTrackBar), 0) << x << "," << y;
          EXPECT_NEAR(qGreen(p), want(qGreen(s), form->GreenTrackBar), 0) << x << "," << y;
          EXPECT_NEAR(qBlue(p), want(qBlue(s), form->BlueTrackBar), 0) << x << "," << y;
        }
    }
  });
}

TEST_F(PicEffectsTest, OkMakesExactlyOneStep) {
  open("bild.png", makeImage(80, 60), px::kFormatPng);
  QImage shown;
  runDialog(editor->Image15, [&] {
    click(form->SepiaButton);
    form->BlueTrackBar->setValue(60);  // the bars now work on the sepia picture
    shown = img(form->Preview());
    click(form->SaveBitBtn);
  });
  EXPECT_EQ(editor->FUndoIndex(), 1);
  EXPECT_EQ(snapshots().size(), 2);
  EXPECT_EQ(refreshes.size(), 1);
  EXPECT_EQ(viewImage(view()), shown);
  EXPECT_LT(meanDiff(readPicture(appDir + "Temp.jpg"), shown), 3.0);
  click(editor->UndoImage);
  EXPECT_EQ(viewImage(view()), makeImage(80, 60));

  // OK without a change is still one step.
  runDialog(editor->Image16, [&] { click(form->SaveBitBtn); });
  EXPECT_EQ(editor->FUndoIndex(), 1);
  EXPECT_EQ(editor->FRedoTop(), 1);
}

TEST_F(PicEffectsTest, LargePictureOkAppliesTheSettingsToTheWholePicture) {
  const QImage original = makeImage(1600, 1200);
  open("gross.png", original, px::kFormatPng);
  runDialog(editor->Image16, [&] {
    EXPECT_EQ(form->Source().width, TPicEffectsForm::PreviewSide);
    form->SharpenTrackBar->setValue(-500);
    EXPECT_EQ(form->Preview().width, TPicEffectsForm::PreviewSide);
    click(form->SaveBitBtn);
  });
  px::Bitmap expect;
  ASSERT_EQ(px::FromQImage(original, expect), 1);
  px::GaussianFilterBitmap(expect, 100);
  EXPECT_EQ(viewImage(view()), img(expect));
  EXPECT_EQ(editor->FUndoIndex(), 1);
}

TEST_F(PicEffectsTest, ExtremePictures) {
  for (QSize size : {QSize(1, 1), QSize(1, 20000)}) {
    SCOPED_TRACE(size.height());
    open(QString("p%1.png").arg(size.height()), makeImage(size.width(), size.height()), px::kFormatPng);
    runDialog(editor->Image16, [&] {
      form->SharpenTrackBar->setValue(-1000);
      form->SharpenTrackBar->setValue(1000);
    });
    runDialog(editor->Image15, [&] {
      form->RedTrackBar->setValue(10);
      click(form->SepiaButton);
      click(form->Button);
      click(form->SaveBitBtn);
    });
    EXPECT_EQ(view()->BitmapWidth(), size.width());
    EXPECT_EQ(view()->BitmapHeight(), size.height());
    EXPECT_EQ(editor->FUndoIndex(), 1);
    prompter.answerMessage(kalvora::mrNo);
    editor->close();
  }
}

}  // namespace

// The previews take the picture's shape: no empty band between them and the bars, for a
// landscape, a portrait and a wide picture.
TEST_F(PicEffectsTest, PreviewsSitRightAboveTheBars) {
  for (QSize size : {QSize(862, 574), QSize(574, 862), QSize(3000, 600)}) {
    SCOPED_TRACE(size.width());
    if (editor->isVisible()) editor->close();
    open(QString("bild%1.png").arg(size.width()), makeImage(size.width(), size.height()), px::kFormatPng);
    for (TImageButton* button : {editor->Image15, editor->Image16}) {
      runDialog(button, [&] {
        QApplication::processEvents();
        // The window takes its new size from the window system.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->height() <= form->sizeHint().height(); }, 60000));
        QWidget* bars = form->RGBPanel->isVisible() ? form->RGBPanel : form->SharpenPanel;
        for (PicImageControl* p : {form->PicImage1, form->PicImage2}) {
          const int fw = p->FrameWidth();
          // The picture fills its box's height (a portrait one is centred across it).
          EXPECT_GE(p->DstHeight(), p->height() - 2 * fw - 2) << p->objectName().toStdString();
          const int below = bars->mapTo(form, QPoint(0, 0)).y() - (p->mapTo(form, QPoint(0, 0)).y() + p->height());
          EXPECT_LT(below, 30) << p->objectName().toStdString() << " " << bars->objectName().toStdString() << " p " << p->mapTo(form, QPoint(0, 0)).y() << "+" << p->height() << " form " << form->height();
        }
        // The window is no higher than its content.
        EXPECT_LE(form->height(), form->sizeHint().height());
      });
    }
  }
}

// Colour balance and sharpness keep their bars in place as their captions change, whatever
// picture came before (where they open: DialogPlacesTest.cpp, on a real X server).
TEST_F(PicEffectsTest, ItsBarsStayPut) {
  for (QSize size : {QSize(862, 574), QSize(574, 862), QSize(862, 574)}) {
    SCOPED_TRACE(size.height());
    if (editor->isVisible()) editor->close();
    open(QString("bild%1.png").arg(size.height()), makeImage(size.width(), size.height()), px::kFormatPng);
    for (TImageButton* button : {editor->Image15, editor->Image16}) {
      runDialog(button, [&] {
        QApplication::processEvents();
        QList<QSlider*> bars{form->SharpenTrackBar};
        if (button == editor->Image15) bars = {form->RedTrackBar, form->GreenTrackBar, form->BlueTrackBar};
        const auto tracks = [&] {
          QList<QRect> out;
          for (QSlider* b : bars) out << QRect(b->mapTo(form, QPoint(0, 0)), b->size());
          return out;
        };
        const QList<QRect> before = tracks();
        for (QSlider* b : bars) {
          b->setValue(b->minimum());
          QApplication::processEvents();
          EXPECT_EQ(tracks(), before) << b->objectName().toStdString();
        }
      });
    }
  }
}

// The eye colours are shown uncut in the red-eye panel.
TEST_F(EditorTest, EyeColourBoxShowsItsLongestEntry) {
  open("bild.png", makeImage(300, 200), px::kFormatPng);
  click(editor->Image19);
  QApplication::processEvents();
  QComboBox* box = editor->ComboBox1;
  EXPECT_EQ(box->currentText(), QString::fromUtf8("Pupillenfarbe (Schwarz)"));
  EXPECT_GE(box->width(), box->sizeHint().width());
  EXPECT_TRUE(editor->RedeyePanel->rect().contains(QRect(box->mapTo(editor->RedeyePanel, QPoint(0, 0)), box->size())));
}
