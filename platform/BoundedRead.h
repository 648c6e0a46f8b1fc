#pragma once
// Reading the files the program keeps lists and settings in (Pictures.ini, Diashow.ini,
// Settings.ini, ...) and other files it only looks into, whatever the name turns out to be on
// disk: the file is opened without blocking, so a FIFO or a device never stops the program;
// only a regular file is read; and a whole-file read takes no more than a fixed bound, so a
// link to /dev/zero or a huge file never fills the memory.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace kalvora {

// Denied: the user may not read the file (its mode, or a folder on the way).
enum class ReadFailure { None, Missing, NotAFile, TooLarge, Denied, ReadError };

// The most a list or settings file may hold. A Pictures.ini line is a file name (camera names
// run 12 to 30 characters), " | " and a caption of at most 58 characters: about 90 bytes.
// 16 MiB holds 100,000 such lines almost twice over, and every ini file the program writes
// many thousand times.
constexpr qint64 kListFileLimit = qint64(16) << 20;

// The most a picture file may hold: a camera's largest JPEG or RAW-sized TIFF is a few dozen MB;
// a file past this is no picture the program shows, and several cores read pictures at once.
constexpr qint64 kPictureFileLimit = qint64(256) << 20;

// Opens path read-only without blocking on it; only a regular file (also behind a link) opens.
ReadFailure OpenRegularFile(QFile& file, const QString& path);

// Reads a regular file whole into out when it holds at most limit bytes; out stays empty
// otherwise. The buffer is allocated for the bytes the file holds (never for the limit), a file
// past the limit is refused before anything is allocated, and the bytes returned keep no spare
// capacity: lists and caches hold them long. A file that grows past the limit while it is read
// counts as too large.
ReadFailure ReadRegularFile(const QString& path, QByteArray& out, qint64 limit = kListFileLimit);

// Reads what is left of an open device, as ReadRegularFile reads a file: at most limit bytes,
// and a device that holds more is refused with TooLarge as soon as the limit is passed.
ReadFailure ReadDevice(QIODevice& in, QByteArray& out, qint64 limit);

// What ReadRegularFile would say of path short of reading it: whether it opens as a regular file
// of at most limit bytes.
ReadFailure CheckRegularFile(const QString& path, qint64 limit);

// A short English reason for a log: "not a regular file", "larger than 16 MB", ...
QString ReadFailureText(ReadFailure failure, qint64 limit = kListFileLimit);

}  // namespace kalvora
