// A display for tests of windows that live on another thread: the memory display, which also keeps
// a copy of each window's picture as it was presented (taken on the thread that painted it, so the
// test never reads pixels being drawn) and wakes waiters at every present and every show or hide.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/display/display.h"

namespace clienttest {

class RecordingDisplay : public platform::DisplayBackend {
 public:
  // What the display saw of one window: its last presented picture, how often it was presented
  // and whether it is shown.
  struct Record {
    platform::Surface frame;
    int presents = 0;
    bool shown = false;
  };

  RecordingDisplay() : m_inner(platform::CreateDisplayBackend("memory")) {}

  const char* Name() const override { return "recording"; }
  std::unique_ptr<platform::DisplayWindow> CreateWindow(int x, int y, int width, int height,
                                                        const platform::DisplayWindowKind& kind) override {
    auto inner = m_inner->CreateWindow(x, y, width, height, kind);
    return inner ? std::make_unique<Window>(this, std::move(inner)) : nullptr;
  }
  SIZE GetScreenSize() const override { return m_inner->GetScreenSize(); }
  int GetDpi() const override { return m_inner->GetDpi(); }

  // The record of the window whose surface that is (platform::GetWindowSurface names it).
  Record Get(const platform::Surface* surface) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_records.find(surface);
    return it == m_records.end() ? Record{} : it->second;
  }
  // Waits until `done` holds for the window's record, looking again at each present and each show
  // or hide; false when it did not within timeoutMs.
  bool WaitFor(const platform::Surface* surface, const std::function<bool(const Record&)>& done,
               DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return done(m_records[surface]); });
  }

 private:
  class Window : public platform::DisplayWindow {
   public:
    Window(RecordingDisplay* owner, std::unique_ptr<platform::DisplayWindow> inner)
        : m_owner(owner), m_inner(std::move(inner)) {}
    // A later window may get the same surface address: it starts with a fresh record.
    ~Window() override { m_owner->Forget(&GetSurface()); }
    platform::Surface& GetSurface() override { return m_inner->GetSurface(); }
    void SetSize(int width, int height) override { m_inner->SetSize(width, height); }
    void SetPosition(int x, int y) override { m_inner->SetPosition(x, y); }
    void SetVisible(bool visible) override {
      m_inner->SetVisible(visible);
      m_owner->Update(&GetSurface(), [&](Record& r) { r.shown = visible; });
    }
    void SetShowState(ShowState state) override { m_inner->SetShowState(state); }
    void SetTitle(const std::string& title) override { m_inner->SetTitle(title); }
    void SetInputSink(platform::DisplayInputSink sink) override { m_inner->SetInputSink(std::move(sink)); }
    void Inject(const platform::DisplayInput& input) override { m_inner->Inject(input); }
    void FollowSize(int width, int height) override { m_inner->FollowSize(width, height); }
    void Present(const RECT* rects, int count) override {
      m_inner->Present(rects, count);
      m_owner->Update(&GetSurface(), [&](Record& r) {
        r.frame = GetSurface();
        ++r.presents;
      });
    }
    int PresentCount() const override { return m_inner->PresentCount(); }

   private:
    RecordingDisplay* m_owner;
    std::unique_ptr<platform::DisplayWindow> m_inner;
  };

  void Update(const platform::Surface* surface, const std::function<void(Record&)>& change) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      change(m_records[surface]);
    }
    m_changed.notify_all();
  }

  void Forget(const platform::Surface* surface) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_records.erase(surface);
  }

  std::unique_ptr<platform::DisplayBackend> m_inner;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<const platform::Surface*, Record> m_records;
};

}  // namespace clienttest
