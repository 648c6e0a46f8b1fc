#pragma once
// What the audio check window (AudioInfoWindow::Probe) reads of a WAV file (RIFF "fmt " chunk)
// or of an MP3 file (first MPEG audio frame behind an ID3v2 tag), and the messages about music
// files the program cannot use.
#include <QString>

struct AudioInfo {
  bool ok = false;
  QString error;        // why the file could not be read (English, fixed texts)
  QString typeText;     // MP3: "MPEG 1", ...; WAV: the format tag, "1" for PCM
  QString subTypeText;  // MP3: "Layer III", ...; WAV: "16 Bit", ...
  QString sampleRate;   // "44100"
  QString channelMode;  // "STEREO" for two channels (MP3: stereo and joint stereo), else empty
};

// True when the file name's last extension is "mp3" in any case (the file is then read as MP3,
// else as WAV).
bool IsMp3Name(const QString& path);

// The message, in the program's language, for a file the probe refused for a reason the user
// can act on (a WAV whose extensible format holds samples nothing decodes); empty for any other
// error.
QString AudioRefusalText(const QString& file, const QString& error);

// Why a music file the probe could not read is unusable, in the program's language and in the
// words a picture gets for the same cause (ReadFailureReason): it is missing, no regular file (a
// named pipe, a device, ...), the user may not read it, or reading fails. Empty when the file can be opened for reading (then it is no sound file the
// program knows).
QString MusicUnreadableReason(const QString& file);
