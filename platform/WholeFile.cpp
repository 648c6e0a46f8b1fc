#include "WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace kalvora {

namespace {
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads up to count bytes at p; the number read, or -1 on an error.
qint64 readFully(int fd, char* p, qint64 count) {
  qint64 done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, p + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}
}  // namespace

WholeFileRead ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray& out) {
  out = QByteArray();
  // Non-blocking open: a pipe named like a picture must not hang the caller; it is refused below.
  Fd f{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (f.fd < 0) return errno == ENOENT || errno == ENOTDIR ? WholeFileRead::NotAFile : WholeFileRead::ReadError;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return WholeFileRead::ReadError;
  if (!S_ISREG(st.st_mode)) return WholeFileRead::NotAFile;
  if (st.st_size > maxBytes) return WholeFileRead::TooLarge;
  QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
  const qint64 got = readFully(f.fd, bytes.data(), st.st_size);
  if (got < 0) return WholeFileRead::ReadError;
  // A file that grew while it was read: what it holds now, still within the cap.
  char probe[4096];
  for (qint64 more; got == st.st_size && (more = readFully(f.fd, probe, sizeof probe)) != 0;) {
    if (more < 0) return WholeFileRead::ReadError;
    if (bytes.size() + more > maxBytes) return WholeFileRead::TooLarge;
    bytes.append(probe, qsizetype(more));
  }
  if (got < st.st_size) bytes.truncate(qsizetype(got));  // it shrank
  if (bytes.capacity() > bytes.size()) bytes.squeeze();
  out = std::move(bytes);
  return WholeFileRead::Ok;
}

}  // namespace kalvora
