// "Video ansehen" asks the desktop (xdg-mime) which player it has set up, through the program's
// one starter and without holding the window: a query that does not answer, one that cannot be
// started, one that names none and one that names a player. Only the test's own xdg-mime is on
// the path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <csignal>

#include "ScriptedPrompter.h"
#include "ShellOpen.h"
#include "TestSupport.h"
#include "VideoTestUtil.h"
#include "fDVD.h"

namespace {

QStringList g_opened;
bool RecordOpen(const QString& path) {
  g_opened << path;
  return true;
}

QStringList g_warnings;
void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg) g_warnings << text;
}

struct QueryCase {
  const char* name;
  QByteArray script;      // the xdg-mime on the path
  bool plays;             // the desktop's player is asked to open the video
  const char* logged;     // part of the warning in the log, or nothing
};

TEST(ProductionPreview, TheDesktopIsAskedForItsPlayerWhileTheWindowGoesOn) {
  testsupport::TempFolder tmp;
  const QString mark = tmp.file("asked");
  const QueryCase cases[] = {
      {"no answer", "#!/bin/sh\n: > \"" + mark.toUtf8() + "\"\nexec /bin/sleep 600\n", false, "no answer within 5 s"},
      {"not a program", "kein Programm", false, "xdg-mime could not be started: Exec format error"},
      {"none set up", "#!/bin/sh\n: > \"" + mark.toUtf8() + "\"\nexit 0\n", false, nullptr},
      {"a player", "#!/bin/sh\n: > \"" + mark.toUtf8() + "\"\necho mpv.desktop\n", true, nullptr},
  };
  kalvora::ScriptedPrompter prompter;
  kalvora::SetPrompter(&prompter);
  SetShellOpenHook(RecordOpen);
  const QByteArray oldPath = qgetenv("PATH");
  const QString bin = tmp.file("bin");
  QDir().mkpath(bin);
  qputenv("PATH", bin.toUtf8());
  const QtMessageHandler oldHandler = qInstallMessageHandler(RecordWarning);
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(mark);
    QFile::remove(bin + "/xdg-mime");
    ASSERT_TRUE(testsupport::writeBytes(bin + "/xdg-mime", c.script));
    ASSERT_TRUE(QFile::setPermissions(bin + "/xdg-mime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                              QFile::ReadOther | QFile::ExeOther));
    g_opened.clear();
    g_warnings.clear();
    const int told = int(prompter.messageTexts().size());
    TDVDForm run;
    ASSERT_TRUE(videotest::quickRun(run, tmp.path(), "Urlaub"));
    run.VideoBitBtn->click();
    if (c.script.startsWith("#!")) {
      // The click came back while the desktop was still asked.
      EXPECT_EQ(prompter.messageTexts().size(), told);
      EXPECT_TRUE(g_opened.isEmpty());
      KV_WAIT_FOR(QFile::exists(mark), 30000);
    }
    if (c.plays) {
      KV_WAIT_FOR(!g_opened.isEmpty(), 30000);
      EXPECT_EQ(g_opened, QStringList{tmp.file("urlaub_VCD.avi")});
      EXPECT_EQ(prompter.messageTexts().size(), told);
    } else {
      // No player set up and none known on the path: the user is told.
      KV_WAIT_FOR(prompter.messageTexts().size() > told, 30000);
      ASSERT_EQ(prompter.messageTexts().size(), told + 1);
      EXPECT_TRUE(prompter.messageTexts().last().contains(QString::fromUtf8("kein Programm zum Abspielen")));
      EXPECT_TRUE(g_opened.isEmpty());
    }
    if (c.logged) {
      EXPECT_TRUE(g_warnings.join('\n').contains(c.logged)) << g_warnings.join('\n').toStdString();
    }
  }
  qInstallMessageHandler(oldHandler);
  qputenv("PATH", oldPath);
  SetShellOpenHook(nullptr);
  kalvora::SetPrompter(nullptr);
}

// Running, and not merely waiting to be collected.
bool alive(qint64 pid) {
  if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) return false;
  const QByteArray stat = testsupport::readBytes(QString("/proc/%1/stat").arg(pid));
  const int close = stat.lastIndexOf(')');
  return close > 0 && stat.mid(close + 2, 1) != "Z";
}

// "Video ansehen" again while its player still plays brings up one player, not a second one
// stacked over the first with both playing sound; a player that has ended leaves the way free.
// The stand-in ffplay on the path notes each start (its process id) and plays until ended, or
// ends at once for a name holding "kurz".
TEST(ProductionPreview, ASecondClickLeavesOnePlayer) {
  testsupport::TempFolder tmp;
  const QString starts = tmp.file("starts");
  const QString bin = tmp.file("bin");
  QDir().mkpath(bin);
  ASSERT_TRUE(testsupport::writeBytes(bin + "/ffplay", "#!/bin/sh\necho $$ >> \"" + starts.toUtf8() +
                                                        "\"\ncase \"$1\" in *kurz*) exit 0;; esac\nexec /bin/sleep 600\n"));
  ASSERT_TRUE(QFile::setPermissions(bin + "/ffplay", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", bin.toUtf8());  // no xdg-mime: the known player on the path plays
  kalvora::ScriptedPrompter prompter;
  kalvora::PrompterScope scope(prompter);
  const auto started = [&] {
    QList<qint64> pids;
    for (const QByteArray& line : testsupport::readBytes(starts).split('\n'))
      if (!line.isEmpty()) pids << line.toLongLong();
    return pids;
  };
  qint64 second = 0;
  {
    TDVDForm run;
    for (const char* title : {"Urlaub", "kurz"}) {
      SCOPED_TRACE(title);
      QFile::remove(starts);
      ASSERT_TRUE(videotest::quickRun(run, tmp.path(), title));
      run.VideoBitBtn->click();
      KV_WAIT_FOR(started().size() == 1, 30000);
      const qint64 first = started().first();
      if (QByteArray(title) == "kurz") {
        KV_WAIT_FOR(!alive(first), 30000);  // ended by itself
      }
      run.VideoBitBtn->click();
      KV_WAIT_FOR(started().size() == 2, 30000);
      second = started().last();
      EXPECT_FALSE(alive(first)) << "the first player still plays beside the second";
      if (QByteArray(title) == "Urlaub") {
        EXPECT_TRUE(alive(second));
      }
      EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join('|').toStdString();
    }
    ASSERT_TRUE(videotest::quickRun(run, tmp.path(), "Urlaub"));
    QFile::remove(starts);
    run.VideoBitBtn->click();
    KV_WAIT_FOR(started().size() == 1, 30000);
    second = started().first();
    EXPECT_TRUE(alive(second));
  }
  // The window's end ends its player.
  EXPECT_FALSE(alive(second));
  qputenv("PATH", oldPath);
}

}  // namespace
