// Cabinet entries found by identity, not by position, and extracted in one pass: a cabinet with
// an empty file and two files of one size, made by gcab and by our own writer, extracts to the
// names and bytes gcab extracts; an extraction run opens the cabinet a fixed number of times
// whatever the number of entries (inotify counts the opens).
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "KvCab.h"
#include "KvErrors.h"
#include "TestFiles.h"

using namespace kv;
using namespace ziptest;
namespace fs = std::filesystem;

namespace {


// The sources in the order given to the writer: an empty file between others, two of one size.
const std::vector<std::pair<std::string, std::vector<uint8_t>>>& sources() {
  static const std::vector<std::pair<std::string, std::vector<uint8_t>>> s = {
      {"a.txt", textBytes(7000, 1)},
      {"empty.txt", {}},
      {"b.txt", bytes("gleich lang, erste\n")},
      {"c.txt", bytes("gleich lang, zweit\n")},
      {"d.bin", randomBytes(40000, 2)},
  };
  return s;
}

void makeSources(const TempDir& d) {
  fs::create_directories(d / "src");
  for (auto& [n, data] : sources()) writeFile(d / ("src/" + n), data);
}

std::string makeCab(const TempDir& d, bool withGcab) {
  const std::string cab = d / (withGcab ? "gcab.cab" : "eigen.cab");
  if (withGcab) {
    Args make{"gcab", "-c", "-z", cab};
    for (auto& [n, data] : sources()) make.push_back(n);
    EXPECT_TRUE(ran(make, d / "src"));
  } else {
    TKvCabArchive c(cab, fmCreate);
    c.SetBaseDirectory(d / "src");
    c.Load();
    for (auto& [n, data] : sources()) c.Add(c.CreateItem(n));
    c.Save();
  }
  return cab;
}

TEST(CabEntries, EmptyFileAndEqualSizesExtractAsGcabDoes) {
  KV_NEED_TOOL("gcab");
  ASSERT_NE(KvCabinetBackend(), nullptr);
  for (bool withGcab : {true, false}) {
    SCOPED_TRACE(withGcab ? "made by gcab" : "made by our writer");
    TempDir d;
    makeSources(d);
    const std::string cab = makeCab(d, withGcab);
    fs::create_directories(d / "gcab");
    ASSERT_TRUE(ran({"gcab", "-x", cab}, d / "gcab"));
    const auto expected = filesIn(d / "gcab");
    ASSERT_EQ(expected.size(), sources().size());

    TKvCabArchive c(cab, fmOpenRead);
    std::vector<int> failures;
    c.OnProcessItemFailure = [&](TKvArchive*, TKvArchiveItem*, TKvProcessType, TKvErrorClass, int code) {
      failures.push_back(code);
    };
    c.Load();
    ASSERT_EQ(c.Count(), int(sources().size()));
    // A whole run, each item alone, and each item to a stream.
    fs::create_directories(d / "run");
    c.SetBaseDirectory(d / "run");
    c.ExtractFiles("*");
    EXPECT_EQ(filesIn(d / "run"), expected);
    fs::create_directories(d / "single");
    c.SetBaseDirectory(d / "single");
    for (int i = 0; i < c.Count(); ++i) c.ExtractAt(i, "");
    EXPECT_EQ(filesIn(d / "single"), expected);
    for (int i = 0; i < c.Count(); ++i) {
      KvMemoryStream m;
      c.ExtractItemToStreamAt(i, &m);
      EXPECT_EQ(m.Data(), expected.at(c.Items(i)->FileName())) << c.Items(i)->FileName();
    }
    EXPECT_TRUE(failures.empty());
  }
}

// Opens of the file at path while work runs.
int opensDuring(const std::string& path, const std::function<void()>& work) {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(fd, 0);
  // Closes are watched too: the queue merges an event with an equal one right before it.
  EXPECT_GE(inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_CLOSE), 0);
  work();
  int opens = 0;
  alignas(inotify_event) char buf[1 << 16];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
      if (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) ++opens;
  ::close(fd);
  return opens;
}

TEST(CabEntries, AnExtractionRunReadsTheCabinetOnce) {
  KV_NEED_TOOL("gcab");
  ASSERT_NE(KvCabinetBackend(), nullptr);
  TempDir d;
  fs::create_directories(d / "src");
  Args make{"gcab", "-c", "-z", d / "viele.cab"};
  for (int i = 0; i < 300; ++i) {
    const std::string n = "f" + std::to_string(1000 + i) + ".txt";
    writeFile(d / ("src/" + n), i % 7 == 0 ? std::vector<uint8_t>{} : textBytes(size_t(50 + i), uint32_t(i)));
    make.push_back(n);
  }
  ASSERT_TRUE(ran(make, d / "src"));
  fs::create_directories(d / "gcab");
  ASSERT_TRUE(ran({"gcab", "-x", d / "viele.cab"}, d / "gcab"));

  TKvCabArchive c(d / "viele.cab", fmOpenRead);
  c.Load();
  ASSERT_EQ(c.Count(), 300);
  fs::create_directories(d / "out");
  c.SetBaseDirectory(d / "out");
  // The archive's own stream is open already; the pass reads the cabinet once more.
  const int opens = opensDuring(d / "viele.cab", [&] { c.ExtractFiles("*"); });
  EXPECT_LE(opens, 2);
  ASSERT_GE(opens, 1);  // the watch sees the pass
  EXPECT_EQ(filesIn(d / "out"), filesIn(d / "gcab"));
}

}  // namespace
