// The network log of a test: written into a temporary program folder at a fixed time, so its
// lines can be read back and compared whole.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include "platform/base/clock.h"

#include "net/base/zfk_log.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

// Logs as "Net" at 2026-12-10 05:04:03: every line starts "2026/12/10  05:04:03  ".
class NetLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.SetLocalTime(2026, 12, 10, 5, 4, 3);
    ZfkLogInit("Net", ZFK_LOG_DEFAULT_FLAGS);
  }
  std::string LogText() { return dir_.Read("Net20261210.log"); }

  TempProgramDir dir_;
  platform::FakeClock clock_;
  platform::ScopedTimeSource time_{&clock_};
};

}  // namespace testsupport
