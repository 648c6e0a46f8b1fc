#pragma once
// File operations as the program needs them: "*"/"?" wildcards with "*.*" for every name, names
// looked up without case (stored lists name files in any case),
// copies that replace their target, and replacing writes that never leave half a file.
#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <QStringList>
#include <limits>

#include "AtomicFile.h"
#include "BoundedRead.h"

namespace kalvora {

// Wildcard match without case (platform/plain/Wildcard.h): '*' any run, '?' one character;
// "*.*" matches every name, also one without a point.
bool MatchesMask(const QString& name, const QString& mask);

enum class FindKind { Files, Folders, Both };
// Names (not paths) of the entries of folder that match mask, sorted without case.
QStringList FindFiles(const QString& folder, const QString& mask, FindKind kind = FindKind::Files);

// The entries of folder other than folders whose names are no valid UTF-8: no QString names
// them, so they cannot be opened by name here. Each is shown with those bytes escaped as
// "\xFF". Sorted.
QStringList UndecodableNames(const QString& folder);

// The path as it exists on disk: each component that does not exist as written is looked
// up again without case and in composed Unicode form (NFC), so "Mädchen" finds a file whose
// "ä" is stored decomposed. Returns path unchanged when nothing matches.
QString ResolveNoCase(const QString& path);

// The entries of one folder, listed once, for looking up many names from a stored list: each
// name resolves as ResolveNoCase resolves folder + name, without listing the folder again.
class FolderNames {
 public:
  explicit FolderNames(const QString& folder);  // folder ends in '/'
  // folder + name as it lies there: the name itself when it is there, else the first entry
  // equal to it without case and Unicode normalisation (as ResolveNoCase compares); folder +
  // name unchanged when there is none.
  QString resolve(const QString& name) const;

 private:
  QString folder_;
  QSet<QString> exact_;
  QHash<QString, QString> folded_;  // composed, case-folded name -> entry
};

// Why a write failed (see AtomicFile.h): a message to the user names the reason from it.
using WriteFailure = atomicfile::Failure;

// A file replaced whole, written as a device: the bytes go to a temporary file in the target's
// folder, and commit() renames it over the target (AtomicFile.h says what else it keeps). Writes
// are never buffered: a write that meets an error, a full disk above all, reports it.
class SaveFile : public QIODevice {
 public:
  explicit SaveFile(const QString& path);
  // The file name in the folder open as dirFd (kept open by the caller): a link in its place is
  // itself replaced, never the file it names.
  SaveFile(int dirFd, const QString& name);
  ~SaveFile() override;  // what was not committed is removed

  bool open(OpenMode mode = WriteOnly) override;  // write only
  void close() override;  // ends writing; commit() or cancelWriting() decide
  bool commit();
  void cancelWriting();
  bool isSequential() const override { return true; }

  QString fileName() const { return path_; }
  WriteFailure failure() const { return file_.failure(); }
  int systemError() const { return file_.error(); }  // the errno value behind failure(), for logs

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override;

 private:
  QString path_;
  atomicfile::File file_;
};

// Writes data to path through a temporary file in the same folder renamed over the old file.
// On failure why (when given) says what went wrong. flags: atomicfile's (kPrivate).
bool WriteFileAtomic(const QString& path, const QByteArray& data, WriteFailure* why = nullptr, unsigned flags = 0);

// Copies src over dst (through a temporary file in dst's folder), keeping the modification
// time and permissions. src is opened without waiting and copied only as a regular file (also
// behind a link). False when src is refused (refused, when given, says why; None when only the
// write failed) or dst cannot be written, and (ModeNotKept, the copy removed) when the disk will
// not take the permissions and the copy would be open to others where src is not, or would lack
// a right src gives its owner. A src of more than limit bytes is refused as TooLarge, before
// anything is written or as soon as it grows past.
bool CopyFileReplace(const QString& src, const QString& dst, WriteFailure* why = nullptr,
                     ReadFailure* refused = nullptr, qint64 limit = std::numeric_limits<qint64>::max());
// The same, but a link at dst is itself replaced by the copy, never the file it names: for the
// files the program puts into folders of the user's at every start.
bool CopyFileReplaceLink(const QString& src, const QString& dst, WriteFailure* why = nullptr,
                         ReadFailure* refused = nullptr);

// Writes data to path as WriteFileAtomic does, but a link at path is itself replaced, never the
// file it names: for the files the program puts into folders of the user's.
bool WriteFileReplaceLink(const QString& path, const QByteArray& data, WriteFailure* why = nullptr);

// A folder the program makes and fills for itself, in a folder that is there: a link in its place
// is removed (what it names stays untouched) and a real folder made. False when no folder can
// stand there; why (when given) then says what stood in the way, as ForceDirectories does.
bool MakeOwnFolder(const QString& folder, WriteFailure* why = nullptr);

// Moves a finished file (a video from the work folder) over dst: renamed on one file system,
// else copied beside dst first; dst is replaced only whole.
bool MoveFileReplace(const QString& src, const QString& dst, WriteFailure* why = nullptr);

// Removes a file (never a folder). One that is not there counts as removed; false when it stays,
// and why (when given) then says what stood in the way.
bool RemoveFile(const QString& path, WriteFailure* why = nullptr);

// Moves a file or folder to the user's trash; false when it is not there or cannot be moved.
bool MoveToTrash(const QString& path);

// Creates the folder and its missing parents. False when a part cannot be made or is no folder;
// why (when given) then says what stood in the way (a full or read-only disk, no right to write
// the parent, a file in the way: NoFolder), and failed (when given) where.
struct FailedLevel {
  QString path;             // the part not made, absolute and clean, without '/' at its end; empty when none
  bool notAFolder = false;  // something that is no folder holds its place
};
bool ForceDirectories(const QString& path, WriteFailure* why = nullptr, FailedLevel* failed = nullptr);

}  // namespace kalvora
