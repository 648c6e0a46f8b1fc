#pragma once
// The old PKWARE methods: shrink (1), reduce (2-5) and implode (6).
#include <cstdint>
#include <functional>

#include "KvCrypt.h"
#include "KvStream.h"

namespace kv {

struct KvLegacyJob {
  int method = 0;
  uint16_t flags = 0;             // bit 1: 8 KiB dictionary, bit 2: literal tree (method 6)
  int64_t compressedSize = 0;     // without the encryption header
  int64_t uncompressedSize = 0;
  KvStream* input = nullptr;      // positioned at the data
  KvStream* output = nullptr;
  TKvZDecoder* decoder = nullptr; // set for encrypted data, header already checked
  std::function<void(int)> progress;  // percent; may raise to stop
};

// Answers the CRC-32 of what was written.
uint32_t KvLegacyExtract(const KvLegacyJob& job);

}  // namespace kv
