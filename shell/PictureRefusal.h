#pragma once
// Pictures that cannot be read, told to the user by name and reason in their language: a file
// that is no regular file (a pipe, a device, a link to one), one past the picture cap, memory
// that runs out, or data that is no picture.
#include <QString>
#include <QSet>
#include <QStringList>

#include "BoundedRead.h"

namespace shellwin {

// Why a file was not read, in the user's language: "fehlt", "keine gewöhnliche Datei", "größer
// als 256 MB", "keine Berechtigung zum Lesen", ...; empty for ReadFailure::None. The one text of
// each cause, for pictures, music and the files an export copies.
QString ReadFailureReason(kalvora::ReadFailure failure, qint64 limit = kalvora::kPictureFileLimit);

// Why the picture at path cannot be read, told by the file itself and by the reader's status
// (px status codes; 0 when unknown): "keine gewöhnliche Datei", "größer als 256 MB", ...
QString PictureReadReason(const QString& path, int status = 0);

// "name (reason)".
QString RefusedPicture(const QString& path, int status = 0);

// "Das Bild „name“ kann nicht geladen werden: reason."
QString CannotLoadPicture(const QString& path, int status = 0);
// The same when the picture's file cannot be read as a picture (bounded, never blocking);
// empty when it can.
QString UnreadablePicture(const QString& path);

// The pictures one read left out, each once, for one message at its end.
class RefusedPictures {
 public:
  void add(const QString& path, int status = 0);
  // A picture refused before its file was looked at: "name (reason)".
  void addWithReason(const QString& name, const QString& reason);
  bool isEmpty() const { return names_.isEmpty(); }
  // One "name (reason)" line per picture, the first ones only, then how many more.
  QString lines() const;

 private:
  QSet<QString> names_;
  QStringList lines_;
};

}  // namespace shellwin
