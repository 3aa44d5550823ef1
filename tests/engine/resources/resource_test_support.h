// The fixture of the resource manager's tests: a temporary program folder that is also the
// resource folder, a fixed clock for the day log, the one manager emptied before and after each
// test, message boxes answered and counted, and the fatal road's exit caught.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/resources/resource_manager.h"
#include "platform/base/clock.h"
#include "platform/window/window.h"
#include "tests/support/temp_dir.h"

namespace restest {

class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_.SetLocalTime(2026, 12, 12, 9, 30, 0);
    Empty();
    rm.SetResourceDir(dir_.Path().c_str());
    platform::SetMessageBoxHandler([this](const platform::MessageBoxCall& call) {
      boxes.push_back(call.text);
      return IDOK;
    });
    ResourceManager::SetFatalExit([this](int code) { exitCodes.push_back(code); });
  }
  void TearDown() override {
    Empty();
    ResourceManager::SetFatalExit(nullptr);
    platform::SetMessageBoxHandler(nullptr);
  }
  void Empty() {
    while (rm.RefCount() > 0) rm.ReleaseAll();
    rm.ReleaseAll();
  }
  std::string Log() { return dir_.Read("Game20261212.log"); }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    dir_.Write(name, std::string(bytes.begin(), bytes.end()));
  }

  ResourceManager& rm = ResourceManager::Instance();
  testsupport::TempProgramDir dir_;
  platform::FakeClock clock_;
  platform::ScopedTimeSource time_{&clock_};
  std::vector<std::string> boxes;
  std::vector<int> exitCodes;
};

}  // namespace restest
