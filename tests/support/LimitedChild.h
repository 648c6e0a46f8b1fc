#pragma once
// A program run by a test in a process of its own, for what only a separate process shows:
// its peak memory (the kernel's count), an address-space limit, its exit, its output (stdout) and
// its log (stderr); its input (stdin) is bytes the test gives, or none. The one way a test runs a
// child, our own programs and outside tools alike: a limit that cannot be set, or a child that
// cannot be made or started, fails the test.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace testsupport {

struct ChildRun {
  bool exited = false;    // ended by itself (not by a signal nor by the deadline)
  int exitCode = -1;
  int signal = 0;         // the signal that ended it, 0 when none
  bool killedAtDeadline = false;
  int64_t peakMb = 0;     // the most memory it held
  double seconds = 0;     // for the test's report only, never an assertion
  QByteArray log;         // what it wrote to stderr
  QByteArray output;      // what it wrote to stdout

  // Ended by itself with exit code 0.
  bool succeeded() const { return exited && exitCode == 0; }
  // How it ended and its log, for a failure message.
  std::string why() const;
};

// What a child gets besides its program and arguments; every field may be left out:
// ChildSetup().withEnv({"LANG=C"}).withInput(bytes).
struct ChildSetup {
  QStringList env;             // "NAME=value" entries added to the test's environment
  int64_t addressSpaceMb = 0;  // > 0: its address space is limited to that (see RunChild)
  int deadlineSeconds = 180;   // a safety net: a child still running then is killed
  QString workDir;             // where it starts; empty: where the test runs
  QByteArray input;            // its stdin, then end of file (empty: end of file at once)

  ChildSetup& withEnv(const QStringList& v) { env = v; return *this; }
  ChildSetup& withAddressSpaceMb(int64_t v) { addressSpaceMb = v; return *this; }
  ChildSetup& withDeadlineSeconds(int v) { deadlineSeconds = v; return *this; }
  ChildSetup& withWorkDir(const QString& v) { workDir = v; return *this; }
  ChildSetup& withInput(const QByteArray& v) { input = v; return *this; }
};

// Runs program with args to its end. A program named without a folder is looked for on the PATH.
// addressSpaceMb > 0 limits the child's address space (not in a sanitizer build, whose shadow
// memory needs far more; the peak still tells there).
ChildRun RunChild(const QString& program, const QStringList& args, const ChildSetup& setup);
// The same with the setup's first fields in order.
ChildRun RunChild(const QString& program, const QStringList& args, const QStringList& env = {},
                  int64_t addressSpaceMb = 0, int deadlineSeconds = 180, const QString& workDir = {});

// A program started as RunChild starts it that runs on while the test watches it (its screen,
// its children, its output and log) or signals it; wait() then gives what RunChild gives. A child
// still running when the object goes is killed and collected.
class LimitedChild {
 public:
  LimitedChild(const QString& program, const QStringList& args, const ChildSetup& setup);
  LimitedChild(const QString& program, const QStringList& args, const QStringList& env = {},
               int64_t addressSpaceMb = 0, int deadlineSeconds = 180, const QString& workDir = {});
  ~LimitedChild();
  LimitedChild(const LimitedChild&) = delete;
  LimitedChild& operator=(const LimitedChild&) = delete;

  pid_t pid() const { return pid_; }
  // Not ended yet (an ended child stays to be collected by wait()).
  bool running() const;
  // Sends sig to the child while it has not been collected; false when it could not.
  bool signal(int sig) const;
  // What it wrote to stderr so far.
  QByteArray log() const;
  // What it wrote to stdout so far.
  QByteArray output() const;
  // Waits until it ends, killing it at the deadline (counted from its start).
  ChildRun wait();
  // Sends sig, then waits up to graceSeconds for it to end; a child still running then is killed.
  ChildRun stop(int sig, int graceSeconds);

 private:
  std::unique_ptr<QTemporaryFile> logFile_, outFile_, inFile_;
  QElapsedTimer clock_;
  int deadlineSeconds_;
  pid_t pid_ = -1;
  bool waited_ = false;
  ChildRun run_;
};

// Runs body in a copy of this process (fork, no new program) and ends the copy with body's
// return value as its exit code. addressSpaceMb > 0 limits the copy's address space to that many
// MB in all (a sanitizer build too: the copy keeps the shadow memory it already has); see
// VirtualSizeMb for a limit above what the test holds. body must not use the test's assertions.
ChildRun RunInChild(const std::function<int()>& body, int64_t addressSpaceMb = 0, int deadlineSeconds = 180);

// The tests a child test program ran to their end ("Suite.Name"), read from the report it wrote
// with --gtest_output=xml:<report>: a filter that matches nothing, or a test that skips, is none.
QStringList CompletedTests(const QString& report);

// This process's virtual size in MB (the kernel's VmSize), -1 when unknown.
int64_t VirtualSizeMb();

// This process's resident memory in MB (the kernel's VmRSS), -1 when unknown: where a forked
// child's peak starts.
int64_t ResidentSizeMb();

}  // namespace testsupport
