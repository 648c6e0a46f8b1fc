#pragma once
// Helpers of the video tests: frames, sound files and ffprobe's view of a file.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

#include "LimitedChild.h"
#include "PcmWave.h"
#include "fDVD.h"

namespace videotest {

// A run of Archive_0001 under root with the program, work and video folders given, two seconds
// a picture.
inline SlideshowRun slideshowRun(const QString& app, const QString& enc, const QString& video, const QString& root,
                                 const QString& title) {
  SlideshowRun run;
  run.programFolder = app;
  run.encoderFolder = enc;
  run.videoFolder = video;
  run.archiveRoot = root;
  run.archiveFolder = "Archive_0001";
  run.diashowTitle = title;
  run.title = title;
  run.secondsPerPicture = "2";
  return run;
}

// The window after a run of a slideshow of no pictures (the closing slide alone) into a plain
// AVI in folder, titled title: "Video ansehen" then plays that video. True when it was made.
inline bool quickRun(TDVDForm& form, const QString& folder, const QString& title) {
  const QString base = folder.endsWith('/') ? folder : folder + "/";
  form.Mode = "VCD";
  form.HighQuality = false;
  QFile::remove(base + ReplaceUmlauts(title) + "_VCD.avi");  // no question about replacing it
  form.MakeVideo(slideshowRun(base, base + "encoder/", base, base, title));
  return !form.Failed() && form.VideoMade();
}

// The closing picture of the program folder app for German or English, as the program keeps it
// in recom/; stored without loss (PNG inside), so a test can tell its pixels.
inline bool closingPicture(const QString& app, bool german, const QImage& picture) {
  QDir().mkpath(app + "recom");
  return picture.save(app + (german ? "recom/TessaroImage_VCD.jpg" : "recom/ENImage_VCD.jpg"), "PNG");
}

// A RIFF WAVE of 16-bit PCM with a slow ramp, `seconds` long.
inline QByteArray waveBytes(double seconds, int rate = 44100, int channels = 2) {
  const qint64 frames = qint64(seconds * rate);
  QByteArray data(qsizetype(frames * channels * 2), '\0');
  auto* s = reinterpret_cast<int16_t*>(data.data());
  for (qint64 i = 0; i < frames * channels; ++i) s[i] = int16_t((i / channels) % 2000 - 1000);
  return testsupport::PcmWaveHeader(rate, channels, 16, quint32(data.size())) + data;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A frame picture that differs from frame to frame.
inline QImage framePicture(int w, int h, int n) {
  QImage img(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = uchar(x + n * 10);
      row[3 * x + 1] = uchar(y * 3 + n);
      row[3 * x + 2] = uchar((x ^ y) + n * 7);
    }
  }
  return img;
}

// ffprobe's streams and format of a file (empty object when ffprobe fails).
// countFlag: "-count_frames" (decodes every frame) or "-count_packets".
inline QJsonObject probe(const QString& path, const char* countFlag = "-count_frames") {
  QStringList args{"-v", "error", "-show_streams", "-show_format", "-of", "json"};
  args.prepend(countFlag);
  args << path;
  const testsupport::ChildRun r =
      testsupport::RunChild("ffprobe", args, testsupport::ChildSetup().withDeadlineSeconds(600));
  if (!r.succeeded()) return {};
  return QJsonDocument::fromJson(r.output).object();
}

inline QJsonObject stream(const QJsonObject& probe, const QString& type) {
  for (const auto& s : probe["streams"].toArray())
    if (s.toObject()["codec_type"].toString() == type) return s.toObject();
  return {};
}

// True when ffmpeg decodes every stream of the file without a complaint (what a player needs).
inline bool decodesCleanly(const QString& path) {
  const testsupport::ChildRun r = testsupport::RunChild("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"},
                                                        testsupport::ChildSetup().withDeadlineSeconds(600));
  return r.succeeded() && r.log.trimmed().isEmpty();
}

// Bytes of the sound track as ffmpeg decodes it from the file (-1 when ffmpeg fails). The sound
// goes to a file and only its size is read: a long track is not held in memory.
inline qint64 decodedAudioBytes(const QString& path) {
  QTemporaryFile decoded;
  if (!decoded.open()) return -1;
  decoded.close();
  const testsupport::ChildRun r = testsupport::RunChild(
      "ffmpeg", {"-v", "error", "-y", "-i", path, "-map", "0:a", "-f", "s16le", decoded.fileName()},
      testsupport::ChildSetup().withDeadlineSeconds(600));
  return r.succeeded() ? QFileInfo(decoded.fileName()).size() : -1;
}

}  // namespace videotest
