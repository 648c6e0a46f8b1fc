// What extraction and saving do to files already on the disk, checked on the disk itself (mode,
// bytes, inode), on a real folder and on a small full one: a file replaced by extraction keeps
// its mode, a failed replacement leaves it as it was; a new archive's file is touched only by a
// save that succeeds. Info-ZIP and GNU tar make the archives and read the results.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KvErrors.h"
#include "KvZip.h"
#include "RecordingUnzipper.h"
#include "SmallDisk.h"
#include "TestFiles.h"

using namespace kv;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Files in dir other than the ones named.
std::vector<std::string> othersIn(const std::string& dir, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
  }
  return out;
}

struct ArchiveCase {
  const char* name;
  Args make;  // run in the source folder with the archive, then a.txt
  Args show;  // with the archive, then a.txt: prints the entry a.txt
};

const ArchiveCase kArchives[] = {
    {"neu.zip", {"zip", "-q"}, {"unzip", "-p"}},
    {"neu.tar", {"tar", "-cf"}, {"tar", "-xOf"}},
};

// The tool's arguments with the archive and the entry a.txt after them.
Args withArchive(Args args, const std::string& archive) {
  args.insert(args.end(), {archive, "a.txt"});
  return args;
}

// Makes the archive holding a.txt with content; answers its path.
std::string makeArchive(const TempDir& d, const ArchiveCase& c, const std::vector<uint8_t>& content) {
  fs::create_directories(d / "src");
  writeFile(d / "src/a.txt", content);
  EXPECT_TRUE(ran(withArchive(c.make, d / c.name), d / "src"));
  return d / c.name;
}

// Extracts a.txt over an existing file through the unzipper, the user answering "yes".
std::vector<Failure> extractOver(const std::string& archive, const std::string& out) {
  RecordingUnzipper u;
  u.replace = true;
  u.z.SetFileName(archive);
  u.z.SetBaseDirectory(out);
  u.z.ExtractFiles("*");
  EXPECT_EQ(u.questions, std::vector<std::string>{"a.txt"});
  return u.failures;
}

TEST(ReplaceOnDisk, AReplacedFileKeepsItsMode) {
  KV_NEED_TOOL("zip");
  KV_NEED_TOOL("unzip");
  KV_NEED_TOOL("tar");
  for (const ArchiveCase& c : kArchives) {
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
      SCOPED_TRACE(std::string(c.name) + " over a file of mode " + std::to_string(mode));
      TempDir d;
      const std::string archive = makeArchive(d, c, textBytes(5000, 3));
      const testsupport::ChildRun shown = tool(withArchive(c.show, archive));
      ASSERT_TRUE(shown.succeeded()) << shown.why();
      writeFile(d / "expected", bytes(shown.output.toStdString()));
      fs::create_directories(d / "out");
      writeFile(d / "out/a.txt", bytes("alt"));
      ASSERT_EQ(::chmod((d / "out/a.txt").c_str(), mode), 0);
      const ino_t before = statOf(d / "out/a.txt").st_ino;
      EXPECT_TRUE(extractOver(archive, d / "out").empty());
      const struct stat after = statOf(d / "out/a.txt");
      EXPECT_EQ(after.st_mode & 07777, mode);
      EXPECT_EQ(readFile(d / "out/a.txt"), readFile(d / "expected"));
      EXPECT_NE(after.st_ino, before);  // a new file took the name whole
      EXPECT_TRUE(othersIn(d / "out", {"a.txt"}).empty());
    }
  }
}

TEST(ReplaceOnDisk, AFullDiskLeavesTheReplacedFileAsItWas) {
  KV_NEED_TOOL("zip");
  KV_NEED_TOOL("tar");
  for (const ArchiveCase& c : kArchives) {
    SCOPED_TRACE(c.name);
    TempDir d;
    const std::string archive = makeArchive(d, c, randomBytes(120000, 4));
    testsupport::SmallDisk disk(d / "klein", 200);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    writeFile(disk.path() + "/a.txt", bytes("alt und klein"));
    ASSERT_EQ(::chmod((disk.path() + "/a.txt").c_str(), 0600), 0);
    const ino_t before = statOf(disk.path() + "/a.txt").st_ino;
    ASSERT_TRUE(disk.fill());
    const std::vector<Failure> failures = extractOver(archive, disk.path());
    EXPECT_EQ(failures.size(), 1u);
    const struct stat after = statOf(disk.path() + "/a.txt");
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_ino, before);
    EXPECT_EQ(readFile(disk.path() + "/a.txt"), bytes("alt und klein"));
    EXPECT_TRUE(othersIn(disk.path(), {"a.txt", "filler"}).empty());
  }
}

// An archive made for a path where one stands: constructing it, a save refused for 65,535
// entries, and a save that meets a full disk leave the old archive (bytes and inode), which
// Info-ZIP still reads.
TEST(ReplaceOnDisk, ANewArchiveTouchesItsFileOnlyWhenTheSaveCommits) {
  KV_NEED_TOOL("zip");
  KV_NEED_TOOL("unzip");
  TempDir d;
  fs::create_directories(d / "src");
  writeFile(d / "src/a.txt", bytes("im alten Archiv\n"));
  writeFile(d / "src/gross.bin", randomBytes(300000, 6));
  testsupport::SmallDisk disk(d / "klein", 200);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  KvMemoryStream empty;
  struct Step {
    const char* name;
    bool onSmallDisk;
    int entries;  // added from a stream; -1: the large file
  };
  for (const Step& s : {Step{"constructed only", false, 0}, Step{"65535 entries", false, 65535},
                        Step{"full disk", true, -1}}) {
    SCOPED_TRACE(s.name);
    const std::string folder = s.onSmallDisk ? disk.path() : d / "real";
    fs::create_directories(folder);
    const std::string zip = folder + "/alt.zip";
    fs::remove(zip);
    ASSERT_TRUE(ran({"zip", "-q", zip, "a.txt"}, d / "src"));
    const std::vector<uint8_t> old = readFile(zip);
    const ino_t inode = statOf(zip).st_ino;
    if (s.onSmallDisk) {
      ASSERT_TRUE(disk.fill());
    }
    {
      TKvZipArchive a(zip, fmCreate);
      a.SetBaseDirectory(d / "src");
      a.MethodChoice = 0;
      a.Load();
      EXPECT_EQ(a.Count(), 0);
      for (int i = 0; i < s.entries; ++i) {
        auto* it = static_cast<TKvZipItem*>(a.CreateItem("f" + std::to_string(i)));
        it->SourceStream = &empty;
        a.Add(it);
        it->Action = iaAddFromStream;
      }
      if (s.entries < 0) a.Add(a.CreateItem("gross.bin"));
      if (s.entries != 0) {
        EXPECT_ANY_THROW(a.Save());
      }
    }
    EXPECT_EQ(statOf(zip).st_ino, inode);
    EXPECT_EQ(readFile(zip), old);
    EXPECT_TRUE(ran({"unzip", "-tq", zip}));
    EXPECT_TRUE(othersIn(folder, {"alt.zip", "filler"}).empty());
    if (s.onSmallDisk) fs::remove(folder + "/filler");
  }
}

}  // namespace
