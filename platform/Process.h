#pragma once
// Starting programs: detached (the shell's "open" of a program), or started and waited for
// while the user interface keeps processing its events. A start that fails says why, as the
// system's error number (ENOENT: no such program, EACCES: not runnable, ENOMEM or EAGAIN: no
// memory or no process left), for a message in the program's language.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kalvora {

// Starts program detached; false when it could not be started, and then *error (when given)
// holds the reason.
bool StartProgram(const QString& program, const QStringList& args = {},
                  const QString& workingFolder = QString(), int* error = nullptr);

struct ProgramResult {
  bool started = false;
  int startError = 0;  // why it was not started
  bool crashed = false;
  bool timedOut = false;
  bool stopped = false;  // ended because `stop` said so
  int exitCode = -1;
};

// Starts program and waits for its end without blocking the event loop (no busy waiting).
// timeoutMs < 0 waits as long as it takes; on timeout the program is killed, and so it is as
// soon as stop (asked now and then while waiting) returns true. Its standard output goes
// nowhere; its error output is the caller's.
ProgramResult RunProgramAndWait(const QString& program, const QStringList& args = {},
                                const QString& workingFolder = QString(), int timeoutMs = -1,
                                const std::function<bool()>& stop = {});

// A program started and owned by the caller: it can be signalled, stopped and waited for, and
// says when it ends (from the event loop). Its standard output goes nowhere, or to outputFile.
class ChildProgram {
 public:
  ChildProgram();
  ~ChildProgram();  // a program still running is killed
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // 0 when it started, else the reason (as StartProgram's error). quietErrors sends its error
  // output nowhere too.
  int start(const QString& program, const QStringList& args, const QString& workingFolder = QString(),
            bool quietErrors = false);
  // Set before start: the system kills the program when the thread that started it ends, even
  // when this program is killed outright and no destructor runs (music that must not outlive
  // the show). Only for a start from a thread that outlives the program started.
  bool endsWithProgram = false;
  // Set before start: the program's standard output goes into this file (made or emptied),
  // not nowhere.
  QString outputFile;
  // Set before start: the program's error output goes into this file (made or emptied), for a
  // caller that tells the user why it failed.
  QString errorFile;
  bool running() const;
  qint64 pid() const;  // 0 when none was started
  void signal(int sig);
  // Ends it: SIGTERM, after graceMs SIGKILL; true when it has ended.
  bool stop(int graceMs);
  // Called once when the program has ended by itself, with its exit code (-1 after a crash).
  // It must not delete this object there and then (a deferred delete is fine).
  std::function<void(int exitCode, bool crashed)> finished;
  // Waits for the end with the event loop running: false when timeoutMs (>= 0) passed first, or
  // when stop (asked now and then) said so.
  bool waitForEnd(int timeoutMs, const std::function<bool()>& stop = {});
  int exitCode() const { return exitCode_; }
  bool crashed() const { return crashed_; }

 private:
  void reap(int options) const;
  struct Watch;
  std::unique_ptr<Watch> watch_;
  long pid_ = 0;
  // Collected when someone looks: running() is a look too.
  mutable bool ended_ = true;
  mutable int exitCode_ = -1;
  mutable bool crashed_ = false;
};

// Hook for tests: when set, StartProgram calls it instead of starting anything (a false result
// stands for a program that is missing).
using StartProgramHook = bool (*)(const QString& program, const QStringList& args,
                                  const QString& workingFolder);
void SetStartProgramHook(StartProgramHook hook);

}  // namespace kalvora
