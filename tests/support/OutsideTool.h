#pragma once
// Outside programs a test compares with (poppler, ffmpeg/ffprobe, vcdimager, Chromium, lame, GNU
// tar, gcab, vips, ...). CI installs scripts/packages.txt, so there a missing tool fails the test;
// elsewhere the check is left out and the reason is printed.
#include <gtest/gtest.h>

namespace testsupport {

// Whether the tests run in CI: the variable CI is set to anything but "", "0", "false", "no" or
// "off" (in any case). scripts/test.sh, which CI runs, sets it.
bool InCi();

// Whether the program is on the PATH (or an absolute path to an executable).
bool HaveTool(const char* tool);

// HaveTool; a missing tool adds a failure in CI and a note elsewhere. For a check inside a test
// that also checks other things.
bool UseTool(const char* tool);

}  // namespace testsupport

// At the start of a test whose every check needs the tool: missing, the test fails in CI and is
// skipped elsewhere.
#define KV_NEED_TOOL(tool)                                                  \
  do {                                                                      \
    if (!testsupport::UseTool(tool)) GTEST_SKIP() << (tool) << " is missing"; \
  } while (0)
