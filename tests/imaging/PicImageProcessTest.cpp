// Settings validation, bitmap hand-over, processing operations, text and shapes, regions and
// the floater of the picture component.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include "PicImageVCL.h"
#include "PxProcess.h"

namespace {

// Builds a 24-bit bitmap of w by h filled with one colour. EXPECT_EQ rather than ASSERT lets a
// failed create be recorded while the bitmap is still returned.
px::Bitmap Solid(int w, int h, uint32_t rgb) {
  px::Bitmap b;
  EXPECT_EQ(px::CreateBitmap(b, w, h, 24), px::kOk);
  px::FillBitmap(b, rgb);
  return b;
}

// Each pixel encodes where it came from: red is x, green is y and blue is (x * y) & 255. For
// example, (5, 9) holds 0x05092D, since 5 * 9 = 45. Geometry checks can then tell which source
// pixel landed where. The encoding stays distinct only while x and y are below 256.
px::Bitmap Ramp(int w, int h) {
  px::Bitmap b;
  EXPECT_EQ(px::CreateBitmap(b, w, h, 24), px::kOk);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px::SetPixel(b, x, y, uint32_t(x << 16 | y << 8 | ((x * y) & 255)));
  return b;
}

// Reads one pixel of the component's current bitmap, so GetBitmap must not be null when this is
// called.
uint32_t Px(TPicImage& img, int x, int y) { return px::GetPixel(*img.GetBitmap(), x, y); }

// Runs f and returns the message of a caught EPicException. It returns an empty string when
// nothing is thrown, and any other exception type passes through.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const EPicException& e) {
    return e.message().toStdString();
  }
  return "";
}

}  // namespace

// The cases run in order on one component. The values read after the loop are therefore the last
// accepted value of each property. The PaintEffect, TransitionEffect and GradientStyle messages
// end without the period the other messages carry.
TEST(PicImageSettings, RangesAndMessages) {
  TPicImage img;
  img.setObjectName(QStringLiteral("Pic"));
  struct Case {
    std::function<void()> set;
    const char* message;  // empty: accepted
  } cases[] = {
      {[&] { img.SetEffectGrain(0); }, "Pic \nEffectGrain: Invalid Property value."},
      {[&] { img.SetEffectGrain(257); }, "Pic \nEffectGrain: Invalid Property value."},
      {[&] { img.SetEffectGrain(1); }, ""},
      {[&] { img.SetEffectGrain(256); }, ""},
      {[&] { img.SetGradientSteps(1); }, "Pic \nGradientSteps: Invalid Property value."},
      {[&] { img.SetGradientSteps(265); }, ""},
      {[&] { img.SetGradientSteps(266); }, "Pic \nGradientSteps: Invalid Property value."},
      {[&] { img.SetPaintMaxPasses(65); }, "Pic \nPaintMaxPasses: Invalid Property value."},
      {[&] { img.SetPaintMaxPasses(0); }, "Pic \nPaintMaxPasses: Invalid Property value."},
      {[&] { img.SetPaintEffect(1002); }, "Pic \nPaintEffect: Invalid Property value"},
      {[&] { img.SetPaintEffect(2555); }, "Pic \nPaintEffect: Invalid Property value"},
      {[&] { img.SetPaintEffect(17000); }, "Pic \nPaintEffect: Invalid Property value"},
      {[&] { img.SetPaintEffect(-5); }, "Pic \nPaintEffect: Invalid Property value"},
      {[&] { img.SetPaintEffect(1001); }, ""},
      {[&] { img.SetPaintEffect(2554); }, ""},
      {[&] { img.SetPaintEffect(16035); }, ""},
      {[&] { img.SetTransitionEffect(9002); }, "Pic \nTransitionEffect: Invalid Property value"},
      {[&] { img.SetGradientStyle(1016); }, "Pic \nGradientStyle: Invalid Property value"},
      {[&] { img.SetGradientStyle(5007); }, ""},
  };
  // Comparing against the empty message checks that an accepted value throws nothing at all.
  for (auto& c : cases) EXPECT_EQ(Message(c.set), c.message);
  // Refused values leave the stored ones.
  EXPECT_EQ(img.EffectGrain(), 256u);
  // PaintEffect keeps 16035, the last accepted value, after three refusals that came before it and
  // one (-5) before the accepted 1001.
  EXPECT_EQ(img.PaintEffect(), 16035);
  EXPECT_EQ(img.GradientSteps(), 265u);
  EXPECT_EQ(img.GradientStyle(), 5007u);
  // Both PaintMaxPasses values, 65 and 0, were refused, so 1 is the value the component held
  // before either call.
  EXPECT_EQ(img.PaintMaxPasses(), 1u);
}

TEST(PicImageSettings, CodeTablesAndPolygon) {
  // These checks pin the translation tables themselves. The exact numbers are what callers of
  // these static helpers receive.
  EXPECT_EQ(TPicImage::TextAlignFlags(etaHcenterVcenter), 272);
  EXPECT_EQ(TPicImage::TextAlignFlags(etaRightBottom), 544);
  EXPECT_EQ(TPicImage::TextAlignFlags(etaLeftVcenter), 256);
  EXPECT_EQ(TPicImage::TextStyleCode(etsInsetExtraLight), 8);
  EXPECT_EQ(TPicImage::TextStyleCode(etsRaisedExtraHeavy), 11);
  EXPECT_EQ(TPicImage::TextStyleCode(etsDropShadow), 5);
  EXPECT_EQ(TPicImage::ShapeStyleCode(sbsTranslucentTiledImage), 4);
  // Some shape styles have no code and map to -1, as sbsGradient does here.
  EXPECT_EQ(TPicImage::ShapeStyleCode(sbsGradient), -1);
  EXPECT_EQ(TPicImage::ShapeStyleCode(sbrDashDotDot), 5);
  EXPECT_EQ(TPicImage::ShapeStyleCode(sibRaised), 2);
  EXPECT_EQ(TPicImage::PatternStyleCode(7), 7);
  // 8 maps to 0, not to itself as 7 does.
  EXPECT_EQ(TPicImage::PatternStyleCode(8), 0);
  TPicImage img;
  img.setObjectName(QStringLiteral("Pic"));
  // A size of 3 allows indices 0 to 2, so index 3 is refused.
  img.SetPolygonSize(3);
  img.SetPolygonPoint(2, QPoint(5, 6));
  EXPECT_EQ(img.PolygonPoint(2), QPoint(5, 6));
  EXPECT_EQ(Message([&] { img.SetPolygonPoint(3, QPoint()); }), "Pic \nPolygonPoint[]: Index out of range.");
  // The range error on PolygonPoint throws but leaves LastError at 0.
  EXPECT_EQ(img.LastError(), 0);
  img.SetFrameThickness(2);
  img.SetFrameInnerThickness(1);
  img.SetFrameOuterThickness(1);
  // FrameWidth adds all three thicknesses: 2 + 1 + 1 = 4.
  EXPECT_EQ(img.FrameWidth(), 4);
}

// The component starts with no bitmap. Handing it one creates a bitmap list, which the following
// steps edit directly.
TEST(PicImageHandOver, ListItemsAndRefBitmap) {
  TPicImage img;
  EXPECT_EQ(img.GetBitmap(), nullptr);
  px::Bitmap a = Solid(4, 4, 1), b = Solid(5, 5, 2), c = Solid(6, 6, 3);
  img.SetBitmap(&a);
  ASSERT_NE(img.GetBitmap(), nullptr);
  // An empty bitmap removes the only item: list gone, nothing allocated.
  EXPECT_EQ(img.SetBitmap(static_cast<const px::Bitmap*>(nullptr)), 1);
  EXPECT_FALSE(img.IsAllocated());
  EXPECT_EQ(img.BitmapList(), nullptr);
  // Three items, index 2; removing it leaves index 1 and the next bitmap is appended.
  px::BitmapList* list = nullptr;
  img.SetBitmap(&a);
  list = img.BitmapList();
  ASSERT_NE(list, nullptr);
  // Appending b (5x5) and c (6x6) gives items 0 to 2. After removing item 2, index 1 is current,
  // so the current width is b's 5.
  list->append(b);
  list->append(c);
  img.SelectListItem(2);
  img.SetBitmap(static_cast<const px::Bitmap*>(nullptr));
  EXPECT_EQ(img.BitmapListIndex(), 1);
  EXPECT_EQ(img.BitmapListCount(), 2);
  EXPECT_EQ(img.BitmapWidth(), 5);
  // RefBitmap: the caller's record is emptied, the component keeps the pixels.
  img.SetRefBitmap(true);
  px::Bitmap d = Solid(7, 7, 4);
  ASSERT_EQ(img.SetBitmap(&d), 1);
  EXPECT_FALSE(d.allocated());
  EXPECT_EQ(d.width, 0);
  EXPECT_EQ(img.BitmapWidth(), 7);
  // The list info still reports width 4, the width of a, rather than the 7 of the bitmap just
  // handed over.
  EXPECT_EQ(img.ReadListInfo(), 1);
  EXPECT_EQ(img.ListInfoWidth(), 4);
}

TEST(PicImageHandOver, AnimationSwitch) {
  TPicImage img;
  img.setObjectName(QStringLiteral("Pic"));
  // Without a bitmap list, AnimationEnable throws and sets LastError to -2.
  EXPECT_EQ(Message([&] { img.AnimationEnable(true); }), "Pic \nAnimationEnable: No bitmap list.");
  EXPECT_EQ(img.LastError(), -2);
  px::Bitmap a = Solid(4, 4, 1);
  img.SetBitmap(&a);
  int events = 0;
  img.OnAnimate = [&](TPicImage*, bool) { ++events; };
  // The second enable with the same value does not fire OnAnimate again, so only one event is
  // counted.
  img.AnimationEnable(true);
  img.AnimationEnable(true);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(img.LastError(), 1);
  EXPECT_TRUE(img.PlaybackActive());
  // Processing calls are refused while playback runs and work again once it is switched off.
  EXPECT_THROW(img.Sharpen(10), EPicImageError);  // refused while playing
  img.AnimationEnable(false);
  EXPECT_FALSE(img.PlaybackActive());
  EXPECT_EQ(events, 2);
  EXPECT_EQ(img.Sharpen(10), 1);
}

// Ramp(6, 4) makes every output pixel traceable. Flip takes (2, 0) from row 3. Reverse then takes
// (0, 0) from (5, 3) of the original.
TEST(PicImageProcess, GeometryExactPixels) {
  TPicImage img;
  px::Bitmap r = Ramp(6, 4);
  img.SetBitmap(&r);
  ASSERT_EQ(img.Flip(), 1);
  EXPECT_EQ(Px(img, 2, 0), px::GetPixel(r, 2, 3));
  ASSERT_EQ(img.Reverse(), 1);
  EXPECT_EQ(Px(img, 0, 0), px::GetPixel(r, 5, 3));
  // Handing r over again restores the unflipped picture before the rotation checks.
  img.SetBitmap(&r);
  // 9000 turns a quarter: the 6x4 picture becomes 4x6. 27000 turns back, after which (4, 2) holds
  // its original pixel again.
  ASSERT_EQ(img.Rotate(9000, 1, 0xFFFFFF), 1);
  EXPECT_EQ(img.BitmapWidth(), 4);
  EXPECT_EQ(img.BitmapHeight(), 6);
  EXPECT_EQ(Px(img, 3, 0), px::GetPixel(r, 0, 0));  // top-left goes to top-right
  ASSERT_EQ(img.Rotate(27000, 1, 0xFFFFFF), 1);
  EXPECT_EQ(Px(img, 4, 2), px::GetPixel(r, 4, 2));
  // Each Size flag value must give exactly the requested 13x9. The FastRotate after the loop then
  // swaps that to a width of 9.
  for (int flags : {0, 2, 4}) {
    ASSERT_EQ(img.Size(13, 9, flags), 1);
    EXPECT_EQ(img.BitmapWidth(), 13);
    EXPECT_EQ(img.BitmapHeight(), 9);
  }
  ASSERT_EQ(img.FastRotate(9000), 1);
  EXPECT_EQ(img.BitmapWidth(), 9);
}

// Without a bitmap, processing throws "Image not allocated" and sets LastError to -2.
TEST(PicImageProcess, BadInputRaisesThePartsErrors) {
  TPicImage img;
  img.setObjectName(QStringLiteral("Pic"));
  EXPECT_EQ(Message([&] { img.Sharpen(100); }), "Pic \nSharpen: Image not allocated.");
  EXPECT_EQ(img.LastError(), -2);
  EXPECT_EQ(Message([&] { img.Rotate(9000, 1, 0); }), "Pic \nRotate: Image not allocated.");
  px::Bitmap r = Ramp(6, 4);
  img.SetBitmap(&r);
  // Errors from the processing library put its error code (-11 here) into the message.
  EXPECT_EQ(Message([&] { img.Size(0, 10, 2); }), "Pic \nError code: -11\nSize: Invalid width/height ");
  EXPECT_THROW(img.Size(-5, 10, 2), EPicImageError);
  EXPECT_THROW(img.Size(1000000, 1000000, 2), EPicImageError);
  // The refused Size calls (zero, negative and huge sizes) leave the 6x4 picture untouched.
  EXPECT_EQ(img.BitmapWidth(), 6);
  EXPECT_THROW(img.Sharpen(5000), EPicImageError);
  EXPECT_THROW(img.GaussianFilter(-1), EPicImageError);
  EXPECT_THROW(img.Combine(0, 0, 2, 2, nullptr, 0, 0, 800), EPicImageError);
  // Without method errors the status comes back and the picture stays.
  img.SetEnableMethodErrors(false);
  EXPECT_EQ(img.Size(0, 3, 2), px::kInvalidSize);
  EXPECT_EQ(img.Combine(0, 0, 2, 2, &r, 0, 0, 801), px::kNotSupported);
  EXPECT_EQ(img.BitmapWidth(), 6);
}

TEST(PicImageProcess, FiltersKeepTheirInvariants) {
  TPicImage img;
  px::Bitmap r = Ramp(30, 20);
  img.SetBitmap(&r);
  // GrayScale at 24 bits keeps three channels but makes them equal in every pixel of row 7.
  // GrayScale at 8 bits then changes the depth itself.
  ASSERT_EQ(img.GrayScale(24), 1);
  for (int x = 0; x < 30; ++x) {
    uint32_t c = Px(img, x, 7);
    ASSERT_EQ(c >> 16, (c >> 8) & 255);
    ASSERT_EQ(c & 255, (c >> 8) & 255);
  }
  ASSERT_EQ(img.GrayScale(8), 1);
  EXPECT_EQ(img.BitmapBits(), 8);
  const double red[3] = {0, 1, 0}, green[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
  img.SetBitmap(&r);
  // Each array is one output channel's weights over the source R, G, B. red = {0,1,0} takes green,
  // green = {1,0,0} takes red, and blue keeps blue. Ramp's 0x05092D at (5, 9) therefore becomes
  // 0x09052D.
  ASSERT_EQ(img.BalanceColors(red, green, blue), 1);
  EXPECT_EQ(Px(img, 5, 9), uint32_t(9 << 16 | 5 << 8 | 45));
  // These filters are only checked for success, with in-range strengths.
  ASSERT_EQ(img.GaussianFilter(30), 1);
  ASSERT_EQ(img.Sharpen(850), 1);
}

// An abort asked for at the first status report, before the work starts, leaves the picture and
// its facts as they were and reports the abort; the next call runs.
TEST(PicImageProcess, AbortAtTheFirstReportLeavesThePicture) {
  const px::Bitmap r = Ramp(6, 4);
  struct Case {
    const char* name;
    std::function<int(TPicImage&)> run;
  } cases[] = {
      {"Flip", [](TPicImage& i) { return i.Flip(); }},
      {"GrayScale", [](TPicImage& i) { return i.GrayScale(8); }},
      {"Size", [](TPicImage& i) { return i.Size(13, 9, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPicImage img;
    // Method errors are off, so the aborted call returns kAborted instead of throwing.
    img.SetEnableMethodErrors(false);
    ASSERT_EQ(img.SetBitmap(&r), 1);
    std::vector<int> percents;
    img.SetEnableProgressEvent(true);
    img.OnStatus = [&](TPicImage* s, int p) {
      percents.push_back(p);
      // Switching progress events off inside the first status handler is what asks for the abort
      // here. Only the 0 percent report is ever seen.
      s->SetEnableProgressEvent(false);
    };
    int changes = 0;
    img.OnChange = [&](TPicImage*) { ++changes; };
    EXPECT_EQ(c.run(img), px::kAborted);
    EXPECT_EQ(img.LastError(), px::kAborted);
    EXPECT_TRUE(TPicImage::Aborted());
    EXPECT_EQ(percents, std::vector<int>{0});
    // An aborted run fires no OnChange and leaves size, depth and every pixel as Ramp made them.
    EXPECT_EQ(changes, 0);
    const px::Bitmap& now = *img.GetBitmap();
    EXPECT_EQ(now.viewWidth(), 6);
    EXPECT_EQ(now.viewHeight(), 4);
    EXPECT_EQ(now.bits, 24);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) ASSERT_EQ(Px(img, x, y), uint32_t(x << 16 | y << 8 | ((x * y) & 255))) << x << "," << y;
    img.OnStatus = nullptr;
    img.SetEnableProgressEvent(true);
    // With the handler gone, the next Flip runs normally. Pixel (1, 0) then comes from row 3,
    // giving blue 1 * 3 = 3.
    ASSERT_EQ(img.Flip(), 1);
    EXPECT_EQ(Px(img, 1, 0), uint32_t(1 << 16 | 3 << 8 | 3));  // row 3 on top
  }
}

TEST(PicImageProcess, RegionFillCombineAndRedEye) {
  TPicImage img;
  img.resize(40, 30);
  px::Bitmap b = Solid(40, 30, 0x000000);
  img.SetBitmap(&b);
  // Mode 1 replaces any region, so the region is exactly the 2x2 corner at (0, 28).
  ASSERT_EQ(img.SetRgnRect(0, 28, 2, 2, 1), 1);
  EXPECT_TRUE(img.HasRgn());
  EXPECT_EQ(QRect(img.RgnLeft(), img.RgnTop(), img.RgnWidth(), img.RgnHeight()), QRect(0, 28, 2, 2));
  // The colour is given as TColor, with red in the low byte, and read back as RGB 0xFF0000. The
  // loop proves only the four region pixels changed.
  ASSERT_EQ(img.Fill(0x0000FF), 1);  // red as TColor
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(Px(img, x, y), (x < 2 && y >= 28) ? 0xFF0000u : 0u) << x << "," << y;
  // Combine copies the source rectangle and leaves the source alone.
  px::Bitmap src = Ramp(10, 10);
  const uint32_t before = px::GetPixel(src, 3, 3);
  img.FreeRgn();
  // Combine with mode 800 copies the 4x4 block at (2, 2) of src to (5, 5). Destination (6, 6) thus
  // holds src (3, 3), and (9, 9) lies outside the block.
  ASSERT_EQ(img.Combine(5, 5, 4, 4, &src, 2, 2, 800), 1);
  EXPECT_EQ(Px(img, 6, 6), px::GetPixel(src, 3, 3));
  EXPECT_EQ(Px(img, 9, 9), 0u);
  EXPECT_EQ(px::GetPixel(src, 3, 3), before);
  // Red-eye inside the region only.
  px::Bitmap eyes = Solid(40, 30, 0xE01010);
  img.SetBitmap(&eyes);
  // The red-eye rule is applied only inside the 5x5 region at (10, 10). Pixel (20, 20) outside it
  // keeps its colour.
  ASSERT_EQ(img.SetRgnRect(10, 10, 5, 5, 1), 1);
  ASSERT_EQ(img.RemoveRedeye(0, 40, 50), 1);
  EXPECT_NE(Px(img, 12, 12), 0xE01010u);
  EXPECT_EQ(Px(img, 20, 20), 0xE01010u);
}

// Red-eye by the rule of the library: a pixel is red-eye when R - max(G, B) > threshold, and then
// becomes the new colour scaled by its brightness (R+G+B)/3 and by lightness / 50. Worked out here:
// 0xC86464 has R - max(G, B) = 200 - 100 = 100, not above 120: kept. 0xE01010 has 224 - 16 = 208
// above 40; brightness (224 + 16 + 16) / 3 = 85; white scaled: 255 * 85 * 100 / (255 * 50) = 170.
TEST(PicImageRedeye, ThresholdAndLightnessTakeTheirOwnPlaces) {
  struct Case {
    uint32_t before;
    int threshold, lightness;
    uint32_t after;
  } cases[] = {
      {0xC86464, 120, 50, 0xC86464},   // skin-like red below the threshold
      {0xC86464, 100, 50, 0xC86464},   // exactly at the threshold: kept (red-eye is above it)
      {0xE01010, 40, 100, 0xAAAAAA},   // a pupil: grey 170 in every channel
      {0xE01010, 40, 50, 0x555555},    // lightness 50 keeps the brightness: 85
  };
  for (const Case& c : cases) {
    TPicImage img;
    // The bitmap is one solid colour, so pixel (3, 3) stands for every pixel.
    img.resize(8, 8);
    px::Bitmap b = Solid(8, 8, c.before);
    img.SetBitmap(&b);
    ASSERT_EQ(img.RemoveRedeye(0xFFFFFF, c.threshold, c.lightness), 1);
    EXPECT_EQ(Px(img, 3, 3), c.after) << std::hex << c.before << std::dec << " threshold " << c.threshold
                                      << " lightness " << c.lightness;
  }
}

TEST(PicImageRegions, CombineModesBoundsAndErrors) {
  TPicImage img;
  img.setObjectName(QStringLiteral("Pic"));
  img.resize(50, 50);
  // Regions need a bitmap. Before one is set, SetRgnRect throws "Image not allocated".
  EXPECT_EQ(Message([&] { img.SetRgnRect(0, 0, 5, 5, 1); }), "Pic \nSetRgnRect: Image not allocated.");
  px::Bitmap b = Solid(50, 50, 0);
  img.SetBitmap(&b);
  int changes = 0;
  img.OnRgnChange = [&](TPicImage*) { ++changes; };
  struct Case {
    QRect rect;
    int mode;
    QRect bounds;
  } cases[] = {
      {QRect(10, 10, 10, 10), 1, QRect(10, 10, 10, 10)},  // replace
      {QRect(15, 15, 10, 10), 3, QRect(10, 10, 15, 15)},  // unite
      {QRect(12, 12, 5, 20), 2, QRect(12, 12, 5, 13)},    // intersect
      {QRect(12, 12, 5, 5), 5, QRect(12, 17, 5, 8)},      // subtract
      {QRect(0, 0, 3, 3), 4, QRect(0, 0, 17, 25)},        // exclusive or
  };
  for (const Case& c : cases) {
    ASSERT_EQ(img.SetRgnRect(c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height(), c.mode), 1);
    EXPECT_EQ(QRect(img.RgnLeft(), img.RgnTop(), img.RgnWidth(), img.RgnHeight()), c.bounds) << c.mode;
  }
  // OnRgnChange fires once for each of the five accepted calls.
  EXPECT_EQ(changes, 5);
  // Mode 9 and a rectangle lying wholly outside the 50x50 bitmap are both refused with an
  // exception.
  EXPECT_THROW(img.SetRgnRect(0, 0, 5, 5, 9), EPicImageError);
  EXPECT_THROW(img.SetRgnRect(200, 200, 5, 5, 1), EPicImageError);  // outside the bitmap
  // Handles between components.
  TPicImage::HRGN h = img.GetRgnHandle();
  TPicImage other;
  px::Bitmap o = Solid(50, 50, 0);
  other.SetBitmap(&o);
  ASSERT_EQ(other.SetRgnHandle(h, 1, 1, 1), 1);
  EXPECT_EQ(other.RgnLeft(), 1);
  EXPECT_TRUE(img.DeleteRgn(h));
  // A region that ends up empty is gone.
  ASSERT_EQ(other.SetRgnRect(0, 0, 10, 10, 1), 1);
  // Subtracting the same rectangle leaves nothing, and an empty result removes the region
  // entirely.
  ASSERT_EQ(other.SetRgnRect(0, 0, 10, 10, 5), 1);
  EXPECT_FALSE(other.HasRgn());
  // An empty region fills nothing (the whole picture only without one).
  other.SetRgnRect(0, 0, 10, 10, 1);
  // Xor with the same rectangle also empties the region, so it is removed as well.
  other.SetRgnRect(0, 0, 10, 10, 4);
  EXPECT_FALSE(other.HasRgn());
}

TEST(PicImageRegions, OutlineTimer) {
  TPicImage img;
  px::Bitmap b = Solid(20, 20, 0);
  img.SetBitmap(&b);
  img.SetRgnRect(2, 2, 5, 5, 1);
  // Setting frame type 2 a second time must leave the outline timer running with type 2.
  img.SetRgnFrameType(2);
  img.SetRgnFrameType(2);
  EXPECT_TRUE(img.RgnOutlineTimerActive());
  EXPECT_EQ(img.RgnFrameType(), 2);
  const int phase = img.RgnFramePhase();
  // Each tick moves the outline phase one step on, wrapping at 8.
  img.RgnOutlineTick();
  EXPECT_EQ(img.RgnFramePhase(), (phase + 1) % 8);
  img.SetRgnFrameType(0);
  EXPECT_FALSE(img.RgnOutlineTimerActive());
}

TEST(PicImageRegions, FloaterRotateAndDrag) {
  TPicImage img;
  img.resize(60, 60);
  px::Bitmap b = Solid(60, 60, 0x000000);
  // Only the 20x10 bar at (20, 25) becomes red. The temporary QRegion lives until the end of this
  // statement.
  px::FillBitmap(b, 0xFF0000, std::make_unique<QRegion>(20, 25, 20, 10).get());
  img.SetBitmap(&b);
  img.SetEnableFloater(true);
  ASSERT_TRUE(img.EnableFloater());
  ASSERT_EQ(img.SetRgnRect(20, 25, 20, 10, 1), 1);
  // Only the cut-out turns, centred on its old centre.
  ASSERT_EQ(img.Rotate(9000, 1, 0xFFFFFF), 1);
  EXPECT_EQ(img.BitmapWidth(), 60);
  EXPECT_EQ(Px(img, 30, 20), 0xFF0000u);  // the turned bar reaches up
  EXPECT_EQ(Px(img, 30, 39), 0xFF0000u);  // and down
  EXPECT_EQ(Px(img, 29, 19), 0u);
  EXPECT_EQ(Px(img, 5, 5), 0u);
  EXPECT_EQ(QRect(img.RgnLeft(), img.RgnTop(), img.RgnWidth(), img.RgnHeight()), QRect(25, 20, 10, 20));
  // Floater drag: the first drag moves a copy.
  img.show();
  img.FreeRgn();
  ASSERT_EQ(img.SetRgnRect(0, 0, 10, 10, 1), 1);
  ASSERT_EQ(img.Fill(0xFF00), 1);
  ASSERT_EQ(img.SetRgnRect(0, 0, 10, 10, 1), 1);
  // The region at (0, 0) is filled green, then lifted at (5, 5) and dropped 20 pixels to the
  // right. The source pixels stay green, so the drop leaves a copy, and the region moves to left
  // 20.
  ASSERT_EQ(img.FloaterLift(QPoint(5, 5)), 1);
  EXPECT_TRUE(img.FloaterDragging());
  img.FloaterDragTo(QPoint(25, 5));
  ASSERT_EQ(img.FloaterDrop(), 1);
  EXPECT_EQ(Px(img, 22, 5), 0x00FF00u);
  EXPECT_EQ(Px(img, 2, 2), 0x00FF00u);
  EXPECT_EQ(img.RgnLeft(), 20);
  // Setting EnableFloater while AutoFloater is off changes nothing.
  img.SetAutoFloater(false);
  img.SetEnableFloater(true);
  EXPECT_FALSE(img.EnableFloater());
  EXPECT_EQ(img.LastError(), 0);
}

TEST(PicImageDrawing, TextStaysInItsRectangleAndShadow) {
  TPicImage img;
  img.resize(120, 80);
  px::Bitmap b = Solid(120, 80, 0xFFFFFF);
  img.SetBitmap(&b);
  img.SetDrawPersistence(true);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(20);
  img.SetTextFont(f);
  img.SetTextFontColor(0x0000FF);
  img.SetTextStyle(etsDropShadow);
  img.SetShadowXDepth(4);
  img.SetShadowYDepth(3);
  img.SetTextAlign(etaHcenterVcenter);
  img.SetTextLeft(20);
  img.SetTextTop(20);
  img.SetTextWidth(70);
  img.SetTextHeight(30);
  ASSERT_EQ(img.DrawText(QStringLiteral("Hallo"), nullptr), 1);
  // The text may mark only its 70x30 rectangle and the same rectangle shifted by the shadow depth
  // (4, 3). Any changed pixel outside that union fails the test.
  const QRegion allowed = QRegion(20, 20, 70, 30) + QRegion(24, 23, 70, 30);
  int changed = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x)
      if (Px(img, x, y) != 0xFFFFFFu) {
        ++changed;
        ASSERT_TRUE(allowed.contains(QPoint(x, y))) << x << "," << y;
      }
  // More than 20 changed pixels shows that something was actually drawn.
  EXPECT_GT(changed, 20);
  // A turned text stays inside the bitmap.
  img.SetTextAngle(450);
  img.SetTextLeft(-50);
  img.SetTextWidth(240);
  ASSERT_EQ(img.DrawText(QStringLiteral("Kalvora Kalvora"), nullptr), 1);
  EXPECT_EQ(img.BitmapWidth(), 120);
  // A shape with its shadow.
  img.SetShapeLeft(5);
  img.SetShapeTop(5);
  img.SetShapeWidth(30);
  img.SetShapeHeight(20);
  img.SetShapeBackgroundStyle(sbsOpaque);
  img.SetPatternBackColor(0x00FF00);
  // The opaque background paints the 30x20 shape in the pattern back colour, so (20, 15) inside it
  // is green. Shape 2001 with a null bitmap is refused.
  ASSERT_EQ(img.DrawShape(2000, img.GetBitmap()), 1);
  EXPECT_EQ(Px(img, 20, 15), 0x00FF00u);
  EXPECT_THROW(img.DrawShape(2001, nullptr), EPicImageError);
}

TEST(PicImageProcess, CaptureWithZoomZeroDoesNotDivide) {
  TPicImage img;
  img.resize(40, 40);
  px::Bitmap b = Solid(40, 40, 0);
  img.SetBitmap(&b);
  img.SetPaintSizeMode(smZoom);
  // A zoom factor of 0 must still give a capture rectangle of at least 1x1.
  img.SetPaintZoomFactor(0);
  // The point is packed with x in the low 16 bits and y in the high 16 bits, here (10, 10).
  img.CaptureScreenAround(uint32_t(10 | (10 << 16)), true);
  EXPECT_GE(img.CaptureRect().width(), 1);
  EXPECT_GE(img.CaptureRect().height(), 1);
  EXPECT_TRUE(img.IsAllocated());
}

// A rectangle reaching past any edge is cut to the picture (Qt's intersection), the copy holds
// exactly the pixels inside, and the cut rectangle is handed back.
TEST(PicImageProcess, CopiedRectangleIsCutToThePicture) {
  TPicImage img;
  const px::Bitmap src = Ramp(12, 8);
  const QRect picture(0, 0, 12, 8);
  for (const QRect& r : {QRect(-5, 0, 10, 4), QRect(8, 0, 10, 4), QRect(2, -3, 4, 6), QRect(3, 5, 4, 10),
                         QRect(-2, -2, 20, 20), QRect(1, 1, 3, 3)}) {
    SCOPED_TRACE(testing::Message() << r.x() << "," << r.y() << " " << r.width() << "x" << r.height());
    // l, t, w and h are passed by reference and come back as the cut rectangle. For example, (-5,
    // 0, 10, 4) returns as (0, 0, 5, 4).
    const QRect want = r.intersected(picture);
    int l = r.x(), t = r.y(), w = r.width(), h = r.height();
    px::Bitmap dst;
    ASSERT_EQ(img.CopyRectToNewBitmap(dst, src, l, t, w, h), 1);
    EXPECT_EQ(QRect(l, t, w, h), want);
    ASSERT_EQ(dst.width, want.width());
    ASSERT_EQ(dst.height, want.height());
    for (int y = 0; y < dst.height; ++y)
      for (int x = 0; x < dst.width; ++x)
        EXPECT_EQ(px::GetPixel(dst, x, y), px::GetPixel(src, want.x() + x, want.y() + y)) << x << "," << y;
  }
}
