#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace atomicfile {

namespace {

// The process's umask. Asking umask() means setting it for a moment, which would give files that
// other threads create meanwhile the wrong permissions; Linux shows it in /proc.
mode_t processUmask() {
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned value = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &value) == 1;
    std::fclose(f);
    if (found) return mode_t(value & 0777);
  }
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // "." + base + ".XXXXXX" must still be a valid name when base has the longest length allowed.
  if (base.size() > 200) base.resize(200);
  return base;
}

bool writeAll(int fd, const void* data, std::size_t size, int& error) {
  auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (n == 0) {
      error = EIO;
      return false;
    }
    p += n;
    size -= std::size_t(n);
  }
  return true;
}

// The file a link names; the path itself when it is no link (or a link to nothing).
std::string resolveLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string out(real);
  std::free(real);
  return out;
}

// Failure::None when target may be replaced (or made); exists tells whether it is there. In a
// folder open as dirFd a link in the target's place counts as no file: it is replaced itself.
Failure checkTarget(int dirFd, const std::string& target, bool& exists, int& error) {
  exists = false;
  const bool inFolder = dirFd != AT_FDCWD;
  struct stat st {};
  if (::fstatat(dirFd, target.c_str(), &st, inFolder ? AT_SYMLINK_NOFOLLOW : 0) != 0 ||
      (inFolder && S_ISLNK(st.st_mode))) {
    if (inFolder && S_ISLNK(st.st_mode)) errno = ENOENT;
    error = errno;
    if (errno != ENOENT) return FailureOfErrno(errno);
    if (inFolder) {
      error = 0;
      return Failure::None;
    }
    // A new file: its folder must be there.
    if (::stat(folderOf(target).c_str(), &st) != 0) return Failure::NoFolder;
    if (!S_ISDIR(st.st_mode)) {
      error = ENOTDIR;
      return Failure::NoFolder;
    }
    error = 0;
    return Failure::None;
  }
  exists = true;
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return Failure::NotAFile;
  }
  // The rename would replace a read-only file for anyone who may write the folder (and for
  // root whatever the modes): it stays as it is.
  if ((st.st_mode & 0222) == 0) {
    error = EACCES;
    return Failure::ReadOnly;
  }
  if (::faccessat(dirFd, target.c_str(), W_OK, AT_EACCESS) != 0) {
    error = errno;
    return FailureOfErrno(errno);
  }
  return Failure::None;
}

// Gives fd the permissions (and, where allowed, the owner) of the file it replaces, or what a new
// file gets, within allowed; flushes it when asked. The errno value of a failed flush, else 0;
// kept false when the file holds a write bit or a read bit for others that it should not.
// madeWithUmask: fd was made with 0666 less the umask, the mode a new file gets.
int settle(int fd, const struct stat* replaced, bool sync, unsigned allowed, bool& kept, bool madeWithUmask = false) {
  kept = true;
  mode_t wanted;
  if (replaced) {
    // The owner first: a change of owner clears the permission bits' special meaning.
    if (replaced->st_uid != ::geteuid() || replaced->st_gid != ::getegid()) {
      if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
        // Not allowed for another owner's file: the group alone may still be kept.
        [[maybe_unused]] const int kept = ::fchown(fd, uid_t(-1), replaced->st_gid);
      }
    }
    // Set-user and set-group bits are not carried onto new content.
    wanted = replaced->st_mode & 01777;
  } else {
    struct stat made {};
    wanted = madeWithUmask && ::fstat(fd, &made) == 0 ? made.st_mode & 0666 : 0666 & ~processUmask();
  }
  wanted &= mode_t(allowed);
  // A file system may refuse the change or ignore it: what counts is the mode the file has.
  const bool changed = ::fchmod(fd, wanted) == 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if ((st.st_mode & 07777 & ~wanted & 0266) != 0) {
    kept = false;
    return changed ? EPERM : errno;
  }
  if (sync && ::fdatasync(fd) != 0 && errno != EINVAL) return errno;
  return 0;
}

// A name in dir ("" for the folder of a descriptor) that no entry has yet (at the moment of asking).
std::string freshName(const std::string& dir, const std::string& base) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::minstd_rand random{std::random_device{}()};
  std::string name = (dir.empty() ? std::string() : dir + "/") + "." + base + ".";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

}  // namespace

Failure FailureOfErrno(int error) {
  switch (error) {
    case 0: return Failure::None;
    case ENOSPC:
    case EDQUOT: return Failure::NoSpace;
    case EROFS: return Failure::ReadOnlyDisk;
    case EACCES:
    case EPERM: return Failure::Denied;
    case ENOENT:
    case ENOTDIR: return Failure::NoFolder;
    case EISDIR: return Failure::NotAFile;
    default: return Failure::WriteError;
  }
}

File::File(std::string target, unsigned flags) : target_(std::move(target)), flags_(flags), dirFd_(AT_FDCWD) {
  if (flags_ & kPrivate) allowed_ = 0700;
}

File::File(int dirFd, std::string name, unsigned flags) : target_(std::move(name)), flags_(flags), dirFd_(dirFd) {
  if (flags_ & kPrivate) allowed_ = 0700;
}

File::~File() {
  if (!committed_) Cancel();
}

bool File::fail(Failure why, int error) {
  if (failure_ == Failure::None) {
    failure_ = why == Failure::None ? Failure::WriteError : why;
    error_ = error;
  }
  return false;
}

bool File::Open() {
  if (open_ || committed_ || Failed()) return open_ && !Failed();
  if (target_.empty() || target_.back() == '/') return fail(Failure::NotAFile, EISDIR);
  const bool inFolder = dirFd_ != AT_FDCWD;
  if (inFolder && target_.find('/') != std::string::npos) return fail(Failure::NotAFile, EINVAL);
  if (!inFolder) target_ = resolveLink(target_);
  dir_ = inFolder ? std::string() : folderOf(target_);
  bool exists = false;
  int error = 0;
  if (const Failure refused = checkTarget(dirFd_, target_, exists, error); refused != Failure::None)
    return fail(refused, error);
#ifdef O_TMPFILE
  // Without a name nothing is left behind whatever happens; linking it in needs /proc. No one
  // else can open it before the commit gives it its mode.
  if (!(flags_ & kNamed) && ::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::openat(dirFd_, inFolder ? "." : dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      unnamed_ = open_ = true;
      return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(FailureOfErrno(errno), errno);
  }
#endif
  if (inFolder) {
    for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
      temp_ = freshName(dir_, baseOf(target_));
      fd_ = ::openat(dirFd_, temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
      const int e = errno;
      temp_.clear();
      return fail(FailureOfErrno(e), e);
    }
  } else {
    std::string name = dir_ + "/." + baseOf(target_) + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) return fail(FailureOfErrno(errno), errno);
    temp_ = buffer.data();
  }
  if (flags_ & kNamed) {
    // Its writer opens it by name and may put a file of its own in its place.
    ::close(fd_);
    fd_ = -1;
  }
  open_ = true;
  return true;
}

bool File::Write(const void* data, std::size_t size) {
  if (!open_ || Failed()) return false;
  if (fd_ < 0) return fail(Failure::WriteError, EBADF);
  int error = 0;
  return writeAll(fd_, data, size, error) || fail(FailureOfErrno(error), error);
}

// Links the unnamed file in: under the target's name when the target is new, else under a fresh
// temporary name that the rename then moves over the target.
bool File::linkIn() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (::faccessat(dirFd_, target_.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
    if (::linkat(AT_FDCWD, self.c_str(), dirFd_, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return fail(FailureOfErrno(errno), errno);
  }
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = freshName(dir_, baseOf(target_));
    if (::linkat(AT_FDCWD, self.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_ = name;
      return true;
    }
    if (errno != EEXIST) return fail(FailureOfErrno(errno), errno);
  }
  return fail(Failure::WriteError, EEXIST);
}

bool File::Commit() {
  if (committed_) return true;
  if (!open_ || Failed()) {
    Cancel();
    return false;
  }
  struct stat replaced {};
  const int statFlags = dirFd_ != AT_FDCWD ? AT_SYMLINK_NOFOLLOW : 0;
  const bool replacing = ::fstatat(dirFd_, target_.c_str(), &replaced, statFlags) == 0 && S_ISREG(replaced.st_mode);
  const bool named = fd_ < 0;
  const int fd = named ? ::openat(dirFd_, temp_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : fd_;
  if (fd < 0) {
    fail(FailureOfErrno(errno), errno);
    Cancel();
    return false;
  }
  bool kept = true;
  if (const int error = settle(fd, replacing ? &replaced : nullptr, replacing || !(flags_ & kNoSyncOfNewFile),
                               allowed_, kept, unnamed_)) {
    if (named) ::close(fd);
    fail(kept ? FailureOfErrno(error) : Failure::ModeNotKept, error);
    Cancel();
    return false;
  }
  if (unnamed_ && !linkIn()) {
    Cancel();
    return false;
  }
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    // A new file linked in under its own name goes again: its content is not sure.
    if (temp_.empty()) ::unlinkat(dirFd_, target_.c_str(), 0);
    fail(FailureOfErrno(error), error);
    Cancel();
    return false;
  }
  if (!temp_.empty() && ::renameat(dirFd_, temp_.c_str(), dirFd_, target_.c_str()) != 0) {
    fail(FailureOfErrno(errno), errno);
    Cancel();
    return false;
  }
  temp_.clear();
  committed_ = true;
  open_ = false;
  return true;
}

void File::Cancel() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlinkat(dirFd_, temp_.c_str(), 0);
  temp_.clear();
  open_ = false;
}

Failure Write(const std::string& target, const void* data, std::size_t size, unsigned flags, int* error) {
  File file(target, flags & ~unsigned(kNamed));
  const bool ok = file.Open() && file.Write(data, size) && file.Commit();
  if (error) *error = ok ? 0 : file.error();
  return ok ? Failure::None : file.failure();
}

Failure Move(const std::string& from, const std::string& target, int* error) {
  int e = 0;
  auto failed = [&](Failure why, int code) {
    if (error) *error = code;
    return why;
  };
  const std::string to = resolveLink(target);
  bool exists = false;
  if (const Failure refused = checkTarget(AT_FDCWD, to, exists, e); refused != Failure::None) return failed(refused, e);
  struct stat source {};
  if (::stat(from.c_str(), &source) != 0) return failed(Failure::WriteError, errno);
  if (!S_ISREG(source.st_mode)) return failed(Failure::NotAFile, EINVAL);
  struct stat replaced {};
  const bool replacing = exists && ::stat(to.c_str(), &replaced) == 0;
  if (replacing) {
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return failed(FailureOfErrno(errno), errno);
    bool kept = true;
    e = settle(fd, &replaced, true, 07777, kept);
    ::close(fd);
    if (e) return failed(kept ? FailureOfErrno(e) : Failure::ModeNotKept, e);
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return failed(Failure::None, 0);
  if (errno != EXDEV) return failed(FailureOfErrno(errno), errno);
  // Another file system: copied beside the target, which is replaced only when the copy is whole.
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failed(Failure::WriteError, errno);
  File out(to);
  bool ok = out.Open();
  std::vector<char> buffer(1 << 16);
  while (ok) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      e = errno;
      ::close(in);
      return failed(Failure::WriteError, e);
    }
    if (n == 0) break;
    ok = out.Write(buffer.data(), std::size_t(n));
  }
  ::close(in);
  if (!ok || !out.Commit()) return failed(out.failure(), out.error());
  ::unlink(from.c_str());
  return failed(Failure::None, 0);
}

Failure MakeFolders(const std::string& path, int* error, std::string* failedLevel) {
  if (failedLevel) failedLevel->clear();
  const auto result = [error](Failure failure, int errorValue) {
    if (error) *error = errorValue;
    return failure;
  };
  if (path.empty()) return result(Failure::NoFolder, ENOENT);
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    const std::string level = path.substr(0, end);
    const auto failedHere = [&](Failure failure, int errorValue) {
      if (failedLevel) *failedLevel = level;
      return result(failure, errorValue);
    };
    struct stat st {};
    if (::stat(level.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return failedHere(Failure::NoFolder, ENOTDIR);
    }
    if (::mkdir(level.c_str(), 0777) == 0) continue;
    const int made = errno;
    // Made by another process in between: as good as made here.
    if (made == EEXIST && ::stat(level.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (made == EEXIST) return failedHere(Failure::NoFolder, ENOTDIR);
    return failedHere(FailureOfErrno(made), made);
  }
  return result(Failure::None, 0);
}

}  // namespace atomicfile
