// Cabinets: gcab as the oracle both ways, hostile names, the missing backend.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "KvCab.h"
#include "KvErrors.h"
#include "KvUnZipper.h"
#include "SmallDisk.h"
#include "TestFiles.h"

using namespace kv;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// The cabinet is made by gcab with -z so its data is compressed. It is then listed, extracted to a
// stream and to disk, and tested. Finally it is handed to the unzipper, which must refuse it.
TEST(Cab, GcabCabinetListsAndExtracts) {
  // Both gcab and a cabinet backend are needed, so the test is skipped if either is missing.
  if (!testsupport::UseTool("gcab") || !KvCabinetBackend()) GTEST_SKIP();
  TempDir d;
  fs::create_directories(d / "src");
  auto a = textBytes(50000, 1), b = randomBytes(3000, 2);
  writeFile(d / "src/a.txt", a);
  writeFile(d / "src/b.bin", b);
  // gcab runs inside src, so the stored names are the bare "a.txt" and "b.bin", in the order given
  // here.
  ASSERT_TRUE(ran({"gcab", "-c", "-z", d / "x.cab", "a.txt", "b.bin"}, d / "src"));
  EXPECT_EQ(DetectArchiveType(d / "x.cab", akUnrecognized), akCab);
  TKvCabArchive c(d / "x.cab", fmOpenRead);
  c.Load();
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Items(0)->FileName(), "a.txt");
  EXPECT_EQ(c.Items(1)->UncompressedSize(), 3000);
  // To a stream it really extracts.
  KvMemoryStream m;
  // Index 1 is b.bin, the 3000 random bytes, so a match proves real decompression and not a copy
  // of the listing.
  c.ExtractItemToStreamAt(1, &m);
  EXPECT_EQ(m.Data(), b);
  fs::create_directories(d / "out");
  c.SetBaseDirectory(d / "out");
  // "*.*" matches both stored names, since each has a dot.
  c.ExtractFiles("*.*");
  EXPECT_EQ(readFile(d / "out/a.txt"), a);
  c.TestAt(0);
  // The unzipper component recognises cabinets but does not open them.
  TKvUnZipper z;
  EXPECT_THROW(z.SetFileName(d / "x.cab"), EKvUnhandledType);
}

// Here the writer is ours and gcab is the oracle. The stored name "sub/b.txt" must come back as a
// file inside a folder.
TEST(Cab, OurCabinetExtractsWithGcab) {
  if (!testsupport::UseTool("gcab") || !KvCabinetBackend()) GTEST_SKIP();
  TempDir d;
  fs::create_directories(d / "src/sub");
  auto a = textBytes(20000, 3);
  writeFile(d / "src/a.txt", a);
  writeFile(d / "src/sub/b.txt", bytes("unten"));
  {
    TKvCabArchive c(d / "neu.cab", fmCreate);
    c.SetBaseDirectory(d / "src");
    c.Load();
    c.Add(c.CreateItem("a.txt"));
    c.Add(c.CreateItem("sub/b.txt"));
    c.Save();
    EXPECT_EQ(c.Count(), 2);
  }
  fs::create_directories(d / "gx");
  ASSERT_TRUE(ran({"gcab", "-x", d / "neu.cab"}, d / "gx"));
  EXPECT_EQ(readFile(d / "gx/a.txt"), a);
  EXPECT_EQ(readFile(d / "gx/sub/b.txt"), bytes("unten"));
}

TEST(Cab, RefusedWritesAndHostileNames) {
  if (!KvCabinetBackend()) GTEST_SKIP();
  TempDir d;
  fs::create_directories(d / "src");
  writeFile(d / "src/a.txt", bytes("a"));
  {
    TKvCabArchive c(d / "lzx.cab", fmCreate);
    c.SetBaseDirectory(d / "src");
    c.Load();
    // LZX is refused at save time with EKvFCIAddFileError. MSZip with a nonzero SpanSizeLimit is
    // refused as spanning.
    c.CompressionType = kCabLZX;
    c.Add(c.CreateItem("a.txt"));
    EXPECT_THROW(c.Save(), EKvFCIAddFileError);
    c.CompressionType = kCabMSZip;
    c.SpanSizeLimit = 100000;
    EXPECT_THROW(c.Save(), EKvSpanningNotSupported);
    // With the limit back at 0 the save can succeed, once the name below is set.
    c.SpanSizeLimit = 0;
    // A stored name that climbs out of the folder.
    static_cast<TKvCabItem*>(c.Items(0))->SetFileName("..\\x");
    c.Save();
  }
  TKvCabArchive r(d / "lzx.cab", fmOpenRead);
  r.Load();
  ASSERT_EQ(r.Count(), 1);
  fs::create_directories(d / "out");
  r.SetBaseDirectory(d / "out");
  r.ExtractOptions = eoRestorePath | eoCreateDirs;
  int failures = 0;
  // Each refused item is counted through this callback rather than thrown, so the run continues.
  // The one item gives exactly one failure.
  r.OnProcessItemFailure = [&](TKvArchive*, TKvArchiveItem*, TKvProcessType, TKvErrorClass, int) { ++failures; };
  r.ExtractFiles("*.*");
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(fs::exists(d / "x"));
  EXPECT_TRUE(fs::is_empty(d / "out"));
  // Not a cabinet.
  writeFile(d / "kein.cab", bytes("MSCF und dann nichts"));
  TKvCabArchive bad(d / "kein.cab", fmOpenRead);
  EXPECT_THROW(bad.Load(), EKvInvalidCabFile);
}

// A save that does not fit on the disk fails and keeps the old cabinet as it was, with
// nothing left beside it; a save that fits replaces it and keeps its mode.
TEST(Cab, FullDiskKeepsTheOldCabinet) {
  if (!KvCabinetBackend()) GTEST_SKIP();
  TempDir d;
  testsupport::SmallDisk disk(d / "klein", 300);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  fs::create_directories(d / "src");
  writeFile(d / "src/a.txt", textBytes(20000, 5));
  // 400000 random bytes hardly compress, so adding gross.bin cannot fit on the small disk.
  writeFile(d / "src/gross.bin", randomBytes(400000, 6));
  writeFile(d / "src/b.txt", bytes("zweites"));
  const std::string cab = disk.path() + "/alt.cab";
  {
    TKvCabArchive c(cab, fmCreate);
    c.SetBaseDirectory(d / "src");
    c.Load();
    c.Add(c.CreateItem("a.txt"));
    c.Save();
  }
  // The mode set here must survive the later save that replaces the file.
  ASSERT_EQ(::chmod(cab.c_str(), 0640), 0);
  const auto before = readFile(cab);
  auto listing = [&] {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(disk.path())) v.push_back(e.path().filename().string());
    return v;
  };
  {
    TKvCabArchive c(cab, fmOpenRead);
    c.SetBaseDirectory(d / "src");
    c.Load();
    c.Add(c.CreateItem("gross.bin"));
    // The failed save must leave the file byte for byte and leave no temporary file beside it, so
    // the listing is only alt.cab.
    EXPECT_THROW(c.Save(), EKvCabException);
    EXPECT_EQ(readFile(cab), before);
    EXPECT_EQ(listing(), std::vector<std::string>{"alt.cab"});
    // The archive still reads its cabinet.
    KvMemoryStream m;
    c.ExtractItemToStreamAt(0, &m);
    EXPECT_EQ(m.Data(), textBytes(20000, 5));
  }
  {
    TKvCabArchive c(cab, fmOpenRead);
    c.SetBaseDirectory(d / "src");
    c.Load();
    c.Add(c.CreateItem("b.txt"));
    c.Save();
    EXPECT_EQ(c.Count(), 2);
  }
  EXPECT_EQ(listing(), std::vector<std::string>{"alt.cab"});
  struct ::stat st;
  ASSERT_EQ(::stat(cab.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (testsupport::UseTool("gcab")) {
    fs::create_directories(d / "gx");
    ASSERT_TRUE(ran({"gcab", "-x", cab}, d / "gx"));
    EXPECT_EQ(readFile(d / "gx/b.txt"), bytes("zweites"));
  }
}

TEST(Cab, MissingBackendIsReportedOnFirstUse) {
  TempDir d;
  writeFile(d / "x.cab", bytes("MSCF"));
  // The backend is cleared for this test alone. The default is restored at the end so that later
  // tests still find one.
  KvSetCabinetBackend(nullptr);
  TKvCabArchive c(d / "x.cab", fmOpenRead);  // creating the object does not need it
  // The missing backend is first noticed at Load, with EKvNoCabinetDll.
  EXPECT_THROW(c.Load(), EKvNoCabinetDll);
  KvUseDefaultCabinetBackend();
}

}  // namespace
