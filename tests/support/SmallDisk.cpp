/*
 * Mounts a tmpfs of kib KiB, or a bind mount, on a folder for one test, and lazily unmounts it on
 * destruction only when the mount succeeded. A failed mount leaves a reason and, when InCi()
 * holds, a test failure.
 */
#include "SmallDisk.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include "OutsideTool.h"

namespace testsupport {

SmallDisk::SmallDisk(const QString& mountPoint, int kib) : SmallDisk(std::string(QFile::encodeName(mountPoint)), kib) {}

SmallDisk::SmallDisk(const std::string& mountPoint, int kib) : path_(mountPoint) {
  std::error_code ec;
  // Errors are ignored here: a folder that cannot be made shows up as the mount below failing.
  std::filesystem::create_directories(path_, ec);
  // Kept for the remount in makeReadOnly; kib 300 gives "size=300k,mode=0755".
  options_ = QByteArray("size=") + QByteArray::number(kib) + "k,mode=0755";
  if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options_.constData()) == 0) {
    mounted_ = true;
    return;
  }
  reason_ = "no small file system can be mounted on " + path_ + " (" + std::strerror(errno) + ")";
  if (InCi()) ADD_FAILURE() << reason_ << "; CI runs the tests as root, where it can";
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH takes the mount away even while a file in it is still open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

bool SmallDisk::fill() {
  QFile f(QFile::decodeName(QByteArray::fromStdString(path_ + "/filler")));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QByteArray block(4096, 'x');
  // Each write is flushed so that a full disk shows at once instead of staying hidden in QFile's
  // buffer.
  while (f.write(block) == block.size() && f.flush()) {
  }
  // Byte by byte into the last partly used block.
  while (f.write("x", 1) == 1 && f.flush()) {
  }
  f.close();
  return true;
}

bool SmallDisk::makeReadOnly() {
  // The tmpfs options are passed again so that the remount keeps its size and mode.
  return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options_.constData()) == 0;
}

BindMount::BindMount(const QString& from, const QString& to) : to_(QFile::encodeName(to)) {
  std::error_code ec;
  std::filesystem::create_directories(to_.toStdString(), ec);
  ok_ = ::mount(QFile::encodeName(from).constData(), to_.constData(), nullptr, MS_BIND, nullptr) == 0;
  if (!ok_ && InCi())
    ADD_FAILURE() << "the folder " << from.toStdString() << " cannot be mounted on " << to_.constData() << " ("
                  << std::strerror(errno) << "); CI runs the tests as root, where it can";
}

BindMount::~BindMount() {
  if (ok_) ::umount2(to_.constData(), MNT_DETACH);
}

}  // namespace testsupport
