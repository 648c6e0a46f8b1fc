#pragma once
// A list file of a slideshow (Pictures.ini, Audio.ini) as this window read or wrote it last, so
// that a list is never written over one that another program (or a hand) put there since
// without the user being asked.
#include <QByteArray>
#include <QString>

namespace shellwin {

class ListOnDisk {
 public:
  ListOnDisk() = default;
  // The file at path as it lies there now (also when there is none): read before the list is.
  static ListOnDisk Now(const QString& path);
  // The file at path holding bytes, as this window has just written them.
  static ListOnDisk Written(const QString& path, const QByteArray& bytes);

  // True when the file at path may be written over: it is still the one this window knows (one
  // this window never saw counts as known while there is none), or the user answers "Ja" to
  // replacing the newer one. "Nein" keeps the file on disk as it is.
  bool MayReplace(const QString& path) const;

 private:
  bool Unchanged(const QString& path) const;
  QString path_;
  bool present_ = false;
  QByteArray digest_;
};

}  // namespace shellwin
