/*
 * Builds the fixtures the list tests share: a fixed font, filled canvases, pixel counters that
 * sample rendered images, and GIF and PNG files made in memory. The pixel helpers clip the given
 * rectangle to the image and sort each pixel by per-channel thresholds. MakeGif writes a GIF89a
 * stream byte by byte and takes each frame's pixel data from LzwData. Tests therefore get exact
 * frame counts, delays and control-block bytes without depending on any image encoder.
 */
#include "ListCtrlTestUtil.h"

#include <QBuffer>
#include <QFontInfo>

namespace lctest {

QFont PinnedFont(int pixelSize) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixelSize);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferDefault);
  return f;
}

QImage Canvas(int w, int h, QColor fill) {
  QImage img(w, h, QImage::Format_RGB32);
  // 3780 dots per metre is 96.01 dots per inch (3780 × 0.0254), so anything that scales by the
  // image's resolution sees the same value everywhere.
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  img.fill(fill);
  return img;
}

int DarkPixels(const QImage& img, const QRect& r) {
  int n = 0;
  // Clipping first keeps pixelColor inside the image; a rectangle wholly outside it gives an empty
  // intersection and a count of 0.
  const QRect c = r.intersected(img.rect());
  for (int y = c.top(); y <= c.bottom(); ++y)
    for (int x = c.left(); x <= c.right(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (p.red() < 128 && p.green() < 128 && p.blue() < 128) ++n;
    }
  return n;
}

int ColoredPixels(const QImage& img, const QRect& r, QColor c, int tol) {
  int n = 0;
  const QRect cr = r.intersected(img.rect());
  for (int y = cr.top(); y <= cr.bottom(); ++y)
    for (int x = cr.left(); x <= cr.right(); ++x) {
      const QColor p = img.pixelColor(x, y);
      // The tolerance is inclusive per channel: with tol 40, a pixel of (220, 30, 10) counts as
      // red (255, 0, 0), because the differences 35, 30 and 10 are all within 40.
      if (std::abs(p.red() - c.red()) <= tol && std::abs(p.green() - c.green()) <= tol &&
          std::abs(p.blue() - c.blue()) <= tol)
        ++n;
    }
  return n;
}

QRect DarkBox(const QImage& img) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      // Each dark pixel is united into the box as a 1×1 rectangle. The first one replaces the null
      // starting rectangle, and an image with no dark pixel returns that rectangle empty.
      if (p.red() < 128 && p.green() < 128 && p.blue() < 128) box |= QRect(x, y, 1, 1);
    }
  return box;
}

namespace {
// Writes the low byte first, since GIF stores its 16-bit fields little-endian.
void Put16(QByteArray& b, int v) {
  b.append(char(v & 0xFF));
  b.append(char((v >> 8) & 0xFF));
}

// LZW data with 3-bit codes only: a clear code before every two pixels keeps the
// dictionary from growing past 8 entries.
QByteArray LzwData(int pixels, int index) {
  std::vector<int> codes;
  // Pixels go in pairs behind each clear code; with an odd count the last pair carries a single
  // pixel code.
  for (int i = 0; i < pixels; i += 2) {
    codes.push_back(4);  // clear
    codes.push_back(index);
    if (i + 1 < pixels) codes.push_back(index);
  }
  codes.push_back(5);  // end of information
  QByteArray bytes;
  unsigned acc = 0;
  int bits = 0;
  for (int c : codes) {
    // Codes are packed least significant bit first. For codes 4, 1, 1 the accumulator holds 4 + 8
    // + 64 = 76 in 9 bits, so byte 76 goes out and 1 bit carries over.
    acc |= unsigned(c) << bits;
    bits += 3;
    while (bits >= 8) {
      bytes.append(char(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  }
  // The last partial byte is flushed with its unused high bits left zero.
  if (bits > 0) bytes.append(char(acc & 0xFF));
  QByteArray out;
  out.append(char(2));  // minimum code size
  // The packed bytes are cut into sub-blocks of at most 255, each led by its length byte; a
  // zero-length block then closes the data.
  for (int i = 0; i < bytes.size(); i += 255) {
    const QByteArray part = bytes.mid(i, 255);
    out.append(char(part.size()));
    out.append(part);
  }
  out.append(char(0));
  return out;
}
}  // namespace

QByteArray MakeGif(int w, int h, const std::vector<int>& frameColors, int delay, int packed) {
  QByteArray b("GIF89a");
  Put16(b, w);
  Put16(b, h);
  b.append(char(0x81));  // global colour table of 4 entries
  b.append(char(0));
  b.append(char(0));
  const unsigned char palette[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  b.append(reinterpret_cast<const char*>(palette), sizeof palette);
  // A single-frame GIF gets no loop block.
  if (frameColors.size() > 1) {  // loop forever
    b.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  }
  // Each frame is a graphic control extension carrying packed and delay, then an image descriptor
  // covering the whole screen from 0,0 with no local colour table, then that frame's pixel data.
  for (int color : frameColors) {
    b.append(char(0x21));
    b.append(char(0xF9));
    b.append(char(4));
    b.append(char(packed));
    Put16(b, delay);
    b.append(char(0));
    b.append(char(0));
    b.append(char(0x2C));
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, w);
    Put16(b, h);
    b.append(char(0));
    b.append(LzwData(w * h, color));
  }
  b.append(char(0x3B));
  return b;
}

QByteArray MakePng(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  // If PNG encoding fails, out stays empty and an empty array is returned.
  img.save(&buf, "PNG");
  return out;
}

}  // namespace lctest
