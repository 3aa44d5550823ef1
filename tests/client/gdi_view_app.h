// The GDI table view's test application: a plain general table of the test's own class as the
// application's game, its role set by the test, and the application's host with its sounds,
// timers, requests and results written down.
#pragma once

#include <string>
#include <vector>

#include "client/qubo_app.h"
#include "mjgame/mj_game.h"
#include "net/client/game_ids.h"

namespace gditest {

using Calls = std::vector<std::string>;

template <typename Game>
class GdiApp : public CQuboApp {
 public:
  CMJGame* GetMJGame() override { return &game; }
  // The chair (user 1001 + chair), whether only looking on and whether a round runs.
  void SetRole(int chair, bool lookOn, bool running = false) {
    m_launch.chair = chair;
    m_launch.userId = 1001 + chair;
    m_launch.lookOn = lookOn ? 1 : 0;
    m_launch.gameRunning = running ? 1 : 0;
  }
  Game game;
};

// Chair c's player is "玩家c", its label "南风c".
class RecordingHost : public CQuboGameHost {
 public:
  explicit RecordingHost(CQuboApp& app) : CQuboGameHost(app) { SetMJGameHost(this); }
  ~RecordingHost() override { SetMJGameHost(nullptr); }
  void PlaySoundRes(int id, int flags) override {
    calls.push_back("sound " + std::to_string(id) + " " + std::to_string(flags));
  }
  UINT_PTR SetGameTimer(UINT_PTR id, UINT ms) override {
    calls.push_back("timer " + std::to_string(id) + " " + std::to_string(ms));
    return CQuboGameHost::SetGameTimer(id, ms);
  }
  BOOL KillGameTimer(UINT_PTR id) override {
    calls.push_back("kill " + std::to_string(id));
    return CQuboGameHost::KillGameTimer(id);
  }
  void AskLookOn() override { calls.push_back("request " + std::to_string(REQ_ASK_LOOKON)); }
  void ShowResult() override { calls.push_back("ShowResult"); }
  void AddRoundScore(int chair, std::int32_t) override {
    calls.push_back("AddRoundScore " + std::to_string(chair));
  }
  std::string GetChairPlayerName(int chair) const override { return "玩家" + std::to_string(chair); }
  std::string GetChairPlayerLabel(int chair) const override { return "南风" + std::to_string(chair); }
  Calls calls;
};

}  // namespace gditest
