// A test of the sound layer: a program folder of its own, and the sound layer's log lines
// collected as text, one line each.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "platform/sound/sound.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

class SoundLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSoundLog([this](const char* line) {
      std::lock_guard lock(m_mutex);
      m_log += line;
      m_log += '\n';
    });
  }
  void TearDown() override {
    platform::ShutdownAudio();
    platform::SetSoundLog(nullptr);
  }
  std::string LogText() {
    std::lock_guard lock(m_mutex);
    return m_log;
  }
  void ClearLog() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
  }

  TempProgramDir dir_;

 private:
  std::mutex m_mutex;
  std::string m_log;
};

}  // namespace testsupport
