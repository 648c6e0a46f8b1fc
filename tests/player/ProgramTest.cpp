// The player program itself, started as the main program starts it: copied into the archive
// root and run there with "TEST".
#include "PlayerTestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <IniFile.h>
#include <LimitedChild.h>
#include <PcmWave.h>
#include <TestSupport.h>

#include <signal.h>
#include <sys/stat.h>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

const QString kPlayer = QStringLiteral(KALVORA_TEST_BIN_DIR "/diashow/Slidoplay");
// Far above what the player and its music need, far below what a runaway text takes.
constexpr int64_t kAddressSpaceMb = 2048;
// A safety net only: each run ends by itself long before.
constexpr int kDeadlineSeconds = 120;

// What every start of the player here has, before the test's own entries.
const QStringList kPlayerEnvironment{"QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=detect_leaks=0",
                                     "SDL_AUDIODRIVER=dummy"};  // ffplay plays in real time without a sound card

struct PlayerRun {
  int exitCode = -1;
  bool normalExit = false;
  QByteArray log;
  QByteArray reportText;
  QString report(const char* key) const {
    return kalvora::IniFile::fromBytes("[R]\r\n" + reportText).readString("R", key);
  }
};

// Runs root/name with args and env added, to its end; root's report.txt is its report.
PlayerRun RunPlayer(const QString& root, const QString& name, const QStringList& args, const QStringList& env) {
  const testsupport::ChildRun r = testsupport::RunChild(
      root + name, args, kPlayerEnvironment + QStringList{"KALVORA_PLAYER_REPORT=" + root + "report.txt"} + env,
      kAddressSpaceMb, kDeadlineSeconds, QDir::homePath());
  std::printf("[ child ] %s: %lld MB at the peak, %.2f s\n", qPrintable(name), static_cast<long long>(r.peakMb),
              r.seconds);
  PlayerRun run;
  run.normalExit = r.exited;
  run.exitCode = r.exitCode;
  run.log = r.log;
  run.reportText = testsupport::readBytes(root + "report.txt");
  return run;
}

// Starts root/name with args, ending itself after exitAfterMs.
PlayerRun Start(const QString& root, const QString& name, const QStringList& args, int exitAfterMs) {
  return RunPlayer(root, name, args, {"KALVORA_PLAYER_EXIT_AFTER_MS=" + QString::number(exitAfterMs)});
}

// The player started to run on while the test watches it.
std::unique_ptr<testsupport::LimitedChild> Started(const QString& root, const QStringList& env) {
  return std::make_unique<testsupport::LimitedChild>(root + "Slidoplay", QStringList{"TEST"},
                                                     kPlayerEnvironment + env, kAddressSpaceMb, kDeadlineSeconds,
                                                     QDir::homePath());
}

QString MakeRoot(const QString& playerName) {
  const QString root = QDir::homePath() + "/Kalvora/";
  QDir().mkpath(root);
  EXPECT_TRUE(QFile::copy(kPlayer, root + playerName));
  QFile::setPermissions(root + playerName, QFile::permissions(kPlayer));
  return root;
}

}  // namespace

TEST(ProgramTest, PlaysTheShowSavedLastAndExits) {
  testsupport::FakeHome home;
  const QString root = MakeRoot("Slidoplay");
  playertest::WriteShow(root + "Archive_0001", "Alt", "5", {"a.jpg"}, {"a.jpg"});
  playertest::WriteShow(root + "Archive_0002", "Neu", "1", {"a.jpg | Eins", "../x.jpg", "b.jpg | Zwei", "fehlt.jpg"},
                        {"a.jpg", "b.jpg"});
  QFile f(root + "Archive_0001/Diashow.ini");
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
  f.close();
  // As the main program writes them: window mode (inverted), endless, random effects.
  testsupport::writeBytes(root + "Settings.ini",
                          "[SETTINGS]\r\nStopDiashowAtEnd=FALSE\r\nFullscreen=TRUE\r\nManuell=FALSE\r\n"
                          "PictureTextVisible=TRUE\r\nFileNameVisible=TRUE\r\nBKGColor=0\r\nTextColor=16777215\r\n"
                          "EffectMode=RANDOM\r\nEffect=1\r\nTextOffset=0\r\n");
  testsupport::writeBytes(root + "Effects.ini", "2000;0;5;4;2\r\n6000;0;5;4;0\r\n4001;0;5;4;0\r\n");
  testsupport::writeBytes(root + "Language.ini", "[PLAYER]\r\n100001=Slidoplay\r\n");

  const PlayerRun run = Start(root, "Slidoplay", {"TEST"}, 1500);
  ASSERT_TRUE(run.normalExit);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.report("Folder"), root + "Archive_0002/");
  EXPECT_EQ(run.report("Title"), "Neu");
  EXPECT_EQ(run.report("Pictures"), "2");
  EXPECT_EQ(run.report("Skipped"), "2");
  EXPECT_EQ(run.report("Fullscreen"), "FALSE");
  // In a window it takes three quarters of the screen (the same offscreen screen as this test's).
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  EXPECT_EQ(run.report("Size"), QString("%1x%2").arg(screen.width() * 3 / 4).arg(screen.height() * 3 / 4));
  EXPECT_EQ(run.report("Endless"), "TRUE");
  EXPECT_GT(run.report("Frames").toInt(), 0);
  EXPECT_EQ(run.report("PlayedToTheEnd"), "FALSE");  // endless: only the hook ends it
}

TEST(ProgramTest, FullScreenUnderTheEnglishNameAndAGivenFolder) {
  testsupport::FakeHome home;
  const QString root = MakeRoot("Rondivo");
  playertest::WriteShow(root + "Archive_0001", "Eins", "5", {"a.jpg"}, {"a.jpg"});
  playertest::WriteShow(root + "Archive_0002", "Zwei", "5", {"a.jpg"}, {"a.jpg"});
  testsupport::writeBytes(root + "Settings.ini", "[SETTINGS]\r\nFullscreen=FALSE\r\n");
  const PlayerRun run = Start(root, "Rondivo", {root + "Archive_0001"}, 500);
  ASSERT_TRUE(run.normalExit);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.report("Folder"), root + "Archive_0001/");
  EXPECT_EQ(run.report("Fullscreen"), "TRUE");
}

TEST(ProgramTest, NothingSavedYetIsReportedNotPlayed) {
  testsupport::FakeHome home;
  const QString root = MakeRoot("Slidoplay");
  playertest::WriteShow(root + "del", "SPECIALDUMMY", "5", {}, {});
  const PlayerRun run = Start(root, "Slidoplay", {"TEST"}, 300);
  ASSERT_TRUE(run.normalExit);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.report("Pictures"), "0");
  EXPECT_EQ(run.report("Message").toStdString(), "Es wurde keine gespeicherte Diashow gefunden.");
}

TEST(ProgramTest, AShowPlayedOnceEndsByItself) {
  testsupport::FakeHome home;
  const QString root = MakeRoot("Slidoplay");
  playertest::WriteShow(root + "Archive_0004", "Kurz", "1", {"a.jpg | Eins"}, {"a.jpg"});
  testsupport::writeBytes(root + "Settings.ini", "[SETTINGS]\r\nStopDiashowAtEnd=TRUE\r\nFullscreen=TRUE\r\n");
  testsupport::writeBytes(root + "play.ply", "[PLAY]\r\nEndMs=0\r\n");
  const PlayerRun run = Start(root, "Slidoplay", {"TEST"}, 30000);
  ASSERT_TRUE(run.normalExit);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.report("PlayedToTheEnd"), "TRUE");
  EXPECT_EQ(run.report("Endless"), "FALSE");
}

namespace {

// A show of one picture with 30 s of silence as its music, in a fresh archive root.
QString RootWithMusic() {
  const QString root = MakeRoot("Slidoplay");
  playertest::WriteShow(root + "Archive_0001", "Musik", "60", {"a.jpg"}, {"a.jpg"});
  const int rate = 8000, seconds = 30;
  testsupport::writeBytes(root + "Archive_0001/Audio001.wav",
                          testsupport::PcmWaveHeader(rate, 1, 16, rate * 2 * seconds) + QByteArray(rate * 2 * seconds, 0));
  testsupport::writeBytes(root + "Settings.ini", "[SETTINGS]\r\nFullscreen=TRUE\r\nDiashow=Archive_0001\r\n");
  return root;
}

// The process ids whose parent is pid and whose program is name.
QList<qint64> ChildrenNamed(qint64 pid, const QByteArray& name) {
  QList<qint64> found;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 id = entry.toLongLong(&number);
    if (!number) continue;
    const QByteArray stat = testsupport::readBytes("/proc/" + entry + "/stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1) != name) continue;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() > 1 && fields[1].toLongLong() == pid) found << id;
  }
  return found;
}

// Gone, or ended and waiting only for its parent to collect it.
bool Ended(qint64 pid) {
  const QByteArray stat = testsupport::readBytes(QStringLiteral("/proc/%1/stat").arg(pid));
  const qsizetype close = stat.lastIndexOf(')');
  return close < 0 || stat.mid(close + 2, 1) == "Z";
}

}  // namespace

// The player killed outright (no clean-up of its own runs): its music player ends with it.
TEST(ProgramTest, AKilledPlayerTakesItsMusicWithIt) {
  ASSERT_FALSE(QStandardPaths::findExecutable("ffplay").isEmpty()) << "ffplay (package ffmpeg) is missing";
  testsupport::FakeHome home;
  const QString root = RootWithMusic();
  const auto p = Started(root, {});
  ASSERT_GT(p->pid(), 0);
  QList<qint64> music;
  KV_WAIT_FOR((music = ChildrenNamed(p->pid(), "ffplay"), !music.isEmpty() || !p->running()), 60000);
  ASSERT_EQ(music.size(), 1) << p->log().constData();
  ASSERT_TRUE(p->signal(SIGKILL));
  ASSERT_EQ(p->wait().signal, SIGKILL);
  KV_WAIT_FOR(Ended(music[0]), 10000);
  EXPECT_TRUE(Ended(music[0])) << "ffplay " << music[0] << " plays on after its player was killed";
  if (!Ended(music[0])) ::kill(pid_t(music[0]), SIGKILL);
}

// An ffplay that cannot be started (a file that is no program, or none installed) leaves the show
// silent, says so in the log with the reason, and in the window in the user's language.
TEST(ProgramTest, MusicThatCannotStartIsLoggedAndSaidInTheWindow) {
  struct Case {
    bool installed;
    const char* logged;
    const char* said;
  } const cases[] = {
      {true, "Music: ffplay could not be started: Exec format error",
       "Die Musik kann nicht abgespielt werden: das Programm ffplay ließ sich nicht starten."},
      {false, "Music: ffplay could not be started: No such file or directory",
       "Die Musik kann nicht abgespielt werden: das Programm ffplay (Paket ffmpeg) ist nicht installiert."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    testsupport::FakeHome home;
    const QString root = RootWithMusic();
    testsupport::TempFolder bin;
    QString path;
    if (c.installed) {
      testsupport::writeBytes(bin.file("ffplay"), "kein Programm");
      QFile::setPermissions(bin.file("ffplay"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ExeOther | QFile::ReadOther | QFile::ExeGroup |
                                                    QFile::ReadGroup);
      path = bin.path() + ":" + qEnvironmentVariable("PATH");
    } else {
      path = bin.path();  // an empty folder: no ffplay anywhere
    }
    const PlayerRun run = RunPlayer(root, "Slidoplay", {"TEST"}, {"PATH=" + path, "KALVORA_PLAYER_EXIT_AFTER_MS=1500"});
    ASSERT_TRUE(run.normalExit);
    const QString log = QString::fromUtf8(run.log);
    EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.report("Notice1").toStdString(), c.said);
    EXPECT_EQ(run.report("Pictures"), "1");
  }
}

// One title among good ones that ffplay cannot play (it ends at once) does not stop the music:
// a stand-in ffplay logs each start, plays the good title for a while and fails the bad one at
// once; over several rounds the good title keeps starting.
TEST(ProgramTest, OneBrokenTitleDoesNotStopTheOthers) {
  testsupport::FakeHome home;
  const QString root = RootWithMusic();
  testsupport::writeBytes(root + "Archive_0001/Audio002.wav", "kein Ton");
  testsupport::TempFolder bin;
  const QString starts = bin.file("starts.log");
  testsupport::writeBytes(bin.file("ffplay"), ("#!/bin/sh\n"
                                               "for a; do title=$a; done\n"
                                               "echo \"$title\" >> '" + starts + "'\n"
                                               "case \"$title\" in *Audio002.wav) exit 1;; esac\n"
                                               "sleep 1.5\n").toUtf8());
  QFile::setPermissions(bin.file("ffplay"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const auto p = Started(root, {"PATH=" + bin.path() + ":" + qEnvironmentVariable("PATH")});
  ASSERT_GT(p->pid(), 0);
  auto started = [&](const char* title) {
    return QString::fromUtf8(testsupport::readBytes(starts)).count(QString(title) + "\n");
  };
  QByteArray log;
  // Four rounds, or the music given up (it gives up when every title failed in a row).
  KV_WAIT_FOR((log = p->log(), started("Audio001.wav") >= 4 || log.contains("no title could be played") ||
               !p->running()),
              120000);
  p->signal(SIGKILL);
  p->wait();
  EXPECT_GE(started("Audio001.wav"), 4) << log.constData();
  EXPECT_GE(started("Audio002.wav"), 3);
  EXPECT_FALSE(log.contains("no title could be played")) << log.constData();
}

namespace {

// A CD's Settings.ini naming its slideshows; each is played once.
void WriteList(const QString& root, const QStringList& names) {
  QByteArray text = "[SETTINGS]\r\nStopDiashowAtEnd=TRUE\r\nFullscreen=TRUE\r\nDiashow=" + names.first().toUtf8() +
                    "\r\n[DIASHOWS]\r\nCount=" + QByteArray::number(names.size()) + "\r\n";
  for (int i = 0; i < names.size(); ++i) text += QByteArray::number(i + 1) + "=" + names[i].toUtf8() + "\r\n";
  testsupport::writeBytes(root + "Settings.ini", text);
}

}  // namespace

// Slideshows of a CD's list that are missing, named outside the player's folder or whose list
// cannot be read: said in the window when the player starts, and the others play.
TEST(ProgramTest, SlideshowsOfTheListThatCannotPlayAreSaidInTheWindow) {
  testsupport::FakeHome home;
  const QString root = MakeRoot("Slidoplay");
  playertest::WriteShow(root + "Archive_0001", "Eins", "1", {"a.jpg"}, {"a.jpg"});
  playertest::WriteShow(root + "Archive_0002", "Zwei", "1", {"b.jpg"}, {"b.jpg"});
  playertest::WriteShow(root + "Archive_0003", "Drei", "1", {"c.jpg"}, {"c.jpg"});
  ASSERT_TRUE(QFile::remove(root + "Archive_0003/Pictures.ini"));
  ASSERT_EQ(mkfifo(QFile::encodeName(root + "Archive_0003/Pictures.ini").constData(), 0644), 0);
  playertest::WriteShow(root + "Archive_0004", "Vier", "1", {"d.jpg"}, {"d.jpg"});
  ASSERT_TRUE(QFile::remove(root + "Archive_0004/Pictures.ini"));
  testsupport::TempFolder outside;
  playertest::WriteShow(outside.file("Fremd"), "Fremd", "1", {"e.jpg"}, {"e.jpg"});
  WriteList(root, {"Archive_0001", "../Kalvora/Archive_0002", "Archive_0009", outside.file("Fremd"), "",
                   "Archive_0003", "Archive_0004", "Archive_0002"});
  const PlayerRun run = RunPlayer(root, "Slidoplay", {},
                                  {"KALVORA_PLAYER_EXIT_AFTER_MS=60000", "KALVORA_PLAYER_LOG=" + root + "shown.log"});
  ASSERT_TRUE(run.normalExit);
  EXPECT_EQ(run.exitCode, 0) << run.log.constData();
  EXPECT_EQ(run.report("Shows"), "2");
  EXPECT_EQ(run.report("PlayedToTheEnd"), "TRUE");
  EXPECT_EQ(testsupport::readBytes(root + "shown.log"), "Archive_0001/a.jpg\nArchive_0002/b.jpg\n");
  const QStringList said{
      "Die Diashow „../Kalvora/Archive_0002“ der Liste wird nicht abgespielt: ihr Name ist kein Ordner neben dem "
      "Abspielprogramm.",
      "Die Diashow „Archive_0009“ der Liste fehlt.",
      "Die Diashow „" + outside.file("Fremd") +
          "“ der Liste wird nicht abgespielt: ihr Name ist kein Ordner neben dem Abspielprogramm.",
      "Die Datei „Archive_0003/Pictures.ini“ der Diashow kann nicht gelesen werden: keine gewöhnliche Datei.",
      "Die Datei „Archive_0004/Pictures.ini“ der Diashow kann nicht gelesen werden: fehlt.",
  };
  for (int i = 0; i < said.size(); ++i)
    EXPECT_EQ(run.report(QString("Notice%1").arg(i + 1).toLatin1().constData()).toStdString(), said[i].toStdString());
  EXPECT_EQ(run.report("Notice6"), "");
}

// In English the window says it in English: the texts the main program writes into Language.ini.
// A single slideshow named by the main program that is gone is no list: the one saved last plays.
TEST(ProgramTest, WhatCannotPlayIsSaidInTheUsersLanguage) {
  testsupport::FakeHome home;
  const QString root = MakeRoot("Rondivo");
  playertest::WriteShow(root + "Archive_0001", "One", "1", {"a.jpg"}, {"a.jpg"});
  ASSERT_TRUE(QFile::remove(root + "Archive_0001/Pictures.ini"));
  testsupport::writeBytes(root + "Settings.ini", "[SETTINGS]\r\nFullscreen=TRUE\r\nDiashow=Archive_0007\r\n");
  testsupport::writeBytes(root + "Language.ini",
                          "[PLAYER]\r\n14150=The slideshow's file \"%1\" cannot be read: %2.\r\n14044=missing\r\n");
  const PlayerRun run = Start(root, "Rondivo", {"TEST"}, 500);
  ASSERT_TRUE(run.normalExit);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.report("Message").toStdString(), "The slideshow's file \"Archive_0001/Pictures.ini\" cannot be read: missing.");
  EXPECT_EQ(run.report("Notice1"), "");
}

// A CD's list of 10,000 slideshows of which only the first is there: the show plays, and its
// notice holds the first twenty that are missing and how many more there are, each also logged.
TEST(ProgramTest, ManyMissingSlideshowsOfTheListAreSaidInOneShortNotice) {
  testsupport::FakeHome home;
  const QString root = MakeRoot("Slidoplay");
  playertest::WriteShow(root + "Archive_0001", "Eins", "1", {"a.jpg"}, {"a.jpg"});
  QStringList names{"Archive_0001"};
  for (int i = 2; i <= 10000; ++i) names << QString("Fehlt_%1").arg(i, 5, 10, QChar('0'));
  WriteList(root, names);
  const PlayerRun run = RunPlayer(root, "Slidoplay", {},
                                  {"KALVORA_PLAYER_EXIT_AFTER_MS=60000", "KALVORA_PLAYER_LOG=" + root + "shown.log"});
  EXPECT_TRUE(run.normalExit);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.report("PlayedToTheEnd"), "TRUE");
  EXPECT_EQ(testsupport::readBytes(root + "shown.log"), "Archive_0001/a.jpg\n");
  for (int i = 1; i <= 20; ++i)
    EXPECT_EQ(run.report(QString("Notice%1").arg(i).toLatin1().constData()).toStdString(),
              QString("Die Diashow „Fehlt_%1“ der Liste fehlt.").arg(i + 1, 5, 10, QChar('0')).toStdString());
  EXPECT_EQ(run.report("Notice21").toStdString(), "und 9979 weitere");  // 9,999 missing, 20 of them named
  EXPECT_EQ(run.report("Notice22"), "");
  EXPECT_EQ(run.log.count("Not read: Slideshow of the list missing: Fehlt_"), 9999);
}

// Nothing of a long list is there: the window says so as a notice would, with the first twenty
// and how many more there are.
TEST(ProgramTest, ALongListOfWhichNothingIsThereIsSaidShortly) {
  testsupport::FakeHome home;
  const QString root = MakeRoot("Slidoplay");
  QStringList names, said;
  for (int i = 1; i <= 25; ++i) names << QString("Fehlt_%1").arg(i);
  for (int i = 1; i <= 20; ++i) said << QString("Die Diashow „Fehlt_%1“ der Liste fehlt.").arg(i);
  said << "und 5 weitere";
  WriteList(root, names);
  const PlayerRun run = Start(root, "Slidoplay", {}, 300);
  ASSERT_TRUE(run.normalExit);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.report("Message").toStdString(), said.join(" / ").toStdString());
}

// The texts the main program writes into Language.ini are taken only as far as they are sane: one
// that repeats a place marker or is longer than 1,000 characters gives way to the built-in text.
// A name put in is shortened in the middle as the main program's messages shorten it.
TEST(ProgramTest, ALanguageTextThatWouldMultiplyANameIsNotTaken) {
  // 200 characters; shown as its first and last 59 around an ellipsis.
  const QString name = "Anfang_" + QString(185, 'm') + "_Schluss";
  const QString shown = "Anfang_" + QString(52, 'm') + QString::fromUtf8("…") + QString(51, 'm') + "_Schluss";
  const QString builtIn = QString::fromUtf8("Die Diashow „%1“ der Liste fehlt.");
  const QString longest = "Es fehlt: %1 " + QString(1000 - 13, 'x');  // 1,000 characters
  const struct Case {
    const char* what;
    QString text, said;
  } cases[] = {
      {"a million markers", QString("%1").repeated(1000000), builtIn.arg(shown)},
      {"a marker twice", "Fehlt: %1, ja %1", builtIn.arg(shown)},
      {"a second marker twice", "Fehlt: %1 %2 %2", builtIn.arg(shown)},
      {"1,000 characters", longest, QString(longest).arg(shown)},
      {"1,001 characters", longest + "x", builtIn.arg(shown)},
      {"one marker", "Missing: %1", "Missing: " + shown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::FakeHome home;
    const QString root = MakeRoot("Slidoplay");
    playertest::WriteShow(root + "Archive_0001", "Eins", "1", {"a.jpg"}, {"a.jpg"});
    WriteList(root, {"Archive_0001", name});
    testsupport::writeBytes(root + "Language.ini", "[PLAYER]\r\n14151=" + c.text.toUtf8() + "\r\n");
    const PlayerRun run = Start(root, "Slidoplay", {}, 300);
    EXPECT_TRUE(run.normalExit) << run.log.left(2000).constData();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.report("Notice1").toStdString(), c.said.toStdString());
    EXPECT_EQ(run.report("Notice2"), "");
  }
}

// Control and format characters in names reach neither the window nor the terminal as they are:
// a list name that would turn the text around, clear the screen and ring, and a picture name that
// would clear the screen, come out escaped.
TEST(ProgramTest, NamesInTheNoticeAndTheLogAreEscaped) {
  testsupport::FakeHome home;
  const QString root = MakeRoot("Slidoplay");
  playertest::WriteShow(root + "Archive_0001", "Eins", "1", {"a.jpg", "fehlt\x1b[2J.jpg"}, {"a.jpg"});
  WriteList(root, {"Archive_0001", QString::fromUtf8("Urlaub\u202egpj.exe\x1b[2J\x07")});
  const PlayerRun run = Start(root, "Slidoplay", {}, 300);
  ASSERT_TRUE(run.normalExit) << run.log.constData();
  EXPECT_EQ(run.report("Notice1").toStdString(),
            "Die Diashow „Urlaub\\u202egpj.exe\\x1b[2J\\x07“ der Liste fehlt.");
  EXPECT_TRUE(run.log.contains("Not read: Slideshow of the list missing: Urlaub\\u202egpj.exe\\x1b[2J\\x07\n"))
      << run.log.constData();
  EXPECT_TRUE(run.log.contains("Pictures.ini line 2: missing fehlt\\x1b[2J.jpg\n")) << run.log.constData();
  for (const char* raw : {"\x1b", "\x07", "\u202e"})
    EXPECT_FALSE(run.log.contains(raw))
        << "the log holds U+" << QString::number(QString::fromUtf8(raw).toUcs4()[0], 16).toStdString();
}
