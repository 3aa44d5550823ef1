// What the tests of the Mahjong rule tables set by hand, for any table of the family: the round's
// dice, wall and wild positions, mode, draws and scores, melds, and tiles given from the wall.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace mjtest {

template <class Table>
class RuleTableAccess : public Table {
 public:
  using Table::Table;

  void SetDice(int a, int b, int c = 0, int d = 0) { this->m_dice = {a, b, c, d}; }
  void SetWallPosition(int p) { this->m_wallPosition = p; }
  void SetWild(int position, int tile) {
    this->m_wildPosition = position;
    this->m_wildTile = tile;
  }
  void SetMode(int mode) { this->m_mode = mode; }
  void SetTilesDrawn(int chair, int n) { this->m_tilesDrawn[chair] = n; }
  void SetWinScore(int chair, int score) { this->m_winScore[chair] = score; }
  void SetReplacementRun(int n) { this->m_replacementRun = n; }
  template <class List>
  void AddMeld(int chair, List list, std::vector<int> tiles, int from) {
    tiles.resize(4, -1);
    this->AppendMeld(chair, list, tiles[0], tiles[1], tiles[2], tiles[3], from);
  }
  // The wall holds the ids 0..T-1 in order, all in the wall.
  void IdentityWall() {
    this->m_wall.clear();
    std::vector<std::int32_t> ids;
    for (int i = 0; i < this->m_tileCount; ++i) ids.push_back(i);
    this->BuildWall(ids);
  }
  // Puts a wall tile into the chair's hand.
  void Give(int chair, int tile) {
    const int p = this->FindWallPos(tile);
    ASSERT_GE(p, 0) << tile;
    this->m_wall[static_cast<std::size_t>(p)].state = TILE_STATE_HELD;
    this->m_wall[static_cast<std::size_t>(p)].holder = chair;
    this->IncKindCount(chair, p);
  }
};

}  // namespace mjtest
