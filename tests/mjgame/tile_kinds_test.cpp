#include <gtest/gtest.h>

#include <vector>

#include "mjgame/qubo_game.h"
#include "tests/mjgame/fake_game_host.h"
#include "tests/mjgame/kept_game_data.h"

namespace {

// A variant with wild tiles: the codes in wild are wild.
class WildGame : public CQuboGame {
 public:
  std::vector<int> wild;
  int QueryIsWild(int code) override {
    for (int w : wild)
      if (w == code) return 1;
    return 0;
  }
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
};

std::vector<int> Sorted(WildGame& game, const std::vector<int>& codes) {
  MJTileRecord row[MJ_HAND_ROW_RECORDS] = {};
  for (std::size_t i = 0; i < codes.size(); ++i) row[i + 1].nCode = codes[i];
  game.SortHandTiles(row, 1, static_cast<int>(codes.size()));
  std::vector<int> out;
  for (std::size_t i = 0; i < codes.size(); ++i) out.push_back(row[i + 1].nCode);
  EXPECT_EQ(row[0].nCode, 0);  // outside first..last nothing moves
  return out;
}

TEST(TileKinds, SortByDescendingKeyWithWildTilesLast) {
  FakeGameHost host;
  KeptGameData data;
  host.gameData = &data;
  data.start[34] = data.start[35] = -1;
  WildGame game;
  EXPECT_EQ(Sorted(game, {3, 40, 3, 110}), (std::vector<int>{110, 40, 3, 3}));
  // Tiles of one kind keep their order.
  EXPECT_EQ(Sorted(game, {12, 3, 21, 30}), (std::vector<int>{12, 3, 21, 30}));
  game.wild = {50, 40};
  EXPECT_EQ(Sorted(game, {3, 40, 110, 50, 20}), (std::vector<int>{110, 3, 20, 40, 50}));
  // With the round's wild-sorting switch the wild tiles sort by their kind.
  data.start[30] = 1;
  EXPECT_EQ(Sorted(game, {3, 40, 110, 50, 20}), (std::vector<int>{110, 50, 40, 3, 20}));
  // More than four codes of one key, and a last index past the row, are no trouble.
  MJTileRecord row[MJ_HAND_ROW_RECORDS] = {};
  for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) row[i].nCode = i % 2 ? 0 : 1;
  game.SortHandTiles(row, 0, 1000);
  for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) EXPECT_EQ(row[i].nCode, i < MJ_HAND_ROW_RECORDS / 2 ? 1 : 0);
}

TEST(TileKinds, SuitRankKindsAndImageColumns) {
  FakeGameHost host;
  CQuboGame game;
  // {code, suit, rank, image column}
  const int cases[][4] = {{0, 0, 1, 0},    {35, 0, 9, 8},   {36, 1, 1, 9},   {107, 2, 9, 26},
                          {108, 3, 1, 27}, {135, 3, 7, 33}, {136, 4, 1, 34}, {144, 5, 1, 42},
                          {148, 5, 5, 46}, {151, 5, 8, 46}, {152, -1, 0, 0}, {200, -1, 0, 46},
                          {-1, 0, 0, 46}};
  for (const auto& c : cases) {
    EXPECT_EQ(game.TileSuit(c[0]), c[1]) << c[0];
    EXPECT_EQ(game.TileRank(c[0]), c[2]) << c[0];
    EXPECT_EQ(game.TileImageIndex(c[0]), c[3]) << c[0];
  }
  int ids[4] = {};
  ASSERT_EQ(game.TileIdsOfKind(20, ids), 4);
  EXPECT_EQ(std::vector<int>(ids, ids + 4), (std::vector<int>{2, 11, 20, 29}));
  ASSERT_EQ(game.TileIdsOfKind(115, ids), 4);
  EXPECT_EQ(std::vector<int>(ids, ids + 4), (std::vector<int>{108, 115, 122, 129}));
  ASSERT_EQ(game.TileIdsOfKind(138, ids), 4);
  EXPECT_EQ(std::vector<int>(ids, ids + 4), (std::vector<int>{136, 137, 138, 139}));
  CMJGame general;
  EXPECT_EQ(general.TileIdsOfKind(138, ids), 1);
  int others[3] = {};
  ASSERT_EQ(game.OtherIdsOfKind(11, others), 3);
  EXPECT_EQ(std::vector<int>(others, others + 3), (std::vector<int>{2, 20, 29}));
  EXPECT_EQ(game.TileSortKeyOf(2 * 36 + 4), 25);  // rank 5 of suit 2: the voice 25.wav
}

TEST(TileKinds, OwnKindCountsAndThePungQuery) {
  FakeGameHost host;
  KeptGameData data;
  host.gameData = &data;
  data.start[34] = data.start[35] = -1;
  WildGame game;
  const int codes[] = {0, 9, 18, 110, 200};
  for (int i = 0; i < 5; ++i) {
    game.Hand(3, i + 1).nCode = codes[i];
    game.Hand(3, i + 1).nUsed = 1;
    game.Hand(3, i + 1).nInHand = 1;
  }
  game.Hand(3, 7).nCode = 5;  // not in use: not counted
  int counts[64] = {};
  EXPECT_EQ(game.CountOwnKinds(counts), 4);  // the back (200) has no kind
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(counts[33], 1);

  int hand[32];
  for (int& c : hand) c = -1;
  hand[0] = 0;
  hand[1] = 9;
  hand[2] = 40;
  int out[32];
  for (int& c : out) c = -1;
  EXPECT_EQ(game.QueryPungClaim(hand, 18, out), 1);
  EXPECT_EQ(out[0] + out[1], 9);
  EXPECT_EQ(game.QueryPungClaim(hand, 41, out), 0);
  EXPECT_EQ(game.QueryIsFlower(136), 0);  // the variant's hooks: no flowers among 136-143
}

}  // namespace
