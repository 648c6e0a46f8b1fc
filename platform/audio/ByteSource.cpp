/*
 * Gives header readers byte-range reads over a buffer, a Qt device or a file. Each source
 * implements readAt, and the shared read clamps the range to size() and trims the result to what
 * readAt delivered.
 */
#include "ByteSource.h"

#include "BoundedRead.h"

#include <algorithm>
#include <cstring>

namespace kalvora::audio {

QByteArray ByteSource::read(qint64 pos, qint64 len) {
  if (pos < 0 || len <= 0) return {};
  // Example: with size 100, pos 90 and len 20 read 10 bytes; pos 120 gives 0, and the result is
  // empty without calling readAt.
  const qint64 avail = std::max<qint64>(0, std::min(len, size() - pos));
  QByteArray out(avail, '\0');
  const qint64 n = avail > 0 ? readAt(pos, out.data(), avail) : 0;
  out.truncate(std::max<qint64>(0, n));
  return out;
}

qint64 BufferSource::readAt(qint64 pos, char* buf, qint64 len) {
  if (pos < 0 || len < 0) return -1;
  if (pos >= data_.size()) return 0;
  const qint64 n = std::min(len, data_.size() - pos);
  memcpy(buf, data_.constData() + pos, size_t(n));
  return n;
}

qint64 DeviceSource::readAt(qint64 pos, char* buf, qint64 len) {
  if (pos < 0 || len < 0 || !device_->seek(pos)) return -1;
  qint64 done = 0;
  while (done < len) {
    const qint64 n = device_->read(buf + done, len - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

FileSource::FileSource(const QString& path) { OpenRegularFile(file_, path); }

qint64 FileSource::readAt(qint64 pos, char* buf, qint64 len) {
  if (!file_.isOpen()) return -1;
  // A temporary DeviceSource lends its seek and retry loop to the file.
  DeviceSource d(&file_);
  return d.readAt(pos, buf, len);
}

}  // namespace kalvora::audio
