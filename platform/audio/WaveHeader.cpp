/*
 * Parses and builds RIFF WAVE headers by reading a ByteSource at explicit offsets. ReadWaveLayout
 * checks the RIFF/WAVE magic and finds the "fmt " and "data" chunks with findChunk. It decodes the
 * format fields as little-endian values, validates them and fills the caller's WaveLayout.
 * SampleFormatTag resolves an extensible format to the tag of its samples. WaveFormat::bytes turns
 * a format back into the bytes of a "fmt " chunk.
 */
#include "WaveHeader.h"

#include <algorithm>
#include <cstring>

namespace kalvora::audio {

namespace {
// Assembles the value byte by byte through unsigned chars, so the result does not depend on the
// host's byte order or on whether char is signed.
quint32 le32(const char* p) {
  const auto* u = reinterpret_cast<const uchar*>(p);
  return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
quint16 le16(const char* p) {
  const auto* u = reinterpret_cast<const uchar*>(p);
  return quint16(u[0] | u[1] << 8);
}
void put16(QByteArray& b, quint16 v) {
  b.append(char(v & 0xFF));
  b.append(char(v >> 8));
}
void put32(QByteArray& b, quint32 v) {
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// Walks the chunks of the RIFF form from pos to end looking for id; false when it is not
// there or a chunk before it runs past the end.
bool findChunk(ByteSource& src, qint64 pos, qint64 end, const char* id, qint64& chunkPos, quint32& size) {
  char head[8];
  // A full 8-byte chunk header must fit before end; a shorter trailing fragment ends the search
  // with false.
  while (pos + 8 <= end) {
    if (src.readAt(pos, head, 8) != 8) return false;
    const quint32 s = le32(head + 4);
    if (memcmp(head, id, 4) == 0) {
      chunkPos = pos;
      size = s;
      return true;
    }
    // For example, a 5-byte chunk at pos 12 puts the next header at 12 + 8 + 5 + 1 = 26.
    pos += 8 + qint64(s) + (s & 1);  // odd chunks carry a pad byte
  }
  return false;
}
}  // namespace

QByteArray WaveFormat::bytes() const {
  QByteArray b;
  put16(b, formatTag);
  put16(b, channels);
  put32(b, samplesPerSec);
  put32(b, avgBytesPerSec);
  put16(b, blockAlign);
  put16(b, bitsPerSample);
  // cbSize is written from extra's own length, so the declared and the actual extra bytes always
  // agree.
  put16(b, quint16(extra.size()));
  return b + extra;
}

WaveFormat WaveFormat::pcm16(quint32 rate, quint16 channels) {
  WaveFormat f;
  f.formatTag = WAVE_FORMAT_PCM;
  f.channels = channels;
  f.samplesPerSec = rate;
  // For example, stereo gives blockAlign 4, and at 44100 Hz avgBytesPerSec is 176400.
  f.blockAlign = quint16(channels * 2);
  f.avgBytesPerSec = rate * f.blockAlign;
  f.bitsPerSample = 16;
  return f;
}

quint16 SampleFormatTag(const WaveFormat& f) {
  if (f.formatTag != WAVE_FORMAT_EXTENSIBLE) return f.formatTag;
  // Valid bits (2), channel mask (4), then the GUID: the tag, then the fixed KSDATAFORMAT tail.
  static const char kTail[14] = {0, 0, 0, 0, 0x10, 0, char(0x80), 0, 0, char(0xAA), 0, 0x38, char(0x9B), 0x71};
  // Extra holds the 2 valid-bits bytes and 4 mask bytes, then the tag at offset 6 and the fixed
  // tail at offsets 8 to 21, so fewer than 22 bytes cannot hold it and give 0.
  if (f.extra.size() < 22 || memcmp(f.extra.constData() + 8, kTail, sizeof kTail) != 0) return 0;
  return le16(f.extra.constData() + 6);
}

QString ReadWaveLayout(ByteSource& src, WaveLayout& layout) {
  // Resetting first means a failure leaves a default layout rather than fields from an earlier
  // file.
  layout = WaveLayout();
  const qint64 fileSize = src.size();
  char head[12];
  if (fileSize < 12 || src.readAt(0, head, 12) != 12) return "Invalid multimedia file!";
  if (memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0) return "Not a wave file!";
  layout.riffSize = le32(head + 4);
  // riffEnd is the smaller of the header's claim and the file size; a riffSize of 1000 in a
  // 600-byte file limits the chunk walk to 600.
  const qint64 riffEnd = std::min<qint64>(8 + qint64(layout.riffSize), fileSize);

  qint64 fmtPos = 0;
  quint32 fmtSize = 0;
  // Both searches start at 12, just past "RIFF", the size and "WAVE", so "data" may come before or
  // after "fmt ".
  if (!findChunk(src, 12, riffEnd, "fmt ", fmtPos, fmtSize)) return "Couldn't find 'fmt' chunk!";
  if (fmtSize < 16) return "Abnormal 'fmt' size!";
  layout.fmtSize = fmtSize;
  const qint64 fmtEnd = fmtPos + 8 + qint64(fmtSize);
  char f[18];
  if (fmtPos + 8 + 16 > fileSize || src.readAt(fmtPos + 8, f, 16) != 16) return "Error reading 'fmt' chunk!";
  WaveFormat& w = layout.format;
  w.formatTag = le16(f);
  w.channels = le16(f + 2);
  w.samplesPerSec = le32(f + 4);
  w.avgBytesPerSec = le32(f + 8);
  w.blockAlign = le16(f + 12);
  w.bitsPerSample = le16(f + 14);
  // Non-PCM formats carry an extra size; a 16-byte "fmt " of such a format has none.
  if (w.formatTag != WAVE_FORMAT_PCM && fmtSize >= 18) {
    if (src.readAt(fmtPos + 8 + 16, f + 16, 2) != 2) return "Error reading 'waveformatex' length!";
    const quint16 cb = le16(f + 16);
    if (cb > 0) {
      // The extra bytes must lie inside both the declared chunk and the file.
      if (fmtPos + 8 + 18 + qint64(cb) > std::min(fmtEnd, fileSize)) return "Error reading 'waveformatex'!";
      w.extra = src.read(fmtPos + 8 + 18, cb);
      if (w.extra.size() != cb) return "Error reading 'waveformatex'!";
    }
  }
  if (w.formatTag == WAVE_FORMAT_MPEGLAYER3) return "MPEG Layer-3 compression is not supported.";
  // A format that cannot describe samples: nothing could be read or timed from it.
  if (w.channels == 0 || w.samplesPerSec == 0 || w.blockAlign == 0) return "Error reading 'fmt' chunk!";
  // For a format that is not extensible this is formatTag itself, so the PCM checks below also
  // cover plain PCM.
  const quint16 samples = SampleFormatTag(w);
  if (w.formatTag == WAVE_FORMAT_EXTENSIBLE && samples != WAVE_FORMAT_PCM && samples != WAVE_FORMAT_IEEE_FLOAT)
    return kUnknownSubFormat;
  if (samples == WAVE_FORMAT_PCM) {
    const int bits = w.bitsPerSample;
    // For example, 2 channels of 24 bits require blockAlign 2 * 24 / 8 = 6.
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || w.blockAlign != w.channels * bits / 8)
      return "Error reading 'fmt' chunk!";
  }

  qint64 dataPos = 0;
  quint32 dataSize = 0;
  if (!findChunk(src, 12, riffEnd, "data", dataPos, dataSize)) return "Couldn't find 'data' chunk!";
  // The data chunk is checked against the file size, not riffEnd, so a too-small RIFF size does
  // not reject a complete data chunk.
  if (dataPos + 8 + qint64(dataSize) > fileSize) return "Error reading from file.";
  layout.dataOffset = dataPos + 8;
  layout.dataSize = dataSize;
  return {};
}

}  // namespace kalvora::audio
