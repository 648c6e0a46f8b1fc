/*
 * Lets a test running as root act as an ordinary user for a scope and come back. It does this by
 * changing the real and effective ids while the saved ids stay root's. AsOrdinaryUser keeps the
 * supplementary groups and the dumpable flag so its destructor can put them back. The free
 * functions share no state. GiveToOrdinaryUser does nothing and succeeds when not run as root.
 * OpenWayTo changes modes with chmod. RefusePermissionChanges installs a seccomp filter in the
 * calling process.
 */
#include "AsUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

AsOrdinaryUser::AsOrdinaryUser() {
  // Not root: nothing is changed, and dropped_ stays false, so the destructor does nothing either.
  if (::geteuid() != 0) return;
  dumpable_ = ::prctl(PR_GET_DUMPABLE);
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    groups_.resize(size_t(count));
    // The second call may report fewer groups than the first, so the vector is cut to the number
    // actually stored.
    groups_.resize(size_t(::getgroups(count, groups_.data())));
    if (::setgroups(0, nullptr) != 0) {
      ADD_FAILURE() << "the groups cannot be dropped: " << std::strerror(errno);
      return;
    }
  }
  // The group ids are set before the user ids: once the effective uid is no longer 0, setresgid
  // would be refused. The third argument keeps the saved id at 0.
  if (::setresgid(kOrdinaryGid, kOrdinaryGid, 0) != 0 || ::setresuid(kOrdinaryUid, kOrdinaryUid, 0) != 0) {
    ADD_FAILURE() << "cannot become uid " << kOrdinaryUid << ": " << std::strerror(errno);
    ::setresuid(0, 0, 0);
    ::setresgid(0, 0, 0);
    if (!groups_.empty()) ::setgroups(groups_.size(), groups_.data());
    return;
  }
  dropped_ = true;
}

AsOrdinaryUser::~AsOrdinaryUser() {
  if (!dropped_) return;
  // The uid is restored first because only an effective uid of 0 may then set the gid and the
  // groups.
  if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 ||
      (!groups_.empty() && ::setgroups(groups_.size(), groups_.data()) != 0)) {
    std::fprintf(stderr, "root cannot be restored after the ordinary user's part: %s\n", std::strerror(errno));
    std::abort();
  }
  // A change of user makes the process undumpable; put back what it was.
  ::prctl(PR_SET_DUMPABLE, dumpable_);
}

bool RunsAsRoot() { return ::geteuid() == 0; }

bool GiveToOrdinaryUser(const std::string& path) {
  if (::geteuid() != 0) return true;
  namespace fs = std::filesystem;
  std::error_code ec;
  // lchown changes a link itself, never its target.
  if (::lchown(path.c_str(), kOrdinaryUid, kOrdinaryGid) != 0) return false;
  // symlink_status stops at a link to a folder, and a plain file ends here after its own lchown.
  if (!fs::is_directory(fs::symlink_status(path, ec))) return true;
  // The walk stops at the first error code, and the function then returns false.
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    if (::lchown(it->path().c_str(), kOrdinaryUid, kOrdinaryGid) != 0) return false;
  return !ec;
}

bool GiveToOrdinaryUser(const QString& path) { return GiveToOrdinaryUser(std::string(QFile::encodeName(path))); }

bool OpenWayTo(const QString& top, const QString& path) {
  const QString from = QDir::cleanPath(top);
  QString at = QDir::cleanPath(path);
  // The "/" appended to top keeps "/t/ab" from counting as lying under "/t/a".
  if (at != from && !at.startsWith(from.endsWith('/') ? from : from + "/")) return false;
  // A file's path starts the walk at its folder.
  if (!QFileInfo(at).isDir()) at = QFileInfo(at).path();
  for (;;) {
    const QByteArray name = QFile::encodeName(at);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return false;
    const mode_t open = S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
    // Masking with 07777 keeps setuid, setgid, sticky and permission bits and drops the file type
    // bits. chmod runs only when a read or search bit is missing.
    if ((st.st_mode & open) != open && ::chmod(name.constData(), (st.st_mode & 07777) | open) != 0) return false;
    // at is always top or below it, so a size no greater than top's means top itself has just been
    // opened.
    if (at.size() <= from.size()) return true;
    at = QFileInfo(at).path();
  }
}

// Each JEQ jumps to the last statement, the refusal with EPERM. For example, the first jump's
// offset of 3 goes from statement 1 to 5.
bool RefusePermissionChanges(bool byDescriptorToo) {
  // The calls named jump to the last statement (refuse); everything else is allowed.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(byDescriptorToo ? __NR_fchmod : __NR_chmod), 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmodat, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_chmod, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
  };
  sock_fprog prog{sizeof filter / sizeof filter[0], filter};
  // PR_SET_NO_NEW_PRIVS is set first because a process without CAP_SYS_ADMIN may not install a
  // filter otherwise.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

}  // namespace testsupport
