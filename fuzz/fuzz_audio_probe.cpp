// The WAV and MP3 header readers the audio check window probes with, on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "MPEGaudio.h"
#include "WaveHeader.h"
#include "fuzz_reach.h"

using namespace kalvora::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  BufferSource wave(bytes);
  WaveLayout layout;
  const QString error = ReadWaveLayout(wave, layout);
  if (error.isEmpty()) {
    FuzzReached("wave-accepted");
    // A file is either read with its rate, channels and a data chunk inside it, or refused with a reason.
    if (layout.format.samplesPerSec == 0 || layout.format.channels == 0) std::terminate();
    if (layout.dataOffset < 0 || layout.dataSize < 0 || layout.dataOffset + layout.dataSize > qint64(size))
      std::terminate();
  }
  BufferSource mp3(bytes);
  TMPEGaudio mpeg;
  if (mpeg.Read(mp3) && mpeg.Valid()) {
    FuzzReached("mp3-accepted");
    if (mpeg.SampleRate() <= 0) std::terminate();
  }
  return 0;
}
