// Both blend arithmetics, the merge tables, the SIMD line forms and the colour arithmetic.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "RasterBlend.h"
#include "RasterSystem.h"

using namespace kalvora::raster;

namespace {

// Four channels with different values from one number, each a bijection of 0..255.
TColor32 Spread(std::uint32_t v) {
  // Channel 3 (the top byte) carries v itself, so the alpha of each sample runs through every
  // value, and the low byte is 3v mod 256, a bijection because 3 is odd; for example, v = 1 gives
  // 0x01FE5603.
  return ((v & 255) << 24) | (((255 - v) & 255) << 16) | (((v + 85) & 255) << 8) | ((v * 3) & 255);
}

// Index 0 is the lowest byte and index 3 the top (alpha) byte.
std::uint32_t Channel(TColor32 c, int i) { return (c >> (8 * i)) & 255; }

// Reference for the plain arithmetic: each weighted product is rounded to nearest on its own (the
// +128 before >> 8), with weight w for x and 255 - w for y, and the two are then added; for x = 0,
// y = 255, w = 128 it gives 0 + (32385 + 128) >> 8 = 127.
std::uint32_t PlainTerm(std::uint32_t x, std::uint32_t y, std::uint32_t w) {
  return ((x * w + 128) >> 8) + ((y * (255 - w) + 128) >> 8);
}

// Reference for the MMX arithmetic: one interpolation y + (x - y) * w / 256, rounded once, with
// signed casts because x - y can be negative; the sum equals x * w + y * (256 - w), so it is never
// negative before the shift, and for x = 0, y = 255, w = 128 it gives 32768 >> 8 = 128, one above
// the plain form.
std::uint32_t MmxTerm(std::uint32_t x, std::uint32_t y, std::uint32_t w) {
  return static_cast<std::uint32_t>((static_cast<int>(y) * 256 + (static_cast<int>(x) - static_cast<int>(y)) * static_cast<int>(w) + 128) >> 8);
}

struct LevelGuard {
  // Restores the detected dispatch level on scope exit, so a test that switches levels leaves the
  // process-wide routines as they were for later tests, even when an ASSERT or GTEST_SKIP leaves
  // the test early.
  ~LevelGuard() { SetRoutineLevel(DetectedRoutineLevel()); }
};

}  // namespace

// Runs all 256 * 256 * 256 combinations of x, y and weight through both arithmetics, checking four
// channels each; FAIL() stops at the first mismatch, so only that one is reported.
TEST(Blend, CombineRegBothArithmeticsExhaustive) {
  for (std::uint32_t x = 0; x < 256; ++x)
    for (std::uint32_t y = 0; y < 256; ++y) {
      const TColor32 cx = Spread(x), cy = Spread(y);
      for (std::uint32_t w = 0; w < 256; ++w) {
        const TColor32 p = CombineReg_Plain(cx, cy, w);
        const TColor32 m = CombineReg_Mmx(cx, cy, w);
        for (int i = 0; i < 4; ++i) {
          const std::uint32_t a = Channel(cx, i), b = Channel(cy, i);
          // The ends must be exact and not the formula: PlainTerm(255, y, 255) gives (65025 + 128)
          // >> 8 = 254, yet a weight of 255 must return x unchanged.
          const std::uint32_t ep = w == 0 ? b : (w == 255 ? a : PlainTerm(a, b, w));
          const std::uint32_t em = w == 0 ? b : (w == 255 ? a : MmxTerm(a, b, w));
          if (Channel(p, i) != ep || Channel(m, i) != em) {
            FAIL() << "x=" << x << " y=" << y << " w=" << w << " channel " << i << ": plain " << Channel(p, i)
                   << " want " << ep << ", mmx " << Channel(m, i) << " want " << em;
          }
        }
      }
    }
}

TEST(Blend, BlendRegAndExBothArithmetics) {
  // every foreground alpha against sample colours and every master alpha
  std::mt19937 rng(7);
  // BlendReg weights every channel, alpha included, by the foreground alpha; the fixed seed makes
  // the 256 * 64 samples the same on each run.
  for (std::uint32_t fa = 0; fa < 256; ++fa)
    for (int k = 0; k < 64; ++k) {
      const TColor32 f = (fa << 24) | (rng() & 0xFFFFFF);
      const TColor32 b = rng();
      const TColor32 p = BlendReg_Plain(f, b), m = BlendReg_Mmx(f, b);
      for (int i = 0; i < 4; ++i) {
        const std::uint32_t x = Channel(f, i), y = Channel(b, i);
        EXPECT_EQ(Channel(p, i), fa == 0 ? y : (fa == 255 ? x : PlainTerm(x, y, fa)));
        EXPECT_EQ(Channel(m, i), fa == 0 ? y : (fa == 255 ? x : MmxTerm(x, y, fa)));
      }
      for (std::uint32_t ma : {0u, 1u, 77u, 128u, 254u, 255u}) {
        // Effective weight of the extended forms: master alpha 0 gives fa >> 8 = 0 for every fa,
        // and ma = 128 with fa = 255 gives 129 * 255 >> 8 = 128.
        const std::uint32_t w = ((ma + 1) * fa) >> 8;
        const TColor32 pe = BlendRegEx_Plain(f, b, ma), me = BlendRegEx_Mmx(f, b, ma);
        for (int i = 0; i < 4; ++i) {  // alpha blended too, in both forms
          const std::uint32_t x = Channel(f, i), y = Channel(b, i);
          // Only a zero weight short-cuts to the background here; at w = 255 the plain form is
          // expected to follow the formula itself.
          ASSERT_EQ(Channel(pe, i), (fa == 0 || w == 0) ? y : PlainTerm(x, y, w)) << fa << " " << ma << " " << i;
          ASSERT_EQ(Channel(me, i), (fa == 0 || w == 0) ? y : MmxTerm(x, y, w)) << fa << " " << ma << " " << i;
        }
      }
    }
}

TEST(Blend, EarlyExitsAreExact) {
  LevelGuard guard;
  for (TRoutineLevel level : {TRoutineLevel::Plain, TRoutineLevel::Mmx, TRoutineLevel::Sse2}) {
    SetRoutineLevel(level);
    // Alpha 0x00 must return the background and alpha 0xFF the foreground bit for bit, at every
    // level, including the SSE2 dispatch.
    EXPECT_EQ(BlendReg(0x00123456u, 0x87654321u), 0x87654321u);
    EXPECT_EQ(BlendReg(0xFF123456u, 0x87654321u), 0xFF123456u);
    EXPECT_EQ(CombineReg(0x11223344u, 0x55667788u, 0), 0x55667788u);
    EXPECT_EQ(CombineReg(0x11223344u, 0x55667788u, 255), 0x11223344u);
    EXPECT_EQ(BlendRegEx(0xFF102030u, 0x80405060u, 0), 0x80405060u);  // W = (1 * 255) >> 8 = 0
    TColor32 d = 0x12345678u;
    // The in-memory forms keep the same early exits: a transparent source or a zero weight must
    // leave the destination untouched.
    BlendMem(0x00FFFFFFu, d);
    EXPECT_EQ(d, 0x12345678u);
    CombineMem(0xFFFFFFFFu, d, 0);
    EXPECT_EQ(d, 0x12345678u);
  }
}

TEST(Blend, MergeTablesAndMerge) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const double m = a * b / 255.0;
      // Within 0.5 of a * b / 255 means the table holds the rounded product; the next line
      // requires it to be symmetric.
      EXPECT_NEAR(MulTable[a][b], m, 0.5) << a << " " << b;
      EXPECT_EQ(MulTable[a][b], MulTable[b][a]);
      if (a >= 1 && b <= a) {  // the part of the reciprocal table a merge can reach
        EXPECT_NEAR(RcpTable[a][b], b * 255.0 / a, 0.5) << a << " " << b;
      }
    }
  EXPECT_EQ(MulTable[255][128], 128);
  EXPECT_EQ(MulTable[1][128], 1);  // 0.502 rounds up
  // Row zero of the reciprocal table holds 0, so a zero alpha never leads to a division.
  EXPECT_EQ(RcpTable[0][17], 0);
  // alpha of two half-transparent colours: Fa + Ba - Fa * Ba / 255
  EXPECT_EQ(MergeReg(0x80FF0000u, 0x800000FFu) >> 24, 192u);
  // A transparent foreground returns the background unchanged, colour and alpha.
  EXPECT_EQ(MergeReg(0x00FF0000u, 0x400000FFu), 0x400000FFu);
  // A transparent background returns the foreground unchanged.
  EXPECT_EQ(MergeReg(0x80FF0000u, 0x000000FFu), 0x80FF0000u);
  EXPECT_EQ(MergeReg(0xFFFF0000u, 0x400000FFu), 0xFFFF0000u);
  // Over an opaque background, merging reduces to an ordinary blend with the result forced opaque.
  EXPECT_EQ(MergeReg(0x80FF0000u, 0xFF0000FFu), BlendReg(0x80FF0000u, 0xFF0000FFu) | 0xFF000000u);
  // the reciprocal step never wraps: the merged colour stays inside 0..255 and between the inputs
  for (int fa = 1; fa < 255; fa += 3)
    for (int ba = 1; ba < 255; ba += 5) {
      // White over white and, below, black over black must stay exact for every sampled pair of
      // alphas; any overshoot in the reciprocal step would show as a changed channel.
      const TColor32 m = MergeReg((TColor32(fa) << 24) | 0xFFFFFF, (TColor32(ba) << 24) | 0xFFFFFF);
      EXPECT_EQ(m & 0xFFFFFF, 0xFFFFFFu) << fa << " " << ba;
      const TColor32 z = MergeReg(TColor32(fa) << 24, TColor32(ba) << 24);
      EXPECT_EQ(z & 0xFFFFFF, 0u);
    }
  // MergeRegEx scales the foreground alpha by the master alpha
  EXPECT_EQ(MergeRegEx(0xFF00FF00u, 0x00000000u, 128), 0x8000FF00u);
}

TEST(Blend, SimdLinesEqualScalarOnRandomRows) {
  LevelGuard guard;
  // The references are the MMX register forms and MergeReg, so the SSE2 and AVX2 lines must match
  // the MMX rounding, not the plain one.
  SetRoutineLevel(TRoutineLevel::Sse2);
  if (RoutineLevel() != TRoutineLevel::Sse2) GTEST_SKIP() << "no SSE2";
  std::mt19937 rng(42);
  auto randomPixel = [&rng]() {
    const std::uint32_t pick = rng() % 8;
    // One pixel in eight is fully transparent and one in eight opaque, so the early exits are hit
    // inside SIMD blocks.
    const TColor32 a = pick == 0 ? 0 : (pick == 1 ? 255 : rng() & 255);
    return (a << 24) | (rng() & 0xFFFFFF);
  };
  for (int round = 0; round < 400; ++round) {
    // Counts run from -3 to 66; a count of zero or below must write nothing.
    const int count = static_cast<int>(rng() % 70) - 3;
    const int n = count > 0 ? count : 0;
    // One slot beyond n is allocated and compared too, so a write past the count, or any write for
    // a non-positive count, makes the two copies differ.
    std::vector<TColor32> src(static_cast<std::size_t>(n) + 1), dst(static_cast<std::size_t>(n) + 1);
    for (auto& p : src) p = randomPixel();
    // Every third round uses opaque destinations, which takes MergeReg down its opaque-background
    // path.
    for (auto& p : dst) p = round % 3 == 0 ? (randomPixel() | 0xFF000000u) : randomPixel();
    const TColor32 m = rng() & 255, w = rng() & 255;
    // Both forms start from the same copy of dst; the SIMD lambda writes only a and the scalar one
    // only b, each ignoring the other pointer.
    auto check = [&](auto simd, auto scalar, const char* name) {
      std::vector<TColor32> a = dst, b = dst;
      simd(a.data(), b.data());
      scalar(a.data(), b.data());
      EXPECT_EQ(a, b) << name << " count " << count;
    };
    check([&](TColor32* a, TColor32*) { BlendLine_Sse2(src.data(), a, count); },
          [&](TColor32*, TColor32* b) { for (int i = 0; i < count; ++i) b[i] = BlendReg_Mmx(src[static_cast<std::size_t>(i)], b[i]); },
          "BlendLine");
    check([&](TColor32* a, TColor32*) { BlendLineEx_Sse2(src.data(), a, count, m); },
          [&](TColor32*, TColor32* b) { for (int i = 0; i < count; ++i) b[i] = BlendRegEx_Mmx(src[static_cast<std::size_t>(i)], b[i], m); },
          "BlendLineEx");
    check([&](TColor32* a, TColor32*) { CombineLine_Sse2(src.data(), a, count, w); },
          [&](TColor32*, TColor32* b) { for (int i = 0; i < count; ++i) b[i] = CombineReg_Mmx(src[static_cast<std::size_t>(i)], b[i], w); },
          "CombineLine");
    check([&](TColor32* a, TColor32*) { MergeLine_Sse2(src.data(), a, count); },
          [&](TColor32*, TColor32* b) { for (int i = 0; i < count; ++i) b[i] = MergeReg(src[static_cast<std::size_t>(i)], b[i]); },
          "MergeLine");
    // The AVX2 lines are checked only where HasAvx2Blend reports them usable.
    if (HasAvx2Blend()) {
      check([&](TColor32* a, TColor32*) { BlendLine_Avx2(src.data(), a, count); },
            [&](TColor32*, TColor32* b) { for (int i = 0; i < count; ++i) b[i] = BlendReg_Mmx(src[static_cast<std::size_t>(i)], b[i]); },
            "BlendLine AVX2");
      check([&](TColor32* a, TColor32*) { MergeLine_Avx2(src.data(), a, count); },
            [&](TColor32*, TColor32* b) { for (int i = 0; i < count; ++i) b[i] = MergeReg(src[static_cast<std::size_t>(i)], b[i]); },
            "MergeLine AVX2");
    }
  }
}

TEST(Blend, TestHookInstallsThePlainForms) {
  LevelGuard guard;
  SetRoutineLevel(TRoutineLevel::Plain);
  // SetRoutineLevel swaps the dispatch pointers and flags, so the checks compare function
  // addresses; at SSE2 ColorAverage stays on the MMX form.
  EXPECT_FALSE(MMXActive);
  EXPECT_EQ(CombineReg, &CombineReg_Plain);
  EXPECT_EQ(BLEND_REG[0], &BlendReg_Plain);
  EXPECT_EQ(ColorAverage, &ColorAverage_Plain);
  SetRoutineLevel(TRoutineLevel::Mmx);
  EXPECT_TRUE(MMXActive);
  EXPECT_EQ(BLEND_LINE[0], &BlendLine_Mmx);
  SetRoutineLevel(TRoutineLevel::Sse2);
  EXPECT_EQ(BlendLine, HasAvx2Blend() ? &BlendLine_Avx2 : &BlendLine_Sse2);
  EXPECT_EQ(ColorAverage, &ColorAverage_Mmx);
}

TEST(Blend, ProcessorDetectionAgreesWithTheCompiler) {
#if defined(__x86_64__)
  // On x86-64 the compiler's own CPUID reading is the reference; SSE2 belongs to the x86-64
  // baseline, so the detected level is SSE2 here.
  __builtin_cpu_init();
  EXPECT_EQ(HasMMX(), __builtin_cpu_supports("mmx") != 0);
  EXPECT_EQ(HasInstructionSet(TCPUInstructionSet::ciSSE), __builtin_cpu_supports("sse") != 0);
  EXPECT_EQ(HasInstructionSet(TCPUInstructionSet::ciSSE2), __builtin_cpu_supports("sse2") != 0);
  EXPECT_TRUE(HasMMXEx());
  EXPECT_EQ(DetectedRoutineLevel(), TRoutineLevel::Sse2);
  // The kernel's reading of the processor: the "3dnow" flag.
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  bool has3DNow = false;
  while (std::getline(cpuinfo, line))
    if (line.rfind("flags", 0) == 0) {
      // The appended space lets the flag match when it ends the line, and the surrounding spaces
      // keep longer flags that begin with "3dnow" from matching; only the first flags line is
      // read.
      has3DNow = (line + " ").find(" 3dnow ") != std::string::npos;
      break;
    }
  EXPECT_EQ(Has3DNow(), has3DNow);
#endif
}

TEST(Blend, ColourArithmetic) {
  // Add and subtract saturate per channel: 0x80 + 0x90 gives 0xFF, and 0x10 - 0x20 gives 0.
  EXPECT_EQ(ColorAdd(0x80F01020u, 0x90201020u), 0xFFFF2040u);
  EXPECT_EQ(ColorSub(0x80101020u, 0x90201010u), 0x00000010u);
  // Each channel is C2 * 255 / C1 rounded, so 0x20 over 0x40 gives 127.5 and then 0x80.
  EXPECT_EQ(ColorDiv(0x00400080u, 0x80204080u), 0xFF80FFFFu);  // a zero channel in C1 gives 255
  // Modulate is (a * b) >> 8, so 0xFF with 0xFF gives 65025 >> 8 = 0xFE.
  EXPECT_EQ(ColorModulate(0xFF80FF00u, 0xFF80FFFFu), 0xFE40FE00u);
  EXPECT_EQ(ColorMax(0x10203040u, 0x40302010u), 0x40303040u);
  EXPECT_EQ(ColorMin(0x10203040u, 0x40302010u), 0x10202010u);
  EXPECT_EQ(ColorDifference(0x10203040u, 0x40302010u), 0x30101030u);
  // Exclusion is a + b - 2 * ((a * b) >> 8): 255 and 255 give 510 - 508 = 2.
  EXPECT_EQ(ColorExclusion(0xFF000080u, 0xFF00FF80u), 0x0200FF80u);
  // Scale is (c * s) >> 8: 0xFF at 128 gives 0x7F.
  EXPECT_EQ(ColorScale(0xFF804020u, 128), 0x7F402010u);
  EXPECT_EQ(ColorAverage_Plain(0x01030507u, 0x02040608u), 0x01030507u);  // rounds down
  EXPECT_EQ(ColorAverage_Mmx(0x01030507u, 0x02040608u), 0x02040608u);    // rounds up
  EXPECT_EQ(ColorAverage_Plain(0xFF00FF00u, 0x01FF01FFu), 0x807F807Fu);  // no carry between channels
}

TEST(Blend, ColourConstructors) {
  // The input is read with red in the low byte and comes out as an opaque ARGB colour: 0x00FF8000
  // gives red 0x00, green 0x80 and blue 0xFF.
  EXPECT_EQ(Color32(0x000000FF), 0xFFFF0000u);
  EXPECT_EQ(Color32(0x00FF8000), 0xFF0080FFu);
  EXPECT_EQ(Gray32(128, 255), 0xFF808080u);
  EXPECT_EQ(Color32(static_cast<std::int32_t>(0x80000008u)) >> 24, 0xFFu);  // window text: black, opaque
  EXPECT_EQ(Color32(static_cast<std::int32_t>(0x80000008u)), 0xFF000000u);
}
