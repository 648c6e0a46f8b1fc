// Reading list and settings files: only regular files, never blocking, never past the bound.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "BoundedRead.h"
#include "IniFile.h"
#include "StringList.h"
#include "TestSupport.h"

using namespace kalvora;

TEST(BoundedRead, OnlyRegularFilesUpToTheBoundAreRead) {
  testsupport::TempFolder dir;
  const QString fifo = dir.file("fifo.ini"), zero = dir.file("zero.ini"), full = dir.file("full.ini"),
                over = dir.file("over.ini"), folder = dir.path();
  // Opening a FIFO for reading with no writer would block, so the expected NotAFile shows it is
  // refused without being opened to wait.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  // The link leads to a device that never ends; it is refused as NotAFile instead of being read up
  // to the bound.
  ASSERT_TRUE(QFile::link("/dev/zero", zero));
  // Exactly 16 MiB (16 x 1024 x 1024 bytes) is read; one byte more is not.
  ASSERT_TRUE(testsupport::writeBytes(full, "[A]\r\nk=v\r\n"));
  // Truncating pads the file with zero bytes after its header to exactly 16777216 bytes, the
  // largest size that is still read whole.
  ASSERT_EQ(truncate(QFile::encodeName(full).constData(), 16 * 1024 * 1024), 0);
  ASSERT_TRUE(testsupport::writeBytes(over, "[A]\r\nk=v\r\n"));
  // One byte past the bound gives TooLarge, and the buffer stays empty.
  ASSERT_EQ(truncate(QFile::encodeName(over).constData(), 16 * 1024 * 1024 + 1), 0);
  const struct {
    QString path;
    ReadFailure failure;
    qint64 bytes;
  } cases[] = {{fifo, ReadFailure::NotAFile, 0},   {zero, ReadFailure::NotAFile, 0},
               {folder, ReadFailure::NotAFile, 0}, {dir.file("none.ini"), ReadFailure::Missing, 0},
               {full, ReadFailure::None, 16 * 1024 * 1024}, {over, ReadFailure::TooLarge, 0}};
  // The three readers must report the same failure for every path.
  for (const auto& c : cases) {
    QByteArray bytes;
    EXPECT_EQ(ReadRegularFile(c.path, bytes), c.failure) << c.path.toStdString();
    EXPECT_EQ(bytes.size(), c.bytes) << c.path.toStdString();
    StringList list;
    ReadFailure why = ReadFailure::None;
    EXPECT_EQ(list.loadFromFile(c.path, &why), c.failure == ReadFailure::None) << c.path.toStdString();
    EXPECT_EQ(why, c.failure);
    const IniFile ini(c.path);
    EXPECT_EQ(ini.readFailure(), c.failure);
    // Only the readable file yields "v", from the header written before the padding.
    EXPECT_EQ(ini.readString("A", "k"), c.failure == ReadFailure::None ? "v" : "") << c.path.toStdString();
  }
}
