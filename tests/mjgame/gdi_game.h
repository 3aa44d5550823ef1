// The general game class as the GDI table tests use it: its records open to the test, the flower
// count a test sets, and a 796 x 632 table view answered by the fake host.
#pragma once

#include "mjgame/mj_game.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/mjgame/kept_game_data.h"

namespace mjtest {

class GdiGame : public CMJGame {
 public:
  MJTileRecord& Wall(int i) { return m_wall[i]; }
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  MJTileRecord& Discard(int v, int i) { return m_discard[v][i]; }
  MJTileRecord& Flower(int v, int i) { return m_flower[v][i]; }
  MJTileRecord& OutTile(int v) { return m_outTile[v]; }
  std::int32_t* ClockWords() { return m_clock.words; }
  int flowers = 0;
  int GetFlowerCount() const override { return flowers; }
};

// A host with the table view's size and game data without a wild indicator.
struct GdiTableSetup {
  GdiTableSetup() {
    host.viewWidth = 796;
    host.viewHeight = 632;
    host.chair = 0;
    host.gameData = &data;
    data.start[33] = data.start[36] = -1;  // no wild indicator
    data.start[34] = data.start[35] = -1;  // no wild tiles
  }
  FakeGameHost host;
  KeptGameData data;
};

}  // namespace mjtest
