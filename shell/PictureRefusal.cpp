/*
 * Turns read failures and px reader status codes into reasons in the user's language, and into
 * messages that name a picture by its file name. PictureReadReason checks the file itself first
 * and falls back on the reader's status. RefusedPicture, CannotLoadPicture and RefusedPictures
 * build on it; RefusedPictures gathers one line per file name for a single message.
 */
#include "PictureRefusal.h"

#include <QFileInfo>

#include "NameLines.h"
#include "ProgramWindows.h"
#include "PxBitmap.h"
#include "PxFile.h"

namespace shellwin {

QString ReadFailureReason(kalvora::ReadFailure failure, qint64 limit) {
  using kalvora::ReadFailure;
  switch (failure) {
    case ReadFailure::Missing: return Text(14044, "fehlt");
    case ReadFailure::NotAFile: return Text(14040, "keine gewöhnliche Datei");
    // The limit is shown in whole MiB, rounded down: 268435456 >> 20 gives 256.
    case ReadFailure::TooLarge: return Text(14041, "größer als %1 MB").arg(limit >> 20);
    case ReadFailure::Denied: return Text(10463, "keine Berechtigung zum Lesen");
    case ReadFailure::ReadError: return Text(14045, "kann nicht gelesen werden");
    case ReadFailure::None: break;
  }
  // None, and any value outside the cases, gives an empty reason.
  return QString();
}

QString PictureReadReason(const QString& path, int status) {
  const QString reason =
      ReadFailureReason(kalvora::CheckRegularFile(path, kalvora::kPictureFileLimit), kalvora::kPictureFileLimit);
  // A cause found at the file itself wins over the reader's status.
  if (!reason.isEmpty()) return reason;
  if (status == px::kNoMemory) return Text(14042, "nicht genug Arbeitsspeicher");
  // Any other status, 0 included, counts as data that is no picture.
  return Text(14043, "kein lesbares Bild");
}

QString RefusedPicture(const QString& path, int status) {
  return ShownName(QFileInfo(path).fileName()) + " (" + PictureReadReason(path, status) + ")";
}

QString CannotLoadPicture(const QString& path, int status) {
  return Text(14046, "Das Bild „%1“ kann nicht geladen werden: %2.")
      .arg(ShownName(QFileInfo(path).fileName()), PictureReadReason(path, status));
}

QString UnreadablePicture(const QString& path) {
  px::FileInfo info;
  const int status = px::GetFileInfo(path.toStdString(), info);
  // A status of 1 gives no message; any other status is passed on as the reason.
  return status == 1 ? QString() : CannotLoadPicture(path, status);
}

void RefusedPictures::add(const QString& path, int status) {
  const QString name = QFileInfo(path).fileName();
  // A known name skips the file check of PictureReadReason; addWithReason checks for duplicates
  // again.
  if (!names_.contains(name)) addWithReason(name, PictureReadReason(path, status));
}

void RefusedPictures::addWithReason(const QString& name, const QString& reason) {
  // Duplicates go by file name only, so two pictures of the same name in different folders give a
  // single line.
  if (names_.contains(name)) return;
  names_.insert(name);
  lines_ << name + " (" + reason + ")";
}

// NameLines' default of 20 names applies, with a count of the rest.
QString RefusedPictures::lines() const { return NameLines(lines_); }

}  // namespace shellwin
