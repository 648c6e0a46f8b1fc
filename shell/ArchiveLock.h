#pragma once
// One program per archive root: two programs on one archive would each write their own lists
// over the other's. The lock is a file beside the root (".Kalvora.lock" next to "Kalvora/"),
// so it never travels with the root's files onto a CD, held with flock for the life of the
// window: the system drops it with the process, so a copy that crashed leaves nothing stuck.
#include <QString>

namespace shellwin {

class ArchiveRootLock {
 public:
  enum class Result {
    Taken,          // this program works on the root now
    HeldElsewhere,  // another program works on it
    NoLock          // no lock can be made there (a read-only disk): the program goes on without
  };
  ArchiveRootLock() = default;
  ~ArchiveRootLock();
  ArchiveRootLock(const ArchiveRootLock&) = delete;
  ArchiveRootLock& operator=(const ArchiveRootLock&) = delete;

  // root ends in '/'. A window of this same process that holds the root already shares it.
  Result take(const QString& root);
  void release();

 private:
  QString file_;
};

}  // namespace shellwin
