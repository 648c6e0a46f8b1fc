#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "LimitedChild.h"
#include "TestSupport.h"

namespace {
// The program with its windows, its libraries and its fonts; far less than a runaway start.
constexpr int64_t kAddressSpaceMb = 4096;
}  // namespace

// Starts the real program headless and lets it close its main window.
TEST(Program, StartsOffscreenAndExitsCleanlyWhenTheMainWindowCloses) {
  testsupport::FakeHome home;
  const QString exe = QString(KALVORA_TEST_BIN_DIR) + "/kalvora";
  const testsupport::ChildRun r = testsupport::RunChild(
      exe, {},
      testsupport::ChildSetup()
          .withEnv({"QT_QPA_PLATFORM=offscreen", "KALVORA_CLOSE_AFTER_MS=300"})
          .withAddressSpaceMb(kAddressSpaceMb));
  EXPECT_TRUE(r.succeeded()) << r.why();
}

// The program started on a program folder of its own creates its folders in the home folder.
TEST(Program, StartsOnATemporaryProgramFolder) {
  testsupport::FakeHome home;
  testsupport::TempFolder app;
  for (const char* f : {"Generator.ini", "Language.ini", "Effects.ini"})
    ASSERT_TRUE(QFile::copy(QString(KALVORA_SOURCE_DIR) + "/data/" + f, app.path() + "/" + f));
  // The player the build puts into the program folder: without it the start says it is missing.
  ASSERT_TRUE(QDir().mkpath(app.path() + "/diashow"));
  ASSERT_TRUE(testsupport::writeBytes(app.path() + "/diashow/Slidoplay", "#!/bin/sh\n"));
  const testsupport::ChildRun r = testsupport::RunChild(
      QString(KALVORA_TEST_BIN_DIR) + "/kalvora", {},
      testsupport::ChildSetup()
          .withEnv({"QT_QPA_PLATFORM=offscreen", "KALVORA_CLOSE_AFTER_MS=300", "KALVORA_APPDIR=" + app.path(),
                    "HOME=" + home.path()})
          .withAddressSpaceMb(kAddressSpaceMb));
  EXPECT_TRUE(r.succeeded()) << r.why();
  for (const char* folder : {"/Kalvora/del", "/Kalvora/Archive_0001", "/DVD-Diashow/encoder"})
    EXPECT_TRUE(QFileInfo(home.path() + folder).isDir()) << folder;
  for (const char* folder : {"/thumbs", "/temppic", "/gallery"})
    EXPECT_TRUE(QFileInfo(app.path() + folder).isDir()) << folder;
  EXPECT_TRUE(QFileInfo::exists(home.path() + "/Kalvora/Effects.ini"));
}
