#include "mjgame/mj_game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "tests/mjgame/fake_game_host.h"

namespace {

// Seat maths answered by the general table for one own chair and player count.
struct SeatCase {
  int own;
  int players;
  int chair;     // argument of the chair functions
  int next;      // NextChair
  int prev;      // PrevChair
  int opposite;  // OppositeChair
  int view;      // ChairToView
};

TEST(MJGameSeats, ChairFunctionsAndViewsByOwnChairAndPlayerCount) {
  const SeatCase cases[] = {
      {0, 4, 0, 1, 3, 2, 3},
      {0, 4, 1, 2, 0, 3, 0},
      {0, 4, 2, 3, 1, 0, 1},
      {0, 4, 3, 0, 2, 1, 2},
      {2, 4, 2, 3, 1, 0, 3},
      {2, 4, 3, 0, 2, 1, 0},
      {2, 4, 0, 1, 3, 2, 1},
      {2, 4, 1, 2, 0, 3, 2},
      {0, 3, 0, 1, 2, 2, 3},
      {0, 3, 1, 2, 0, 3, 0},
      {0, 3, 2, 0, 1, 0, 2},
      {2, 3, 0, 1, 2, 2, 0},
      {2, 3, 1, 2, 0, 3, 2},
      {0, 4, 5, 2, 0, 3, -1},
      {2, 4, 5, 2, 0, 3, -1},
      {0, 3, 3, 1, 2, 1, -1},
      // Own chair 1 of three: chair 3, the one opposite on a table of four, is no chair here.
      {1, 3, 0, 1, 2, 2, 2},
      {1, 3, 3, 1, 2, 1, -1},
      // An own chair outside the table places no chair at a seat, not even those next to it.
      {7, 4, 0, 1, 3, 2, -1},
      {4, 4, 1, 2, 0, 3, -1},
      {-1, 4, 2, 3, 1, 0, -1},
      {3, 3, 1, 2, 0, 3, -1},
  };
  FakeGameHost host;
  CMJGame game;
  for (const SeatCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "own " << c.own << " n " << c.players << " chair " << c.chair);
    host.chair = c.own;
    game.SetPlayerCount(c.players);
    EXPECT_EQ(game.NextChair(c.chair), c.next);
    EXPECT_EQ(game.PrevChair(c.chair), c.prev);
    EXPECT_EQ(game.OppositeChair(c.chair), c.opposite);
    EXPECT_EQ(game.ChairToView(c.chair), c.view);
    // At three players view 1 is unused: every other view maps back to its chair.
    if (c.view >= 0 && (c.players == 4 || c.view != 1)) {
      EXPECT_EQ(game.ViewToChair(c.view), c.chair);
    }
  }
  EXPECT_EQ(game.ViewToChair(4), -1);
  EXPECT_EQ(game.ViewToChair(-1), -1);
  // Nor is any seat a chair's then: the own seat is not chair 7.
  for (const auto& [own, players] : {std::pair{7, 4}, std::pair{3, 3}, std::pair{-1, 4}}) {
    host.chair = own;
    game.SetPlayerCount(players);
    for (int v = 0; v < 4; ++v)
      EXPECT_EQ(game.ViewToChair(v), -1) << own << " of " << players << ", view " << v;
  }
}

TEST(MJGameSeats, ActingOrderSkipsTheEmptyViewAtThreePlayers) {
  FakeGameHost host;
  CMJGame game;
  // {players, view, next acting, previous acting}
  const int cases[][4] = {{4, 3, 2, 0}, {4, 2, 1, 3}, {4, 1, 0, 2}, {4, 0, 3, 1},
                          {3, 3, 2, 0}, {3, 2, 0, 3}, {3, 0, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c[0] << " view " << c[1]);
    game.SetPlayerCount(c[0]);
    EXPECT_EQ(game.NextActingView(c[1]), c[2]);
    EXPECT_EQ(game.PrevActingView(c[1]), c[3]);
  }
}

TEST(MJGameSeats, NeighbourPairs) {
  FakeGameHost host;
  CMJGame game;
  // {players, view, A's a, A's b, B's a, B's b}
  const int cases[][6] = {
      {4, 0, 1, 3, 2, 1}, {4, 1, 0, 2, 0, 2}, {4, 2, 1, 3, 0, 1},   {4, 3, 0, 2, -1, -1}, {3, 0, 2, 3, 2, 1},
      {3, 1, 0, 2, 0, 2}, {3, 2, 0, 3, 0, 1}, {3, 3, 0, 2, -1, -1}, {5, 0, -1, -1, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c[0] << " view " << c[1]);
    game.SetPlayerCount(c[0]);
    int a = 77, b = 77;
    game.NeighbourPairA(c[1], &a, &b);
    EXPECT_EQ(a, c[2]);
    EXPECT_EQ(b, c[3]);
    a = 77;
    b = 77;  // view 3 must not leave what the caller had
    game.NeighbourPairB(c[1], &a, &b);
    EXPECT_EQ(a, c[4]);
    EXPECT_EQ(b, c[5]);
  }
}

// A request record as the connection hands it over: words 0-15, word 11 the seat.
std::unique_ptr<std::int32_t[]> MakeRecord(int words, std::int32_t seat) {
  auto record = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(words));
  for (int i = 0; i < words; ++i) record[static_cast<std::size_t>(i)] = 100 + i;
  if (words > 11) record[11] = seat;
  return record;
}

TEST(MJGameMessageLog, KeepsOnlyTheLoggedIdsWithSerialAndOwnCount) {
  FakeGameHost host;
  host.chair = 2;
  CMJGame game;
  auto record = MakeRecord(16, 2);

  game.RecordGameMessage(229160, record.get());  // the drawn-tile id is not kept
  EXPECT_TRUE(game.GetMessageLog().empty());
  EXPECT_EQ(game.GetMessageSerial(), 0);

  game.RecordGameMessage(229185, record.get());
  ASSERT_EQ(game.GetMessageLog().size(), 1u);
  const GameMessageLogRecord& entry = game.GetMessageLog()[0];
  EXPECT_EQ(entry.seat, 2);
  EXPECT_EQ(entry.serial, 1);
  EXPECT_EQ(entry.id, 229185);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(entry.words[i], record[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(game.GetOwnMessageCount(), 1);

  auto other = MakeRecord(16, 1);
  for (std::int32_t id : {221170, 229190, 229195, 229197, 229199}) game.RecordGameMessage(id, other.get());
  ASSERT_EQ(game.GetMessageLog().size(), 6u);
  EXPECT_EQ(game.GetMessageLog().back().serial, 6);
  EXPECT_EQ(game.GetMessageLog().back().id, 229199);
  EXPECT_EQ(game.GetOwnMessageCount(), 1);

  game.ClearMessageLog();
  EXPECT_TRUE(game.GetMessageLog().empty());
  EXPECT_EQ(game.GetMessageSerial(), 0);
  EXPECT_EQ(game.GetOwnMessageCount(), 0);
}

TEST(MJGameMessageLog, WinRecordIsReadOnlyToItsFortyEightBytes) {
  FakeGameHost host;
  host.chair = 3;
  CMJGame game;
  // On the heap at its exact size, so a read past its end is caught by the address sanitizer.
  auto record = MakeRecord(12, 3);
  game.RecordGameMessage(229080, record.get());
  ASSERT_EQ(game.GetMessageLog().size(), 1u);
  const GameMessageLogRecord& entry = game.GetMessageLog()[0];
  for (int i = 0; i < 12; ++i) EXPECT_EQ(entry.words[i], record[static_cast<std::size_t>(i)]) << i;
  for (int i = 12; i < 16; ++i) EXPECT_EQ(entry.words[i], 0) << i;
  EXPECT_EQ(game.GetOwnMessageCount(), 1);
}

// Records an id the log passes on.
class PassOnGame : public CMJGame {
 public:
  void OnUnloggedGameMessage(std::int32_t id, const void* record) override {
    lastId = id;
    lastRecord = record;
  }
  std::int32_t lastId = 0;
  const void* lastRecord = nullptr;
};

TEST(MJGameMessageLog, OtherIdsGoToTheNextOperation) {
  FakeGameHost host;
  PassOnGame game;
  auto record = MakeRecord(16, 0);
  game.RecordGameMessage(229210, record.get());
  EXPECT_EQ(game.lastId, 229210);
  EXPECT_EQ(game.lastRecord, record.get());
  EXPECT_TRUE(game.GetMessageLog().empty());
}

TEST(MJGameHost, WithoutHostTheGameAnswersQuietly) {
  CMJGame game;
  EXPECT_EQ(game.GetOwnChair(), 0);
  EXPECT_EQ(game.GetGameData(), nullptr);
  EXPECT_EQ(game.GetTableViewWidth(), 0);
  game.PlaySoundRes(29100, 17);
  FakeGameHost host;
  game.PlaySoundRes(29100, 17);
  ASSERT_EQ(host.sounds.size(), 1u);
  EXPECT_EQ(host.sounds[0], std::make_pair(29100, 17));
  EXPECT_EQ(game.GetTableViewHeight(), 738);
}

}  // namespace
