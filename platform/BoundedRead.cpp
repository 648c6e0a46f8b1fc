#include "BoundedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kalvora {

ReadFailure OpenRegularFile(QFile& file, const QString& path) {
  if (file.isOpen()) file.close();
  if (path.isEmpty()) return ReadFailure::Missing;
  const QByteArray native = QFile::encodeName(path);
  // O_NONBLOCK: opening a FIFO without a writer, or a device, must not wait.
  int fd;
  do fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadFailure::Missing : ReadFailure::ReadError;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return ReadFailure::ReadError;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadFailure::NotAFile;
  }
  // A regular file reads the same either way; the flag goes so nothing later sees EAGAIN.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return ReadFailure::ReadError;
  }
  return ReadFailure::None;
}

ReadFailure ReadRegularFile(const QString& path, QByteArray& out, qint64 limit) {
  out.clear();
  QFile file;
  const ReadFailure opened = OpenRegularFile(file, path);
  if (opened != ReadFailure::None) return opened;
  if (file.size() > limit) return ReadFailure::TooLarge;
  // The size may change under us: read in pieces, never more than one byte past the limit.
  QByteArray data;
  data.reserve(qsizetype(file.size()));
  char buf[1 << 16];
  for (;;) {
    const qint64 n = file.read(buf, std::min<qint64>(sizeof buf, limit + 1 - data.size()));
    if (n < 0) return ReadFailure::ReadError;
    if (n == 0) break;
    data.append(buf, qsizetype(n));
    if (data.size() > limit) return ReadFailure::TooLarge;
  }
  out = std::move(data);
  return ReadFailure::None;
}

QString ReadFailureText(ReadFailure failure, qint64 limit) {
  switch (failure) {
    case ReadFailure::None: return QString();
    case ReadFailure::Missing: return QStringLiteral("missing");
    case ReadFailure::NotAFile: return QStringLiteral("not a regular file");
    case ReadFailure::TooLarge: return QStringLiteral("larger than %1 MB").arg(limit >> 20);
    case ReadFailure::ReadError: return QStringLiteral("cannot be read");
  }
  return QString();
}

}  // namespace kalvora
