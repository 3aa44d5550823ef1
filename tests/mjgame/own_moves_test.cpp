// The own moves on a running table against the test game server on loopback: what each sends,
// how it reads the answer and what the table shows after it (rows, out-tiles, wall, clock,
// buttons, pauses and the wait cursor), the own-turn kong check, the suit test and the win offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/mouse_input.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/claim_block.h"
#include "mjgame/table_images.h"
#include "net/client/game_keys.h"
#include "net/client/mj_connection.h"
#include "platform/base/byte_reader.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/server_link.h"
#include "tests/mjgame/table_harness.h"
#include "tools/game_server.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kTurnSeconds = 15;
constexpr int kClaimSeconds = 8;

// The variant with its records, entries and clock words in reach; the clock hand moves, the
// buttons, the kong check and the kong button are recorded (the kong check still runs).
class OwnGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  MJTileRecord& Out(int v) { return m_outTile[v]; }
  MJTileRecord& Wall(int i) { return m_wall[i]; }
  MJTileRecord& Discard(int v, int i) { return m_discard[v][i]; }
  MJTileRecord& Flower(int v, int i) { return m_flower[v][i]; }
  std::int32_t* Entry(int k) { return m_claimBlock + CLAIM_ENTRY_WORDS * k; }
  int& Waiting() { return m_waitingDecision; }
  std::int32_t& Mode() { return m_clock.words[10]; }
  std::int32_t& Running() { return m_clock.words[1]; }

  void TC_MoveClockHand(int from, int to) override {
    calls.push_back("clock " + std::to_string(from) + " " + std::to_string(to));
    CQuboGame::TC_MoveClockHand(from, to);
  }
  void SetOperationButton(int n, int enabled) override {
    buttons[n] = enabled;
    CQuboGame::SetOperationButton(n, enabled);
  }
  void CheckOwnKongs() override {
    calls.push_back("CheckOwnKongs");
    CQuboGame::CheckOwnKongs();
  }
  void OnKongButton() override {
    calls.push_back("OnKongButton");
    if (realKongButton) CQuboGame::OnKongButton();
  }
  void PlayTileSound(int v, int code) override {
    calls.push_back("tile voice " + std::to_string(v) + " " + std::to_string(code));
  }
  std::uint32_t GetRuleFlags() const override { return rules; }
  // While held, 210055 (the own discard shown) waits, so a picture catches the tile in flight.
  int OnCommand(UINT command, void* arg, UINT target) override {
    if (holdDiscardShown && command == CTL_OWN_DISCARD_SHOWN) return 1;
    return CQuboGame::OnCommand(command, arg, target);
  }
  bool holdDiscardShown = false;
  bool realKongButton = false;  // the kong button does its work, not only recorded

  std::uint32_t rules = QUBO_RULE_FLAGS;
  std::vector<std::string> calls;
  std::map<int, int> buttons;
};

// Chair 0 in room 12 at table 3: the own seat is view 3, chair 1 view 0, chair 2 view 1.
using mjtest::WordAt;

std::vector<int> CodeList(std::vector<int> codes) {
  codes.resize(MJ_CODE_LIST_WORDS, -1);
  return codes;
}

class OwnMovesTest : public testing::Test {
 protected:
  void SetUp() override {
    SetGameApp(&app);
    t.host.gameData = &data;
    t.host.chair = 0;
    data.start[18] = kTurnSeconds;
    data.start[39] = kClaimSeconds;
    data.start[34] = -1;
    data.start[35] = -1;
    ASSERT_TRUE(link.Start());
    t.host.connection = &link.conn;
    t.Start();
    game.ShowControl(game.GetStartButton(), 0);
    game.LayoutAllAreas();
    game.SetWallFromGameState();
    for (int i = 0; i < 136; ++i) game.Wall(i).nUsed = 1;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  }
  void TearDown() override {
    link.conn.Close();
    SetGameApp(nullptr);
  }
  // The own hand from record 1, face up, shown.
  void OwnHand(const std::vector<int>& codes) {
    const std::vector<int> list = CodeList(codes);
    game.ClearHandMarks();
    game.SetSeatHand(3, list.data());
    if (!game.Hand(3, 0).nUsed) game.Hand(3, 0).nInHand = 0;
    // The records in use stand in the hand, the others are out of it as a hand that lost tiles
    // has them; the records of laid melds stay as they are.
    for (int i = 1; i < 14; ++i)
      if (!game.Hand(3, i).nMeld) game.Hand(3, i).nInHand = game.Hand(3, i).nUsed;
    game.MarkSeatHand(3);
    game.ApplyHandData(3);
  }
  // The picture's pixels under an entity, inside its rounded corners, where the cloth shows
  // (world and view coordinates are the same here).
  std::vector<std::uint32_t> PixelsOf(const Entity* e) {
    constexpr int kInset = 6;
    std::vector<std::uint32_t> out;
    const platform::Surface& picture = t.Picture();
    const int left = e->GetX() - e->GetWidth() / 2, top = e->GetY() - e->GetHeight() / 2;
    for (int y = top + kInset; y < top + e->GetHeight() - kInset; ++y)
      for (int x = left + kInset; x < left + e->GetWidth() - kInset; ++x) out.push_back(picture.Pixel(x, y));
    return out;
  }
  int IndexOf(int code) {
    for (int i = 0; i < 18; ++i)
      if (game.Hand(3, i).nUsed && game.Hand(3, i).nCode == code) return i;
    return -1;
  }
  int CountMeld(int kind) {
    int n = 0;
    for (int i = 0; i < 18; ++i) n += game.Hand(3, i).nUsed && game.Hand(3, i).nMeld == kind;
    return n;
  }
  std::vector<int> HandCodes() {
    std::vector<int> out;
    for (int i = 0; i < 18; ++i)
      if (game.Hand(3, i).nUsed) out.push_back(game.Hand(3, i).nCode);
    return out;
  }
  void Answer(std::int32_t id, std::int32_t code, Bytes bytes = {}) {
    link.Answer(id, code, std::move(bytes));
  }
  std::vector<std::int32_t> Seen(std::vector<GameServerRequest>* requests = nullptr) {
    return link.Seen(requests);
  }
  void SetEntry(int k, int owner, int tile, const std::vector<int>& options) {
    std::int32_t* e = game.Entry(k);
    e[CLAIM_FIELD_OWNER] = owner;
    e[CLAIM_FIELD_TILE] = tile;
    e[CLAIM_FIELD_OPTION_COUNT] = static_cast<int>(options.size());
    for (int i = 0; i < CLAIM_OPTION_MAX; ++i) e[CLAIM_FIELD_OPTIONS + i] = -1;
    for (std::size_t i = 0; i < options.size(); ++i) e[CLAIM_FIELD_OPTIONS + i] = options[i];
  }
  void ShowOutTile(int v, int code) {
    game.Out(v).nCode = code;
    game.Out(v).nUsed = 1;
    game.PaintOutTile(v);
  }

  mjtest::ServerTableApp app;
  KeptGameData data;
  mjtest::TableHarness<OwnGame> t;
  OwnGame& game = t.game;
  mjtest::ServerLink link;
};

// --- Discard ---------------------------------------------------------------------------------------

TEST_F(OwnMovesTest, ARefusedOrFailedDiscardKeepsTheTileAndTheClock) {
  OwnHand({5, 14, 23, 40});
  game.SetCountdown(9);
  const std::vector<int> before = HandCodes();
  for (const std::int32_t code : {RC_DISCARD_REFUSED, RC_SEND_FAILED}) {
    SCOPED_TRACE(code);
    Answer(REQ_DISCARD, code);
    EXPECT_EQ(game.OwnDiscard(IndexOf(14)), 0);
    EXPECT_EQ(Seen(), std::vector<std::int32_t>{REQ_DISCARD});
  }
  EXPECT_EQ(HandCodes(), before);
  EXPECT_EQ(game.Out(3).nUsed, 0);
  EXPECT_EQ(game.GetCountdown(), 9);
  EXPECT_TRUE(game.calls.empty());
  EXPECT_TRUE(t.host.sounds.empty());
}

// Automatic play may name any record: one outside 0-13 or without a hand tile sends nothing.
TEST_F(OwnMovesTest, ADiscardOrFlowerOfNoHandTileSendsNothing) {
  OwnHand({5, 14});
  game.Hand(3, 5).nUsed = 1;  // a record in use but out of the hand (a meld tile)
  game.Hand(3, 5).nInHand = 0;
  game.Hand(3, 5).nMeld = 1;
  game.Hand(3, 5).nCode = 77;
  for (const int index : {-1, 14, 40, 0, 4, 5}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(game.OwnDiscard(index), 0);
    EXPECT_EQ(game.OwnFlower(index), 0);
  }
  EXPECT_TRUE(Seen().empty());
  EXPECT_TRUE(t.Logged("holds no hand tile"));
}

TEST_F(OwnMovesTest, ADiscardFliesOverTheOutTileAndIsCalledAfter) {
  OwnHand({5, 14, 23, 40, 77});
  Answer(REQ_DISCARD, RC_OK);
  const int at = IndexOf(40);
  TileEntityBinding* shown = game.GetBinding(game.Hand(3, at).nObject);
  ASSERT_NE(shown, nullptr);
  Entity* handEntity = shown->entity;
  ASSERT_FALSE(t.SaveFrame("mjgame-own-discard-before").empty());
  std::vector<GameServerRequest> requests;
  game.holdDiscardShown = true;
  EXPECT_EQ(game.OwnDiscard(at), 1);
  ASSERT_EQ(Seen(&requests), std::vector<std::int32_t>{REQ_DISCARD});
  EXPECT_EQ(WordAt(requests[0].data, 26), 40);
  EXPECT_EQ(game.Out(3).nCode, 40);
  EXPECT_EQ(game.Out(3).nFace, 1);
  EXPECT_EQ(game.Out(3).nUsed, 1);
  EXPECT_FALSE(handEntity->IsVisible());
  EXPECT_EQ(t.host.sounds, (std::vector<std::pair<int, int>>{{SND_DISCARD, 1}}));
  EXPECT_EQ(game.calls, std::vector<std::string>{"clock 6 4"});
  EXPECT_EQ(game.GetCountdown(), kClaimSeconds);
  EXPECT_EQ(game.Running(), 0);
  EXPECT_EQ(IndexOf(40), -1);
  Entity* flying = game.GetFlyingTile();
  ASSERT_NE(flying, nullptr);
  EXPECT_TRUE(flying->IsVisible());
  EXPECT_EQ(flying->GetZ(), 1800);
  EXPECT_EQ(game.Out(3).nObject, 0) << "the out-tile shows once 210055 is handled";
  const std::string inFlight = t.SaveFrame("mjgame-own-discard-in-flight");
  ASSERT_FALSE(inFlight.empty());
  std::printf("discard in flight written to %s\n", inFlight.c_str());
  EXPECT_TRUE(flying->IsVisible());
  const std::vector<std::uint32_t> flyingPixels = PixelsOf(flying);

  game.holdDiscardShown = false;
  game.SendControlCommand(CTL_OWN_DISCARD_SHOWN, nullptr, 0, 0);
  t.Run(60);
  EXPECT_FALSE(flying->IsVisible());
  EXPECT_NE(game.Out(3).nObject, 0);
  EXPECT_EQ(game.calls.back(), "tile voice 3 40");
  const std::string after = t.SaveFrame("mjgame-own-discard-shown");
  ASSERT_FALSE(after.empty());
  std::printf("discard shown written to %s\n", after.c_str());
  // The out-tile shows the face that flew; where it flew from, the re-laid row shows another.
  TileEntityBinding* out = game.GetBinding(game.Out(3).nObject);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(PixelsOf(out->entity), flyingPixels);
  EXPECT_NE(PixelsOf(flying), flyingPixels);
}

// A full hand fills records 1-13 (record 0 is the drawn tile's place): its last record is
// discarded, or played as a flower, as any other.
TEST_F(OwnMovesTest, TheLastRecordOfAFullHandIsDiscarded) {
  OwnHand({5, 14, 23, 32, 41, 50, 59, 68, 77, 86, 95, 104, 110});
  ASSERT_EQ(game.Hand(3, 13).nInHand, 1);
  const int code = game.Hand(3, 13).nCode;
  ASSERT_EQ(code, 110);
  Answer(REQ_DISCARD, RC_OK);
  std::vector<GameServerRequest> requests;
  EXPECT_EQ(game.OwnDiscard(13), 1);
  ASSERT_EQ(Seen(&requests), std::vector<std::int32_t>{REQ_DISCARD});
  EXPECT_EQ(WordAt(requests[0].data, 26), code);
  EXPECT_EQ(game.Out(3).nCode, code);
  EXPECT_EQ(IndexOf(code), -1);
}

TEST_F(OwnMovesTest, TheLastRecordOfAFullHandIsPlayedAsAFlower) {
  OwnHand({5, 14, 23, 32, 41, 50, 59, 68, 77, 86, 95, 104, 136});
  ASSERT_EQ(IndexOf(136), 13);
  Answer(REQ_FLOWER, RC_OK, WordBytes({0, -1, 0, 0}));
  EXPECT_EQ(game.OwnFlower(13), 0);
  EXPECT_EQ(Seen(), std::vector<std::int32_t>{REQ_FLOWER});
  EXPECT_EQ(game.Flower(3, 0).nCode, 136);
  EXPECT_EQ(IndexOf(136), -1);
}

// --- Flower ----------------------------------------------------------------------------------------

TEST_F(OwnMovesTest, AFlowerWithoutReplacementPassesTheTurn) {
  OwnHand({5, 14, 136});
  Answer(REQ_FLOWER, RC_OK, WordBytes({0, -1, 0, 0}));
  EXPECT_EQ(game.OwnFlower(IndexOf(136)), 0);
  EXPECT_EQ(Seen(), std::vector<std::int32_t>{REQ_FLOWER});
  EXPECT_EQ(game.Flower(3, 0).nCode, 136);
  EXPECT_EQ(game.Flower(3, 0).nUsed, 1);
  EXPECT_NE(game.Flower(3, 0).nObject, 0);
  EXPECT_EQ(IndexOf(136), -1);
  EXPECT_EQ(game.calls, (std::vector<std::string>{"clock 0 6", "clock 6 4"})) << "to the own seat, then on";
  EXPECT_EQ(game.GetCountdown(), kClaimSeconds);
  EXPECT_EQ(t.host.sounds, (std::vector<std::pair<int, int>>{{29104, 0x11}}));
  EXPECT_TRUE(t.host.pauses.empty());
}

TEST_F(OwnMovesTest, AFlowerReplacedPausesAndTakesTheTileFromTheWall) {
  OwnHand({5, 14, 136});
  game.Mode() = 2;
  Answer(REQ_FLOWER, RC_OK, WordBytes({0, 61, 100, 8}));
  EXPECT_EQ(game.OwnFlower(IndexOf(136)), 1);
  Seen();
  EXPECT_EQ(t.host.pauses, std::vector<DWORD>{200});
  EXPECT_EQ(game.Hand(3, 0).nCode, 61);
  EXPECT_EQ(game.Hand(3, 0).nInHand, 1);
  EXPECT_EQ(game.Hand(3, 0).nUsed, 1);
  EXPECT_EQ(game.Wall(100).nUsed, 0);
  EXPECT_EQ(game.Wall(99).nUsed, 1);
  EXPECT_EQ(game.Mode(), 0);
  EXPECT_EQ(game.GetCountdown(), kTurnSeconds);
  EXPECT_EQ(game.buttons[4], 1) << "flags 8 offer the win";
  EXPECT_EQ(game.Entry(CLAIM_ENTRY_WIN)[CLAIM_FIELD_TILE], 61);
}

// --- Draw ------------------------------------------------------------------------------------------

TEST_F(OwnMovesTest, ADrawTakesThePreviousDiscardAndTheWallTile) {
  OwnHand({5, 14, 23});
  ShowOutTile(0, 50);
  game.Waiting() = 1;
  Answer(REQ_DRAW, RC_OK, WordBytes({0, 37, 55, 8}));
  EXPECT_EQ(game.RequestDraw(), 1);
  Seen();
  EXPECT_EQ(game.Waiting(), 0);
  EXPECT_EQ(game.Out(0).nUsed, 0);
  EXPECT_EQ(game.Discard(0, 0).nCode, 50);
  EXPECT_EQ(game.Discard(0, 0).nUsed, 1);
  EXPECT_EQ(game.Wall(55).nUsed, 0);
  EXPECT_EQ(game.Hand(3, 0).nCode, 37);
  EXPECT_EQ(game.Hand(3, 0).nUsed, 1);
  EXPECT_EQ(game.Hand(3, 0).nInHand, 1);
  EXPECT_EQ(game.buttons[4], 1);
  EXPECT_EQ(game.Entry(CLAIM_ENTRY_WIN)[CLAIM_FIELD_OFFERED], 1);
  Entity* flying = game.GetFlyingTile();
  EXPECT_TRUE(flying->IsVisible());
  EXPECT_EQ(flying->GetZ(), game.Hand(3, 0).nZ);
  t.Run(600);
  EXPECT_FALSE(flying->IsVisible()) << "210054 hides it on arrival";
  EXPECT_NE(game.Hand(3, 0).nObject, 0);

  // No tile left: nothing changes.
  Answer(REQ_DRAW, RC_NO_TILE);
  game.Hand(3, 0) = MJTileRecord{};
  ShowOutTile(0, 51);
  EXPECT_EQ(game.RequestDraw(), 0);
  Seen();
  EXPECT_EQ(game.Out(0).nUsed, 1);
  EXPECT_EQ(game.Hand(3, 0).nUsed, 0);
}

// The reply's wall index is the server's: one outside the wall clears nothing (the sanitizer
// build catches a write outside the records); an out-tile no longer shown is not added again.
TEST_F(OwnMovesTest, ADrawWithABadWallIndexOrNoOutTileLeavesTheRest) {
  OwnHand({5, 14, 23});
  for (const int index : {-1, 136, 500}) {
    SCOPED_TRACE(index);
    game.Hand(3, 0) = MJTileRecord{};
    Answer(REQ_DRAW, RC_OK, WordBytes({0, 37, index, 0}));
    EXPECT_EQ(game.RequestDraw(), 1);
    Seen();
    EXPECT_EQ(game.Hand(3, 0).nCode, 37);
  }
  for (int i = 0; i < 136; ++i) EXPECT_EQ(game.Wall(i).nUsed, 1) << i;
  EXPECT_EQ(t.host.sounds, (std::vector<std::pair<int, int>>(3, {29104, 0x11}))) << "each draw sounds";
  EXPECT_TRUE(t.Logged("wall index 500 outside 0-135"));
  EXPECT_TRUE(t.Logged("wall index 136 outside 0-135")) << "the tile count itself lies outside";
  EXPECT_EQ(game.LastDiscardIndex(0), -1);
  EXPECT_EQ(game.buttons[4], 0);
}

// A reply naming a tile of no kind (or a back) for the tile the own seat takes: logged, and that
// tile is not laid: no drawn-tile record, no wall tile taken, no pause and no win offer. The move
// itself stands where the server took it (the flower and the kongs are laid).
TEST_F(OwnMovesTest, AReplyTileOfNoKindIsLoggedAndNotLaid) {
  struct Case {
    const char* road;
    std::int32_t code;
    std::function<int()> move;
    int result;
  } cases[] = {
      {"draw", 999,
       [&] {
         OwnHand({5, 14, 23});
         Answer(REQ_DRAW, RC_OK, WordBytes({0, 999, 55, 8}));
         return game.RequestDraw();
       },
       0},
      {"flower", 200,
       [&] {
         OwnHand({5, 14, 136});
         Answer(REQ_FLOWER, RC_OK, WordBytes({0, 200, 55, 8}));
         const int r = game.OwnFlower(IndexOf(136));
         EXPECT_EQ(game.Flower(3, 0).nCode, 136);
         return r;
       },
       0},
      {"replacement", -7,
       [&] {
         OwnHand({2, 11, 20, 29, 77});
         Answer(REQ_KONG_CONCEALED, RC_OK, WordBytes({0, -7, 55, 8}));
         const int before = CountMeld(2);
         const int r = game.OwnKongFromHand(11);
         EXPECT_EQ(CountMeld(2), before + 4);
         return r;
       },
       1},
      {"replacement", 152,
       [&] {
         OwnHand({5, 14, 49, 58, 67});
         SetEntry(CLAIM_ENTRY_KONG, 2, 40, {49, 58, 67});
         ShowOutTile(1, 40);
         Answer(REQ_KONG_EXPOSED, RC_OK, WordBytes({0, 152, 55, 8}));
         const int before = CountMeld(2);
         const int r = game.OwnExposedKong();
         EXPECT_EQ(CountMeld(2), before + 4);
         return r;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.road) + " " + std::to_string(c.code));
    game.Hand(3, 0) = MJTileRecord{};
    t.host.pauses.clear();
    game.buttons[4] = 0;
    EXPECT_EQ(c.move(), c.result);
    Seen();
    EXPECT_EQ(game.Hand(3, 0).nUsed, 0);
    EXPECT_EQ(IndexOf(c.code), -1);
    EXPECT_EQ(game.Wall(55).nUsed, 1);
    EXPECT_TRUE(t.host.pauses.empty());
    EXPECT_EQ(game.buttons[4], 0);
    EXPECT_TRUE(t.Logged("own " + std::string(c.road) + ": the reply names " + std::to_string(c.code) +
                         ", which is no tile; dropped"));
  }
}

// This game has no wild tiles; a rule word with bit 1 shows the mark.
TEST_F(OwnMovesTest, AWildDrawnTileIsMarkedForASecond) {
  game.rules = QUBO_RULE_FLAGS | 1;
  data.start[34] = 37;
  OwnHand({5, 14, 23});
  Answer(REQ_DRAW, RC_OK, WordBytes({0, 37, 55, 0}));
  EXPECT_EQ(game.RequestDraw(), 1);
  Seen();
  const ImageInfo* flying = ImageEntity::Info(game.GetFlyingTile());
  ASSERT_NE(flying, nullptr);
  EXPECT_EQ(flying->resourceId, game.GetImage(TIMG_JOKER));
  t.Run(600);
  EXPECT_EQ(game.Hand(3, 0).nMarked, 1);
  TileEntityBinding* b = game.GetBinding(game.Hand(3, 0).nObject);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ImageEntity::Info(b->entity)->resourceId, game.GetImage(TIMG_JOKER));
  t.Run(1200);
  b = game.GetBinding(game.Hand(3, 0).nObject);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(ImageEntity::Info(b->entity)->resourceId, game.GetImage(TIMG_JOKER)) << "210058 shows the tile";
}

// --- Pung and chow ---------------------------------------------------------------------------------

TEST_F(OwnMovesTest, APungHeldOpenWaitsAndADonePungIsLaid) {
  OwnHand({5, 14, 49, 58, 77});
  SetEntry(CLAIM_ENTRY_PUNG, 2, 40, {49, 58});
  ShowOutTile(1, 40);
  const std::vector<int> before = HandCodes();
  Answer(REQ_PUNG, RC_PENDING);
  EXPECT_EQ(game.OwnPung(), 0);
  EXPECT_EQ(game.Mode(), 1);
  EXPECT_EQ(game.Waiting(), 1);
  EXPECT_EQ(HandCodes(), before);

  for (const std::int32_t code : {RC_DISCARD_REFUSED, 229450}) {
    Answer(REQ_PUNG, code);
    EXPECT_EQ(game.OwnPung(), 0);
  }
  EXPECT_EQ(HandCodes(), before);
  EXPECT_EQ(game.Out(1).nUsed, 1);

  Answer(REQ_PUNG, RC_OK);
  game.SetCountdown(3);
  EXPECT_EQ(game.OwnPung(), 1);
  EXPECT_EQ(game.Mode(), 0);
  EXPECT_EQ(game.Waiting(), 0);
  EXPECT_EQ(CountMeld(1), 3);
  EXPECT_EQ(game.Hand(3, IndexOf(40)).nMeld, 1);
  EXPECT_EQ(game.Out(1).nUsed, 0);
  EXPECT_EQ(game.GetCountdown(), kTurnSeconds);
  EXPECT_EQ(game.calls.front(), "clock 0 6");
  EXPECT_EQ(game.calls.back(), "CheckOwnKongs");
  Seen();

  // A closed link: nothing sent back, nothing changed.
  const std::vector<int> laid = HandCodes();
  GameServerRule close;
  close.action = GameServerRule::Action::kClose;
  link.server->SetRule(REQ_PUNG, close);
  EXPECT_EQ(game.OwnPung(), 0);
  EXPECT_EQ(HandCodes(), laid);
}

// A server that says yes again to a claim already laid (the button pressed again) names the two
// or three tiles the first yes took, which the hand holds no longer: nothing is laid over the
// tiles still standing, no tile leaves the hand, no replacement is drawn, the clock runs on as it
// was, and a line says why.
TEST_F(OwnMovesTest, ASecondYesToAClaimAlreadyLaidLeavesTheRowAndTheClockAsTheyWere) {
  const struct {
    const char* name;
    std::function<void()> offer;
    std::function<int()> claim;
    std::function<void()> answer;  // the yes, for the first claim and the second alike
    std::function<void()> again;   // what the player does before claiming again
    const char* line;
  } cases[] = {
      {"pung",
       [&] {
         OwnHand({5, 14, 49, 58, 77});
         SetEntry(CLAIM_ENTRY_PUNG, 2, 40, {49, 58});
         ShowOutTile(1, 40);
       },
       [&] { return game.OwnPung(); }, [&] { Answer(REQ_PUNG, RC_OK); }, [] {},
       "meld: a pung takes 49, which the hand does not hold; not laid"},
      {"chow",
       [&] {
         // The seat discarded after the pung before: no drawn tile is held when it claims again.
         game.Hand(3, 0) = MJTileRecord{};
         OwnHand({5, 38, 39, 41, 77});
         game.Hand(3, IndexOf(38)).nRaised = 1;
         game.Hand(3, IndexOf(39)).nRaised = 1;
         SetEntry(CLAIM_ENTRY_CHOW, 1, 40, {38, 39});
         ShowOutTile(0, 40);
       },
       [&] { return game.OwnChowChoice(); }, [&] { Answer(REQ_CHOW, RC_OK); },
       // One raised tile and an offer of one pair: the pair the first chow laid is asked for again.
       [&] { game.Hand(3, IndexOf(5)).nRaised = 1; },
       "meld: a chow takes 38, which the hand does not hold; not laid"},
      {"exposed kong",
       [&] {
         game.Hand(3, 0) = MJTileRecord{};
         OwnHand({5, 14, 49, 58, 67});
         SetEntry(CLAIM_ENTRY_KONG, 2, 40, {49, 58, 67});
         ShowOutTile(1, 40);
       },
       [&] { return game.OwnExposedKong(); },
       [&] {
         Answer(REQ_KONG_EXPOSED, RC_OK, WordBytes({0, 78, 122, 0}));
       },
       [] {},
       // The own kong check writes the kong offer afresh after the kong: which tile the second
       // answer names first is not fixed.
       "meld: an exposed kong takes "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.offer();
    c.answer();
    ASSERT_EQ(c.claim(), 1);
    Seen();
    c.again();
    std::vector<MJTileRecord> row(&game.Hand(3, 0), &game.Hand(3, 0) + MJ_HAND_ROW_RECORDS);
    game.SetCountdown(3);
    c.answer();
    c.claim();
    Seen();
    for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i)
      EXPECT_EQ(std::memcmp(&game.Hand(3, i), &row[static_cast<std::size_t>(i)], sizeof(MJTileRecord)), 0)
          << "record " << i;
    EXPECT_EQ(game.GetCountdown(), 3);
    EXPECT_EQ(game.Waiting(), 0);
    EXPECT_EQ(game.Mode(), 0);
    EXPECT_TRUE(t.Logged(c.line));
  }

  // A yes while the own seat holds a drawn tile (its own turn, so no discard to claim) lays nothing.
  game.Hand(3, 0) = MJTileRecord{};
  OwnHand({5, 14, 49, 58, 77});
  MJTileRecord& drawn = game.Hand(3, 0);
  drawn.nUsed = drawn.nInHand = 1;
  drawn.nCode = 86;
  SetEntry(CLAIM_ENTRY_PUNG, 2, 40, {49, 58});
  ShowOutTile(1, 40);
  const std::vector<MJTileRecord> row(&game.Hand(3, 0), &game.Hand(3, 0) + MJ_HAND_ROW_RECORDS);
  Answer(REQ_PUNG, RC_OK);
  game.OwnPung();
  Seen();
  for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i)
    EXPECT_EQ(std::memcmp(&game.Hand(3, i), &row[static_cast<std::size_t>(i)], sizeof(MJTileRecord)), 0)
        << "record " << i;
  EXPECT_TRUE(t.Logged("meld: a pung claimed by a seat that holds a drawn tile; dropped"));
}

// --- Clicks on the own hand ---------------------------------------------------------------------------

// The own hand is laid again under a resting pointer (automatic play on and off, a pung, the kong
// choice opened and closed several times): its tiles change entities and controls then. Clicks
// on the tile under the pointer discard that tile or nothing, never another.
TEST_F(OwnMovesTest, ClicksAfterTheHandWasLaidAgainUnderThePointerDiscardTheTileClickedOrNothing) {
  game.realKongButton = true;
  OwnHand({5, 14, 23, 32, 49, 58, 67, 77, 86, 95, 104});  // 67: a fourth of the pung's kind
  t.Run();
  auto click = [&](int x, int y) {
    SendMessage(t.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(t.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    t.Run(600);  // past the double-click time
  };
  // Automatic play switched on by its button and off by a click on the table.
  game.SendControlCommand(CTL_AUTOPLAY, nullptr, 0, 0);
  t.Run();
  ASSERT_EQ(game.GetAutoPlayState(), 3);
  t.MoveMouse(500, 300);
  click(500, 300);
  ASSERT_EQ(game.GetAutoPlayState(), 0);
  // The pointer comes to rest on the hand's first tile, which rises.
  const TileEntityBinding* first = game.GetBinding(game.Hand(3, 1).nObject);
  ASSERT_TRUE(first && first->entity);
  const int x = first->entity->GetX(), y = first->entity->GetY();
  t.MoveMouse(x, y);
  t.Run(300);
  EXPECT_EQ(first->entity->GetY(), game.GetOwnTileRaisedY());
  // The pung of chair 2's discard, the pointer still: the own turn, with a tile in the drawn-tile
  // place.
  SetEntry(CLAIM_ENTRY_PUNG, 2, 40, {49, 58});
  ShowOutTile(1, 40);
  Answer(REQ_PUNG, RC_OK);
  ASSERT_EQ(game.OwnPung(), 1);
  Seen();
  t.Run();
  ASSERT_TRUE(game.HasDrawnTile(3));
  // The kong choice opened and closed several times, the pointer still.
  for (int i = 0; i < 6; ++i) {
    game.SendControlCommand(CTL_KONG, nullptr, 0, 0);
    t.Run();
  }
  ASSERT_EQ(game.Mode(), 0);
  // The tile the pointer is on now.
  const UINT under = game.Engine().GetScreen()->HitTest(x, y);
  int clicked = -1;
  for (int i = 0; i < 14; ++i) {
    const TileEntityBinding* b = game.Hand(3, i).nUsed ? game.GetBinding(game.Hand(3, i).nObject) : nullptr;
    if (b && b->entity && b->entity->GetId() == under) clicked = game.Hand(3, i).nCode;
  }
  ASSERT_NE(clicked, -1) << "no own tile under the pointer";

  const std::vector<int> before = HandCodes();
  Answer(REQ_DISCARD, RC_OK);
  click(x, y);
  click(x, y);
  std::vector<GameServerRequest> requests;
  Seen(&requests);
  int discards = 0;
  for (const GameServerRequest& r : requests) {
    if (r.code != REQ_DISCARD) continue;
    ++discards;
    EXPECT_EQ(WordAt(r.data, 26), clicked) << "another tile was discarded";
  }
  EXPECT_LE(discards, 1);
  // Nothing but the clicked tile left the hand.
  std::vector<int> after = HandCodes();
  if (discards == 1) after.push_back(clicked);
  std::sort(after.begin(), after.end());
  std::vector<int> expected = before;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
}

TEST_F(OwnMovesTest, AChowTakesTheRaisedPairOrTheOnlyOption) {
  struct Case {
    const char* what;
    std::vector<int> raised;
    std::vector<int> options;
    std::vector<std::int32_t> sent;  // words 6 and 7, empty: nothing sent
  } cases[] = {
      {"two raised", {38, 39}, {38, 39, 39, 41}, {38, 39}},
      {"one raised, one option pair", {38}, {38, 39}, {38, 39}},
      {"one raised, two option pairs", {38}, {38, 39, 39, 41}, {}},
      {"two raised that make no chow", {38, 77}, {38, 39}, {}},
      {"none raised", {}, {38, 39}, {}},
  };
  Answer(REQ_CHOW, RC_PENDING);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnHand({5, 38, 39, 41, 77});
    for (int code : c.raised) game.Hand(3, IndexOf(code)).nRaised = 1;
    SetEntry(CLAIM_ENTRY_CHOW, 1, 40, c.options);
    game.Waiting() = 0;
    game.Mode() = 0;
    EXPECT_EQ(game.OwnChowChoice(), 0);
    std::vector<GameServerRequest> requests;
    const std::vector<std::int32_t> ids = Seen(&requests);
    if (c.sent.empty()) {
      EXPECT_TRUE(ids.empty());
      continue;
    }
    ASSERT_EQ(ids, std::vector<std::int32_t>{REQ_CHOW});
    EXPECT_EQ(WordAt(requests[0].data, 6), c.sent[0]);
    EXPECT_EQ(WordAt(requests[0].data, 7), c.sent[1]);
    EXPECT_EQ(game.Waiting(), 1);
    EXPECT_EQ(game.Mode(), 3);
  }

  OwnHand({5, 38, 39, 41, 77});
  game.Hand(3, IndexOf(38)).nRaised = 1;
  game.Hand(3, IndexOf(39)).nRaised = 1;
  SetEntry(CLAIM_ENTRY_CHOW, 1, 40, {38, 39});
  ShowOutTile(0, 40);
  Answer(REQ_CHOW, RC_OK);
  EXPECT_EQ(game.OwnChowChoice(), 1);
  Seen();
  EXPECT_EQ(game.Out(0).nUsed, 0);
  EXPECT_EQ(CountMeld(3), 3);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(game.Hand(3, i).nRaised, 0) << i;
  EXPECT_EQ(game.Waiting(), 0);
  EXPECT_EQ(game.GetCountdown(), kTurnSeconds);
  EXPECT_EQ(game.calls.back(), "CheckOwnKongs");
}

// --- Kongs -----------------------------------------------------------------------------------------

TEST_F(OwnMovesTest, AConcealedKongAddsThreeSecondsAndPausesUnderTheWaitCursor) {
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  OwnHand({2, 11, 20, 29, 77});
  game.SetOperationButton(2, 1);
  game.SetCountdown(7);
  Answer(REQ_KONG_CONCEALED, RC_OK, WordBytes({0, 78, 120, 0}));
  EXPECT_EQ(game.OwnKongFromHand(11), 1);
  EXPECT_EQ(Seen(), std::vector<std::int32_t>{REQ_KONG_CONCEALED});
  EXPECT_EQ(game.GetCountdown(), 10);
  int faceDown = 0;
  for (int i = 0; i < 18; ++i) faceDown += game.Hand(3, i).nMeld == 2 && game.Hand(3, i).nFace == 0;
  EXPECT_EQ(faceDown, 3);
  EXPECT_EQ(CountMeld(2), 4);
  EXPECT_EQ(game.buttons[2], 0);
  EXPECT_EQ(t.host.pauses, std::vector<DWORD>{200});
  EXPECT_EQ(t.host.pauseCursors, std::vector<HCURSOR>{wait});
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(game.Hand(3, 0).nCode, 78);
  EXPECT_EQ(game.Wall(120).nUsed, 0);

  // Refused: the kong button closes the choice.
  OwnHand({2, 11, 20, 29});
  Answer(REQ_KONG_CONCEALED, RC_DISCARD_REFUSED);
  game.calls.clear();
  EXPECT_EQ(game.OwnKongFromHand(11), 0);
  Seen();
  EXPECT_EQ(game.calls, std::vector<std::string>{"OnKongButton"});
  EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(OwnMovesTest, AnAddedKongClaimsFirstUnlessTheServerHoldsItOpen) {
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  OwnHand({5, 14, 67, 49, 58});
  SetEntry(CLAIM_ENTRY_PUNG, 2, 40, {49, 58});
  Answer(REQ_PUNG, RC_OK);
  ASSERT_EQ(game.OwnPung(), 1);
  Seen();
  game.SetOperationButton(4, 1);
  Answer(REQ_CLAIM_KONG, RC_OK, WordBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  Answer(REQ_KONG_ADDED, RC_PENDING);
  std::vector<GameServerRequest> requests;
  EXPECT_EQ(game.OwnKongOnPung(67), 0);
  EXPECT_EQ(Seen(&requests), (std::vector<std::int32_t>{REQ_CLAIM_KONG, REQ_KONG_ADDED}));
  EXPECT_EQ(WordAt(requests[0].data, 9), 2) << "the claim's second form";
  EXPECT_EQ(WordAt(requests[1].data, 5), 67);
  EXPECT_EQ(game.buttons[4], 0);
  EXPECT_EQ(game.GetCountdown(), kClaimSeconds);
  EXPECT_EQ(game.Mode(), 2);
  EXPECT_EQ(game.Waiting(), 1);
  EXPECT_EQ(GetCursor(), arrow);

  Answer(REQ_KONG_ADDED, RC_OK, WordBytes({0, 78, 121, 0}));
  EXPECT_EQ(game.OwnKongOnPung(67), 1);
  EXPECT_EQ(Seen(), std::vector<std::int32_t>{REQ_KONG_ADDED}) << "waiting: no second claim";
  EXPECT_EQ(CountMeld(2), 4);
  EXPECT_EQ(game.GetCountdown(), kTurnSeconds);
  EXPECT_EQ(game.Waiting(), 0);
  EXPECT_EQ(game.Mode(), 0);
  EXPECT_EQ(t.host.pauses, std::vector<DWORD>{200});
  EXPECT_EQ(game.Hand(3, 0).nCode, 78);
  EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(OwnMovesTest, AnExposedKongTakesItsReplacementWithoutAPause) {
  OwnHand({5, 14, 49, 58, 67});
  SetEntry(CLAIM_ENTRY_KONG, 2, 40, {49, 58, 67});
  ShowOutTile(1, 40);
  Answer(REQ_KONG_EXPOSED, RC_PENDING);
  EXPECT_EQ(game.OwnExposedKong(), 0);
  EXPECT_EQ(game.Mode(), 2);
  EXPECT_EQ(game.Waiting(), 1);
  Answer(REQ_KONG_EXPOSED, RC_OK, WordBytes({0, 78, 122, 0}));
  EXPECT_EQ(game.OwnExposedKong(), 1);
  Seen();
  EXPECT_EQ(CountMeld(2), 4);
  EXPECT_EQ(game.Hand(3, 0).nCode, 78);
  EXPECT_EQ(game.Hand(3, 0).nUsed, 1);
  EXPECT_EQ(game.Wall(122).nUsed, 0);
  EXPECT_EQ(game.Out(1).nUsed, 0);
  EXPECT_TRUE(t.host.pauses.empty());
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
  t.host.lookOn = TRUE;
  EXPECT_EQ(game.OwnExposedKong(), 0);
  EXPECT_TRUE(Seen().empty());
}

// Some servers send the own meld's notice back to its seat after the reply that laid it: the
// meld stays laid once, the hand keeps its tiles and the turn's clock and buttons stay as they are.
TEST_F(OwnMovesTest, AServerEchoOfTheOwnMeldChangesNothing) {
  const auto echo = [&](std::int32_t id, int from, std::vector<std::int32_t> tiles, int replacement,
                        int wall) {
    MeldNotice rec{};
    rec.chair = 0;
    rec.fromChair = from;
    for (int i = 0; i < 4; ++i) rec.tiles[i] = i < static_cast<int>(tiles.size()) ? tiles[i] : -1;
    rec.replacement = replacement;
    rec.replacementWall = wall;
    Bytes bytes(MELD_NOTICE_BYTES);
    bytes.resize(WriteMeldNotice(rec, bytes.data(), bytes.size()));
    const std::vector<int> hand = HandCodes();
    const int countdown = game.GetCountdown();
    const std::map<int, int> buttons = game.buttons;
    game.calls.clear();
    if (id == NTF_PUNG)
      game.OnPung(bytes.data(), bytes.size());
    else
      game.OnKong(id, bytes.data(), bytes.size());
    EXPECT_EQ(HandCodes(), hand);
    EXPECT_EQ(game.GetCountdown(), countdown);
    EXPECT_EQ(game.buttons, buttons);
    EXPECT_TRUE(game.calls.empty()) << game.calls.front();
    EXPECT_TRUE(t.Logged("already on the table"));
  };

  OwnHand({5, 14, 67, 49, 58, 77});
  SetEntry(CLAIM_ENTRY_PUNG, 2, 40, {49, 58});
  ShowOutTile(1, 40);
  Answer(REQ_PUNG, RC_OK);
  ASSERT_EQ(game.OwnPung(), 1);
  Seen();
  game.SetOperationButton(4, 1);
  {
    SCOPED_TRACE("pung");
    echo(NTF_PUNG, 2, {40, 49, 58}, -1, -1);
    EXPECT_EQ(CountMeld(1), 3);
  }

  Answer(REQ_CLAIM_KONG, RC_OK, WordBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  Answer(REQ_KONG_ADDED, RC_OK, WordBytes({0, 78, 121, 0}));
  ASSERT_EQ(game.OwnKongOnPung(67), 1);
  Seen();
  {
    SCOPED_TRACE("kong onto the pung");
    echo(NTF_KONG_ON_PUNG, 0, {67}, 78, 121);
    EXPECT_EQ(CountMeld(2), 4);
  }

  OwnHand({2, 11, 20, 29, 77});
  Answer(REQ_KONG_CONCEALED, RC_OK, WordBytes({0, 79, 120, 0}));
  ASSERT_EQ(game.OwnKongFromHand(11), 1);
  Seen();
  {
    SCOPED_TRACE("kong of four own tiles");
    echo(NTF_KONG_FROM_HAND, 0, {11, 2, 20, 29}, 79, 120);
    EXPECT_EQ(CountMeld(2), 8) << "the two kongs, each laid once";
  }
}

// --- Checks ----------------------------------------------------------------------------------------

TEST_F(OwnMovesTest, TheOwnKongCheckLightsTheKongButton) {
  struct Case {
    const char* what;
    std::vector<int> hand;
    std::vector<std::pair<int, int>> laid;  // {code, meld kind} from record 17 down
    std::int32_t roomOptions;
    int wildTile;
    int count;  // -1: not checked
    int possible;
  } cases[] = {
      {"four in the hand", {2, 11, 20, 29, 77}, {}, 0, -1, 4, 1},
      {"a pung and its fourth", {29, 77}, {{2, 1}, {11, 1}, {20, 1}}, 0, -1, 4, 1},
      {"a laid kong", {77}, {{2, 2}, {11, 2}, {20, 2}, {29, 2}}, 0, -1, -1, 0},
      {"a chow's tile and three", {11, 20, 29, 77}, {{1, 3}, {2, 3}, {3, 3}}, 0, -1, -1, 0},
      {"room option 8, four of the wild kind", {2, 11, 20, 29, 77}, {}, 8, 29, -1, 0},
      {"room option 8, four of another kind", {2, 11, 20, 29, 77}, {}, 8, 40, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.host.roomOptions = c.roomOptions;
    data.start[34] = c.wildTile;
    for (int i = 0; i < 18; ++i) game.Hand(3, i) = MJTileRecord{};
    OwnHand(c.hand);
    for (std::size_t k = 0; k < c.laid.size(); ++k) {
      MJTileRecord& r = game.Hand(3, 17 - static_cast<int>(k));
      r.nUsed = 1;
      r.nCode = c.laid[k].first;
      r.nMeld = c.laid[k].second;
    }
    game.SetOperationButton(2, 1 - c.possible);
    game.CheckOwnKongs();
    if (c.count >= 0) {
      EXPECT_EQ(game.Entry(CLAIM_ENTRY_KONG)[CLAIM_FIELD_OPTION_COUNT], c.count);
    }
    EXPECT_EQ(game.Entry(CLAIM_ENTRY_KONG)[CLAIM_FIELD_OFFERED], c.possible);
    EXPECT_EQ(game.buttons[2], c.possible);
  }
}

TEST_F(OwnMovesTest, TheSuitTestTheWinOfferAndTheLookOnRequest) {
  int mainSuit = -1, odd = 0;
  std::vector<int> list = CodeList({1, 2, 40});
  EXPECT_EQ(game.CheckSuitCount(list.data(), &mainSuit, &odd, 0), 1);
  EXPECT_EQ(mainSuit, 0);
  EXPECT_EQ(odd, 40);
  EXPECT_EQ(game.CheckSuitCount(list.data(), &mainSuit, &odd, 1), 0);
  list = CodeList({1, 40, 80});
  EXPECT_EQ(game.CheckSuitCount(list.data(), &mainSuit, &odd, 0), 0);
  list = CodeList({1, 2, 3});
  mainSuit = -1;
  EXPECT_EQ(game.CheckSuitCount(list.data(), &mainSuit, &odd, 1), 1);
  EXPECT_EQ(mainSuit, 0);
  EXPECT_EQ(odd, -1);

  game.Hand(3, 0).nCode = 44;
  game.SetWinOffer(0x100);
  EXPECT_EQ(game.Entry(CLAIM_ENTRY_WIN)[CLAIM_FIELD_OFFERED], 0) << "the win is the value 8";
  EXPECT_EQ(game.buttons[4], 0);
  game.SetWinOffer(0x108);
  EXPECT_EQ(game.Entry(CLAIM_ENTRY_WIN)[CLAIM_FIELD_OFFERED], 1);
  EXPECT_EQ(game.Entry(CLAIM_ENTRY_WIN)[CLAIM_FIELD_TILE], 44);
  EXPECT_EQ(game.buttons[4], 1);

  Answer(REQ_229505, RC_OK);
  EXPECT_TRUE(game.SendLookOnRequest());
  EXPECT_EQ(Seen(), std::vector<std::int32_t>{REQ_229505});
  t.host.lookOn = TRUE;
  EXPECT_FALSE(game.SendLookOnRequest());
  EXPECT_TRUE(Seen().empty());
}

}  // namespace
