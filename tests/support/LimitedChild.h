#pragma once
// A program run by a test in a process of its own, for what only a separate process shows:
// its peak memory (the kernel's count), an address-space limit, its exit and its log (stderr).
// The one way a test runs a child: a limit that cannot be set, or a child that cannot be made,
// fails the test.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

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
