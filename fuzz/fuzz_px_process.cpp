// Processing, effects and drawing of px with arguments taken from the input: every call gives a
// status and stays inside its bitmaps, whatever the sizes, depths, angles, rectangles and codes.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_reach.h"
#include "PxDraw.h"
#include "PxEffects.h"
#include "PxProcess.h"

namespace {

// Reader hands out the fuzz input piece by piece; once the bytes run out every read gives zero, so
// each later argument falls to its low value and the run still completes.
struct Reader {
  const uint8_t* p;
  size_t n;
  // Copies up to four bytes into a zeroed int in host byte order, so a tail of one to three bytes
  // fills only the low-address bytes.
  int32_t i32() {
    int32_t v = 0;
    size_t k = n < 4 ? n : 4;
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
  uint8_t u8() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // Maps the next int into [lo, hi] by unsigned modulo and needs hi >= lo; for example small(1,
  // 64) on 0xFFFFFFFF gives 1 + 4294967295 % 64 = 1 + 63 = 64.
  int small(int lo, int hi) { return lo + int(uint32_t(i32()) % uint32_t(hi - lo + 1)); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Text needs the font database of a GUI application.
  static QGuiApplication* app = [] {
    // The offscreen platform must be set before the QGuiApplication is built, so it starts without
    // a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // These are static because QGuiApplication keeps references to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "fuzz_px_process";
    static char* argv[] = {name, nullptr};
    // The pixel limit is set once, before any bitmap is created.
    px::limits().maxPixels = 1000 * 1000;
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  Reader r{data, size};
  static const int kBits[5] = {1, 4, 8, 24, 32};
  const int bits = kBits[r.u8() % 5];
  const int w = r.small(1, 64), h = r.small(1, 64);
  px::Bitmap b;
  // A depth and size the library refuses end the run here.
  if (px::CreateBitmap(b, w, h, bits) != px::kOk) return 0;
  // Only the rowBytes bytes of each row come from the input.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < int(b.rowBytes()); ++x) b.scanLine(y)[x] = r.u8();
  b.viewPerspective = r.u8() % 9;
  // The region can lie partly or wholly outside the bitmap and can have a negative width or
  // height.
  const QRegion rgn(r.small(-80, 80), r.small(-80, 80), r.small(-10, 90), r.small(-10, 90));
  // other is compared with b after the call and is the source picture for CombineBitmap.
  px::Bitmap other = b;
  px::DetachBitmap(other);
  // The drawing cases 10 and default leave status at -1, so only cases 0 to 9 can reach
  // bitmap-changed.
  int status = -1;  // of the calls on b
  switch (r.u8() % 12) {
    case 0: status = px::SizeBitmap(b, r.small(-5, 300), r.small(-5, 300), r.small(0, 5)); break;
    case 1: status = px::RotateBitmap(b, r.i32(), r.small(0, 3), uint32_t(r.i32())); break;
    // ReverseBitmap runs only after FlipBitmap succeeds; a failed flip is reported as
    // kInvalidBitmap rather than under its own code.
    case 2: status = px::FlipBitmap(b) == px::kOk ? px::ReverseBitmap(b) : px::kInvalidBitmap; break;
    case 3: status = px::GrayScaleBitmap(b, r.small(0, 40)); break;
    case 4: status = px::SharpenBitmap(b, r.small(-10, 1100)); break;
    case 5: status = px::GaussianFilterBitmap(b, r.small(-10, 220)); break;
    case 6: {
      double m[9];
      // Each entry is read as 16.16 fixed point, so 0x00010000 gives 1.0 and values span about
      // ±32768.
      for (double& v : m) v = r.i32() / 65536.0;
      status = px::BalanceColors(b, m, m + 3, m + 6);
      break;
    }
    case 7: status = px::RemoveRedeyeBitmap(b, uint32_t(r.i32()), r.small(-5, 300), r.small(-5, 300), &rgn); break;
    case 8: status = px::FillBitmap(b, uint32_t(r.i32()), &rgn); break;
    case 9:
      // The signed remainder keeps coordinates in -199..199, and the last argument is 799, 800 or
      // 801.
      status = px::CombineBitmap(b, r.i32() % 200, r.i32() % 200, r.i32() % 200, r.i32() % 200, other, r.i32() % 200,
                        r.i32() % 200, r.small(799, 801));
      break;
    case 10: {
      // Cases 10 and default draw on QImages of b's size and leave b untouched.
      QImage from(w, h, QImage::Format_RGB32), to(w, h, QImage::Format_RGB32);
      from.fill(Qt::red);
      to.fill(Qt::blue);
      QImage canvas = from.copy();
      px::EffectSettings s;
      // Code, grain and progress all run past their ends on both sides; progress spans -0.1 to
      // 1.1.
      s.code = r.small(999, 17000);
      s.grain = r.small(-2, 300);
      s.wandSize = r.small(0, 20);
      px::EfxComposeFrame(canvas, from, to, QRect(r.small(-10, 70), r.small(-10, 70), r.small(-5, 80), r.small(-5, 80)), s,
                          r.small(-10, 110) / 100.0);
      break;
    }
    default: {
      QImage img(w, h, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      px::TextStyle t;
      t.flags = r.small(0, 0x1FFF);
      t.angle = r.i32() % 7200;
      t.shadowX = r.small(-20, 20);
      t.shadowY = r.small(-20, 20);
      px::EfxDrawRotated3dText(p, QStringLiteral("Ag"), QRect(r.small(-50, 50), r.small(-50, 50), r.small(-5, 90), r.small(-5, 90)), t);
      px::ShapeStyle s;
      s.backgroundStyle = r.small(-1, 5);
      s.borderStyle = r.small(-1, 6);
      s.borderThickness = r.small(-2, 30);
      s.outerStyle = r.small(0, 2);
      s.outerThickness = r.small(-2, 30);
      // The shape code is a multiple of 1000 from 0 to 5000.
      px::EfxDraw3dShape(p, r.small(0, 5) * 1000, QRect(r.small(-50, 50), r.small(-50, 50), r.small(-5, 90), r.small(-5, 90)), s);
      break;
    }
  }
  // The call took its arguments and changed the picture (its size or its pixels).
  if (status == px::kOk && b.allocated() &&
      (b.width != other.width || b.height != other.height || b.bits != other.bits ||
       std::memcmp(b.pixels.get(), other.pixels.get(), size_t(b.stride) * size_t(b.height)) != 0))
    FuzzReached("bitmap-changed");
  // Reads the last byte of the last row, whatever size the call left b with.
  if (b.allocated()) {
    volatile uint8_t v = b.scanLine(b.height - 1)[b.rowBytes() - 1];
    (void)v;
  }
  return 0;
}
