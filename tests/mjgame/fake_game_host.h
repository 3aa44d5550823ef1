// A game host for the tests: every answer is a public field the test sets.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mjgame/game_host.h"

class FakeGameHost : public CMJGameHost {
 public:
  FakeGameHost() { SetMJGameHost(this); }
  ~FakeGameHost() override { SetMJGameHost(nullptr); }
  FakeGameHost(const FakeGameHost&) = delete;
  FakeGameHost& operator=(const FakeGameHost&) = delete;

  std::int32_t GetChairId() const override { return chair; }
  BOOL IsLookOn() const override { return lookOn; }
  BOOL IsSmallScreen() const override { return smallScreen; }
  const char* GetGameIniPath() const override { return iniPath.c_str(); }
  BOOL IsSilent() const override { return silent; }
  std::int32_t GetRoomOptionWord() const override { return roomOptions; }
  HWND GetTableViewWindow() const override { return tableView; }
  UINT_PTR GetClockTimerId() const override { return clockTimerId; }
  int GetTableViewWidth() const override { return viewWidth; }
  int GetTableViewHeight() const override { return viewHeight; }
  void PlaySoundRes(int id, int flags) override { sounds.emplace_back(id, flags); }
  CMJGameData* GetGameData() override { return gameData; }

  std::int32_t chair = 0;
  BOOL lookOn = FALSE;
  BOOL smallScreen = FALSE;
  std::string iniPath;
  BOOL silent = FALSE;
  std::int32_t roomOptions = 0;
  HWND tableView = nullptr;
  UINT_PTR clockTimerId = 0;
  int viewWidth = 1024;
  int viewHeight = 738;
  std::vector<std::pair<int, int>> sounds;
  CMJGameData* gameData = nullptr;
};
