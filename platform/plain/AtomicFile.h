#pragma once
// Replacing a file whole: the new content goes to a temporary file in the target's folder, which
// takes the target's name only when it is complete, so a failure never leaves half a file and
// the old file stays as it was. Plain C++ on POSIX calls, for the libraries without Qt (archive,
// px, raster); the Qt side's SaveFile and WriteFileAtomic (FileOps.h) are built on it.
//
// Every replacement
// - writes straight to the descriptor, so the write that meets an error (a full disk above all)
//   reports it;
// - refuses a target without any write bit, also for root, and one the caller may not write;
// - keeps the replaced file's permission bits (without set-user and set-group) and, where
//   allowed, its owner and group; a new file gets 0666 less the umask;
// - flushes a replaced file to the disk before the rename, so a crash cannot leave it empty;
// - follows a symbolic link: the file it names is replaced, the link stays;
// - removes its temporary file on every failure.
#include <cstddef>
#include <string>

namespace atomicfile {

// Why a write failed, in the terms a message to the user needs.
enum class Failure {
  None,
  NoSpace,     // the disk or the quota is full
  ReadOnly,    // the target has no write bit
  Denied,      // the caller may not write the target or its folder
  NoFolder,    // the folder does not exist, or a part of the path is no folder
  NotAFile,    // the name is a folder's or another entry's that is no plain file
  WriteError,  // any other error the system reported
  ModeNotKept, // the file system would not take the permissions asked for (a write or a read
               // bit for others would remain)
  ReadOnlyDisk, // the file system is mounted read-only
};

Failure FailureOfErrno(int error);

enum Flags : unsigned {
  // The temporary file has a name (TempPath) from the start, for writers that open files by name
  // (and may replace the temporary file themselves). Without it a file is written without a name
  // where the file system allows, and linked in whole.
  kNamed = 1u,
  // A new file (nothing replaced) is linked in without flushing it first: for files that can be
  // made again (thumbnails, converted copies), written by the thousand.
  kNoSyncOfNewFile = 2u,
  // Owner-only (LimitMode(0700)): for files that hold a password.
  kPrivate = 4u,
};

class File {
 public:
  explicit File(std::string target, unsigned flags = 0);
  // The file `name` in the folder open as dirFd (kept open by the caller): nothing on the way is
  // followed, and a link in the target's place is itself replaced, never the file it names.
  File(int dirFd, std::string name, unsigned flags = 0);
  ~File();  // what was not committed is removed
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Checks the target and makes the temporary file; false when either fails.
  bool Open();
  // Appends to the temporary file (not in the named form, whose writer writes by name).
  bool Write(const void* data, std::size_t size);
  // Gives the temporary file the target's permissions and name; false (and the temporary file
  // removed, the target unchanged) when anything fails or an earlier write failed.
  bool Commit();
  // Drops the temporary file.
  void Cancel();
  // Permission bits the file may keep, of those it would get (before Commit): ~0222 for a
  // read-only file, 0700 for a private one. A file that keeps more (a file system that will not
  // change them) fails the commit with ModeNotKept. A new file is private from its making.
  void LimitMode(unsigned allowed) { allowed_ = allowed & 07777; }

  int Descriptor() const { return fd_; }
  const std::string& TempPath() const { return temp_; }
  // The file that is replaced: the target, or the file a link there names.
  const std::string& Target() const { return target_; }
  bool Failed() const { return failure_ != Failure::None; }
  Failure failure() const { return failure_; }
  int error() const { return error_; }  // the errno value behind failure()

 private:
  bool fail(Failure why, int error);
  bool finishFile(int fd, bool replacing);
  bool linkIn();

  std::string target_, dir_, temp_;
  unsigned flags_;
  int dirFd_;  // AT_FDCWD for a path
  unsigned allowed_ = 07777;
  int fd_ = -1;
  bool open_ = false, unnamed_ = false, committed_ = false;
  Failure failure_ = Failure::None;
  int error_ = 0;
};

// The whole-buffer form: writes data as the new content of target.
Failure Write(const std::string& target, const void* data, std::size_t size, unsigned flags = 0, int* error = nullptr);

// Moves a finished file over target with the same guarantees: renamed when both lie on one file
// system, else copied beside the target first. from is gone afterwards only on success.
Failure Move(const std::string& from, const std::string& target, int* error = nullptr);

// Makes the folder and its missing parents, each level from the top. None when the path is a
// folder afterwards (made here or there already); else what stood in the way of the first level
// that could not be made: NoFolder where something that is no folder holds its place, otherwise
// what mkdir reported. error (when given) receives the errno value, ENOTDIR for a thing in the way;
// failedLevel (when given) the level that could not be made, empty when none did.
Failure MakeFolders(const std::string& path, int* error = nullptr, std::string* failedLevel = nullptr);

}  // namespace atomicfile
