// Shared pieces of the engine spine's tests: a program folder and a fake clock for the day
// log, an engine object that records its events, and a game object that records the calls it
// gets, in order, with results a test sets.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine_core.h"
#include "engine/core/game_base.h"
#include "platform/base/clock.h"
#include "tests/support/temp_dir.h"

namespace enginetest {

class LoggedTest : public ::testing::Test {
 protected:
  LoggedTest() { m_clock.SetLocalTime(2026, 3, 4, 10, 0, 0); }
  // The messages written to the day log so far, without their time stamps.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    std::istringstream in(m_dir.Read("Game20260304.log"));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t at = line.find("      ", 21);
      out.push_back(at == std::string::npos ? line : line.substr(at + 6));
    }
    return out;
  }

  testsupport::TempProgramDir m_dir;
  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_time{&m_clock};
};

// An engine object that keeps the events it gets; onEvent runs inside the delivery.
class RecordingObject : public EngineObject {
 public:
  explicit RecordingObject(std::vector<std::string>* journal = nullptr, int* deleted = nullptr)
      : m_journal(journal), m_deleted(deleted) {}
  ~RecordingObject() override {
    if (m_deleted) ++*m_deleted;
  }
  int OnEvent(ControlEvent* event) override {
    events.push_back(event->code);
    if (m_journal) m_journal->push_back("event " + std::to_string(event->code));
    // The callback may delete this object: nothing of it is touched afterwards.
    const int result = answer;
    if (auto callback = onEvent) callback(event);
    return result;
  }
  void Release() override {
    if (m_journal) m_journal->push_back("release");
  }

  std::vector<UINT> events;
  int answer = 1;
  std::function<void(ControlEvent*)> onEvent;

 private:
  std::vector<std::string>* m_journal;
  int* m_deleted;
};

// A game object that writes every call it gets to calls, in order.
class RecordingGame : public GameBase {
 public:
  using GameBase::SetEdgeScrollSpeed;
  using GameBase::SetFixedLogicalSize;

  int OnAttach() override {
    calls.push_back("OnAttach");
    return attachResult;
  }
  int InitScreenParams() override {
    calls.push_back("InitScreenParams");
    GameBase::InitScreenParams();
    if (fixedWidth) SetFixedLogicalSize(1, fixedWidth, fixedHeight);
    return 0;
  }
  void OnBeforeInit() override { calls.push_back("OnBeforeInit"); }
  void OnScreenReady() override { calls.push_back("OnScreenReady"); }
  void LoadResources() override { calls.push_back("LoadResources"); }
  void InitGameData() override { calls.push_back("InitGameData"); }
  void OnGameBegin() override { calls.push_back("OnGameBegin"); }
  void OnTimer(UINT_PTR id) override {
    calls.push_back("OnTimer " + std::to_string(id));
    if (onTimer) onTimer(id);
  }
  int OnCommand(UINT command, void* arg, UINT target) override {
    calls.push_back("OnCommand " + std::to_string(command));
    commandArgs.push_back(arg);
    if (onCommand) onCommand(command, arg);
    return commandResult;
  }
  void OnDestroy() override { calls.push_back("OnDestroy"); }
  void OnResized() override { calls.push_back("OnResized"); }
  void OnFrame() override { calls.push_back("OnFrame"); }
  bool HasFrameWork() override { return frameWork; }
  int OnDrawMessageBox(const EngineMessageBox& box) override {
    calls.push_back("OnDrawMessageBox");
    boxes.push_back(box);
    return drawBoxes ? GameBase::OnDrawMessageBox(box) : 0;
  }
  void OnMouseEnter() override { calls.push_back("OnMouseEnter"); }
  void OnMouseLeave() override {
    calls.push_back("OnMouseLeave");
    GameBase::OnMouseLeave();
  }
  void OnMouseTick(UINT_PTR id) override {
    calls.push_back("OnMouseTick");
    GameBase::OnMouseTick(id);
  }
  void OnHiddenCommand() override { calls.push_back("OnHiddenCommand"); }
  int OnUserCallback(void* arg) override {
    calls.push_back("OnUserCallback");
    return userCallbackResult;
  }
  int OnUserSignal() override {
    calls.push_back("OnUserSignal");
    return 0;
  }
  void OnDrawDebugOverlay() override { calls.push_back("OnDrawDebugOverlay"); }

  // How many of calls are name.
  int Count(const std::string& name) const {
    int n = 0;
    for (const std::string& c : calls) n += c == name;
    return n;
  }

  std::vector<std::string> calls;
  std::vector<void*> commandArgs;
  std::vector<EngineMessageBox> boxes;
  int attachResult = 1;
  int commandResult = 1;
  int userCallbackResult = 0;
  int fixedWidth = 0, fixedHeight = 0;
  bool drawBoxes = false;  // message boxes drawn by the engine's own OnDrawMessageBox
  std::function<void(UINT, void*)> onCommand;
  std::function<void(UINT_PTR)> onTimer;
  bool frameWork = false;  // what HasFrameWork answers
};

}  // namespace enginetest
