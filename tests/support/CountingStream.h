#pragma once
// A stream of a given length that tells no size (as a pipe or a socket), counting the bytes it
// gave: for readers that must stop at their limit.
#include <QIODevice>
#include <algorithm>
#include <cstring>

namespace testsupport {

class CountingStream : public QIODevice {
 public:
  explicit CountingStream(qint64 length, char fill = 'x') : left_(length), fill_(fill) { open(QIODevice::ReadOnly); }
  bool isSequential() const override { return true; }
  qint64 given() const { return given_; }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const qint64 n = std::min(max, left_);
    std::memset(data, fill_, size_t(n));
    left_ -= n;
    given_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  qint64 left_;
  qint64 given_ = 0;
  char fill_;
};

}  // namespace testsupport
