// The WAV and MP3 header reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "AudioProbe.h"
#include "fuzz_reach.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const AudioInfo wave = ProbeWaveData(bytes, bytes.size());
  const AudioInfo mp3 = ProbeMp3Data(bytes);
  if (wave.ok) FuzzReached("wave-accepted");
  if (mp3.ok) FuzzReached("mp3-accepted");
  for (const AudioInfo& info : {wave, mp3}) {
    // A file is either read with its rate and channels, or refused with a reason.
    if (info.ok == info.sampleRate.isEmpty() || info.ok == info.channelMode.isEmpty()) std::terminate();
    if (info.ok != info.error.isEmpty()) std::terminate();
  }
  return 0;
}
