// TIFF through libtiff, all pages. Pages are read with libtiff's RGBA reader (any photometric,
// strips or tiles) into 24 bits, or 32 with an alpha channel. libtiff's own allocations are capped.
#include <algorithm>
#include <cstring>

#include <tiffio.h>

#include "PxCodec.h"

namespace px::detail {

namespace {

// In-memory file handle that libtiff uses for both reading and writing: rd and rn describe the
// caller's input buffer, wr points at the output vector, and pos is the cursor that read, write
// and seek all share. The handle must outlive the TIFF opened on it.
struct MemFile {
  const uint8_t* rd = nullptr;
  size_t rn = 0;
  std::vector<uint8_t>* wr = nullptr;
  uint64_t pos = 0;
  size_t size() const { return wr ? wr->size() : rn; }
};

// Copies at most the bytes between pos and the end. With size 100, pos 90 and len 20, take is 10
// and pos becomes 100. Because a seek may leave pos past the end, a read there returns 0.
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t len) {
  auto* m = static_cast<MemFile*>(h);
  if (len <= 0 || m->pos >= m->size()) return 0;
  size_t take = std::min<uint64_t>(uint64_t(len), m->size() - m->pos);
  std::memcpy(buf, (m->wr ? m->wr->data() : m->rd) + m->pos, take);
  m->pos += take;
  return tmsize_t(take);
}

// Grows the vector to cover the write; a seek past the end leaves a gap that resize fills with
// zeros. Returns 0 in read mode, or for any write that would end beyond 2^32 bytes, so libtiff
// sees a failed write.
tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t len) {
  auto* m = static_cast<MemFile*>(h);
  if (!m->wr || len < 0) return 0;
  uint64_t end = m->pos + uint64_t(len);
  if (end > (uint64_t(1) << 32)) return 0;
  if (end > m->wr->size()) m->wr->resize(size_t(end));
  std::memcpy(m->wr->data() + m->pos, buf, size_t(len));
  m->pos = end;
  return len;
}

// toff_t is unsigned, so a negative offset for SEEK_CUR or SEEK_END wraps in the 64-bit sum and
// lands at the intended position. A result beyond 2^40 is refused with -1 and leaves pos
// unchanged.
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemFile*>(h);
  uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size() : 0;
  uint64_t np = base + off;
  if (np > (uint64_t(1) << 40)) return toff_t(-1);
  m->pos = np;
  return np;
}

// Nothing to release here, because the MemFile and its buffers belong to the caller.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemFile*>(h)->size(); }
// A file being read is in memory already: libtiff reads it "mapped". Its other path, reading
// through ReadProc, refuses uncompressed tiles stored with more bytes than they need, which
// other writers (libvips) make.
int MapProc(thandle_t h, void** base, toff_t* size) {
  // Mapping is offered only in read mode with an input buffer. Returning 0 makes libtiff read
  // through ReadProc instead.
  auto* m = static_cast<MemFile*>(h);
  if (m->wr || !m->rd) return 0;
  *base = const_cast<uint8_t*>(m->rd);
  *size = toff_t(m->rn);
  return 1;
}
// The mapped memory is the caller's buffer, so there is nothing to unmap.
void UnmapProc(thandle_t, void*, toff_t) {}
// Swallows libtiff's messages. Failures still reach the callers through libtiff's return values.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The largest single allocation is one RGBA raster of maxPixels at 4 bytes each, plus 64 KiB, and
// never more than 2^31. With maxPixels 100,000,000 the cap is 400,065,536 bytes. The returned
// handle must be closed with TIFFClose.
TIFF* Open(MemFile& m, const char* mode) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(std::min<int64_t>(limits().maxPixels * 4 + 65536, int64_t(1) << 31)));
  TIFFOpenOptionsSetErrorHandlerExtR(opts, QuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, QuietHandler, nullptr);
  TIFF* t = TIFFClientOpenExt("memory", mode, &m, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                              UnmapProc, opts);
  TIFFOpenOptionsFree(opts);
  return t;
}

// Returns the resolution in dots per inch, or 0 when the tag is absent, not above 0, not below
// 1e6, or NaN. Centimetre values are converted and rounded: 118.11 per cm gives 300. Any unit
// other than centimetre is taken as inches.
int Dpi(TIFF* t, bool x) {
  float v = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (!TIFFGetField(t, x ? TIFFTAG_XRESOLUTION : TIFFTAG_YRESOLUTION, &v) || !(v > 0 && v < 1e6f)) return 0;
  return unit == RESUNIT_CENTIMETER ? int(v * 2.54f + 0.5f) : int(v + 0.5f);
}

// Any extra sample counts as alpha, whether it is associated, unassociated or unspecified.
bool HasAlpha(TIFF* t) {
  uint16_t count = 0;
  uint16_t* types = nullptr;
  if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &count, &types) && count > 0) return true;
  return false;
}

// px keeps colour straight. libtiff's RGBA reader multiplies unassociated alpha into the colour,
// which loses the colour of faint pixels for good; it leaves associated alpha as stored. So an
// unassociated alpha is declared associated before reading, and the colour comes through as
// stored. True when the colour read is premultiplied (associated alpha in the file).
bool ReadColourAsStored(TIFF* t) {
  uint16_t count = 0;
  uint16_t* types = nullptr;
  if (!TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &count, &types) || count == 0) return false;
  if (types[0] == EXTRASAMPLE_ASSOCALPHA) return true;
  if (types[0] == EXTRASAMPLE_UNASSALPHA) {
    // The array libtiff returned is copied before the change; only the first extra sample is
    // relabelled before the tag is set again.
    std::vector<uint16_t> kinds(types, types + count);
    kinds[0] = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, count, kinds.data());
  }
  // Unspecified extra samples and relabelled unassociated alpha both come back as straight colour.
  return false;
}

// Premultiplied to straight colour, rounded down as ImageMagick reads such files.
inline uint8_t Unpremultiply(uint32_t c, uint32_t a) { return uint8_t(a ? std::min<uint32_t>(255, c * 255 / a) : 0); }

// Checks the sizes of the current directory before anything is read.
int CheckDirectory(TIFF* t, uint32_t& w, uint32_t& h) {
  // w and h are zeroed first, so a failing directory leaves no stale sizes with the caller.
  w = h = 0;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h)) return kInvalidFormat;
  if (!SizeOk(w, h)) return kInvalidSize;
  if (TIFFIsTiled(t)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
    // Tiles are bounded separately from the image, because libtiff buffers whole tiles: a 256 by
    // 256 tile is 65,536 pixels, well within the limit.
    if (tw == 0 || th == 0 || tw > 65536 || th > 65536 || int64_t(tw) * th > limits().maxPixels) return kInvalidSize;
  }
  return kOk;
}

}  // namespace

// "II" marks a little-endian file and "MM" a big-endian one; 42 is classic TIFF and 43 is BigTIFF.
bool IsTiff(const uint8_t* d, size_t n) {
  return n >= 4 && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0) ||
                    (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43)));
}

// Fields come from the first directory only. The remaining directories are then walked just to
// count pages, and the walk fails with kInvalidSize once the count passes maxPages.
int TiffInfo(const uint8_t* d, size_t n, FileInfo& info) {
  MemFile m;
  m.rd = d;
  m.rn = n;
  TIFF* t = Open(m, "r");
  if (!t) return kInvalidFormat;
  uint32_t w, h;
  int st = CheckDirectory(t, w, h);
  if (st != kOk) {
    TIFFClose(t);
    return st;
  }
  info.format = kFormatTiff;
  uint16_t comp = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &comp);
  // LZW is reported as a format of its own; the raw compression code is kept as well.
  if (comp == COMPRESSION_LZW) info.format = kFormatTiffLzw;
  info.compression = comp;
  info.width = int(w);
  info.height = int(h);
  info.bits = HasAlpha(t) ? 32 : 24;
  if (info.bits == 32) info.flags |= kInfoTransparency;
  info.xResolution = Dpi(t, true);
  info.yResolution = Dpi(t, false);
  char* desc = nullptr;
  if (TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &desc) && desc) info.text.assign(desc, strnlen(desc, 255));
  int pages = 1;
  while (TIFFReadDirectory(t)) {
    if (++pages > limits().maxPages) {
      TIFFClose(t);
      return kInvalidSize;
    }
  }
  info.pageCount = pages;
  TIFFClose(t);
  return kOk;
}

// Decodes every directory in turn into one reused raster. Each page is checked, read through the
// RGBA reader, converted into a Bitmap and handed to the sink as beginPage, then rows for the
// whole height, then endPage. Closer closes the TIFF on every return path.
int TiffDecode(const uint8_t* d, size_t n, PageSink& sink) {
  MemFile m;
  m.rd = d;
  m.rn = n;
  TIFF* t = Open(m, "r");
  if (!t) return kInvalidFormat;
  struct Closer {
    TIFF* t;
    ~Closer() { TIFFClose(t); }
  } closer{t};
  std::vector<uint32_t> raster;
  do {
    uint32_t w, h;
    int st = CheckDirectory(t, w, h);
    if (st != kOk) return st;
    char emsg[1024] = "";
    if (!TIFFRGBAImageOK(t, emsg)) return kSubtypeUnsupported;
    bool alpha = HasAlpha(t);
    // This must run before TIFFReadRGBAImageOriented, because it can rewrite the extra-samples tag
    // that the reader consults.
    bool premultiplied = alpha && ReadColourAsStored(t);
    try {
      raster.assign(size_t(w) * size_t(h), 0);
    } catch (const std::bad_alloc&) {
      return kNoMemory;
    }
    // Rows come out top first. The final 1 makes the read stop at the first error instead of
    // leaving a partly filled raster.
    if (!TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 1)) return kReadError;
    Bitmap bmp;
    st = CreateBitmap(bmp, int(w), int(h), alpha ? 32 : 24);
    if (st != kOk) return st;
    bmp.xResolution = Dpi(t, true);
    bmp.yResolution = Dpi(t, false);
    if (alpha) bmp.flags |= kFlagTransparency;
    st = sink.beginPage(bmp);
    if (st != kOk) return st;
    // Each raster word is a packed pixel read through TIFFGetR/G/B/A. The bitmap stores B, G, R
    // and then A, using 4 bytes per pixel with alpha and 3 without.
    for (uint32_t y = 0; y < h; ++y) {
      const uint32_t* s = raster.data() + size_t(y) * w;
      uint8_t* o = bmp.scanLine(int(y));
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t p = s[x];
        // Example: alpha 128 with a stored channel of 64 gives 64*255/128 = 127.
        if (premultiplied) {
          const uint32_t a = TIFFGetA(p);
          o[4 * x] = Unpremultiply(TIFFGetB(p), a);
          o[4 * x + 1] = Unpremultiply(TIFFGetG(p), a);
          o[4 * x + 2] = Unpremultiply(TIFFGetR(p), a);
          o[4 * x + 3] = uint8_t(a);
        } else if (alpha) {
          o[4 * x] = uint8_t(TIFFGetB(p));
          o[4 * x + 1] = uint8_t(TIFFGetG(p));
          o[4 * x + 2] = uint8_t(TIFFGetR(p));
          o[4 * x + 3] = uint8_t(TIFFGetA(p));
        } else {
          o[3 * x] = uint8_t(TIFFGetB(p));
          o[3 * x + 1] = uint8_t(TIFFGetG(p));
          o[3 * x + 2] = uint8_t(TIFFGetR(p));
        }
      }
    }
    st = sink.rows(0, int(h));
    if (st != kOk) return st;
    st = sink.endPage();
    if (st != kOk) return st;
    // The check comes after a page is finished, so a file with more than maxPages pages fails once
    // its maxPages-th page has been delivered.
    if (sink.pagesSeen() >= limits().maxPages) return kInvalidSize;
  } while (TIFFReadDirectory(t));
  return kOk;
}

// Writes each bitmap as one directory. Bitmaps of 8 bits or fewer become palette images; deeper
// ones become 8-bit RGB with 3 or 4 samples. Progress runs from 50 to 100, and any failure or
// abort empties out.
int TiffEncode(std::vector<uint8_t>& out, const std::vector<const Bitmap*>& pages, int format) {
  out.clear();
  MemFile m;
  m.wr = &out;
  TIFF* t = Open(m, "w");
  if (!t) return kWriteError;
  std::vector<uint8_t> row;
  int pageNo = 0;
  for (const Bitmap* pp : pages) {
    const Bitmap& b = *pp;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(b.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(b.height));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, format == kFormatTiffLzw ? COMPRESSION_LZW : COMPRESSION_NONE);
    // TIFFDefaultStripSize depends on the fields set above, so it has to come after them.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (pages.size() > 1) {
      TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(pageNo), uint16_t(pages.size()));
    }
    if (b.xResolution > 0 && b.yResolution > 0) {
      TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
      TIFFSetField(t, TIFFTAG_XRESOLUTION, float(b.xResolution));
      TIFFSetField(t, TIFFTAG_YRESOLUTION, float(b.yResolution));
    }
    std::vector<uint16_t> r, g, bl;
    // Palette entries scale from 8 to 16 bits by 257, so 255 becomes 65535 and 128 becomes 32896.
    // Entries past the bitmap's palette stay 0.
    if (b.bits <= 8) {
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(b.bits));
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      size_t count = size_t(1) << b.bits;
      r.resize(count);
      g.resize(count);
      bl.resize(count);
      for (size_t i = 0; i < count && i < b.palette.size(); ++i) {
        r[i] = uint16_t(((b.palette[i] >> 16) & 255) * 257);
        g[i] = uint16_t(((b.palette[i] >> 8) & 255) * 257);
        bl[i] = uint16_t((b.palette[i] & 255) * 257);
      }
      TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), bl.data());
    } else {
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(b.bits / 8));
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
      if (b.bits == 32) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
      }
    }
    row.resize(size_t(b.rowBytes()));
    for (int y = 0; y < b.height; ++y) {
      const uint8_t* s = b.scanLine(y);
      std::memcpy(row.data(), s, row.size());
      // Red and blue are swapped in the copy only, which turns the bitmap's BGR(A) into TIFF's
      // RGB(A) without touching the bitmap.
      if (b.bits >= 24) {
        int ch = b.bits / 8;
        for (int x = 0; x < b.width; ++x) std::swap(row[size_t(x * ch)], row[size_t(x * ch + 2)]);
      }
      // Scanlines are written in increasing y, each into the current strip.
      if (TIFFWriteScanline(t, row.data(), uint32_t(y), 0) < 0) {
        TIFFClose(t);
        out.clear();
        return kWriteError;
      }
    }
    // Finishes this page; the next iteration's fields go into a fresh directory.
    if (!TIFFWriteDirectory(t)) {
      TIFFClose(t);
      out.clear();
      return kWriteError;
    }
    ++pageNo;
    // With 4 pages, the second one done reports 50 + 2*50/4 = 75. A false return aborts and
    // discards the output.
    if (!Progress(50 + pageNo * 50 / int(pages.size()))) {
      TIFFClose(t);
      out.clear();
      return kAborted;
    }
  }
  TIFFClose(t);
  return kOk;
}

}  // namespace px::detail
