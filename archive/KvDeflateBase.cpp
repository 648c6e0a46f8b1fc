/*
 * Provides the support pieces of a deflate codec: a settings copy, a buffered write-only log
 * stream, a bit reader over a compressed stream, a canonical Huffman table for decoding and
 * encoding, and an output window for decoded bytes. Bits looked at with PeekBits can be resolved
 * with the table's Decode and then dropped with DiscardBits, which refuses to drop more than was
 * peeked. The window keeps the last 32 KiB or 64 KiB of output for back-references, flushes to the
 * target stream in large chunks and keeps a CRC-32 or Adler-32 of everything written.
 * FinalChecksum or FlushAll writes what is left and lets a write failure reach the caller, while
 * the destructor swallows it.
 */
#include "KvDeflateBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "KvChecksum.h"
#include "KvErrors.h"
#include "Rounding.h"

namespace kv {

// Copies the settings from o field by field, so a setting added to the class is lost on assignment
// unless it is added here too.
void TKvDeflateHelper::Assign(const TKvDeflateHelper& o) {
  goodMatch_ = o.goodMatch_;
  maxChain_ = o.maxChain_;
  maxLazy_ = o.maxLazy_;
  options_ = o.options_;
  levelLetter_ = o.levelLetter_;
  HeaderCheck = o.HeaderCheck;
  LogFileName = o.LogFileName;
  OnProgressPercent = o.OnProgressPercent;
  StopAfterSize = o.StopAfterSize;
  CipherPassword = o.CipherPassword;
  SourceSize = o.SourceSize;
  WindowSize = o.WindowSize;
  OutputLimit = o.OutputLimit;
}

// ---- logger ----

TKvLogger::TKvLogger(const std::string& fileName) {
  if (fileName.empty()) throw std::logic_error("TKvLogger.Create: a filename must be provided for the logger");
  file_ = std::make_unique<KvFileStream>(fileName, fmCreate);
  // Reserving exactly the flush threshold used in Write means the buffer never reallocates.
  buf_.reserve(4096);
}

TKvLogger::~TKvLogger() {
  // A destructor must not throw, so a failed final flush is dropped here.
  try {
    flush();
  } catch (...) {
  }
}

void TKvLogger::flush() {
  if (buf_.empty()) return;
  int64_t n = file_->Write(buf_.data(), int64_t(buf_.size()));
  // Only the bytes the file reports as written are removed; the rest stay for the next flush. A
  // negative count is treated as zero.
  buf_.erase(buf_.begin(), buf_.begin() + std::max<int64_t>(0, n));
}

void TKvLogger::LogLine(const std::string& s) {
  Write(s.data(), int64_t(s.size()));
  // Style 0 ends lines with CR LF, style 1 with LF; any other value adds no line end.
  if (LineEndStyle == 0) Write("\r\n", 2);
  else if (LineEndStyle == 1) Write("\n", 1);
}

int64_t TKvLogger::Read(void*, int64_t) {
  throw std::logic_error("TKvLogger.Read: loggers are write-only, no reading allowed");
}

int64_t TKvLogger::Write(const void* buffer, int64_t count) {
  auto* p = static_cast<const uint8_t*>(buffer);
  for (int64_t i = 0; i < count; ++i) {
    buf_.push_back(p[i]);
    // Flushing at 4096 bytes keeps the pending buffer at no more than 4096 bytes.
    if (buf_.size() >= 4096) flush();
  }
  return count;
}

int64_t TKvLogger::Seek(int64_t offset, int origin) {
  // Only position queries are answered, as bytes written plus bytes still buffered: a file at 8192
  // with 100 pending bytes reports 8292.
  if (offset == 0 && (origin == soCurrent || origin == soEnd)) return file_->Position() + int64_t(buf_.size());
  throw std::logic_error("TKvLogger.Seek: loggers are write-only, no seeking allowed");
}

// ---- bit reader ----

TKvDfInBitStream::TKvDfInBitStream(KvStream* stream, int64_t streamSize, std::function<void(int)> onProgress)
    : stream_(stream), buf_(16384 + 4), size_(streamSize) {
  if (!stream) throw std::logic_error("TKvDfInBitStream.Create: Cannot create a bit stream wrapping a nil stream");
  // Progress is kept only when there is a positive total size to measure it against.
  if (onProgress && streamSize >= 1) progress_ = std::move(onProgress);
}

TKvDfInBitStream::~TKvDfInBitStream() {
  // Hand back what was read ahead, so the stream ends right after the compressed data.
  int64_t unread = int64_t(end_ - pos_) - pad_ + bitCount_ / 8;
  if (unread > 0) {
    try {
      stream_->Seek(-unread, soCurrent);
    } catch (...) {
    }
  }
}

bool TKvDfInBitStream::fill() {
  if (end_ - pos_ >= 4) throw std::logic_error("TKvDfInBitStream.ibsFillBuffer: the buffer should be almost empty");
  size_t left = end_ - pos_;
  // Fewer than 4 leftover bytes are moved to the front so the next read appends to them.
  std::memmove(buf_.data(), buf_.data() + pos_, left);
  pos_ = 0;
  end_ = left;
  int64_t n = 1;
  // Reading stops once a whole word is available, padding has been added, or the stream returns
  // nothing.
  while (pad_ == 0 && end_ < 4 && n > 0) {
    n = stream_->Read(buf_.data() + end_, int64_t(16384 - end_));
    if (n > 0) {
      end_ += size_t(n);
      bytesRead_ += n;
      if (progress_) progress_(kalvora::PercentDone(bytesRead_, size_));
    }
    // At the end of the stream a partial word is zero-padded to a multiple of 4, for example 6
    // bytes to 8 with pad_ = 2. pad_ lets later reads tell padding from data.
    if (n <= 0 && end_ % 4 != 0) {
      size_t padTo = (end_ + 3) / 4 * 4;
      pad_ = int(padTo - end_);
      std::memset(buf_.data() + end_, 0, size_t(pad_));
      end_ = padTo;
    }
  }
  return end_ > 0;
}

bool TKvDfInBitStream::loadWord(uint32_t& w) {
  if (end_ - pos_ < 4 && !fill()) return false;
  if (end_ - pos_ < 4) return false;
  // Words are copied in host byte order and then used from their low bits up.
  std::memcpy(&w, buf_.data() + pos_, 4);
  pos_ += 4;
  return true;
}

void TKvDfInBitStream::ByteAlign() {
  // Drops the bits that remain of a partly read byte.
  int drop = bitCount_ % 8;
  bitBuf_ = drop == 32 ? 0 : bitBuf_ >> drop;
  bitCount_ -= drop;
}

uint32_t TKvDfInBitStream::PeekBits(int n) {
  if (n < 0 || n > 32)
    throw std::logic_error("TKvDfInBitStream.PeekBits: count of bits must be between 1 and 32 inclusive");
  // Records how far the caller looked, so that DiscardBits can check it.
  peeked_ = n;
  auto low = [](uint64_t v, int k) { return k >= 32 ? uint32_t(v) : uint32_t(v & ((1ull << k) - 1)); };
  if (n <= bitCount_) return low(bitBuf_, n);
  uint32_t next = 0;
  // The next word is only looked at, not consumed. If none is left, the high bits read as zero.
  // The 64-bit sum avoids overflow: with 5 bits held and n = 9, 4 bits come from the next word.
  if (end_ - pos_ < 4) fill();
  if (end_ - pos_ >= 4) std::memcpy(&next, buf_.data() + pos_, 4);
  uint64_t v = uint64_t(bitBuf_) | (uint64_t(next) << bitCount_);
  return low(v, n);
}

void TKvDfInBitStream::DiscardBits(int n) {
  if (n < 1 || n > 32)
    throw EKvInternalInflateError("count of bits must be between 1 and 32 inclusive [TKvDfInBitStream.DiscardBits]");
  if (n > peeked_) throw std::logic_error("TKvDfInBitStream.DiscardBits: discarding more bits than peeked");
  if (n <= bitCount_) {
    bitBuf_ = n == 32 ? 0 : bitBuf_ >> n;
    bitCount_ -= n;
  } else {
    uint32_t w;
    if (!loadWord(w)) throw EKvInternalInflateError("no more compressed data in stream [TKvDfInBitStream.DiscardBits]");
    // Loads the word PeekBits looked at and drops the bits it supplied.
    int more = n - bitCount_;
    bitBuf_ = more == 32 ? 0 : w >> more;
    bitCount_ = 32 - more;
  }
  // Bits of the zero padding are not data.
  if (pad_ > 0 && end_ - pos_ == 0 && bitCount_ < pad_ * 8)
    throw EKvInternalInflateError("no more compressed data in stream [TKvDfInBitStream.DiscardBits]");
}

int TKvDfInBitStream::ReadBit() {
  if (bitCount_ == 0) {
    uint32_t w;
    if (!loadWord(w)) throw EKvInternalInflateError("no more compressed data in stream [TKvDfInBitStream.ReadBit]");
    bitBuf_ = w;
    bitCount_ = 32;
  }
  int b = int(bitBuf_ & 1);
  bitBuf_ >>= 1;
  --bitCount_;
  // The padding sits in the high bytes of the final word. With pad_ = 2 and that word fully
  // loaded, fewer than 16 bits left means a read reached the zero padding.
  if (pad_ > 0 && end_ - pos_ == 0 && bitCount_ < pad_ * 8)
    throw EKvInternalInflateError("no more compressed data in stream [TKvDfInBitStream.ReadBit]");
  return b;
}

uint32_t TKvDfInBitStream::ReadBits(int n) {
  if (n < 1 || n > 16)
    throw EKvInternalInflateError("count of bits must be between 1 and 16 inclusive [TKvDfInBitStream.ReadBits]");
  uint32_t r;
  if (n <= bitCount_) {
    r = bitBuf_ & ((1u << n) - 1);
    bitBuf_ >>= n;
    bitCount_ -= n;
  } else {
    uint32_t w;
    if (!loadWord(w)) throw EKvInternalInflateError("no more compressed data in stream [TKvDfInBitStream.ReadBits]");
    // Because n is at most 16, at most 15 bits are held here, so the shift fits in 32 bits.
    int more = n - bitCount_;
    r = (bitBuf_ | (w << bitCount_)) & ((1u << n) - 1);
    bitBuf_ = w >> more;
    bitCount_ = 32 - more;
  }
  if (pad_ > 0 && end_ - pos_ == 0 && bitCount_ < pad_ * 8)
    throw EKvInternalInflateError("no more compressed data in stream [TKvDfInBitStream.ReadBits]");
  return r;
}

void TKvDfInBitStream::ReadBuffer(void* buffer, int64_t count) {
  if (bitCount_ % 8 != 0)
    throw std::logic_error("TKvDfInBitStream.ReadBuffer. cannot read a buffer unless the stream is byte-aligned");
  auto* p = static_cast<uint8_t*>(buffer);
  // Whole bytes still held in the bit buffer come out first, then bytes are copied straight from
  // the byte buffer.
  while (count > 0 && bitCount_ > 0) {
    *p++ = uint8_t(bitBuf_);
    bitBuf_ = bitCount_ == 8 ? 0 : bitBuf_ >> 8;
    bitCount_ -= 8;
    --count;
  }
  while (count > 0) {
    // When the buffer is empty, or holds only padding, the stream has ended if padding exists;
    // otherwise the buffer is refilled.
    if (end_ - pos_ == 0 || (pad_ > 0 && int64_t(end_ - pos_) <= pad_)) {
      if (pad_ > 0 || (end_ - pos_ < 4 && !fill()) || end_ - pos_ == 0)
        throw EKvInternalInflateError("no more compressed data in stream [TKvDfInBitStream.ReadBuffer]");
    }
    // Padding bytes are never copied to the caller.
    size_t avail = end_ - pos_ - size_t(pad_);
    size_t n = std::min<size_t>(avail, size_t(count));
    std::memcpy(p, buf_.data() + pos_, n);
    pos_ += n;
    p += n;
    count -= int64_t(n);
  }
}

// ---- Huffman table ----

TKvDfDecodeHuffmanTree::TKvDfDecodeHuffmanTree(int alphabetSize, TKvHuffmanUsage usage, int maxCodeLen)
    : alphabet_(alphabetSize), maxLen_(maxCodeLen), usage_(usage) {
  if (alphabetSize < 2)
    throw std::logic_error("TKvDfDecodeHuffmanTree.Create: a huffman tree must be for at least two symbols");
  // The encode table exists only when the tree is not for decoding only.
  if (usage != huDecode) encode_.assign(size_t(alphabetSize), -1);
}

void TKvDfDecodeHuffmanTree::Build(const uint8_t* lens, int firstExtraSymbol, const uint8_t* extraBits, int count,
                                   int startIndex) {
  int blCount[16] = {0};
  lookup_ = 0;
  for (int i = 0; i < count; ++i) {
    int l = lens[startIndex + i];
    if (l > maxLen_)
      throw std::logic_error(KvFormat("TKvDfDecodeHuffmanTree.Build: a code length is greater than %d", l));
    blCount[l]++;
    lookup_ = std::max(lookup_, l);
  }
  // A set of lengths that promises more codes than there is room for has no table.
  int left = 1;
  for (int l = 1; l <= 15; ++l) {
    left = (left << 1) - blCount[l];
    if (left < 0) throw EKvInternalInflateError("over-subscribed set of code lengths [Build]");
  }
  if (usage_ != huEncode) {
    decode_.assign(size_t(1) << lookup_, -1);
    // mask_ covers the bits above lookup_. With lookup_ = 9, any input with bit 9 or higher set is
    // rejected by Decode.
    mask_ = lookup_ >= 32 ? 0 : ~((1u << lookup_) - 1);
  }
  int next[17] = {0};
  blCount[0] = 0;
  int code = 0;
  // Canonical first codes per length. Lengths 2,1,3,3 give next = 0, 2, 6 for lengths 1 to 3, so
  // the symbols get 10, 0, 110 and 111.
  for (int l = 1; l <= 15; ++l) {
    code = (code + blCount[l - 1]) << 1;
    next[l] = code;
  }
  for (int i = 0; i < count; ++i) {
    int sym = i;
    int l = lens[startIndex + i];
    // Symbols past the alphabet size are ignored.
    if (sym >= alphabet_) break;
    if (l == 0) {
      if (usage_ != huDecode) encode_[size_t(sym)] = -1;
      continue;
    }
    int c = next[l]++;
    int rev = 0;
    // The code is bit-reversed because the reader gives the first stream bit as bit 0.
    for (int b = 0; b < l; ++b) rev |= ((c >> b) & 1) << (l - 1 - b);
    int extra = (extraBits && sym >= firstExtraSymbol) ? extraBits[sym - firstExtraSymbol] : 0;
    // Every table index whose low l bits equal the reversed code gets the entry. The entry packs
    // the extra-bit count in bits 24 and up, the length in bits 16-23 and the symbol in the low 16
    // bits.
    if (usage_ != huEncode)
      for (int idx = rev; idx < (1 << lookup_); idx += 1 << l) decode_[size_t(idx)] = (extra << 24) | (l << 16) | sym;
    if (usage_ != huDecode) encode_[size_t(sym)] = (extra << 24) | (l << 16) | rev;
  }
}

int32_t TKvDfDecodeHuffmanTree::Decode(uint32_t bits) const {
  if (bits & mask_)
    throw std::logic_error("TKvDfDecodeHuffmanTree.Decode: trying to decode too many bits, use LookupBitLength property");
  // Returns -1 for a bit pattern that no code uses.
  return decode_[bits];
}

int32_t TKvDfDecodeHuffmanTree::Encode(int symbol) const {
  if (symbol < 0 || symbol >= alphabet_)
    throw std::logic_error("TKvDfDecodeHuffmanTree.Encode: trying to encode a symbol that is not in the alphabet");
  int32_t e = encode_[size_t(symbol)];
  if (e == -1) throw std::logic_error("TKvDfDecodeHuffmanTree.Encode: trying to encode a symbol that was not used");
  return e;
}

// ---- output window ----

namespace {
constexpr size_t kChunk = 256 * 1024;
// Room past threshold_ for puts that run beyond checkPos_ before Check is called.
constexpr size_t kSlack = 65538 + 258 + 64;
}  // namespace

TKvDfOutputWindow::TKvDfOutputWindow(KvStream* stream, TKvLogger*, bool testOnly, int64_t stopSize, bool useCRC32,
                                     bool deflate64, int64_t outputLimit)
    : stream_(stream), testOnly_(testOnly), crc32_(useCRC32), stop_(stopSize), limit_(outputLimit) {
  history_ = deflate64 ? 65536 : 32768;
  threshold_ = history_ + kChunk;
  int64_t cut = deflate64 ? 0x18000 : 0x10000;
  // The stop size is capped at a fixed amount for each variant.
  if (stop_ > cut) stop_ = cut;
  // Not cleared: only bytes already produced are ever read back.
  storage_.reset(new uint8_t[threshold_ + kSlack]);
  buf_ = storage_.get();
  // CRC-32 starts from all ones and is inverted in FinalChecksum; Adler-32 starts at 1.
  check_ = crc32_ ? 0xFFFFFFFFu : 1u;
  recompute();
}

// The decoder's end (FinalChecksum, FlushAll) writes the rest and lets a failure reach the caller.
// Here only what an error elsewhere left behind is written, and never again after a failed write.
TKvDfOutputWindow::~TKvDfOutputWindow() {
  if (writeFailed_) return;
  try {
    flushPending();
  } catch (...) {
  }
}

// checkPos_ is the earliest buffer position needing Check: the slide threshold, the stop size, or
// one byte past the limit. With limit_ = 100 and before_ = 0 it is 101, so the 101st byte makes
// Check throw.
void TKvDfOutputWindow::recompute() {
  size_t c = threshold_;
  if (stop_ > 0) c = std::min<size_t>(c, size_t(std::max<int64_t>(stop_ - before_, 0)));
  if (limit_ >= 0) c = std::min<size_t>(c, size_t(std::max<int64_t>(limit_ + 1 - before_, 0)));
  checkPos_ = c;
}

void TKvDfOutputWindow::flushPending() {
  if (pos_ <= flushed_) return;
  const uint8_t* p = buf_ + flushed_;
  size_t n = pos_ - flushed_;
  // The checksum is updated only over flushed bytes, also in test mode, where bytes are just
  // counted.
  check_ = crc32_ ? KvCrc32Raw(check_, p, n) : KvAdler32(check_, p, n);
  if (testOnly_) {
    counted_ += int64_t(n);
  } else {
    try {
      stream_->WriteBuffer(p, int64_t(n));
    } catch (...) {
      // Set before rethrowing so the destructor does not write again.
      writeFailed_ = true;
      throw;
    }
  }
  flushed_ = pos_;
}

void TKvDfOutputWindow::Check() {
  int64_t total = before_ + int64_t(pos_);
  if (stop_ > 0 && total >= stop_) throw EKvPartSizedInflate();
  if (limit_ >= 0 && total > limit_) throw EKvInternalInflateError("more output than the entry declares [DecodeData]");
  // Slide: after a flush the last history_ bytes move to the front. With pos_ = 32768 + 262144 and
  // a 32 KiB history, before_ grows by 262144.
  if (pos_ >= threshold_) {
    flushPending();
    std::memmove(buf_, buf_ + pos_ - history_, history_);
    before_ += int64_t(pos_ - history_);
    pos_ = flushed_ = history_;
  }
  recompute();
}

void TKvDfOutputWindow::FlushAll() { flushPending(); }

// Gives a pointer into the target so output can skip the window. Returns null whenever every byte
// must pass through the window.
uint8_t* TKvDfOutputWindow::DirectBegin(size_t n) {
  // A stop size or an output limit is watched byte by byte in the window.
  if (testOnly_ || stop_ > 0 || (limit_ >= 0 && before_ + int64_t(pos_ + n) > limit_)) return nullptr;
  if (!stream_->WritableSpan(0)) return nullptr;  // asked first: other targets keep their large writes
  // Pending window bytes are written first, so the target keeps the output in order.
  flushPending();
  return stream_->WritableSpan(int64_t(n));
}

void TKvDfOutputWindow::DirectCopy(uint8_t* to, const uint8_t* from, size_t n) {
  if (crc32_) {
    // With CRC the copy and the checksum are done in one pass.
    check_ = KvCrc32RawCopy(check_, to, from, n);
  } else {
    std::memcpy(to, from, n);
    check_ = KvAdler32(check_, to, n);
  }
}

void TKvDfOutputWindow::DirectChecksum(const uint8_t* p, size_t n) {
  check_ = crc32_ ? KvCrc32Raw(check_, p, n) : KvAdler32(check_, p, n);
}

void TKvDfOutputWindow::DirectEnd(size_t n) {
  stream_->SpanWritten(int64_t(n));
  before_ += int64_t(n);
  // The window no longer holds the newest output until reload copies it back from the target.
  stale_ = true;
}

void TKvDfOutputWindow::reload() {
  // All output so far lies in the target, flushed; the window takes its last part back.
  const int64_t total = before_ + int64_t(pos_);
  // Only bytes already produced are taken back, at most one history length.
  const size_t k = size_t(std::min<int64_t>(int64_t(history_), total));
  const uint8_t* end = stream_->WritableSpan(0);
  std::memcpy(buf_, end - k, k);
  pos_ = flushed_ = k;
  before_ = total - int64_t(k);
  stale_ = false;
  recompute();
}

void TKvDfOutputWindow::PutLiteral(uint8_t b) {
  buf_[pos_++] = b;
  if (pos_ >= checkPos_) Check();
}

void TKvDfOutputWindow::PutMatch(int length, int distance) {
  // The distance is checked against all output so far, not against the buffer position.
  if (distance <= 0 || int64_t(distance) > before_ + int64_t(pos_))
    throw EKvInternalInflateError("distance too far back [DecodeData]");
  uint8_t* out = buf_ + pos_;
  const uint8_t* from = out - distance;
  // Overlapping copies go byte by byte so the copy repeats a pattern. Distance 1 with length 5
  // repeats the last byte five times, which memmove would not do.
  if (length > distance) {
    for (int i = 0; i < length; ++i) out[i] = from[i];
  } else {
    std::memmove(out, from, size_t(length));
  }
  pos_ += size_t(length);
  if (pos_ >= checkPos_) Check();
}

void TKvDfOutputWindow::PutBuffer(const void* buffer, int64_t count) {
  auto* p = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    // At or past checkPos_ one byte is still copied, so Check runs and can stop the decode.
    size_t room = checkPos_ > pos_ ? checkPos_ - pos_ : 1;
    size_t n = std::min<size_t>(room, size_t(count));
    std::memcpy(buf_ + pos_, p, n);
    pos_ += n;
    p += n;
    count -= int64_t(n);
    if (pos_ >= checkPos_) Check();
  }
}

uint32_t TKvDfOutputWindow::FinalChecksum() {
  flushPending();
  // CRC-32 is inverted at the end; Adler-32 is returned as kept.
  return crc32_ ? ~check_ : check_;
}

// Counts flushed, windowed and directly written output.
int64_t TKvDfOutputWindow::ProducedCount() const { return before_ + int64_t(pos_); }

}  // namespace kv
