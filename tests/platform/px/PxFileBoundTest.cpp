// Picture files read whole only as regular files within the picture cap: a FIFO, a link to
// /dev/zero, a folder and a sparse file past the cap are refused at once, in a child process
// (ended after a minute, should a read wait on the pipe) whose address space leaves room to read
// the big file whole: only the cap refuses it, and the child's peak shows nothing was read. And
// the frame facts every copy of a bitmap keeps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "BoundedRead.h"
#include "LimitedChild.h"
#include "PxFile.h"
#include "TestSupport.h"

using namespace px;

TEST(PxFileBound, FilesThatAreNoRegularFileOrPastTheCapAreRefusedAtOnce) {
  testsupport::TempFolder tmp;
  const QString fifo = tmp.file("x.jpg"), zero = tmp.file("z.jpg"), big = tmp.file("gross.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", zero));
  ASSERT_TRUE(QDir(tmp.path()).mkdir("ordner.jpg"));
  ASSERT_TRUE(testsupport::writeBytes(big, "\xFF\xD8\xFF"));
  // One byte past the cap, sparse: read whole it would fill 256 MB of the child's memory.
  ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), off_t(kalvora::kPictureFileLimit + 1)), 0);
  struct Case {
    QString path;
    int status;
  };
  const Case cases[] = {{fifo, kOpenError}, {zero, kOpenError}, {tmp.file("ordner.jpg"), kOpenError},
                        {big, kNoMemory}, {tmp.file("fehlt.jpg"), kFileNotFound}};
  const int64_t vmMb = testsupport::VirtualSizeMb();
  ASSERT_GT(vmMb, 0);
  const int64_t residentMb = testsupport::ResidentSizeMb();
  ASSERT_GT(residentMb, 0);
  const testsupport::ChildRun run = testsupport::RunInChild(
      [&cases] {
        int failed = 0;
        for (int i = 0; i < int(std::size(cases)); ++i) {
          const std::string path = QFile::encodeName(cases[i].path).toStdString();
          FileInfo info;
          BitmapList list;
          const int got[] = {GetFileInfo(path, info),
                             LoadFile(path, {}, 0, [](Bitmap&, unsigned, int, int) { return 1; }),
                             LoadFileToList(path, {}, 0, list)};
          for (int st : got)
            if (st != cases[i].status) failed |= 1 << i;
        }
        return failed;
      },
      vmMb + (kalvora::kPictureFileLimit >> 20) * 2, 60);
  ASSERT_TRUE(run.exited) << "child ended by signal " << run.signal
                          << (run.killedAtDeadline ? " at the deadline (it waited on the pipe)" : "");
  EXPECT_LT(run.peakMb, residentMb + 64) << "the file past the cap was read";
  const int failed = run.exitCode;
  for (int i = 0; i < int(std::size(cases)); ++i)
    EXPECT_EQ(failed & (1 << i), 0) << cases[i].path.toStdString() << " not refused with " << cases[i].status;
}

TEST(PxFileBound, EveryCopyOfAFrameKeepsItsFrameFacts) {
  Bitmap frame;
  ASSERT_EQ(CreateBitmap(frame, 6, 4, 24), kOk);
  frame.frameLeft = 7;
  frame.frameTop = 9;
  frame.delay = 25;
  frame.disposal = 2;
  Bitmap facts;
  CopyFrameFacts(frame, facts);
  Bitmap converted, turned = frame;
  ASSERT_EQ(ConvertBitmap(frame, converted, 8), kOk);
  turned.viewPerspective = 5;
  ASSERT_EQ(NormalizeViewPerspective(turned), kOk);
  for (const Bitmap* b : {&facts, &converted, &turned}) {
    EXPECT_EQ(b->frameLeft, 7);
    EXPECT_EQ(b->frameTop, 9);
    EXPECT_EQ(b->delay, 25);
    EXPECT_EQ(b->disposal, 2);
  }
}
