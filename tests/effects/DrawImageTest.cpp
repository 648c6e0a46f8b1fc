#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "Bitmap24Qt.h"
#include "FxDrawImage.h"
#include "FxTestUtil.h"
#include "PainterEffectsF.h"

using namespace kalvora;
using namespace fxtest;

namespace {

// Stands in for the dialog where the host's factory itself is under test.
class FakeDialog : public FxEffectsDialog {
 public:
  explicit FakeDialog(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~FakeDialog() override {
    if (destroyed_) *destroyed_ = true;
  }
  TFxDrawImage* host = nullptr;
  std::map<Bar, int> pos{{EBar, 1}, {extrabar, 1}, {cxbar, 0}, {cybar, 0}};
  std::map<Bar, int> max{{EBar, 16}, {extrabar, 300}, {cxbar, 100}, {cybar, 100}};
  std::map<Panel, bool> panels{{HelligkeitPanel, true}, {EffectPanel, true}, {AutomaticPanel, true}};
  int previews = 0;
  Bitmap24 preview;
  int modalResult = 1, modalShown = 0, modelessShown = 0, autoEnhanced = 0;

  void SetDrawImage(TFxDrawImage* h) override { host = h; }
  int barPosition(Bar b) const override { return pos.at(b); }
  void setBarPosition(Bar b, int p) override { pos[b] = std::min(p, max[b]); }
  int barMaximum(Bar b) const override { return max.at(b); }
  void setBarMaximum(Bar b, int m) override {
    max[b] = m;
    pos[b] = std::min(pos[b], m);
  }
  void setPanelVisible(Panel p, bool v) override { panels[p] = v; }
  bool panelVisible(Panel p) const override { return panels.at(p); }
  void showPreview(const Bitmap24& b) override {
    ++previews;
    preview = b;
  }
  int showModal() override {
    ++modalShown;
    return modalResult;
  }
  void showModeless() override { ++modelessShown; }
  void RunAutoEnhance() override {
    ++autoEnhanced;
    host->AdjustColors(0, 350, 0);
  }
  bool* destroyed_;
};

// The host with the painter-effects dialog it makes for itself.
struct Host {
  std::unique_ptr<TFxDrawImage> host = std::make_unique<TFxDrawImage>();
  TPainterEffectsF* dialog = dynamic_cast<TPainterEffectsF*>(host->EffectsDialog());
  ~Host() {
    if (dialog) dialog->hide();
  }
  void picture(const Bitmap24& b) { host->setPicture(ToQImage(b)); }
  Bitmap24 preview() const { return FromQImage(dialog->PreviewPicture()); }
  // A picture no effect gives: the preview still shows it when nothing was shown since.
  Bitmap24 markPreview() {
    const Bitmap24 mark = noise(3, 2, 99);
    dialog->showPreview(mark);
    return mark;
  }
};

Bgr g(int v) { return Bgr{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)}; }

// The wrapped bilinear sample of the swirl and the fish-eye as documented, in single precision,
// the bytes rounded half to even.
Bgr wrappedSample(const Bitmap24& s, float fx, float fy) {
  const int w = s.width(), h = s.height();
  const float tx = std::trunc(fx), ty = std::trunc(fy);
  float wx[2], wy[2];
  if (fx >= 0) wx[1] = fx - tx, wx[0] = 1 - wx[1];
  else wx[0] = tx - fx, wx[1] = 1 - wx[0];
  if (fy >= 0) wy[1] = fy - ty, wy[0] = 1 - wy[1];
  else wy[0] = ty - fy, wy[1] = 1 - wy[0];
  auto wrap = [](double i, int n) {
    if (i < 0) return (n - 1) - int(std::fmod(-i, double(n)));
    return i > n - 1 ? int(std::fmod(i, double(n))) : int(i);
  };
  const int ix = wrap(tx, w), iy = wrap(ty, h);
  float sum[3] = {0, 0, 0};
  for (int dx = 0; dx < 2; ++dx)
    for (int dy = 0; dy < 2; ++dy) {
      const Bgr p = s.pixel(ix + dx == w ? 0 : ix + dx, iy + dy == h ? 0 : iy + dy);
      const float weight = wx[dx] * wy[dy];
      sum[0] += p.b * weight, sum[1] += p.g * weight, sum[2] += p.r * weight;
    }
  auto byte = [](float v) { return std::uint8_t(std::clamp(int(std::nearbyint(v)), 0, 255)); };
  return Bgr{byte(sum[0]), byte(sum[1]), byte(sum[2])};
}

// In place as the host runs them: later pixels read what earlier ones wrote.
void ruleTwist(Bitmap24& b, int amount) {
  const double cx = (b.width() - 1) / 2.0, cy = (b.height() - 1) / 2.0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
      double fx = cx, fy = cy;
      if (r != 0) {
        const double theta = std::atan2(dy, dx) - r / amount + std::numbers::pi / 2;
        fx = r * std::cos(theta) + cx, fy = r * std::sin(theta) + cy;
      }
      b.setPixel(x, y, wrappedSample(b, float(fx), float(fy)));
    }
}

void ruleFishEye(Bitmap24& b, float amount) {
  const float xmid = b.width() / 2.0f, ymid = b.height() / 2.0f, rmax = b.width() * amount;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const float dx = x - xmid, dy = y - ymid, r1 = std::sqrt(dx * dx + dy * dy);
      float fx = xmid, fy = ymid;
      if (r1 != 0) {
        const float k = 1 / (1 - r1 / rmax) - 1, r2 = rmax / 2 * k;
        fx = dx * r2 / r1 + xmid, fy = dy * r2 / r1 + ymid;
      }
      b.setPixel(x, y, wrappedSample(b, fx, fy));
    }
}

// Pixels whose bytes differ by more than one.
int farApart(const Bitmap24& a, const Bitmap24& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const Bgr p = a.pixel(x, y), q = b.pixel(x, y);
      n += std::abs(p.b - q.b) > 1 || std::abs(p.g - q.g) > 1 || std::abs(p.r - q.r) > 1;
    }
  return n;
}

}  // namespace

TEST(DrawImage, ConstructionState) {
  Host h;
  TFxDrawImage& d = *h.host;
  ASSERT_NE(h.dialog, nullptr);
  EXPECT_EQ(h.dialog->DrawImage(), &d);
  EXPECT_EQ(d.Picture().size(), QSize(256, 256));
  EXPECT_TRUE(uniform(FromQImage(d.Picture()), g(255)));
  EXPECT_EQ(d.size(), QSize(256, 256));
  EXPECT_EQ(d.Shape, "line");
  EXPECT_FALSE(d.polygonchecked);
  EXPECT_EQ(d.blocks, 32);
  EXPECT_EQ(d.stars, 1);
  EXPECT_EQ(d.starpoints, 5);
  EXPECT_EQ(d.spirals, 3);
  EXPECT_EQ(d.Tools.range, (std::array<int, 4>{0, 0, 256, 256}));
  EXPECT_EQ(d.Tools.zoomRect, (std::array<int, 4>{0, 0, 50, 50}));
  EXPECT_EQ(d.Tools.keyColor, 0xFFFFFFu);
  EXPECT_EQ(d.Tools.cornerSize, 10);
  EXPECT_EQ(d.AirBrush().Size(), 40);
  EXPECT_TRUE(d.WorkBitmap.isEmpty());
  EXPECT_EQ(TFxDrawImage::ShapeNames().front(), std::string("airbrush"));
  EXPECT_EQ(TFxDrawImage::ShapeNames()[41], std::string("line"));
  EXPECT_EQ(TFxDrawImage::ShapeNames().back(), std::string("zoomkeepbrush"));
}

TEST(DrawImage, Tables) {
  Host h;
  const auto& ramp = h.host->RampTable();
  EXPECT_EQ(ramp[0], 0);
  EXPECT_EQ(ramp[64], 98);
  EXPECT_EQ(ramp[128], 181);
  EXPECT_EQ(ramp[255], 255);
  const auto& sc = h.host->SinCosTable();
  EXPECT_EQ(sc[90][0], 0.0L);
  EXPECT_EQ(sc[90][1], 1.0L);
  EXPECT_NEAR(double(sc[180][0]), 1.0, 1e-15);
  EXPECT_NEAR(double(sc[0][0]), -1.0, 1e-15);
  EXPECT_NEAR(double(sc[120][0]), 0.5, 1e-15);
  const auto& t = TFxDrawImage::EffectTable();
  EXPECT_STREQ(t[9].operation, "EffectMosaic");
  EXPECT_EQ(t[9].barMax, 30);
  EXPECT_EQ(t[9].barMin, 2);
  EXPECT_EQ(t[9].barStart, 15);
  EXPECT_STREQ(t[50].treeLabel, "Kachlen überlappend");
  int nodes = 0;
  for (const FxEffectInfo& e : t) nodes += e.treeLabel != nullptr;
  EXPECT_EQ(nodes, 21);
}

TEST(DrawImage, ShowEffectsPanelsAndCentreBars) {
  Host h;
  h.picture(Bitmap24(501, 377));
  TPainterEffectsF& d = *h.dialog;
  // While the dialog is shown: which face is up and where the centre bars stand; then "Abbrechen".
  auto whileShown = [&](bool brightness) {
    int seen = 0;
    QTimer::singleShot(0, &d, [&, brightness] {
      ++seen;
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(d.HelligkeitPanel->isVisible(), brightness);
      EXPECT_EQ(d.EffectPanel->isVisible(), !brightness);
      EXPECT_FALSE(d.AutomaticPanel->isVisible());
      EXPECT_EQ(d.cxbar->maximum(), 501);
      EXPECT_EQ(d.cxbar->value(), 250);
      EXPECT_EQ(d.cybar->maximum(), 377);
      EXPECT_EQ(d.cybar->value(), 188);
      d.AbortBitBtn->click();
    });
    EXPECT_EQ(h.host->ShowEffects(brightness), QDialog::Rejected);
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(d.isVisible());
  };
  whileShown(true);
  whileShown(false);
}

TEST(DrawImage, AutoEnhanceShowsAutomaticPanelAndSaturates) {
  Host h;
  h.picture(make(2, {{0, 100, 200}, {50, 50, 50}}));
  h.host->AutoEnhance();
  TPainterEffectsF& d = *h.dialog;
  EXPECT_FALSE(d.HelligkeitPanel->isVisible());
  EXPECT_FALSE(d.EffectPanel->isVisible());
  EXPECT_TRUE(d.AutomaticPanel->isVisible());
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(d.isModal());
  EXPECT_TRUE(d.ModelessRunning());
  EXPECT_EQ(d.FarbeTrackBar->value(), 350);
  EXPECT_EQ(d.cxbar->maximum(), 2);  // the host's width
  EXPECT_EQ(d.cxbar->value(), 1);
  // Saturation 350: 100 + (350 * -100) div 255 = 100 - 137 -> 0; 100 + 137 = 237.
  EXPECT_EQ(h.host->WorkBitmap.pixel(0, 0), (Bgr{0, 100, 237}));
  EXPECT_EQ(h.host->WorkBitmap.pixel(1, 0), g(50));
  EXPECT_EQ(h.preview(), h.host->WorkBitmap);
}

TEST(DrawImage, AdjustColors) {
  Host h;
  const Bitmap24 pic = make(3, {{0, 0, 255}, {10, 200, 30}, {255, 255, 255}});
  h.picture(pic);
  h.markPreview();
  h.host->AdjustColors(0, 255, 0);
  EXPECT_EQ(h.host->WorkBitmap, pic);
  EXPECT_EQ(h.preview(), pic);
  h.host->AdjustColors(0, 250, 0);
  EXPECT_EQ(h.host->WorkBitmap.pixel(0, 0), (Bgr{2, 2, 251}));
  EXPECT_EQ(h.preview(), h.host->WorkBitmap);
  // The picture itself is never changed: each operation starts from a fresh copy.
  EXPECT_EQ(FromQImage(h.host->Picture()), pic);
  h.host->AdjustColors(-255, 255, 255);
  // Lightness -255: 2c - 255 -> 255 stays, 0 -> 0; contrast 255 then pushes away from 127.
  EXPECT_EQ(h.host->WorkBitmap.pixel(2, 0), g(255));
  EXPECT_EQ(h.host->WorkBitmap.pixel(0, 0), (Bgr{0, 0, 255}));
}

TEST(DrawImage, ColourIndexesUseTheStrengthBar) {
  Host h;
  const Bitmap24 pic = noise(11, 5, 3);
  h.picture(pic);
  h.dialog->EBar->setMaximum(100);
  h.dialog->EBar->setValue(60);
  struct { int index; void (*rule)(Bitmap24&, int); } cases[] = {
      {0, &refContrast}, {1, &refSaturation}, {2, &refLightness}};
  for (auto c : cases) {
    ASSERT_TRUE(h.host->RunEffect(c.index));
    Bitmap24 want = pic;
    c.rule(want, 60);
    EXPECT_EQ(h.host->WorkBitmap, want) << c.index;
    EXPECT_EQ(h.preview(), want) << c.index;
  }
}

TEST(DrawImage, EffectNoneAndUnknownIndexes) {
  Host h;
  const Bitmap24 pic = noise(6, 4, 8);
  h.picture(pic);
  EXPECT_TRUE(h.host->RunEffect(7));
  EXPECT_EQ(h.preview(), pic);
  const Bitmap24 mark = h.markPreview();
  EXPECT_FALSE(h.host->RunEffect(-1));
  EXPECT_FALSE(h.host->RunEffect(55));
  EXPECT_EQ(h.preview(), mark);
}

TEST(DrawImage, EveryIndexRunsAndKeepsTheSize) {
  for (auto [w, hgt] : {std::pair{23, 17}, {1, 1}, {1, 4}, {4, 1}}) {
    TFxDrawImage host;
    auto* dlg = dynamic_cast<TPainterEffectsF*>(host.EffectsDialog());
    ASSERT_NE(dlg, nullptr);
    host.setPicture(ToQImage(noise(w, hgt, 2)));
    for (int i = 0; i < TFxDrawImage::EffectCount; ++i) {
      const FxEffectInfo& e = TFxDrawImage::EffectTable()[std::size_t(i)];
      dlg->EListClick(i);
      for (int p : {e.barMin, e.barStart, e.barMax}) {
        dlg->EBar->setValue(p);
        EXPECT_EQ(host.WorkBitmap.width(), w) << e.operation;
        EXPECT_EQ(host.WorkBitmap.height(), hgt) << e.operation;
        EXPECT_EQ(dlg->PreviewPicture().size(), QSize(w, hgt)) << e.operation;
      }
    }
  }
}

TEST(DrawImage, EmptyPictureDoesNothing) {
  Host h;
  h.host->setPicture(QImage());
  // The last picture shown stays, or the preview is emptied.
  auto shownEmptyOrNothing = [&](const Bitmap24& mark) { return h.preview() == mark || h.preview().isEmpty(); };
  for (int i = 0; i < TFxDrawImage::EffectCount; ++i) {
    const Bitmap24 mark = h.markPreview();
    EXPECT_TRUE(h.host->RunEffect(i)) << i;  // the index exists, there is just nothing to work on
    EXPECT_TRUE(h.host->WorkBitmap.isEmpty()) << i;
    EXPECT_TRUE(shownEmptyOrNothing(mark)) << i;
  }
  const Bitmap24 mark = h.markPreview();
  h.host->AdjustColors(10, 20, 30);
  EXPECT_TRUE(h.host->WorkBitmap.isEmpty());
  EXPECT_TRUE(shownEmptyOrNothing(mark));
}

TEST(DrawImage, PicturesOfOtherDepthsBecome24Bits) {
  Host h;
  QImage indexed(3, 2, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 50)});
  indexed.fill(0);
  indexed.setPixel(2, 1, 1);
  h.host->setPicture(indexed);
  ASSERT_TRUE(h.host->RunEffect(7));
  EXPECT_EQ(h.host->WorkBitmap.pixel(0, 0), (Bgr{3, 2, 1}));
  EXPECT_EQ(h.host->WorkBitmap.pixel(2, 1), (Bgr{50, 100, 200}));
  EXPECT_EQ(h.host->Tools.range, (std::array<int, 4>{0, 0, 2, 1}));
}

// Chosen in the dialog and set on its bars, each effect gives what a plain rule worked out
// pixel by pixel here gives (EBar p, extrabar e; the picture's pixel at (x, y) of src).
TEST(DrawImage, EffectsChosenInTheDialogFollowTheirRule) {
  using Rule = std::function<Bgr(const Bitmap24& src, int x, int y, int p, int e)>;
  auto eachChannel = [](Bgr c, const std::function<int(int)>& f) {
    return Bgr{std::uint8_t(f(c.b)), std::uint8_t(f(c.g)), std::uint8_t(f(c.r))};
  };
  auto band = [](int c, int lower, int upper) { return lower < c && c < upper ? 255 : 0; };
  struct Case {
    int index, p, e;
    Rule rule;
  };
  const Case cases[] = {
      {7, 5, 1, [](const Bitmap24& s, int x, int y, int, int) { return s.pixel(x, y); }},
      // Mosaic: blocks of p x p take their top left pixel.
      {9, 4, 1, [](const Bitmap24& s, int x, int y, int p, int) { return s.pixel(x / p * p, y / p * p); }},
      {9, 7, 1, [](const Bitmap24& s, int x, int y, int p, int) { return s.pixel(x / p * p, y / p * p); }},
      // Solarize: a pixel whose mean (b + g + r) div 3 lies above p is inverted.
      {53, 100, 1,
       [&](const Bitmap24& s, int x, int y, int p, int) {
         const Bgr c = s.pixel(x, y);
         const bool flip = (c.b + c.g + c.r) / 3 > p;
         return eachChannel(c, [&](int v) { return flip ? 255 - v : v; });
       }},
      // Posterize: each byte to the nearest multiple of p (halves to even), at most 255.
      {54, 40, 1,
       [&](const Bitmap24& s, int x, int y, int p, int) {
         return eachChannel(s.pixel(x, y), [&](int v) { return std::min(255, int(std::nearbyint(double(v) / p)) * p); });
       }},
      // Relief: (pixel + 255 - the pixel one row down and three to the right) / 2; the last row and the
      // last three columns stay.
      {25, 0, 1,
       [&](const Bitmap24& s, int x, int y, int, int) {
         if (y + 1 >= s.height() || x + 3 >= s.width()) return s.pixel(x, y);
         const Bgr c = s.pixel(x, y), d = s.pixel(x + 3, y + 1);
         return Bgr{std::uint8_t((c.b + 255 - d.b) / 2), std::uint8_t((c.g + 255 - d.g) / 2),
                    std::uint8_t((c.r + 255 - d.r) / 2)};
       }},
      // The channel filters: the channel becomes 255 strictly between e and p, else 0; "Rot" clears the
      // others, "XRot" keeps them.
      {26, 200, 60,
       [&](const Bitmap24& s, int x, int y, int p, int e) { return Bgr{0, 0, std::uint8_t(band(s.pixel(x, y).r, e, p))}; }},
      {28, 180, 30,
       [&](const Bitmap24& s, int x, int y, int p, int e) { return Bgr{std::uint8_t(band(s.pixel(x, y).b, e, p)), 0, 0}; }},
      {29, 200, 60,
       [&](const Bitmap24& s, int x, int y, int p, int e) {
         Bgr c = s.pixel(x, y);
         c.r = std::uint8_t(band(c.r, e, p));
         return c;
       }},
  };
  TFxDrawImage host;
  auto* dlg = dynamic_cast<TPainterEffectsF*>(host.EffectsDialog());
  ASSERT_NE(dlg, nullptr);
  const Bitmap24 pic = noise(30, 20, 4);
  host.setPicture(ToQImage(pic));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    dlg->extrabar->setValue(c.e);
    dlg->EListClick(c.index);
    dlg->EBar->setValue(c.p);
    ASSERT_EQ(dlg->EBar->value(), c.p);
    Bitmap24 want(pic.width(), pic.height());
    for (int y = 0; y < pic.height(); ++y)
      for (int x = 0; x < pic.width(); ++x) want.setPixel(x, y, c.rule(pic, x, y, c.p, c.e));
    EXPECT_EQ(host.WorkBitmap, want);
    EXPECT_EQ(FromQImage(dlg->PreviewPicture()), want);
  }
  dlg->hide();
}

TEST(DrawImage, PlasmaRaisesTheExtraBarToTen) {
  Host h;
  h.picture(noise(8, 8, 1));
  h.dialog->extrabar->setValue(3);
  ASSERT_TRUE(h.host->RunEffect(42));
  EXPECT_EQ(h.dialog->extrabar->value(), 10);
  h.dialog->extrabar->setValue(40);
  ASSERT_TRUE(h.host->RunEffect(42));
  EXPECT_EQ(h.dialog->extrabar->value(), 40);
}

// "Fischauge" and "Wirbel" chosen in the dialog at strength 37: the fish-eye with 37 / 100, the
// swirl with 37, each worked out here by its rule. A byte may differ by one where the single
// precision of a sample point falls differently.
TEST(DrawImage, FisheyeAndTwistUseTheBar) {
  Host h;
  const Bitmap24 pic = scene(24, 20);
  h.picture(pic);
  struct { int index; std::function<void(Bitmap24&)> rule; } cases[] = {
      {11, [](Bitmap24& b) { ruleFishEye(b, 37 / 100.0f); }}, {10, [](Bitmap24& b) { ruleTwist(b, 37); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    h.dialog->EListClick(c.index);
    h.dialog->EBar->setValue(37);
    ASSERT_EQ(h.dialog->EBar->value(), 37);
    Bitmap24 want = pic;
    c.rule(want);
    EXPECT_NE(want, pic);
    EXPECT_EQ(farApart(h.host->WorkBitmap, want), 0);
    EXPECT_EQ(h.preview(), h.host->WorkBitmap);
  }
}

TEST(DrawImage, BlendWithoutFittingClipboardShowsNothing) {
  Host h;
  h.picture(noise(5, 5, 1));
  QApplication::clipboard()->clear();
  const Bitmap24 mark = h.markPreview();
  ASSERT_TRUE(h.host->RunEffect(52));
  EXPECT_EQ(h.preview(), mark);
  QImage other(4, 4, QImage::Format_RGB32);
  other.fill(Qt::red);
  QApplication::clipboard()->setImage(other);
  ASSERT_TRUE(h.host->RunEffect(52));
  EXPECT_EQ(h.preview(), mark);
}

TEST(DrawImage, BlendWithAFittingClipboardMixesByTheBar) {
  Host h;
  const Bitmap24 pic = noise(5, 5, 1);
  h.picture(pic);
  h.dialog->EBar->setMaximum(100);
  h.dialog->EBar->setValue(40);
  QImage other(5, 5, QImage::Format_RGB32);
  other.fill(qRgb(200, 100, 0));
  QApplication::clipboard()->setImage(other);
  h.markPreview();
  ASSERT_TRUE(h.host->RunEffect(52));
  // Each byte: Round(0.6 x picture + 0.4 x clipboard), the clipboard's blue, green, red = 0, 100, 200.
  Bitmap24 want = pic;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const Bgr p = pic.pixel(x, y);
      auto mix = [](int a, int b) { return std::uint8_t(std::nearbyint(0.6 * a + 0.4 * b)); };
      want.setPixel(x, y, Bgr{mix(p.b, 0), mix(p.g, 100), mix(p.r, 200)});
    }
  EXPECT_EQ(h.host->WorkBitmap, want);
  EXPECT_EQ(h.preview(), want);
  QApplication::clipboard()->clear();
}

// ---- The host's own filters ------------------------------------------------------------------------

TEST(SplitLight, RampAppliedAmountTimes) {
  Host h;
  auto ramp = [](int c) { return int(std::nearbyint(std::sin(c / 255.0 * std::numbers::pi / 2) * 255)); };
  struct { int amount, in, out; } cases[] = {
      {1, 64, 98}, {1, 128, 181}, {1, 0, 0}, {1, 255, 255}, {2, 64, ramp(98)}, {0, 64, 64}, {-3, 64, 64},
      {1000000000, 1, 255}};
  for (auto c : cases) {
    h.host->WorkBitmap = greys({c.in, c.in});
    h.host->SplitLight(c.amount);
    EXPECT_EQ(h.host->WorkBitmap.pixel(1, 0), g(c.out)) << c.amount << " " << c.in;
  }
}

TEST(Skew, SquareAtHundred) {
  Host h;
  Bitmap24 b(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) b.setPixel(x, y, g(10 * y + x + 1));
  h.host->Skew(&b, 100);
  const int want[4][4] = {{2, 3, 4, 0}, {11, 12, 14, 0}, {0, 21, 24, 0}, {0, 0, 33, 34}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.pixel(x, y), g(want[y][x])) << x << "," << y;
}

TEST(Skew, ZeroKeepsAndColumnWidthIsNeverWritten) {
  Host h;
  const Bitmap24 base = noise(7, 5, 1);
  Bitmap24 b = base;
  h.host->Skew(&b, 0);
  EXPECT_EQ(b, base);
  // 2 x 8 at 100: the last row's second pixel would land on column 2 = W; it is dropped.
  Bitmap24 tall(2, 8, g(9));
  h.host->Skew(&tall, 100);
  EXPECT_EQ(tall.pixel(0, 7), g(0));
  EXPECT_EQ(tall.pixel(1, 7), g(9));
  // 4 x 4 at -20: rows of 12 bytes end where the next row starts. The last pixel of rows 0 to 2
  // lands on column 4 = W and is dropped, never in the next row (worked out with Python's round()).
  Bitmap24 four(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) four.setPixel(x, y, g(10 * y + x + 1));
  h.host->Skew(&four, -20);
  const int fourWant[4][4] = {{1, 2, 3, 0}, {11, 12, 13, 0}, {21, 22, 23, 0}, {32, 33, 34, 0}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(four.pixel(x, y), g(fourWant[y][x])) << x << "," << y;
  const Bitmap24 src = noise(5, 9, 2);
  for (int a : {-100, -1000, INT_MIN}) {
    // s x H + W is not positive: no column can be worked out, the picture stays.
    Bitmap24 n = src;
    h.host->Skew(&n, a);
    EXPECT_EQ(n, src) << a;
  }
  for (int a : {100000, INT_MAX}) {
    // s is huge: row y lands on Round((Round(s y) + x) x 5 / (9 s + 5)) = Round(5 y / 9) for every
    // x (the x term is below 1e-3 of a column), so the row's last pixel wins and the rest is black.
    Bitmap24 n = src;
    h.host->Skew(&n, a);
    const int column[9] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(n.pixel(x, y), x == column[y] ? src.pixel(4, y) : g(0)) << a << " " << x << "," << y;
  }
  h.host->Skew(nullptr, 5);
  Bitmap24 empty;
  h.host->Skew(&empty, 5);
  EXPECT_TRUE(empty.isEmpty());
}

// ---- Dialog hand-over -----------------------------------------------------------------------------------

TEST(DrawImage, DialogFactoryAndOwnership) {
  bool destroyed = false;
  FakeDialog* made = nullptr;
  SetEffectsDialogFactory([&](TFxDrawImage*) {
    auto d = std::make_unique<FakeDialog>(&destroyed);
    made = d.get();
    return d;
  });
  {
    TFxDrawImage host;
    EXPECT_EQ(host.EffectsDialog(), made);
    EXPECT_EQ(made->host, &host);
  }
  EXPECT_TRUE(destroyed);
  SetEffectsDialogFactory(nullptr);
  TFxDrawImage plain;
  EXPECT_NE(dynamic_cast<TPainterEffectsF*>(plain.EffectsDialog()), nullptr);
}

TEST(DrawImage, ColorPicked) {
  Host h;
  h.host->DoColorPicked(0x123456);  // no handler: nothing happens
  TFxDrawImage* sender = nullptr;
  TColor got = 0;
  h.host->onColorPicked = [&](TFxDrawImage* s, TColor c) { sender = s, got = c; };
  h.host->DoColorPicked(0x123456);
  EXPECT_EQ(sender, h.host.get());
  EXPECT_EQ(got, 0x123456u);
}

TEST(PainterEffectsF, StandInDialog) {
  TFxDrawImage host;
  auto* dlg = dynamic_cast<TPainterEffectsF*>(host.EffectsDialog());
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->windowTitle(), "Effekte");
  for (const char* name : {"HelligkeitPanel", "EffectPanel", "AutomaticPanel", "EBar", "extrabar", "cxbar", "cybar", "Image"})
    EXPECT_NE(dlg->findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(dlg->EBar->minimum(), 1);
  EXPECT_EQ(dlg->EBar->maximum(), 16);
  EXPECT_EQ(dlg->extrabar->maximum(), 300);
  EXPECT_EQ(dlg->cxbar->maximum(), 100);

  const Bitmap24 pic = noise(20, 10, 3);
  host.setPicture(ToQImage(pic));
  dlg->EListClick(9);  // "Mosaik": 2 .. 30, start 15
  EXPECT_EQ(dlg->EBar->minimum(), 2);
  EXPECT_EQ(dlg->EBar->maximum(), 30);
  EXPECT_EQ(dlg->EBar->value(), 15);
  // Mosaic: blocks of p x p take their top left pixel.
  auto mosaic = [&](int p) {
    Bitmap24 out = pic;
    for (int y = 0; y < pic.height(); ++y)
      for (int x = 0; x < pic.width(); ++x) out.setPixel(x, y, pic.pixel(x / p * p, y / p * p));
    return out;
  };
  EXPECT_EQ(FromQImage(dlg->PreviewPicture()), mosaic(15));
  dlg->EBar->setValue(4);  // the bar handler runs the chosen effect again
  EXPECT_EQ(host.WorkBitmap, mosaic(4));

  int loads = 0;
  dlg->LoadWorkingCopy = [&] { ++loads; };
  host.AutoEnhance();
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(dlg->panelVisible(FxEffectsDialog::AutomaticPanel));
  EXPECT_FALSE(dlg->panelVisible(FxEffectsDialog::EffectPanel));
  EXPECT_EQ(dlg->cxbar->maximum(), 20);  // the host's width and height
  EXPECT_EQ(dlg->cxbar->value(), 10);
  EXPECT_EQ(dlg->cybar->maximum(), 10);
  EXPECT_EQ(dlg->cybar->value(), 5);
  Bitmap24 want = pic;
  refSaturation(want, 350);
  EXPECT_EQ(host.WorkBitmap, want);
  dlg->hide();
}
