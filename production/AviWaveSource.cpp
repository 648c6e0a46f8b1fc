/*
 * Reads a RIFF WAVE file for the AVI writer. open walks the chunks from offset 12, checks and
 * keeps the "fmt " chunk as a WAVEFORMATEX, and stops at "data". That leaves the file positioned
 * at the sample bytes, so read streams them in order. A "data" chunk met before "fmt " fails with
 * BadFormat.
 */
#include "AviWaveSource.h"

#include <algorithm>
#include <cstring>

namespace avi {

namespace {
uint32_t le32(const char* p) {
  auto* u = reinterpret_cast<const uchar*>(p);
  return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}
uint16_t le16(const char* p) {
  auto* u = reinterpret_cast<const uchar*>(p);
  return uint16_t(u[0] | u[1] << 8);
}
}  // namespace

WaveSource::Status WaveSource::open(const QString& path) {
  file_.setFileName(path);
  if (!file_.open(QIODevice::ReadOnly)) return OpenError;
  const int64_t fileSize = file_.size();
  const QByteArray riff = file_.read(12);
  if (riff.size() < 12) return riff.size() < 0 ? ReadError : BadFormat;
  if (!riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE") return BadFormat;
  int64_t pos = 12;
  bool haveFormat = false;
  // Stops when fewer than 8 bytes remain for a chunk head.
  while (pos + 8 <= fileSize) {
    if (!file_.seek(pos)) return ReadError;
    // Fixed-size heads read into local buffers: their fields are parsed from there.
    char ck[8];
    if (file_.read(ck, 8) != 8) return ReadError;
    const int64_t size = le32(ck + 4);
    const int64_t body = pos + 8;
    if (std::memcmp(ck, "fmt ", 4) == 0) {
      if (size < 16 || size > 4096 || body + size > fileSize) return BadFormat;
      char head[16];
      if (file_.read(head, 16) != 16) return ReadError;
      QByteArray fmt(head, 16);
      fmt += file_.read(size - 16);
      if (fmt.size() != size) return ReadError;
      const uint16_t channels = le16(head + 2);
      samplesPerSec_ = le32(head + 4);
      avgBytesPerSec_ = le32(head + 8);
      blockAlign_ = le16(head + 12);
      if (channels == 0 || blockAlign_ == 0 || avgBytesPerSec_ == 0) return BadFormat;
      // The writer times and sizes its sound chunks by the byte rate: it must be the one the
      // blocks give.
      if (int64_t(blockAlign_) * samplesPerSec_ != avgBytesPerSec_) return BadRate;
      // WAVEFORMATEX: 18 bytes with cbSize naming the extra bytes that follow.
      if (fmt.size() < 18) fmt.append(18 - fmt.size(), '\0');
      // cbSize is rewritten to the actual extra bytes: a 16-byte fmt is padded to 18 with cbSize
      // 0, and a 40-byte one gets 22.
      const int extra = int(fmt.size()) - 18;
      fmt[16] = char(extra & 0xFF);
      fmt[17] = char(extra >> 8);
      format_ = fmt;
      haveFormat = true;
    } else if (std::memcmp(ck, "data", 4) == 0) {
      if (!haveFormat) return BadFormat;
      // The data size is cut to the file's end and down to whole blocks: 1003 bytes with
      // blockAlign 4 give 1000.
      int64_t bytes = std::min<int64_t>(size, fileSize - body);
      bytes -= bytes % blockAlign_;
      dataBytes_ = bytes;
      return file_.seek(body) ? Ok : ReadError;
    }
    // Chunks are padded to even sizes: a 3-byte body means the next chunk starts 4 bytes after it.
    pos = body + size + (size & 1);
  }
  return haveFormat ? NoData : BadFormat;
}

// Reads from the current position, which open left at the start of the data.
bool WaveSource::read(char* out, int64_t size) { return file_.read(out, size) == size; }

}  // namespace avi
