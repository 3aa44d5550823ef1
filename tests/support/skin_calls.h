// The skin library's calls as a test sees them: the first use installs a hook that keeps every call
// in order, for the rest of the test program (the program itself keeps none).
#pragma once

#include <mutex>
#include <vector>

#include "platform/skin/skin.h"

namespace testsupport {

struct SkinCallRecorder {
  SkinCallRecorder() { Install(); }
  // Installs the recorder again after a test put a hook of its own.
  void Install() {
    platform::SetSkinCallHook([this](const platform::SkinCall& call) {
      std::lock_guard<std::mutex> guard(lock);
      calls.push_back(call);
    });
  }
  std::mutex lock;
  std::vector<platform::SkinCall> calls;
};

inline SkinCallRecorder& SkinCalls() {
  static SkinCallRecorder recorder;
  return recorder;
}

// The calls since the last clear (or since the recorder was installed).
inline std::vector<platform::SkinCall> SkinCallLog() {
  SkinCallRecorder& r = SkinCalls();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.calls;
}

inline void ClearSkinCallLog() {
  SkinCallRecorder& r = SkinCalls();
  std::lock_guard<std::mutex> guard(r.lock);
  r.calls.clear();
}

}  // namespace testsupport
