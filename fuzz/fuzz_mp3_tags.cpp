// The MPEG audio scanner and the ID3 tag readers on arbitrary bytes: every result stays
// inside the bytes given and inside the tables.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "ID3v1.h"
#include "ID3v2.h"
#include "MPEGaudio.h"
#include "fuzz_reach.h"

using namespace kalvora::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BufferSource src(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  TID3v2 v2;
  // A tag that reads must claim a size between 0 and the input's length.
  if (v2.Read(src) && (v2.Size() < 0 || v2.Size() > qint64(size))) std::terminate();
  if (v2.Title().size() > TID3v2::MaxFrameText || v2.Comment().size() > TID3v2::MaxFrameText) std::terminate();
  TID3v1 v1;
  // ID3v1 is a fixed 128-byte block, so its read must succeed exactly when the input has that many
  // bytes, whatever they hold.
  if (v1.Read(src) != (size >= 128)) std::terminate();
  TMPEGaudio m;
  // All three readers work on the same source; the MPEG results are checked only when its read
  // succeeds.
  if (!m.Read(src)) return 0;
  (void)m.Version();
  (void)m.Layer();
  (void)m.ChannelMode();
  (void)m.Emphasis();
  (void)m.Encoder();
  (void)m.Frames();
  if (m.Valid()) {
    FuzzReached("frame-valid");
    // MPEG audio ranges: 8 to 448 kbit/s and 8000 to 48000 Hz. A valid frame must also end inside
    // the input, and the negated duration test also catches NaN.
    if (m.BitRate() < 8 || m.BitRate() > 448 || m.SampleRate() < 8000 || m.SampleRate() > 48000) std::terminate();
    if (m.Frame().Position + m.Frame().Size > qint64(size)) std::terminate();
    if (!(m.Duration() >= 0.1)) std::terminate();
  } else if (m.Frame().Found && m.Frame().Size == 0) {
    std::terminate();
  }
  return 0;
}
