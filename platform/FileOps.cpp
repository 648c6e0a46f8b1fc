#include "FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BoundedRead.h"
#include "Wildcard.h"

namespace kalvora {

bool MatchesMask(const QString& name, const QString& mask) {
  return WildcardMatch(name, 0, mask, 0, [](QChar a, QChar b) { return a.toCaseFolded() == b.toCaseFolded(); });
}

QStringList FindFiles(const QString& folder, const QString& mask, FindKind kind) {
  QDir::Filters filters = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  if (kind != FindKind::Folders) filters |= QDir::Files;
  if (kind != FindKind::Files) filters |= QDir::Dirs;
  QStringList out;
  const QStringList all = QDir(folder).entryList(filters, QDir::NoSort);
  for (const QString& n : all)
    if (MatchesMask(n, mask)) out << n;
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  return out;
}

namespace {
// name with each byte that starts no valid UTF-8 sequence written as "\xHH".
QString escapedName(const QByteArray& name) {
  QString out;
  for (qsizetype i = 0; i < name.size();) {
    qsizetype length = 0;
    for (qsizetype n = 1; n <= 4 && i + n <= name.size() && length == 0; ++n) {
      const QByteArray piece = name.mid(i, n);
      const QString decoded = QString::fromUtf8(piece);
      if (decoded.toUtf8() == piece && !decoded.contains(QChar::ReplacementCharacter)) length = n;
    }
    if (length == 0) {
      out += QStringLiteral("\\x") + QString::number(uchar(name[i]), 16).toUpper().rightJustified(2, '0');
      ++i;
    } else {
      out += QString::fromUtf8(name.mid(i, length));
      i += length;
    }
  }
  return out;
}
}  // namespace

QStringList UndecodableNames(const QString& folder) {
  QStringList out;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return out;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (QFile::encodeName(QFile::decodeName(name)) == name) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
    out << escapedName(name);
  }
  ::closedir(dir);
  out.sort();
  return out;
}

namespace {
// A name as lookups without case compare it: composed (NFC), so that a name stored in one
// Unicode normalisation finds the file named in the other, and case-folded.
QString lookupKey(const QString& name) { return name.normalized(QString::NormalizationForm_C).toCaseFolded(); }
}  // namespace

QString ResolveNoCase(const QString& path) {
  if (path.isEmpty() || QFileInfo::exists(path)) return path;
  const bool absolute = path.startsWith('/');
  const QStringList parts = path.split('/', Qt::SkipEmptyParts);
  QString current = absolute ? "/" : "";
  for (int i = 0; i < parts.size(); ++i) {
    const QString base = current.isEmpty() ? "." : current;
    QString candidate = current + (current.isEmpty() || current.endsWith('/') ? "" : "/") + parts[i];
    if (!QFileInfo::exists(candidate)) {
      const QStringList entries =
          QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      const QString key = lookupKey(parts[i]);
      auto it = std::find_if(entries.begin(), entries.end(), [&](const QString& e) { return lookupKey(e) == key; });
      if (it == entries.end()) return path;
      candidate = current + (current.isEmpty() || current.endsWith('/') ? "" : "/") + *it;
    }
    current = candidate;
  }
  return current;
}

FolderNames::FolderNames(const QString& folder) : folder_(folder) {
  // Listed as ResolveNoCase lists a folder, so the first match without case is the same.
  const QStringList entries =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  exact_.reserve(entries.size());
  folded_.reserve(entries.size());
  for (const QString& e : entries) {
    exact_.insert(e);
    const QString key = lookupKey(e);
    if (!folded_.contains(key)) folded_.insert(key, e);
  }
}

QString FolderNames::resolve(const QString& name) const {
  if (exact_.contains(name)) return folder_ + name;
  const auto it = folded_.constFind(lookupKey(name));
  return folder_ + (it == folded_.cend() ? name : *it);
}

namespace {
std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool report(WriteFailure* why, WriteFailure failure) {
  if (why) *why = failure;
  return failure == WriteFailure::None;
}
}  // namespace

SaveFile::SaveFile(const QString& path) : path_(path), file_(nativePath(path), 0u) {}

SaveFile::SaveFile(int dirFd, const QString& name) : path_(name), file_(dirFd, nativePath(name), 0u) {}

SaveFile::~SaveFile() {
  if (isOpen()) QIODevice::close();
}

bool SaveFile::open(OpenMode mode) {
  if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly)) return false;
  if (!file_.Open()) return false;
  return QIODevice::open(WriteOnly | Unbuffered);
}


qint64 SaveFile::writeData(const char* data, qint64 size) {
  return file_.Write(data, std::size_t(size)) ? size : -1;
}

bool SaveFile::commit() {
  if (isOpen()) QIODevice::close();
  return file_.Commit();
}

void SaveFile::close() {
  // A writer that closes its device when done (QPdfWriter) leaves the choice to commit().
  QIODevice::close();
}

void SaveFile::cancelWriting() {
  if (isOpen()) QIODevice::close();
  file_.Cancel();
}

bool WriteFileAtomic(const QString& path, const QByteArray& data, WriteFailure* why, unsigned flags) {
  return report(why, atomicfile::Write(nativePath(path), data.constData(), std::size_t(data.size()), flags));
}

namespace {
// Writes the bytes of src into out and commits it. src is opened without waiting and read only
// as a regular file: a pipe swapped in for a picture never stops the copy. A file of more than
// limit bytes is refused as too large before anything is written, or as soon as it grows past.
WriteFailure copyInto(const QString& src, SaveFile& out, ReadFailure* refused, qint64 limit) {
  QFile in;
  ReadFailure opened = OpenRegularFile(in, src);
  if (opened == ReadFailure::None && in.size() > limit) opened = ReadFailure::TooLarge;
  if (refused) *refused = opened;
  if (opened != ReadFailure::None) return WriteFailure::WriteError;
  if (!out.open()) return out.failure();
  char buf[1 << 16];
  for (qint64 copied = 0;;) {
    const qint64 n = in.read(buf, sizeof buf);
    if (n < 0 || (copied += n) > limit) {
      out.cancelWriting();
      if (refused) *refused = n < 0 ? ReadFailure::ReadError : ReadFailure::TooLarge;
      return WriteFailure::WriteError;
    }
    if (n == 0) break;
    if (out.write(buf, n) != n) return out.failure();
  }
  return out.commit() ? WriteFailure::None : out.failure();
}
}  // namespace

namespace {
// The copy takes the source's permissions, writable for its owner. A disk that will not take
// them fails the copy only where it matters: the copy would be open to others where the source
// is not, or its owner would lack a right the source gives (a program copied would not run).
bool copyModeKept(const QString& src, const QString& dst) {
  struct stat from {}, to {};
  if (::stat(nativePath(src).c_str(), &from) != 0) return false;
  const mode_t wanted = (from.st_mode | S_IWUSR) & 0777;
  if (::chmod(nativePath(dst).c_str(), wanted) == 0) return true;
  if (::stat(nativePath(dst).c_str(), &to) != 0) return false;
  const mode_t got = to.st_mode & 0777;
  return !(got & ~wanted & 0066) && !(wanted & ~got & 0700);
}
}  // namespace

bool CopyFileReplace(const QString& src, const QString& dst, WriteFailure* why, ReadFailure* refused, qint64 limit) {
  SaveFile out(dst);
  if (const WriteFailure failure = copyInto(src, out, refused, limit); failure != WriteFailure::None)
    return report(why, failure);
  if (!copyModeKept(src, dst)) {
    QFile::remove(dst);
    return report(why, WriteFailure::ModeNotKept);
  }
  QFile touched(dst);
  if (touched.open(QIODevice::ReadWrite))
    touched.setFileTime(QFileInfo(src).lastModified(), QFileDevice::FileModificationTime);
  return report(why, WriteFailure::None);
}

namespace {
// The folder of a file, open for the *at calls that reach the file without following a link.
struct Folder {
  explicit Folder(const QString& file)
      : fd(::open(nativePath(QFileInfo(file).path()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        error(fd < 0 ? errno : 0) {}
  ~Folder() {
    if (fd >= 0) ::close(fd);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const int fd;
  const int error;
};
}  // namespace

bool WriteFileReplaceLink(const QString& path, const QByteArray& data, WriteFailure* why) {
  const Folder folder(path);
  if (folder.fd < 0) return report(why, atomicfile::FailureOfErrno(folder.error));
  SaveFile out(folder.fd, QFileInfo(path).fileName());
  if (!out.open()) return report(why, out.failure());
  if (out.write(data) != data.size()) return report(why, out.failure());
  return report(why, out.commit() ? WriteFailure::None : out.failure());
}

bool MakeOwnFolder(const QString& folder, WriteFailure* why) {
  const QString clean = QDir::cleanPath(folder);
  const std::string path = nativePath(clean);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(path.c_str()) != 0)
    return report(why, atomicfile::FailureOfErrno(errno));
  if (!QFileInfo(QFileInfo(clean).path()).isDir()) return report(why, WriteFailure::NoFolder);
  if (!ForceDirectories(clean, why)) return false;
  // A link put there in between is no folder of the program's own.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return report(why, WriteFailure::NoFolder);
  return true;
}

bool CopyFileReplaceLink(const QString& src, const QString& dst, WriteFailure* why, ReadFailure* refused) {
  const QFileInfo target(dst);
  const Folder folder(dst);
  if (folder.fd < 0) return report(why, atomicfile::FailureOfErrno(folder.error));
  const int dirFd = folder.fd;
  WriteFailure failure = WriteFailure::None;
  {
    SaveFile out(dirFd, target.fileName());
    failure = copyInto(src, out, refused, std::numeric_limits<qint64>::max());
  }
  if (failure != WriteFailure::None) return report(why, failure);
  // Mode and time go to the file just made, reached without following a link.
  struct stat from {};
  const int fd = ::openat(dirFd, nativePath(target.fileName()).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && ::stat(nativePath(src).c_str(), &from) == 0) {
    ::fchmod(fd, (from.st_mode & 07777) | S_IWUSR);
    const struct timespec times[2] = {{0, UTIME_OMIT}, from.st_mtim};
    ::futimens(fd, times);
  }
  if (fd >= 0) ::close(fd);
  return report(why, WriteFailure::None);
}

bool MoveFileReplace(const QString& src, const QString& dst, WriteFailure* why) {
  return report(why, atomicfile::Move(nativePath(src), nativePath(dst)));
}

bool RemoveFile(const QString& path, WriteFailure* why) {
  const std::string native = nativePath(path);
  if (::unlink(native.c_str()) == 0) return report(why, WriteFailure::None);
  const int error = errno;
  return report(why, error == ENOENT ? WriteFailure::None : atomicfile::FailureOfErrno(error));
}

bool MoveToTrash(const QString& path) {
  if (!QFileInfo::exists(path)) return false;
  // Qt 6.4 cannot make the trash when the data folder (~/.local/share) is missing, and then
  // moves the item into "files/" of the working folder: make the folder first (without it there
  // is no trash), and take such a move back as a failure.
  if (!ForceDirectories(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))) return false;
  QString inTrash;
  if (!QFile::moveToTrash(path, &inTrash)) return false;
  if (!QDir::isAbsolutePath(inTrash)) {
    QDir().rename(inTrash, path);
    return false;
  }
  return true;
}

bool ForceDirectories(const QString& path, WriteFailure* why, FailedLevel* failed) {
  if (failed) *failed = FailedLevel{};
  if (path.isEmpty()) return report(why, WriteFailure::NoFolder);
  const QString clean = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
  int error = 0;
  std::string level;
  const WriteFailure failure = atomicfile::MakeFolders(nativePath(clean), &error, &level);
  if (failed) *failed = FailedLevel{QFile::decodeName(QByteArray::fromStdString(level)), !level.empty() && error == ENOTDIR};
  return report(why, failure);
}

}  // namespace kalvora
