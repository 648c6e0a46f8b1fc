/*
 * Decides whether a test may use an outside program: one found on the PATH is used. A missing one
 * fails the test in CI; elsewhere a note goes to stderr.
 */
#include "OutsideTool.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <cstdio>

namespace testsupport {

bool InCi() {
  const QByteArray ci = qgetenv("CI").trimmed().toLower();
  // For example, CI=" Off " is trimmed and lowercased to "off", which counts as not CI.
  return !ci.isEmpty() && ci != "0" && ci != "false" && ci != "no" && ci != "off";
}

bool HaveTool(const char* tool) {
  return !QStandardPaths::findExecutable(QString::fromLocal8Bit(tool)).isEmpty();
}

bool UseTool(const char* tool) {
  if (HaveTool(tool)) return true;
  if (InCi()) ADD_FAILURE() << tool << " is missing (scripts/packages.txt installs it)";
  else std::fprintf(stderr, "%s is not installed: its check is left out\n", tool);
  return false;
}

}  // namespace testsupport
