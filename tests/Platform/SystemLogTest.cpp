/*
 * Checks that an installed log receives writes until it is removed, after which systemLog still
 * returns a usable log.
 */
#include <gtest/gtest.h>

#include "Platform/SystemLog.h"
#include "tests/Common/Utilities/TestEnvironment.h"

namespace {

TEST(SystemLogTest, InstalledLogReceivesWritesUntilRemoved) {
  auto recording = std::make_shared<vx::test::RecordingSystemLog>();
  vx::platform::setSystemLog(recording);
  vx::platform::systemLog()->write(vx::platform::SystemLogType::error, "to the recorder");
  vx::platform::setSystemLog(nullptr);

  const auto syslog = vx::platform::systemLog();
  EXPECT_NE(syslog, recording);
  // The percent signs must be written as plain text: used as a format string, they would read
  // arguments that nobody passed.
  EXPECT_NO_THROW(syslog->write(vx::platform::SystemLogType::debug, "to syslog %s %n"));
  ASSERT_EQ(recording->entries().size(), 1u);
  EXPECT_EQ(recording->entries().front().message, "to the recorder");
}

}  // namespace
