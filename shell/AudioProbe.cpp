#include "AudioProbe.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "BoundedRead.h"
#include "Language.h"
#include "NameLines.h"
#include "PictureRefusal.h"
#include "WaveHeader.h"

using kalvora::audio::kUnknownSubFormat;

bool IsMp3Name(const QString& path) {
  const QString name = path.mid(std::max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  const qsizetype dot = name.lastIndexOf('.');
  return dot >= 0 && name.mid(dot + 1).toUpper() == "MP3";
}

QString AudioRefusalText(const QString& file, const QString& error) {
  if (error != QLatin1String(kUnknownSubFormat)) return QString();
  return LanguageText(10384, "Die Datei \"%1\" ist eine WAV-Datei, deren Tondaten weder PCM noch "
                             "Gleitkommazahlen sind; sie kann nicht als Musik der Diashow verwendet werden.")
      .arg(shellwin::ShownName(QFileInfo(file).fileName()));
}

QString MusicUnreadableReason(const QString& file) {
  // Never waits: a FIFO without a writer is refused, not opened. The reason is the one a picture
  // gets for the same cause.
  QFile in;
  return shellwin::ReadFailureReason(kalvora::OpenRegularFile(in, file));
}
