/*
 * Provides the pixel primitives for 32-bit ARGB colours: combine with an explicit weight, blend by
 * the foreground alpha, and merge of two colours that both carry alpha. It also provides
 * per-channel colour arithmetic. BlendFamily builds the same routines over two scalar arithmetics,
 * and the public pointers start on the lane-paired one. InstallBlend, registered during static
 * initialisation, repoints them for the chosen routine level, including wide line routines. The
 * merge routines read multiply and reciprocal tables computed at compile time.
 */
#include "RasterBlend.h"

#include <array>

#include "RasterSystem.h"

namespace kalvora::raster {

namespace {

// n / d rounded, halves to even
constexpr std::uint32_t RoundDiv(std::uint32_t n, std::uint32_t d) {
  // Halves go to the even quotient, e.g. RoundDiv(1, 2) gives 0 and RoundDiv(3, 2) gives 2.
  std::uint32_t q = n / d;
  const std::uint32_t r = n - q * d;
  if (2 * r > d || (2 * r == d && (q & 1))) ++q;
  return q;
}

struct MergeTables {
  // mul[b][a] is a * b / 255 rounded: the product of two 0..255 fractions.
  std::uint8_t mul[256][256];
  // rcp[b][a] is a * 255 / b rounded and cut to 8 bits, undoing a multiplication by b / 255; row 0
  // is all zero.
  std::uint8_t rcp[256][256];
};

constexpr MergeTables BuildMergeTables() {
  MergeTables t{};
  for (std::uint32_t a = 0; a < 256; ++a)
    for (std::uint32_t b = 0; b < 256; ++b) {
      t.mul[b][a] = static_cast<std::uint8_t>(RoundDiv(a * b, 255));
      t.rcp[b][a] = b == 0 ? 0 : static_cast<std::uint8_t>(RoundDiv(a * 255, b) & 0xFF);
    }
  return t;
}

// Built by the compiler; the two tables together take 128 KiB.
constexpr MergeTables kTables = BuildMergeTables();

}  // namespace

const std::uint8_t (&MulTable)[256][256] = kTables.mul;
const std::uint8_t (&RcpTable)[256][256] = kTables.rcp;

// Converts a colour laid out as 0x00BBGGRR into opaque ARGB by swapping the red and blue bytes.
TColor32 Color32(std::int32_t winColor) {
  std::uint32_t c = static_cast<std::uint32_t>(winColor);
  // Negative values select a system colour by their low byte alone.
  if (winColor < 0) {
    // The few system colours anyone asks for; the rest read as the window text colour (black).
    static constexpr std::uint32_t kSystem[31] = {
        0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
        0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
        0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
        0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xD77800, 0xC8D0D4};
    const std::uint32_t index = c & 0xFF;
    c = index < 31 ? kSystem[index] : 0;
  }
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// ---------------------------------------------------------------- the two channel arithmetics
// Plain: each side weighted and rounded on its own, the background by 255 - w.
static inline TColor32 PlainMix(TColor32 x, TColor32 y, TColor32 w) {
  // Each product is rounded by adding 0x80 per channel before the shift; red/blue and alpha/green
  // are each handled as two 16-bit lanes in one word.
  const TColor32 v = 255 - w;
  const TColor32 xrb = ((((x & 0x00FF00FF) * w) + 0x00800080) >> 8) & 0x00FF00FF;
  // For alpha and green the shift by 8 is folded into the mask, because the high byte of each
  // 16-bit lane is already the result in place.
  const TColor32 xag = ((((x >> 8) & 0x00FF00FF) * w) + 0x00800080) & 0xFF00FF00;
  const TColor32 yrb = ((((y & 0x00FF00FF) * v) + 0x00800080) >> 8) & 0x00FF00FF;
  const TColor32 yag = ((((y >> 8) & 0x00FF00FF) * v) + 0x00800080) & 0xFF00FF00;
  return (xrb | xag) + (yrb | yag);
}

// MMX: (y * 256 + (x - y) * w + 128) >> 8 equals (x * w + y * (256 - w) + 128) >> 8, whose terms
// are never negative and stay below 65536, so two channels share one 32-bit multiply.
static inline TColor32 LaneMix(TColor32 x, TColor32 y, TColor32 w) {
  // With v = 256 - w, w = 0 yields y exactly; CombineReg never passes 255 or more, because it
  // returns x for those.
  const TColor32 v = 256 - w;
  const TColor32 rb = ((((x & 0x00FF00FF) * w) + ((y & 0x00FF00FF) * v) + 0x00800080) >> 8) & 0x00FF00FF;
  const TColor32 ag = ((((x >> 8) & 0x00FF00FF) * w) + (((y >> 8) & 0x00FF00FF) * v) + 0x00800080) & 0xFF00FF00;
  return rb | ag;
}

namespace {

// The combine and blend routines over one arithmetic: the same weights and shortcuts for both.
template <TColor32 (*Mix)(TColor32, TColor32, TColor32)>
struct BlendFamily {
  static TColor32 CombineReg(TColor32 x, TColor32 y, TColor32 w) {
    // The shortcuts return exact x or y at the ends, so Mix only sees weights 1..254.
    if (w == 0) return y;
    if (w >= 255) return x;
    return Mix(x, y, w);
  }
  // w = 0 skips the store entirely.
  static void CombineMem(TColor32 f, TColor32& b, TColor32 w) {
    if (w == 0) return;
    b = CombineReg(f, b, w);
  }
  static void CombineLine(const TColor32* src, TColor32* dst, std::int32_t count, TColor32 w) {
    if (w == 0) return;
    if (w >= 255) {
      for (std::int32_t i = 0; i < count; ++i) dst[i] = src[i];
      return;
    }
    for (std::int32_t i = 0; i < count; ++i) dst[i] = Mix(src[i], dst[i], w);
  }
  static TColor32 BlendReg(TColor32 f, TColor32 b) {
    const TColor32 fa = f >> 24;
    // Fully transparent or opaque foregrounds skip the arithmetic; otherwise the foreground alpha
    // is the weight, so the alpha byte is mixed like the colour bytes.
    if (fa == 0) return b;
    if (fa == 255) return f;
    return Mix(f, b, fa);
  }
  static void BlendMem(TColor32 f, TColor32& b) { b = BlendReg(f, b); }
  // No shortcut at w = 255: the master alpha scales even an opaque pixel by the arithmetic.
  static TColor32 BlendRegEx(TColor32 f, TColor32 b, TColor32 m) {
    const TColor32 fa = f >> 24;
    // The master alpha scales the foreground alpha, e.g. m 127 and fa 200 give 128 * 200 >> 8 =
    // 100, while m 255 keeps fa.
    const TColor32 w = ((m + 1) * fa) >> 8;
    if (fa == 0 || w == 0) return b;
    return Mix(f, b, w);
  }
  static void BlendMemEx(TColor32 f, TColor32& b, TColor32 m) { b = BlendRegEx(f, b, m); }
  static void BlendLine(const TColor32* src, TColor32* dst, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) dst[i] = BlendReg(src[i], dst[i]);
  }
  static void BlendLineEx(const TColor32* src, TColor32* dst, std::int32_t count, TColor32 m) {
    for (std::int32_t i = 0; i < count; ++i) dst[i] = BlendRegEx(src[i], dst[i], m);
  }
};

using Plain = BlendFamily<PlainMix>;
using Mmx = BlendFamily<LaneMix>;

}  // namespace

// Named entry points for each arithmetic, used as pointer targets.
TColor32 CombineReg_Plain(TColor32 x, TColor32 y, TColor32 w) { return Plain::CombineReg(x, y, w); }
TColor32 BlendReg_Plain(TColor32 f, TColor32 b) { return Plain::BlendReg(f, b); }
TColor32 BlendRegEx_Plain(TColor32 f, TColor32 b, TColor32 m) { return Plain::BlendRegEx(f, b, m); }
TColor32 CombineReg_Mmx(TColor32 x, TColor32 y, TColor32 w) { return Mmx::CombineReg(x, y, w); }
void CombineLine_Mmx(const TColor32* src, TColor32* dst, std::int32_t count, TColor32 w) {
  Mmx::CombineLine(src, dst, count, w);
}
TColor32 BlendReg_Mmx(TColor32 f, TColor32 b) { return Mmx::BlendReg(f, b); }
TColor32 BlendRegEx_Mmx(TColor32 f, TColor32 b, TColor32 m) { return Mmx::BlendRegEx(f, b, m); }
void BlendLine_Mmx(const TColor32* src, TColor32* dst, std::int32_t count) { Mmx::BlendLine(src, dst, count); }
void BlendLineEx_Mmx(const TColor32* src, TColor32* dst, std::int32_t count, TColor32 m) {
  Mmx::BlendLineEx(src, dst, count, m);
}

// ---------------------------------------------------------------- merge (one form)
TBlendReg BlendReg = BlendReg_Mmx;
// Forward declaration so that MergeLine can point at the table merge before its definition.
static void MergeLine_Table(const TColor32* src, TColor32* dst, std::int32_t count);
TBlendLine MergeLine = MergeLine_Table;

// Composes f over b when both carry alpha; the result is not premultiplied and its alpha is fa +
// ba - fa * ba / 255.
static TColor32 MergeReg_Table(TColor32 f, TColor32 b) {
  const TColor32 fa = f >> 24;
  if (fa == 0) return b;
  const TColor32 ba = b >> 24;
  // Opaque background: an ordinary blend, with the result forced opaque.
  if (ba == 255) return BlendReg(f, b) | 0xFF000000u;
  // Opaque foreground or empty background: f is returned as it is.
  if (fa == 255 || ba == 0) return f;
  // Example: fa = ba = 128 gives mul 64 and a result alpha of 192.
  const TColor32 ra = fa + ba - kTables.mul[fa][ba];
  const std::uint8_t* mulF = kTables.mul[fa];
  const std::uint8_t* mulB = kTables.mul[ba];
  const std::uint8_t* rcp = kTables.rcp[ra];
  TColor32 result = ra << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::int32_t fc = static_cast<std::int32_t>((f >> shift) & 0xFF);
    // Per channel, the background colour is scaled by its alpha and moved toward the foreground by
    // fa / 255 of the difference. The result is then divided by the result alpha through rcp.
    const std::int32_t bp = mulB[(b >> shift) & 0xFF];
    const std::int32_t d = fc - bp;
    // The difference is split by sign because the tables take only non-negative indices.
    const std::int32_t v = d >= 0 ? bp + mulF[d] : bp - mulF[-d];
    result |= TColor32(rcp[v]) << shift;
  }
  return result;
}

static void MergeMem_Table(TColor32 f, TColor32& b) { b = MergeReg_Table(f, b); }

static TColor32 MergeRegEx_Table(TColor32 f, TColor32 b, TColor32 m) {
  // The master alpha multiplies the foreground alpha before the ordinary merge.
  const TColor32 fa = kTables.mul[f >> 24][m & 0xFF];
  return MergeReg_Table((f & 0x00FFFFFFu) | (fa << 24), b);
}

static void MergeMemEx_Table(TColor32 f, TColor32& b, TColor32 m) { b = MergeRegEx_Table(f, b, m); }

static void MergeLine_Table(const TColor32* src, TColor32* dst, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) dst[i] = MergeReg_Table(src[i], dst[i]);
}

static void MergeLineEx_Table(const TColor32* src, TColor32* dst, std::int32_t count, TColor32 m) {
  // a master alpha of 255 leaves every alpha as it is: the plain merge (and its wide form)
  if (m >= 255) {
    // Goes through the MergeLine pointer, so any installed wide routine is used.
    MergeLine(src, dst, count);
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) dst[i] = MergeRegEx_Table(src[i], dst[i], m);
}

// ---------------------------------------------------------------- colour arithmetic
template <typename Op>
static inline TColor32 PerChannel(TColor32 c1, TColor32 c2, Op op) {
  TColor32 r = 0;
  // All four bytes, alpha included, get the same operation and are clamped to 0..255.
  for (int s = 0; s < 32; s += 8) {
    const std::int32_t a = static_cast<std::int32_t>((c1 >> s) & 0xFF);
    const std::int32_t b = static_cast<std::int32_t>((c2 >> s) & 0xFF);
    std::int32_t v = op(a, b);
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    r |= TColor32(v) << s;
  }
  return r;
}

static TColor32 ColorAdd_(TColor32 c1, TColor32 c2) { return PerChannel(c1, c2, [](int a, int b) { return a + b; }); }
static TColor32 ColorSub_(TColor32 c1, TColor32 c2) { return PerChannel(c1, c2, [](int a, int b) { return a - b; }); }
static TColor32 ColorDiv_(TColor32 c1, TColor32 c2) {
  // A zero first channel gives 255 instead of dividing by zero; otherwise the result is second *
  // 256 / first.
  return PerChannel(c1, c2, [](int a, int b) { return a == 0 ? 255 : (b * 256) / a; });
}
static TColor32 ColorModulate_(TColor32 c1, TColor32 c2) {
  // The product is scaled by 1/256, so 255 * 255 gives 254.
  return PerChannel(c1, c2, [](int a, int b) { return (a * b) >> 8; });
}
static TColor32 ColorMax_(TColor32 c1, TColor32 c2) { return PerChannel(c1, c2, [](int a, int b) { return a > b ? a : b; }); }
static TColor32 ColorMin_(TColor32 c1, TColor32 c2) { return PerChannel(c1, c2, [](int a, int b) { return a < b ? a : b; }); }
static TColor32 ColorDifference_(TColor32 c1, TColor32 c2) {
  return PerChannel(c1, c2, [](int a, int b) { return a > b ? a - b : b - a; });
}
static TColor32 ColorExclusion_(TColor32 c1, TColor32 c2) {
  // a + b - a * b / 128, e.g. 255 and 255 give 510 - 508 = 2.
  return PerChannel(c1, c2, [](int a, int b) { return a + b - ((a * b) >> 7); });
}
TColor32 ColorAverage_Plain(TColor32 c1, TColor32 c2) {
  // Per-byte average with no carry between bytes, rounded down: 1 and 2 give 1.
  return (c1 & c2) + (((c1 ^ c2) & 0xFEFEFEFEu) >> 1);
}
TColor32 ColorAverage_Mmx(TColor32 c1, TColor32 c2) {
  // The same average rounded up: 1 and 2 give 2.
  return (c1 | c2) - (((c1 ^ c2) & 0xFEFEFEFEu) >> 1);
}
static TColor32 ColorScale_(TColor32 c, TColor32 w) {
  TColor32 r = 0;
  for (int s = 0; s < 32; s += 8) {
    // Only the low byte of w counts, and each channel is multiplied by w / 256.
    TColor32 v = (((c >> s) & 0xFF) * (w & 0xFF)) >> 8;
    r |= (v > 255 ? 255 : v) << s;
  }
  return r;
}

// ---------------------------------------------------------------- routine pointers
TCombineReg CombineReg = CombineReg_Mmx;
TCombineMem CombineMem = Mmx::CombineMem;
TCombineLine CombineLine = CombineLine_Mmx;
TBlendMem BlendMem = Mmx::BlendMem;
TBlendRegEx BlendRegEx = BlendRegEx_Mmx;
TBlendMemEx BlendMemEx = Mmx::BlendMemEx;
TBlendLine BlendLine = BlendLine_Mmx;
TBlendLineEx BlendLineEx = BlendLineEx_Mmx;
TBlendReg MergeReg = MergeReg_Table;
TBlendMem MergeMem = MergeMem_Table;
TBlendRegEx MergeRegEx = MergeRegEx_Table;
TBlendMemEx MergeMemEx = MergeMemEx_Table;
TBlendLineEx MergeLineEx = MergeLineEx_Table;
TColorOp ColorAdd = ColorAdd_, ColorSub = ColorSub_, ColorDiv = ColorDiv_, ColorModulate = ColorModulate_,
         ColorMax = ColorMax_, ColorMin = ColorMin_, ColorDifference = ColorDifference_,
         ColorAverage = ColorAverage_Mmx, ColorExclusion = ColorExclusion_;
TColor32 (*ColorScale)(TColor32 c, TColor32 w) = ColorScale_;

// Index 0 blends and index 1 merges; InstallBlend rewrites the entries that depend on the level.
TBlendReg BLEND_REG[2] = {BlendReg_Mmx, MergeReg_Table};
TBlendMem BLEND_MEM[2] = {Mmx::BlendMem, MergeMem_Table};
TBlendRegEx BLEND_REG_EX[2] = {BlendRegEx_Mmx, MergeRegEx_Table};
TBlendMemEx BLEND_MEM_EX[2] = {Mmx::BlendMemEx, MergeMemEx_Table};
TBlendLine BLEND_LINE[2] = {BlendLine_Mmx, MergeLine_Table};
TBlendLineEx BLEND_LINE_EX[2] = {BlendLineEx_Mmx, MergeLineEx_Table};

// Set by InstallBlend; false only for the plain level.
bool MMXActive = true;

namespace {

void InstallBlend(TRoutineLevel level) {
  MMXActive = level != TRoutineLevel::Plain;
  // Plain level: every blend and combine pointer goes to the plain arithmetic, and the merge line
  // stays on the table form.
  if (level == TRoutineLevel::Plain) {
    CombineReg = CombineReg_Plain;
    CombineMem = Plain::CombineMem;
    CombineLine = Plain::CombineLine;
    BlendReg = BlendReg_Plain;
    BlendMem = Plain::BlendMem;
    BlendRegEx = BlendRegEx_Plain;
    BlendMemEx = Plain::BlendMemEx;
    BlendLine = Plain::BlendLine;
    BlendLineEx = Plain::BlendLineEx;
    ColorAverage = ColorAverage_Plain;
    MergeLine = MergeLine_Table;
  } else {
    CombineReg = CombineReg_Mmx;
    CombineMem = Mmx::CombineMem;
    BlendReg = BlendReg_Mmx;
    BlendMem = Mmx::BlendMem;
    BlendRegEx = BlendRegEx_Mmx;
    BlendMemEx = Mmx::BlendMemEx;
    ColorAverage = ColorAverage_Mmx;
    // Wide line routines use SSE2, or AVX2 for line blends and merges where HasAvx2Blend reports
    // support.
    if (level == TRoutineLevel::Sse2) {
      CombineLine = CombineLine_Sse2;
      BlendLine = HasAvx2Blend() ? BlendLine_Avx2 : BlendLine_Sse2;
      BlendLineEx = BlendLineEx_Sse2;
      MergeLine = HasAvx2Blend() ? MergeLine_Avx2 : MergeLine_Sse2;
    } else {
      CombineLine = CombineLine_Mmx;
      BlendLine = BlendLine_Mmx;
      BlendLineEx = BlendLineEx_Mmx;
      MergeLine = MergeLine_Table;
    }
  }
  // The arrays copy the pointers after they change, so lookups through them follow the level;
  // among the merge entries only BLEND_LINE[1] varies.
  BLEND_REG[0] = BlendReg;
  BLEND_MEM[0] = BlendMem;
  BLEND_REG_EX[0] = BlendRegEx;
  BLEND_MEM_EX[0] = BlendMemEx;
  BLEND_LINE[0] = BlendLine;
  BLEND_LINE_EX[0] = BlendLineEx;
  BLEND_LINE[1] = MergeLine;
}

// The comma expression runs the registration during static initialisation.
const bool blendRegistered = (RegisterRoutineInstaller(InstallBlend), true);

}  // namespace

// Used by the SSE2 merge line for pixels it does not take four at a time.
TColor32 MergeRegScalar(TColor32 f, TColor32 b) { return MergeReg_Table(f, b); }

}  // namespace kalvora::raster
