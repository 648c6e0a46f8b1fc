#include "AudioProbe.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Language.h"
#include "NameLines.h"
#include "RegularFile.h"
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
  const std::string path = QFile::encodeName(file).toStdString();
  int error = 0;
  // Never waits: a FIFO without a writer is refused, not opened.
  const int fd = regularfile::Open(path, O_RDONLY, error);
  if (fd >= 0) {
    ::close(fd);
    return QString();
  }
  struct stat st {};
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return LanguageText(10464, "sie ist nicht vorhanden");
    case EACCES:
    case EPERM:
      return LanguageText(10463, "keine Berechtigung zum Lesen");
    case EISDIR:
      return LanguageText(10465, "sie ist keine gewöhnliche Datei");
    case EINVAL:
      if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
        return LanguageText(10462, "sie ist eine benannte Pipe (FIFO), keine gewöhnliche Datei");
      return LanguageText(10465, "sie ist keine gewöhnliche Datei");
    default:
      return LanguageText(10466, "Lesefehler");
  }
}
