// CQuboGame: the variant this client plays, the only game class ever built. It answers the
// variant's constants, installs its rule hooks and keeps the seat-left flags and timer 9.
#pragma once

#include <cstdint>

#include "mjgame/mj_table_game.h"

class CResultDlg;

inline constexpr std::uint32_t QUBO_RULE_FLAGS = 0x10042002;

class CQuboGame : public CMJTableGame {
 public:
  // Built before main with the application: touches no display, font or window.
  CQuboGame();
  ~CQuboGame() override;

  std::uint32_t GetRuleFlags() const override { return QUBO_RULE_FLAGS; }
  int GetTileCount() const override { return 136; }
  int GetFlowerCount() const override { return 8; }
  int GetHandRowCapacity() const override { return 18; }
  int GetMaxHandTiles() const override { return 14; }

  // Whether bit value 8 of the room option word is set.
  BOOL IsRoomOption8() const;
  // Plays the seat's voice folder + file name through the engine's sound object, unless the
  // application is silent or the game is not attached to an engine.
  void PlaySeatSoundFile(int seat, const char* fileName);

  // The round-result dialog, owned by the application, which sets it.
  CResultDlg* GetResultDlg() const { return m_resultDlg; }
  void SetResultDlg(CResultDlg* dlg) { m_resultDlg = dlg; }

  int GetSeatLeft(int view) const { return view >= 0 && view < MJ_SEATS ? m_seatLeft[view] : 0; }

 protected:
  std::int32_t m_seatLeft[MJ_SEATS] = {};
  UINT_PTR m_timer9 = 0;
  std::int32_t m_timer9Latch = 0;
  CResultDlg* m_resultDlg = nullptr;
};
