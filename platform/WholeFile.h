#pragma once
// Reading a whole regular file into memory, sized by the file: the buffer is allocated for the
// bytes the file holds (never for the cap), a file past the cap is refused before anything is
// allocated, and the bytes returned keep no spare capacity (lists and caches hold them long).
#include <QByteArray>
#include <QString>
#include <limits>

namespace kalvora {

// For files whose size only memory limits.
constexpr qint64 kNoFileCap = std::numeric_limits<qsizetype>::max();

enum class WholeFileRead { Ok, NotAFile, TooLarge, ReadError };

// Reads path (a regular file; a device, pipe or folder is refused without waiting on it) of at
// most maxBytes into out. On anything but Ok, out is empty.
WholeFileRead ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray& out);

}  // namespace kalvora
