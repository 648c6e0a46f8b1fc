// Spanned ZIP sets and archives whose files are not what they seem: a part or the archive that is
// a FIFO or a link to /dev/zero is refused without blocking, an entry declared larger than the
// parts before the directory is refused as in a single-file archive, and the end record is looked
// for only where it can be. Info-ZIP makes the sets; the unzipper reads them as the program does,
// in a child process where a hang is possible (its deadline is a safety net, not the check).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "KvErrors.h"
#include "LimitedChild.h"
#include "RecordingUnzipper.h"
#include "TestFiles.h"

using namespace kv;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {


std::string partOf(const std::string& dir, int i) {
  if (i == 0) return dir + "/x.zip";
  return dir + "/x.z" + (i < 10 ? "0" : "") + std::to_string(i);
}

// A set of three or more parts in our numbering (x.zip first, x.z01 after it) from Info-ZIP's
// split of src, stored (-0) so entry sizes are the data's; answers the number of parts.
int makeSet(const TempDir& d, const std::string& name) {
  const std::string split = d / ("split-" + name);
  fs::create_directories(split);
  EXPECT_TRUE(ran({"zip", "-q", "-0", "-s", "64k", split + "/x.zip", "gross.bin", "klein.txt"}, d / "src"));
  std::vector<std::string> parts;
  for (int i = 1; fs::exists(split + "/x.z" + (i < 10 ? "0" : "") + std::to_string(i)); ++i)
    parts.push_back(split + "/x.z" + (i < 10 ? "0" : "") + std::to_string(i));
  parts.push_back(split + "/x.zip");
  fs::create_directories(d / name);
  for (size_t i = 0; i < parts.size(); ++i) fs::copy_file(parts[i], partOf(d / name, int(i)));
  return int(parts.size());
}

void makeSources(const TempDir& d) {
  fs::create_directories(d / "src");
  writeFile(d / "src/gross.bin", randomBytes(200000, 5));
  writeFile(d / "src/klein.txt", bytes("klein\n"));
}

// Opens the archive through the unzipper and extracts everything: 0 when the unzipper refused the
// archive or reported its items' failures, 1 when everything was extracted.
int openAndExtract(const std::string& zip, const std::string& out) {
  fs::create_directories(out);
  RecordingUnzipper u;
  try {
    u.z.SetFileName(zip);
    u.z.SetBaseDirectory(out);
    u.z.ExtractFiles("*");
  } catch (const std::exception&) {
    return 0;
  }
  return u.failures.empty() ? 1 : 0;
}

TEST(ZipParts, FifoOrDevicePartsAreRefusedWithoutBlocking) {
  KV_NEED_TOOL("zip");
  TempDir d;
  makeSources(d);
  struct Case {
    const char* name;
    int part;         // the part replaced
    bool fifo;        // by a FIFO, else by a link to /dev/zero
  };
  for (const Case c : {Case{"archive-fifo", 0, true}, Case{"part-fifo", 1, true}, Case{"part-zero", 1, false},
                       Case{"last-fifo", -1, true}}) {
    SCOPED_TRACE(c.name);
    const int parts = makeSet(d, c.name);
    ASSERT_GE(parts, 3);
    const std::string victim = partOf(d / c.name, c.part < 0 ? parts - 1 : c.part);
    fs::remove(victim);
    if (c.fifo) ASSERT_EQ(::mkfifo(victim.c_str(), 0644), 0);
    else fs::create_symlink("/dev/zero", victim);
    const std::string zip = partOf(d / c.name, 0);
    const testsupport::ChildRun run = testsupport::RunInChild(
        [&] {
          const int64_t before = bytesRead();
          const int r = openAndExtract(zip, d / (std::string("out-") + c.name));
          // Refused, and not by reading a device endlessly.
          return r == 0 && bytesRead() - before < (int64_t(64) << 20) ? 0 : 2;
        },
        0, 60);
    ASSERT_TRUE(run.exited) << (run.killedAtDeadline ? "the open hung" : "ended by a signal");
    EXPECT_EQ(run.exitCode, 0) << "not refused, or read too much";
  }
}

// Sets the sizes of entry `name` in the central directory (in whichever file holds it).
void declareSize(const std::vector<std::string>& files, const std::string& name, uint32_t size) {
  for (const std::string& f : files) {
    std::vector<uint8_t> b = readFile(f);
    bool changed = false;
    for (size_t i = 0; i + 46 <= b.size(); ++i) {
      if (std::memcmp(&b[i], "PK\x01\x02", 4) != 0) continue;
      const size_t n = size_t(b[i + 28] | (b[i + 29] << 8));
      if (i + 46 + n > b.size() || std::string(b.begin() + long(i) + 46, b.begin() + long(i + 46 + n)) != name) continue;
      for (int k = 0; k < 4; ++k) b[i + 20 + size_t(k)] = b[i + 24 + size_t(k)] = uint8_t(size >> (8 * k));
      changed = true;
    }
    if (changed) writeFile(f, b);
  }
}

// A stored entry that claims 512 MiB, past the directory: refused before its data is read, in a
// spanned set as in a single-file archive.
TEST(ZipParts, EntryLargerThanThePartsBeforeTheDirectoryIsRefused) {
  KV_NEED_TOOL("zip");
  TempDir d;
  makeSources(d);
  const int parts = makeSet(d, "set");
  std::vector<std::string> files;
  for (int i = 0; i < parts; ++i) files.push_back(partOf(d / "set", i));
  ASSERT_TRUE(ran({"zip", "-q", "-0", d / "single.zip", "gross.bin", "klein.txt"}, d / "src"));
  files.push_back(d / "single.zip");
  declareSize(files, "gross.bin", 512u << 20);

  auto extract = [&](const std::string& zip, const std::string& out, std::vector<Failure>& failures) {
    fs::create_directories(out);
    RecordingUnzipper u;
    u.z.SetFileName(zip);
    u.z.SetBaseDirectory(out);
    const int64_t before = bytesRead();
    u.z.ExtractFiles("*");
    failures = u.failures;
    return bytesRead() - before;
  };
  std::vector<Failure> single, spanned;
  extract(d / "single.zip", d / "out-single", single);
  const int64_t read = extract(partOf(d / "set", 0), d / "out-set", spanned);
  ASSERT_EQ(single, (std::vector<Failure>{{"gross.bin", EKvZipInvalidLFH().ErrorCode}}));
  EXPECT_EQ(spanned, single);
  EXPECT_LT(read, 150000) << "the entry's data was read";
  EXPECT_FALSE(fs::exists(d / "out-set/gross.bin"));
  EXPECT_EQ(readFile(d / "out-set/klein.txt"), bytes("klein\n"));
}

// A 3 GiB file (sparse) with no end record: the search reads the end of the file, not all of it.
TEST(ZipParts, EndRecordIsLookedForInTheLastBytesOnly) {
  TempDir d;
  {
    std::vector<uint8_t> head = {'P', 'K', 3, 4};
    head.resize(4096, 0);
    writeFile(d / "leer.zip", head);
  }
  fs::resize_file(d / "leer.zip", uint64_t(3) << 30);
  const int64_t before = bytesRead();
  EXPECT_NE(openAndExtract(d / "leer.zip", d / "out"), 1);
  const int64_t read = bytesRead() - before;
  EXPECT_LT(read, int64_t(4) << 20) << "read " << read << " bytes";
}

}  // namespace
