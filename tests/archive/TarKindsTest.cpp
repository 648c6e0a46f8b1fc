// TAR entries of kinds the reader does not write: GNU sparse files (pax 0.0, 0.1, 1.0 and the
// old GNU header with its map blocks) are offered as unhandled and never written with wrong
// bytes, an old hard-link header carrying a size does not end the listing. GNU tar makes the
// archives and extracts them as the referee; the unzipper reads them as the program does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KvArchive.h"
#include "RecordingUnzipper.h"
#include "TarBytes.h"
#include "TestFiles.h"

using namespace kv;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {


struct Extracted {
  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<std::string> listed, unhandled;
  std::vector<Failure> failures;
};

// Lists and extracts every entry through the unzipper into out.
Extracted throughUnzipper(const std::string& archive, const std::string& out) {
  fs::create_directories(out);
  RecordingUnzipper u;
  Extracted r;
  u.z.OnConfirmProcessItem = [&](TKvBaseBrowser*, TKvArchiveItem* it, TKvProcessType pt, bool&) {
    if (pt == ptFoundUnhandled) r.unhandled.push_back(it->FileName());
  };
  u.z.SetExtractOptions(eoCreateDirs | eoRestorePath);
  u.z.SetFileName(archive);
  for (int i = 0; i < u.z.Count(); ++i) r.listed.push_back(u.z.Archive()->Items(i)->FileName());
  u.z.SetBaseDirectory(out);
  u.z.ExtractFiles("*");
  r.failures = u.failures;
  r.files = filesIn(out);
  return r;
}

// A file of 5 MiB with short runs of data between holes. Six are more than an old GNU sparse
// header holds, so its map goes on in a block of its own; two fit in the header.
void makeSparse(const std::string& path, int runs) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < runs; ++i) {
    std::string text = "Lauf " + std::to_string(i) + " mit Daten\n";
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), off_t(i) * 800 * 1024), ssize_t(text.size()));
  }
  ASSERT_EQ(::ftruncate(fd, 5 << 20), 0);
  ::close(fd);
}

struct SparseCase {
  const char* name;
  const char* options;
  bool gzipped;
  int runs = 6;
};

TEST(TarKinds, SparseEntriesAreUnhandledAndTheOthersExtracted) {
  KV_NEED_TOOL("tar");
  KV_NEED_TOOL("gzip");
  const SparseCase cases[] = {
      {"pax00.tar", "--format=pax --sparse-version=0.0", false},
      {"pax01.tar", "--format=pax --sparse-version=0.1", false},
      {"pax10.tar", "--format=pax --sparse-version=1.0", false},
      {"gnu.tar", "--format=gnu", false},
      {"gnu2.tar", "--format=gnu", false, 2},
      {"pax10.tgz", "--format=pax --sparse-version=1.0", true},
      {"gnu.tgz", "--format=gnu", true},
  };
  for (const SparseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    fs::create_directories(d / "src");
    writeFile(d / "src/a.txt", textBytes(3000, 1));
    makeSparse(d / "src/loch.bin", c.runs);
    writeFile(d / "src/z.txt", bytes("nach dem Loch\n"));
    const std::string tar = d / c.name;
    Args make{"tar", "--sparse"};
    std::istringstream options(c.options);
    for (std::string o; options >> o;) make.push_back(o);
    if (c.gzipped) make.push_back("-z");
    make.insert(make.end(), {"-cf", tar, "a.txt", "loch.bin", "z.txt"});
    ASSERT_TRUE(ran(make, d / "src"));
    // GNU tar restores all three; the sparse one with its holes.
    fs::create_directories(d / "gnu");
    ASSERT_TRUE(ran({"tar", "-xf", tar, "-C", d / "gnu"}));
    auto expected = filesIn(d / "gnu");
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(expected["loch.bin"], readFile(d / "src/loch.bin"));
    expected.erase("loch.bin");

    Extracted got = throughUnzipper(tar, d / "out");
    EXPECT_EQ(got.files, expected);
    EXPECT_EQ(got.listed, (std::vector<std::string>{"a.txt", "z.txt"}));
    EXPECT_EQ(got.unhandled, (std::vector<std::string>{"loch.bin"}));
    EXPECT_TRUE(got.failures.empty());
  }
}

// Old tar programs wrote the linked file's size into a hard link's header ('1') with no data
// after it; GNU tar reads the link as having no data.
TEST(TarKinds, OldHardLinkWithASizeKeepsTheEntriesAfterIt) {
  KV_NEED_TOOL("tar");
  TempDir d;
  std::vector<uint8_t> tar;
  addTarEntry(tar, "a.txt", "erste Datei\n");
  std::vector<uint8_t> link = tarHeader("verweis.txt", 12, '1');
  std::memcpy(&link[157], "a.txt", 5);
  // The checksum again, with the link name in.
  std::memset(&link[148], ' ', 8);
  unsigned sum = 0;
  for (uint8_t c : link) sum += c;
  std::snprintf(reinterpret_cast<char*>(&link[148]), 8, "%06o", sum);
  append(tar, link);
  addTarEntry(tar, "b.txt", "zweite Datei nach dem Verweis\n");
  append(tar, std::vector<uint8_t>(1024, 0));
  writeFile(d / "alt.tar", tar);

  fs::create_directories(d / "gnu");
  ASSERT_TRUE(ran({"tar", "-xf", d / "alt.tar", "-C", d / "gnu"}));
  auto expected = filesIn(d / "gnu");
  ASSERT_EQ(expected.size(), 3u);  // the link is made as a second name of a.txt
  expected.erase("verweis.txt");

  Extracted got = throughUnzipper(d / "alt.tar", d / "out");
  EXPECT_EQ(got.files, expected);
  EXPECT_EQ(got.unhandled, (std::vector<std::string>{"verweis.txt"}));
  EXPECT_TRUE(got.failures.empty());
}

}  // namespace
