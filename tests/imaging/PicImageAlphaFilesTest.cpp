// Pictures with alpha made by other programs (ImageMagick, libvips), loaded through px's loader
// and through the picture component, compared pixel by pixel with another reader's result.
#include <gtest/gtest.h>

#include <QImage>
#include <tiffio.h>

#include "LimitedChild.h"
#include "PicImageVCL.h"
#include "PxFile.h"
#include "TestSupport.h"

namespace {

// Runs an outside tool; false (and a failure naming its Debian package) when it does not succeed.
bool RunTool(const QString& program, const char* package, const QStringList& args) {
  const testsupport::ChildRun r = testsupport::RunChild(program, args);
  if (r.succeeded()) return true;
  ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << " (package " << package
                << ") failed: " << r.why();
  return false;
}

// The px picture as straight ARGB (24-bit pictures opaque).
QImage ToQImage(const px::Bitmap& b) {
  QImage img(b.width, b.height, QImage::Format_ARGB32);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const uint32_t alpha = b.bits == 32 ? b.scanLine(y)[x * 4 + 3] : 255;
      img.setPixel(x, y, alpha << 24 | px::GetPixel(b, x, y));
    }
  return img;
}

// Pixels that differ in any channel, alpha included; the first one is described in `first`.
int Differing(const QImage& ours, const QImage& theirs, std::string& first) {
  if (ours.size() != theirs.size()) {
    first = "sizes differ";
    return ours.width() * ours.height();
  }
  int n = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) {
      const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y);
      if (a == b) continue;
      if (n++ == 0)
        first = QStringLiteral("at %1,%2 ours %3 theirs %4")
                    .arg(x).arg(y).arg(a, 8, 16, QChar('0')).arg(b, 8, 16, QChar('0')).toStdString();
    }
  return n;
}

// 32×32 in which colour and alpha change with every pixel, with alpha 0 and 255 present and the
// faint red (255, 0, 8) at alpha 8 that a premultiplied reading turns into (255, 0, 0) or black.
QImage Source() {
  QImage img(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) img.setPixel(x, y, qRgba(x * 8 + 3, 255 - y * 8, (x * 5 + y * 3) % 256, (x * 8 + y * 37) % 256));
  img.setPixel(3, 4, qRgba(255, 0, 8, 8));
  img.setPixel(0, 0, qRgba(0, 0, 0, 255));
  return img;
}

// The first ExtraSamples value of a TIFF as libtiff reads the tag; -1 without one.
int ExtraSampleKind(const QString& path) {
  TIFF* t = TIFFOpen(path.toLocal8Bit().constData(), "r");
  if (!t) return -1;
  uint16_t count = 0;
  uint16_t* types = nullptr;
  const int kind = TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &count, &types) && count > 0 ? types[0] : -1;
  TIFFClose(t);
  return kind;
}

// What libvips reads from a file: written as an 8-bit RGBA PNG, which Qt reads.
QImage VipsReading(const QString& path, const testsupport::TempFolder& tmp) {
  const QString png = tmp.file(QFileInfo(path).fileName() + ".vips.png");
  if (!RunTool("vips", "libvips-tools", {"copy", path, png})) return QImage();
  return QImage(png).convertToFormat(QImage::Format_ARGB32);
}

// What ImageMagick reads from a w×h file, as raw 8-bit RGBA (its PNG writer alters the colour of
// faint pixels).
QImage MagickReading(const QString& path, int w, int h, const testsupport::TempFolder& tmp) {
  const QString raw = tmp.file(QFileInfo(path).fileName() + ".rgba");
  if (!RunTool("convert", "imagemagick", {path, "-depth", "8", "rgba:" + raw})) return QImage();
  const QByteArray bytes = testsupport::readBytes(raw);
  if (bytes.size() != qsizetype(w) * h * 4) return QImage();
  QImage img(w, h, QImage::Format_ARGB32);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
  for (int i = 0; i < w * h; ++i, p += 4) img.setPixel(i % w, i / w, qRgba(p[0], p[1], p[2], p[3]));
  return img;
}

// The picture px's loader and the picture component make of a file.
void ExpectLoadsAs(const QString& path, const QImage& expected) {
  std::string first;
  px::BitmapList list;
  ASSERT_EQ(px::LoadFileToList(path.toStdString(), {}, 0, list), px::kOk);
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.items[0].bits, 32);
  EXPECT_EQ(Differing(ToQImage(list.items[0]), expected, first), 0) << "px's loader: " << first;
  TPicImage img;
  ASSERT_EQ(img.Load(path, 0, 1, -1), 1);
  EXPECT_EQ(img.BitmapBits(), 32);
  EXPECT_EQ(Differing(ToQImage(img.Bitmap()), expected, first), 0) << "picture component: " << first;
}

}  // namespace

// Unassociated alpha (ExtraSamples 2) holds straight colour, read as stored (libvips and
// ImageMagick read the source back); associated alpha (ExtraSamples 1) holds premultiplied
// colour, read back straight as ImageMagick reads it (libvips divides in single precision and
// makes 254 of some full channels).
TEST(PicImageAlphaFiles, TiffWithEitherAlphaLoadsAsImageMagickReadsIt) {
  testsupport::TempFolder tmp;
  const QImage source = Source();
  const QString src = tmp.file("source.png");
  ASSERT_TRUE(source.save(src, "PNG"));
  struct Case { const char* name; const char* tool; QStringList args; int kind; } cases[] = {
      {"im_unassociated.tif", "convert", {"-define", "tiff:alpha=unassociated", "-depth", "8"}, EXTRASAMPLE_UNASSALPHA},
      {"im_associated.tif", "convert", {"-define", "tiff:alpha=associated", "-depth", "8"}, EXTRASAMPLE_ASSOCALPHA},
      {"vips_unassociated.tif", "vips", {}, EXTRASAMPLE_UNASSALPHA},
      {"vips_associated.tif", "vips", {"--premultiply"}, EXTRASAMPLE_ASSOCALPHA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = tmp.file(c.name);
    const bool vips = std::string(c.tool) == "vips";
    const QStringList args = vips ? QStringList{"tiffsave", src, file} + c.args : QStringList{src} + c.args + QStringList{file};
    ASSERT_TRUE(RunTool(c.tool, vips ? "libvips-tools" : "imagemagick", args));
    ASSERT_EQ(ExtraSampleKind(file), c.kind);
    const QImage theirs = MagickReading(file, 32, 32, tmp);
    ASSERT_FALSE(theirs.isNull());
    std::string first;
    if (c.kind == EXTRASAMPLE_UNASSALPHA) {
      EXPECT_EQ(Differing(theirs, source, first), 0) << "ImageMagick: " << first;
      EXPECT_EQ(Differing(VipsReading(file, tmp), source, first), 0) << "libvips: " << first;
    }
    ExpectLoadsAs(file, theirs);
  }
}

// px's own TIFF, loaded, saved and loaded again by the picture component, keeps every pixel.
TEST(PicImageAlphaFiles, OwnTiffWithAlphaStaysTheSameThroughSavesAndLoads) {
  testsupport::TempFolder tmp;
  const QImage source = Source();
  QString file = tmp.file("source.png");
  ASSERT_TRUE(source.save(file, "PNG"));
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    TPicImage img;
    ASSERT_EQ(img.Load(file, 0, 1, -1), 1);
    file = tmp.file(QStringLiteral("round%1.tif").arg(round));
    ASSERT_EQ(img.Save(file, px::kFormatTiff, 32, 2, 0), 1);
    ASSERT_EQ(ExtraSampleKind(file), EXTRASAMPLE_UNASSALPHA);
    std::string first;
    EXPECT_EQ(Differing(VipsReading(file, tmp), source, first), 0) << "libvips: " << first;
    ExpectLoadsAs(file, source);
  }
}

// Qt reads a channel of n bits into the top n bits of a byte, unfilled (an opaque 1-bit alpha
// shows 128, a 4-bit 15 shows 240). The stored code is those top bits; widened by repeating its
// bits, all ones give 255: 4 bits c give c × 17, 5 bits give c << 3 | c >> 2, 1 bit gives c × 255.
int Widened(int value, int bits) {
  const int c = value >> (8 - bits);
  return bits == 1 ? c * 255 : bits == 4 ? c * 17 : bits == 5 ? (c << 3 | c >> 2) : value;
}

// 16-bit bit-field BMPs with an alpha mask, as ImageMagick writes them, keep their alpha.
TEST(PicImageAlphaFiles, SixteenBitBmpWithAlphaMaskLoadsAsQtReadsIt) {
  testsupport::TempFolder tmp;
  const QString src = tmp.file("source.png");
  ASSERT_TRUE(Source().save(src, "PNG"));
  struct Case { const char* subtype; int alphaBits, colourBits; } cases[] = {{"ARGB4444", 4, 4}, {"ARGB1555", 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    const QString file = tmp.file(QStringLiteral("%1.bmp").arg(c.subtype));
    ASSERT_TRUE(RunTool("convert", "imagemagick", {src, "-define", QStringLiteral("bmp:subtype=%1").arg(c.subtype), file}));
    const QByteArray bytes = testsupport::readBytes(file);
    ASSERT_GT(bytes.size(), 30);
    ASSERT_EQ(int(uint8_t(bytes[28])), 16) << "bits per pixel";
    const QImage qt = QImage(file).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(qt.isNull());
    QImage theirs(qt.size(), QImage::Format_ARGB32);
    int translucent = 0;
    for (int y = 0; y < qt.height(); ++y)
      for (int x = 0; x < qt.width(); ++x) {
        const QRgb p = qt.pixel(x, y);
        translucent += qAlpha(p) < 128;
        theirs.setPixel(x, y, qRgba(Widened(qRed(p), c.colourBits), Widened(qGreen(p), c.colourBits),
                                    Widened(qBlue(p), c.colourBits), Widened(qAlpha(p), c.alphaBits)));
      }
    ASSERT_GT(translucent, 300) << "Qt reads the alpha of the file";
    ExpectLoadsAs(file, theirs);
  }
}
