#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>
#include <QTemporaryDir>
#include <QTimer>

#include "Process.h"
#include "TestSupport.h"

using namespace kalvora;

TEST(Process, RunAndWaitReportsExitCodeAndKeepsEventsFlowing) {
  // The child ends only once a timer of the event loop has written its file: the wait would
  // never end if the loop did not run while waiting.
  QTemporaryDir dir;
  const QString flag = dir.filePath("tick");
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { QFile(flag).open(QIODevice::WriteOnly); });
  timer.start(10);
  const ProgramResult r =
      RunProgramAndWait("/bin/sh", {"-c", "while [ ! -e \"$0\" ]; do sleep 0.01; done; exit 3", flag});
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.crashed);
  EXPECT_EQ(r.exitCode, 3);
}

// A start that fails names its reason; a detached start runs in the folder given.
TEST(Process, StartsSayWhyTheyFailed) {
  QTemporaryDir dir;
  const QString script = dir.filePath("prog.sh");
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\npwd > \"$1\"\n");
  }
  struct Case {
    const char* name;
    QString program;
    QFile::Permissions permissions;
    int error;
  };
  const QFile::Permissions rw = QFile::ReadOwner | QFile::WriteOwner;
  for (const Case& c : {Case{"missing", dir.filePath("none.sh"), rw, ENOENT},
                        Case{"not on the path", "no-such-program-anywhere", rw, ENOENT},
                        Case{"not runnable", script, rw, EACCES}}) {
    QFile::setPermissions(script, c.permissions);
    int error = 0;
    EXPECT_FALSE(StartProgram(c.program, {}, QString(), &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    const ProgramResult r = RunProgramAndWait(c.program);
    EXPECT_FALSE(r.started) << c.name;
    EXPECT_EQ(r.startError, c.error) << c.name;
  }
  QFile::setPermissions(script, rw | QFile::ExeOwner);
  const QString mark = dir.filePath("mark");
  int error = -1;
  ASSERT_TRUE(StartProgram(script, {mark}, "/tmp", &error));
  EXPECT_EQ(error, 0);
  QFile f(mark);
  KV_WAIT_FOR(f.size() > 0, 10000);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "/tmp\n");
}

TEST(Process, AWaitCanBeStopped) {
  bool asked = false;
  const ProgramResult r = RunProgramAndWait("/bin/sleep", {"600"}, QString(), -1, [&] { return asked = true; });
  EXPECT_TRUE(asked);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.stopped);
}

TEST(Process, MissingProgramAndTimeout) {
  EXPECT_FALSE(RunProgramAndWait("/no/such/program").started);
  // Without the time-out the wait would last the whole ten minutes.
  const ProgramResult r = RunProgramAndWait("/bin/sleep", {"600"}, QString(), 200);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(StartProgram("/no/such/program"));
}

namespace {
QStringList g_started;
bool recordStart(const QString& program, const QStringList& args, const QString&) {
  g_started = QStringList{program} + args;
  return true;
}
}  // namespace

TEST(Process, StartHookRecordsInsteadOfStarting) {
  SetStartProgramHook(recordStart);
  EXPECT_TRUE(StartProgram("/archive/Slidoplay", {"TEST"}));
  SetStartProgramHook(nullptr);
  EXPECT_EQ(g_started, QStringList({"/archive/Slidoplay", "TEST"}));
}

// A program ended by a signal has crashed and has no exit code, whichever road saw its end. The
// shell is the referee: it reports such a child as 128 + the signal's number.
TEST(Process, AProgramKilledByASignalHasCrashed) {
  for (const char* sig : {"SEGV", "KILL"}) {
    SCOPED_TRACE(sig);
    const QString self = QStringLiteral("kill -%1 $$").arg(sig);
    const ProgramResult shell = RunProgramAndWait("/bin/sh", {"-c", "exec 2>/dev/null; /bin/sh -c \"$0\"; exit $?", self});
    ASSERT_TRUE(shell.started);
    ASSERT_FALSE(shell.crashed);
    ASSERT_GT(shell.exitCode, 128) << "the shell saw no end by a signal";

    const ProgramResult r = RunProgramAndWait("/bin/sh", {"-c", self});
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.crashed);
    EXPECT_EQ(r.exitCode, -1);

    ChildProgram child;
    int told = 0, code = 0;
    bool crashed = false;
    child.finished = [&](int c, bool k) { ++told, code = c, crashed = k; };
    ASSERT_EQ(child.start("/bin/sh", {"-c", "sleep 0.2; " + self}), 0);
    KV_WAIT_FOR(told > 0, 10000);
    EXPECT_TRUE(crashed);
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(child.crashed());
    EXPECT_NE(child.exitCode(), 0);
  }
}

// A child program's standard output can go into a file; it runs in the folder given, and a start
// that cannot run says why, whether or not the child is bound to end with the program.
TEST(Process, OutputFileFolderAndFailuresOfBoundAndFreeStarts) {
  QTemporaryDir dir;
  const QString notAProgram = dir.filePath("kein");
  ASSERT_TRUE(testsupport::writeBytes(notAProgram, "kein Programm"));
  ASSERT_TRUE(QFile::setPermissions(notAProgram, QFile::ReadOwner | QFile::ExeOwner));
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "bound" : "free");
    ChildProgram child;
    child.endsWithProgram = bound;
    child.outputFile = dir.filePath("out.txt");
    ASSERT_EQ(child.start("/bin/sh", {"-c", "pwd; echo hallo; echo fehler >&2"}, dir.path(), true), 0);
    ASSERT_TRUE(child.waitForEnd(30000));
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(testsupport::readBytes(dir.filePath("out.txt")), QFile::encodeName(dir.path()) + "\nhallo\n");
    EXPECT_EQ(child.start(notAProgram, {}), ENOEXEC);
    EXPECT_EQ(child.start("/bin/true", {}, dir.filePath("fehlt")), ENOENT);
    EXPECT_FALSE(child.running());
  }
}
