// The turn's notices on a table entered on the harness: draws, discards with the claim offers to
// the own seat, the turn time-out, flowers, announced and laid pungs and chows, the three kongs and
// the win chance of a kong, each fed the bytes the record writers make; records that are short or
// name no seat, and a picture of a few turns ending in a pung offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/controls/game_controls.h"
#include "engine/core/control_record.h"
#include "engine/scene/entity.h"
#include "mjgame/claim_block.h"
#include "mjgame/qubo_game.h"
#include "net/base/game_notices.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pairs = std::vector<std::pair<int, int>>;

// Own chair 1: view 0 is chair 2, view 1 chair 3, view 2 chair 0, view 3 the own chair.
constexpr int kOwnChair = 1;
constexpr int kChairOfView[4] = {2, 3, 0, 1};
constexpr int kTurnSeconds = 15;
constexpr int kClaimSeconds = 8;

// The game with its voices, time-outs, button switches and clock moves written down.
class TurnGame : public CQuboGame {
 public:
  std::vector<std::string> voices;  // "<view> <name>" and "tile <view> <code>"
  Pairs buttons;                    // (button, state) in call order
  Pairs clockMoves;                 // (from, to)
  std::vector<int> timeouts;        // the countdown at each time-out

  void PlayActionSound(int seat, const std::string& name) override {
    voices.push_back(std::to_string(seat) + " " + name);
  }
  void PlayTileSound(int view, int code) override {
    voices.push_back("tile " + std::to_string(view) + " " + std::to_string(code));
  }
  void OnClockTimeout() override { timeouts.push_back(GetCountdown()); }
  void SetOperationButton(int n, int enabled) override {
    buttons.emplace_back(n, enabled);
    CQuboGame::SetOperationButton(n, enabled);
  }
  void TC_MoveClockHand(int from, int to) override {
    clockMoves.emplace_back(from, to);
    CQuboGame::TC_MoveClockHand(from, to);
  }

  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  MJTileRecord& Wall(int i) { return m_wall[i]; }
  MJTileRecord& OutTile(int v) { return m_outTile[v]; }
  MJTileRecord& Discard(int v, int i) { return m_discard[v][i]; }
  MJTileRecord& Flower(int v, int i) { return m_flower[v][i]; }
  std::int32_t* Clock() { return m_clock.words; }
  std::int32_t* Entry(int k) { return ClaimBlockEntry(k); }
  std::int32_t* Block() { return m_claimBlock; }
  void ArmAutoTimers() {
    m_timer10 = kAutoDrawTimer;
    m_timer11 = kAutoDiscardTimer;
  }
  // Everything a notice may change, as bytes, to tell "untouched" from "changed".
  Bytes State() const {
    Bytes out;
    const auto add = [&](const void* p, std::size_t n) {
      const auto* b = static_cast<const std::uint8_t*>(p);
      out.insert(out.end(), b, b + n);
    };
    add(m_wall, sizeof m_wall);
    add(m_hand, sizeof m_hand);
    add(m_discard, sizeof m_discard);
    add(m_flower, sizeof m_flower);
    add(m_outTile, sizeof m_outTile);
    add(&m_clock, sizeof m_clock);
    add(m_claimBlock, sizeof m_claimBlock);
    return out;
  }
};

template <class R>
Bytes Wire(const R& rec, std::size_t (*write)(const R&, void*, std::size_t)) {
  Bytes out(4096);
  out.resize(write(rec, out.data(), out.size()));
  return out;
}
Bytes Drawn(int chair, int tile, int wall) {
  return Wire(TileDrawnNotice{chair, tile, wall}, WriteTileDrawn);
}
Bytes Discarded(int chair, int tile, std::vector<std::int32_t> flags = {0, 0, 0, 0}) {
  DiscardNotice rec{};
  rec.chair = chair;
  rec.tile = tile;
  for (int c = 0; c < 4; ++c) rec.claimFlags[c] = flags[static_cast<std::size_t>(c)];
  return Wire(rec, WriteDiscardNotice);
}
Bytes Flowered(int chair, int flower, int replacement, int wall) {
  return Wire(FlowerNotice{chair, flower, replacement, wall}, WriteFlowerNotice);
}
Bytes Melded(int chair, int from, std::vector<std::int32_t> tiles, int replacement = -1, int wall = -1) {
  MeldNotice rec{};
  rec.chair = chair;
  rec.fromChair = from;
  for (int i = 0; i < 4; ++i) rec.tiles[i] = i < static_cast<int>(tiles.size()) ? tiles[i] : -1;
  rec.replacement = replacement;
  rec.replacementWall = wall;
  return Wire(rec, WriteMeldNotice);
}
Bytes Announced(int chair) { return Wire(ActionNotice{chair}, WriteActionNotice); }
Bytes WinChance(int kongChair, int owner, int tile, int form, std::vector<std::int32_t> flags) {
  WinChanceNotice rec{};
  rec.kongChair = kongChair;
  rec.ownerChair = owner;
  rec.tile = tile;
  rec.kongForm = form;
  for (int c = 0; c < 4; ++c) rec.claimFlags[c] = flags[static_cast<std::size_t>(c)];
  return Wire(rec, WriteWinChance);
}

const Pairs kButtonsReset = {{1, 0}, {2, 0}, {3, 0}, {5, 0}, {4, 0}};
// The own hand of the fixture: 1-9 万 and 1-4 条.
const std::vector<int> kOwnHand = {0, 1, 2, 3, 4, 5, 6, 7, 8, 36, 37, 38, 39};

class TurnNoticesTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallGameControls();
    t.host.chair = kOwnChair;
    t.host.gameData = &data;
    t.host.iniPath = t.dir.File("game.ini");
    data.start[RS_WILD_TILE] = data.start[RS_WILD_TILE_2] = data.start[RS_WILD_INDICATOR_TILE] = -1;
    data.start[RS_TURN_SECONDS] = kTurnSeconds;
    data.start[RS_CLAIM_SECONDS] = kClaimSeconds;
    data.start[RS_CHOW_ALLOWED] = 1;
    data.start[RS_CURRENT_CHAIR] = 0;  // the round starts at view 2
    t.Start();
    t.Run();
    game.LayoutAllAreas();
    game.SetWallUsed(1);
    game.PaintWall();
    // The own hand face up, the others' thirteen backs.
    Deal(3, kOwnHand, 1);
    for (int v = 0; v < 3; ++v) Deal(v, std::vector<int>(13, 200), 2);
    // As the round's start leaves the table: the start button gone, the clock and the bars shown.
    game.ShowControl(game.GetStartButton(), 0);
    game.StartClock();
    game.PaintClock();
    game.ShowTurnState();
    wallTiles = WallInUse();
    Forget();
  }
  void TearDown() override { t.viewHost.OnDestroy(); }

  // Records 1.. of row p hold the codes as hand tiles (face 1 up, 2 standing backs); record 0,
  // the drawn-tile slot, is empty with the same face.
  void Deal(int p, const std::vector<int>& codes, int face) {
    for (int i = 0; i <= 13; ++i) {
      MJTileRecord& r = game.Hand(p, i);
      r.nUsed = i >= 1 && i <= static_cast<int>(codes.size());
      r.nInHand = r.nUsed;
      r.nCode = r.nUsed ? codes[static_cast<std::size_t>(i - 1)] : 200;
      r.nFace = face;
    }
    game.ApplyHandData(p);
  }
  // Row p holds a drawn tile in record 0.
  void HoldDrawnTile(int p, int code) {
    MJTileRecord& r = game.Hand(p, 0);
    r.nUsed = 1;
    r.nInHand = 1;
    r.nCode = code;
    r.nFace = game.Hand(p, 1).nFace;
  }
  // Forgets what was written down so far.
  void Forget() {
    game.voices.clear();
    game.buttons.clear();
    game.clockMoves.clear();
    t.host.sounds.clear();
    t.host.timers.clear();
  }
  int WallInUse() {
    int n = 0;
    for (int i = 0; i < MJ_WALL_RECORDS; ++i) n += game.Wall(i).nUsed;
    return n;
  }
  bool ButtonLit(int n) {
    const ControlRecord* record = game.GetOperationButton(n);
    Entity* e = record ? game.FindEntity(record->entityId) : nullptr;
    return e && e->GetBlend() > 0.5;
  }

  KeptGameData data;
  int wallTiles = 0;  // the wall's records in use when the round starts
  mjtest::TableHarness<TurnGame> t;
  TurnGame& game = t.game;
};

// --- Draws -----------------------------------------------------------------------------------------

TEST_F(TurnNoticesTest, TheOwnDrawAlreadyLaidByTheOwnRequestChangesNothing) {
  HoldDrawnTile(3, 40);
  game.SetCountdown(5);
  const Bytes before = game.State();
  const Bytes notice = Drawn(kOwnChair, 41, 20);
  game.OnTileDrawn(notice.data(), notice.size());
  EXPECT_EQ(game.State(), before);
  EXPECT_TRUE(t.host.sounds.empty());
  EXPECT_TRUE(game.buttons.empty());

  // Without the tile in the slot, the server drew for the own seat: the tile is laid face up.
  game.Hand(3, 0).nUsed = 0;
  game.Hand(3, 0).nFace = 0;
  game.OnTileDrawn(notice.data(), notice.size());
  EXPECT_EQ(game.Hand(3, 0).nUsed, 1);
  EXPECT_EQ(game.Hand(3, 0).nInHand, 1);
  EXPECT_EQ(game.Hand(3, 0).nFace, 1);
  EXPECT_EQ(game.Hand(3, 0).nCode, 41);
  EXPECT_EQ(game.Wall(20).nUsed, 0);
  EXPECT_EQ(game.TC_GetPointTo(), 6);
}

TEST_F(TurnNoticesTest, ADrawTakesThePreviousSeatsDiscardIntoItsRowAndStartsTheTurn) {
  // View 1 draws; view 2 played before it and its discard still lies enlarged.
  game.OutTile(2).nUsed = 1;
  game.OutTile(2).nCode = 40;
  game.PaintOutTile(2);
  game.Clock()[4] = 4;
  game.ArmAutoTimers();
  const Bytes notice = Drawn(kChairOfView[1], 99, 57);
  game.OnTileDrawn(notice.data(), notice.size());

  EXPECT_EQ(game.OutTile(2).nUsed, 0);
  EXPECT_EQ(game.Discard(2, 0).nUsed, 1);
  EXPECT_EQ(game.Discard(2, 0).nCode, 40);
  EXPECT_EQ(t.host.sounds, (Pairs{{SND_DRAW, 0x11}}));
  // A hidden hand gets a back in its drawn-tile slot, not the tile.
  EXPECT_EQ(game.Hand(1, 0).nUsed, 1);
  EXPECT_EQ(game.Hand(1, 0).nInHand, 1);
  EXPECT_EQ(game.Hand(1, 0).nCode, 200);
  EXPECT_EQ(game.Wall(57).nUsed, 0);
  EXPECT_EQ(WallInUse(), wallTiles - 1);
  EXPECT_EQ(game.IsClockRunning(), 1);
  EXPECT_EQ(game.GetCountdown(), kTurnSeconds);
  EXPECT_EQ(game.clockMoves, (Pairs{{4, 2}}));
  EXPECT_EQ(game.buttons, kButtonsReset);
  EXPECT_EQ(game.GetTimer10(), 0u);
  EXPECT_EQ(game.GetTimer11(), 0u);
  EXPECT_EQ(t.host.timers, (std::vector<std::string>{"kill 10", "kill 11"}));

  // With no enlarged discard before it, nothing moves into a row and the draw makes no sound.
  Forget();
  const Bytes next = Drawn(kChairOfView[0], 99, 58);
  game.OnTileDrawn(next.data(), next.size());
  EXPECT_TRUE(t.host.sounds.empty());
  EXPECT_EQ(game.Discard(1, 0).nUsed, 0);
  EXPECT_EQ(game.Hand(0, 0).nUsed, 1);
}

// --- Discards and the claim offers -------------------------------------------------------------------

TEST_F(TurnNoticesTest, TheOwnDiscardIsShownOnlyWhenTheServerMadeIt) {
  // The own discard went out from this client: the drawn-tile slot is empty, nothing happens.
  const Bytes before = game.State();
  const Bytes notice = Discarded(kOwnChair, 3);
  game.OnDiscard(notice.data(), notice.size());
  EXPECT_EQ(game.State(), before);
  EXPECT_TRUE(t.host.sounds.empty());

  // The server discarded for the own seat, whose drawn tile is still held: shown like any other,
  // with no claim offered to the own seat.
  HoldDrawnTile(3, 40);
  game.OnDiscard(notice.data(), notice.size());
  EXPECT_EQ(game.OutTile(3).nUsed, 1);
  EXPECT_EQ(game.OutTile(3).nCode, 3);
  EXPECT_EQ(game.FindHandTile(3, 3), -1);
  EXPECT_EQ(game.Hand(3, 0).nUsed, 0);
  EXPECT_NE(game.FindHandTile(3, 40), -1) << "the drawn tile went into the hand";
  EXPECT_EQ(t.host.sounds, (Pairs{{SND_DISCARD, 0}}));
  EXPECT_TRUE(game.buttons.empty());
  EXPECT_EQ(game.clockMoves, (Pairs{{6, 4}}));
}

TEST_F(TurnNoticesTest, ADiscardFromTheSeatBeforeTheOwnMovesTheClockToTheOwnSeat) {
  data.start[RS_FULL_CLAIM_WAIT] = 1;  // the claim time runs out whole
  // View 0 plays face up: it holds 5 条 as its drawn tile and discards 2 条.
  Deal(0, {36, 37, 38, 45, 46, 47, 54, 55, 56, 63, 64, 65, 72}, 1);
  HoldDrawnTile(0, 40);
  game.SetOperationMode(2);
  const Bytes notice = Discarded(kChairOfView[0], 37);
  game.OnDiscard(notice.data(), notice.size());

  EXPECT_EQ(game.OutTile(0).nUsed, 1);
  EXPECT_EQ(game.OutTile(0).nCode, 37);
  EXPECT_EQ(game.OutTile(0).nFace, 1);
  EXPECT_EQ(t.host.sounds, (Pairs{{SND_DISCARD, 0}}));
  EXPECT_EQ(game.voices, (std::vector<std::string>{"tile 0 37"}));
  EXPECT_EQ(game.GetCountdown(), kClaimSeconds);
  EXPECT_EQ(game.IsClockRunning(), 0);
  EXPECT_EQ(game.GetClockFlag(), 1);
  EXPECT_EQ(game.GetOperationMode(), 0);
  EXPECT_EQ(game.clockMoves, (Pairs{{0, 6}}));
  EXPECT_EQ(game.FindHandTile(0, 37), -1);
  EXPECT_NE(game.FindHandTile(0, 40), -1);
  EXPECT_EQ(game.Hand(0, 0).nUsed, 0);
}

// A discard that takes nothing from the row (a face-up hand without the tile and without a drawn
// tile, beside a kong standing): the tiles past a waiting hand (ten beside one group) go from the
// row's end, so the next draw cannot overfill it; with thirteen tiles the row's last hand record,
// 13, is among them. A hidden hand whose drawn tile went is left as it is.
TEST_F(TurnNoticesTest, ADiscardLeavesNoMoreThanAWaitingHand) {
  auto inHand = [this](int p) {
    int n = 0;
    for (int i = 0; i <= 13; ++i) n += game.Hand(p, i).nUsed && game.Hand(p, i).nInHand;
    return n;
  };
  const struct {
    const char* name;
    std::vector<int> hand;
  } cases[] = {
      {"eleven tiles, its turn's", {36, 37, 38, 45, 46, 47, 54, 55, 56, 63, 64}},
      {"thirteen tiles, records 1-13", {36, 37, 38, 45, 46, 47, 54, 55, 56, 63, 64, 65, 72}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Deal(0, c.hand, 1);
    for (int i = 14; i <= 17; ++i) {
      MJTileRecord& r = game.Hand(0, i);
      r.nUsed = 1;
      r.nInHand = 0;
      r.nMeld = 2;
      r.nCode = 90 + i;
    }
    const Bytes notTheirs = Discarded(kChairOfView[0], 120);
    game.OnDiscard(notTheirs.data(), notTheirs.size());
    EXPECT_EQ(inHand(0), 10);
    EXPECT_EQ(game.FindHandTile(0, 36), 1);  // the row's front stays
    EXPECT_EQ(game.FindHandTile(0, c.hand.back()), -1);
    for (int i = 11; i <= 13; ++i) EXPECT_EQ(game.Hand(0, i).nUsed, 0) << "record " << i;
    EXPECT_EQ(game.Hand(0, 17).nCode, 107);  // the group stays
    EXPECT_EQ(game.OutTile(0).nCode, 120);
  }
  Deal(2, std::vector<int>(13, 200), 2);
  HoldDrawnTile(2, 200);
  const Bytes hidden = Discarded(kChairOfView[2], 121);
  game.OnDiscard(hidden.data(), hidden.size());
  EXPECT_EQ(inHand(2), 13);
}

// One discard, the own seat's offers: what the claim option block and the buttons become.
TEST_F(TurnNoticesTest, TheClaimOffersFollowTheServersFlags) {
  constexpr int kUntouched = 77;  // a mark in an unused integer of the block
  struct Case {
    const char* name;
    int fromView;
    std::vector<std::int32_t> flags;  // chairs 0-3
    int fullWait;
    std::vector<int> ownHand;  // empty: the fixture's (the discard then is 3 万, else 1 万)
    bool lookOn;
    // Expected:
    bool blockRebuilt;
    Pairs buttons;
    int countdown;
    int claimWindow;
    int pungOptions, kongOptions, chowOptions;
    std::vector<int> offered;  // integer 35 of entries 1-5
    int otherWin;              // integer 37 of entries 1-5
  };
  const Pairs allOff = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  const std::vector<int> none = {0, 0, 0, 0, 0};
  const Case cases[] = {
      {"nobody may claim, the own turn next",
       0,
       {0, 0, 0, 0},
       0,
       {},
       false,  //
       false,
       {},
       1,
       0,
       0,
       0,
       0,
       none,
       0},
      {"nobody may claim, another seat next",
       1,
       {0, 0, 0, 0},
       0,
       {},
       false,  //
       false,
       {},
       kClaimSeconds,
       0,
       0,
       0,
       0,
       none,
       0},
      {"the full claim wait rebuilds the block with nothing offered",
       0,
       {0, 0, 0, 0},
       1,
       {},
       false,  //
       true,
       allOff,
       kClaimSeconds,
       1,
       0,
       0,
       6,
       none,
       0},
      {"a discard from across is never chowed, the flags still light",
       1,
       {0, 5, 0, 0},
       0,
       {},
       false,  //
       true,
       {{1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 0}},
       kClaimSeconds,
       1,
       0,
       0,
       0,
       {1, 0, 1, 0, 0},
       0},
      {"another seat may win on the tile",
       0,
       {8, 0, 0, 0},
       0,
       {},
       false,  //
       true,
       allOff,
       kClaimSeconds,
       1,
       0,
       0,
       6,
       none,
       1},
      {"three of the kind in the hand: pung and kong",
       1,
       {0, 3, 0, 0},
       0,
       {9, 18, 27, 1, 2, 3, 4, 5, 6, 7, 36, 37, 38},
       false,  //
       true,
       {{1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 0}},
       kClaimSeconds,
       1,
       2,
       3,
       0,
       {1, 1, 0, 0, 0},
       0},
      {"every flag offered is stored as 1",
       0,
       {0, 0x2E, 0, 0},
       0,
       {},
       false,  //
       true,
       {{1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
       kClaimSeconds,
       1,
       0,
       0,
       6,
       {0, 1, 1, 1, 1},
       0},
      {"a looker-on gets no offers",
       0,
       {0, 0x21, 0, 0},
       0,
       {},
       true,  //
       false,
       {},
       kClaimSeconds,
       1,
       0,
       0,
       0,
       none,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.host.lookOn = c.lookOn;
    data.start[RS_FULL_CLAIM_WAIT] = c.fullWait;
    Deal(3, c.ownHand.empty() ? kOwnHand : c.ownHand, 1);
    game.Entry(CLAIM_ENTRY_PASS)[40] = kUntouched;
    Forget();
    // 3 万 (another copy than the own one), which 1-2, 2-4 and 4-5 万 of the own hand chow; or
    // 1 万, of which the other hand holds three.
    const int tile = c.ownHand.empty() ? 2 + 9 : 0;
    const Bytes notice = Discarded(kChairOfView[c.fromView], tile, c.flags);
    game.OnDiscard(notice.data(), notice.size());

    EXPECT_EQ(game.buttons, c.buttons);
    EXPECT_EQ(game.GetCountdown(), c.countdown);
    EXPECT_EQ(game.GetClockFlag(), c.claimWindow);
    EXPECT_EQ(game.Entry(CLAIM_ENTRY_PASS)[40], c.blockRebuilt ? 0 : kUntouched);
    if (!c.blockRebuilt) continue;
    EXPECT_EQ(game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OPTION_COUNT], c.pungOptions);
    EXPECT_EQ(game.Entry(CLAIM_ENTRY_KONG)[CLAIM_FIELD_OPTION_COUNT], c.kongOptions);
    EXPECT_EQ(game.Entry(CLAIM_ENTRY_CHOW)[CLAIM_FIELD_OPTION_COUNT], c.chowOptions);
    for (int k = CLAIM_ENTRY_PUNG; k <= CLAIM_ENTRY_PASS; ++k) {
      const std::int32_t* e = game.Entry(k);
      EXPECT_EQ(e[CLAIM_FIELD_OWNER], kChairOfView[c.fromView]) << k;
      EXPECT_EQ(e[CLAIM_FIELD_TILE], tile) << k;
      EXPECT_EQ(e[CLAIM_FIELD_OFFERED], c.offered[static_cast<std::size_t>(k - 1)]) << k;
      EXPECT_EQ(e[CLAIM_FIELD_OTHER_WIN], c.otherWin) << k;
      EXPECT_EQ(e[CLAIM_FIELD_OPTIONS + e[CLAIM_FIELD_OPTION_COUNT]], -1) << k;
      EXPECT_EQ(ButtonLit(k), e[CLAIM_FIELD_OFFERED] == 1) << k;
    }
    // The options are the own hand's tiles of the claim.
    if (c.kongOptions == 3) {
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(game.Entry(CLAIM_ENTRY_KONG)[CLAIM_FIELD_OPTIONS + i] % 9, 0) << i;
    }
    // Entries 0 and 6-8 stay clear.
    for (int k : {0, 6, 7, 8})
      for (int i = 0; i < CLAIM_ENTRY_WORDS; ++i) ASSERT_EQ(game.Entry(k)[i], 0) << k << "/" << i;
  }
}

TEST_F(TurnNoticesTest, AWinChanceOffersTheWinAndPassToTheOwnSeatOnly) {
  for (int k = CLAIM_ENTRY_PUNG; k <= CLAIM_ENTRY_CHOW; ++k)
    for (int i = 0; i < CLAIM_ENTRY_WORDS; ++i) game.Entry(k)[i] = 100 * k + i;
  const Bytes kept(reinterpret_cast<std::uint8_t*>(game.Entry(1)),
                   reinterpret_cast<std::uint8_t*>(game.Entry(4)));
  game.SetCountdown(6);
  // Chair 0 (view 2) makes an exposed kong of 6 万; the own seat may rob it.
  const Bytes own = WinChance(0, 0, 5, 1, {0, 8, 0, 0});
  game.OnWinChance(own.data(), own.size());
  const std::int32_t* win = game.Entry(CLAIM_ENTRY_WIN);
  EXPECT_EQ(win[CLAIM_FIELD_KONG_FORM], 1);
  EXPECT_EQ(win[CLAIM_FIELD_TILE], 5);
  EXPECT_EQ(win[CLAIM_FIELD_OWNER], 0);
  EXPECT_EQ(win[CLAIM_FIELD_OFFERED], 1);
  EXPECT_EQ(game.buttons, (Pairs{{4, 1}, {5, 1}}));
  EXPECT_TRUE(ButtonLit(4));
  EXPECT_TRUE(ButtonLit(5));
  EXPECT_FALSE(ButtonLit(1));
  EXPECT_EQ(
      Bytes(reinterpret_cast<std::uint8_t*>(game.Entry(1)), reinterpret_cast<std::uint8_t*>(game.Entry(4))),
      kept);
  EXPECT_EQ(game.voices, (std::vector<std::string>{"2 gang2"}));
  EXPECT_EQ(game.GetCountdown(), 6) << "form 1 keeps the countdown";

  // Form 2 (a kong onto a pung) gives the table the claim time.
  Forget();
  const Bytes onPung = WinChance(3, 3, 7, 2, {0, 8, 0, 0});
  game.OnWinChance(onPung.data(), onPung.size());
  EXPECT_EQ(game.GetCountdown(), kClaimSeconds);
  EXPECT_EQ(game.Entry(CLAIM_ENTRY_WIN)[CLAIM_FIELD_KONG_FORM], 2);
  EXPECT_EQ(game.voices, (std::vector<std::string>{"1 gang2"}));

  // Another seat's chance only speaks.
  Forget();
  const Bytes before = game.State();
  const Bytes other = WinChance(0, 0, 9, 1, {0, 0, 8, 0});
  game.OnWinChance(other.data(), other.size());
  EXPECT_EQ(game.State(), before);
  EXPECT_TRUE(game.buttons.empty());
  EXPECT_EQ(game.voices, (std::vector<std::string>{"2 gang2"}));

  // A looker-on is offered nothing, whatever the watched chair's flags.
  Forget();
  t.host.lookOn = TRUE;
  const Bytes watched = WinChance(0, 0, 9, 1, {0, 8, 0, 0});
  game.OnWinChance(watched.data(), watched.size());
  EXPECT_EQ(game.State(), before);
  EXPECT_TRUE(game.buttons.empty());
}

// --- The time-out, flowers, melds and kongs ----------------------------------------------------------

TEST_F(TurnNoticesTest, TheTurnTimeOutRunsTheClocksTimeOutAtZero) {
  game.SetCountdown(9);
  game.OnTurnTimeout(nullptr, 0);
  EXPECT_EQ(game.timeouts, (std::vector<int>{0}));
}

TEST_F(TurnNoticesTest, AFlowerWithoutReplacementPassesTheTurnOn) {
  game.Clock()[4] = 2;
  const Bytes notice = Flowered(kChairOfView[1], 136, -1, 30);
  game.OnFlower(notice.data(), notice.size());
  EXPECT_EQ(game.voices, (std::vector<std::string>{"1 hua1"}));
  EXPECT_EQ(game.Flower(1, 0).nUsed, 1);
  EXPECT_EQ(game.Flower(1, 0).nCode, 136);
  EXPECT_EQ(game.GetCountdown(), kClaimSeconds);
  EXPECT_EQ(game.IsClockRunning(), 0);
  EXPECT_EQ(game.clockMoves, (Pairs{{2, 2}, {2, 0}}));
  EXPECT_EQ(WallInUse(), wallTiles);
  EXPECT_TRUE(game.buttons.empty());
}

TEST_F(TurnNoticesTest, AFlowerWithAReplacementOnAFaceUpRow) {
  // View 2 plays face up and holds the flower 137 as its drawn tile.
  Deal(2, {9, 10, 11, 12, 13, 14, 15, 16, 17, 45, 46, 47, 48}, 1);
  HoldDrawnTile(2, 137);
  const Bytes notice = Flowered(kChairOfView[2], 137, 60, 31);
  game.OnFlower(notice.data(), notice.size());
  EXPECT_EQ(game.Hand(2, 0).nUsed, 1);
  EXPECT_EQ(game.Hand(2, 0).nInHand, 1);
  EXPECT_EQ(game.Hand(2, 0).nCode, 60);
  EXPECT_EQ(game.FindHandTile(2, 137), -1);
  EXPECT_EQ(game.Flower(2, 0).nUsed, 1);
  EXPECT_EQ(game.Flower(2, 0).nCode, 137);
  EXPECT_EQ(game.Wall(31).nUsed, 0);
  EXPECT_EQ(WallInUse(), wallTiles - 1);
  EXPECT_EQ(game.GetCountdown(), kTurnSeconds);
  EXPECT_EQ(game.TC_GetPointTo(), 4);
  EXPECT_EQ(game.buttons, kButtonsReset);
  EXPECT_EQ(game.voices, (std::vector<std::string>{"2 hua1"}));
}

// A face-up row that does not hold the flower a notice reveals (a hand laid down at the round's
// end, a broken server's record): the notice is dropped whole, no replacement joins the hand, no
// flower is shown and the clock does not move.
TEST_F(TurnNoticesTest, AFlowerTheFaceUpRowDoesNotHoldIsDropped) {
  Deal(2, {9, 10, 11, 12, 13, 14, 15, 16, 17, 45, 46, 47, 48}, 1);
  game.Clock()[4] = 2;
  MJTileRecord before[MJ_HAND_ROW_RECORDS];
  std::memcpy(before, &game.Hand(2, 0), sizeof before);
  const Bytes notice = Flowered(kChairOfView[2], 137, 60, 31);
  game.OnFlower(notice.data(), notice.size());
  EXPECT_EQ(std::memcmp(before, &game.Hand(2, 0), sizeof before), 0);
  EXPECT_EQ(game.Flower(2, 0).nUsed, 0);
  EXPECT_EQ(WallInUse(), wallTiles);
  EXPECT_TRUE(game.clockMoves.empty());
  EXPECT_TRUE(game.voices.empty());
}

// A pung or chow on a hidden row of thirteen backs, on a face-up row that holds the two tiles, and
// on a hidden row that holds exactly the two tiles it lays.
TEST_F(TurnNoticesTest, APungOrChowIsLaidAndTheTakenDiscardGoes) {
  struct Case {
    const char* name;
    bool pung;
    int view, fromView;
    std::vector<std::int32_t> tiles;
    int meldKind;
    std::vector<int> hand;  // the row's tiles dealt first (200 a back), empty: the fixture's
  };
  const Case cases[] = {
      {"pung by view 1 of view 0's discard", true, 1, 0, {40, 49, 58}, 1, {}},
      {"chow by view 2 of view 3's discard", false, 2, 3, {20, 19, 21}, 3, {}},
      {"pung by face-up view 2 of view 3's discard", true, 2, 3, {40, 49, 58}, 1, {9, 49, 58, 63, 72}},
      {"pung by view 1 holding two backs", true, 1, 0, {41, 50, 59}, 1, {200, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.hand.empty()) {
      for (int i = 14; i <= 17; ++i) game.Hand(c.view, i) = MJTileRecord{};  // no group laid yet
      Deal(c.view, c.hand, c.hand[0] == 200 ? 2 : 1);
    }
    game.OutTile(c.fromView).nUsed = 1;
    game.OutTile(c.fromView).nCode = c.tiles[0];
    game.SetOperationMode(3);
    Forget();
    const Bytes notice = Melded(kChairOfView[c.view], kChairOfView[c.fromView], c.tiles);
    if (c.pung)
      game.OnPung(notice.data(), notice.size());
    else
      game.OnChow(notice.data(), notice.size());
    std::vector<int> laid;
    for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) {
      const MJTileRecord& r = game.Hand(c.view, i);
      if (r.nUsed && !r.nInHand && r.nMeld == c.meldKind) laid.push_back(r.nCode);
    }
    std::sort(laid.begin(), laid.end());
    std::vector<int> expected(c.tiles.begin(), c.tiles.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(laid, expected);
    for (int i = 0; i <= 13; ++i) {
      const MJTileRecord& r = game.Hand(c.view, i);
      const bool held = r.nUsed && r.nInHand;
      EXPECT_FALSE(held && (r.nCode == c.tiles[1] || r.nCode == c.tiles[2]))
          << "still in the hand: record " << i;
    }
    EXPECT_EQ(game.OutTile(c.fromView).nUsed, 0);
    EXPECT_EQ(game.GetCountdown(), kTurnSeconds);
    EXPECT_EQ(game.IsClockRunning(), 0);
    EXPECT_EQ(game.TC_GetPointTo(), 2 * c.view);
    EXPECT_EQ(game.buttons, kButtonsReset);
    EXPECT_EQ(game.GetOperationMode(), 0);
  }
}

TEST_F(TurnNoticesTest, AnnouncementsSpeakAndTheChowGivesTheClaimTime) {
  game.SetCountdown(4);
  game.ArmAutoTimers();
  const Bytes pung = Announced(kChairOfView[0]);
  game.OnPungAnnounce(pung.data(), pung.size());
  EXPECT_EQ(game.voices, (std::vector<std::string>{"0 peng1"}));
  EXPECT_EQ(game.GetCountdown(), 4);
  EXPECT_EQ(game.GetTimer10(), 0u);
  const Bytes chow = Announced(kChairOfView[2]);
  game.OnChowAnnounce(chow.data(), chow.size());
  EXPECT_EQ(game.voices, (std::vector<std::string>{"0 peng1", "2 chi1"}));
  EXPECT_EQ(game.GetCountdown(), kClaimSeconds);
}

TEST_F(TurnNoticesTest, TheThreeKongs) {
  struct Case {
    std::int32_t id;
    int view, fromView;
    std::vector<std::int32_t> tiles;
    int wall;
    const char* voice;
    int countdown;  // from 7
    bool outTileHidden;
  };
  const Case cases[] = {
      {NTF_KONG_EXPOSED, 1, 0, {44, 53, 62, 71}, 100, "1 gang0", kTurnSeconds, true},
      {NTF_KONG_FROM_HAND, 2, -1, {108, 115, 122, 129}, 101, "2 gang1", 10, false},
      {NTF_KONG_ON_PUNG, 1, -1, {80, -1, -1, -1}, 102, "1 gang0", kTurnSeconds, false},
  };
  // Row 1 holds a pung of the other three tiles of 80's kind, which its kong on a pung completes.
  // It discards after the pung, so it holds no drawn tile when it takes the next discard.
  const Bytes pung = Melded(kChairOfView[1], kChairOfView[0], {89, 98, 107});
  game.OnPung(pung.data(), pung.size());
  const Bytes after = Discarded(kChairOfView[1], 50);
  game.OnDiscard(after.data(), after.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    game.OutTile(0).nUsed = 1;
    game.OutTile(0).nCode = 44;
    game.SetCountdown(7);
    game.Clock()[4] = 6;
    Forget();
    const int from = c.fromView < 0 ? kChairOfView[c.view] : kChairOfView[c.fromView];
    const Bytes notice = Melded(kChairOfView[c.view], from, c.tiles, 90, c.wall);
    game.OnKong(c.id, notice.data(), notice.size());
    EXPECT_EQ(game.voices, (std::vector<std::string>{c.voice}));
    EXPECT_EQ(game.GetCountdown(), c.countdown);
    EXPECT_EQ(game.OutTile(0).nUsed, c.outTileHidden ? 0 : 1);
    EXPECT_EQ(game.Wall(c.wall).nUsed, 0);
    EXPECT_EQ(game.clockMoves, (Pairs{{6, 2 * c.view}}));
    EXPECT_EQ(game.buttons, kButtonsReset);
  }
  // The exposed kong and the completed pung lie in row 1 face up, the kong of four own tiles in
  // row 2.
  const auto kongTiles = [&](int v) {
    int n = 0;
    for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) n += game.Hand(v, i).nUsed && game.Hand(v, i).nMeld == 2;
    return n;
  };
  EXPECT_EQ(kongTiles(1), 8);
  EXPECT_EQ(kongTiles(2), 4);

  // Any other id is no kong: logged, nothing changes.
  const Bytes before = game.State();
  const Bytes notice = Melded(kChairOfView[1], kChairOfView[1], {1, 2, 3, 4}, 90, 103);
  game.OnKong(NTF_PUNG, notice.data(), notice.size());
  EXPECT_EQ(game.State(), before);
  EXPECT_TRUE(t.Logged("is no kong"));
}

// --- Records not to be trusted -----------------------------------------------------------------------

TEST_F(TurnNoticesTest, ARecordShorterThanItsNoticeIsDropped) {
  struct Case {
    const char* name;
    Bytes bytes;
    void (*call)(TurnGame&, const std::uint8_t*, std::size_t);
  };
  const Case cases[] = {
      {"draw", Drawn(2, 5, 10),
       [](TurnGame& g, const std::uint8_t* d, std::size_t n) { g.OnTileDrawn(d, n); }},
      {"discard", Discarded(2, 5, {0, 0x21, 0, 0}),
       [](TurnGame& g, const std::uint8_t* d, std::size_t n) { g.OnDiscard(d, n); }},
      {"flower", Flowered(2, 136, 5, 10),
       [](TurnGame& g, const std::uint8_t* d, std::size_t n) { g.OnFlower(d, n); }},
      {"pung", Melded(3, 2, {5, 14, 23}),
       [](TurnGame& g, const std::uint8_t* d, std::size_t n) { g.OnPung(d, n); }},
      {"chow", Melded(3, 2, {5, 4, 6}),
       [](TurnGame& g, const std::uint8_t* d, std::size_t n) { g.OnChow(d, n); }},
      {"kong", Melded(3, 2, {5, 14, 23, 32}, 9, 10),
       [](TurnGame& g, const std::uint8_t* d, std::size_t n) { g.OnKong(NTF_KONG_EXPOSED, d, n); }},
      {"pung announced", Announced(2),
       [](TurnGame& g, const std::uint8_t* d, std::size_t n) { g.OnPungAnnounce(d, n); }},
      {"chow announced", Announced(2),
       [](TurnGame& g, const std::uint8_t* d, std::size_t n) { g.OnChowAnnounce(d, n); }},
      {"win chance", WinChance(2, 2, 5, 2, {0, 8, 0, 0}),
       [](TurnGame& g, const std::uint8_t* d, std::size_t n) { g.OnWinChance(d, n); }},
  };
  game.OutTile(0).nUsed = 1;
  game.SetCountdown(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    game.ArmAutoTimers();
    Forget();
    const Bytes before = game.State();
    c.call(game, c.bytes.data(), c.bytes.size() - 1);
    c.call(game, nullptr, 0);
    EXPECT_EQ(game.State(), before);
    EXPECT_TRUE(game.voices.empty());
    EXPECT_TRUE(game.buttons.empty());
    EXPECT_TRUE(t.host.sounds.empty());
    EXPECT_NE(game.GetTimer10(), 0u) << "nothing ran, not even the timers' end";
  }
}

TEST_F(TurnNoticesTest, AChairAtNoSeatTouchesNoTileAndMovesNoClock) {
  constexpr int kNoChair = 9;
  game.Clock()[4] = 2;
  const Bytes draw = Drawn(kNoChair, 5, 12);
  game.OnTileDrawn(draw.data(), draw.size());
  const Bytes discard = Discarded(kNoChair, 5, {0, 0x21, 0, 0});
  game.OnDiscard(discard.data(), discard.size());
  const Bytes flower = Flowered(kNoChair, 136, 5, 13);
  game.OnFlower(flower.data(), flower.size());
  const Bytes pung = Melded(kNoChair, kNoChair, {5, 14, 23});
  game.OnPung(pung.data(), pung.size());
  const Bytes kong = Melded(kNoChair, kNoChair, {5, 14, 23, 32}, 9, 14);
  game.OnKong(NTF_KONG_FROM_HAND, kong.data(), kong.size());
  const Bytes chance = WinChance(kNoChair, kNoChair, 5, 1, {0, 0, 0, 0});
  game.OnWinChance(chance.data(), chance.size());
  EXPECT_TRUE(game.clockMoves.empty());
  EXPECT_EQ(game.TC_GetPointTo(), 2);
  EXPECT_TRUE(game.voices.empty());
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(game.OutTile(v).nUsed, 0) << v;
    EXPECT_EQ(game.Hand(v, 0).nUsed, 0) << v;
    EXPECT_EQ(game.Discard(v, 0).nUsed, 0) << v;
    EXPECT_EQ(game.Flower(v, 0).nUsed, 0) << v;
  }
  EXPECT_EQ(game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OFFERED], 0) << "no offer from no seat";
  for (const char* line :
       {"a draw by a chair at no seat", "a discard by a chair at no seat", "a flower of a chair at no seat",
        "a meld of a chair at no seat", "a kong of a chair at no seat"})
    EXPECT_TRUE(t.Logged(line)) << line;
  // The wall records the notices name are still taken: the tiles left the wall all the same.
  EXPECT_EQ(game.Wall(12).nUsed, 0);
  EXPECT_EQ(game.Wall(13).nUsed, 0);
  EXPECT_EQ(game.Wall(14).nUsed, 0);

  // A wall index outside the wall leaves it as it is; the rest of the draw runs.
  for (const int index : {MJ_WALL_RECORDS, game.GetTileCount(), -1}) {
    game.Hand(0, 0).nUsed = 0;
    const int inUse = WallInUse();
    const Bytes outside = Drawn(kChairOfView[0], 5, index);
    game.OnTileDrawn(outside.data(), outside.size());
    EXPECT_EQ(WallInUse(), inUse) << index;
    EXPECT_EQ(game.Hand(0, 0).nUsed, 1) << index;
    EXPECT_EQ(game.GetCountdown(), kTurnSeconds) << index;
  }
  EXPECT_TRUE(t.Logged("wall index 168 outside 0-135"));
  EXPECT_TRUE(t.Logged("wall index 136 outside 0-135")) << "the tile count itself lies outside";
  // The wall's first and last records lie inside it.
  for (const int index : {0, game.GetTileCount() - 1}) {
    game.Hand(0, 0).nUsed = 0;
    ASSERT_EQ(game.Wall(index).nUsed, 1) << index;
    const Bytes inside = Drawn(kChairOfView[0], 5, index);
    game.OnTileDrawn(inside.data(), inside.size());
    EXPECT_EQ(game.Wall(index).nUsed, 0) << index;
  }
}

// The own chair comes from the table's entry (the hall's launch line). Every seat is placed from
// it, so with an own chair outside the table no chair has a seat: the notices of every chair
// touch no row, move no clock and offer no claim, the own hand is neither dealt nor laid from the
// game data, and a line names the own chair. With a sane own chair the table plays again.
TEST_F(TurnNoticesTest, AnOwnChairOutsideTheTableSeatsNoChairUntilASaneOneFollows) {
  // Every record of the seats and the claim offers, as bytes.
  const auto seats = [&] {
    Bytes out;
    const auto add = [&](const void* p, std::size_t n) {
      const auto* b = static_cast<const std::uint8_t*>(p);
      out.insert(out.end(), b, b + n);
    };
    for (int v = 0; v < 4; ++v) {
      for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) add(&game.Hand(v, i), sizeof(MJTileRecord));
      for (int i = 0; i < MJ_DISCARD_ROW_RECORDS; ++i) add(&game.Discard(v, i), sizeof(MJTileRecord));
      for (int i = 0; i < MJ_FLOWER_ROW_RECORDS; ++i) add(&game.Flower(v, i), sizeof(MJTileRecord));
      add(&game.OutTile(v), sizeof(MJTileRecord));
    }
    add(game.Block(), sizeof(std::int32_t) * CLAIM_BLOCK_WORDS);
    return out;
  };
  const struct { int own, players; } cases[] = {{4, 4}, {7, 4}, {-1, 4}, {3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "own chair " << c.own << " of " << c.players);
    t.host.chair = c.own;
    game.SetPlayerCount(c.players);
    const Bytes before = seats();
    const int pointTo = game.TC_GetPointTo();
    for (int chair = 0; chair < 4; ++chair) {
      const Bytes draw = Drawn(chair, 5, -1);
      game.OnTileDrawn(draw.data(), draw.size());
      const Bytes discard = Discarded(chair, 5, {0x2F, 0x2F, 0x2F, 0x2F});
      game.OnDiscard(discard.data(), discard.size());
      const Bytes pung = Melded(chair, (chair + 1) % 4, {5, 14, 23});
      game.OnPung(pung.data(), pung.size());
      const Bytes chance = WinChance(chair, chair, 5, 1, {8, 8, 8, 8});
      game.OnWinChance(chance.data(), chance.size());
    }
    DealHandNotice deal{};
    deal.chair = c.own;
    deal.count = 13;
    for (int i = 0; i < 13; ++i) deal.codes[i] = 4 * i;
    const Bytes dealt = Wire(deal, WriteDealHand);
    game.OnDealHand(dealt.data(), dealt.size());
    game.SetOwnRowFromGameData();
    EXPECT_TRUE(seats() == before) << "a record of a seat or an offer changed";
    EXPECT_TRUE(game.clockMoves.empty());
    EXPECT_EQ(game.TC_GetPointTo(), pointTo);
    for (int v = 0; v < 4; ++v) EXPECT_EQ(game.ViewToChair(v), -1) << v;
    EXPECT_TRUE(t.Logged("seat map: the own chair " + std::to_string(c.own) + " is not at the table of " +
                         std::to_string(c.players) + " players; no seat, the own hand is not laid"));
    EXPECT_TRUE(t.Logged("seat map: the own chair " + std::to_string(c.own) + " is not at the table of " +
                         std::to_string(c.players) + " players; no seat, the dealt hand is not laid"));
  }

  // A sane own chair: the seats are placed from it again.
  t.host.chair = kOwnChair;
  game.SetPlayerCount(4);
  const Bytes draw = Drawn(kChairOfView[0], 5, 40);
  game.OnTileDrawn(draw.data(), draw.size());
  EXPECT_EQ(game.Hand(0, 0).nUsed, 1);
  EXPECT_EQ(game.TC_GetPointTo(), 0);
  const Bytes discard = Discarded(kChairOfView[0], 5);
  game.OnDiscard(discard.data(), discard.size());
  EXPECT_EQ(game.OutTile(0).nUsed, 1);
  EXPECT_EQ(game.OutTile(0).nCode, 5);
}

TEST_F(TurnNoticesTest, ADrawADiscardAFlowerOrAMeldNamingNoTileIsDropped) {
  // -1 stands for "none" only where a record may name no tile (a flower's or a kong's
  // replacement, a pung's or chow's fourth place, a kong onto a pung's places after the first): a
  // draw, a discard, a flower or a meld of no tile where it lays one changes nothing and is logged.
  // So does a meld of the own face-up row that takes tiles the hand does not hold.
  using Handler = std::function<void(TurnGame&, const Bytes&)>;
  const auto kong = [](std::int32_t id) {
    return [id](TurnGame& g, const Bytes& b) { g.OnKong(id, b.data(), b.size()); };
  };
  const Handler exposedKong = kong(NTF_KONG_EXPOSED), kongFromHand = kong(NTF_KONG_FROM_HAND),
                kongOnPung = kong(NTF_KONG_ON_PUNG);
  const struct {
    const char* name;
    Bytes record;
    Handler handler;
    const char* line;
  } cases[] = {
      {"draw", Drawn(kChairOfView[0], -1, 40),
       [](TurnGame& g, const Bytes& b) { g.OnTileDrawn(b.data(), b.size()); },
       "turn notice: a draw names no tile; dropped"},
      {"discard", Discarded(kChairOfView[0], -1),
       [](TurnGame& g, const Bytes& b) { g.OnDiscard(b.data(), b.size()); },
       "turn notice: a discard names no tile; dropped"},
      {"flower", Flowered(kChairOfView[0], -1, 5, 41),
       [](TurnGame& g, const Bytes& b) { g.OnFlower(b.data(), b.size()); },
       "turn notice: a flower names no tile; dropped"},
      {"pung", Melded(kChairOfView[0], kChairOfView[1], {40, -1, 42}),
       [](TurnGame& g, const Bytes& b) { g.OnPung(b.data(), b.size()); },
       "turn notice: a meld names no tile in its place 1; dropped"},
      {"chow", Melded(kChairOfView[0], kChairOfView[1], {-1, 45, 46}),
       [](TurnGame& g, const Bytes& b) { g.OnChow(b.data(), b.size()); },
       "turn notice: a meld names no tile in its place 0; dropped"},
      {"exposed kong", Melded(kChairOfView[0], kChairOfView[1], {40, 41, -1, 43}, 100, 42), exposedKong,
       "turn notice: a kong names no tile in its place 2; dropped"},
      {"kong from the hand", Melded(kChairOfView[0], kChairOfView[0], {40, 41, 42, -1}, 100, 42),
       kongFromHand, "turn notice: a kong names no tile in its place 3; dropped"},
      {"kong onto a pung", Melded(kChairOfView[0], kChairOfView[0], {-1}, 100, 42), kongOnPung,
       "turn notice: a kong names no tile in its place 0; dropped"},
      {"own pung of tiles not held", Melded(kOwnChair, kChairOfView[1], {9, 18, 27}),
       [](TurnGame& g, const Bytes& b) { g.OnPung(b.data(), b.size()); },
       "meld: a pung takes 18, which the hand does not hold; not laid"},
      {"own chow, its second tile not held", Melded(kOwnChair, kChairOfView[2], {40, 39, 41}),
       [](TurnGame& g, const Bytes& b) { g.OnChow(b.data(), b.size()); },
       "meld: a chow takes 41, which the hand does not hold; not laid"},
      {"own exposed kong, its second tile not held",
       Melded(kOwnChair, kChairOfView[1], {27, 0, 9, 18}, 100, 42), exposedKong,
       "meld: an exposed kong takes 9, which the hand does not hold; not laid"},
      {"own kong of the hand, its second tile not held", Melded(kOwnChair, kOwnChair, {0, 9, 18, 27}, 100, 42),
       kongFromHand, "meld: a kong of the hand takes 9, which the hand does not hold; not laid"},
      {"own kong onto a pung of a tile not held", Melded(kOwnChair, kOwnChair, {50}, 100, 42), kongOnPung,
       "meld: a kong onto a pung takes 50, which the hand does not hold; not laid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MJTileRecord> rows;
    for (int v = 0; v < 4; ++v)
      for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) rows.push_back(game.Hand(v, i));
    c.handler(game, c.record);
    EXPECT_TRUE(t.Logged(c.line));
    EXPECT_EQ(WallInUse(), wallTiles);
    for (int v = 0; v < 4; ++v) {
      EXPECT_EQ(game.OutTile(v).nUsed, 0) << v;
      EXPECT_EQ(game.Flower(v, 0).nUsed, 0) << v;
      for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) {
        const MJTileRecord& was = rows[static_cast<std::size_t>(v * MJ_HAND_ROW_RECORDS + i)];
        EXPECT_EQ(std::memcmp(&game.Hand(v, i), &was, sizeof was), 0) << "hand row " << v << ", record " << i;
      }
    }
    EXPECT_TRUE(game.clockMoves.empty());
    EXPECT_TRUE(game.voices.empty());
  }
}

// Only the seat on its turn holds a drawn tile, and a discard is claimed by another seat: a pung,
// chow or exposed kong for a seat holding one is a record out of order. It is dropped whole with a
// log line (laid, the row would hold more tiles than a hand), for a hidden row and the own row.
TEST_F(TurnNoticesTest, AClaimByASeatHoldingADrawnTileIsDropped) {
  HoldDrawnTile(1, 200);
  HoldDrawnTile(3, 40);
  const struct {
    const char* name;
    std::int32_t id;
    Bytes record;
    const char* line;
  } cases[] = {
      {"hidden pung", NTF_PUNG, Melded(kChairOfView[1], kChairOfView[2], {50, 50, 50}),
       "meld: a pung claimed by a seat that holds a drawn tile; dropped"},
      {"hidden chow", NTF_CHOW, Melded(kChairOfView[1], kChairOfView[2], {50, 51, 52}),
       "meld: a chow claimed by a seat that holds a drawn tile; dropped"},
      {"hidden exposed kong", NTF_KONG_EXPOSED, Melded(kChairOfView[1], kChairOfView[2], {50, 50, 50, 50}, 100, 42),
       "meld: an exposed kong claimed by a seat that holds a drawn tile; dropped"},
      {"own chow of tiles held", NTF_CHOW, Melded(kOwnChair, kChairOfView[2], {40, 38, 39}),
       "meld: a chow claimed by a seat that holds a drawn tile; dropped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes before = game.State();
    if (c.id == NTF_PUNG)
      game.OnPung(c.record.data(), c.record.size());
    else if (c.id == NTF_CHOW)
      game.OnChow(c.record.data(), c.record.size());
    else
      game.OnKong(c.id, c.record.data(), c.record.size());
    EXPECT_TRUE(t.Logged(c.line));
    EXPECT_EQ(game.State(), before);
    EXPECT_TRUE(game.clockMoves.empty());
    EXPECT_TRUE(game.voices.empty());
  }
  // Without the drawn tile the same hidden pung is laid.
  game.Hand(1, 0) = MJTileRecord{};
  const Bytes pung = Melded(kChairOfView[1], kChairOfView[2], {50, 50, 50});
  game.OnPung(pung.data(), pung.size());
  int laid = 0;
  for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) laid += game.Hand(1, i).nUsed && game.Hand(1, i).nMeld;
  EXPECT_EQ(laid, 3);
}

// Tile codes outside the tile set reach the hands, the rows, the voices and the rule queries
// without harm (the sanitizer build watches every access).
TEST_F(TurnNoticesTest, TileCodesOutsideTheSetDoNoHarm) {
  data.start[RS_FULL_CLAIM_WAIT] = 1;
  Deal(0, {9, 10, 11, 12, 13, 14, 15, 16, 17, 45, 46, 47, 48}, 1);
  for (const int tile : {-7, 152, 200, 100000, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(tile);
    HoldDrawnTile(0, tile);
    const Bytes draw = Drawn(kChairOfView[0], tile, 40);
    game.OnTileDrawn(draw.data(), draw.size());
    const Bytes discard = Discarded(kChairOfView[0], tile, {0, 0x2F, 0, 0});
    game.OnDiscard(discard.data(), discard.size());
    EXPECT_EQ(game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OPTION_COUNT], 0);
    EXPECT_EQ(game.Entry(CLAIM_ENTRY_CHOW)[CLAIM_FIELD_OPTION_COUNT], 0);
    const Bytes flower = Flowered(kChairOfView[0], tile, tile, 41);
    game.OnFlower(flower.data(), flower.size());
    const Bytes pung = Melded(kChairOfView[0], kChairOfView[1], {tile, tile, tile});
    game.OnPung(pung.data(), pung.size());
    const Bytes kong = Melded(kChairOfView[0], kChairOfView[0], {tile, tile, tile, tile}, tile, 42);
    game.OnKong(NTF_KONG_ON_PUNG, kong.data(), kong.size());
    const Bytes chance = WinChance(kChairOfView[0], kChairOfView[0], tile, 1, {0, 8, 0, 0});
    game.OnWinChance(chance.data(), chance.size());
    EXPECT_EQ(game.Entry(CLAIM_ENTRY_WIN)[CLAIM_FIELD_TILE], tile);
    t.Run();
    // The draw, the flower and the kong were dropped whole: their wall records stay, each with
    // its log line. (200, a tile's back, is shown: its notices run.)
    if (tile == 200) {
      for (int index : {40, 41, 42}) game.Wall(index).nUsed = 1;
      continue;
    }
    EXPECT_EQ(game.Wall(40).nUsed, 1);
    EXPECT_EQ(game.Wall(41).nUsed, 1);
    EXPECT_EQ(game.Wall(42).nUsed, 1);
    for (const char* notice : {"a draw", "a discard", "a flower", "a meld", "a kong"})
      EXPECT_TRUE(t.Logged(std::string("turn notice: ") + notice + " names " + std::to_string(tile) +
                           ", which is no tile; dropped"))
          << notice;
  }
}

// --- A few turns as a person sees them ------------------------------------------------------------

TEST_F(TurnNoticesTest, PictureOfTurnsEndingInAPungOffer) {
  // Own hand: a pair of 8 筒 among it, which the last discard offers a pung of, and two 東.
  Deal(3, {0, 1, 2, 12, 13, 14, 43, 52, 61, 79, 88, 108, 115}, 1);
  int wall = 0;
  const auto drawAndDiscard = [&](int view, int drawn, int discarded, std::vector<std::int32_t> flags) {
    const Bytes d = Drawn(kChairOfView[view], drawn, wall++);
    game.OnTileDrawn(d.data(), d.size());
    t.Run(300);
    const Bytes x = Discarded(kChairOfView[view], discarded, flags);
    game.OnDiscard(x.data(), x.size());
    t.Run(300);
  };
  drawAndDiscard(2, 200, 110, {0, 0, 0, 0});
  drawAndDiscard(1, 200, 30, {0, 0, 0, 0});
  drawAndDiscard(0, 200, 120, {0, 0, 0, 0});
  drawAndDiscard(3, 66, 108, {0, 0, 0, 0});
  // View 1 pungs the own 東 and discards 3 条.
  const Bytes pung = Melded(kChairOfView[1], kOwnChair, {108, 122, 129});
  game.OnPung(pung.data(), pung.size());
  t.Run(300);
  const Bytes x1 = Discarded(kChairOfView[1], 38, {0, 0, 0, 0});
  game.OnDiscard(x1.data(), x1.size());
  t.Run(300);
  // View 0 draws and discards 8 筒: the own seat may pung it or pass.
  drawAndDiscard(0, 200, 97, {0, 0x21, 0, 0});
  t.Run(600);

  EXPECT_EQ(game.TC_GetPointTo(), 6);
  EXPECT_TRUE(ButtonLit(1));
  EXPECT_TRUE(ButtonLit(5));
  EXPECT_FALSE(ButtonLit(2));
  EXPECT_FALSE(ButtonLit(4));
  EXPECT_EQ(game.Entry(CLAIM_ENTRY_PUNG)[CLAIM_FIELD_OPTION_COUNT], 2);
  EXPECT_EQ(game.OutTile(0).nUsed, 1);
  EXPECT_EQ(game.OutTile(0).nCode, 97);
  EXPECT_EQ(game.Discard(1, 0).nCode, 30);
  EXPECT_EQ(game.Discard(1, 1).nCode, 38);
  EXPECT_EQ(game.Discard(2, 0).nCode, 110);
  EXPECT_EQ(game.Discard(0, 0).nCode, 120);
  EXPECT_EQ(game.OutTile(3).nUsed, 0) << "taken by the pung";
  const std::string path = t.SaveFrame("turn_notices_pung_offer");
  EXPECT_FALSE(path.empty());
}

}  // namespace
