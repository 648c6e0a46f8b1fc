// Messages, exceptions, utilities and the item list of the archive library.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <zlib.h>
#include <sys/stat.h>

#include "FileOps.h"
#include "KvArchive.h"
#include "KvErrors.h"
#include "KvUtils.h"
#include "KvZip.h"
#include "TestFiles.h"

using namespace kv;

// Each known code fills the string with its text; an unknown code such as 999 leaves the caller's
// string as it was, so callers can preset a fallback before the lookup.
TEST(ArchiveMessages, TableLooksUpCodesAndLeavesUnknownOnesAlone) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {{1, "Cannot extract file - newer version required"},
               {23, "Failed CRC Check"},
               {37, "Insert span number %d of the spanned file set"},
               {400, "Invalid Gzip"},
               {513, "Unhandled Entity"}};
  for (const auto& c : cases) {
    std::string s;
    KvLookupMessage(c.code, s);
    EXPECT_EQ(s, c.text) << c.code;
  }
  std::string keep = "unchanged";
  KvLookupMessage(999, keep);
  EXPECT_EQ(keep, "unchanged");
  std::set<int> codes;
  // Gathering the codes in a set shows any duplicate: 152 entries giving 152 distinct codes means
  // no code appears twice.
  for (int i = 0; i < KvMessageCount(); ++i) codes.insert(KvMessageCodeAt(i));
  EXPECT_EQ(KvMessageCount(), 152);  // the 146 of the library and six texts of ours
  EXPECT_EQ(codes.size(), 152u);
  // 38 stands before 37, as it always did.
  int i37 = -1, i38 = -1;
  // Codes are unique, so each loop keeps the one index of 37 and of 38, and the order check
  // compares table positions.
  for (int i = 0; i < KvMessageCount(); ++i) {
    if (KvMessageCodeAt(i) == 37) i37 = i;
    if (KvMessageCodeAt(i) == 38) i38 = i;
  }
  EXPECT_LT(i38, i37);
}

TEST(ArchiveMessages, ExceptionsCarryCodeAndFormattedText) {
  EKvGzipInvalid g;
  EXPECT_EQ(g.ErrorCode, 400);
  EXPECT_STREQ(g.what(), "Invalid Gzip");
  // The VMS exceptions build their text from their arguments: 512 and "swap.tmp" are placed into
  // the message, and the code is fixed by the type, not by the arguments.
  EKvVMSReadFail r(512, "swap.tmp");
  EXPECT_EQ(r.ErrorCode, 204);
  EXPECT_STREQ(r.what(), "VMS: Failed to read 512 bytes from swap file swap.tmp");
  EKvVMSInvalidOrigin o(3);
  EXPECT_STREQ(o.what(), "VMS: invalid origin 3, should be 0, 1, 2");
  EXPECT_EQ(TKvBaseComponent().Version(), "3.04");
}

TEST(ArchiveMessages, ClassifiesExceptions) {
  struct Case {
    std::exception_ptr e;
    TKvErrorClass cls;
    int code;
  } cases[] = {
      {std::make_exception_ptr(EKvZipBadCRC()), ecTamsor, 23},
      {std::make_exception_ptr(EKvUnsafeName()), ecTamsor, 520},
      {std::make_exception_ptr(EKvStreamReadError("x")), ecFilerError, 0},
      {std::make_exception_ptr(EKvStreamWriteError("x", 28)), ecFilerError, 0},
      {std::make_exception_ptr(std::system_error(ENOENT, std::generic_category())), ecInOutError, ENOENT},
      {std::make_exception_ptr(EKvFileOpenError("x", 2)), ecFileOpenError, 0},
      {std::make_exception_ptr(EKvFileCreateError("x", 13)), ecFileCreateError, 0},
      {std::make_exception_ptr(std::runtime_error("x")), ecOther, 0},
  };
  // Rethrowing each stored exception lets the classifier see it through a plain std::exception
  // pointer, just as a catch-all handler would.
  for (auto& c : cases) {
    try {
      std::rethrow_exception(c.e);
    } catch (const std::exception& e) {
      TKvErrorClass cls;
      int code;
      // The library's own errors report their own code, a std::system_error reports its errno, and
      // stream or file-open errors report 0 even when built with an errno such as 28 or 13.
      KvClassifyException(&e, cls, code);
      EXPECT_EQ(cls, c.cls) << e.what();
      EXPECT_EQ(code, c.code) << e.what();
    }
  }
}

TEST(ArchiveUtilities, WildcardsMatchAsTheFileListsDo) {
  struct Case {
    const char *src, *pat;
    bool match;
  } cases[] = {{"README.TXT", "*.TXT", true},   {"README.TXT", "R?ADME.TXT", true}, {"README.TXT", "README.TX?", true},
               {"README.TXT", "README.TXT?", false}, {"", "", true},               {"", "*", true},
               {"", "**", true},                {"", "*.*", true},                  {"", "?", false},
               {"NODOT", "*.*", true},          {"A.B", "*", true},                 {"ABC", "A*C", true},
               {"ABC", "A*D", false},           {"AXBXC", "A*B*C", true},           {"ABC", "", false},
               {"A", "A*", true},               {"AB", "A*B?", false}};
  for (const auto& c : cases) {
    // Start positions of 0 compare the whole strings; "?" needs exactly one character, so ""
    // against "?" fails, while any run of stars matches the empty name.
    EXPECT_EQ(KvWildcardMatch(c.src, 0, c.pat, 0), c.match) << c.src << " ~ " << c.pat;
    // The file lists of the program give the same answer (they ignore case).
    EXPECT_EQ(kalvora::MatchesMask(QString::fromUtf8(c.src).toLower(), QString::fromUtf8(c.pat)), c.match)
        << c.src << " ~ " << c.pat;
  }
  // With a folder part in the mask, the item's folder must match that part too; without one, only
  // the file name is compared, and the comparison ignores case.
  EXPECT_TRUE(KvNameFitsMask("bilder/rahmen1.bmp", "*.BMP"));
  EXPECT_TRUE(KvNameFitsMask("bilder/rahmen1.bmp", "BILDER/*.BMP"));
  EXPECT_FALSE(KvNameFitsMask("andere/rahmen1.bmp", "BILDER/*.BMP"));
  // A name at the top has no folder for a mask's folder part, unless that part is empty.
  EXPECT_FALSE(KvNameFitsMask("rahmen1.bmp", "*/*.BMP"));
  EXPECT_TRUE(KvNameFitsMask("rahmen1.bmp", "/*.BMP"));
  // Backtracking over every split of the stars would not end within the test's time limit.
  std::string many(10000, 'a');
  EXPECT_FALSE(KvWildcardMatch(many, 0, "a*a*a*a*a*a*b", 0));
}

TEST(ArchiveUtilities, PathsPartsAndRatios) {
  std::string n = "ARCHIVE.ZIP";
  // The extension becomes its first letter plus two digits of the part number: 105 gives "Z05", so
  // only the last two digits remain; a name with no extension gets "." and the two digits.
  KvSpanPartName(n, 105);
  EXPECT_EQ(n, "ARCHIVE.Z05");
  n = "ARCHIVE";
  KvSpanPartName(n, 3);
  EXPECT_EQ(n, "ARCHIVE.03");
  n = "/a/x.zip";
  KvSpanPartName(n, 1);
  EXPECT_EQ(n, "/a/x.z01");
  // 2 means rooted (a drive, a leading slash or a UNC share), 1 a relative path with a folder, 0 a
  // bare file name.
  EXPECT_EQ(KvPathKind("C:"), 2);
  EXPECT_EQ(KvPathKind("/abs"), 2);
  EXPECT_EQ(KvPathKind("\\\\srv\\sh"), 2);
  EXPECT_EQ(KvPathKind("dir/file"), 1);
  EXPECT_EQ(KvPathKind("file"), 0);
  // A bare drive and an empty string stay as they are; only a path with a name gets the slash.
  EXPECT_EQ(KvEnsureTrailingSlash("C:"), "C:");
  EXPECT_EQ(KvEnsureTrailingSlash("/a"), "/a/");
  EXPECT_EQ(KvEnsureTrailingSlash(""), "");
  std::string d, p, f;
  // Backslashes come back as forward slashes, the drive keeps no slash, and the path part ends
  // with one so that drive + path + file can be joined directly.
  KvSplitFileSpec("C:\\a\\b\\c.txt", d, p, f);
  EXPECT_EQ(d, "C:");
  EXPECT_EQ(p, "a/b/");
  EXPECT_EQ(f, "c.txt");
  KvSplitFileSpec("\\\\srv\\sh\\a\\x", d, p, f);
  EXPECT_EQ(d, "//srv/sh");
  EXPECT_EQ(p, "a/");
  EXPECT_EQ(f, "x");
}

TEST(ArchiveUtilities, DosTimes) {
  // The conversion uses local time, so the zone is fixed for the expected seconds and reset to UTC
  // at the end so that later tests are not affected.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  int64_t s = 0;
  // DOS dates store the year since 1980 in bits 9–15, the month in bits 5–8 and the day in bits
  // 0–4; the time stores the hour in bits 11–15.
  ASSERT_TRUE(KvDosToUnix(uint16_t((44 << 9) | (7 << 5) | 1), uint16_t(12 << 11), s));  // 2024-07-01 12:00 local
  EXPECT_EQ(s, 1719828000LL);
  uint16_t dd, tt;
  KvUnixToDos(s, dd, tt);
  EXPECT_EQ(dd, uint16_t((44 << 9) | (7 << 5) | 1));
  EXPECT_EQ(tt, uint16_t(12 << 11));
  // Month 13 does not exist, so the conversion reports failure instead of producing seconds.
  EXPECT_FALSE(KvDosToUnix(uint16_t((44 << 9) | (13 << 5) | 1), 0, s));
  setenv("TZ", "UTC", 1);
  tzset();
}

TEST(ArchiveUtilities, FoldersAndAttributes) {
  ziptest::TempDir dir;
  const std::string root = dir.path;
  const std::string deep = root + "/x/y/z";
  // Every missing level of x/y/z is created, and a second call on an existing folder does not
  // throw.
  KvMakeDirPath(deep);
  EXPECT_TRUE(KvIsDirectory(deep));
  KvMakeDirPath(deep);  // an existing folder is fine
  const std::string file = deep + "/f.txt";
  std::ofstream(file) << "data";
  // Both a file standing in the path and a file at the target itself make the call throw
  // std::system_error.
  EXPECT_THROW(KvMakeDirPath(file + "/below"), std::system_error);
  EXPECT_THROW(KvMakeDirPath(file), std::system_error);  // a file in the folder's own place

  // Taking away the write bits is what the attribute reader reports as faReadOnly; a path that
  // does not exist gives -1 rather than a set of flags.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_TRUE(KvReadAttributes(file) & faReadOnly);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  EXPECT_FALSE(KvReadAttributes(file) & faReadOnly);
  EXPECT_EQ(KvReadAttributes(root + "/missing"), -1);
}

TEST(ArchiveList, CaseVariantsShareABucketAndDeleteUnlinksTheRightOne) {
  TKvArchiveList list;
  auto* a = new TKvArchiveItem();
  a->SetFileName("Bild.bmp");
  auto* b = new TKvArchiveItem();
  b->SetFileName("BILD.BMP");
  auto* c = new TKvArchiveItem();
  c->SetFileName("other.txt");
  list.Add(a);
  list.Add(b);
  list.Add(c);
  // Buckets are keyed by the upper-cased name, so case variants collide and Find must pick among
  // them.
  EXPECT_EQ(TKvArchiveList::BucketOf("Bild.bmp"), TKvArchiveList::BucketOf("BILD.BMP"));
  EXPECT_EQ(list.Find("bild.BMP"), 1);  // the one added last
  // After deleting index 1, "other.txt" moves down to 1; after deleting index 0 it moves to 0,
  // which the final Find confirms.
  list.Delete(1);                       // deleting b must leave a reachable
  EXPECT_EQ(list.Find("BILD.bmp"), 0);
  EXPECT_EQ(list.Items(0), a);
  list.Delete(0);
  EXPECT_EQ(list.Find("bild.bmp"), -1);
  EXPECT_EQ(list.Find("OTHER.TXT"), 0);
  // Upper-casing covers non-ASCII letters such as umlauts, not only A–Z.
  EXPECT_EQ(KvUpperName("äöü"), "ÄÖÜ");
}

TEST(ArchiveList, ClearFreesTheItemsAndTheListStaysUsable) {
  // Counted bumps a shared counter in its destructor, so the test can see how many items the list
  // deleted and that none is deleted twice.
  struct Counted : TKvArchiveItem {
    explicit Counted(int& gone) : gone_(gone) {}
    ~Counted() override { ++gone_; }
    int& gone_;
  };
  int gone = 0;
  {
    TKvArchiveList list;
    for (const char* n : {"a.bmp", "A.BMP", "b/c.txt"}) {
      auto* it = new Counted(gone);
      it->SetFileName(n);
      list.Add(it);
    }
    // Clear deletes every owned item and empties the buckets, so a later Add starts again at index
    // 0 and finds no stale case-variant entries.
    list.Clear();
    EXPECT_EQ(gone, 3);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Find("a.bmp"), -1);
    EXPECT_FALSE(list.IsActiveDuplicate("b/c.txt"));
    auto* again = new Counted(gone);
    again->SetFileName("a.bmp");
    EXPECT_EQ(list.Add(again), 0);
    EXPECT_EQ(list.Find("A.bmp"), 0);
  }
  EXPECT_EQ(gone, 4);  // the list's own end frees what is left, once
}

TEST(ArchiveList, MaskListsTrimTheirMasks) {
  TKvArchiveItem it;
  it.SetFileName("dir/readme.txt");
  // The list is split at ";" and each mask is trimmed, so " *.txt" still matches; an empty list
  // matches nothing.
  EXPECT_TRUE(it.MatchesMaskList("a*; *.txt"));
  EXPECT_FALSE(it.MatchesMaskList("a*; *.bmp"));
  EXPECT_FALSE(it.MatchesMaskList(""));
  EXPECT_TRUE(it.MatchesMask("C:*.TXT"));
}

// A moved item is found under its new name and no longer under the old one, so a second
// move to that name (in any case) is refused with code 7 and the saved archive holds
// each name once.
TEST(ArchiveModel, MovedItemIsRehashedAndADuplicateMoveRefused) {
  ziptest::TempDir d;
  std::filesystem::create_directories(d / "src");
  for (const char* n : {"eins.txt", "zwei.txt", "drei.txt"}) ziptest::writeFile(d / (std::string("src/") + n), ziptest::bytes(n));
  {
    // The inner scope ends this writer before the archive is reopened for reading, so the reader
    // sees a finished file.
    TKvZipArchive a(d / "m.zip", fmCreate);
    a.SetBaseDirectory(d / "src");
    a.Load();
    for (const char* n : {"eins.txt", "zwei.txt", "drei.txt"}) a.Add(a.CreateItem(n));
    a.Save();
  }
  TKvZipArchive a(d / "m.zip", fmOpenRead);
  a.Load();
  std::vector<int> failures;
  // Any failing move is reported through this callback rather than thrown; it records the code so
  // the test can check that each refused move gave 7.
  a.OnProcessItemFailure = [&](TKvArchive*, TKvArchiveItem*, TKvProcessType pt, TKvErrorClass ec, int code) {
    EXPECT_EQ(pt, ptMove);
    EXPECT_EQ(ec, ecTamsor);
    failures.push_back(code);
  };
  TKvArchiveItem* first = a.Items(a.ItemList().Find("eins.txt"));
  TKvArchiveItem* second = a.Items(a.ItemList().Find("zwei.txt"));
  a.Move(first, "renamed.txt");
  EXPECT_EQ(a.ItemList().Find("renamed.txt"), a.ItemList().IndexOf(first));
  EXPECT_EQ(a.ItemList().Find("RENAMED.TXT"), a.ItemList().IndexOf(first));
  EXPECT_EQ(a.ItemList().Find("eins.txt"), -1);
  EXPECT_EQ(a.FindItem(first), a.ItemList().IndexOf(first));
  for (const char* again : {"renamed.txt", "Renamed.TXT"}) {
    // Moving onto a name that another item already holds, in any case, is refused and the item
    // keeps its old name.
    a.Move(second, again);
    EXPECT_EQ(second->FileName(), "zwei.txt") << again;
  }
  EXPECT_EQ(failures, (std::vector<int>{7, 7}));
  // The old name is free again, and the list stays whole when items go.
  a.Move(second, "eins.txt");
  EXPECT_EQ(failures.size(), 2u);
  EXPECT_EQ(a.ItemList().Find("eins.txt"), a.ItemList().IndexOf(second));
  a.Save();
  std::vector<std::string> names;
  for (int i = 0; i < a.Count(); ++i) names.push_back(a.Items(i)->FileName());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"drei.txt", "eins.txt", "renamed.txt"}));
  a.ItemList().Delete(a.ItemList().Find("renamed.txt"));
  EXPECT_EQ(a.ItemList().Find("renamed.txt"), -1);
  EXPECT_GE(a.ItemList().Find("eins.txt"), 0);
  EXPECT_GE(a.ItemList().Find("drei.txt"), 0);
  if (testsupport::UseTool("unzip")) {
    // unzip -Z1 prints one entry name per line, so the names read back from the saved file can be
    // compared with the list above.
    const testsupport::ChildRun listing = ziptest::tool({"unzip", "-Z1", d / "m.zip"});
    ASSERT_TRUE(listing.succeeded()) << listing.why();
    std::istringstream in(listing.output.toStdString());
    std::vector<std::string> listed;
    for (std::string line; std::getline(in, line);) listed.push_back(line);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"drei.txt", "eins.txt", "renamed.txt"}));
  }
}
