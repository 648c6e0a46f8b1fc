// TAR and GZIP: our archives through GNU tar and gzip, theirs through ours, hostile headers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "KvErrors.h"
#include "KvGzip.h"
#include "KvTar.h"
#include "KvUnZipper.h"
#include "TestFiles.h"
#include "ZlibStreams.h"

using namespace kv;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// Takes exactly n bytes, so spaces and zero bytes inside a field stay visible to the comparisons.
std::string field(const uint8_t* p, int n) { return std::string(reinterpret_cast<const char*>(p), size_t(n)); }

TEST(TarHeader, OctalFields) {
  uint8_t f[12];
  // Octal digits, right-aligned, followed by one space: width 8 holds 0 as six spaces, "0", space;
  // width 12 holds 100 (octal 144) as eight spaces, "144", space.
  KvTarPutNumber(f, 8, 0);
  EXPECT_EQ(field(f, 8), "      0 ");
  KvTarPutNumber(f, 12, 100);
  EXPECT_EQ(field(f, 12), "        144 ");
  int64_t v;
  ASSERT_TRUE(KvTarGetNumber(f, 12, v));
  EXPECT_EQ(v, 100);
  // A field of only spaces reads as 0 and still counts as a number.
  std::memset(f, ' ', 8);
  ASSERT_TRUE(KvTarGetNumber(f, 8, v));
  EXPECT_EQ(v, 0);
  // Too large for eleven octal digits: base-256, read back whole.
  KvTarPutNumber(f, 12, 100'000'000'000ull);
  EXPECT_EQ(f[0], 0x80);
  ASSERT_TRUE(KvTarGetNumber(f, 12, v));
  EXPECT_EQ(v, 100'000'000'000ll);
  // The 'x' is no octal digit, so the whole field is refused rather than read as far as it goes.
  std::memcpy(f, "12x4       ", 12);
  EXPECT_FALSE(KvTarGetNumber(f, 12, v));
}

// Writes files into dir and builds an archive of them with our writer.
template <class A>
std::unique_ptr<A> newArchive(const std::string& name, const std::string& base) {
  // Only opens the file for creation, sets the base directory and loads; the caller adds the items
  // and saves.
  auto a = std::make_unique<A>(name, fmCreate);
  a->SetBaseDirectory(base);
  a->Load();
  return a;
}

TEST(Tar, OurArchiveReadsInGnuTarAndBack) {
  if (!testsupport::UseTool("tar")) GTEST_SKIP();
  TempDir d;
  fs::create_directories(d / "src/sub");
  std::string longName = "sub/" + std::string(120, 'n') + ".txt";
  auto a1 = textBytes(100, 1), a2 = randomBytes(70000, 2), a3 = bytes("lang");
  writeFile(d / "src/a.txt", a1);
  writeFile(d / "src/sub/b.bin", a2);
  writeFile(d / ("src/" + longName), a3);
  writeFile(d / "src/empty", {});
  {
    auto t = newArchive<TKvTarArchive>(d / "x.tar", d / "src");
    // The name of over 100 characters cannot fit a plain header's name field, so GNU tar must read
    // it back from whatever our writer emits.
    for (std::string n : {"a.txt", "sub/b.bin", longName.c_str(), "empty"}) t->Add(t->CreateItem(n));
    t->Save();
    EXPECT_EQ(t->Count(), 4);
  }
  std::string list = output({"tar", "-tvf", d / "x.tar"});
  EXPECT_NE(list.find("a.txt"), std::string::npos) << list;
  EXPECT_NE(list.find(longName), std::string::npos) << list;
  fs::create_directories(d / "gnu");
  ASSERT_TRUE(ran({"tar", "-xf", d / "x.tar", "-C", d / "gnu"}));
  EXPECT_EQ(readFile(d / "gnu/sub/b.bin"), a2);
  EXPECT_EQ(readFile(d / ("gnu/" + longName)), a3);
  // The first entry's data starts at 512 and the next header at 1024.
  auto raw = readFile(d / "x.tar");
  // One 512-byte header, then the 100 data bytes padded to a full block, so the second header
  // starts at 1024.
  EXPECT_EQ(std::memcmp(raw.data() + 512, a1.data(), 100), 0);
  EXPECT_EQ(std::memcmp(raw.data() + 1024, "sub/b.bin", 9), 0);

  TKvTarArchive r(d / "x.tar", fmOpenRead);
  fs::create_directories(d / "ours");
  r.SetBaseDirectory(d / "ours");
  r.ExtractOptions = eoCreateDirs | eoRestorePath;
  r.Load();
  ASSERT_EQ(r.Count(), 4);
  // Entries keep the order they were added in, and the long name comes back whole.
  EXPECT_EQ(r.Items(2)->FileName(), longName);
  r.ExtractFiles("*.*");
  EXPECT_EQ(readFile(d / "ours/a.txt"), a1);
  EXPECT_EQ(readFile(d / ("ours/" + longName)), a3);
  EXPECT_TRUE(fs::exists(d / "ours/empty"));
  // Entry 1 is the 70000 random bytes, which span many blocks.
  r.TestAt(1);
}

TEST(Tar, DeleteAndMoveRewriteTheArchive) {
  TempDir d;
  fs::create_directories(d / "src");
  writeFile(d / "src/a", bytes("eins"));
  writeFile(d / "src/b", bytes("zwei"));
  auto t = newArchive<TKvTarArchive>(d / "x.tar", d / "src");
  t->Add(t->CreateItem("a"));
  t->Add(t->CreateItem("b"));
  t->Save();
  // Marking the action and setting IsDirty makes the next Save rewrite the file without the entry;
  // Count then drops to 1.
  t->Items(0)->Action = iaDelete;
  t->IsDirty = true;
  t->Save();
  ASSERT_EQ(t->Count(), 1);
  // The rename to a path with a directory must survive a reload from disk, and the data must still
  // be the second file's.
  t->Move(t->Items(0), "neu/b2");
  t->Save();
  TKvTarArchive r(d / "x.tar", fmOpenRead);
  r.Load();
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Items(0)->FileName(), "neu/b2");
  KvMemoryStream m;
  r.ExtractItemToStreamAt(0, &m);
  EXPECT_EQ(m.Data(), bytes("zwei"));
}

TEST(Tar, GnuUstarAndPaxLongNamesRead) {
  if (!testsupport::UseTool("tar")) GTEST_SKIP();
  TempDir d;
  std::string deep = std::string(60, 'd') + "/" + std::string(70, 'e');
  fs::create_directories(d / ("src/" + deep));
  std::string file = deep + "/" + std::string(90, 'f') + ".jpg";
  writeFile(d / ("src/" + file), bytes("bild"));
  // Each format stores the 226-character path its own way; "./" leads every name because tar was
  // given ".".
  for (std::string fmt : {"gnu", "ustar", "pax", "oldgnu"}) {
    std::string tarName = d / (fmt + ".tar");
    const testsupport::ChildRun made = tool({"tar", "--format=" + fmt, "-cf", tarName, "-C", d / "src", "."});
    if (fmt == "ustar" && !made.succeeded()) continue;  // ustar cannot hold every long name
    ASSERT_TRUE(made.succeeded()) << fmt << ": " << made.why();
    TKvTarArchive r(tarName, fmOpenRead);
    r.Load();
    bool found = false;
    for (int i = 0; i < r.Count(); ++i)
      if (r.Items(i)->FileName() == "./" + file) {
        found = true;
        KvMemoryStream m;
        r.ExtractItemToStreamAt(i, &m);
        EXPECT_EQ(m.Data(), bytes("bild")) << fmt;
      }
    EXPECT_TRUE(found) << fmt;
  }
}

// A one-entry archive made by hand, its header patched by the test.
std::vector<uint8_t> handTar(const std::string& name, const std::string& data,
                             std::function<void(uint8_t*)> patch = {}) {
  KvMemoryStream m;
  // The fixed mtime keeps the header bytes the same from run to run.
  KvTarWriteHeader(m, name, int64_t(data.size()), 0644, 1000000);
  std::vector<uint8_t> out = m.Data();
  std::vector<uint8_t> body(data.begin(), data.end());
  // Data is padded to a whole 512-byte block, and the two zero blocks added next end the archive.
  body.resize((body.size() + 511) / 512 * 512);
  out.insert(out.end(), body.begin(), body.end());
  out.resize(out.size() + 1024);
  if (patch) {
    patch(out.data());
    // The ustar checksum is summed with its own 8-byte field at 148 read as spaces; recomputing it
    // after the patch means only the patched field can make the header fail.
    std::memset(out.data() + 148, ' ', 8);
    KvTarPutNumber(out.data() + 148, 8, KvTarChecksum(out.data()));
  }
  return out;
}

TEST(Tar, HostileHeaders) {
  TempDir d;
  struct Case {
    const char* what;
    std::function<void(uint8_t*)> patch;
  } cases[] = {
      {"size 37777777000", [](uint8_t* h) { std::memcpy(h + 124, "37777777000 ", 12); }},
      {"huge base-256", [](uint8_t* h) { std::memset(h + 124, 0xFF, 12); h[124] = 0x80; }},
      {"negative base-256", [](uint8_t* h) { std::memset(h + 124, 0xFF, 12); }},
      {"non-octal size", [](uint8_t* h) { std::memcpy(h + 124, "0000000001x ", 12); }},
  };
  for (auto& c : cases) {
    writeFile(d / "h.tar", handTar("a.txt", "inhalt", c.patch));
    TKvTarArchive r(d / "h.tar", fmOpenRead);
    EXPECT_THROW(r.Load(), EKvException) << c.what;
    EXPECT_EQ(VerifyTarStream(*r.Stream()), 0) << c.what;
  }
  // Truncated: the data promised is not there.
  auto t = handTar("a.txt", std::string(2000, 'x'));
  // 2000 data bytes need four blocks; keeping 1024 bytes leaves the header and just one of them.
  t.resize(1024);
  writeFile(d / "t.tar", t);
  TKvTarArchive tr(d / "t.tar", fmOpenRead);
  EXPECT_THROW(tr.Load(), EKvException);
}

// A wrong checksum: the GNU magics still make the block a header, other magics do not.
TEST(Tar, WrongChecksumUnderAKnownMagic) {
  TempDir d;
  struct Case {
    const char* magic;  // 8 bytes at offset 257
    int kind;
  } cases[] = {
      {"ustar  \0", akTar},
      {"GNUtar \0", akTar},
      {"ustar\0" "00", 0},
      {"\0\0\0\0\0\0\0\0", 0},
  };
  for (auto& c : cases) {
    auto b = handTar("a.txt", "x");
    std::memcpy(b.data() + 257, c.magic, 8);
    // Changing the name after the checksum was computed leaves the checksum wrong while the rest
    // of the header stays intact.
    b[0] = 'b';  // after the checksum was made
    writeFile(d / "b.tar", b);
    KvFileStream f(d / "b.tar", fmOpenRead);
    // Both checks run on the same open stream, one after the other, and must agree.
    EXPECT_EQ(VerifyTar(f), c.kind) << c.magic;
    EXPECT_EQ(VerifyTarStream(f), c.kind) << c.magic;
    TKvTarArchive r(d / "b.tar", fmOpenRead);
    // Under a GNU magic the block is still taken as a header, so the changed name "b.txt" is what
    // gets listed and tested.
    if (c.kind) {
      r.Load();
      ASSERT_EQ(r.Count(), 1);
      EXPECT_EQ(r.Items(0)->FileName(), "b.txt");
      r.TestAt(0);
    } else {
      EXPECT_THROW(r.Load(), EKvException) << c.magic;
    }
  }
}

TEST(Tar, NamesThatClimbOutAreRefused) {
  TempDir d;
  fs::create_directories(d / "out");
  // handTar leaves the name unpatched, so "../x" reaches the reader exactly as written.
  auto raw = handTar("../x", "böse");
  writeFile(d / "up.tar", raw);
  TKvTarArchive r(d / "up.tar", fmOpenRead);
  r.SetBaseDirectory(d / "out");
  r.ExtractOptions = eoRestorePath | eoCreateDirs;
  r.Load();
  ASSERT_EQ(r.Count(), 1);
  int failures = 0;
  r.OnProcessItemFailure = [&](TKvArchive*, TKvArchiveItem*, TKvProcessType, TKvErrorClass, int) { ++failures; };
  r.ExtractFiles("*.*");
  // The one entry is reported as failed, and nothing is written inside the base directory or above
  // it.
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(fs::exists(d / "x"));
  EXPECT_TRUE(fs::is_empty(d / "out"));
}

TEST(Tar, DirectoryEntriesAreNotListed) {
  if (!testsupport::UseTool("tar")) GTEST_SKIP();
  TempDir d;
  fs::create_directories(d / "src/ordner");
  writeFile(d / "src/ordner/f", bytes("1"));
  // GNU tar stores the directory "ordner" as an entry of its own ahead of the file.
  ASSERT_TRUE(ran({"tar", "-cf", d / "x.tar", "-C", d / "src", "ordner"}));
  TKvTarArchive r(d / "x.tar", fmOpenRead);
  int unhandled = 0;
  r.OnConfirmProcessItem = [&](TKvArchive*, TKvArchiveItem*, TKvProcessType pt, bool&) {
    if (pt == ptFoundUnhandled) ++unhandled;
  };
  r.Load();
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Items(0)->FileName(), "ordner/f");
  // The directory is reported once as found but unhandled and is not counted as an item.
  EXPECT_EQ(unhandled, 1);
}

TEST(Gzip, OurFilePassesGzipAndReadsBack) {
  TempDir d;
  fs::create_directories(d / "src");
  auto data = textBytes(150000, 3);
  writeFile(d / "src/daten.txt", data);
  {
    auto g = newArchive<TKvGzipArchive>(d / "daten.txt.gz", d / "src");
    g->Add(g->CreateItem("daten.txt"));
    g->Save();
  }
  if (testsupport::UseTool("gzip")) {
    EXPECT_TRUE(ran({"gzip", "-t", d / "daten.txt.gz"}));
    EXPECT_EQ(output({"gzip", "-dc", d / "daten.txt.gz"}), std::string(data.begin(), data.end()));
    // With -N, gzip -l shows the name stored in the header, so the FNAME field must hold
    // "daten.txt".
    EXPECT_NE(output({"gzip", "-lN", d / "daten.txt.gz"}).find("daten.txt"), std::string::npos);
  }
  TKvGzipArchive r(d / "daten.txt.gz", fmOpenRead);
  r.Load();
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Items(0)->FileName(), "daten.txt");
  EXPECT_EQ(r.Items(0)->UncompressedSize(), int64_t(data.size()));
  r.TestAt(0);
  fs::create_directories(d / "out");
  r.SetBaseDirectory(d / "out");
  r.ExtractFiles("*.*");
  EXPECT_EQ(readFile(d / "out/daten.txt"), data);
}

TEST(Gzip, MembersAreJoinedAndFieldsRead) {
  TempDir d;
  auto a = bytes("erstes Mitglied\n"), b = textBytes(5000, 4);
  auto ga = gzipBytes(a), gb = gzipBytes(b);
  // Two complete gzip members back to back, which gzip reads as one stream.
  std::vector<uint8_t> both = ga;
  both.insert(both.end(), gb.begin(), gb.end());
  writeFile(d / "ab.gz", both);
  TKvGzipArchive r(d / "ab.gz", fmOpenRead);
  r.Load();
  // The members are shown as a single item, and extracting it yields both payloads joined in
  // order.
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.Items(0)->FileName(), "unknown");
  KvMemoryStream m;
  r.ExtractItemToStreamAt(0, &m);
  auto want = a;
  want.insert(want.end(), b.begin(), b.end());
  EXPECT_EQ(m.Data(), want);
  r.TestAt(0);

  // FEXTRA, FNAME, FCOMMENT and FHCRC, with the data behind the comment's zero.
  KvMemoryStream src(b), out;
  TKvGzipItem item;
  item.SetFileName("name.txt");
  // The explicit length of 6 keeps the zero byte inside the extra field.
  item.Extra = std::string("XY\x02" "\0" "ab", 6);
  item.Comment = "Kommentar";
  item.WriteHeaderCRC = true;
  KvGzipWrite(out, item, src);
  writeFile(d / "f.gz", out.Data());
  if (testsupport::UseTool("gzip")) {
    EXPECT_TRUE(ran({"gzip", "-t", d / "f.gz"}));
  }
  KvMemoryStream back(out.Data());
  TKvGzipItem rd;
  // ReadHeader leaves the stream just past the header, so KvGunzip starts on the compressed data.
  rd.ReadHeader(back);
  EXPECT_EQ(rd.FileName(), "name.txt");
  EXPECT_EQ(rd.Comment, "Kommentar");
  EXPECT_EQ(rd.Extra, std::string("XY\x02" "\0" "ab", 6));
  KvMemoryStream plain;
  KvGunzip(back, &plain);
  EXPECT_EQ(plain.Data(), b);
}

TEST(Gzip, DamagedFilesLeaveNothing) {
  TempDir d;
  fs::create_directories(d / "out");
  auto data = textBytes(3000, 5);
  KvMemoryStream src(data), gz;
  TKvGzipItem item;
  item.SetFileName("../x");
  KvGzipWrite(gz, item, src);
  auto good = gz.Data();
  struct Case {
    const char* what;
    size_t offsetFromEnd;
    bool expectCrc;
  } cases[] = {{"crc", 8, true}, {"size", 4, false}};
  for (auto& c : cases) {
    auto bad = good;
    bad[bad.size() - c.offsetFromEnd] ^= 0x55;
    writeFile(d / "bad.gz", bad);
    TKvGzipArchive r(d / "bad.gz", fmOpenRead);
    r.SetBaseDirectory(d / "out");
    r.Load();
    if (c.expectCrc) {
      EXPECT_THROW(r.ExtractItemAt(0, ""), EKvGzipBadCRC);
    } else {
      EXPECT_THROW(r.ExtractItemAt(0, ""), EKvGzipBadFileSize);
    }
    // The failed extraction leaves no partial file behind in the output directory.
    EXPECT_TRUE(fs::is_empty(d / "out")) << c.what;
    EXPECT_THROW(r.TestAt(0), EKvException) << c.what;
  }
  // The good file with the name "../x" lands as "x" inside the folder.
  writeFile(d / "good.gz", good);
  TKvGzipArchive r(d / "good.gz", fmOpenRead);
  r.SetBaseDirectory(d / "out");
  r.ExtractOptions = eoRestorePath;
  r.Load();
  // With eoRestorePath the stored "../x" is reduced to "x" inside the base directory.
  r.ExtractItemAt(0, "");
  EXPECT_EQ(readFile(d / "out/x"), data);
  EXPECT_FALSE(fs::exists(d / "x"));
  // A name without its zero byte is refused, not read forever.
  std::vector<uint8_t> endless = {31, 139, 8, gzFName, 0, 0, 0, 0, 0, 3};
  endless.resize(200000, 'n');
  writeFile(d / "endless.gz", endless);
  TKvGzipArchive e(d / "endless.gz", fmOpenRead);
  EXPECT_THROW(e.Load(), EKvGzipInvalid);
}

TEST(Gzip, GzippedTarShownAsTar) {
  if (!testsupport::UseTool("tar")) GTEST_SKIP();
  TempDir d;
  fs::create_directories(d / "src/dir");
  auto a = textBytes(40000, 6);
  writeFile(d / "src/dir/a.txt", a);
  writeFile(d / "src/b.txt", bytes("b"));
  ASSERT_TRUE(ran({"tar", "-czf", d / "x.tgz", "-C", d / "src", "dir/a.txt", "b.txt"}));
  // Detection looks inside the gzip data and sees a TAR.
  EXPECT_EQ(DetectArchiveType(d / "x.tgz", akUnrecognized), akGzippedTar);
  TKvGzipArchive g(d / "x.tgz", fmOpenRead);
  g.IsGzippedTar = true;
  // Presenting it as a TAR lists the TAR's two entries instead of the one compressed member.
  g.SetPresentAsTar(true);
  g.Load();
  ASSERT_EQ(g.Count(), 2);
  EXPECT_EQ(g.Items(0)->FileName(), "dir/a.txt");
  fs::create_directories(d / "out");
  g.SetBaseDirectory(d / "out");
  g.ExtractOptions = eoRestorePath | eoCreateDirs;
  g.ExtractFiles("*.*");
  EXPECT_EQ(readFile(d / "out/dir/a.txt"), a);
  // Deleting an entry writes a new gzipped TAR that GNU tar reads.
  g.Items(1)->Action = iaDelete;
  g.IsDirty = true;
  g.Save();
  EXPECT_EQ(g.Count(), 1);
  EXPECT_EQ(output({"tar", "-tzf", d / "x.tgz"}), "dir/a.txt\n");
  if (testsupport::UseTool("gzip")) {
    EXPECT_TRUE(ran({"gzip", "-t", d / "x.tgz"}));
  }
}

TEST(Gzip, NewGzippedTarFromNothing) {
  if (!testsupport::UseTool("tar")) GTEST_SKIP();
  TempDir d;
  fs::create_directories(d / "src");
  writeFile(d / "src/eins.txt", bytes("eins"));
  {
    TKvGzipArchive g(d / "neu.tgz", fmCreate);
    g.IsGzippedTar = true;
    g.SetPresentAsTar(true);
    g.SetBaseDirectory(d / "src");
    // Loading a file opened for creation gives an empty archive that items can be added to.
    g.Load();
    EXPECT_EQ(g.Count(), 0);
    g.Add(g.CreateItem("eins.txt"));
    g.Save();
  }
  EXPECT_EQ(output({"tar", "-tzf", d / "neu.tgz"}), "eins.txt\n");
}

TEST(Gzip, UnzipperShowsAGzippedTarAsItsFiles) {
  if (!testsupport::UseTool("tar")) GTEST_SKIP();
  TempDir d;
  fs::create_directories(d / "src");
  writeFile(d / "src/a.txt", bytes("A"));
  writeFile(d / "src/b.txt", bytes("BB"));
  ASSERT_TRUE(ran({"tar", "-czf", d / "x.tgz", "-C", d / "src", "a.txt", "b.txt"}));
  fs::create_directories(d / "out");
  for (bool asTar : {false, true}) {
    TKvUnZipper z;
    z.TarAutoHandle = asTar;
    z.SetFileName(d / "x.tgz");
    // Without TarAutoHandle the .tgz is shown as one compressed item; with it, as its two files.
    ASSERT_EQ(z.Count(), asTar ? 2 : 1);
    if (asTar) {
      z.SetBaseDirectory(d / "out");
      z.ExtractFiles("*.*");
      EXPECT_EQ(readFile(d / "out/b.txt"), bytes("BB"));
    }
  }
}

}  // namespace
