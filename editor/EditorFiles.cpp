/*
 * Reads picture files into 24-bit bitmaps or RGB images, encodes bitmaps to bytes in memory,
 * writes and copies files by replacing them whole, and chooses the format an edited picture is
 * saved back in. ReadPicture builds on ReadBitmap. CopyFileAtomic reads the source under a size
 * limit and then hands the bytes to WriteFileAtomic, which turns a failure reason into a German
 * message through writeError. SaveBackFormat decides by the file's extension first and by the
 * format the picture was loaded in second.
 */
#include "EditorFiles.h"

#include <QFile>
#include <QFileInfo>

#include <new>
#include <utility>
#include <vector>

#include "BoundedRead.h"
#include "FileOps.h"
#include "PxFile.h"
#include "PxPaint.h"
#include "SaveFailure.h"

namespace editor {
namespace {

QString writeError(const QString& path, kalvora::WriteFailure why) {
  return QString::fromUtf8("Die Datei „%1“ konnte nicht geschrieben werden (%2).")
      .arg(path, shellwin::WriteFailureReason(why));
}

}  // namespace

// For n = 3 this gives "UNDO_3.jpg".
QString SnapshotName(int n) { return QStringLiteral("UNDO_") + QString::number(n) + QStringLiteral(".jpg"); }

px::Bitmap ReadBitmap(const QString& path) {
  px::BitmapList list;
  px::LoadOptions options;
  // Anything but status 1 with at least one bitmap in the list gives a default-constructed bitmap,
  // which is unallocated.
  if (px::LoadFileToList(QFile::encodeName(path).toStdString(), options, 24, list, 1) != 1 || list.count() < 1)
    return px::Bitmap();
  return std::move(list.items[0]);
}

QImage ReadPicture(const QString& path) {
  try {
    // A bitmap not read is not allocated: ToQImage makes it a null image.
    return px::ToQImage(ReadBitmap(path)).convertToFormat(QImage::Format_RGB888);
  } catch (const std::bad_alloc&) {
    return QImage();
  }
}

// out is assigned only on success; on any other status it keeps what it held, and the px status is
// passed back.
int EncodePicture(const px::Bitmap& bmp, int format, int bits, int qfactor, QByteArray& out) {
  std::vector<uint8_t> bytes;
  const int status = px::SaveBitmapMemory(bytes, bmp, format, bits, qfactor);
  if (status != 1) return status;
  out = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  return 1;
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
  kalvora::WriteFailure why = kalvora::WriteFailure::None;
  if (kalvora::WriteFileAtomic(path, bytes, &why)) return true;
  if (error) *error = writeError(path, why);
  return false;
}

bool CopyFileAtomic(const QString& source, const QString& target, QString* error) {
  QByteArray bytes;
  // Starting at ReadError means a bad_alloc during the read ends in the generic cannot-read
  // message.
  kalvora::ReadFailure read = kalvora::ReadFailure::ReadError;
  try {
    read = kalvora::ReadRegularFile(source, bytes, kalvora::kPictureFileLimit);
  } catch (const std::bad_alloc&) {
  }
  switch (read) {
    case kalvora::ReadFailure::None: break;
    case kalvora::ReadFailure::Missing:
    case kalvora::ReadFailure::NotAFile:
      if (error) *error = QString::fromUtf8("Die Datei „%1“ fehlt oder kann nicht gelesen werden.").arg(source);
      return false;
    default:
      if (error) *error = QString::fromUtf8("Die Datei „%1“ kann nicht gelesen werden.").arg(source);
      return false;
  }
  return WriteFileAtomic(target, bytes, error);
}

// Example: "Foto.PNG" with 8 bits gives {kFormatPng, 8, 0}, and with 16 bits own becomes 24.
// "bild.raw" loaded as BMP stays BMP, and any other unknown case becomes JPEG.
SaveFormat SaveBackFormat(const QString& path, int loadedFormat, int bitmapBits) {
  const QString ext = QFileInfo(path).suffix().toLower();
  // Lossless formats keep the picture's own depth (grey, palette, alpha) when they can hold it.
  const int own = (bitmapBits == 1 || bitmapBits == 4 || bitmapBits == 8 || bitmapBits == 24 || bitmapBits == 32)
                      ? bitmapBits : 24;
  auto jpeg = [] { return SaveFormat{px::kFormatJpeg422, 24, 2}; };
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return jpeg();
  if (ext == "png") return SaveFormat{px::kFormatPng, own, 0};
  if (ext == "bmp" || ext == "dib") return SaveFormat{px::kFormatBmp, own, 0};
  // Only a file that was already read as LZW-compressed TIFF is written as LZW.
  if (ext == "tif" || ext == "tiff")
    return SaveFormat{loadedFormat == px::kFormatTiffLzw ? px::kFormatTiffLzw : px::kFormatTiff, own, 0};
  // A GIF holds at most 256 colours: the edited picture is reduced to a palette of its own.
  if (ext == "gif") return SaveFormat{px::kFormatGif, own <= 8 ? own : 24, 0};
  switch (loadedFormat) {
    case px::kFormatPng: return SaveFormat{px::kFormatPng, own, 0};
    case px::kFormatBmp: return SaveFormat{px::kFormatBmp, own, 0};
    case px::kFormatTiff:
    case px::kFormatTiffLzw: return SaveFormat{loadedFormat, own, 0};
    case px::kFormatGif: return SaveFormat{px::kFormatGif, own <= 8 ? own : 24, 0};
    default: return jpeg();
  }
}

}  // namespace editor
