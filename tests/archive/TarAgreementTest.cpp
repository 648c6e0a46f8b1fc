// TAR listings that must agree with GNU tar and with each other: a pax size record gives the
// entry's data size (over the header's, and past 8 GiB, where the header cannot hold it), and
// the scanner of a TAR file and the lister of a TAR stream find the same entries at the same
// places, old GNU sparse entries with map blocks among them. GNU tar is the referee.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KvErrors.h"
#include "KvStream.h"
#include "KvTar.h"
#include "RecordingUnzipper.h"
#include "TarBytes.h"
#include "TestFiles.h"

using namespace kv;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kGiB = int64_t(1) << 30;

struct Listed {
  std::string name;
  int64_t size;
  bool operator==(const Listed& o) const { return name == o.name && size == o.size; }
  friend void PrintTo(const Listed& l, std::ostream* os) { *os << l.name << " " << l.size; }
};

// The tar on the path is the referee only when it is GNU tar: another tar (bsdtar, BusyBox) lists
// in other columns and decides pax and sparse entries otherwise.
#define KV_NEED_GNU_TAR()                                                         \
  do {                                                                            \
    KV_NEED_TOOL("tar");                                                          \
    const std::string version = output({"tar", "--version"});                     \
    ASSERT_TRUE(version.rfind("tar (GNU tar) ", 0) == 0) << "not GNU tar: " << version; \
  } while (0)

// GNU tar's verbose listing: "mode owner size date time name" (names here hold no spaces).
std::vector<Listed> gnuListing(const std::string& tar) {
  std::vector<Listed> r;
  std::istringstream in(output({"tar", "-tvf", tar}));
  std::string mode, owner, date, time, name;
  int64_t size;
  while (in >> mode >> owner >> size >> date >> time >> name) r.push_back({name, size});
  return r;
}

// The program's road: the unzipper lists the archive and extracts what mask names into out.
std::vector<Listed> unzipperListing(const std::string& tar, const std::string& mask, const std::string& out) {
  RecordingUnzipper u;
  u.z.SetExtractOptions(eoCreateDirs | eoRestorePath);
  u.z.SetFileName(tar);
  std::vector<Listed> r;
  for (int i = 0; i < u.z.Count(); ++i)
    r.push_back({u.z.Archive()->Items(i)->FileName(), u.z.Archive()->Items(i)->UncompressedSize()});
  fs::create_directories(out);
  u.z.SetBaseDirectory(out);
  u.z.ExtractFiles(mask);
  EXPECT_TRUE(u.failures.empty());
  return r;
}

// The file's bytes handed to a stream lister in pieces; holes are handed on as zeros unread.
KvTarStreamLister streamListing(const std::string& path) {
  KvTarStreamLister l;
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  std::vector<uint8_t> buf(1 << 20), zeros(1 << 20, 0);
  for (off_t at = 0; at < end;) {
    off_t data = ::lseek(fd, at, SEEK_DATA);
    if (data < 0) data = end;
    for (; at < data; at += off_t(zeros.size()))
      l.WriteBuffer(zeros.data(), std::min<int64_t>(int64_t(zeros.size()), data - at));
    at = data;
    off_t hole = ::lseek(fd, at, SEEK_HOLE);
    if (hole < 0) hole = end;
    while (at < hole) {
      const ssize_t n = ::pread(fd, buf.data(), size_t(std::min<off_t>(off_t(buf.size()), hole - at)), at);
      if (n <= 0) break;
      l.WriteBuffer(buf.data(), n);
      at += n;
    }
  }
  ::close(fd);
  l.Finish();
  return l;
}

std::vector<KvTarEntry> scannerListing(const std::string& path) {
  KvFileStream s(path, fmOpenRead);
  KvTarScanner sc(s);
  std::vector<KvTarEntry> r;
  KvTarEntry e;
  while (sc.Next(e)) r.push_back(e);
  return r;
}

std::string paxRecord(const std::string& key, const std::string& value) {
  const std::string body = " " + key + "=" + value + "\n";
  size_t len = body.size() + 1;
  while (std::to_string(len).size() + body.size() != len) ++len;
  return std::to_string(len) + body;
}

void addPax(std::vector<uint8_t>& tar, const std::string& records) {
  append(tar, tarHeader("PaxHeaders/x", int64_t(records.size()), 'x'));
  std::vector<uint8_t> data(records.begin(), records.end());
  data.resize((data.size() + 511) / 512 * 512, 0);
  append(tar, data);
}

struct PaxCase {
  const char* name;
  std::string mask;  // what is extracted: not an entry of 9 GiB
  std::vector<Listed> expected;  // what GNU tar lists, as it was when the test was written
  bool gnuComplains = false;      // GNU tar says the archive is damaged (and lists it all the same)
};

TEST(TarAgreement, PaxSizeIsTheEntrysSize) {
  KV_NEED_GNU_TAR();
  TempDir d;
  std::vector<PaxCase> cases;

  // size=5 over a header size of 20: five bytes are the entry, the rest of the block is padding.
  {
    std::vector<uint8_t> tar;
    addPax(tar, paxRecord("size", "5"));
    addTarEntry(tar, "fuenf.txt", "01234567890123456789");
    addTarEntry(tar, "danach.txt", "nach dem Eintrag\n");
    append(tar, std::vector<uint8_t>(1024, 0));
    writeFile(d / "fuenf.tar", tar);
    cases.push_back({"fuenf.tar", "*", {{"fuenf.txt", 5}, {"danach.txt", 17}}});
  }
  // size=1024 over a header size of 0: the header inside the data is data, no entry.
  {
    std::vector<uint8_t> tar;
    addPax(tar, paxRecord("size", "1024"));
    append(tar, tarHeader("gross.bin", 0));
    std::vector<uint8_t> inner;
    addTarEntry(inner, "innen.txt", "versteckt\n");
    append(tar, inner);
    addTarEntry(tar, "danach.txt", "nach dem Eintrag\n");
    append(tar, std::vector<uint8_t>(1024, 0));
    writeFile(d / "innen.tar", tar);
    cases.push_back({"innen.tar", "*", {{"gross.bin", 1024}, {"danach.txt", 17}}});
  }
  // Size records that are no size stand for nothing: the header's size counts. Leading zeros
  // are a size.
  {
    std::vector<uint8_t> tar;
    addPax(tar, paxRecord("size", "5x"));
    addTarEntry(tar, "kaputt.txt", "01234567890123456789");
    addPax(tar, paxRecord("size", "99999999999999999999"));
    addTarEntry(tar, "riesig.txt", "0123456789");
    addPax(tar, paxRecord("size", "0000000000000000000000003"));
    addTarEntry(tar, "drei.txt", "0123456789");
    append(tar, std::vector<uint8_t>(1024, 0));
    writeFile(d / "kaputt.tar", tar);
    cases.push_back({"kaputt.tar", "*", {{"kaputt.txt", 20}, {"riesig.txt", 10}, {"drei.txt", 3}}, true});
  }
  // GNU tar's own pax archive: a long name in a record, small files.
  {
    const std::string name = "ordner/" + std::string(120, 'n') + ".txt";
    fs::create_directories(d / "src/ordner");
    writeFile(d / ("src/" + name), textBytes(3000, 2));
    writeFile(d / "src/kurz.txt", bytes("kurz\n"));
    ASSERT_TRUE(ran({"tar", "--format=pax", "-cf", d / "pax.tar", name, "kurz.txt"}, d / "src"));
    cases.push_back({"pax.tar", "*", {{name, 3000}, {"kurz.txt", 5}}});
  }
  // A file of 9 GiB in GNU tar's pax form (the header's size 0, the size in a record), then a
  // small one: GNU tar's headers with the 9 GiB of zeros between them left as a hole.
  {
    writeFile(d / "gross.bin", {});
    fs::resize_file(d / "gross.bin", uint64_t(9 * kGiB));
    writeFile(d / "klein.txt", bytes("klein"));
    // Only the two headers are read: tar is cut off before the zeros.
    const testsupport::ChildRun headers = piped({"tar", "--format=pax", "-cf", "-", "gross.bin"}, d.path, 1536);
    writeFile(d / "neun.tar", bytes(headers.output.toStdString()));
    ASSERT_EQ(fs::file_size(d / "neun.tar"), 1536u);
    fs::resize_file(d / "neun.tar", uint64_t(1536 + 9 * kGiB));
    const testsupport::ChildRun small = tool({"tar", "--format=pax", "-cf", "-", "klein.txt"}, d.path);
    ASSERT_TRUE(small.succeeded()) << small.why();
    std::ofstream(d / "neun.tar", std::ios::binary | std::ios::app) << small.output.toStdString();
    fs::remove(d / "gross.bin");
    cases.push_back({"neun.tar", "klein.txt", {{"gross.bin", 9 * kGiB}, {"klein.txt", 5}}});
  }

  for (const PaxCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tar = d / c.name;
    const std::vector<Listed> gnu = gnuListing(tar);
    ASSERT_EQ(gnu, c.expected);
    const std::string gnuOut = d / (std::string(c.name) + ".gnu"), ourOut = d / (std::string(c.name) + ".out");
    fs::create_directories(gnuOut);
    Args extract{"tar", "-xf", tar, "-C", gnuOut};
    if (c.mask != "*") extract.push_back(c.mask);
    const testsupport::ChildRun gnuRun = tool(extract);
    ASSERT_TRUE(gnuRun.exited) << gnuRun.why();
    ASSERT_EQ(gnuRun.exitCode != 0, c.gnuComplains) << gnuRun.why();

    EXPECT_EQ(unzipperListing(tar, c.mask, ourOut), gnu);
    EXPECT_EQ(filesIn(ourOut), filesIn(gnuOut));
    std::vector<Listed> streamed;
    for (const KvTarEntry& e : streamListing(tar).Entries) streamed.push_back({e.Name, e.Size});
    EXPECT_EQ(streamed, gnu);
  }
}

// An old GNU sparse entry whose map goes on in blocks of its own: the scanner and the stream
// lister give every entry the same name, kind, size and data place, and each entry's data
// ends where GNU tar finds the next header.
TEST(TarAgreement, OldGnuSparseMapBlocksPlaceTheDataAlike) {
  KV_NEED_GNU_TAR();
  TempDir d;
  fs::create_directories(d / "src");
  writeFile(d / "src/a.txt", bytes("vor dem Loch\n"));
  {
    // 30 runs: the header holds 4, one map block 21, a second the rest.
    const int fd = ::open((d / "src/loch.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(::pwrite(fd, "Lauf", 4, off_t(i) * 64 * 1024), 4);
    ASSERT_EQ(::ftruncate(fd, 4 << 20), 0);
    ::close(fd);
  }
  writeFile(d / "src/z.txt", bytes("nach dem Loch\n"));
  const std::string tar = d / "gnu.tar";
  ASSERT_TRUE(ran({"tar", "--sparse", "--format=gnu", "-cf", tar, "a.txt", "loch.bin", "z.txt"}, d / "src"));

  // GNU tar's header places: "block N: ..." lines.
  std::vector<int64_t> headers;
  std::istringstream in(output({"tar", "-tvR", "-f", tar}));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("block ", 0) == 0 && line.find("** Block of NULs **") == std::string::npos)
      headers.push_back(std::stoll(line.substr(6)) * 512);
  ASSERT_EQ(headers.size(), 3u);

  const std::vector<KvTarEntry> scanned = scannerListing(tar);
  const KvTarStreamLister l = streamListing(tar);
  ASSERT_EQ(scanned.size(), 3u);
  ASSERT_EQ(l.Entries.size(), 3u);
  EXPECT_EQ(scanned[1].Type, 'S');
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(scanned[i].Name);
    const KvTarEntry &a = scanned[i], &b = l.Entries[i];
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.Size, b.Size);
    EXPECT_EQ(a.HeaderPos, headers[i]);
    EXPECT_EQ(b.HeaderPos, headers[i]);
    EXPECT_EQ(b.DataPos, a.DataPos);
    if (i + 1 < 3) {
      EXPECT_EQ((b.DataPos + b.Size + 511) / 512 * 512, headers[i + 1]);
    }
  }
  // Cut short inside the map blocks: both refuse it.
  const std::string cut = d / "cut.tar";
  std::vector<uint8_t> bytes = readFile(tar);
  bytes.resize(size_t(headers[1] + 1024));
  writeFile(cut, bytes);
  EXPECT_THROW(scannerListing(cut), EKvException);
  EXPECT_THROW(streamListing(cut), EKvException);
}

}  // namespace
