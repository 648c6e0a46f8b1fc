#pragma once
// A program run by a test in a process of its own, for what only a separate process shows:
// its peak memory (the kernel's count), an address-space limit, its exit and its log (stderr).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace testsupport {

struct ChildRun {
  bool exited = false;    // ended by itself (not by a signal nor by the deadline)
  int exitCode = -1;
  int signal = 0;         // the signal that ended it, 0 when none
  bool killedAtDeadline = false;
  int64_t peakMb = 0;     // the most memory it held
  double seconds = 0;     // for the test's report only, never an assertion
  QByteArray log;         // what it wrote to stderr
};

// Runs program with args; env entries ("NAME=value") are added to the test's environment.
// addressSpaceMb > 0 limits the child's address space (not in a sanitizer build, whose shadow
// memory needs far more; the peak still tells there). The deadline is a safety net: a child
// still running then is killed.
ChildRun RunChild(const QString& program, const QStringList& args, const QStringList& env = {},
                  int64_t addressSpaceMb = 0, int deadlineSeconds = 180, const QString& workDir = {});

}  // namespace testsupport
