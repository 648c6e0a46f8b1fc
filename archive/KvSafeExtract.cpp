/*
 * Turns stored entry names into relative paths below a base folder and reaches that folder through
 * directory descriptors. KvSanitizeStoredName strips drive and UNC prefixes and splits the rest
 * into folders and a file. walk opens each folder with openat and O_NOFOLLOW from the base, so a
 * link on the path fails instead of redirecting. The existence and read-only checks and
 * KvSafeFileWriter all start from walk; the writer keeps the innermost folder open and writes
 * through an atomic file that Commit puts in place.
 */
#include "KvSafeExtract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "KvErrors.h"
#include "KvUtils.h"

namespace kv {

std::string KvSafeName::Relative() const {
  std::string r;
  for (const std::string& f : folders) r += f + "/";
  return r + file;
}

KvSafeName KvSanitizeStoredName(const std::string& stored, bool restorePath) {
  std::string s = stored;
  KvToStoredSlashes(s);
  // Any embedded NUL makes the name unusable at the system call, so it is refused.
  if (s.find('\0') != std::string::npos) throw EKvUnsafeName();
  bool folder = !s.empty() && s.back() == '/';
  // Example: //srv/share/a/b.txt keeps a/b.txt; a UNC name with nothing after the share becomes
  // empty.
  if (s.rfind("//", 0) == 0) {
    // UNC: //server/share/...
    size_t a = s.find('/', 2);
    size_t b = a == std::string::npos ? std::string::npos : s.find('/', a + 1);
    s = b == std::string::npos ? std::string() : s.substr(b + 1);
  } else if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) {
    s = s.substr(2);
  }
  std::vector<std::string> parts;
  size_t start = 0;
  // Splits on '/', dropping empty and '.' parts, so a/./b//c gives a, b, c.
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '/') {
      std::string p = s.substr(start, i - start);
      start = i + 1;
      if (p.empty() || p == ".") continue;
      if (p == "..") throw EKvUnsafeName();
      parts.push_back(p);
    }
  KvSafeName r;
  if (parts.empty()) {
    // A folder entry that reduces to nothing yields an empty result, while a file name such as "."
    // is refused.
    if (folder || stored.empty()) return r;  // nothing to make
    throw EKvUnsafeName();
  }
  if (folder) {
    if (restorePath) r.folders = parts;
    return r;
  }
  r.file = parts.back();
  parts.pop_back();
  if (restorePath) r.folders = parts;
  return r;
}

namespace {

int openBase(const std::string& baseDir) {
  std::string b = baseDir.empty() ? "." : baseDir;
  int fd = ::open(b.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw EKvNoSuchDirectory();
  return fd;
}

// Walks the folders from base; answers the innermost folder's descriptor.
int walk(const std::string& baseDir, const std::vector<std::string>& folders, bool create) {
  int fd = openBase(baseDir);
  for (const std::string& f : folders) {
    int next = ::openat(fd, f.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A missing folder is made and opened again; EEXIST covers one made by someone else between
    // the two calls.
    if (next < 0 && errno == ENOENT && create) {
      if (::mkdirat(fd, f.c_str(), 0777) != 0 && errno != EEXIST) {
        int e = errno;
        ::close(fd);
        throw std::system_error(e, std::generic_category(), "Cannot create folder " + f);
      }
      next = ::openat(fd, f.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    // errno is saved before close can change it.
    int e = errno;
    ::close(fd);
    if (next < 0) {
      // Only ENOENT reports a missing folder; any other failure, such as a link or a plain file in
      // the path, refuses the name.
      if (e == ENOENT) throw EKvNoSuchDirectory();
      // A link or a file where a folder belongs.
      throw EKvUnsafeName();
    }
    fd = next;
  }
  return fd;
}

// `look` at the target from inside its folder, reached without following links; false when
// that folder cannot be reached.
template <class Look>
bool lookAtTarget(const std::string& baseDir, const KvSafeName& name, Look look) {
  int fd;
  try {
    fd = walk(baseDir, name.folders, false);
  } catch (...) {
    return false;
  }
  const bool answer = look(fd, name.file.c_str());
  ::close(fd);
  return answer;
}

}  // namespace

void KvSafeMakeFolders(const std::string& baseDir, const std::vector<std::string>& folders) {
  ::close(walk(baseDir, folders, true));
}

bool KvSafeTargetExists(const std::string& baseDir, const KvSafeName& name) {
  return lookAtTarget(baseDir, name, [](int dirFd, const char* file) {
    struct stat st;
    return ::fstatat(dirFd, file, &st, AT_SYMLINK_NOFOLLOW) == 0;
  });
}

bool KvSafeTargetIsReadOnly(const std::string& baseDir, const KvSafeName& name) {
  return lookAtTarget(baseDir, name, [](int dirFd, const char* file) {
    struct stat st;
    if (::fstatat(dirFd, file, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    // Root may write any file, so the access check alone would let it replace one that
    // carries no write bit at all.
    if ((st.st_mode & 0222) == 0) return true;
    // Only a permission refusal or a read-only filesystem counts as read-only.
    return ::faccessat(dirFd, file, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS);
  });
}

KvSafeFileWriter::KvSafeFileWriter(const std::string& baseDir, const KvSafeName& name, bool createDirs) {
  full_ = KvEnsureTrailingSlash(baseDir) + name.Relative();
  dirFd_ = walk(baseDir, name.folders, createDirs);
  // A new file can be extracted again: only a replaced one is flushed before it takes the name.
  file_ = std::make_unique<atomicfile::File>(dirFd_, name.file, atomicfile::kNoSyncOfNewFile);
  // A throwing constructor gets no destructor run, so the descriptor is closed here.
  if (!file_->Open()) {
    const int e = file_->error();
    file_.reset();
    ::close(dirFd_);
    dirFd_ = -1;
    throw EKvFileCreateError("Cannot create file " + full_ + ": " + std::strerror(e), e);
  }
}

KvSafeFileWriter::~KvSafeFileWriter() {
  // The atomic file was made relative to dirFd_, so it is released first.
  file_.reset();
  if (dirFd_ >= 0) ::close(dirFd_);
}

int64_t KvSafeFileWriter::Write(const void* buffer, int64_t count) {
  return KvWriteFd(file_->Descriptor(), buffer, count);
}

int64_t KvSafeFileWriter::Seek(int64_t offset, int origin) {
  // Any origin other than current or end seeks from the start.
  int whence = origin == soCurrent ? SEEK_CUR : origin == soEnd ? SEEK_END : SEEK_SET;
  return ::lseek(file_->Descriptor(), offset, whence);
}

void KvSafeFileWriter::Commit(int64_t mtime, bool readOnly) {
  if (mtime >= 0) {
    struct timespec ts[2];
    // Access and modification times both get mtime in whole seconds.
    ts[0].tv_sec = ts[1].tv_sec = time_t(mtime);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    if (::futimens(file_->Descriptor(), ts) != 0) {
      const int e = errno;
      throw EKvFileCreateError("Cannot set the time of " + full_ + ": " + std::strerror(e), e);
    }
  }
  // The mask ~0222 clears the owner, group and other write bits and keeps the rest.
  if (readOnly) file_->LimitMode(~0222u);
  if (!file_->Commit()) {
    const int e = file_->error();
    throw EKvFileCreateError("Cannot create file " + full_ + ": " + std::strerror(e), e);
  }
}

}  // namespace kv
