// Every kind the unzipper opens extracts with the caller's options and asks before replacing
// a file; a file without any write bit stays, for root too.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "AsUser.h"
#include "KvErrors.h"
#include "KvUnZipper.h"
#include "RecordingUnzipper.h"
#include "TarBytes.h"
#include "TestFiles.h"
#include "ZipBuilder.h"

using namespace kv;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

// A GZIP member whose header names the file.
std::vector<uint8_t> namedGzip(const std::string& name, const std::string& text) {
  const uint8_t head[10] = {31, 139, 8, 8, 0, 0, 0, 0, 0, 3};  // FNAME set
  std::vector<uint8_t> v(head, head + 10);
  for (char c : name) v.push_back(uint8_t(c));
  v.push_back(0);
  std::vector<uint8_t> data(text.begin(), text.end());
  append(v, rawDeflate(data));
  Builder::put32(v, crcOf(data));
  Builder::put32(v, uint32_t(data.size()));
  return v;
}

std::vector<uint8_t> tarOf(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<uint8_t> tar;
  for (auto& [name, text] : files) addTarEntry(tar, name, text);
  tar.resize(tar.size() + 1024, 0);
  return tar;
}

std::vector<uint8_t> zipOf(const std::vector<std::pair<std::string, std::string>>& files) {
  Builder b;
  for (auto& [name, text] : files) b.entries.emplace_back(name, bytes(text));
  return b.build();
}

std::string text(const std::string& path) {
  auto v = readFile(path);
  return std::string(v.begin(), v.end());
}

// An existing keep.txt is asked about and kept on "no", replaced on "yes", for TAR, gzipped
// TAR and GZIP as for ZIP (TAR and GZIP replaced it without a question).
TEST(UnzipperTargets, EveryKindAsksBeforeReplacing) {
  TempDir d;
  writeFile(d / "keep.zip", zipOf({{"keep.txt", "neu"}}));
  writeFile(d / "keep.tar", tarOf({{"keep.txt", "neu"}}));
  writeFile(d / "keep.tgz", gzipBytes(tarOf({{"keep.txt", "neu"}})));
  writeFile(d / "keep.txt.gz", namedGzip("keep.txt", "neu"));
  for (const char* name : {"keep.zip", "keep.tar", "keep.tgz", "keep.txt.gz"}) {
    for (bool replace : {false, true}) {
      SCOPED_TRACE(std::string(name) + (replace ? " yes" : " no"));
      std::string out = d / (std::string("out-") + name + (replace ? "-yes" : "-no"));
      fs::create_directories(out);
      writeFile(out + "/keep.txt", bytes("alt"));
      RecordingUnzipper u;
      u.replace = replace;
      u.z.SetFileName(d / name);
      ASSERT_NE(u.z.Archive(), nullptr);
      u.z.SetBaseDirectory(out);
      u.z.ExtractFiles("*.*");
      EXPECT_TRUE(u.failures.empty());
      EXPECT_EQ(u.questions, std::vector<std::string>{"keep.txt"});
      EXPECT_EQ(text(out + "/keep.txt"), replace ? "neu" : "alt");
    }
  }
}

// With the stored folders restored, a/x.txt and b/x.txt stay apart for TAR and gzipped TAR
// as for ZIP (TAR and GZIP dropped the folders, and the second x.txt was refused).
TEST(UnzipperTargets, EveryKindRestoresFoldersWhenAsked) {
  TempDir d;
  const std::vector<std::pair<std::string, std::string>> files = {{"a/x.txt", "aus a"}, {"b/x.txt", "aus b"}};
  writeFile(d / "x.zip", zipOf(files));
  writeFile(d / "x.tar", tarOf(files));
  writeFile(d / "x.tgz", gzipBytes(tarOf(files)));
  for (const char* name : {"x.zip", "x.tar", "x.tgz"}) {
    SCOPED_TRACE(name);
    std::string out = d / (std::string("out-") + name);
    fs::create_directories(out);
    RecordingUnzipper u;
    u.z.SetExtractOptions(eoCreateDirs | eoRestorePath);
    u.z.SetFileName(d / name);
    ASSERT_NE(u.z.Archive(), nullptr);
    u.z.SetBaseDirectory(out);
    u.z.ExtractFiles("*.*");
    EXPECT_TRUE(u.failures.empty());
    EXPECT_EQ(text(out + "/a/x.txt"), "aus a");
    EXPECT_EQ(text(out + "/b/x.txt"), "aus b");
    EXPECT_FALSE(fs::exists(out + "/x.txt"));
  }
}

// A keep.txt of mode 0444 that belongs to nobody, in nobody's folder: extraction as root
// (as CI runs) leaves it as it is and reports 531 even when a replacement is confirmed
// (root was let through by the access check and replaced it by a root-owned 0644 file).
TEST(UnzipperTargets, FileWithoutWriteBitsStaysForRootToo) {
  TempDir d;
  const bool root = ::geteuid() == 0;
  writeFile(d / "keep.zip", zipOf({{"keep.txt", "neu"}}));
  writeFile(d / "keep.tar", tarOf({{"keep.txt", "neu"}}));
  writeFile(d / "keep.tgz", gzipBytes(tarOf({{"keep.txt", "neu"}})));
  for (const char* name : {"keep.zip", "keep.tar", "keep.tgz"}) {
    SCOPED_TRACE(name);
    std::string out = d / (std::string("out-") + name);
    fs::create_directories(out);
    writeFile(out + "/keep.txt", bytes("geschuetzt"));
    ASSERT_EQ(::chmod((out + "/keep.txt").c_str(), 0444), 0);
    if (root) {
      ASSERT_EQ(::chown(out.c_str(), testsupport::kOrdinaryUid, testsupport::kOrdinaryGid), 0);
      ASSERT_EQ(::chown((out + "/keep.txt").c_str(), testsupport::kOrdinaryUid, testsupport::kOrdinaryGid), 0);
    }
    struct ::stat before;
    ASSERT_EQ(::stat((out + "/keep.txt").c_str(), &before), 0);
    RecordingUnzipper u;
    u.replace = true;
    u.z.SetFileName(d / name);
    ASSERT_NE(u.z.Archive(), nullptr);
    u.z.SetBaseDirectory(out);
    u.z.ExtractFiles("*.*");
    EXPECT_EQ(u.failures, (std::vector<Failure>{{"keep.txt", 531}}));
    EXPECT_EQ(text(out + "/keep.txt"), "geschuetzt");
    struct ::stat after;
    ASSERT_EQ(::stat((out + "/keep.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    size_t n = 0;
    for (auto& e : fs::directory_iterator(out)) n += e.is_regular_file();
    EXPECT_EQ(n, 1u);
  }
}

// The temporary folder set on the unzipper reaches the archive it opens, and one set while an
// archive is open reaches that archive at once.
TEST(UnzipperTargets, TempDirectoryReachesTheOpenArchive) {
  TempDir d;
  writeFile(d / "a.zip", zipOf({{"a.txt", "eins"}}));
  TKvUnZipper z;
  z.SetTempDirectory(d / "swap1");
  z.SetFileName(d / "a.zip");
  ASSERT_NE(z.Archive(), nullptr);
  EXPECT_EQ(z.Archive()->TempDirectory, d / "swap1");
  z.SetTempDirectory(d / "swap2");
  EXPECT_EQ(z.TempDirectory(), d / "swap2");
  EXPECT_EQ(z.Archive()->TempDirectory, d / "swap2");
}

}  // namespace
