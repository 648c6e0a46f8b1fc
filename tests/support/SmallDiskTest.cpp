// A small disk that cannot be mounted: CI, which runs as root, fails the test with the reason;
// elsewhere the reason is there for the test's skip.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QByteArray>

#include "SmallDisk.h"

namespace {
// Its folder cannot be made: nothing can be mounted there, also for root.
const char kNoPlace[] = "/proc/kalvora-keine-platte";

// CI as given for the life of the object.
class CiSetting {
 public:
  explicit CiSetting(const char* value) : had_(qEnvironmentVariableIsSet("CI")), old_(qgetenv("CI")) {
    qputenv("CI", value);
  }
  ~CiSetting() {
    if (had_) qputenv("CI", old_);
    else qunsetenv("CI");
  }

 private:
  bool had_;
  QByteArray old_;
};
}  // namespace

TEST(SmallDisk, ADiskThatCannotBeMountedFailsInCiWithTheReason) {
  CiSetting ci("true");
  EXPECT_NONFATAL_FAILURE(testsupport::SmallDisk(std::string(kNoPlace)), "no small file system can be mounted on "
                                                                         "/proc/kalvora-keine-platte");
  EXPECT_NONFATAL_FAILURE(testsupport::BindMount("/tmp", kNoPlace), "cannot be mounted on /proc/kalvora-keine-platte");
}

TEST(SmallDisk, OutsideCiADiskThatCannotBeMountedOnlyGivesItsReason) {
  CiSetting ci("");
  testsupport::SmallDisk disk{std::string(kNoPlace)};
  EXPECT_FALSE(disk.mounted());
  EXPECT_NE(disk.reason().find(kNoPlace), std::string::npos) << disk.reason();
  testsupport::BindMount bind("/tmp", kNoPlace);
  EXPECT_FALSE(bind.ok());
}
