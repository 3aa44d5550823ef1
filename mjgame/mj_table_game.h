// CMJTableGame: the table drawn with engine entities and controls. This layer owns the images,
// the tile controls, the system and operation bars, the sounds and the round-running flag.
#pragma once

#include <cstdint>
#include <string>

#include "mjgame/mj_game.h"

class CMJTableGame : public CMJGame {
 public:
  CMJTableGame();
  ~CMJTableGame() override;

  // The record of an area (MJAreaKind) at a seat and index; null for an unknown kind, a seat
  // outside 0-3 or an index outside the area. The wall ignores the seat, the out-tiles the index.
  virtual MJTileRecord* GetTileRecord(int kind, int seat, int index);

  // The voice folder of a seat (ends in a separator); empty until the seat voices are known.
  virtual void GetSoundFolder(std::string& out, int seat);

  // The round-running flag.
  void MarkRoundStarted() { m_roundStarted = 1; }
  void MarkRoundEnded() { m_roundStarted = 0; }
  int SetRoundStarted(int v) { return m_roundStarted = v; }
  int IsRoundStarted() const { return m_roundStarted; }

  // Engine shutdown: keeps the skin style and the music flag in the game ini.
  void OnDestroy() override;

  int GetSkinStyle() const { return m_skinStyle; }
  void SetSkinStyle(int style) { m_skinStyle = style; }
  int IsMusicOn() const { return m_musicOn; }
  void SetMusicOn(int on) { m_musicOn = on; }

 protected:
  std::int32_t m_imageTable[51] = {};
  std::int32_t m_roundStarted = 0;
  std::int32_t m_skinStyle = 0;
  std::int32_t m_musicOn = 0;
  std::int32_t m_modeWord = 0;
  std::int32_t m_flagWord = 0;
  // 3 = automatic play on, 0 = off.
  std::int32_t m_autoPlay = 0;
};
