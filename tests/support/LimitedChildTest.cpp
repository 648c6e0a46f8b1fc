// The one way a test runs a child: what it reads, what it writes, how it ended, and a child that
// cannot run failing the test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>

#include "LimitedChild.h"
#include "TestSupport.h"

using testsupport::ChildRun;
using testsupport::ChildSetup;
using testsupport::LimitedChild;
using testsupport::RunChild;

TEST(LimitedChild, ItReadsTheBytesGivenAndItsOutputAndLogAreKeptApart) {
  const struct {
    const char* script;
    QByteArray input, output, log;
    int exitCode;
  } cases[] = {
      {"cat", QByteArray("eins\nzwei\0drei", 14), QByteArray("eins\nzwei\0drei", 14), "", 0},
      // No bytes given: end of file at once, never the test's own input.
      {"cat; echo fertig", "", "fertig\n", "", 0},
      {"echo aus; echo Fehler >&2; exit 3", "", "aus\n", "Fehler\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // A program named without a folder is found on the PATH.
    const ChildRun r = RunChild("sh", {"-c", c.script}, ChildSetup().withDeadlineSeconds(60).withInput(c.input));
    EXPECT_TRUE(r.exited) << r.why();
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.succeeded(), c.exitCode == 0);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.log, c.log);
  }
}

TEST(LimitedChild, AWatchedChildShowsItsOutputWhileItRunsAndEndsWhenStopped) {
  LimitedChild child("sh", {"-c", "echo bereit; exec sleep 600"}, ChildSetup().withDeadlineSeconds(60));
  KV_WAIT_FOR(child.output() == "bereit\n" || !child.running(), 60000);
  ASSERT_TRUE(child.running()) << child.log().constData();
  const ChildRun r = child.stop(SIGTERM, 30);
  EXPECT_FALSE(child.running());
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_FALSE(r.killedAtDeadline);
  EXPECT_EQ(r.output, "bereit\n");
}

TEST(LimitedChild, AProgramThatCannotStartFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(RunChild("kalvora-kein-solches-programm", {}), "could not start its program");
  EXPECT_NONFATAL_FAILURE(RunChild("/bin/true", {}, ChildSetup().withWorkDir("/kalvora/kein/solcher/ordner")),
                          "could not start its program");
}
