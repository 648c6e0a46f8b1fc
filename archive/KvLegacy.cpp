/*
 * Decompresses one entry stored with the legacy PKWARE methods and answers the CRC-32 of the bytes
 * produced. BitIn pulls the entry's compressed bytes through the optional decoder and hands out
 * bit fields least significant first. Each method reads from BitIn and writes literals and
 * back-references into Out, whose 64 KiB ring is both the history window and the write buffer.
 * Every decoder stops when Out reaches uncompressedSize or the input overruns, and the final Flush
 * writes the ring's tail before the CRC is taken.
 */
#include "KvLegacy.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "KvChecksum.h"
#include "KvErrors.h"
#include "KvUtils.h"
#include "Rounding.h"

namespace kv {
namespace {

// Input: bits least significant first, decrypted as they come; past the end zeros
// come and Overrun is set, so a decoder stops instead of spinning.
class BitIn {
 public:
  // left_ counts compressed bytes not yet read, so reading never passes this entry's data even
  // when the stream holds more.
  BitIn(const KvLegacyJob& j) : job_(j), left_(j.compressedSize) {}
  uint32_t Bits(int n) {
    // Callers here ask for at most 13 bits, so cnt_ stays below 21 and the 32-bit holder never
    // loses bits.
    while (cnt_ < n) {
      bits_ |= uint32_t(nextByte()) << cnt_;
      cnt_ += 8;
    }
    // Example: with bits_ = 0b1011 and n = 3, v is 0b011 and bits_ becomes 0b1.
    uint32_t v = bits_ & ((1u << n) - 1);
    bits_ >>= n;
    cnt_ -= n;
    return v;
  }
  bool Overrun = false;
 private:
  uint8_t nextByte() {
    if (pos_ == end_) {
      if (left_ <= 0) {
        Overrun = true;
        return 0;
      }
      int64_t want = std::min<int64_t>(left_, sizeof buf_);
      int64_t got = job_.input->Read(buf_, want);
      if (got <= 0) {
        // A read that fails before any byte arrived is an error; a failed read later is treated
        // like the end of data.
        if (!seen_) throw EKvReadError();
        Overrun = true;
        left_ = 0;
        return 0;
      }
      seen_ = true;
      // Each chunk is decrypted once, in the order read, before any of its bits are handed out.
      if (job_.decoder) job_.decoder->DecodeInPlace(buf_, size_t(got));
      left_ -= got;
      pos_ = 0;
      end_ = size_t(got);
    }
    return buf_[pos_++];
  }
  const KvLegacyJob& job_;
  int64_t left_;
  uint8_t buf_[4096];
  size_t pos_ = 0, end_ = 0;
  uint32_t bits_ = 0;
  int cnt_ = 0;
  bool seen_ = false;
};

// Output: a 64 KiB ring written out in 32 KiB pieces with the CRC and progress.
class Out {
 public:
  explicit Out(const KvLegacyJob& j) : job_(j), ring_(kRing) {}
  bool Full() const { return total_ >= job_.uncompressedSize; }
  void Put(uint8_t b) {
    // kRing is a power of two, so masking gives the ring slot while total_ keeps counting past 64
    // KiB.
    ring_[size_t(total_ & (kRing - 1))] = b;
    ++total_;
    // Flushing every 32 KiB writes bytes out before the ring wraps onto them; flushing once full
    // sends the last bytes even if the decoder stops early.
    if (total_ - flushed_ >= kRing / 2 || Full()) Flush();
  }
  void Copy(int64_t dist, int64_t len) {
    // Byte-by-byte copying lets an overlapping match repeat what it just produced: after 'a', dist
    // 1 and len 4 write 'aaaa'.
    for (int64_t i = 0; i < len && !Full(); ++i) {
      int64_t from = total_ - dist;
      // A distance reaching before the first output byte yields zeros.
      Put(from < 0 ? 0 : ring_[size_t(from & (kRing - 1))]);
    }
  }
  void Flush() {
    while (flushed_ < total_) {
      size_t at = size_t(flushed_ & (kRing - 1));
      // A pending span that crosses the ring's end is written in two pieces, up to the end and
      // then from slot 0.
      size_t n = size_t(std::min<int64_t>(total_ - flushed_, int64_t(kRing - at)));
      crc_ = KvCrc32Raw(crc_, ring_.data() + at, n);
      job_.output->WriteBuffer(ring_.data() + at, int64_t(n));
      flushed_ += int64_t(n);
    }
    if (job_.progress) job_.progress(kalvora::PercentDone(total_, job_.uncompressedSize));
  }
  uint32_t Crc() const { return ~crc_; }
 private:
  static constexpr int64_t kRing = 65536;
  const KvLegacyJob& job_;
  std::vector<uint8_t> ring_;
  int64_t total_ = 0, flushed_ = 0;
  // The register starts inverted and Crc() applies the final inversion.
  uint32_t crc_ = 0xFFFFFFFFu;
};

// Shrink is LZW with 9- to 13-bit codes; the dictionary is a tree of parent codes and suffix
// bytes, and code 256 followed by 1 widens codes, followed by 2 frees entries no other entry
// extends.
void unshrink(BitIn& in, Out& out) {
  constexpr int kFree = -1, kRoot = -2;
  std::vector<int16_t> parent(8192, kFree);
  std::vector<uint8_t> suffix(8192, 0);
  for (int c = 0; c < 256; ++c) {
    parent[size_t(c)] = kRoot;
    suffix[size_t(c)] = uint8_t(c);
  }
  parent[256] = kRoot;  // the control code is never a string
  int codeSize = 9, nextFree = 257;
  std::vector<uint8_t> stack(8192);
  if (out.Full()) return;
  int prev = int(in.Bits(codeSize));
  if (in.Overrun) return;
  // The first code must be a literal, since the dictionary holds nothing else yet.
  if (prev > 255) throw EKvZipInvalid();
  out.Put(uint8_t(prev));
  while (!out.Full()) {
    int code = int(in.Bits(codeSize));
    if (in.Overrun) break;
    if (code == 256) {
      int sub = int(in.Bits(codeSize));
      if (in.Overrun) break;
      if (sub == 1) {
        if (++codeSize > 13) throw EKvZipInvalid();
      } else if (sub == 2) {
        // Partial clear: every code that is nobody's prefix becomes free.
        std::vector<bool> hasChild(8192, false);
        for (int c = 257; c < 8192; ++c)
          if (parent[size_t(c)] >= 257) hasChild[size_t(parent[size_t(c)])] = true;
        for (int c = 257; c < 8192; ++c)
          if (!hasChild[size_t(c)]) parent[size_t(c)] = kFree;
        nextFree = 257;
        while (nextFree < 8192 && parent[size_t(nextFree)] != kFree) ++nextFree;
      } else {
        throw EKvZipInvalid();
      }
      continue;
    }
    // kwkwk marks a code naming the entry about to be made: its string is prev's string plus that
    // string's first byte.
    bool kwkwk = false;
    if (code >= 257 && parent[size_t(code)] == kFree) {
      if (code != nextFree) throw EKvZipInvalid();
      kwkwk = true;
    }
    int n = 0;
    // The walk pushes suffixes from the code to its root, so the stack holds the string backwards;
    // the checks stop cycles, freed entries and stack overflow.
    for (int c = kwkwk ? prev : code; c != kRoot;) {
      if (c < 0 || c == 256 || n >= 8191 || parent[size_t(c)] == kFree) throw EKvZipInvalid();
      stack[size_t(n++)] = suffix[size_t(c)];
      c = parent[size_t(c)] == kRoot ? kRoot : parent[size_t(c)];
    }
    uint8_t first = stack[size_t(n - 1)];
    // With all 8192 slots in use nothing is added until a partial clear frees some.
    if (nextFree < 8192) {
      parent[size_t(nextFree)] = int16_t(prev);
      suffix[size_t(nextFree)] = first;
      while (nextFree < 8192 && parent[size_t(nextFree)] != kFree) ++nextFree;
    }
    for (int i = n - 1; i >= 0 && !out.Full(); --i) out.Put(stack[size_t(i)]);
    if (kwkwk && !out.Full()) out.Put(first);
    prev = code;
  }
}

// Reduce factor 1-4: bytes come through a follower-set model keyed on the previous byte, then a
// run/back-reference layer escaped by 0x90.
void unreduce(BitIn& in, Out& out, int factor) {
  if (factor < 1 || factor > 4) throw EKvZipInvalidFactor();
  static const uint8_t kLenMask[5] = {0, 0x7F, 0x3F, 0x1F, 0x0F};
  static const uint8_t kShift[5] = {0, 7, 6, 5, 4};
  uint8_t followers[256][32];
  uint8_t count[256];
  for (int x = 255; x >= 0; --x) {
    count[x] = uint8_t(in.Bits(6));
    if (count[x] > 32) throw EKvZipInvalid();
    for (int i = 0; i < count[x]; ++i) followers[x][i] = uint8_t(in.Bits(8));
  }
  // Bits needed to index n followers, at least one: n = 5 gives 3, n = 1 gives 1.
  auto bitsFor = [](int n) {
    int b = 1;
    while ((1 << b) < n) ++b;
    return b;
  };
  int last = 0, state = 0, len = 0, v = 0;
  while (!out.Full()) {
    int c;
    if (count[last] == 0) {
      c = int(in.Bits(8));
    } else if (in.Bits(1)) {
      c = int(in.Bits(8));
    } else {
      int i = int(in.Bits(bitsFor(count[last])));
      if (i >= count[last]) throw EKvZipInvalid();
      c = followers[last][i];
    }
    if (in.Overrun) break;
    // The model keys on every decoded byte, escape and length bytes included.
    last = c;
    switch (state) {
      case 0:
        if (c != 0x90) out.Put(uint8_t(c));
        else state = 1;
        break;
      case 1:
        if (c == 0) {
          out.Put(0x90);
          state = 0;
        } else {
          v = c;
          // Example with factor 2: v = 0x45 gives len 5 and upper distance 0x45 >> 6 = 1.
          len = c & kLenMask[factor];
          state = len == kLenMask[factor] ? 2 : 3;
        }
        break;
      case 2:
        len += c;
        state = 3;
        break;
      default: {
        // Continuing: c = 0x10 gives dist 1*256 + 16 + 1 = 273 and a copy of 5 + 3 = 8 bytes.
        int64_t dist = int64_t(v >> kShift[factor]) * 256 + c + 1;
        out.Copy(dist, len + 3);
        state = 0;
      }
    }
  }
}

// A Shannon-Fano tree as the implode method sends it, decoded as a canonical code
// on the complemented bits.
struct SFTree {
  int count[17] = {0};
  std::vector<int> symbols;
  void Read(BitIn& in, int n) {
    // Low nibble is length minus 1, high nibble repeat minus 1: 0x23 gives three symbols of length
    // 4.
    int entries = int(in.Bits(8)) + 1;
    std::vector<int> lens;
    for (int e = 0; e < entries; ++e) {
      int b = int(in.Bits(8));
      int len = (b & 15) + 1, rep = (b >> 4) + 1;
      if (int(lens.size()) + rep > n) throw EKvZipInvalid();
      lens.insert(lens.end(), size_t(rep), len);
    }
    if (int(lens.size()) != n || in.Overrun) throw EKvZipInvalid();
    for (int l : lens) count[l]++;
    int left = 1;
    for (int l = 1; l <= 16; ++l) {
      // left counts codes still free at length l; below zero the lengths overfill the code space.
      left = (left << 1) - count[l];
      if (left < 0) throw EKvZipInvalid();
    }
    for (int l = 1; l <= 16; ++l)
      for (int s = 0; s < n; ++s)
        if (lens[size_t(s)] == l) symbols.push_back(s);
  }
  int Decode(BitIn& in) const {
    int code = 0, first = 0, index = 0;
    for (int l = 1; l <= 16; ++l) {
      code |= int(in.Bits(1) ^ 1);
      int c = count[l];
      // code - first is the rank among length-l codes; below count[l] it selects symbols[index +
      // rank].
      if (code - first < c) return symbols[size_t(index + code - first)];
      index += c;
      first = (first + c) << 1;
      code <<= 1;
    }
    throw EKvZipInvalid();
  }
};

// Flag bit 4 adds a literal tree and raises the minimum match to 3; flag bit 2 selects 7 low
// distance bits instead of 6.
void explode(BitIn& in, Out& out, uint16_t flags) {
  bool litTree = flags & 4;
  int dictBits = (flags & 2) ? 7 : 6;
  int minMatch = litTree ? 3 : 2;
  SFTree lit, len, dist;
  if (litTree) lit.Read(in, 256);
  len.Read(in, 64);
  dist.Read(in, 64);
  while (!out.Full()) {
    if (in.Bits(1)) {
      int c = litTree ? lit.Decode(in) : int(in.Bits(8));
      if (in.Overrun) break;
      out.Put(uint8_t(c));
    } else {
      int low = int(in.Bits(dictBits));
      int high = dist.Decode(in);
      // Example with 7 low bits: high 3 and low 5 give 3*128 + 5 + 1 = 390.
      int64_t d = (int64_t(high) << dictBits) + low + 1;
      int l = len.Decode(in);
      if (l == 63) l += int(in.Bits(8));
      if (in.Overrun) break;
      out.Copy(d, l + minMatch);
    }
  }
}

}  // namespace

uint32_t KvLegacyExtract(const KvLegacyJob& job) {
  BitIn in(job);
  Out out(job);
  switch (job.method) {
    case 1: unshrink(in, out); break;
    // Methods 2 to 5 become reduce factors 1 to 4.
    case 2: case 3: case 4: case 5: unreduce(in, out, job.method - 1); break;
    case 6: explode(in, out, job.flags); break;
    default: throw EKvZipInvalidMethod();
  }
  out.Flush();
  return out.Crc();
}

}  // namespace kv
