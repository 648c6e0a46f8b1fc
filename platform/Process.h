#pragma once
// Starting programs: detached (the shell's "open" of a program), or started and waited for
// while the user interface keeps processing its events. A start that fails says why, as the
// system's error number (ENOENT: no such program, EACCES: not runnable, ENOMEM or EAGAIN: no
// memory or no process left), for a message in the program's language.
#include <QString>
#include <QStringList>
#include <functional>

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

// Hook for tests: when set, StartProgram calls it instead of starting anything (a false result
// stands for a program that is missing).
using StartProgramHook = bool (*)(const QString& program, const QStringList& args,
                                  const QString& workingFolder);
void SetStartProgramHook(StartProgramHook hook);

}  // namespace kalvora
