/*
 * Defines the filter kernels, the name-keyed factory lists for kernels and resamplers, and a
 * resampler that convolves a 32-bit bitmap with the selected kernel. Each kernel maps a distance
 * from the sample point to a weight and reports changes to its parameters to an observer through
 * Changed. TKernelResampler owns its kernel and turns its weights into integers that sum to 256
 * per axis. It does this either on each call or from a table built in PrepareSampling, and
 * GetSampleFloat applies the weights separably. Setters that alter the weights set radius_ to -1,
 * so the next sample rebuilds the prepared state.
 */
#include "Kernels.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "Rounding.h"
#include "Transfer.h"

namespace kalvora::raster {

namespace {

constexpr double kPi = std::numbers::pi;

// Normalised sinc, sin(pi x) / (pi x); x = 0 returns the limit 1 instead of dividing by zero.
double Sinc(double x) {
  if (x == 0) return 1.0;
  const double t = kPi * x;
  return std::sin(t) / t;
}

// Widths are accepted only when finite and within 0..256; setters ignore anything else, NaN
// included, so a kernel keeps its previous width.
bool UsableWidth(TFloat v) { return std::isfinite(v) && v >= 0 && v <= 256; }

}  // namespace

// ---------------------------------------------------------------- base
void TCustomKernel::Assign(const TCustomKernel& source) { (void)source; }

// Notification is optional: with no observer the change is silent.
void TCustomKernel::Changed() {
  if (Observer != nullptr) Observer->Changed();
}

// Only a real change of value notifies, so setting the same value again causes no rebuild
// downstream.
void TCustomKernel::SetParameter(TFloat& field, TFloat value) {
  if (field == value) return;
  field = value;
  Changed();
}

// ---------------------------------------------------------------- the kernels
TFloat TBoxKernel::Filter(TFloat x) { return (x >= -0.5f && x <= 0.5f) ? 1.0f : 0.0f; }

// Tent over [-1, 1): the weight falls linearly from 1 at 0 to 0 at either end, e.g. 0.25 at x =
// 0.75.
TFloat TLinearKernel::Filter(TFloat x) {
  if (x >= -1.0f && x < 0.0f) return 1.0f + x;
  if (x >= 0.0f && x < 1.0f) return 1.0f - x;
  return 0.0f;
}

// Raised cosine: 1 at x = 0, 0.5 at |x| = 0.5 and 0 from |x| = 1 on.
TFloat TCosineKernel::Filter(TFloat x) {
  if (std::fabs(x) < 1.0f) return static_cast<TFloat>((std::cos(kPi * x) + 1.0) / 2.0);
  return 0.0f;
}

// Cubic B-spline on |x| < 2: 2/3 at the centre and 1/6 at |x| = 1, never negative, so it smooths
// slightly but cannot overshoot.
TFloat TSplineKernel::Filter(TFloat value) {
  const double a = std::fabs(static_cast<double>(value));
  if (a < 1.0) return static_cast<TFloat>(0.5 * a * a * a - a * a + 2.0 / 3.0);
  if (a < 2.0) {
    const double t = 2.0 - a;
    return static_cast<TFloat>(t * t * t / 6.0);
  }
  return 0.0f;
}

// Piecewise cubic on |x| < 2, evaluated in double; the centre weight is 16/18, about 0.889, and
// the outer piece turns slightly negative, e.g. about -0.035 at |x| = 1.5.
TFloat TMitchellKernel::Filter(TFloat value) {
  const double a = std::fabs(static_cast<double>(value));
  const double x2 = a * a, x3 = x2 * a;
  if (a < 1.0) return static_cast<TFloat>((7.0 * x3 - 12.0 * x2 + 16.0 / 3.0) / 6.0);
  if (a < 2.0) return static_cast<TFloat>((-7.0 / 3.0 * x3 + 12.0 * x2 - 20.0 * a + 32.0 / 3.0) / 6.0);
  return 0.0f;
}

// Two-piece cubic with free parameter coeff_: the weight is 1 at 0 and 0 at |x| = 1 and 2 for any
// coeff_. On 1 < |x| < 2 the weight has the sign of coeff_, because x^3 - 5x^2 + 8x - 4 = (x -
// 1)(x - 2)^2 is never negative there.
TFloat TCubicKernel::Filter(TFloat value) {
  const double a = std::fabs(static_cast<double>(value));
  const double x2 = a * a, x3 = x2 * a, c = coeff_;
  if (a < 1.0) return static_cast<TFloat>((c + 2.0) * x3 - (c + 3.0) * x2 + 1.0);
  if (a < 2.0) return static_cast<TFloat>(c * (x3 - 5.0 * x2 + 8.0 * a - 4.0));
  return 0.0f;
}

// Copies coeff_ only from another cubic kernel; a source of any other class leaves this kernel
// unchanged.
void TCubicKernel::Assign(const TCustomKernel& source) {
  if (const auto* s = dynamic_cast<const TCubicKernel*>(&source)) SetCoeff(s->coeff_);
}

// Picks one of four cubic Hermite pieces by floor(x), so x in [-2, 2) is covered and everything
// else weighs 0; f is the fraction within the piece. t scales the tangents by tension_, and bias_
// splits them into c1 and c2. For example, tension_ 0 and bias_ 0 give c1 = c2 = 0.5 and d = 0.
TFloat THermiteKernel::Filter(TFloat value) {
  const double x = value;
  const double t = (1.0 - tension_) / 2.0;
  const double z = std::floor(x);
  const double f = x - z;
  const double f2 = f * f, f3 = f2 * f;
  const double p = -2.0 * f3 + 3.0 * f2;
  const double r = f3 - f2;
  const double q = f3 - 2.0 * f2 + f;
  const double c1 = (1.0 - bias_) * t;
  const double c2 = (1.0 + bias_) * t;
  const double d = c2 - c1;
  if (z == -2) return static_cast<TFloat>(r * c1);
  if (z == -1) return static_cast<TFloat>(q * c1 + p + d * r);
  if (z == 0) return static_cast<TFloat>(d * q + (1.0 - p) - r * c2);
  if (z == 1) return static_cast<TFloat>(-q * c2);
  return 0.0f;
}

// Copies bias, then tension, each through its own setter, so each may notify separately.
void THermiteKernel::Assign(const TCustomKernel& source) {
  if (const auto* s = dynamic_cast<const THermiteKernel*>(&source)) {
    SetBias(s->bias_);
    SetTension(s->tension_);
  }
}

// Zero at and beyond width_; inside it, sinc times the class's Window, both taken at |x|.
TFloat TWindowedSincKernel::Filter(TFloat value) {
  const double a = std::fabs(static_cast<double>(value));
  if (a < width_) return static_cast<TFloat>(Sinc(a) * Window(a));
  return 0.0f;
}

void TWindowedSincKernel::Assign(const TCustomKernel& source) {
  if (const auto* s = dynamic_cast<const TWindowedSincKernel*>(&source)) SetWidth(s->width_);
}

// An invalid width leaves width_ unchanged, without notice.
void TWindowedSincKernel::SetWidth(TFloat v) {
  if (UsableWidth(v)) SetParameter(width_, v);
}

// Lanczos window: sinc stretched to width_, falling to 0 at |x| = width_, where Filter cuts off
// anyway.
double TLanczosKernel::Window(double x) { return Sinc(x / width_); }

// Base-2 Gaussian: the window is 0.5 where x * x equals sigma_, e.g. sigma_ 4 halves the weight at
// |x| = 2.
double TGaussianKernel::Window(double x) { return std::pow(2.0, -x * x / sigma_); }

// Zero is refused because Window divides by sigma_; non-finite values are refused as well.
void TGaussianKernel::SetSigma(TFloat v) {
  if (v == 0 || !std::isfinite(v)) return;
  SetParameter(sigma_, v);
}

// Copies the width through the base class, then sigma_ only from another Gaussian kernel.
void TGaussianKernel::Assign(const TCustomKernel& source) {
  TWindowedSincKernel::Assign(source);
  if (const auto* s = dynamic_cast<const TGaussianKernel*>(&source)) SetSigma(s->sigma_);
}

// Blackman window over [0, width_]: 1 at 0 and 0.42 - 0.5 + 0.08 = 0 at |x| = width_.
double TBlackmanKernel::Window(double x) {
  const double t = kPi * x / width_;
  return 0.42 + 0.5 * std::cos(t) + 0.08 * std::cos(2.0 * t);
}

// Hann: 1 at 0, 0.5 at half the width, 0 at width_.
double THannKernel::Window(double x) { return 0.5 + 0.5 * std::cos(kPi * x / width_); }

// Hamming: 1 at 0 but 0.08 at width_, so the window alone does not zero the edge tap.
double THammingKernel::Window(double x) { return 0.54 + 0.46 * std::cos(kPi * x / width_); }

// sin(pi x) * coeff_ / sinh(pi coeff_ x), with the limit 1 at x = 0 handled first; a larger coeff_
// makes the weights decay faster.
TFloat TSinshKernel::Filter(TFloat value) {
  const double x = value;
  if (x == 0) return 1.0f;
  const double c = coeff_;
  return static_cast<TFloat>(std::sin(kPi * x) * c / std::sinh(kPi * c * x));
}

void TSinshKernel::SetWidth(TFloat v) {
  if (UsableWidth(v)) SetParameter(width_, v);
}

// Zero would make the expression 0/0 for every x, so it is refused, like non-finite values.
void TSinshKernel::SetCoeff(TFloat v) {
  if (v == 0 || !std::isfinite(v)) return;
  SetParameter(coeff_, v);
}

void TSinshKernel::Assign(const TCustomKernel& source) {
  if (const auto* s = dynamic_cast<const TSinshKernel*>(&source)) {
    SetWidth(s->width_);
    SetCoeff(s->coeff_);
  }
}

// ---------------------------------------------------------------- registries
const TClassList<TKernelFactory>& KernelList() {
  // Built once, on first use, as a function-local static; each factory returns a new kernel that
  // the caller owns, e.g. by handing it to SetKernel.
  static const TClassList<TKernelFactory> list = [] {
    TClassList<TKernelFactory> l;
    l.Add("TBoxKernel", [] { return static_cast<TCustomKernel*>(new TBoxKernel); });
    l.Add("TLinearKernel", [] { return static_cast<TCustomKernel*>(new TLinearKernel); });
    l.Add("TCosineKernel", [] { return static_cast<TCustomKernel*>(new TCosineKernel); });
    l.Add("TSplineKernel", [] { return static_cast<TCustomKernel*>(new TSplineKernel); });
    l.Add("TCubicKernel", [] { return static_cast<TCustomKernel*>(new TCubicKernel); });
    l.Add("TMitchellKernel", [] { return static_cast<TCustomKernel*>(new TMitchellKernel); });
    l.Add("TLanczosKernel", [] { return static_cast<TCustomKernel*>(new TLanczosKernel); });
    l.Add("TGaussianKernel", [] { return static_cast<TCustomKernel*>(new TGaussianKernel); });
    l.Add("TBlackmanKernel", [] { return static_cast<TCustomKernel*>(new TBlackmanKernel); });
    l.Add("THannKernel", [] { return static_cast<TCustomKernel*>(new THannKernel); });
    l.Add("THammingKernel", [] { return static_cast<TCustomKernel*>(new THammingKernel); });
    l.Add("TSinshKernel", [] { return static_cast<TCustomKernel*>(new TSinshKernel); });
    l.Add("THermiteKernel", [] { return static_cast<TCustomKernel*>(new THermiteKernel); });
    return l;
  }();
  return list;
}

const TClassList<TResamplerFactory>& ResamplerList() {
  // Same scheme for resamplers; each factory passes the given bitmap to the new resampler's
  // constructor.
  static const TClassList<TResamplerFactory> list = [] {
    TClassList<TResamplerFactory> l;
    l.Add("TNearestResampler", [](TBitmap32* b) { return static_cast<TCustomResampler*>(new TNearestResampler(b)); });
    l.Add("TLinearResampler", [](TBitmap32* b) { return static_cast<TCustomResampler*>(new TLinearResampler(b)); });
    l.Add("TDraftResampler", [](TBitmap32* b) { return static_cast<TCustomResampler*>(new TDraftResampler(b)); });
    l.Add("TKernelResampler", [](TBitmap32* b) { return static_cast<TCustomResampler*>(new TKernelResampler(b)); });
    return l;
  }();
  return list;
}

// ---------------------------------------------------------------- kernel resampler
TKernelResampler::TKernelResampler(TBitmap32* bitmap, TResamplerInstall&& install)
    : TBitmap32Resampler(bitmap, std::move(install)), kernel_(std::make_unique<TBoxKernel>()) {}

TKernelResampler::~TKernelResampler() = default;

// Takes ownership of kernel and deletes the previous one. Null and the current kernel are ignored,
// which also keeps a kernel from deleting itself. radius_ -1 forces PrepareSampling before the
// next sample.
void TKernelResampler::SetKernel(TCustomKernel* kernel) {
  if (kernel == nullptr || kernel == kernel_.get()) return;
  kernel_.reset(kernel);
  radius_ = -1;
  Changed();
}

// Empty or unknown names, and the current class name, are ignored; otherwise a fresh kernel of
// that class, with default parameters, replaces the current one.
void TKernelResampler::SetKernelClassName(const std::string& name) {
  if (name.empty() || name == KernelClassName()) return;
  const auto* entry = KernelList().Find(name);
  if (entry == nullptr) return;
  SetKernel(entry->create());
}

// A new mode invalidates the prepared tables the same way a new kernel does.
void TKernelResampler::SetKernelMode(TKernelMode v) {
  if (v == kernelMode_) return;
  kernelMode_ = v;
  radius_ = -1;
  Changed();
}

// Clamped to 2..4096; the lower bound keeps tableSize_ - 1 at least 1, since it is the divisor in
// PrepareSampling and the row scale in HorizontalWeights.
void TKernelResampler::SetTableSize(std::int32_t v) {
  if (v < 2) v = 2;
  if (v > 4096) v = 4096;
  if (v == tableSize_) return;
  tableSize_ = v;
  radius_ = -1;
  Changed();
}

void TKernelResampler::Assign(const TCustomResampler& source) {
  TBitmap32Resampler::Assign(source);
  const auto* s = dynamic_cast<const TKernelResampler*>(&source);
  if (s == nullptr) return;
  // The class is copied first, since kernel Assign copies parameters only between matching
  // classes.
  SetKernelClassName(s->KernelClassName());
  kernel_->Assign(*s->kernel_);
  SetKernelMode(s->kernelMode_);
  SetTableSize(s->tableSize_);
}

// Taps reach ceil(width) pixels on each side, e.g. width 2.5 gives radius 3 and 2 * 3 + 1 = 7 taps
// per axis.
std::int32_t TKernelResampler::KernelRadius() {
  return static_cast<std::int32_t>(std::ceil(static_cast<double>(kernel_->GetWidth())));
}

// Builds everything GetSampleFloat reads: the outer colour, the wrap index buffers, the weight
// table in table modes and the per-sample weight buffers. radius_ is set last and marks the state
// valid.
void TKernelResampler::PrepareSampling() {
  TBitmap32Resampler::PrepareSampling();
  outerColor_ = bitmap_ != nullptr ? bitmap_->OuterColor() : 0;
  const std::int32_t w = KernelRadius();
  const std::size_t n = static_cast<std::size_t>(2 * w + 1);
  // Wrap index buffers are needed, and sized, only in wrap mode.
  wrapX_.assign(pixelAccessMode_ == TPixelAccessMode::pamWrap ? n : 0, 0);
  wrapY_.assign(wrapX_.size(), 0);
  if (kernelMode_ != TKernelMode::kmDynamic) {
    weightTable_ = std::make_unique<TIntegerMap>();
    // One column per tap and tableSize_ + 1 rows; the extra row lets kmTableLinear read row + 1 at
    // the largest offset.
    weightTable_->SetSize(2 * w + 1, tableSize_ + 1);
    // Weights are fixed point, with 256 meaning 1.0; after each row the centre tap absorbs the
    // rounding error, so every row sums to exactly 256.
    for (std::int32_t i = 0; i <= tableSize_; ++i) {
      std::int32_t sum = 0;
      for (std::int32_t j = -w; j <= w; ++j) {
        // Row i samples offset i / (tableSize_ - 1), so row tableSize_ - 1 is offset 1 and the
        // last row lies just past it.
        const double x = j + static_cast<double>(i) / (tableSize_ - 1);
        const std::int32_t v = kalvora::RoundHalfEven(kernel_->Filter(static_cast<TFloat>(x)) * 256.0);
        *weightTable_->ValPtr(j + w, i) = v;
        sum += v;
      }
      *weightTable_->ValPtr(w, i) -= sum - 256;
    }
  } else {
    weightTable_.reset();
  }
  // Scratch space for one sample's weights per axis, filled by HorizontalWeights.
  horzWeights_.assign(n, 0);
  vertWeights_.assign(n, 0);
  radius_ = w;
}

// Releases the buffers and sets radius_ to -1, so a later GetSampleFloat prepares again before
// reading.
void TKernelResampler::FinalizeSampling() {
  weightTable_.reset();
  horzWeights_.clear();
  vertWeights_.clear();
  wrapX_.clear();
  wrapY_.clear();
  radius_ = -1;
  TBitmap32Resampler::FinalizeSampling();
}

// Weights for the pixels -W .. W around Ceil(pos), offset = Ceil(pos) - pos in [0, 1).
void TKernelResampler::HorizontalWeights(double offset, std::int32_t* weights) {
  // Relies on radius_ as set by PrepareSampling; weights must hold 2 * radius_ + 1 entries.
  const std::int32_t w = radius_;
  switch (kernelMode_) {
    case TKernelMode::kmDynamic: {
      std::int32_t sum = 0;
      for (std::int32_t i = -w; i <= w; ++i) {
        const std::int32_t v = kalvora::RoundHalfEven(kernel_->Filter(static_cast<TFloat>(i + offset)) * 256.0);
        weights[i + w] = v;
        sum += v;
      }
      // Correction on the centre tap: if rounding gave 255 in total, the centre gains 1.
      weights[w] -= sum - 256;
      break;
    }
    case TKernelMode::kmTableNearest: {
      // Nearest table row, e.g. tableSize_ 32 and offset 0.4 give round(12.4) = row 12.
      std::int32_t row = kalvora::RoundHalfEven(offset * (tableSize_ - 1));
      row = Clamp(row, 0, tableSize_);
      for (std::int32_t i = 0; i <= 2 * w; ++i) weights[i] = weightTable_->Value(i, row);
      break;
    }
    case TKernelMode::kmTableLinear: {
      // A 16.16 position between rows, e.g. tableSize_ 32 and offset 0.5 give 1015808: row 15,
      // fraction 32768, halfway to row 16.
      std::int64_t p = kalvora::RoundHalfEven(offset * (tableSize_ - 1) * 65536.0);
      // Clamped so that row + 1 never passes the last table row, tableSize_.
      p = std::clamp<std::int64_t>(p, 0, static_cast<std::int64_t>(tableSize_ - 1) << 16);
      const std::int32_t row = static_cast<std::int32_t>(p >> 16);
      const std::int32_t f = static_cast<std::int32_t>(p & 0xFFFF);
      std::int32_t sum = 0;
      for (std::int32_t i = 0; i <= 2 * w; ++i) {
        const std::int32_t a = weightTable_->Value(i, row), b = weightTable_->Value(i, row + 1);
        // Rounded linear blend of the two rows; the sum can drift from 256, hence the same centre
        // correction.
        const std::int32_t v = a + (((b - a) * f + 32767) >> 16);
        weights[i] = v;
        sum += v;
      }
      weights[w] -= sum - 256;
      break;
    }
  }
}

// Weights come from the offsets to ceil(x) and ceil(y) and are applied along each row, then down
// the column. The 16-bit scale of the result is removed per channel.
TColor32 TKernelResampler::GetSampleFloat(TFloat x, TFloat y) {
  // With no bitmap, or an empty one, there is nothing to read and the outer colour is returned.
  if (bitmap_ == nullptr || bitmap_->Empty()) return outerColor_;
  // Prepares lazily, and again when a kernel change has moved the radius.
  if (radius_ < 0 || radius_ != KernelRadius()) PrepareSampling();
  // Non-finite or huge coordinates return the outer colour before they reach the integer
  // conversion.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9f || std::fabs(y) > 1e9f) return outerColor_;
  const std::int32_t w = radius_;
  const std::int32_t cx = static_cast<std::int32_t>(std::ceil(x));
  const std::int32_t cy = static_cast<std::int32_t>(std::ceil(y));
  std::int32_t loX = -w, hiX = w, loY = -w, hiY = w;
  const TRect& clip = clipRect_;
  // In safe mode the tap range is cut to the clip rectangle, so no read leaves it; a centre beyond
  // the clip returns the outer colour.
  if (pixelAccessMode_ == TPixelAccessMode::pamSafe) {
    if (cx - w < clip.Left) {
      if (cx < clip.Left) return outerColor_;
      loX = clip.Left - cx;
    }
    if (cx + w >= clip.Right) {
      if (cx > clip.Right) return outerColor_;
      hiX = clip.Right - cx - 1;
    }
    if (cy - w < clip.Top) {
      if (cy < clip.Top) return outerColor_;
      loY = clip.Top - cy;
    }
    if (cy + w >= clip.Bottom) {
      if (cy > clip.Bottom) return outerColor_;
      hiY = clip.Bottom - cy - 1;
    }
  } else if (pixelAccessMode_ == TPixelAccessMode::pamWrap && IsRectEmpty(clip)) {
    return outerColor_;
  }
  std::int32_t* hw = horzWeights_.data();
  std::int32_t* vw = vertWeights_.data();
  // The offset ceil(x) - x lies in [0, 1), e.g. x = 3.3 gives cx 4 and offset 0.7.
  HorizontalWeights(static_cast<double>(cx) - x, hw);
  HorizontalWeights(static_cast<double>(cy) - y, vw);

  std::int64_t sb = 0, sg = 0, sr = 0, sa = 0;
  const bool wrap = pixelAccessMode_ == TPixelAccessMode::pamWrap;
  // Each tap index is mapped into the clip rectangle by the bitmap's wrap procedure, once per
  // sample for both axes.
  if (wrap) {
    const TWrapProc wp = WrapProcs[static_cast<int>(bitmap_->WrapMode())];
    for (std::int32_t i = -w; i <= w; ++i) {
      wrapX_[static_cast<std::size_t>(i + w)] = wp(cx + i, clip.Left, clip.Right - 1);
      wrapY_[static_cast<std::size_t>(i + w)] = wp(cy + i, clip.Top, clip.Bottom - 1);
    }
  }
  for (std::int32_t j = loY; j <= hiY; ++j) {
    const std::int32_t wy = vw[j + w];
    // Rows with zero weight are skipped, since they would add 0.
    if (wy == 0) continue;
    const std::int32_t row = wrap ? wrapY_[static_cast<std::size_t>(j + w)] : cy + j;
    const TColor32* line = bitmap_->ScanLine(row);
    std::int64_t rb = 0, rg = 0, rr = 0, ra = 0;
    for (std::int32_t i = loX; i <= hiX; ++i) {
      const TColor32 c = line[wrap ? wrapX_[static_cast<std::size_t>(i + w)] : cx + i];
      const std::int32_t wx = hw[i + w];
      rb += static_cast<std::int64_t>(c & 0xFF) * wx;
      rg += static_cast<std::int64_t>((c >> 8) & 0xFF) * wx;
      rr += static_cast<std::int64_t>((c >> 16) & 0xFF) * wx;
      ra += static_cast<std::int64_t>(c >> 24) * wx;
    }
    // Horizontal and vertical weights each sum to 256, so the totals carry a scale of 65536, which
    // the shift in channel removes.
    sb += rb * wy;
    sg += rg * wy;
    sr += rr * wy;
    sa += ra * wy;
  }
  auto channel = [this](std::int64_t s) -> TColor32 {
    // Negative lobes can push a sum below 0 or above 255 << 16. When the kernel's RangeCheck is
    // set the result is clamped to 0..255; otherwise only the low 8 bits after the shift are kept.
    if (kernel_->RangeCheck()) {
      s >>= 16;
      return static_cast<TColor32>(s < 0 ? 0 : (s > 255 ? 255 : s));
    }
    return (static_cast<TColor32>(static_cast<std::uint64_t>(s)) >> 16) & 0xFF;
  };
  return channel(sb) | channel(sg) << 8 | channel(sr) << 16 | channel(sa) << 24;
}

// Block transfers go through Resample with the current kernel, not through GetSampleFloat.
void TKernelResampler::Transfer(TBitmap32* dst, const TRect& dstRect, const TRect& dstClip, TBitmap32* src,
                                const TRect& srcRect, TDrawMode combineOp, const TPixelCombineEvent& callback) {
  Resample(dst, dstRect, dstClip, src, srcRect, kernel_.get(), combineOp, callback);
}

}  // namespace kalvora::raster
