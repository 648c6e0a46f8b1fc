/*
 * Reads files whole under a byte limit and turns each way a read can fail into a ReadFailure.
 * OpenRegularFile maps the open error to a failure and hands the descriptor to a QFile.
 * ReadRegularFile and CheckRegularFile both start from it. ReadDevice does the bounded read, and
 * ReadFailureText turns a result into a log phrase.
 */
#include "BoundedRead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "RegularFile.h"

namespace kalvora {

ReadFailure OpenRegularFile(QFile& file, const QString& path) {
  // Closed first, so a file that fails to open here is left closed rather than still showing an
  // earlier file.
  if (file.isOpen()) file.close();
  if (path.isEmpty()) return ReadFailure::Missing;
  int error = 0;
  const int fd = regularfile::Open(QFile::encodeName(path).toStdString(), O_RDONLY, error);
  if (fd < 0) {
    // A missing file or a missing folder on the way both count as Missing; EISDIR and EINVAL count
    // as not a regular file, and any other errno as a read error.
    if (error == ENOENT || error == ENOTDIR) return ReadFailure::Missing;
    if (error == EACCES || error == EPERM) return ReadFailure::Denied;
    return error == EISDIR || error == EINVAL ? ReadFailure::NotAFile : ReadFailure::ReadError;
  }
  // With AutoCloseHandle the QFile closes fd when it closes; if open fails it never took fd, so fd
  // is closed here.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return ReadFailure::ReadError;
  }
  return ReadFailure::None;
}

ReadFailure ReadRegularFile(const QString& path, QByteArray& out, qint64 limit) {
  out = QByteArray();
  QFile file;
  const ReadFailure opened = OpenRegularFile(file, path);
  if (opened != ReadFailure::None) return opened;
  return ReadDevice(file, out, limit);
}

ReadFailure ReadDevice(QIODevice& in, QByteArray& out, qint64 limit) {
  out = QByteArray();
  // A sequential device tells no size, so size is 0 and all its bytes come through the chunk loop
  // below.
  const qint64 size = in.isSequential() ? 0 : std::max<qint64>(0, in.size() - in.pos());
  // Refused before the buffer is allocated, so a huge file costs no memory.
  if (size > limit) return ReadFailure::TooLarge;
  QByteArray data(qsizetype(size), Qt::Uninitialized);
  qint64 got = 0;
  while (got < size) {
    const qint64 n = in.read(data.data() + got, size - got);
    if (n < 0) return ReadFailure::ReadError;
    if (n == 0) break;
    got += n;
  }
  // The file ends before its reported size (the comment on the next line covers growth and
  // streams).
  if (got < size) data.truncate(qsizetype(got));  // it shrank while it was read
  // It grew while it was read, or a stream tells no size: what it holds, still within the limit.
  char more[1 << 12];
  // Runs only when the sized part filled completely. For example, a file that reported 10 bytes
  // and now holds 5000 gets its rest in chunks of up to 4096 bytes, each checked against limit
  // first.
  for (qint64 n; got == size && (n = in.read(more, sizeof more)) != 0;) {
    if (n < 0) return ReadFailure::ReadError;
    if (data.size() + n > limit) return ReadFailure::TooLarge;
    data.append(more, qsizetype(n));
  }
  if (data.capacity() > data.size()) data.squeeze();
  out = std::move(data);
  return ReadFailure::None;
}

ReadFailure CheckRegularFile(const QString& path, qint64 limit) {
  QFile file;
  const ReadFailure opened = OpenRegularFile(file, path);
  if (opened != ReadFailure::None) return opened;
  return file.size() > limit ? ReadFailure::TooLarge : ReadFailure::None;
}

QString ReadFailureText(ReadFailure failure, qint64 limit) {
  switch (failure) {
    case ReadFailure::None: return QString();
    case ReadFailure::Missing: return QStringLiteral("missing");
    case ReadFailure::NotAFile: return QStringLiteral("not a regular file");
    // The limit is shown in whole MiB: kListFileLimit (16 << 20) gives "larger than 16 MB".
    case ReadFailure::TooLarge: return QStringLiteral("larger than %1 MB").arg(limit >> 20);
    case ReadFailure::Denied: return QStringLiteral("no permission to read it");
    case ReadFailure::ReadError: return QStringLiteral("cannot be read");
  }
  return QString();
}

}  // namespace kalvora
