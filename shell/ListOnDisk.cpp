/*
 * Records whether a list file is present and the SHA-256 digest of its bytes, so that a later
 * write can tell whether the file has changed since. Now takes this record from disk and Written
 * from bytes just written. MayReplace looks at the path again, compares what it finds with the
 * record, and asks the user only when the two differ.
 */
#include "ListOnDisk.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "BoundedRead.h"
#include "NameLines.h"
#include "ProgramWindows.h"

namespace shellwin {

namespace {
QByteArray digestOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// What lies at path: nothing (false), or a file and its digest. A file that cannot be read
// whole gets an empty digest, which no read file has.
bool lookAt(const QString& path, QByteArray& digest) {
  digest.clear();
  // A symbolic link whose target is missing still counts as something lying at path.
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return false;
  QByteArray bytes;
  // A file that cannot be read keeps an empty digest, which never matches a stored one.
  if (kalvora::ReadRegularFile(path, bytes) == kalvora::ReadFailure::None) digest = digestOf(bytes);
  return true;
}
}  // namespace

ListOnDisk ListOnDisk::Now(const QString& path) {
  ListOnDisk seen;
  seen.path_ = path;
  seen.present_ = lookAt(path, seen.digest_);
  return seen;
}

ListOnDisk ListOnDisk::Written(const QString& path, const QByteArray& bytes) {
  ListOnDisk seen;
  seen.path_ = path;
  seen.present_ = true;
  seen.digest_ = digestOf(bytes);
  return seen;
}

bool ListOnDisk::Unchanged(const QString& path) const {
  QByteArray digest;
  const bool present = lookAt(path, digest);
  // A record of another path, such as a default-constructed one with an empty path, counts as
  // unchanged only while nothing lies at path.
  if (path != path_) return !present;
  if (present != present_) return false;
  return !present || (!digest.isEmpty() && digest == digest_);
}

bool ListOnDisk::MayReplace(const QString& path) const {
  if (Unchanged(path)) return true;
  return AskYes(Text(10622, "Die Datei „%1“ wurde geändert, seit dieses Fenster sie gelesen hat, von einem anderen "
                         "Programm oder von Hand. Soll sie durch den Stand dieses Fensters ersetzt werden? Mit "
                         "„Nein“ bleibt die Datei, wie sie ist.")
                    .arg(ShownName(path)));
}

}  // namespace shellwin
