// Gallery.ini as the user meets it: the colours of a gallery made as installed, colours the
// user chose, access data that come back as typed, saves that fail on a full or read-only
// disk, and the file kept owner-only from its making.
#include <QPointer>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AsUser.h"
#include "LimitedChild.h"
#include "PublishingFixture.h"
#include "SmallDisk.h"
#include "fFTP.h"
#include "fHTML.h"

using pubtest::PublishingTest;
using testsupport::SmallDisk;

namespace {
struct stat statOf(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  return st;
}

class GallerySettingsTest : public PublishingTest {
 protected:
  void SetUp() override {
    PublishingTest::SetUp();
    html = std::make_unique<THTMLForm>();
  }
  void TearDown() override {
    html.reset();
    PublishingTest::TearDown();
  }
  void showGallery() {
    html->hide();
    html->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(html.get()));
  }
  void generate() { QTest::mouseClick(html->BitBtn1, Qt::LeftButton); }
  QString css() const { return QString::fromUtf8(testsupport::readBytes(form->FAppDir + "gallery/layout.css")); }
  // The upload window as the gallery window opens it.
  TFTPForm* openUpload() {
    QTest::mouseClick(html->BitBtn2, Qt::LeftButton);
    return html->FTPForm.data();
  }
  std::unique_ptr<THTMLForm> html;
};
}  // namespace

TEST_F(GallerySettingsTest, AGalleryMadeAsInstalledIsReadable) {
  struct Case {
    const char* name;
    QByteArray ini;  // empty: no Gallery.ini
    const char* text;
    const char* background;
  };
  const Case cases[] = {
      {"no Gallery.ini", "", "#FFFFFF", "#000000"},
      {"the defaults an earlier run saved", "[SETTINGS]\r\nBKGColor=0\r\nTextColor=4\r\n", "#FFFFFF", "#000000"},
      {"colours the user chose", "[SETTINGS]\r\nBKGColor=16777215\r\nTextColor=128\r\n", "#800000", "#FFFFFF"},
      {"text 4 on another background", "[SETTINGS]\r\nBKGColor=65280\r\nTextColor=4\r\n", "#040000", "#00FF00"},
  };
  addPicture("a.jpg", 300, 200, "Am Meer");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(appDir + "Gallery.ini");
    if (!c.ini.isEmpty()) shelltest::writeText(appDir + "Gallery.ini", c.ini);
    showGallery();
    generate();
    const QString sheet = css();
    EXPECT_TRUE(sheet.contains(QStringLiteral("\tcolor:%1;").arg(c.text))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("\tbackground-color :%1;").arg(c.background))) << sheet.toStdString();
  }
  QFile::remove(appDir + "Gallery.ini");
  showGallery();
  EXPECT_EQ(html->FTextColor, 0xFFFFFFu);
  EXPECT_EQ(html->FBKGColor, 0u);
  // A colour chosen in the dialog is kept and used.
  prompter.answerColor(QColor(0x12, 0x34, 0x56));
  QTest::mouseClick(html->TextcolorButton, Qt::LeftButton);
  generate();
  EXPECT_TRUE(css().contains("\tcolor:#123456;"));
  EXPECT_EQ(kalvora::IniFile(appDir + "Gallery.ini").readString("SETTINGS", "TextColor"), QString::number(0x563412));
}

TEST_F(GallerySettingsTest, AccessDataComeBackAsTyped) {
  QDir(appDir + "gallery").removeRecursively();  // nothing to upload: the start only saves
  const QString passwords[] = {" lead", "trail ", "\"quoted\"", "'single'", "a\r\nb", "\\\"x\\ny\""};
  // One round trip: typed, saved, the window freed, and a new window reads them back. A trip
  // that fails stops only itself; every password is tried.
  auto roundTrip = [&](const QString& password) {
    showGallery();
    TFTPForm* ftp = openUpload();
    ASSERT_TRUE(ftp);
    ftp->Edit1->setText(" ftp.example.org ");
    ftp->Edit2->clear();
    QTest::keyClicks(ftp->Edit2, " nutzer ");
    ftp->Edit3->setText(password);
    QTest::mouseClick(ftp->BitBtn1, Qt::LeftButton);  // nothing to upload yet: only saved
    QPointer<TFTPForm> closing = ftp;
    QTest::mouseClick(ftp->CloseBitBtn, Qt::LeftButton);
    // Freed, so the next window reads Gallery.ini rather than showing what was typed.
    KV_WAIT_FOR(closing.isNull(), 60000);

    TFTPForm* again = openUpload();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Edit3->text(), password);
    EXPECT_EQ(again->Edit2->text(), " nutzer ");
    EXPECT_EQ(again->Edit1->text(), " ftp.example.org ");
    EXPECT_EQ(kalvora::IniFile(appDir + "Gallery.ini").readString("FTP", "password"), password);
    QPointer<TFTPForm> done = again;
    QTest::mouseClick(again->CloseBitBtn, Qt::LeftButton);
    KV_WAIT_FOR(done.isNull(), 60000);
  };
  for (const QString& password : passwords) {
    SCOPED_TRACE(password.toStdString());
    roundTrip(password);
    // A window left open by a failed trip would answer the next one with what was typed.
    delete html->FTPForm.data();
  }
}

TEST_F(GallerySettingsTest, AFailedSaveOnAFullOrReadOnlyDiskIsReportedAndKeepsTheOldFile) {
  testsupport::TempFolder place;
  SmallDisk disk(place.path() + "/programm");
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const QString program = place.path() + "/programm/";
  form->FAppDir = program;
  const QByteArray old = "[SETTINGS]\r\nPicProRow=3\r\n[FTP]\r\nhost=alt.example.org\r\npassword=alt\r\n";
  shelltest::writeText(program + "Gallery.ini", old);
  addPicture("a.jpg", 300, 200);
  const QString settingsFailed = "Die Einstellungen der Internetseite konnten nicht gespeichert werden:\n" + program +
                                 "Gallery.ini";
  const QString accessFailed = "Die Zugangsdaten konnten nicht gespeichert werden:\n" + program + "Gallery.ini";

  ASSERT_TRUE(disk.fill());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "full disk" : "read-only disk");
    const qsizetype shown = prompter.messageTexts().size();
    showGallery();
    EXPECT_EQ(html->PicProRowMaskEdit->text(), "3");
    html->PicProRowMaskEdit->setText("5");
    generate();
    EXPECT_TRUE(prompter.messageTexts().mid(shown).contains(settingsFailed))
        << prompter.messageTexts().join("|").toStdString();
    EXPECT_EQ(testsupport::readBytes(program + "Gallery.ini"), old);

    TFTPForm* ftp = openUpload();
    ASSERT_TRUE(ftp);
    ftp->Edit1->clear();  // no server: the start only saves
    ftp->Edit3->setText("neu");
    const qsizetype before = prompter.messageTexts().size();
    QTest::mouseClick(ftp->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(prompter.messageTexts().mid(before).contains(accessFailed)) << prompter.messageTexts().join("|").toStdString();
    EXPECT_EQ(testsupport::readBytes(program + "Gallery.ini"), old);
    QPointer<TFTPForm> closing = ftp;
    QTest::mouseClick(ftp->CloseBitBtn, Qt::LeftButton);
    KV_WAIT_FOR(closing.isNull(), 60000);

    QFile::remove(program + "filler");
    QDir(program + "gallery").removeRecursively();
    ASSERT_TRUE(disk.makeReadOnly());
  }
}

namespace {

// Events on the entry `name` in folder while work runs: attribute changes (a chmod) among them.
struct FolderWatch {
  int fd;
  explicit FolderWatch(const QString& folder) {
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_ATTRIB | IN_CREATE | IN_MOVED_TO);
  }
  ~FolderWatch() { ::close(fd); }
  int attributeChangesOf(const QString& name) {
    int n = 0;
    alignas(inotify_event) char buf[1 << 16];
    for (ssize_t got; (got = ::read(fd, buf, sizeof buf)) > 0;)
      for (char* p = buf; p < buf + got;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if ((e->mask & IN_ATTRIB) && e->len && QString::fromUtf8(e->name) == name) ++n;
        p += sizeof(inotify_event) + e->len;
      }
    return n;
  }
};

struct Umask {
  mode_t old;
  explicit Umask(mode_t m) : old(::umask(m)) {}
  ~Umask() { ::umask(old); }
};

}  // namespace

// Gallery.ini holds the FTP password: with a umask that gives everyone everything, the gallery
// window and the upload window make it owner-only from its making (no chmod on it afterwards),
// also when it replaces a file others could read.
TEST_F(GallerySettingsTest, GalleryIniIsOwnerOnlyFromItsMaking) {
  const QString ini = appDir + "Gallery.ini";
  addPicture("a.jpg", 300, 200);
  Umask open(0);
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "replacing a file of mode 0644" : "a new file");
    QFile::remove(ini);
    if (existing) {
      shelltest::writeText(ini, "[FTP]\r\npassword=alt\r\n");
      ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
    }
    FolderWatch watch(appDir);
    showGallery();
    html->PicProRowMaskEdit->setText("5");
    generate();
    TFTPForm* ftp = openUpload();
    ASSERT_TRUE(ftp);
    ftp->Edit1->clear();  // no server: the start only saves
    ftp->Edit3->setText("geheim");
    QTest::mouseClick(ftp->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(statOf(ini).st_mode & 07777, 0600u);
    EXPECT_EQ(watch.attributeChangesOf("Gallery.ini"), 0);
    EXPECT_EQ(kalvora::IniFile(ini).readString("FTP", "password"), "geheim");
    EXPECT_EQ(kalvora::IniFile(ini).readString("SETTINGS", "PicProRow"), "5");
    QPointer<TFTPForm> closing = ftp;
    QTest::mouseClick(ftp->CloseBitBtn, Qt::LeftButton);
    KV_WAIT_FOR(closing.isNull(), 60000);
  }
}

// A disk that does not take permissions (here: every chmod refused, in a child process) cannot
// keep Gallery.ini private: the password is not written there, the old file stays, and the
// upload window says why.
TEST_F(GallerySettingsTest, AGalleryIniThatCannotBeKeptPrivateIsNotWrittenAndTheUserIsTold) {
  const QString ini = appDir + "Gallery.ini";
  const QByteArray old = "[FTP]\r\npassword=alt\r\n";
  shelltest::writeText(ini, old);
  ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
  TFTPForm* ftp = openUpload();
  ASSERT_TRUE(ftp);
  ftp->Edit1->clear();
  ftp->Edit3->setText("geheim");
  const QString told = "Die Zugangsdaten konnten nicht gespeichert werden:\n" + ini +
                       "\nAuf diesem Datenträger kann die Datei nicht nur für Sie lesbar gespeichert werden.";
  const testsupport::ChildRun run = testsupport::RunInChild(
      [&] {
        if (!testsupport::RefusePermissionChanges(true)) return 3;
        ::umask(0);
        QTest::mouseClick(ftp->BitBtn1, Qt::LeftButton);
        return prompter.messageTexts().contains(told) ? 0 : 2;
      },
      0, 60);
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal << (run.killedAtDeadline ? " at the deadline" : "");
  EXPECT_EQ(run.exitCode, 0) << (run.exitCode == 2 ? "not told" : "no filter");
  EXPECT_EQ(testsupport::readBytes(ini), old);
  EXPECT_EQ(statOf(ini).st_mode & 07777, 0644u);
}
