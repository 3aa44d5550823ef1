// The Mahjong rule table: construction, reset, round start, the deal, draws, discards, claim
// options, the request validations and the executions, and the state records.
#include "mjrules/mj_rule_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "mjrules/claims.h"
#include "tests/mjrules/mj_record_layout.h"
#include "tests/mjrules/mj_table_fixture.h"

namespace {

using mjtest::Claim;
using mjtest::MJTableTest;
using mjtest::RecordReader;
using mjtest::TestRuleTable;
namespace L = mjtest::mjlayout;

// Rule hooks are process-wide, so a test can inherit whatever the last built table left behind.
// The test therefore starts from the defaults, and the inner scope destroys its table before the
// first check. A pass means that construction installed the hooks and destruction did not restore
// the previous ones.
TEST_F(MJTableTest, BuildingATableInstallsItsHooksAndTheyOutliveIt) {
  SetRuleHooks(DefaultRuleHooks());
  { TestRuleTable t; }
  const RuleHooks game = GameRuleHooks();
  EXPECT_EQ(CurrentRuleHooks().suit, game.suit);
  EXPECT_EQ(CurrentRuleHooks().rank, game.rank);
  EXPECT_EQ(CurrentRuleHooks().flowerKind, &NoFlowerKindHook);
  EXPECT_EQ(CurrentRuleHooks().honourKind, game.honourKind);
  EXPECT_EQ(CurrentRuleHooks().wildKind, game.wildKind);
  EXPECT_EQ(CurrentRuleHooks().specialKind, &GameSpecialKindHook);
  // The call goes through the free function rather than the hook pointer, which shows that the
  // installed hook is the one the library consults.
  EXPECT_EQ(GetSpecialKind(-1, -1, 0), 47);
  // A later table replaces them again.
  { TestRuleTable t(GAME_RULE_FLAGS, GAME_PATTERN_FLAGS, 0, 136, IsFlowerKindHook); }
  // A constructor argument decides the flower hook: this table passes IsFlowerKindHook, while the
  // default-built table above ended up with NoFlowerKindHook.
  EXPECT_EQ(CurrentRuleHooks().flowerKind, &IsFlowerKindHook);
  // The game can install its set without building a table.
  SetRuleHooks(DefaultRuleHooks());
  // The defaults were put back just before this call, so the hooks checked below cannot be remains
  // of the table above.
  InstallQuboRuleHooks();
  EXPECT_EQ(CurrentRuleHooks().flowerKind, &NoFlowerKindHook);
  EXPECT_EQ(CurrentRuleHooks().specialKind, &GameSpecialKindHook);
}

// The run count must survive a reset between rounds but not a full reset. It is first raised to 2,
// because at its base value of 1 a kept count and a cleared one would look the same.
TEST_F(MJTableTest, ResetKeepsTheBankerRunUnlessFull) {
  TestRuleTable t;
  std::vector<std::int32_t> result(L::RESULT_BYTES / 4, 0);
  // The rest of the record stays zero. Naming the present banker as the next one is what lengthens
  // the run from 1 to 2.
  result[L::RESULT_NEXT_BANKER] = t.Banker();
  EXPECT_EQ(t.UpdateBankerRun(result.data(), L::RESULT_BYTES), 2);
  t.Reset(0);
  EXPECT_EQ(t.BankerRunCount(), 2);
  // The per-round values fall back to -1, meaning none, even in the reset that keeps the run.
  EXPECT_EQ(t.SecondWildTile(), -1);
  EXPECT_EQ(t.KongTile(), -1);
  EXPECT_EQ(t.FirstWinner(), -1);
  t.Reset(1);
  EXPECT_EQ(t.BankerRunCount(), 1);
  // A next banker different from the present one does not lengthen the run, so the count stays at
  // 1.
  result[L::RESULT_NEXT_BANKER] = t.Banker() + 1;
  EXPECT_EQ(t.UpdateBankerRun(result.data(), L::RESULT_BYTES), 1);
}

// The head follows from the number of tiles dealt: 14 + 3 * 13 = 53 under the game's rules, and 17
// + 3 * 16 = 65 with sixteen-tile hands.
TEST_F(MJTableTest, DealGivesTheFirstChairOneTileMoreAndSetsTheHead) {
  struct Case {
    RuleFlags rules;
    int first, others, head;
  };
  for (const Case& c :
       {Case{GAME_RULE_FLAGS, 14, 13, 53}, Case{GAME_RULE_FLAGS | RULE_SIXTEEN_TILES, 17, 16, 65}}) {
    SCOPED_TRACE(c.head);
    TestRuleTable t(c.rules);
    // With tile id p at wall position p, the same number can serve as a position and as a tile id
    // in the checks below.
    t.IdentityWall();
    t.SetBanker(2);
    t.SetFirstDealChair(2);
    // Starting at 100 forces the deal over the end of the 136-entry wall. The head lands on (100 +
    // 53) % 136 = 17 in the first case and on (100 + 65) % 136 = 29 in the second.
    t.SetWallPosition(100);
    ASSERT_EQ(t.DealTiles(), 1);
    for (int chair = 0; chair < 4; ++chair)
      EXPECT_EQ(t.ChairTileCount(chair), chair == 2 ? c.first : c.others);
    // Four tiles to the first chair, then four to the next in turn order (chair 1).
    EXPECT_EQ(t.HolderOf(100), 2);
    EXPECT_EQ(t.HolderOf(103), 2);
    // Turn order runs downwards through the chair numbers, so chair 1 comes after chair 2, and
    // chair 3 comes after chair 0. The claim tests below depend on this direction.
    EXPECT_EQ(t.HolderOf(104), 1);
    ASSERT_EQ(t.BeforeStart(), 1);
    EXPECT_EQ(t.HeadDrawCount(), c.head);
    EXPECT_EQ(t.HeadPosition(), (100 + c.head) % 136);
    // The deal wraps at the end of the wall and stops just before the head.
    EXPECT_EQ(t.StateOf((100 + c.head - 1) % 136), TILE_STATE_HELD);
    EXPECT_EQ(t.StateOf(t.HeadPosition()), TILE_STATE_WALL);
  }
}

// The expected starts equal 34 * side + 2 * (d1 + d2), where side is (banker - d1 - d2) modulo 4.
// Banker 0 with dice 3 and 4 gives side 1, so 34 + 14 = 48. The wild position lies 2 * (d1 + d2)
// entries back from the start: 48 - 14 = 34.
TEST_F(MJTableTest, WallStartAndWildPositionFollowTheDice) {
  struct Case {
    int banker, d1, d2, start, wild;
  };
  const Case cases[] = {{0, 3, 4, 48, 34}, {2, 1, 1, 4, 0}, {3, 6, 6, 126, 102}, {1, 2, 3, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    TestRuleTable t(RULE_WILDS);
    t.IdentityWall();
    t.SetBanker(c.banker);
    t.SetDice(c.d1, c.d2);
    EXPECT_EQ(t.GetWallStart(), c.start);
    // The wild position is worked out from the stored wall position and the dice, so the computed
    // start has to be set before it is asked for.
    t.SetWallPosition(c.start);
    EXPECT_EQ(t.GetWildPosition(), c.wild);
    EXPECT_EQ(t.GetWildTileId(), c.wild);  // the identity wall holds id p at p
    // Clearing just the wild rule must turn both answers into -1, whatever the dice show.
    TestRuleTable plain(GAME_RULE_FLAGS & ~RULE_WILDS);
    plain.IdentityWall();
    plain.SetDice(c.d1, c.d2);
    EXPECT_EQ(plain.GetWildPosition(), -1);
    EXPECT_EQ(plain.GetWildTileId(), -1);
  }
}

// Each suit fills 36 consecutive ids, so its last id wraps to its first: 35 to 0, 71 to 36, 107 to
// 72. From 108 on the honours repeat in groups of seven. The first four kinds and the last three
// form separate cycles: 118 is offset 10, the fourth kind, and goes to 108, while 121 is offset
// 13, the seventh kind, and goes to 112.
TEST_F(MJTableTest, WildTileIsTheTileAfterTheIndicator) {
  struct Case {
    int indicator, wild;
  };
  const Case cases[] = {{8, 9},     {35, 0},    {71, 36},   {107, 72},  {0, 1},     {108, 109},
                        {111, 108}, {118, 108}, {125, 108}, {132, 108}, {114, 112}, {121, 112},
                        {128, 112}, {135, 112}, {112, 113}, {60, 61}};
  TestRuleTable t;
  for (const Case& c : cases) EXPECT_EQ(t.WildAfterIndicator(c.indicator), c.wild) << c.indicator;

  // Under this rule the tile at the wild position is just the indicator, and the wild tile is the
  // one after it. Position 8 holds id 8, so the wild tile is 9 and not 8.
  TestRuleTable after(RULE_WILDS | RULE_WILD_AFTER_INDICATOR);
  after.IdentityWall();
  after.SetDice(2, 2);
  after.SetWallPosition(16);  // wild position 16 - 8 = 8
  EXPECT_EQ(after.GetWildPosition(), 8);
  EXPECT_EQ(after.GetWildTileId(), 9);
}

// The dice are random, so the test rolls repeatedly and checks ranges instead of values. Without
// the rule the second pair must stay 0 on each roll.
TEST_F(MJTableTest, SecondDicePairOnlyUnderItsRule) {
  TestRuleTable one(GAME_RULE_FLAGS & ~RULE_SECOND_DICE);
  TestRuleTable two(GAME_RULE_FLAGS);
  for (int i = 0; i < 20; ++i) {
    one.RollDice();
    two.RollDice();
    EXPECT_GE(one.Die(0), 1);
    EXPECT_EQ(one.Die(2), 0);
    EXPECT_EQ(one.Die(3), 0);
    EXPECT_GE(two.Die(2), 1);
    EXPECT_LE(two.Die(3), 6);
  }
}

// The banker and the wall position are not fixed here, so the expectations are written relative to
// what the table reports after the start.
TEST_F(MJTableTest, StartGameDealsAndMarksTheRound) {
  TestRuleTable t;
  mjtest::SeatAll(t);
  t.SetChairValueBits(2, 0x1);
  int chair = -1;
  // StartGame has to succeed before anything else is checked, because all later expectations
  // describe a dealt round.
  ASSERT_EQ(t.StartGame(&chair, StartTerms{.maxScore = 1000}), START_OK);
  EXPECT_EQ(t.AnyChairMarked(), 1);
  EXPECT_EQ(t.StateBits() & 0x101u, 0x101u);
  EXPECT_EQ(t.GetCurrentChair(), t.Banker());
  EXPECT_EQ(t.FirstDealChair(), t.Banker());
  EXPECT_EQ(t.FirstActor(), t.Banker());
  for (int c = 0; c < 4; ++c) EXPECT_EQ(t.ChairTileCount(c), c == t.Banker() ? 14 : 13);
  EXPECT_EQ(t.HeadDrawCount(), 53);
  // The wall position can be anywhere, so the 53 dealt tiles may run past the end of the wall. The
  // modulo keeps the expected head within 0 to 135.
  EXPECT_EQ(t.HeadPosition(), (t.WallPosition() + 53) % 136);
  EXPECT_EQ(t.WildTile(), -1);  // the game's rule word has no wild tiles
  // A later round keeps the banker; the first picks one at random.
  const int banker = t.Banker();
  // A nonzero count of started games selects the branch that keeps the present banker, which makes
  // the result predictable.
  t.SetGamesStarted(5);
  EXPECT_EQ(t.ChooseBankerChair(), banker);
}

TEST_F(MJTableTest, HeadDrawsTakeTilesInOrderAndSkipOneTakenEntry) {
  TestRuleTable t;
  StartBlank(t);
  // The arguments are the head position and the number of tiles already drawn from the head. The
  // two are independent in this test, so 53 draws can go with position 10.
  t.SetHead(10, 53);
  EXPECT_EQ(t.DrawTile(1), 10);
  EXPECT_EQ(t.HolderOf(10), 1);
  EXPECT_EQ(t.StateOf(10), TILE_STATE_HELD);
  // A draw updates the per-kind count of the chair along with the holder and the tile state. Hand
  // checks that use the counts would go wrong if the two drifted apart.
  EXPECT_EQ(t.KindCountOf(1, GetTileKind(10, 0)), 1);
  EXPECT_EQ(t.HeadPosition(), 11);
  EXPECT_EQ(t.HeadDrawCount(), 54);
  EXPECT_EQ(t.TilesDrawn(1), 1);
  t.SetEntryState(11, TILE_STATE_DISCARDED);
  // Entry 11 is taken, so the draw steps over it and returns 12. The head then stands on 13, which
  // is where the next case sets its obstacle.
  EXPECT_EQ(t.DrawTile(2), 12);
  // Two taken entries in a row: only one is stepped over.
  t.SetEntryState(13, TILE_STATE_DISCARDED);
  t.SetEntryState(14, TILE_STATE_DISCARDED);
  // A failed draw returns -1 and is not credited to the chair, whose count stays at the single
  // tile drawn before.
  EXPECT_EQ(t.DrawTile(2), -1);
  EXPECT_EQ(t.TilesDrawn(2), 1);
  // Dropping the head tile puts it out of play.
  t.SetHead(20, 60);
  // The return value is the new head position, not the dropped tile. The dropped tile still counts
  // as a head draw, so the count goes from 60 to 61 and the end-of-wall sum stays right.
  EXPECT_EQ(t.DropHeadTile(), 21);
  EXPECT_EQ(t.StateOf(20), TILE_STATE_DISCARDED);
  EXPECT_EQ(t.HeadDrawCount(), 61);
}

// There are two separate ways for the wall to end. In the first, the head and tail counts together
// reach the wall size: 100 + 36 = 136 ends it, while 100 + 35 = 135 leaves one tile.
TEST_F(MJTableTest, TheWallEndsWhenTheCountsMeetOrTheHeadReachesTheWildPosition) {
  TestRuleTable t(RULE_WILDS);
  StartBlank(t);
  t.SetHead(30, 100);
  t.SetTailCount(36);
  EXPECT_EQ(t.IsWallExhausted(), 1);
  EXPECT_EQ(t.DrawTile(0), -1);
  // An exhausted wall refuses replacement draws from the tail as well as normal draws.
  EXPECT_EQ(t.DrawReplacement(0), -1);
  t.SetTailCount(35);
  EXPECT_EQ(t.IsWallExhausted(), 0);

  t.SetWild(20, 20);
  // The counts add up to 60, far below 136, so from here on the wall can end only through the head
  // reaching position 20.
  t.SetHead(19, 60);
  t.SetTailCount(0);
  EXPECT_EQ(t.DrawTile(3), 19);
  // The head now stands on the wild position: the wall counts as exhausted and the indicator stays.
  EXPECT_EQ(t.IsWallExhausted(), 1);
  EXPECT_EQ(t.DrawTile(3), -1);
  // The refused draw must not consume the indicator, which stays a wall tile, and the chair keeps
  // a count of one drawn tile.
  EXPECT_EQ(t.StateOf(20), TILE_STATE_WALL);
  EXPECT_EQ(t.TilesDrawn(3), 1);
}

// The tail is consumed in pairs from the end, with the lower position of each pair first: 134,
// 135, 132, 133. Counting down one position at a time would give a different order.
TEST_F(MJTableTest, ReplacementDrawsComeFromTheTail) {
  {
    TestRuleTable t;
    StartBlank(t);
    EXPECT_EQ(t.DrawReplacement(1), 134);
    EXPECT_EQ(t.DrawReplacement(1), 135);
    EXPECT_EQ(t.DrawReplacement(2), 132);
    EXPECT_EQ(t.TailDrawCount(), 3);
    // Head and tail draws are counted apart, but both add to the number of tiles a chair has
    // drawn.
    EXPECT_EQ(t.HeadDrawCount(), 0);
    EXPECT_EQ(t.TilesDrawn(1), 2);
    EXPECT_EQ(t.HolderOf(132), 2);
  }
  {
    // Stepping over the wild position puts the indicator out of play.
    TestRuleTable t(RULE_WILDS);
    StartBlank(t);
    // The third replacement would be entry 132, the wild position. It is stepped over and entry
    // 133 is given instead.
    t.SetWild(132, 5);
    EXPECT_EQ(t.DrawReplacement(1), 134);
    EXPECT_EQ(t.DrawReplacement(1), 135);
    EXPECT_EQ(t.DrawReplacement(1), 133);
    EXPECT_EQ(t.StateOf(132), TILE_STATE_DISCARDED);
    // The skipped indicator is recorded under the chair whose draw passed it, although that chair
    // does not hold it as a hand tile.
    EXPECT_EQ(t.HolderOf(132), 1);
    // Three tiles were handed out, but the skipped indicator uses up a tail draw too, so the count
    // is 4.
    EXPECT_EQ(t.TailDrawCount(), 4);
  }
  {
    // A taken tail entry gives way to the next one, wrapping to the start of the wall.
    TestRuleTable t;
    StartBlank(t);
    t.SetEntryState(135, TILE_STATE_DISCARDED);
    EXPECT_EQ(t.DrawReplacement(0), 134);
    // The second replacement aims at 135, which is taken. The next entry is (135 + 1) % 136 = 0.
    EXPECT_EQ(t.DrawReplacement(0), 0);
    EXPECT_EQ(t.HolderOf(0), 0);
  }
  {
    TestRuleTable t;
    StartBlank(t);
    t.SetEntryState(135, TILE_STATE_DISCARDED);
    // With the fallback entry taken as well, the draw gives up and returns -1 instead of searching
    // further, and the chair's count stays at 1.
    t.SetEntryState(0, TILE_STATE_HELD);
    EXPECT_EQ(t.DrawReplacement(0), 134);
    EXPECT_EQ(t.DrawReplacement(0), -1);
    EXPECT_EQ(t.TilesDrawn(0), 1);
  }
}

// A discard with tile -1 must fail before it touches the claims, the discard list or the time
// stamp. A real discard first opens a pung for chair 2, so there is something that a partly
// applied request could destroy.
TEST_F(MJTableTest, AnEmptyDiscardIsRefusedAndChangesNothing) {
  TestRuleTable t;
  StartBlank(t);
  const auto x = GiveKinds(t, 0, {25});
  GiveKinds(t, 2, {25, 25});
  ASSERT_EQ(Discard(t, 0, x[0]), 1);
  const int options = t.ClaimOptionsOf(2);
  ASSERT_NE(options & CLAIM_PUNG, 0);
  const DWORD tick = t.DealTick();
  // Moving the clock makes a renewed time stamp visible. Without this step a wrongly rewritten
  // tick could equal the old one.
  m_clock.Advance(50);
  EXPECT_EQ(Discard(t, 1, -1), 0);
  EXPECT_TRUE(t.Discards(1).empty());
  EXPECT_EQ(t.DealTick(), tick);
  // The claims stay on the tile that was discarded.
  EXPECT_EQ(t.ClaimOptionsOf(2), options);
}

TEST_F(MJTableTest, ClaimOptionsAfterADiscard) {
  // Every chair also holds three lone honours, so that no hand is complete with the discard.
  auto start = [&](TestRuleTable& t) {
    // Each block builds a fresh table, so the fixture's record of handed-out tiles has to start
    // empty too. Otherwise the copies given in an earlier block would still count as used.
    m_used.clear();
    StartBlank(t);
    for (int c = 0; c < 4; ++c) GiveKinds(t, c, {31, 33, 35});
  };
  {
    TestRuleTable t(GAME_RULE_FLAGS & ~RULE_SEVERAL_WINNERS);
    start(t);
    const auto own = GiveKinds(t, 0, {15, 15, 15});
    const auto pung = GiveKinds(t, 2, {15});  // one copy only: no pung
    // Chair 3 follows chair 0 in turn order, and 14 and 16 close around the discarded 15, so this
    // is the one chair with a chow.
    GiveKinds(t, 3, {14, 16});
    GiveKinds(t, 1, {16, 17});  // a chow, but chair 1 does not follow the discarder
    ASSERT_EQ(Discard(t, 0, own[0]), 1);
    // The discarder has no option on its own tile, though it holds a pung of it.
    EXPECT_EQ(t.ClaimOptionsOf(0), 0);
    EXPECT_EQ(t.ClaimOptionsOf(1), 0);
    EXPECT_EQ(t.ClaimOptionsOf(2), 0);
    EXPECT_EQ(t.ClaimOptionsOf(3), CLAIM_CHOW);
    // Chair 3 is the lone chair with an option here, which is what the sole-claimant flag records.
    EXPECT_EQ(t.ClaimFlagsOf(3), CLAIM_FLAG_SOLE);
    EXPECT_EQ(t.Discards(0), std::vector<std::int32_t>{own[0]});
    EXPECT_EQ(t.StateOf(own[0]), TILE_STATE_DISCARDED);
    // The discarder held three tiles of kind 15 and gave one up. The count must drop at the
    // discard, since claim options depend on it.
    EXPECT_EQ(t.KindCountOf(0, 15), 2);
  }
  {
    TestRuleTable t;
    start(t);
    const auto x = GiveKinds(t, 0, {25});
    // Three copies allow a pung and a kong on the same discard, and both options are offered
    // together.
    GiveKinds(t, 2, {25, 25, 25});
    GiveKinds(t, 3, {24, 26});
    ASSERT_EQ(Discard(t, 0, x[0]), 1);
    EXPECT_EQ(t.ClaimOptionsOf(2), CLAIM_PUNG | CLAIM_KONG);
    EXPECT_EQ(t.ClaimOptionsOf(3), CLAIM_CHOW);
    // Two chairs now have options, so neither carries the sole-claimant flag, even though the pung
    // and the chow are of different kinds.
    EXPECT_EQ(t.ClaimFlagsOf(2), 0);
    EXPECT_EQ(t.ClaimFlagsOf(3), 0);
    EXPECT_EQ(t.IsSoleClaimant(2, 0), 0);
  }
  {
    // The hands would allow a chow by chair 3, as in the block above. The added rule alone has to
    // take the option away.
    TestRuleTable t(GAME_RULE_FLAGS | RULE_NO_CHOWS);
    start(t);
    const auto x = GiveKinds(t, 0, {25});
    GiveKinds(t, 3, {24, 26});
    ASSERT_EQ(Discard(t, 0, x[0]), 1);
    EXPECT_EQ(t.ClaimOptionsOf(3), 0);
  }
}

// The claim scenario: chair 0 discards a 5 of the second suit; chair 2 holds the other three,
// chair 3 (next in turn) holds 4 and 6, and the turn has passed to chair 3.
struct ClaimScene {
  // The discard that all claims in the scene refer to. The vectors hold the tiles of chairs 2, 3
  // and 1 in the order they were given, and the tests index them by that order.
  TileId x;
  std::vector<TileId> two, three, one;
};

// Sets up one discard on which a pung, a kong and a chow are all possible, so that a test can
// break one condition at a time.
class MJClaimTest : public MJTableTest {
 protected:
  // The spare tiles serve the refusal cases: 17 is the wrong kind for a kong or pung, 19 makes no
  // run with 14, and chair 1's 13 and 14 do make a run with 15 but from the wrong seat. The checks
  // are EXPECT and not ASSERT because a gtest ASSERT cannot be used in a function that returns a
  // value.
  ClaimScene Arrange(TestRuleTable& t) {
    m_used.clear();
    StartBlank(t);
    ClaimScene s;
    s.x = GiveKinds(t, 0, {15})[0];
    GiveKinds(t, 0, {1, 2});
    s.two = GiveKinds(t, 2, {15, 15, 15, 17});
    s.three = GiveKinds(t, 3, {14, 16, 19});
    s.one = GiveKinds(t, 1, {13, 14});
    EXPECT_EQ(Discard(t, 0, s.x), 1);
    // A chow needs the claimant to be the current chair, so the turn is moved on from the
    // discarder. From chair 0 it goes to chair 3.
    EXPECT_EQ(t.AdvanceToChairWithTiles(), 3);
    return s;
  }
};

TEST_F(MJClaimTest, EachClaimIsValidAndFailsWithOneConditionBroken) {
  TestRuleTable t;
  const ClaimScene s = Arrange(t);
  // This tile is still in chair 0's hand, so a claim on it names the right chair but a tile that
  // was never discarded.
  const TileId heldByDiscarder = t.FirstHeldTile(0);
  struct Case {
    const char* name;
    // A pointer to a member function lets one list cover the different validations. The expected
    // value stands beside each request, and the name identifies the failing row.
    int (CMJRuleTable::*check)(const ClaimRequestRecord&);
    ClaimRequestRecord record;
    int expected;
  };
  const Case cases[] = {
      {"pung", &CMJRuleTable::ValidatePungClaim, Claim(2, 0, s.x, {s.two[0], s.two[1]}), 1},
      {"pung by the discarder", &CMJRuleTable::ValidatePungClaim, Claim(0, 0, s.x, {s.two[0], s.two[1]}), 0},
      {"pung with a tile not held", &CMJRuleTable::ValidatePungClaim, Claim(2, 0, s.x, {s.two[0], s.one[0]}),
       0},
      {"pung from the wrong chair", &CMJRuleTable::ValidatePungClaim, Claim(2, 1, s.x, {s.two[0], s.two[1]}),
       0},
      {"pung of a tile still held", &CMJRuleTable::ValidatePungClaim,
       Claim(2, 0, heldByDiscarder, {s.two[0], s.two[1]}), 0},
      {"pung with a tile of another kind", &CMJRuleTable::ValidatePungClaim,
       Claim(2, 0, s.x, {s.two[0], s.two[3]}), 0},
      {"pung with one hand tile", &CMJRuleTable::ValidatePungClaim, Claim(2, 0, s.x, {s.two[0], -1}), 0},
      {"chow", &CMJRuleTable::ValidateChowClaim, Claim(3, 0, s.x, {s.three[0], s.three[1]}), 1},
      {"chow by a chair that does not follow", &CMJRuleTable::ValidateChowClaim,
       Claim(1, 0, s.x, {s.one[0], s.one[1]}), 0},
      {"chow that is no run", &CMJRuleTable::ValidateChowClaim, Claim(3, 0, s.x, {s.three[0], s.three[2]}),
       0},
      {"chow from no chair", &CMJRuleTable::ValidateChowClaim,
       Claim(3, INT_MIN, s.x, {s.three[0], s.three[1]}), 0},
      {"chow from a chair past the table", &CMJRuleTable::ValidateChowClaim,
       Claim(3, 4, s.x, {s.three[0], s.three[1]}), 0},
      {"exposed kong", &CMJRuleTable::ValidateExposedKong, Claim(2, 0, s.x, {s.two[0], s.two[1], s.two[2]}),
       1},
      {"exposed kong with a tile of another kind", &CMJRuleTable::ValidateExposedKong,
       Claim(2, 0, s.x, {s.two[0], s.two[1], s.two[3]}), 0},
      {"kong claim on a discard", &CMJRuleTable::ValidateKongClaim,
       Claim(2, 0, s.x, {s.two[0], s.two[1], s.two[2]}, 1), 1},
      {"kong claim of form 0", &CMJRuleTable::ValidateKongClaim,
       Claim(2, 0, s.x, {s.two[0], s.two[1], s.two[2]}, 0), 0},
      {"kong claim of form 3", &CMJRuleTable::ValidateKongClaim,
       Claim(2, 0, s.x, {s.two[0], s.two[1], s.two[2]}, 3), 0},
      {"kong claim from the wrong chair", &CMJRuleTable::ValidateKongClaim,
       Claim(2, 1, s.x, {s.two[0], s.two[1], s.two[2]}, 1), 0},
  };
  // All rows run against the same table, so the list relies on validation leaving the state
  // unchanged.
  for (const Case& c : cases) EXPECT_EQ((t.*c.check)(c.record), c.expected) << c.name;

  // The state gates: claims need the open discard, the chow the current chair, and nothing is
  // accepted once the round is over.
  const ClaimRequestRecord pung = Claim(2, 0, s.x, {s.two[0], s.two[1]});
  const ClaimRequestRecord chow = Claim(3, 0, s.x, {s.three[0], s.three[1]});
  // The request is the chow accepted above, so the refusal comes from the changed current chair.
  t.SetCurrentChair(0);
  EXPECT_EQ(t.ValidateChowClaim(chow), 0);
  t.SetCurrentChair(1);  // current, but not the chair that follows the discarder
  EXPECT_EQ(t.ValidateChowClaim(Claim(1, 0, s.x, {s.one[0], s.one[1]})), 0);
  t.SetCurrentChair(3);
  t.ClearStateBits(MJ_STATE_CLAIMS_OPEN);
  EXPECT_EQ(t.ValidatePungClaim(pung), 0);
  EXPECT_EQ(t.ValidateChowClaim(chow), 0);
  // The claims are opened again together with the round-over bit. Had they stayed closed, the
  // refusals below would not show that the round-over bit is enough.
  t.SetStateBits(MJ_STATE_CLAIMS_OPEN | MJ_STATE_ROUND_OVER);
  EXPECT_EQ(t.AcceptsRequests(), 0);
  EXPECT_EQ(t.ValidatePungClaim(pung), 0);
  EXPECT_EQ(t.ValidateChowClaim(chow), 0);
  t.ClearStateBits(MJ_STATE_ROUND_OVER);
  // Clearing the one bit makes the same pung valid again, which ties the refusals to the state and
  // not to the request.
  EXPECT_EQ(t.ValidatePungClaim(pung), 1);
}

// A claim on a discard is taken on the discard that opened the claims only: not on an older discard
// of the same or of another chair, nor on the dropped head tile or the wild indicator put out of
// play, though all of these lie out of play as discards do.
TEST_F(MJTableTest, ClaimsAreOnlyOnTheDiscardTheClaimsAreOpenOn) {
  TestRuleTable t;
  StartBlank(t);
  // Reserving the first copy of kind 1 keeps it out of all hands, so it is still in the wall when
  // the head tile is dropped.
  const TileId head = Tile(1);
  ASSERT_EQ(head, 0);  // the first wall entry
  const TileId indicator = 132;
  t.SetWild(indicator, -1);
  // The draws yield 134, 135 and then 133, because the third one meets the indicator at 132 and
  // puts it out of play.
  for (int i = 0; i < 3; ++i) t.DrawReplacement(1);  // the third steps over the indicator
  ASSERT_EQ(t.StateOf(indicator), TILE_STATE_DISCARDED);
  ASSERT_EQ(t.HolderOf(indicator), 1);
  t.DropHeadTile();
  ASSERT_EQ(t.StateOf(head), TILE_STATE_DISCARDED);
  ASSERT_EQ(t.HolderOf(head), -1);
  // Chair 2 holds matching tiles for all the requests below, so a refusal cannot come from the
  // hand. By index: 0-1 are kind 11, 2-4 kind 21, 5-7 kind 15, 8-10 are 14, 16 and 18, 11-12 match
  // the indicator, and 13-14 match the dropped head tile.
  const auto two = GiveKinds(t, 2, {11, 11, 21, 21, 21, 15, 15, 15, 14, 16, 18, 34, 34, 1, 1});
  const auto zero = GiveKinds(t, 0, {11, 21});
  const auto three = GiveKinds(t, 3, {17, 15});
  // The order of the discards matters. Kind 11 becomes an older discard of chair 0, 21 its last
  // one, 17 an older discard of chair 3, and 15 the one with open claims.
  ASSERT_EQ(Discard(t, 0, zero[0]), 1);
  ASSERT_EQ(Discard(t, 0, zero[1]), 1);
  ASSERT_EQ(Discard(t, 3, three[0]), 1);
  ASSERT_EQ(Discard(t, 3, three[1]), 1);  // the claims are open on this 15
  // Chair 2 follows chair 3, so making it current satisfies the chow's turn condition. The refused
  // chow on the 17 would be the valid run 16, 17, 18 if the tile were still open.
  t.SetCurrentChair(2);
  struct Case {
    const char* name;
    int (CMJRuleTable::*check)(const ClaimRequestRecord&);
    ClaimRequestRecord record;
    int expected;
  };
  const Case cases[] = {
      {"pung of the discard", &CMJRuleTable::ValidatePungClaim, Claim(2, 3, three[1], {two[5], two[6]}), 1},
      {"pung of another chair's last discard", &CMJRuleTable::ValidatePungClaim,
       Claim(2, 0, zero[1], {two[2], two[3]}), 0},
      {"pung of an older discard of that chair", &CMJRuleTable::ValidatePungClaim,
       Claim(2, 0, zero[0], {two[0], two[1]}), 0},
      {"pung of the dropped head tile", &CMJRuleTable::ValidatePungClaim,
       Claim(2, -1, head, {two[13], two[14]}), 0},
      {"pung of the wild indicator", &CMJRuleTable::ValidatePungClaim,
       Claim(2, 1, indicator, {two[11], two[12]}), 0},
      {"chow of the discard", &CMJRuleTable::ValidateChowClaim, Claim(2, 3, three[1], {two[8], two[9]}), 1},
      {"chow of an older discard of that chair", &CMJRuleTable::ValidateChowClaim,
       Claim(2, 3, three[0], {two[9], two[10]}), 0},
      {"exposed kong of the discard", &CMJRuleTable::ValidateExposedKong,
       Claim(2, 3, three[1], {two[5], two[6], two[7]}), 1},
      {"exposed kong of another chair's last discard", &CMJRuleTable::ValidateExposedKong,
       Claim(2, 0, zero[1], {two[2], two[3], two[4]}), 0},
      {"kong claim on the discard", &CMJRuleTable::ValidateKongClaim,
       Claim(2, 3, three[1], {two[5], two[6], two[7]}, 1), 1},
      {"kong claim on another chair's last discard", &CMJRuleTable::ValidateKongClaim,
       Claim(2, 0, zero[1], {two[2], two[3], two[4]}, 1), 0},
  };
  for (const Case& c : cases) EXPECT_EQ((t.*c.check)(c.record), c.expected) << c.name;
}

// Each block validates first and executes afterwards. It then checks the tile states, the meld
// lists, the counts and the turn together, since later rules read all of them.
TEST_F(MJClaimTest, PungAndChowExecutionsLayTheMeld) {
  {
    TestRuleTable t;
    const ClaimScene s = Arrange(t);
    const ClaimRequestRecord r = Claim(2, 0, s.x, {s.two[0], s.two[1]});
    ASSERT_EQ(t.ValidatePungClaim(r), 1);
    EXPECT_EQ(t.ExecutePung(r), 0);
    EXPECT_EQ(t.StateOf(s.two[0]), TILE_STATE_PUNG_HAND);
    EXPECT_EQ(t.StateOf(s.two[1]), TILE_STATE_PUNG_HAND);
    // The two tiles from the hand and the claimed one get different states, so the origin of each
    // meld tile stays readable from its state.
    EXPECT_EQ(t.StateOf(s.x), TILE_STATE_PUNG_CLAIMED);
    ASSERT_EQ(t.Melds(2, CMJRuleTable::PUNGS).size(), 1u);
    const MeldEntry& m = t.Melds(2, CMJRuleTable::PUNGS)[0];
    // A meld lists the hand tiles first and the claimed tile after them. A meld of three tiles
    // fills the fourth place with -1.
    EXPECT_EQ(std::vector<int>(m.tiles, m.tiles + 4), (std::vector<int>{s.two[0], s.two[1], s.x, -1}));
    EXPECT_EQ(m.fromChair, 0);
    // The claimed tile leaves the discarder's list, so it cannot be counted both as a discard and
    // as part of a meld.
    EXPECT_TRUE(t.Discards(0).empty());
    EXPECT_EQ(t.KindCountOf(2, 15), 1);
    // The mask limits the comparison to a few state bits. Within it exactly these two may be set,
    // so a bit left over from the discard phase would fail the check.
    EXPECT_EQ(t.StateBits() & 0x5E0u, MJ_STATE_OWN_TURN | MJ_STATE_PUNGED);
    // The pung takes the turn away from chair 3, which was current after the discard, and chair
    // 3's chow option is cleared below.
    EXPECT_EQ(t.GetCurrentChair(), 2);
    EXPECT_EQ(t.PungsTaken(2, 0), 1);
    EXPECT_EQ(t.ClaimOptionsOf(3), 0);
    EXPECT_EQ(t.ReplacementRun(), 0);
  }
  {
    TestRuleTable t;
    const ClaimScene s = Arrange(t);
    const ClaimRequestRecord r = Claim(3, 0, s.x, {s.three[0], s.three[1]});
    ASSERT_EQ(t.ValidateChowClaim(r), 1);
    t.ExecuteChow(r);
    EXPECT_EQ(t.StateOf(s.three[0]), TILE_STATE_CHOW_HAND);
    EXPECT_EQ(t.StateOf(s.x), TILE_STATE_CHOW_CLAIMED);
    EXPECT_EQ(t.Melds(3, CMJRuleTable::CHOWS).size(), 1u);
    EXPECT_EQ(t.StateBits() & 0x5E0u, MJ_STATE_OWN_TURN | MJ_STATE_CHOWED);
    EXPECT_EQ(t.ChowsTaken(3, 0), 1);
    // Chair 3 held 14, 16 and 19. The two laid tiles no longer count as hand tiles, which leaves
    // the 19.
    EXPECT_EQ(t.ChairTileCount(3), 1);
  }
}

TEST_F(MJClaimTest, ExposedKongExecutionWaitsForAReplacementDraw) {
  TestRuleTable t;
  const ClaimScene s = Arrange(t);
  const ClaimRequestRecord r = Claim(2, 0, s.x, {s.two[0], s.two[1], s.two[2]}, 1);
  ASSERT_EQ(t.ValidateExposedKong(r), 1);
  t.ExecuteExposedKong(r);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.StateOf(s.two[static_cast<std::size_t>(i)]), TILE_STATE_KONG_HAND);
  EXPECT_EQ(t.StateOf(s.x), TILE_STATE_KONG_CLAIMED);
  EXPECT_EQ(t.Melds(2, CMJRuleTable::EXPOSED_KONGS).size(), 1u);
  // All three copies leave the hand, so the count falls from 3 to 0. A pung from the same hand
  // leaves one.
  EXPECT_EQ(t.KindCountOf(2, 15), 0);
  EXPECT_EQ(t.StateBits() & 0x5E0u, MJ_STATE_OWN_TURN | MJ_STATE_KONGED);
  EXPECT_EQ(t.GetCurrentChair(), 2);
  // A kong starts the run of replacement draws at 1, whereas a pung leaves it at 0.
  EXPECT_EQ(t.ReplacementRun(), 1);
  EXPECT_EQ(t.KongsTaken(2, 0), 1);
  // The claimant is one tile short after a kong, and the table must still let it draw from the
  // tail.
  const int drawn = t.DrawReplacement(2);
  EXPECT_EQ(t.HolderOf(drawn), 2);
}

// The executions are called without validation here, so they have to cope with incomplete requests
// on their own.
TEST_F(MJClaimTest, ExecutionsSkipEmptyTileWords) {
  TestRuleTable t;
  const ClaimScene s = Arrange(t);
  const int before = t.ChairTileCount(2);
  t.ExecutePung(Claim(2, 0, s.x, {s.two[0], -1}));
  // The -1 is passed over and one tile leaves the hand, taking the count from 4 to 3.
  EXPECT_EQ(t.ChairTileCount(2), before - 1);
  EXPECT_EQ(t.StateOf(s.two[1]), TILE_STATE_HELD);
  // A request for a chair the table does not have changes nothing.
  t.ExecutePung(Claim(7, 0, s.x, {s.two[1], s.two[2]}));
  // Chair numbers below and above the table are both tried, because each could index outside the
  // per-chair data.
  t.ExecuteExposedKong(Claim(-1, 0, s.x, {s.two[1], s.two[2], -1}));
  EXPECT_EQ(t.StateOf(s.two[1]), TILE_STATE_HELD);
}

// Chair 0 on its own turn: four tiles of 21, a pung of 31 and one of 32 laid, the fourth 31 and 32.
class MJOwnTurnTest : public MJTableTest {
 protected:
  // The pungs are built by hand instead of through claims. GiveKinds puts the tiles in the hand,
  // so each must also get its laid state and be taken out of the kind count before the meld is
  // added. Skipping the count would let the table see four copies of 31 in the hand once the
  // fourth is given.
  void Arrange(TestRuleTable& t) {
    StartBlank(t);
    m_kong = GiveKinds(t, 0, {21, 21, 21, 21});
    m_p31 = GiveKinds(t, 0, {31, 31, 31});
    m_p32 = GiveKinds(t, 0, {32, 32, 32});
    for (const auto* p : {&m_p31, &m_p32}) {
      t.SetTileState((*p)[0], TILE_STATE_PUNG_HAND);
      t.SetTileState((*p)[1], TILE_STATE_PUNG_HAND);
      t.SetTileState((*p)[2], TILE_STATE_PUNG_CLAIMED);
      t.TakeKindCount(0, (*p)[0]);
      t.TakeKindCount(0, (*p)[1]);
      t.TakeKindCount(0, (*p)[2]);
      t.AddMeld(0, CMJRuleTable::PUNGS, {(*p)[0], (*p)[1], (*p)[2]}, 1);
    }
    // The fourth copies stay ordinary hand tiles, ready to be added to the pungs laid above.
    m_fourth31 = GiveKinds(t, 0, {31})[0];
    m_fourth32 = GiveKinds(t, 0, {32})[0];
  }
  // Tile ids that Arrange fills in. A test has to call it before using them.
  std::vector<TileId> m_kong, m_p31, m_p32;
  TileId m_fourth31 = -1, m_fourth32 = -1;
};

TEST_F(MJOwnTurnTest, ConcealedAndAddedKongsAreCheckedAgainstTheHandAndTheMelds) {
  TestRuleTable t;
  Arrange(t);
  const auto& k = m_kong;
  struct Case {
    const char* name;
    int (CMJRuleTable::*check)(const ClaimRequestRecord&);
    ClaimRequestRecord record;
    int expected;
  };
  // In an added kong the request's tile is the fourth copy from the hand and the list names the
  // laid pung. The row with m_p32[2] mixes tiles of two pungs, so no single meld matches. In a
  // kong claim, form 2 stands for an added kong and form 1 for one on a discard.
  const Case cases[] = {
      {"concealed kong", &CMJRuleTable::ValidateConcealedKong, Claim(0, 0, k[3], {k[0], k[1], k[2]}), 1},
      {"concealed kong naming another chair", &CMJRuleTable::ValidateConcealedKong,
       Claim(0, 1, k[3], {k[0], k[1], k[2]}), 0},
      {"concealed kong with the tile twice", &CMJRuleTable::ValidateConcealedKong,
       Claim(0, 0, k[2], {k[0], k[1], k[2]}), 0},
      {"concealed kong of mixed tiles", &CMJRuleTable::ValidateConcealedKong,
       Claim(0, 0, m_fourth31, {k[0], k[1], k[2]}), 0},
      {"added kong", &CMJRuleTable::ValidateAddedKong,
       Claim(0, 0, m_fourth31, {m_p31[0], m_p31[1], m_p31[2]}), 1},
      {"added kong onto a pung of another kind", &CMJRuleTable::ValidateAddedKong,
       Claim(0, 0, m_fourth32, {m_p31[0], m_p31[1], m_p31[2]}), 0},
      {"added kong onto no laid pung", &CMJRuleTable::ValidateAddedKong,
       Claim(0, 0, m_fourth31, {m_p31[0], m_p31[1], m_p32[2]}), 0},
      {"added kong with a laid tile", &CMJRuleTable::ValidateAddedKong,
       Claim(0, 0, m_p32[0], {m_p31[0], m_p31[1], m_p31[2]}), 0},
      {"kong claim of an added kong", &CMJRuleTable::ValidateKongClaim,
       Claim(0, 0, m_fourth31, {m_p31[0], m_p31[1], m_p31[2]}, 2), 1},
      {"kong claim of an added kong of another kind", &CMJRuleTable::ValidateKongClaim,
       Claim(0, 0, m_fourth32, {m_p31[0], m_p31[1], m_p31[2]}, 2), 0},
      {"kong claim on a discard during the own turn", &CMJRuleTable::ValidateKongClaim,
       Claim(0, 0, k[3], {k[0], k[1], k[2]}, 1), 0},
  };
  for (const Case& c : cases) EXPECT_EQ((t.*c.check)(c.record), c.expected) << c.name;

  const ClaimRequestRecord concealed = Claim(0, 0, k[3], {k[0], k[1], k[2]});
  t.SetCurrentChair(1);
  EXPECT_EQ(t.ValidateConcealedKong(concealed), 0);
  // The chair is put back before the own-turn bit is cleared, so the second refusal depends on the
  // bit alone.
  t.SetCurrentChair(0);
  t.ClearStateBits(MJ_STATE_OWN_TURN);
  EXPECT_EQ(t.ValidateConcealedKong(concealed), 0);
}

TEST_F(MJOwnTurnTest, KongExecutionsSetStatesAndKeepTheUpgradedPung) {
  TestRuleTable t;
  Arrange(t);
  const ClaimRequestRecord concealed = Claim(0, 0, m_kong[3], {m_kong[0], m_kong[1], m_kong[2]});
  t.ExecuteConcealedKong(concealed);
  // No tile came from another chair, so all four get the hand state and none the claimed one.
  for (TileId id : m_kong) EXPECT_EQ(t.StateOf(id), TILE_STATE_KONG_HAND);
  EXPECT_EQ(t.KindCountOf(0, 21), 0);
  EXPECT_EQ(t.Melds(0, CMJRuleTable::CONCEALED_KONGS).size(), 1u);
  EXPECT_EQ(t.ReplacementRun(), 1);
  EXPECT_EQ(t.StateBits() & 0x5E0u, MJ_STATE_OWN_TURN | MJ_STATE_KONGED);

  const ClaimRequestRecord added = Claim(0, 0, m_fourth31, {m_p31[0], m_p31[1], m_p31[2]});
  ASSERT_EQ(t.ValidateAddedKong(added), 1);
  t.ExecuteAddedKong(added);
  EXPECT_EQ(t.StateOf(m_p31[0]), TILE_STATE_KONG_HAND);
  // The third tile of the pung was claimed from another chair, and that origin is kept: it moves
  // from the claimed pung state to the claimed kong state, while the fourth tile counts as coming
  // from the hand.
  EXPECT_EQ(t.StateOf(m_p31[2]), TILE_STATE_KONG_CLAIMED);
  EXPECT_EQ(t.StateOf(m_fourth31), TILE_STATE_KONG_HAND);
  EXPECT_EQ(t.KindCountOf(0, 31), 0);
  // The pung stays listed beside the added kong.
  EXPECT_EQ(t.Melds(0, CMJRuleTable::PUNGS).size(), 2u);
  EXPECT_EQ(t.Melds(0, CMJRuleTable::ADDED_KONGS).size(), 1u);
  // The second kong in the same turn adds to the run of replacements instead of starting it anew.
  EXPECT_EQ(t.ReplacementRun(), 2);
  const std::int32_t tiles[3] = {m_p31[0], m_p31[1], m_p31[2]};
  EXPECT_EQ(t.HasAddedKongMeld(0, tiles, 3), 1);
  // Taking the upgraded pung off the list is a separate call that the execution does not make
  // itself. Afterwards the pung of 32 is the one left.
  EXPECT_EQ(t.RemovePungMeld(0, tiles, 3), 1);
  EXPECT_EQ(t.Melds(0, CMJRuleTable::PUNGS).size(), 1u);
  EXPECT_EQ(t.HasPungMeld(0, tiles, 3), 0);
}

TEST_F(MJTableTest, KongDeclarationOpensTheRobbingWindowUntilTheNextMove) {
  TestRuleTable t;
  StartBlank(t);
  GiveKinds(t, 1, {5, 6});
  // Form 1 opens the window for an exposed kong, and the chair that gave up the tile is kept as
  // its source.
  t.OnKongDeclared(Claim(2, 0, 9, {}, 1));
  EXPECT_TRUE(t.StateBits() & MJ_STATE_ROB_EXPOSED);
  EXPECT_EQ(t.KongTile(), 9);
  EXPECT_EQ(t.KongChair(), 2);
  EXPECT_EQ(t.KongFromChair(), 0);
  EXPECT_EQ(t.KongTime(), 100000u);
  t.CloseKongWindow();
  EXPECT_FALSE(t.StateBits() & MJ_STATE_ROB_EXPOSED);
  EXPECT_EQ(t.KongTile(), -1);
  t.OnKongDeclared(Claim(3, 1, 12, {}, 2));
  EXPECT_TRUE(t.StateBits() & MJ_STATE_ROB_ADDED);
  EXPECT_EQ(t.KongChair(), 3);
  // Form 2 is an added kong, which comes from the declarer's own hand. The source is therefore
  // chair 3 itself, although the request names chair 1.
  EXPECT_EQ(t.KongFromChair(), 3);
  // The next draw closes it.
  t.DrawTile(1);
  EXPECT_FALSE(t.StateBits() & MJ_STATE_ROB_ADDED);
  EXPECT_EQ(t.KongChair(), -1);
}

TEST_F(MJTableTest, FlowersAreLaidAsideAndReplaced) {
  // The wall has 144 entries here and the flower hook is active, so the eight entries from 136 on
  // are flowers.
  TestRuleTable t(GAME_RULE_FLAGS, GAME_PATTERN_FLAGS, 0, 144, IsFlowerKindHook);
  StartBlank(t);
  GiveKinds(t, 0, {1, 2});
  const TileId flower = GiveKinds(t, 0, {42})[0];
  EXPECT_EQ(t.FindFlowerInHand(0), flower);
  FlowerRequestRecord r;
  r.head.chairId = 0;
  r.tile = flower;
  EXPECT_EQ(t.ValidateFlower(r), 1);
  FlowerRequestRecord notHeld = r;
  // Tile 143 is still in the wall at this point, so the request fails because the chair does not
  // hold it.
  notHeld.tile = 143;
  EXPECT_EQ(t.ValidateFlower(notHeld), 0);
  t.SetCurrentChair(1);
  EXPECT_EQ(t.ValidateFlower(r), 0);
  t.SetCurrentChair(0);
  const int drawn = t.ReplaceFlower(0, flower);
  // The replacement is the first tail draw: in a wall of 144 that is position 142, the lower one
  // of the last pair.
  EXPECT_EQ(drawn, 142);
  EXPECT_EQ(t.StateOf(flower), TILE_STATE_FLOWER);
  EXPECT_EQ(t.Flowers(0), std::vector<std::int32_t>{flower});
  EXPECT_EQ(t.KindCountOf(0, 42), 0);
  EXPECT_EQ(t.HolderOf(142), 0);
  EXPECT_EQ(t.ReplacementRun(), 1);
  // The caller has to look for flowers again after each replacement, as a single call replaces one
  // flower only.
  EXPECT_EQ(t.FindFlowerInHand(0), 142);  // the replacement is a flower again
}

TEST_F(MJTableTest, WildDiscardRuleRefusesClaimsOnTheRunningWildDiscard) {
  const RuleFlags rules = RULE_WILDS | RULE_WILDS_AS_FACES | RULE_WILD_DISCARD_RUN;
  // The same moves are played with and without the run rule, so any difference in the outcome
  // belongs to that rule.
  for (RuleFlags r : {rules, rules & ~RULE_WILD_DISCARD_RUN}) {
    SCOPED_TRACE(r);
    m_used.clear();
    TestRuleTable t(r);
    StartBlank(t);
    // The wild tile is reserved before any hand is given and then handed to chair 2, so that its
    // pung claim uses the wild tile itself. Together the hands hold all four copies of kind 9.
    const TileId wild = Tile(9);
    t.SetWild(-1, wild);
    const auto zero = GiveKinds(t, 0, {9, 9, 4});
    t.Give(2, wild);
    const auto two = GiveKinds(t, 2, {9, 4, 4, 5, 5});
    const auto one = GiveKinds(t, 1, {5});
    ASSERT_EQ(Discard(t, 0, zero[0]), 1);
    EXPECT_EQ(t.WildDiscardsOf(0), 1);
    // The options are worked out from the tiles alone. The run rule is applied later, in the
    // validation, so an offered pung may still be refused.
    EXPECT_NE(t.ClaimOptionsOf(2) & CLAIM_PUNG, 0);  // the tiles make a pung
    const int refused = (r & RULE_WILD_DISCARD_RUN) ? 1 : 0;
    EXPECT_EQ(t.ValidatePungClaim(Claim(2, 0, zero[0], {wild, two[0]})), 1 - refused);
    if (!refused) {
      EXPECT_EQ(t.WildDiscardChair(), -1);  // the run is kept only under the rule
      continue;
    }
    EXPECT_EQ(t.WildDiscardChair(), 0);
    EXPECT_EQ(t.WildDiscardRun(), 1);
    // Another chair's plain discard is not covered by chair 0's run.
    ASSERT_EQ(Discard(t, 1, one[0]), 1);
    // A discard by another chair leaves chair 0's run standing. The refusal applies to chair 0's
    // wild discards and not to everything discarded meanwhile.
    EXPECT_EQ(t.WildDiscardChair(), 0);
    EXPECT_EQ(t.ValidatePungClaim(Claim(2, 1, one[0], {two[3], two[4]})), 1);
    // A second wild discard by chair 0 lengthens the run; a plain one closes it.
    ASSERT_EQ(Discard(t, 0, zero[1]), 1);
    EXPECT_EQ(t.WildDiscardRun(), 2);
    ASSERT_EQ(Discard(t, 0, zero[2]), 1);
    EXPECT_EQ(t.WildDiscardChair(), -1);
    EXPECT_EQ(t.WildDiscardRun(), 0);
    // The run was closed by the plain discard, so claims on chair 0's tiles are accepted again.
    EXPECT_EQ(t.ValidatePungClaim(Claim(2, 0, zero[2], {two[1], two[2]})), 1);
  }
}

TEST_F(MJTableTest, ShortCallerRecordsAreNeverReadOrWrittenPastTheirEnd) {
  // A result record cut before the words the next round reads: the round starts from what the
  // record holds, and nothing past its end is touched (the sanitizer build checks the reads).
  struct Case {
    const char* name;
    // The record length in words. A record of 140 words ends at word 139, so word 140 is absent
    // and the first-game value stays 0. The record that ends before the next-banker word leaves
    // the run at 1, and just the whole record raises it to 2.
    int words;
    int banker, run, firstGame, roundValue;
  };
  for (const Case& c : std::vector<Case>{{"empty", 0, 2, 1, 0, 0},
                                         {"head only", 2, 2, 1, 0, 9},
                                         {"up to word 140", 140, 2, 1, 0, 9},
                                         {"up to the next banker", L::RESULT_NEXT_BANKER, 2, 1, 5, 9},
                                         {"whole", L::RESULT_BYTES / 4, 2, 2, 5, 9}}) {
    SCOPED_TRACE(c.name);
    TestRuleTable t;
    t.SetBanker(2);
    // The buffer is exactly as long as the length passed in, so any read beyond it leaves the
    // allocation. For the empty case there is no valid word at all.
    std::vector<std::int32_t> record(static_cast<std::size_t>(c.words), 0);
    if (c.words > 1) record[1] = 9;
    if (c.words > 140) record[140] = 5;
    if (c.words > L::RESULT_NEXT_BANKER) record[L::RESULT_NEXT_BANKER] = 2;  // the banker keeps the deal
    EXPECT_EQ(t.PrepareRound(record.data(), c.words * 4, 0), 1);
    EXPECT_EQ(t.Banker(), c.banker);
    EXPECT_EQ(t.BankerRunCount(), c.run);
    // The call passes no record, so the value has to be the one that PrepareRound stored from word
    // 140.
    EXPECT_EQ(t.GetFirstGameFlag(nullptr, 0, 0), c.firstGame);
    EXPECT_EQ(t.RecordWord1(record.data(), c.words * 4, 0), c.roundValue);
    EXPECT_EQ(t.NextBanker(record.data(), c.words * 4), 0);  // no winner count held: chair 0
  }
  TestRuleTable t;
  StartBlank(t);
  GiveKinds(t, 2, {7});
  // The automatic discard needs the whole request buffer.
  std::vector<std::int32_t> discard(DISCARD_REQUEST_BYTES / 4 - 1, 5);
  discard[3] = 2;
  const std::vector<std::int32_t> untouched = discard;
  EXPECT_EQ(t.FillAutoDiscard(discard.data(), static_cast<int>(discard.size() * 4)), 0);
  EXPECT_EQ(discard, untouched);
  // A hand copy needs 64 words on both sides.
  std::vector<std::int32_t> source(63, 1), destination(63, 0);
  // With 63 words the copy is refused outright, and the destination keeps its zeros.
  EXPECT_EQ(t.CopyHand(0, source.data(), 0, 0, destination.data(), 63 * 4), 0);
  EXPECT_EQ(destination, std::vector<std::int32_t>(63, 0));
}

TEST_F(MJTableTest, AutomaticDiscardRecordTakesTheFirstHeldTile) {
  TestRuleTable t;
  StartBlank(t);
  GiveKinds(t, 2, {7, 3});
  // The filler value 5 differs from all the expected results, so each checked word must really
  // have been written.
  std::vector<std::int32_t> record(DISCARD_REQUEST_BYTES / 4, 5);
  // Word 3 is an input: it names the chair whose tile is to be discarded. The tile comes back in
  // word 26, and the places after it are set to -1.
  record[3] = 2;
  EXPECT_EQ(t.FillAutoDiscard(record.data(), DISCARD_REQUEST_BYTES), 1);
  EXPECT_EQ(record[26], t.FirstHeldTile(2));
  EXPECT_EQ(record[27], -1);
  EXPECT_EQ(record[89], -1);
  EXPECT_EQ(record[20], 1);
  EXPECT_EQ(record[25], 1);
  record[3] = 9;  // no such chair
  // An unknown chair is not treated as a failure. The call returns 1 and leaves the tile word at
  // -1, meaning no tile.
  EXPECT_EQ(t.FillAutoDiscard(record.data(), DISCARD_REQUEST_BYTES), 1);
  EXPECT_EQ(record[26], -1);
}

TEST_F(MJTableTest, StateRecordCarriesTheLayerWordsAndAClampedMeldBlock) {
  TestRuleTable t(GAME_RULE_FLAGS, GAME_PATTERN_FLAGS, 7);
  StartBlank(t);
  t.SetHead(40, 53);
  t.SetTailCount(3);
  const auto ids = GiveKinds(t, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Eight melds are two more than the six the record has room for in each chair's list. Without
  // the limit, the surplus would run into the entries of chair 2.
  for (int i = 0; i < 8; ++i) t.AddMeld(1, CMJRuleTable::PUNGS, {ids[static_cast<std::size_t>(i)]}, 2);
  t.AddMeld(3, CMJRuleTable::CHOWS, {11, 12, 13}, 2);
  // Chair 1 has taken two pungs, one chow and one kong from chair 2. The record stores each number
  // at chair + 4 * source, here word 1 + 4 * 2 = 9 of its block.
  t.AddTakenMelds(1, 2, 2, 1, 1);
  // One word less than the full size must be refused.
  std::vector<std::int32_t> small(L::STATE_BYTES / 4 - 1, 0);
  EXPECT_EQ(t.FillStateRecord(small.data(), static_cast<int>(small.size() * 4), 1, 0), 0);
  // Eight extra words with a recognisable pattern follow the record, so a write past its end can
  // be noticed.
  std::vector<std::int32_t> rec(L::STATE_BYTES / 4 + 8, 0x5A5A5A5A);
  ASSERT_EQ(t.GetStateRecordSize(), L::STATE_BYTES);
  ASSERT_EQ(t.FillStateRecord(rec.data(), L::STATE_BYTES, 1, 0), 1);
  RecordReader r(rec);
  EXPECT_EQ(r.Word(L::STATE_OWN), 10);
  EXPECT_EQ(r.Word(L::STATE_AUX), 100);
  EXPECT_EQ(r.Word(L::STATE_PATTERNS), 55);
  EXPECT_EQ(r.Word(L::STATE_PATTERNS2), 7);
  EXPECT_EQ(r.Word(L::STATE_BANKER_RUN), 1);
  EXPECT_EQ(r.Word(L::STATE_SECOND_WILD), -1);
  EXPECT_EQ(r.Word(L::STATE_HEAD_DRAWN), 53);
  EXPECT_EQ(r.Word(L::STATE_TAIL_DRAWN), 3);
  EXPECT_EQ(r.Word(L::STATE_HEAD_POSITION), 40);
  EXPECT_EQ(r.Word(L::STATE_KONG_TILE), -1);
  EXPECT_EQ(r.Word(L::STATE_WILD_CHAIR), -1);
  EXPECT_EQ(r.Word(L::STATE_PUNGS_TAKEN + 1 + 4 * 2), 2);
  EXPECT_EQ(r.Word(L::STATE_CHOWS_TAKEN + 1 + 4 * 2), 1);
  EXPECT_EQ(r.Word(L::STATE_KONGS_TAKEN + 1 + 4 * 2), 1);
  // Pungs of chair 1: six of eight fit, and the count says six.
  const int pungs1 = L::STATE_MELDS + 6 * 7;
  // An entry holds four tile words, then the source chair, then two words left 0. Unused tile
  // places read -1.
  EXPECT_EQ(r.Words(pungs1, 7), (std::vector<std::int32_t>{ids[0], -1, -1, -1, 2, 0, 0}));
  EXPECT_EQ(r.Word(pungs1 + 5 * 7), ids[5]);
  // The four counts follow the 4 * 6 * 7 = 168 entry words. The count must match the clamped six,
  // since a reader trusting an eight would read beyond the chair's entries.
  EXPECT_EQ(r.Word(L::STATE_MELDS + 4 * 6 * 7 + 1), 6);
  // An entry that was never used has -1 in its tile and source words, so it cannot be mistaken for
  // tile 0 or chair 0.
  EXPECT_EQ(r.Words(L::STATE_MELDS, 7), (std::vector<std::int32_t>{-1, -1, -1, -1, -1, 0, 0}));
  // The chows form the second list, one list length of 172 words further on, and chair 3 starts 3
  // * 42 = 126 words into it.
  const int chows3 = L::STATE_MELDS + L::MELD_LIST_WORDS + 3 * 6 * 7;
  EXPECT_EQ(r.Words(chows3, 5), (std::vector<std::int32_t>{11, 12, 13, -1, 2}));
  // The last word before the third list is the chow count of chair 3.
  EXPECT_EQ(r.Word(L::STATE_MELDS + 2 * L::MELD_LIST_WORDS - 1), 1);
  EXPECT_EQ(r.Word(L::STATE_MELDS + L::MELD_DISCARDS), -1);
  // The four discard counts lie directly before the flowers, so this is the count of chair 0.
  EXPECT_EQ(r.Word(L::STATE_MELDS + L::MELD_FLOWERS - 4), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Word(L::STATE_TAIL_ZEROS + i), 0);
  EXPECT_EQ(r.Word(L::STATE_BYTES / 4), 0x5A5A5A5A);  // nothing written past the record
}

TEST_F(MJTableTest, TableSummaryReportsTheStateBitsAndTheBankersWin) {
  TestRuleTable t;
  StartBlank(t, 1);
  // Chair 1 holds a complete hand of fourteen tiles.
  GiveKinds(t, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 25, 25});
  t.SetDice(3, 4, 5, 6);
  std::vector<std::int32_t> s(L::SUMMARY_WORDS, 77);
  // A buffer one word too short is refused.
  EXPECT_EQ(t.FillTableSummary(s.data(), static_cast<int>(s.size() * 4) - 4), 0);
  ASSERT_EQ(t.FillTableSummary(s.data(), static_cast<int>(s.size() * 4)), 1);
  // The reader is used again after the buffer has been refilled, so the later checks depend on it
  // seeing the current contents of s.
  RecordReader r(s);
  EXPECT_EQ(r.Word(L::SUM_BANKER), 1);
  EXPECT_EQ(r.Word(L::SUM_BANKER_RUN), 1);
  EXPECT_EQ(r.Word(L::SUM_CURRENT), 1);
  EXPECT_EQ(r.Word(L::SUM_STATE), static_cast<std::int32_t>(t.StateBits()));
  EXPECT_EQ(r.Word(L::SUM_WIN), 8);
  EXPECT_EQ(r.Word(L::SUM_TURN_LIMIT), 20);
  EXPECT_EQ(r.Word(L::SUM_PARAM18), 2);
  EXPECT_EQ(r.Word(L::SUM_PARAM17), 0x7fffffff);
  EXPECT_EQ(r.Words(L::SUM_DICE, 4), (std::vector<std::int32_t>{3, 4, 5, 6}));
  EXPECT_EQ(r.Word(L::SUM_CHOW_ALLOWED), 1);
  EXPECT_EQ(r.Word(L::SUM_WILD_POSITION), -1);
  EXPECT_EQ(r.Word(L::SUM_TILE_AT_WILD), -1);
  EXPECT_EQ(r.Word(L::SUM_CLAIM_TIMEOUT), 10);
  EXPECT_EQ(r.Word(L::SUM_LAST), 2);
  // Without a win offer the win word is 0, not what the buffer held.
  std::fill(s.begin(), s.end(), 77);
  TestRuleTable other;
  StartBlank(other, 0);
  // Three tiles without a run or a pair give no win. Together with the refill above, this shows
  // that the win word is written even when there is nothing to report.
  GiveKinds(other, 0, {1, 2, 4});
  ASSERT_EQ(other.FillTableSummary(s.data(), static_cast<int>(s.size() * 4)), 1);
  EXPECT_EQ(r.Word(L::SUM_WIN), 0);
  // With wild tiles the tile at the wild position is reported.
  TestRuleTable wild(RULE_WILDS);
  StartBlank(wild);
  wild.SetWild(30, 31);
  ASSERT_EQ(wild.FillTableSummary(s.data(), static_cast<int>(s.size() * 4)), 1);
  // The tile at the wild position and the wild tile itself are separate words, and the values 30
  // and 31 differ so that a mix-up would show.
  EXPECT_EQ(r.Word(L::SUM_TILE_AT_WILD), 30);
  EXPECT_EQ(r.Word(L::SUM_WILD_TILE), 31);
}

}  // namespace
