// CMJGame: the general Mahjong table on top of the engine's game object. It keeps the tile areas,
// the turn-clock and claim blocks, the message log and the seat maths; the layers above it draw
// the table and play the variant.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/game_base.h"
#include "mjgame/game_host.h"
#include "mjgame/tile_record.h"
#include "net/client/game_app.h"

class CMJGame : public GameBase, public IMJGame {
 public:
  CMJGame();
  ~CMJGame() override;

  // The application's game data (through the host); null without a host.
  virtual CMJGameData* GetGameData();

  // Logs a request record that succeeded under one of the ids the log keeps (see the .cpp);
  // any other id goes to OnUnloggedGameMessage.
  void RecordGameMessage(std::int32_t id, const void* record) override;
  virtual void OnUnloggedGameMessage(std::int32_t /*id*/, const void* /*record*/) {}

  // Size constants of the variant; these are the general table's.
  virtual std::uint32_t GetRuleFlags() const { return 0; }
  virtual int GetWildRuleSwitch() const { return 1; }
  virtual int GetTileCount() const { return 152; }
  virtual int GetFlowerCount() const { return 0; }
  virtual int GetHandRowCapacity() const { return 18; }
  virtual int GetMaxHandTiles() const { return 14; }

  // Seat maths. Chairs are 0..n-1; view positions: 3 own seat (bottom), 0 next chair, 1 opposite
  // chair, 2 previous chair.
  virtual int NextChair(int chair) const;
  virtual int PrevChair(int chair) const;
  virtual int OppositeChair(int chair) const;
  virtual int ChairToView(int chair) const;
  virtual int ViewToChair(int view) const;
  // The view position that acts after / before v (view 1 is skipped at a 3-player table).
  virtual int NextActingView(int view) const;
  virtual int PrevActingView(int view) const;
  virtual void NeighbourPairA(int view, int* a, int* b) const;
  virtual void NeighbourPairB(int view, int* a, int* b) const;

  virtual int GetTableViewWidth() const;
  virtual int GetTableViewHeight() const;
  // Plays a sound resource through the application (which honours its silence setting).
  virtual void PlaySoundRes(int id, int flags);

  // The own chair (0 without a host).
  int GetOwnChair() const;
  int GetViewKind() const { return m_viewKind; }
  int GetPlayerCount() const { return m_playerCount; }
  void SetPlayerCount(int count) { m_playerCount = count; }
  // True when view position v holds a drawn tile (its record 0 is in use).
  BOOL HasDrawnTile(int view) const;

  // The message log, cleared when a round starts.
  const std::vector<GameMessageLogRecord>& GetMessageLog() const { return m_msgLog; }
  int GetMessageSerial() const { return m_msgSerial; }
  int GetOwnMessageCount() const { return m_ownMsgCount; }
  void ClearMessageLog();

 protected:
  // Zeroes every tile area and the blocks kept with them.
  void ZeroAreas();

  MJTileRecord m_wall[MJ_WALL_RECORDS];
  MJTileRecord m_hand[MJ_SEATS][MJ_HAND_ROW_RECORDS];
  MJTileRecord m_discard[MJ_SEATS][MJ_DISCARD_ROW_RECORDS];
  MJTileRecord m_flower[MJ_SEATS][MJ_FLOWER_ROW_RECORDS];
  MJTileRecord m_outTile[MJ_OUT_TILE_RECORDS];
  // The own-tile drag state.
  std::int32_t m_dragBlock[18];
  TurnClockBlock m_clock;
  std::int32_t m_claimBlock[441];
  std::int32_t m_msgSerial = 0;
  std::int32_t m_ownMsgCount = 0;
  std::vector<GameMessageLogRecord> m_msgLog;
  // 1 for the general table, 2 for the entity-drawn table; the frame picks its view by it.
  std::int32_t m_viewKind = 1;
  std::int32_t m_waitingDecision = 0;
  UINT_PTR m_timer10 = 0;
  UINT_PTR m_timer11 = 0;
  std::int32_t m_playerCount = 4;
  std::int32_t m_seatCount2 = 4;
  std::int32_t m_word1 = 1;
};
