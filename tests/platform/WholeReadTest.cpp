// Whole files read by their size: exact bytes, no spare room, refusals without waiting or
// allocating.
#include <gtest/gtest.h>
#include <sys/stat.h>


#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BoundedRead.h"
#include "CountingStream.h"
#include "LimitedChild.h"

using namespace kalvora;

namespace {
QByteArray pattern(qsizetype n) {
  QByteArray b(n, Qt::Uninitialized);
  for (qsizetype i = 0; i < n; ++i) b[i] = char(i * 7 + 3);
  return b;
}
bool write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
}  // namespace

TEST(BoundedReadWhole, ReadsExactlyTheBytesWithNoRoomToSpare) {
  QTemporaryDir dir;
  for (const qsizetype n : {qsizetype(0), qsizetype(1), qsizetype(4095), qsizetype(300000)}) {
    const QString path = dir.filePath(QString::number(n));
    const QByteArray bytes = pattern(n);
    ASSERT_TRUE(write(path, bytes));
    QByteArray out("left over");
    EXPECT_EQ(ReadRegularFile(path, out, 300000), ReadFailure::None) << n;
    EXPECT_EQ(out, bytes) << n;
    EXPECT_EQ(out.capacity(), out.size()) << n;
  }
}

TEST(BoundedReadWhole, RefusesWhatIsNoRegularFileOrTooLarge) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
  ASSERT_TRUE(write(dir.filePath("big.jpg"), pattern(1001)));
  QByteArray out("left over");
  EXPECT_EQ(ReadRegularFile(fifo, out, 1000), ReadFailure::NotAFile);  // no writer: it would wait for ever
  EXPECT_TRUE(out.isEmpty());
  EXPECT_EQ(ReadRegularFile(dir.filePath("folder.jpg"), out, 1000), ReadFailure::NotAFile);
  EXPECT_EQ(ReadRegularFile(dir.filePath("missing.jpg"), out, 1000), ReadFailure::Missing);
  EXPECT_EQ(ReadRegularFile(dir.filePath("big.jpg"), out, 1000), ReadFailure::TooLarge);
  EXPECT_TRUE(out.isEmpty());
}

// Under an address-space limit of 128 MB above what the process has: a small file is read with a
// cap of 1 GB, and a sparse file of 2 GB is refused by that cap; neither allocates for the cap.
TEST(BoundedReadWhole, AllocatesForTheFileNotForTheCap) {
  QTemporaryDir dir;
  const QString small = dir.filePath("small.jpg");
  const QString sparse = dir.filePath("sparse.jpg");
  ASSERT_TRUE(write(small, pattern(5000)));
  {
    QFile f(sparse);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(2) << 30));
  }
  const int64_t vmMb = testsupport::VirtualSizeMb();
  ASSERT_GT(vmMb, 0);
  const testsupport::ChildRun run = testsupport::RunInChild(
      [&] {
        int code = 0;
        QByteArray out;
        if (ReadRegularFile(small, out, qint64(1) << 30) != ReadFailure::None || out.size() != 5000) code |= 4;
        if (ReadRegularFile(sparse, out, qint64(1) << 30) != ReadFailure::TooLarge) code |= 8;
        return code;
      },
      vmMb + 128);
  ASSERT_TRUE(run.exited) << "child ended by signal " << run.signal << run.log.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
}


// A stream is read to its end within the limit, and refused as soon as it passes the limit.
TEST(BoundedReadWhole, AStreamIsReadUpToTheLimitAndNoFurther) {
  struct Case {
    qint64 length;
    ReadFailure result;
  } const cases[] = {{0, ReadFailure::None}, {100000, ReadFailure::None}, {100001, ReadFailure::TooLarge},
                     {qint64(1) << 30, ReadFailure::TooLarge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    testsupport::CountingStream stream(c.length);
    QByteArray out("left over");
    EXPECT_EQ(ReadDevice(stream, out, 100000), c.result);
    EXPECT_EQ(out.size(), c.result == ReadFailure::None ? c.length : 0);
    EXPECT_EQ(out.count('x'), out.size());
    // Past the limit by no more than one read's worth (QIODevice reads ahead 16 KiB).
    EXPECT_LE(stream.given(), 100000 + 65536);
  }
}
