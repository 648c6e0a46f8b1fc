#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "FileOps.h"
#include "AsUser.h"
#include "LimitedChild.h"
#include "TestSupport.h"
#include "SmallDisk.h"

using namespace kalvora;
using testsupport::readBytes;
using testsupport::TempFolder;
using testsupport::writeBytes;

// '*' stands for any run of characters (none too), '?' for exactly one, case does not count, and
// "*.*" also takes a name without a dot.
TEST(FileOps, MatchesMaskByWildcardsWithoutCase) {
  struct Case { const char* name; const char* mask; bool match; };
  const Case cases[] = {
      {"Bild.JPG", "*.jpg", true},     {"Bild.jpeg", "*.jpg", false},  {"noext", "*.*", true},
      {"a.b.c", "*.c", true},          {"_THUMB_a.jpg", "_THUMB_*", true}, {"Archive_0001", "Archive_????", true},
      {"Archive_01", "Archive_????", false}, {"", "*", true},          {"abc", "a*b*c", true},
      {"abxc", "a*b?c", true},         {"ab", "a*b?c", false},         {"UNDO_3.jpg", "undo_*.jpg", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

TEST(FileOps, FindFilesSortsWithoutCaseAndSeparatesKinds) {
  TempFolder dir;
  writeBytes(dir.file("b.jpg"), "1");
  writeBytes(dir.file("A.JPG"), "1");
  writeBytes(dir.file("c.txt"), "1");
  QDir(dir.path()).mkdir("d.jpg");
  EXPECT_EQ(FindFiles(dir.path(), "*.jpg"), QStringList({"A.JPG", "b.jpg"}));
  EXPECT_EQ(FindFiles(dir.path(), "*.jpg", FindKind::Folders), QStringList({"d.jpg"}));
  EXPECT_EQ(FindFiles(dir.path(), "*", FindKind::Both).size(), 4);
  EXPECT_TRUE(FindFiles(dir.file("missing"), "*").isEmpty());
}

// One listing for many names, by the rule of ResolveNoCase: the name itself when it is there,
// else an entry equal to it without case, else the name unchanged.
TEST(FileOps, FolderNamesResolveLikeResolveNoCase) {
  TempFolder dir;
  const QString folder = dir.path() + "/";
  // "Mädchen" with its "ä" stored decomposed (a, U+0308), "Jäger" composed (U+00E4).
  for (const char* f : {"Bild.JPG", "bild.jpg", "Foto.png", "Straße.jpg", "Ma\xCC\x88" "dchen.jpg", "J\xC3\xA4" "ger.jpg"})
    ASSERT_TRUE(writeBytes(folder + QString::fromUtf8(f), "x"));
  const FolderNames names(folder);
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {{"bild.jpg", "bild.jpg"}, {"Bild.JPG", "Bild.JPG"}, {"FOTO.PNG", "Foto.png"},
               {"STRASSE.JPG", "STRASSE.JPG"},  // no simple case folding turns ß into SS
               {"straße.JPG", "Straße.jpg"},    {"fehlt.jpg", "fehlt.jpg"},
               // The other Unicode normalisation, also in another case.
               {"M\xC3\xA4" "dchen.jpg", "Ma\xCC\x88" "dchen.jpg"}, {"M\xC3\x84" "DCHEN.JPG", "Ma\xCC\x88" "dchen.jpg"},
               {"Ja\xCC\x88" "ger.jpg", "J\xC3\xA4" "ger.jpg"}};
  for (const auto& c : cases) {
    EXPECT_EQ(names.resolve(QString::fromUtf8(c.name)), folder + QString::fromUtf8(c.expected)) << c.name;
    EXPECT_EQ(names.resolve(QString::fromUtf8(c.name)), ResolveNoCase(folder + QString::fromUtf8(c.name))) << c.name;
  }
}

TEST(FileOps, ResolveNoCaseFindsEachComponent) {
  TempFolder dir;
  QDir(dir.path()).mkpath("Archive_0001/Sub");
  writeBytes(dir.file("Archive_0001/Sub/Bild.JPG"), "x");
  EXPECT_EQ(ResolveNoCase(dir.file("archive_0001/sub/bild.jpg")), dir.file("Archive_0001/Sub/Bild.JPG"));
  EXPECT_EQ(ResolveNoCase(dir.file("Archive_0001/Sub/Bild.JPG")), dir.file("Archive_0001/Sub/Bild.JPG"));
  EXPECT_EQ(ResolveNoCase(dir.file("archive_0001/none.jpg")), dir.file("archive_0001/none.jpg"));
}

TEST(FileOps, CopyReplacesAndKeepsTime) {
  TempFolder dir;
  writeBytes(dir.file("src"), "new content");
  writeBytes(dir.file("dst"), "old");
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1000000000);
  {
    QFile f(dir.file("src"));
    f.open(QIODevice::ReadWrite);
    f.setFileTime(t, QFileDevice::FileModificationTime);
  }
  ASSERT_TRUE(CopyFileReplace(dir.file("src"), dir.file("dst")));
  EXPECT_EQ(readBytes(dir.file("dst")), "new content");
  EXPECT_EQ(QFileInfo(dir.file("dst")).lastModified(), t);
  EXPECT_FALSE(CopyFileReplace(dir.file("missing"), dir.file("dst")));
  EXPECT_EQ(readBytes(dir.file("dst")), "new content");
  EXPECT_FALSE(CopyFileReplace(dir.file("src"), dir.file("no/such/folder/dst")));
}

// The source is opened without waiting and copied only as a regular file; a refused source says
// why, apart from a target that could not be written.
TEST(FileOps, ACopyRefusesWhatIsNoRegularFileAndSaysWhy) {
  TempFolder dir;
  writeBytes(dir.file("bild.jpg"), "picture");
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.jpg")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(dir.file("pipe.jpg"), dir.file("link.jpg")));
  ASSERT_TRUE(QFile::link(dir.file("bild.jpg"), dir.file("gut.jpg")));
  QDir(dir.path()).mkdir("ordner.jpg");
  struct Case {
    const char* source;
    ReadFailure refused;
    bool copied;
  } const cases[] = {{"pipe.jpg", ReadFailure::NotAFile, false}, {"link.jpg", ReadFailure::NotAFile, false},
                     {"ordner.jpg", ReadFailure::NotAFile, false}, {"fehlt.jpg", ReadFailure::Missing, false},
                     {"gut.jpg", ReadFailure::None, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ReadFailure refused = ReadFailure::ReadError;
    WriteFailure why = WriteFailure::None;
    const QString target = dir.file(QString("kopie-") + c.source);
    EXPECT_EQ(CopyFileReplace(dir.file(c.source), target, &why, &refused), c.copied);
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(QFileInfo::exists(target), c.copied);
    refused = ReadFailure::ReadError;
    EXPECT_EQ(CopyFileReplaceLink(dir.file(c.source), target + "2", &why, &refused), c.copied);
    EXPECT_EQ(refused, c.refused);
  }
  EXPECT_EQ(readBytes(dir.file("kopie-gut.jpg")), "picture");
  // Only the write failed: the source was not refused.
  ReadFailure refused = ReadFailure::ReadError;
  WriteFailure why = WriteFailure::None;
  EXPECT_FALSE(CopyFileReplace(dir.file("bild.jpg"), dir.file("kein/ordner/x.jpg"), &why, &refused));
  EXPECT_EQ(refused, ReadFailure::None);
  EXPECT_EQ(why, WriteFailure::NoFolder);
}

// A copy bounded by a limit takes a file of exactly limit bytes and refuses one byte more before
// writing anything; a file that tells no size (as /proc does) is refused once it reads past.
TEST(FileOps, ABoundedCopyRefusesWhatHoldsMoreThanTheLimit) {
  TempFolder dir;
  writeBytes(dir.file("bild.jpg"), "picture");  // 7 bytes
  QFile status("/proc/self/status");
  ASSERT_TRUE(status.open(QIODevice::ReadOnly));
  ASSERT_EQ(status.size(), 0);
  ASSERT_GT(status.readAll().size(), 100);
  const struct {
    const char* name;
    QString source;
    qint64 limit;
    ReadFailure refused;
  } cases[] = {{"at the limit", dir.file("bild.jpg"), 7, ReadFailure::None},
               {"a byte past", dir.file("bild.jpg"), 6, ReadFailure::TooLarge},
               {"read past", "/proc/self/status", 100, ReadFailure::TooLarge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadFailure refused = ReadFailure::ReadError;
    WriteFailure why = WriteFailure::None;
    const QString target = dir.file("kopie/" + QString(c.name));
    ASSERT_TRUE(QDir().mkpath(dir.file("kopie")));
    EXPECT_EQ(CopyFileReplace(c.source, target, &why, &refused, c.limit), c.refused == ReadFailure::None);
    EXPECT_EQ(refused, c.refused);
    // Nothing of a refused copy is left, no temporary file either.
    EXPECT_EQ(QDir(dir.file("kopie")).entryList(QDir::Files | QDir::Hidden),
              c.refused == ReadFailure::None ? QStringList{c.name} : QStringList());
    QDir(dir.file("kopie")).removeRecursively();
  }
}

// A file the user may not read is refused as such, not as a read error.
TEST(FileOps, AFileTheUserMayNotReadIsRefusedForThat) {
  TempFolder dir;
  writeBytes(dir.file("privat.jpg"), "picture");
  ASSERT_TRUE(QFile::setPermissions(dir.file("privat.jpg"), QFile::WriteOwner));
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(dir.path()));
  testsupport::AsOrdinaryUser user;
  ReadFailure refused = ReadFailure::None;
  EXPECT_FALSE(CopyFileReplace(dir.file("privat.jpg"), dir.file("kopie.jpg"), nullptr, &refused));
  EXPECT_EQ(refused, ReadFailure::Denied);
  EXPECT_EQ(CheckRegularFile(dir.file("privat.jpg"), kPictureFileLimit), ReadFailure::Denied);
}

// A link in the place of a file or folder the program keeps for itself is replaced; what it
// names stays as it was.
TEST(FileOps, OwnFilesAndFoldersReplaceALinkInTheirPlace) {
  TempFolder dir, outside;
  writeBytes(outside.file("privat.txt"), "private");
  ASSERT_TRUE(QFile::link(outside.file("privat.txt"), dir.file("a.desktop")));
  ASSERT_TRUE(WriteFileReplaceLink(dir.file("a.desktop"), "[Desktop Entry]\n"));
  EXPECT_FALSE(QFileInfo(dir.file("a.desktop")).isSymLink());
  EXPECT_EQ(readBytes(dir.file("a.desktop")), "[Desktop Entry]\n");
  EXPECT_EQ(readBytes(outside.file("privat.txt")), "private");
  WriteFailure why = WriteFailure::None;
  EXPECT_FALSE(WriteFileReplaceLink(dir.file("kein/a.desktop"), "x", &why));
  EXPECT_EQ(why, WriteFailure::NoFolder);

  ASSERT_TRUE(QFile::link(outside.path(), dir.file("verlinkt")));
  QDir(dir.path()).mkpath("da");
  writeBytes(dir.file("da/drin.ini"), "kept");
  writeBytes(dir.file("datei"), "a file");
  struct Case {
    const char* folder;
    bool made;
    WriteFailure why;
  } const cases[] = {{"verlinkt", true, WriteFailure::None}, {"neu", true, WriteFailure::None},
                     {"da", true, WriteFailure::None},       {"datei", false, WriteFailure::NoFolder},
                     {"kein/neu", false, WriteFailure::NoFolder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    WriteFailure why = WriteFailure::WriteError;
    EXPECT_EQ(MakeOwnFolder(dir.file(c.folder), &why), c.made);
    EXPECT_EQ(why, c.why);
    EXPECT_FALSE(QFileInfo(dir.file(c.folder)).isSymLink());
    EXPECT_EQ(QFileInfo(dir.file(c.folder)).isDir(), c.made);
  }
  EXPECT_EQ(readBytes(dir.file("da/drin.ini")), "kept");
  EXPECT_EQ(readBytes(dir.file("datei")), "a file");
  EXPECT_EQ(readBytes(outside.file("privat.txt")), "private");
}

// Names that are no valid UTF-8 are shown with those bytes escaped; folders are not named.
TEST(FileOps, NamesThatAreNoValidUtf8AreShownEscaped) {
  TempFolder dir;
  const QByteArray folder = QFile::encodeName(dir.path()) + "/";
  for (const QByteArray& name : {QByteArray("bad\xff.jpg"), QByteArray("\xc3(x.jpg"), QByteArray("\xc3\xa4\xfe\xc3\xb6.jpg"),
                                QByteArray("gut.jpg"), QByteArray("\xc3\xa4.jpg")}) {
    const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << name.toStdString();
    ::close(fd);
  }
  ASSERT_EQ(::mkdir((folder + "ordner\xfe").constData(), 0700), 0);
  EXPECT_EQ(UndecodableNames(dir.path()),
            (QStringList{"\\xC3(x.jpg", "bad\\xFF.jpg", QString::fromUtf8("ä\\xFEö.jpg")}));
  EXPECT_TRUE(UndecodableNames(dir.file("fehlt")).isEmpty());
}

// On a disk that does not take permissions (in a child, every change of them by name refused)
// a copy fails where its mode matters and is removed; it stands where the mode is only narrower.
TEST(FileOps, ACopyWhoseModeCannotBeSetFailsWhereItMatters) {
  TempFolder dir;
  struct Case {
    const char* name;
    unsigned source;  // the source's mode
    int before;       // the mode of a file the copy replaces, -1 for none
    bool kept;        // by hand: new files get 0644 (umask 022), a replaced file's mode stays
  } cases[] = {
      {"private over shared", 0600, 0644, false},  // others could read the copy
      {"program", 0755, -1, false},                // its owner could not run it
      {"group-only", 0640, -1, false},             // others could read the copy
      {"shared", 0644, -1, true},                  // the mode it gets anyway
      {"group-writable", 0664, -1, true},          // narrower only
  };
  const testsupport::ChildRun run = testsupport::RunInChild(
      [&] {
        ::umask(022);
        const auto src = [&](int i) { return dir.file(QString("src%1").arg(i)); };
        const auto dst = [&](int i) { return dir.file(QString("dst%1").arg(i)); };
        for (int i = 0; i < int(std::size(cases)); ++i) {
          const Case& c = cases[i];
          if (!writeBytes(src(i), "Bild") || ::chmod(QFile::encodeName(src(i)).constData(), c.source) != 0) return 4;
          if (c.before >= 0 && (!writeBytes(dst(i), "alt") || ::chmod(QFile::encodeName(dst(i)).constData(), c.before) != 0))
            return 4;
        }
        if (!testsupport::RefusePermissionChanges(false)) return 3;
        for (int i = 0; i < int(std::size(cases)); ++i) {
          const Case& c = cases[i];
          WriteFailure why = WriteFailure::None;
          const bool copied = CopyFileReplace(src(i), dst(i), &why);
          const bool right = c.kept ? copied && readBytes(dst(i)) == "Bild"
                                    : !copied && why == WriteFailure::ModeNotKept && !QFileInfo::exists(dst(i));
          if (!right) return 10 + i;
        }
        return 0;
      },
      0, 60);
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitCode, 0) << (run.exitCode >= 10 ? cases[run.exitCode - 10].name : "no filter or no files");
  // Where permissions are taken, the copy has the source's.
  writeBytes(dir.file("privat"), "Bild");
  QFile::setPermissions(dir.file("privat"), QFile::ReadOwner | QFile::WriteOwner);
  writeBytes(dir.file("kopie"), "alt");
  ASSERT_TRUE(CopyFileReplace(dir.file("privat"), dir.file("kopie")));
  struct stat copy {};
  ASSERT_EQ(::stat(QFile::encodeName(dir.file("kopie")).constData(), &copy), 0);
  EXPECT_EQ(copy.st_mode & 0777, 0600u);
}

TEST(FileOps, AtomicWriteLeavesNoTemporaryFiles) {
  TempFolder dir;
  ASSERT_TRUE(WriteFileAtomic(dir.file("a.ini"), "one"));
  ASSERT_TRUE(WriteFileAtomic(dir.file("a.ini"), "two"));
  EXPECT_EQ(readBytes(dir.file("a.ini")), "two");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"a.ini"}));
  EXPECT_FALSE(WriteFileAtomic(dir.file("missing/a.ini"), "x"));
}

TEST(FileOps, AFullOrReadOnlyDiskFailsTheWriteAndKeepsTheOldFile) {
  TempFolder dir;
  testsupport::SmallDisk disk(dir.file("klein"));
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const QString ini = dir.file("klein/Gallery.ini"), copy = dir.file("klein/kopie.jpg");
  ASSERT_TRUE(writeBytes(ini, "[SETTINGS]\r\nalt=1\r\n"));
  ASSERT_TRUE(writeBytes(copy, "old copy"));
  ASSERT_TRUE(writeBytes(dir.file("quelle.jpg"), QByteArray(20000, 'q')));
  ASSERT_TRUE(disk.fill());
  for (const char* state : {"full", "read-only"}) {
    SCOPED_TRACE(state);
    EXPECT_FALSE(WriteFileAtomic(ini, "[SETTINGS]\r\nneu=2\r\n"));
    EXPECT_FALSE(CopyFileReplace(dir.file("quelle.jpg"), copy));
    EXPECT_EQ(readBytes(ini), "[SETTINGS]\r\nalt=1\r\n");
    EXPECT_EQ(readBytes(copy), "old copy");
    EXPECT_EQ(QDir(dir.file("klein")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"Gallery.ini", "filler", "kopie.jpg"}));
    ASSERT_TRUE(disk.makeReadOnly());
  }
}

// Each case names what stands in the way, as the user is told it; a made path is a real folder.
TEST(FileOps, FoldersAreMadeWithTheirParentsOrTheReasonIsSaid) {
  TempFolder dir;
  ASSERT_TRUE(writeBytes(dir.file("datei"), "x"));
  ASSERT_TRUE(QDir().mkdir(dir.file("zu")));
  ASSERT_EQ(::chmod(QFile::encodeName(dir.file("zu")).constData(), 0555), 0);
  testsupport::GiveToOrdinaryUser(dir.path());
  testsupport::SmallDisk disk(dir.file("klein"));
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  ASSERT_TRUE(disk.makeReadOnly());
  struct Case {
    QString path;
    bool made;
    WriteFailure why;
  } cases[] = {
      {dir.file("a/b/c"), true, WriteFailure::None},
      {dir.file("a/b/c/"), true, WriteFailure::None},  // there already
      {dir.file("datei/unten"), false, WriteFailure::NoFolder},
      {dir.file("datei"), false, WriteFailure::NoFolder},
      {dir.file("zu/neu/tiefer"), false, WriteFailure::Denied},
      {dir.file("klein/neu"), false, WriteFailure::ReadOnlyDisk},
      {QString(), false, WriteFailure::NoFolder},
  };
  testsupport::AsOrdinaryUser user;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    WriteFailure why = WriteFailure::WriteError;
    EXPECT_EQ(ForceDirectories(c.path, &why), c.made);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(QFileInfo(c.path).isDir(), c.made);
  }
}

// The part that stopped the making is named as it is on disk, and whether a non-folder holds it.
TEST(FileOps, FoldersNotMadeNameTheLevelThatStoppedThem) {
  TempFolder dir;
  ASSERT_TRUE(writeBytes(dir.file("datei"), "x"));
  ASSERT_EQ(::symlink("nirgends", QFile::encodeName(dir.file("lose")).constData()), 0);
  struct Case {
    QString path, level;
    bool notAFolder;
  } cases[] = {
      {dir.file("datei/unten/"), dir.file("datei"), true},
      {dir.path() + "//datei", dir.file("datei"), true},
      {dir.file("lose/a"), dir.file("lose"), true},
      {"/proc/kein/ordner", "/proc/kein", false},
      {QString(), QString(), false},
      {dir.file("neu/tiefer"), QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    FailedLevel failed{"alt", true};
    EXPECT_EQ(ForceDirectories(c.path, nullptr, &failed), c.level.isEmpty() && !c.path.isEmpty());
    EXPECT_EQ(failed.path, c.level);
    EXPECT_EQ(failed.notAFolder, c.notAFolder);
  }
}

TEST(FileOps, MoveToTrashUsesTheUsersTrash) {
  // A fresh home without ~/.local/share, where Qt alone would move into the working folder.
  testsupport::FakeHome home;
  TempFolder dir, work;
  const QString oldCurrent = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  writeBytes(dir.file("gone.jpg"), "x");
  QDir(dir.path()).mkpath("Archive_0003/inner");
  ASSERT_TRUE(MoveToTrash(dir.file("gone.jpg")));
  ASSERT_TRUE(MoveToTrash(dir.file("Archive_0003")));
  EXPECT_FALSE(QFileInfo::exists(dir.file("gone.jpg")));
  EXPECT_FALSE(QFileInfo::exists(dir.file("Archive_0003")));
  EXPECT_FALSE(MoveToTrash(dir.file("never.jpg")));
  const QString trash = QDir::homePath() + "/.local/share/Trash/";
  EXPECT_EQ(readBytes(trash + "files/gone.jpg"), "x");
  EXPECT_TRUE(QFileInfo(trash + "files/Archive_0003/inner").isDir());
  EXPECT_TRUE(QFileInfo::exists(trash + "info/Archive_0003.trashinfo"));
  EXPECT_TRUE(QDir(work.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  QDir::setCurrent(oldCurrent);
}

// Where the data folder cannot be made (a file in the place of ~/.local) there is no trash: the
// move fails and the item stays where it was, also nothing lands in the working folder.
TEST(FileOps, WithoutADataFolderNothingIsMovedToTheTrash) {
  testsupport::FakeHome home;
  TempFolder dir, work;
  const QString oldCurrent = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  ASSERT_TRUE(writeBytes(QDir::homePath() + "/.local", "no folder"));
  ASSERT_TRUE(writeBytes(dir.file("bleibt.jpg"), "x"));
  EXPECT_FALSE(MoveToTrash(dir.file("bleibt.jpg")));
  EXPECT_EQ(readBytes(dir.file("bleibt.jpg")), "x");
  EXPECT_EQ(readBytes(QDir::homePath() + "/.local"), "no folder");
  EXPECT_TRUE(QDir(work.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  QDir::setCurrent(oldCurrent);
}
