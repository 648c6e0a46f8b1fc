/*
 * Supplies the free helpers the archive classes share: path splitting and renaming that accept
 * both '/' and '\', file system queries built on stat, lstat, statvfs and readdir, packing of DOS
 * dates and times, wildcard matching through one shared matcher, and a counting lock. The path and
 * name helpers work on strings only and never touch the disk. The folder and drive helpers walk up
 * a path with KvExtractFileDir until stat succeeds. Case-insensitive matching comes from
 * upper-casing both sides with KvUpper before the case-sensitive KvWildcardMatch.
 * KvIsRemovableDrive first consults a replaceable query held in a function-local static.
 */
#include "KvUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "AtomicFile.h"
#include "KvChecksum.h"
#include "KvErrors.h"
#include "Wildcard.h"

namespace kv {

// Only ASCII 'a' to 'z' are shifted; bytes from 0x80 up pass unchanged, so non-ASCII names compare
// byte for byte.
std::string KvUpper(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return r;
}

std::string KvEnsureTrailingSlash(const std::string& path) {
  // An empty path stays empty rather than becoming "/", so KvCollectFiles can join it with a bare
  // name and get a name relative to the current folder.
  if (path.empty()) return path;
  char last = path.back();
  // A trailing ':' counts as a separator, so "c:" stays "c:" instead of becoming "c:/".
  if (last == '\\' || last == '/' || last == ':') return path;
  return path + "/";
}

int KvPathKind(const std::string& path) {
  // A doubled backslash, any colon or a leading '/' makes the path absolute (2); otherwise any
  // separator makes it relative (1). For example, "a/b" gives 1 and "b" gives 0.
  if (path.find("\\\\") != std::string::npos || path.find(':') != std::string::npos ||
      (!path.empty() && path[0] == '/'))
    return 2;
  if (path.find('\\') != std::string::npos || path.find('/') != std::string::npos) return 1;
  return 0;
}

std::string KvExtractFileName(const std::string& path) {
  // Both slashes and ':' end a folder part, so "c:x.txt" yields "x.txt".
  size_t p = path.find_last_of("/\\:");
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string KvExtractFileDir(const std::string& path) {
  size_t p = path.find_last_of("/\\:");
  if (p == std::string::npos) return "";
  // A separator at position 0 is kept, so "/x" gives "/" and not an empty string, which would read
  // as no folder.
  if (p == 0) return path.substr(0, 1);
  // A colon is kept ("c:x" gives "c:"), while a slash is dropped ("a/b/c" gives "a/b").
  return path.substr(0, path[p] == ':' ? p + 1 : p);
}

void KvSplitFileSpec(const std::string& spec, std::string& drive, std::string& path, std::string& name) {
  std::string s = spec;
  KvToStoredSlashes(s);  // one separator to look for
  drive.clear();
  size_t cut = s.find_last_of('/');
  name = cut == std::string::npos ? s : s.substr(cut + 1);
  path = cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
  // A spec starting with "//" is a share, and the drive runs up to the fourth slash:
  // "//srv/sh/d/f" gives drive "//srv/sh", path "d/" and name "f". With fewer than four slashes,
  // the whole folder part becomes the drive and path is empty.
  if (s.rfind("//", 0) == 0) {
    int seen = 0;
    size_t i = 0;
    for (; i < path.size(); ++i)
      if (path[i] == '/' && ++seen == 4) break;
    drive = path.substr(0, i);
    path = i < path.size() ? path.substr(i + 1) : std::string();
  } else if (size_t c = path.find(':'); c != std::string::npos) {
    // For "c:/dir/f" the drive is "c:" and the path is "dir/", with the leading slash removed so
    // the path stays relative to the drive.
    drive = path.substr(0, c + 1);
    path = path.substr(c + 1);
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
  }
}

std::string KvDropParentPrefix(const std::string& path) {
  std::string p = path;
  while (p.rfind("..\\", 0) == 0 || p.rfind("../", 0) == 0) p.erase(0, 3);
  return p;
}

void KvToStoredSlashes(std::string& s) {
  for (char& c : s)
    if (c == '\\') c = '/';
}

void KvSpanPartName(std::string& name, int n) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find_last_of('.');
  char digits[8];
  // The number is folded into 0..99 even when negative (-1 gives 99, 105 gives 5) and printed with
  // two digits.
  std::snprintf(digits, sizeof digits, "%.2d", ((n % 100) + 100) % 100);
  // Only a dot inside the last name counts; a dot in a folder name is ignored.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    // When at least one character follows the dot, that character is kept and the digits replace
    // the rest, so "set.zip" with n 3 becomes "set.z03".
    if (name.size() - dot >= 2) {
      name = name.substr(0, dot + 2) + digits;
      return;
    }
    // A bare trailing dot is dropped and the digits are appended as a new extension, so "set."
    // gives "set.03", the same as a name with no dot.
    name = name.substr(0, dot);
  }
  name += std::string(".") + digits;
}

bool KvIsDirectory(const std::string& path) {
  // A path holding '*' or '?' is treated as a mask and reported as no folder, without asking the
  // file system.
  if (path.find_first_of("*?") != std::string::npos) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool KvFileExists(const std::string& path) {
  struct stat st;
  // Anything stat reaches that is not a folder counts, devices included; stat follows links.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void KvMakeDirPath(const std::string& path) {
  if (path.empty()) return;
  std::string p = path;
  KvToStoredSlashes(p);
  int error = 0;
  // The error code comes from atomicfile::MakeFolders through its out parameter.
  if (atomicfile::MakeFolders(p, &error) != atomicfile::Failure::None)
    throw std::system_error(error, std::generic_category(), "Cannot create folder " + p);
}

// Appends to list without clearing it. Folders are listed only when attributes has faDirectory,
// but with recurse they are searched either way. A folder that cannot be opened adds nothing and
// raises no error.
void KvCollectFiles(const std::string& mask, int attributes, std::vector<std::string>& list, bool recurse) {
  std::string dir = KvExtractFileDir(mask);
  std::string namePart = KvUpper(KvExtractFileName(mask));
  std::string base = dir.empty() ? "." : dir;
  DIR* d = ::opendir(base.c_str());
  if (!d) return;
  std::vector<std::string> subdirs;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // With an empty folder part, entries are named bare, which matches the "." that was opened.
    std::string full = KvEnsureTrailingSlash(dir) + n;
    bool isDir = KvIsDirectory(full);
    // Subfolders are only collected here and walked after closedir, so only one directory handle
    // is open at a time during the walk.
    if (isDir && recurse) subdirs.push_back(full);
    if (isDir && !(attributes & faDirectory)) continue;
    if (KvWildcardMatch(KvUpper(n), 0, namePart, 0)) list.push_back(full);
  }
  ::closedir(d);
  // Each subfolder is searched with the same name part of the mask.
  for (const std::string& s : subdirs) KvCollectFiles(s + "/" + KvExtractFileName(mask), attributes, list, true);
}

std::string KvMakeTempName(const std::string& dir, bool createIt) {
  std::string d = dir;
  // A missing or non-folder dir falls back to $TMPDIR, or to /tmp when that is unset or empty.
  if (d.empty() || !KvIsDirectory(d)) {
    const char* t = std::getenv("TMPDIR");
    d = t && *t ? t : "/tmp";
  }
  std::string templ = KvEnsureTrailingSlash(d) + "VMSXXXXXX";
  // mkstemp replaces the six X's in place and creates the file exclusively; the result is empty on
  // failure.
  int fd = ::mkstemp(templ.data());
  if (fd < 0) return std::string();
  ::close(fd);
  // Without createIt the file is removed again, and only its name is returned.
  if (!createIt) ::unlink(templ.c_str());
  return templ;
}

void KvOpenReplacement(atomicfile::File& file) {
  // file.error() supplies both the message text and the code carried by the exception.
  if (!file.Open())
    throw EKvFileCreateError("Cannot create file " + file.Target() + ": " + std::strerror(file.error()), file.error());
}

int64_t KvSizeOfFile(const std::string& path) {
  struct stat st;
  // -1 marks a path stat cannot reach, which is distinct from the 0 of an empty file.
  if (::stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

int KvReadAttributes(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link reports faSysFile rather than its target's
  // kind.
  if (::lstat(path.c_str(), &st) != 0) return -1;
  int a = 0;
  if (S_ISDIR(st.st_mode)) a |= faDirectory;
  else if (!S_ISREG(st.st_mode)) a |= faSysFile;
  // Read-only reflects the owner's write bit only; faArchive is never set here.
  if (!(st.st_mode & S_IWUSR)) a |= faReadOnly;
  // A leading dot in the last component marks the entry hidden.
  if (!KvExtractFileName(path).empty() && KvExtractFileName(path)[0] == '.') a |= faHidden;
  return a;
}

namespace {
std::function<bool(const std::string&)>& removableQuery() {
  // An empty function here means the sysfs test below is used.
  static std::function<bool(const std::string&)> q;
  return q;
}
}  // namespace

void KvSetRemovableDriveQuery(std::function<bool(const std::string&)> query) { removableQuery() = std::move(query); }

bool KvIsRemovableDrive(const std::string& path) {
  // An installed query replaces the whole system test.
  if (removableQuery()) return removableQuery()(path);
  struct stat st;
  std::string p = path;
  while (!p.empty() && ::stat(p.c_str(), &st) != 0) p = KvExtractFileDir(p);
  if (p.empty()) return false;
  char link[64];
  // The major and minor numbers of the file system holding the path name its block device under
  // sysfs; realpath resolves that link to the device's own folder.
  std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
  char real[PATH_MAX];
  if (!::realpath(link, real)) return false;
  // A partition's removable flag lives on its disk, one level up.
  for (std::string dir = real; !dir.empty() && dir != "/"; dir = KvExtractFileDir(dir)) {
    // The first readable "removable" file going upward decides, and only the value 1 means
    // removable.
    std::ifstream f(dir + "/removable");
    int v = 0;
    if (f >> v) return v == 1;
  }
  return false;
}

int64_t KvClusterFreeBytes(const std::string& path) {
  struct statvfs sv;
  if (::statvfs(path.c_str(), &sv) != 0) return -1;
  // f_bavail counts blocks free to unprivileged users; multiplying by the fragment size gives
  // bytes.
  return int64_t(sv.f_bavail) * int64_t(sv.f_frsize);
}

int64_t KvFreeBytesAt(const std::string& path) {
  // Only absolute paths (kind 2) are measured; any other path returns -1.
  if (KvPathKind(path) != 2) return -1;
  std::string p = path;
  struct stat st;
  while (!p.empty() && ::stat(p.c_str(), &st) != 0) p = KvExtractFileDir(p);
  if (p.empty()) return -1;
  int64_t f = KvClusterFreeBytes(p);
  if (f < 0) return -1;
  // The result is capped at 2147483647, so 10 GiB free reports 2147483647.
  return f > 2147483647 ? 2147483647 : f;
}

// Always returns ENOTSUP; no label is written.
int KvSetVolumeName(const std::string&, const std::string&) { return ENOTSUP; }

int KvLabelSpanVolume(const std::string& drive, int volumeNumber) {
  // The format pads the number to three digits, so 7 gives "PKBACK# 007". The result is what
  // KvSetVolumeName returns, which is always ENOTSUP.
  return KvSetVolumeName(KvFormat("PKBACK# %3.3d", volumeNumber), drive);
}

bool KvDosToUnix(uint16_t date, uint16_t time, int64_t& seconds) {
  std::tm tm{};
  // Date bits: year in 9-15 added to tm_year 80, month in 5-8, day in 0-4. Time bits: hour in
  // 11-15, minute in 5-10, halved seconds in 0-4.
  tm.tm_year = ((date >> 9) & 0x7F) + 80;
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = (time >> 11) & 0x1F;
  tm.tm_min = (time >> 5) & 0x3F;
  // A seconds field of 30 gives 60, which the check below refuses.
  tm.tm_sec = (time & 0x1F) * 2;
  // An all-zero date fails here, because its month field 0 becomes -1.
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
      tm.tm_min > 59 || tm.tm_sec > 59)
    return false;
  // -1 lets mktime decide whether daylight saving applies, since the fields are local time.
  tm.tm_isdst = -1;
  time_t t = std::mktime(&tm);
  if (t == time_t(-1)) return false;
  seconds = t;
  return true;
}

void KvUnixToDos(int64_t seconds, uint16_t& date, uint16_t& time) {
  time_t t = time_t(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Times before tm_year 80 cannot be stored, so they are clamped to year field 0, month 1, day 1
  // at midnight.
  if (tm.tm_year < 80) {
    date = (0 << 9) | (1 << 5) | 1;
    time = 0;
    return;
  }
  date = uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  // Seconds are halved, so 59 is stored as 29 and reads back as 58.
  time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

uint16_t KvUnixToDosDate(int64_t seconds) {
  uint16_t d, t;
  KvUnixToDos(seconds, d, t);
  return d;
}

uint16_t KvUnixToDosTime(int64_t seconds) {
  uint16_t d, t;
  KvUnixToDos(seconds, d, t);
  return t;
}

bool KvWildcardMatch(const std::string& s, size_t si, const std::string& p, size_t pi) {
  // Characters are compared with ==, so callers upper-case both sides when they want
  // case-insensitive matching.
  return kalvora::WildcardMatch(s, si, p, pi, [](char a, char b) { return a == b; });
}

bool KvNameFitsMask(const std::string& fileName, const std::string& mask) {
  // Slashes are unified after upper-casing, so either separator in the mask or the name matches.
  std::string f = KvUpper(fileName), m = KvUpper(mask);
  KvToStoredSlashes(f);
  KvToStoredSlashes(m);
  size_t ms = m.find_last_of('/');
  size_t fs = f.find_last_of('/');
  // A mask without a folder part matches by name alone, wherever the file sits: "*.TXT" fits
  // "docs/a.txt".
  if (ms != std::string::npos) {
    std::string mdir = m.substr(0, ms), fdir = fs == std::string::npos ? std::string() : f.substr(0, fs);
    // A name at the top has no folder for the mask's folder part to match (but an empty one).
    if (fdir.empty() ? !mdir.empty() : !KvWildcardMatch(fdir, 0, mdir, 0)) return false;
  }
  std::string mname = ms == std::string::npos ? m : m.substr(ms + 1);
  std::string fname = fs == std::string::npos ? f : f.substr(fs + 1);
  return KvWildcardMatch(fname, 0, mname, 0);
}

void TKvPadLock::SetHeld(bool value) {
  // Each true locks the recursive mutex once and counts it, so nested holds need as many false
  // calls before the mutex is free.
  if (value) {
    mutex_.lock();
    ++count_;
  } else if (count_ > 0) {
    --count_;
    mutex_.unlock();
  }
}

}  // namespace kv
