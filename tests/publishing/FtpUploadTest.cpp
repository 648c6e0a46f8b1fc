// The upload window and the FTP client against a real FTP server on 127.0.0.1 (Debian's
// pyftpdlib, started by the test on a free port and stopped afterwards).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "OutsideTool.h"
#include "FtpClient.h"
#include "FtpSession.h"
#include "IniFile.h"
#include "LimitedChild.h"
#include "ScriptedPrompter.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "fFTP.h"
#include "fHTML.h"

using kalvora::ftp::Status;

namespace {
// The same interpreter probes for pyftpdlib and runs the server script.
const QString kPython = QStringLiteral("/usr/bin/python3");
// Shared by the server and the forms. The tests search logs, messages and process command lines
// for it, so its text must not occur there by chance.
const QString kPassword = QStringLiteral("Pw-9f3#kq!Zx");

// Runs a child process that succeeds only if the interpreter can import pyftpdlib. It runs again
// at each use of the macro.
bool haveServer() { return testsupport::RunChild(kPython, {"-c", "import pyftpdlib"}).succeeded(); }

// The server is part of the test: missing, the test fails in CI (which installs
// scripts/packages.txt) and is skipped with the reason elsewhere.
#define KV_NEED_FTP_SERVER()                                                                  \
  do {                                                                                        \
    if (!haveServer()) {                                                                      \
      if (testsupport::InCi()) FAIL() << kMissing;                                          \
      GTEST_SKIP() << kMissing;                                                               \
    }                                                                                         \
  } while (0)
// The macro refers to this name only where it is expanded, inside functions that come after this
// definition.
const char* const kMissing = "python3-pyftpdlib is not installed (scripts/packages.txt)";

// Starts ftp_server.py and hands it one JSON line on stdin with the user, the password, the root
// folder and read_limit. It then reads the port the server prints. A readLimit of 0 is the
// default; the abort test passes 128 * 1024 to slow a transfer down.
class LocalFtpServer {
 public:
  // The password travels on stdin, never in the server's arguments. The server runs for the
  // test's length, so its deadline is only a net for a server left behind.
  LocalFtpServer(const QString& root, int readLimit = 0)
      : proc_(kPython, {QString(KALVORA_SOURCE_DIR) + "/tests/publishing/ftp_server.py"},
              testsupport::ChildSetup().withDeadlineSeconds(3600).withInput(
                  QStringLiteral(
                      "{\"user\": \"galerie\", \"password\": \"%1\", \"root\": \"%2\", \"read_limit\": %3}\n")
                      .arg(kPassword, root)
                      .arg(readLimit)
                      .toUtf8())) {
    // Run in the constructor so that port() and why() hold their final values as soon as the
    // object exists.
    readPort();
  }
  int port() const { return port_; }
  // Why port() is 0.
  const std::string& why() const { return why_; }

 private:
  // The server answers with its port once it listens; it may also end with a reason.
  void readPort() {
    // Preset so that a wait that times out is reported with a reason.
    why_ = "the server named no port";
    // Waits up to 60 seconds for a whole line or for the process to end, whichever comes first.
    KV_WAIT_FOR(proc_.output().contains('\n') || !proc_.running(), 60000) << "; " << why_;
    const QByteArray said = proc_.output();
    // No newline means the process ended before naming a port. Its log becomes the reason and the
    // port stays 0.
    if (!said.contains('\n')) {
      why_ = "the server ended: " + proc_.log().toStdString();
      return;
    }
    // Only the first line counts, trimmed. toInt gives 0 for text that is not a number, so a
    // garbled line leaves port 0 and keeps the preset reason.
    port_ = said.left(said.indexOf('\n')).trimmed().toInt();
    if (port_ > 0) why_.clear();
  }

  testsupport::LimitedChild proc_;
  int port_ = 0;
  std::string why_;
};

// Each byte is drawn uniformly from 0 to 255. The data hardly compress, and any changed byte shows
// up in the byte-for-byte comparison.
QByteArray randomBytes(int n) {
  QByteArray b(n, '\0');
  auto* gen = QRandomGenerator::global();
  for (char& c : b) c = char(gen->bounded(256));
  return b;
}

// Works in a temporary application folder with a gallery subfolder and in a separate server root.
// files maps each name to the bytes expected on the server. While a test runs, messages go to the
// scripted prompter.
class FtpUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If the server is missing, this ends SetUp, and gtest then does not run the test body.
    KV_NEED_FTP_SERVER();
    appDir = app.path() + "/";
    galleryDir = appDir + "gallery";
    serverRoot = server.path();
    QDir().mkpath(galleryDir);
    scope = std::make_unique<kalvora::PrompterScope>(prompter);
  }
  void TearDown() override {
    // form is a QPointer, so it is already null when the window deleted itself. The prompter scope
    // is dropped afterwards, so messages raised during the delete still reach the scripted
    // prompter.
    if (form) delete form.data();
    scope.reset();
  }

  // Records the expected content next to the written file. A failed write ends only this helper,
  // through ASSERT.
  void galleryFile(const QString& name, const QByteArray& data) {
    ASSERT_TRUE(testsupport::writeBytes(galleryDir + "/" + name, data));
    files[name] = data;
  }
  // Five files are expected on the server. The names with ß, # and a blank, and with ł, test
  // remote name handling. .hidden is written but dropped from the expected map, and expectOnServer
  // checks that it never arrives.
  void fillGallery() {
    galleryFile("gallery.html", "<HTML>overview</HTML>\r\n");
    galleryFile("layout.css", "\r\nBODY {\r\n}\r\n");
    galleryFile("strand_x2x.jpg", randomBytes(300000));
    galleryFile("strand_x2x_thumb.jpg", randomBytes(5000));
    galleryFile(QString::fromUtf8("stra\u00dfe#1 \u0142.html"), "page");
    galleryFile(".hidden", "never uploaded");
    files.remove(".hidden");
  }

  // Each call makes a new window and stores it in form. A test that opens twice deletes the
  // previous window first. Every access field is filled, including an empty server folder.
  TFTPForm* open(int port, const QString& serverDir, const QString& password = kPassword) {
    form = new TFTPForm(nullptr, appDir, galleryDir);
    form->show();
    form->Edit1->setText("127.0.0.1");
    form->Edit2->setText("galerie");
    form->Edit3->setText(password);
    form->Edit4->setText(QString::number(port));
    form->Edit5->setText(serverDir);
    return form;
  }
  // The same button also aborts a run that is going, as the abort test shows.
  void start() { QTest::mouseClick(form->BitBtn1, Qt::LeftButton); }
  // Waits for the run to end; the window may close itself.
  void waitDone(int ms = 120000) { KV_WAIT_FOR(!form || !form->FRunning, ms); }
  // Empty once the window has closed itself.
  QStringList logLines() const {
    QStringList out;
    if (form)
      for (int i = 0; i < form->ListBox1->count(); ++i) out << form->ListBox1->item(i)->text();
    return out;
  }
  // folder is joined directly to each name, so it must be empty or end with a slash.
  void expectOnServer(const QString& folder) {
    for (auto it = files.cbegin(); it != files.cend(); ++it)
      EXPECT_EQ(testsupport::readBytes(serverRoot + "/" + folder + it.key()), it.value()) << it.key().toStdString();
    EXPECT_FALSE(QFileInfo::exists(serverRoot + "/" + folder + ".hidden"));
  }

  testsupport::TempFolder app, server;
  QString appDir, galleryDir, serverRoot;
  QMap<QString, QByteArray> files;
  kalvora::ScriptedPrompter prompter;
  std::unique_ptr<kalvora::PrompterScope> scope;
  QPointer<TFTPForm> form;
};
}  // namespace

TEST_F(FtpUploadTest, UploadsByteIdenticalIntoTheLoginFolderAndCloses) {
  fillGallery();
  LocalFtpServer srv(serverRoot);
  ASSERT_GT(srv.port(), 0) << srv.why();
  open(srv.port(), "");
  start();
  // Right after the click the run has begun and the host field is locked, before any transfer
  // ends.
  EXPECT_TRUE(form->FRunning);
  EXPECT_TRUE(form->Edit1->isReadOnly());
  waitDone();
  // After complete success the window deletes itself, and the QPointer turns null.
  KV_WAIT_FOR(form.isNull(), 60000);  // closed by itself after complete success
  expectOnServer("");
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("|").toStdString();
}

TEST_F(FtpUploadTest, UploadsIntoServerFoldersItCreatesKeepingTheirCase) {
  fillGallery();
  LocalFtpServer srv(serverRoot);
  ASSERT_GT(srv.port(), 0) << srv.why();
  // The blanks around the folder name must be dropped for the upload, and the trailing slash must
  // still work.
  open(srv.port(), " Daten/Galerie/ ");
  start();
  waitDone();
  KV_WAIT_FOR(form.isNull(), 60000);
  expectOnServer("Daten/Galerie/");
  // No lower-case "daten" exists, so the server folders keep the typed case.
  EXPECT_FALSE(QFileInfo::exists(serverRoot + "/daten"));
  // The access data were kept, owner-only, the port as typed.
  const QString ini = appDir + "Gallery.ini";
  EXPECT_EQ(kalvora::IniFile(ini).readString("FTP", "ServerDir"), " Daten/Galerie/ ");  // as typed
  EXPECT_EQ(kalvora::IniFile(ini).readString("FTP", "port"), QString::number(srv.port()));
  // Masks the group and other read bits; the expected result is the empty set, owner-only.
  EXPECT_EQ(QFileInfo(ini).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
}

TEST_F(FtpUploadTest, AWrongPasswordIsReportedAndNothingIsTransferred) {
  fillGallery();
  LocalFtpServer srv(serverRoot);
  ASSERT_GT(srv.port(), 0) << srv.why();
  open(srv.port(), "", "falsch");
  start();
  waitDone();
  ASSERT_TRUE(form);  // stays open
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts().first().contains("Verbindung zum Server")) << prompter.messageTexts().first().toStdString();
  EXPECT_TRUE(prompter.messageTexts().first().contains("Anmeldung abgelehnt"));
  // The server root stays empty: no folder or file was created after the refused login.
  EXPECT_TRUE(QDir(serverRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_FALSE(form->FConnected);
  // The button has gone back from abort to start.
  EXPECT_EQ(form->BitBtn1->text(), "Upload starten");
}

// The bar moves a step a file, each the share sent rounded to the nearest, a half to the even
// neighbour: of eight files 1 is 12.5 %, 3 are 37.5 %, 5 are 62.5 % and 7 are 87.5 %.
TEST_F(FtpUploadTest, TheBarMovesAStepAFileRoundedToTheNearest) {
  // fillGallery's five files plus these three make the eight files the expected steps rest on.
  fillGallery();
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) galleryFile(name, randomBytes(1000));
  LocalFtpServer srv(serverRoot);
  ASSERT_GT(srv.port(), 0) << srv.why();
  open(srv.port(), "web");
  QList<int> steps;
  // Records every value the bar takes. The zeros from resetting are removed below, which leaves
  // one value per file.
  QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, [&steps](int v) { steps << v; });
  start();
  waitDone();
  expectOnServer("web/");
  steps.removeAll(0);
  EXPECT_EQ(steps, (QList<int>{12, 25, 38, 50, 62, 75, 88, 100}));
}

TEST_F(FtpUploadTest, ANoServerAtThePortIsReported) {
  fillGallery();
  // A port that was free a moment ago: nothing listens there.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  close(fd);
  open(port, "");
  start();
  waitDone();
  ASSERT_TRUE(form);
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts().first().contains("Verbindung zum Server"));
  // No "copy" line means no file transfer was even tried.
  EXPECT_FALSE(logLines().join("\n").contains("copy"));
  // The log and the status line speak German, not the network library's English.
  EXPECT_EQ(logLines(), QStringList{QString::fromUtf8("Verbindung fehlgeschlagen: Der Server ist nicht erreichbar.")});
  EXPECT_EQ(form->ProgressLabel->text(), "Getrennt");
}

TEST_F(FtpUploadTest, ARefusedFileIsLoggedAndTheNextStillGoes) {
  fillGallery();
  // The server script refuses this file. It is left out of the expected map and counts as the one
  // failure of six files.
  galleryFile("verboten.jpg", "no");
  files.remove("verboten.jpg");
  LocalFtpServer srv(serverRoot);
  ASSERT_GT(srv.port(), 0) << srv.why();
  open(srv.port(), "web");
  start();
  waitDone();
  ASSERT_TRUE(form);  // not a complete success: stays open
  expectOnServer("web/");
  const QStringList log = logLines();
  // Log lines have the form "copy <local path> <remote path> <result>".
  const QString refused = "copy " + galleryDir + "/verboten.jpg web/verboten.jpg ERROR: Upload failure";
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.startsWith(refused); }))
      << log.join("\n").toStdString();
  EXPECT_TRUE(log.contains("copy " + galleryDir + "/layout.css web/layout.css Upload success")) << log.join("\n").toStdString();
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts().first().startsWith("1 von 6 Dateien"));
  // The bar reaches 100 even though one file failed.
  EXPECT_EQ(form->ProgressBar1->value(), 100);
}

TEST_F(FtpUploadTest, AConnectionClosedMidFileIsAFailureAndTheRestStillGoes) {
  fillGallery();
  // The server drops the connection during this file. It must not be logged as a success, and its
  // partial copy must differ from the full 400000 bytes, while the other files still arrive.
  galleryFile("abbruch.jpg", randomBytes(400000));
  files.remove("abbruch.jpg");
  LocalFtpServer srv(serverRoot);
  ASSERT_GT(srv.port(), 0) << srv.why();
  open(srv.port(), "");
  start();
  waitDone();
  ASSERT_TRUE(form);
  const QStringList log = logLines();
  EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                           [](const QString& l) { return l.contains("abbruch.jpg") && l.contains("success"); }))
      << log.join("\n").toStdString();
  expectOnServer("");
  EXPECT_NE(testsupport::readBytes(serverRoot + "/abbruch.jpg").size(), 400000);
}

TEST_F(FtpUploadTest, AbortStopsTheTransferAtOnceAndKeepsTheWindow) {
  // A 4 MiB file against a server with a read limit keeps the transfer running long enough to
  // abort it in the middle.
  galleryFile("gross.jpg", randomBytes(4 << 20));
  galleryFile("zweite.jpg", "x");
  LocalFtpServer srv(serverRoot, 128 * 1024);
  ASSERT_GT(srv.port(), 0) << srv.why();
  open(srv.port(), "");
  start();
  // Waiting for "Bytes gesendet" makes sure bytes are flowing before the checks below.
  KV_WAIT_FOR(form->ProgressLabel->text().contains("Bytes gesendet"), 60000);
  // While the transfer runs the window answers and the password is nowhere in a command line.
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    // Also reads /proc entries that are not processes. Those give no command line and pass the
    // check.
    const QByteArray cmd = testsupport::readBytes("/proc/" + pid + "/cmdline");
    EXPECT_FALSE(cmd.contains(kPassword.toUtf8())) << pid.toStdString();
  }
  // Generating a new gallery now would empty the folder under the upload: refused.
  {
    // An html window linked to the running upload must refuse to generate, say why once, and leave
    // the gallery files in place.
    THTMLForm html;
    html.FTPForm = form;
    EXPECT_FALSE(html.BitBtn1Click());
    ASSERT_EQ(prompter.messageTexts().size(), 1);
    EXPECT_TRUE(prompter.messageTexts().first().contains("Hochladen beendet"));
    EXPECT_TRUE(QFileInfo(galleryDir + "/gross.jpg").isFile());
    html.FTPForm = nullptr;
  }
  start();  // the start button again: abort
  // Disconnected at once on the abort click, before the run itself has ended.
  EXPECT_FALSE(form->FConnected);
  // An upload that went on would finish the throttled file and send the next one: judged below.
  KV_WAIT_FOR(!form->FRunning, 120000);
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  // Had the upload gone on, zweite.jpg would have been sent after the throttled file.
  EXPECT_FALSE(QFileInfo::exists(serverRoot + "/zweite.jpg"));
  EXPECT_TRUE(logLines().join("\n").contains("gross.jpg ERROR: Upload failure (aborted)"));
  EXPECT_TRUE(QFileInfo(galleryDir + "/zweite.jpg").isFile());
  EXPECT_EQ(form->BitBtn1->text(), "Upload starten");
}

TEST_F(FtpUploadTest, ThePasswordIsMaskedAndNeverLogged) {
  fillGallery();
  // The refused file makes the run fail in part, so the window stays open for the log checks
  // below.
  galleryFile("verboten.jpg", "no");
  LocalFtpServer srv(serverRoot);
  ASSERT_GT(srv.port(), 0) << srv.why();
  open(srv.port(), "");
  EXPECT_EQ(form->Edit3->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(form->Edit3->displayText().contains(kPassword));
  start();
  waitDone();
  ASSERT_TRUE(form);
  EXPECT_FALSE(logLines().join("\n").contains(kPassword));
  EXPECT_FALSE(form->ProgressLabel->text().contains(kPassword));
  for (const QString& m : prompter.messageTexts()) EXPECT_FALSE(m.contains(kPassword));
  // A reopened window reads the access data back.
  delete form.data();
  // Reopens with a wrong port, a dummy folder and no password. LoadSettings must overwrite all of
  // these with the values saved by the run above.
  open(1, "x", "");
  form->LoadSettings();
  EXPECT_EQ(form->Edit3->text(), kPassword);
  EXPECT_EQ(form->Edit4->text(), QString::number(srv.port()));
}

TEST_F(FtpUploadTest, AnEmptyGalleryOrHostIsReportedWithoutConnecting) {
  // There is no gallery and no server here. The empty host is reported first. Once a host is
  // filled in, the missing gallery is reported. Neither click starts a run.
  open(21, "");
  form->Edit1->clear();
  start();
  EXPECT_FALSE(form->FRunning);
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts().first().contains("FTP-Servers"));
  form->Edit1->setText("127.0.0.1");
  start();
  EXPECT_FALSE(form->FRunning);
  ASSERT_EQ(prompter.messageTexts().size(), 2);
  EXPECT_TRUE(prompter.messageTexts().last().contains("zuerst die Internetseite"))
      << prompter.messageTexts().last().toStdString();
}

TEST(FtpPort, OnlyANumberFrom1To65535IsAPort) {
  struct Case {
    const char* text;
    std::optional<int> port;
  } cases[] = {{"", std::nullopt},  {" 2121 ", 2121},  {"0", std::nullopt},   {"65535", 65535},
               {"65536", std::nullopt}, {"-1", std::nullopt}, {"+21", std::nullopt}, {"abc", std::nullopt},
               {"21x", std::nullopt}, {"2 1", std::nullopt}, {"21", 21}};
  // Accepts only plain decimal digits, with surrounding blanks allowed, from 1 to 65535. A sign,
  // an inner blank, trailing letters, 0, 65536 and empty text all give no port.
  for (const Case& c : cases) EXPECT_EQ(kalvora::ftp::PortFromText(c.text), c.port) << c.text;
}

// A port that is no number stops the start with a message naming the field; nothing connects
// (no server is needed to see that).
TEST(FtpPortWindow, APortThatIsNoNumberIsRefusedByName) {
  testsupport::TempFolder app;
  const QString gallery = app.path() + "/gallery";
  QDir().mkpath(gallery);
  // A gallery exists and a host is set, so only the port can stop the start.
  ASSERT_TRUE(testsupport::writeBytes(gallery + "/gallery.html", "<HTML></HTML>"));
  kalvora::ScriptedPrompter prompter;
  kalvora::PrompterScope scope(prompter);
  for (const char* typed : {"abc", "", "70000"}) {
    auto* form = new TFTPForm(nullptr, app.path() + "/", gallery);
    form->show();
    form->Edit1->setText("127.0.0.1");
    // Select-all and Backspace empty the field through the keyboard before the text is typed.
    QTest::keyClick(form->Edit4, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->Edit4, Qt::Key_Backspace);
    QTest::keyClicks(form->Edit4, QString::fromLatin1(typed));
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(form->FRunning) << typed;
    ASSERT_FALSE(prompter.messageTexts().isEmpty()) << typed;
    EXPECT_TRUE(prompter.messageTexts().last().contains("\"Port\"")) << typed;
    // No log lines: the refusal comes before any connection attempt.
    EXPECT_EQ(form->ListBox1->count(), 0) << typed;
    delete form;
  }
  // Each of the three inputs produced exactly one message.
  EXPECT_EQ(prompter.messageTexts().size(), 3);
}

TEST(FtpClientCommands, EveryCommandOfTheScript) {
  KV_NEED_FTP_SERVER();
  testsupport::TempFolder server, local;
  LocalFtpServer srv(server.path());
  ASSERT_GT(srv.port(), 0) << srv.why();
  auto client = kalvora::ftp::MakeCurlFtpClient();
  kalvora::ftp::Account acc{"127.0.0.1", srv.port(), "galerie", kPassword, 5000};
  ASSERT_TRUE(client->Connect(acc).ok());
  EXPECT_EQ(client->PrintWorkingDir(), "/");
  EXPECT_TRUE(client->MakeDirectory("eins").ok());
  EXPECT_TRUE(QFileInfo(server.path() + "/eins").isDir());
  // A second MakeDirectory of the same name fails.
  EXPECT_EQ(client->MakeDirectory("eins").status, Status::Failed);  // exists already
  EXPECT_TRUE(client->ChangeDir("eins").ok());
  EXPECT_EQ(client->PrintWorkingDir(), "/eins");
  ASSERT_TRUE(testsupport::writeBytes(local.file("a.bin"), "abc"));
  // The remote path is relative to the current folder /eins. The zwei folder is created on the
  // way.
  EXPECT_TRUE(client->Upload(local.file("a.bin"), "zwei/a.bin").ok());
  EXPECT_EQ(testsupport::readBytes(server.path() + "/eins/zwei/a.bin"), "abc");
  EXPECT_TRUE(client->Download("zwei/a.bin", local.file("b.bin")).ok());
  EXPECT_EQ(testsupport::readBytes(local.file("b.bin")), "abc");
  // A failed download leaves no local file behind.
  EXPECT_EQ(client->Download("fehlt.bin", local.file("c.bin")).status, Status::Failed);
  EXPECT_FALSE(QFileInfo::exists(local.file("c.bin")));
  {
    // A download onto a full disk fails and leaves the old local file as it was.
    testsupport::SmallDisk disk(local.file("klein"), 64);
    if (disk.mounted()) {
      ASSERT_TRUE(testsupport::writeBytes(local.file("klein/b.bin"), "alt"));
      ASSERT_TRUE(testsupport::writeBytes(server.path() + "/eins/zwei/gross.bin", QByteArray(3000, 'g')));
      ASSERT_TRUE(disk.fill());
      EXPECT_FALSE(client->Download("zwei/gross.bin", local.file("klein/b.bin")).ok());
      EXPECT_EQ(testsupport::readBytes(local.file("klein/b.bin")), "alt");
      EXPECT_EQ(QDir(local.file("klein")).entryList(QDir::Files | QDir::Hidden), (QStringList{"b.bin", "filler"}));
      EXPECT_TRUE(client->Delete("zwei/gross.bin").ok());
    }
  }
  EXPECT_TRUE(client->Delete("zwei/a.bin").ok());
  EXPECT_FALSE(QFileInfo::exists(server.path() + "/eins/zwei/a.bin"));
  EXPECT_TRUE(client->RemoveDir("zwei").ok());
  // A failed ChangeDir keeps the current folder.
  EXPECT_EQ(client->ChangeDir("gibtsnicht").status, Status::Failed);
  EXPECT_EQ(client->PrintWorkingDir(), "/eins");
  EXPECT_TRUE(client->ChangeDir("..").ok());
  EXPECT_EQ(client->PrintWorkingDir(), "/");
  // A remote name holding CR LF is refused as InvalidName. A missing local file gives LocalError.
  // After Disconnect an upload fails.
  EXPECT_EQ(client->Upload(local.file("a.bin"), "x\r\nDELE a").status, Status::InvalidName);
  EXPECT_EQ(client->Upload(local.file("fehlt"), "x").status, Status::LocalError);
  client->Disconnect();
  EXPECT_EQ(client->Upload(local.file("a.bin"), "x").status, Status::Failed);

  // The same through a session, whose results arrive on this thread.
  kalvora::ftp::Session session(kalvora::ftp::MakeCurlFtpClient());
  QList<int> statuses;
  bool done = false;
  // commandDone fires once per command, with its status as an int. finished fires once at the end.
  QObject::connect(&session, &kalvora::ftp::Session::commandDone, [&](int, int s, const QString&) { statuses << s; });
  QObject::connect(&session, &kalvora::ftp::Session::finished, [&](bool) { done = true; });
  using C = kalvora::ftp::Command;
  // Order matters. drei is made and entered, the upload lands inside it, the file is deleted by
  // path from the parent, and the folder is removed only from the root.
  ASSERT_TRUE(session.Start(acc, {{C::MakeDir, "drei", ""}, {C::ChangeDir, "drei", ""},
                                  {C::Upload, local.file("a.bin"), "a.bin"}, {C::ChangeDirUp, "", ""},
                                  {C::Delete, "drei/a.bin", ""}, {C::ChangeDirRoot, "", ""}, {C::RemoveDir, "drei", ""}}));
  KV_WAIT_FOR(done, 60000);
  EXPECT_EQ(statuses, QList<int>(7, int(Status::Ok)));
  EXPECT_FALSE(QFileInfo::exists(server.path() + "/drei"));
}
