#include "ArchiveLock.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace shellwin {

namespace {
struct Held {
  int fd = -1;
  int users = 0;
  pid_t owner = 0;  // a forked copy of the process holds nothing of its own
};
QHash<QString, Held>& heldLocks() {
  static QHash<QString, Held> held;
  return held;
}

QString lockFileFor(const QString& root) {
  QString folder = QDir::cleanPath(root);
  const qsizetype slash = folder.lastIndexOf('/');
  return folder.left(slash + 1) + "." + folder.mid(slash + 1) + ".lock";
}
}  // namespace

ArchiveRootLock::~ArchiveRootLock() { release(); }

ArchiveRootLock::Result ArchiveRootLock::take(const QString& root) {
  release();
  const QString file = lockFileFor(root);
  Held& held = heldLocks()[file];
  if (held.users > 0 && held.owner == ::getpid()) {
    ++held.users;
    file_ = file;
    return Result::Taken;
  }
  // Never inherited by the programs this one starts (the player would keep the root locked).
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    heldLocks().remove(file);
    return Result::NoLock;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    heldLocks().remove(file);
    return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::NoLock;
  }
  held = Held{fd, 1, ::getpid()};
  file_ = file;
  return Result::Taken;
}

void ArchiveRootLock::release() {
  if (file_.isEmpty()) return;
  auto it = heldLocks().find(file_);
  file_.clear();
  if (it == heldLocks().end() || --it->users > 0) return;
  // Closing drops the lock; the file stays, empty, for the next start.
  if (it->owner == ::getpid()) ::close(it->fd);
  heldLocks().erase(it);
}

}  // namespace shellwin
