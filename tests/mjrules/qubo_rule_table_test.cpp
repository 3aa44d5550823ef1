// The game's rules table: round start, claim priorities and waiting, passed kinds, automatic
// chairs, wild bookkeeping, activity marks, the banker and the three records the client reads.
#include "mjrules/qubo_rule_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/text.h"
#include "tests/mjrules/mj_record_layout.h"
#include "tests/mjrules/qubo_table_fixture.h"

namespace mjtest {
namespace {

TEST_F(QuboTableTest, ConstructionInstallsHooksAndStartsMarksAndTarget) {
  SetRuleHooks(DefaultRuleHooks());
  QuboTable t;
  EXPECT_EQ(CurrentRuleHooks().specialKind, &GameSpecialKindHook);
  EXPECT_EQ(CurrentRuleHooks().flowerKind(41, -1, -1, 0), 0);
  EXPECT_EQ(t.TargetScore(), 100);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(t.ActivityMark(c), 100);
  EXPECT_EQ(t.GetViewStateSize(), 5076);
  EXPECT_EQ(t.GetSmallStateSize(), 952);
  EXPECT_EQ(t.GetResultRecordSize(), 4 * 176 + 1652);
}

TEST_F(QuboTableTest, WallStartFromSmallerDieSideOffsetAndBanker) {
  struct Case {
    int d1, d2, banker, start;
  } cases[] = {
      {3, 5, 1, 74},   // m 3: side 34, + 6 + 34
      {5, 3, 1, 74},   // the smaller die, whichever comes first
      {4, 6, 0, 8},    // m 4: side 0
      {1, 6, 0, 104},  // m 1: side 102
      {2, 2, 3, 38},   // m 2: side 68 + 4 + 102, wrapped
      {6, 6, 2, 12},   // m 6: side 68 + 12 + 68, wrapped
      {5, 6, 3, 78},   // m 5: side 102 + 10 + 102, wrapped
  };
  for (const Case& c : cases) {
    QuboTable t;
    t.SetBanker(c.banker);
    t.SetDice(c.d1, c.d2);
    EXPECT_EQ(t.GetWallStart(), c.start) << c.d1 << c.d2 << c.banker;
  }
}

TEST_F(QuboTableTest, WildPositionFromSecondDiceAndWildAfterIndicator) {
  QuboTable t;
  t.IdentityWall();
  t.SetWallPosition(74);
  t.SetDice(3, 5, 2, 4);
  EXPECT_EQ(t.GetWildPosition(), 62);
  t.SetWallPosition(5);
  EXPECT_EQ(t.GetWildPosition(), 129);  // wraps below 0
  t.SetWild(62, -1);
  EXPECT_EQ(t.GetWildTileId(), 63);  // the tile after the indicator
  t.SetWild(35, -1);
  EXPECT_EQ(t.GetWildTileId(), 0);  // a nine wraps to the one
  t.SetWild(-1, -1);
  EXPECT_EQ(t.GetWildTileId(), -1);
}

TEST_F(QuboTableTest, FullSetCountsEveryKind) {
  QuboTable t;
  t.IdentityWall();
  EXPECT_EQ(t.IsFullSet(), 1);
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 136; ++i) ids.push_back(i == 5 ? 6 : i);  // two of one tile, none of another
  t.FixWall(ids);
  t.Shuffle();
  EXPECT_EQ(t.IsFullSet(), 0);
}

TEST_F(QuboTableTest, ClaimPrioritiesByOptionAndDistance) {
  QuboTable several;  // the game's rule word allows several winners
  QuboTable single(GAME_RULE_FLAGS & ~RULE_SEVERAL_WINNERS);
  struct Case {
    int chair, from, options, several, single;
  } cases[] = {
      {3, 0, CLAIM_WIN, 400, 399},  // next in turn
      {2, 0, CLAIM_WIN, 400, 398},  // opposite
      {1, 0, CLAIM_WIN | CLAIM_PUNG, 400, 397},
      {1, 2, CLAIM_KONG | CLAIM_PUNG, 299, 299},
      {0, 2, CLAIM_PUNG, 198, 198},
      {3, 2, CLAIM_PUNG, 197, 197},
      {1, 2, CLAIM_CHOW, 99, 99},
      {2, 2, CLAIM_PUNG, 200, 200},  // the discarder itself: no distance
      {1, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(several.ClaimPriorityOf(c.chair, c.from, c.options), c.several) << c.chair << c.from;
    EXPECT_EQ(single.ClaimPriorityOf(c.chair, c.from, c.options), c.single) << c.chair << c.from;
  }
}

// Chair 2 may pung a 5 discarded by chair 0; chair 3 may win on it.
class PungWaitTest : public QuboTableTest {
 protected:
  void SetUp() override {
    QuboTableTest::SetUp();
    StartBlank(t, 0);
    t.SetWild(135, kWild);
    pungTiles = GiveKinds(t, 2, {5, 5, 11, 12, 14, 15, 21, 23, 25, 27, 31, 32, 33});
    GiveKinds(t, 3, {3, 4, 6, 7, 8, 11, 12, 13, 21, 22, 23, 32, 32});
    GiveKinds(t, 1, {1, 9, 17, 19, 24, 26, 28, 29, 33, 34, 35, 36, 34});
    five = GiveKinds(t, 0, {5})[0];
    ASSERT_EQ(Discard(t, 0, five), 1);
  }
  ClaimRequestRecord Pung() { return Claim(2, 0, five, {pungTiles[0], pungTiles[1]}); }

  QuboTable t;
  std::vector<TileId> pungTiles;
  TileId five = -1;
};

TEST_F(PungWaitTest, OptionsAndAnswersAfterTheDiscard) {
  EXPECT_EQ(t.ClaimOptionsOf(2), CLAIM_PUNG);
  EXPECT_EQ(t.ClaimOptionsOf(3) & CLAIM_WIN, CLAIM_WIN);
  EXPECT_EQ(t.ClaimOptionsOf(1), 0);
  EXPECT_EQ(t.ClaimAnswered(0), 1);  // the discarder
  EXPECT_EQ(t.ClaimAnswered(1), 1);  // nothing to claim
  EXPECT_EQ(t.ClaimAnswered(2), 0);
  EXPECT_EQ(t.ClaimAnswered(3), 0);
  EXPECT_EQ(t.ClaimFlagsOf(2), CLAIM_FLAG_SOLE);  // sole claimant regardless of the others
  EXPECT_EQ(t.ClaimWindowClosed(0), 0);
}

TEST_F(PungWaitTest, PungWaitsForPossibleWinUntilThatChairPasses) {
  EXPECT_EQ(t.PungMustWait(Pung()), 1);
  EXPECT_EQ(t.ClaimPriority(2), 198);
  EXPECT_EQ(t.ClaimAnswered(2), 1);
  EXPECT_EQ(t.PassClaim(3, 0), 1);  // everybody has answered now
  EXPECT_EQ(t.PassClaim(3, 0), 0);  // a second pass counts nothing
  EXPECT_EQ(t.ClaimOptionsOf(3), 0);
  EXPECT_EQ(t.ClaimWindowClosed(0), 0);  // the waiting pung holds the window
  EXPECT_EQ(t.PungMustWait(Pung()), 0);
  EXPECT_EQ(t.ValidatePungClaim(Pung()), 1);
  t.ExecutePung(Pung());
  EXPECT_EQ(t.Melds(2, CMJRuleTable::PUNGS).size(), 1u);
}

TEST_F(PungWaitTest, PungGoesAheadOnceTheWindowHasPassed) {
  EXPECT_EQ(t.PungMustWait(Pung()), 1);
  m_clock.Advance(8999);  // window: 10 s - 1 s
  EXPECT_EQ(t.PungMustWait(Pung()), 1);
  m_clock.Advance(1);
  EXPECT_EQ(t.PungMustWait(Pung()), 0);
  EXPECT_EQ(t.ClaimPriority(2), 0);
  EXPECT_EQ(t.ValidatePungClaim(Pung()), 1);
}

TEST_F(PungWaitTest, WaitingPungHoldsTheWindowOnlyUntilItExpires) {
  EXPECT_EQ(t.PungMustWait(Pung()), 1);
  EXPECT_EQ(t.PassClaim(3, 0), 1);
  EXPECT_EQ(t.ClaimWindowClosed(0), 0);
  m_clock.Advance(9400);  // the claimant never comes back; chair 2 still holds its option
  EXPECT_EQ(t.ClaimWindowClosed(0), 0);
  m_clock.Advance(100);
  EXPECT_EQ(t.ClaimWindowClosed(0), 1);
  EXPECT_EQ(t.ClaimPriority(2), 0);
}

TEST_F(QuboTableTest, WinWaitsForAnotherPossibleWinnerUnderSeveralWinners) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  // Chairs 2 and 3 both win on a 5.
  GiveKinds(t, 2, {3, 4, 11, 12, 13, 21, 22, 23, 31, 31, 31, 33, 33});
  GiveKinds(t, 3, {3, 4, 6, 7, 8, 11, 12, 13, 21, 22, 23, 32, 32});
  const TileId five = GiveKinds(t, 0, {5})[0];
  ASSERT_EQ(Discard(t, 0, five), 1);
  EXPECT_EQ(t.ClaimOptionsOf(2) & CLAIM_WIN, CLAIM_WIN);
  EXPECT_EQ(t.ClaimOptionsOf(3) & CLAIM_WIN, CLAIM_WIN);
  WinRequestRecord win = WinClaim(3, 0, five, SITUATION_DISCARD);
  EXPECT_EQ(t.WinMustWait(win), 1);
  EXPECT_EQ(t.ClaimPriority(3), 400);
  // A pung by nobody else can outrank it; chair 2's own win has the same priority.
  EXPECT_EQ(t.ClaimPriorityOf(2, 0, CLAIM_WIN), 400);
  EXPECT_EQ(t.PassClaim(2, 0), 1);
  EXPECT_EQ(t.WinMustWait(win), 0);
  // A self-drawn win never waits, nor any win without the several-winners rule.
  EXPECT_EQ(t.WinMustWait(WinClaim(3, 3, five, SITUATION_SELF_DRAWN)), 0);
  QuboTable single(GAME_RULE_FLAGS & ~RULE_SEVERAL_WINNERS);
  EXPECT_EQ(single.WinMustWait(win), 0);
}

TEST_F(QuboTableTest, StaleWinPriorityExpiresAndReleasesLowerClaims) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  GiveKinds(t, 2, {3, 4, 11, 12, 13, 21, 22, 23, 31, 31, 31, 33, 33});
  GiveKinds(t, 3, {3, 4, 6, 7, 8, 11, 12, 13, 21, 22, 23, 32, 32});
  const std::vector<TileId> pair = GiveKinds(t, 1, {5, 5, 9});
  const TileId five = GiveKinds(t, 0, {5})[0];
  ASSERT_EQ(Discard(t, 0, five), 1);
  // Chair 3's win waits for chair 2, which never answers; chair 3 never re-sends.
  EXPECT_EQ(t.WinMustWait(WinClaim(3, 0, five, SITUATION_DISCARD)), 1);
  const ClaimRequestRecord pung = Claim(1, 0, five, {pair[0], pair[1]});
  EXPECT_EQ(t.ValidatePungClaim(pung), 0);  // outranked by the waiting win
  EXPECT_EQ(t.ClaimWindowClosed(0), 0);
  m_clock.Advance(9500);
  EXPECT_EQ(t.ClaimWindowClosed(0), 1);  // the win's priority has expired
  EXPECT_EQ(t.ValidatePungClaim(pung), 1);
}

TEST_F(QuboTableTest, AnEmptyDiscardIsRefusedAndChangesNothing) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  const TileId five = GiveKinds(t, 0, {5})[0];
  GiveKinds(t, 2, {5, 5});
  ASSERT_EQ(Discard(t, 0, five), 1);
  const int options = t.ClaimOptionsOf(2);
  ASSERT_NE(options & CLAIM_PUNG, 0);
  const DWORD tick = t.DealTick();
  m_clock.Advance(50);
  EXPECT_EQ(Discard(t, 1, -1), 0);
  EXPECT_TRUE(t.Discards(1).empty());
  EXPECT_EQ(t.DealTick(), tick);
  // The claims stay on the tile that was discarded.
  EXPECT_EQ(t.ClaimOptionsOf(2), options);
  EXPECT_EQ(t.ClaimAnswered(2), 0);
}

TEST_F(QuboTableTest, RobbingRequestOnADiscardKongIsReadAsADiscardWin) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  GiveKinds(t, 3, {3, 4, 6, 7, 8, 11, 12, 13, 21, 22, 23, 32, 32});
  const TileId five = GiveKinds(t, 0, {5})[0];
  ASSERT_EQ(Discard(t, 0, five), 1);
  // The game's rules allow no robbing of a kong made on a discard: the same tile is won as a discard.
  WinRequestRecord rob = WinClaim(3, 0, five, SITUATION_ROB_KONG, 0x1);
  ASSERT_EQ(t.ValidateWinClaim(rob), 1);
  EXPECT_EQ(rob.situation, static_cast<int>(SITUATION_DISCARD));
  WinRequestRecord wrong = WinClaim(2, 0, five, SITUATION_ROB_KONG, 0x1);
  EXPECT_EQ(t.ValidateWinClaim(wrong), 0);
  EXPECT_EQ(wrong.situation, static_cast<int>(SITUATION_ROB_KONG));
}

TEST_F(QuboTableTest, RobbingWinnersOfAKongAndTheWaitForThem) {
  QuboTable t(GAME_RULE_FLAGS | RULE_ROB_EXPOSED_KONG | RULE_ROB_ADDED_KONG);
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  GiveKinds(t, 3, {3, 4, 6, 7, 8, 11, 12, 13, 21, 22, 23, 32, 32});
  const TileId five = GiveKinds(t, 1, {5, 5, 5, 5})[3];
  const ClaimRequestRecord added = Claim(1, 1, five, {}, 2);
  std::int32_t out[CMJRuleTable::OTHER_WINS_WORDS];
  EXPECT_EQ(t.CollectOtherWins(added, out), 1);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[2], five);
  EXPECT_EQ(out[3], 2);
  EXPECT_EQ(out[4 + 3], CLAIM_WIN);
  EXPECT_EQ(out[4 + 0], 0);
  EXPECT_EQ(t.ClaimAnswered(3), 0);
  // The kong waits for chair 3 within the window counted from the kong.
  t.OnKongDeclared(added);
  EXPECT_EQ(t.RobbedKongMustWait(added), 1);
  EXPECT_EQ(t.ClaimPriority(1), 300);
  m_clock.Advance(9000);
  EXPECT_EQ(t.RobbedKongMustWait(added), 0);
  // Without the robbing rules nobody is collected.
  QuboTable plain;
  EXPECT_EQ(plain.CollectOtherWins(added, out), 0);
  EXPECT_EQ(plain.RobbedKongMustWait(added), 0);
}

TEST_F(QuboTableTest, ChairFlag8KeepsWildsOutOfKongsAndWins) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  GiveKinds(t, 1, {37, 37, 37, 1, 1, 11, 12, 13, 21, 22, 23, 31, 31});
  const TileId wild = Tile(37);
  EXPECT_NE(t.CanKong(1, wild, 0x1), 0);
  WinRecord r;
  ClearWinRecord(&r);
  EXPECT_EQ(t.QuboWinTest(1, TileOfKind(1, 2), &r, SITUATION_DISCARD, 0), CLAIM_WIN);
  t.SetChairFlags(0, 0x8);
  ASSERT_EQ(t.AnyChairFlag8(), 1);
  EXPECT_EQ(t.CanKong(1, wild, 0x1), 0);
  ClearWinRecord(&r);
  EXPECT_EQ(t.QuboWinTest(1, TileOfKind(1, 2), &r, SITUATION_DISCARD, 0), 0);  // a wild is held
}

// While a chair has flag 8 the wild kind stays out of chows: a claim that names a wild-kind tile
// as one of its two hand tiles is refused, though the chair could chow with other tiles.
TEST_F(QuboTableTest, ChairFlag8KeepsTheWildKindOutOfAClaimedChow) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, TileOfKind(5, 3));  // the wild kind is 5
  const auto three = GiveKinds(t, 3, {4, 5, 1, 2});
  const TileId x = GiveKinds(t, 0, {3})[0];
  ASSERT_EQ(Discard(t, 0, x), 1);
  t.SetCurrentChair(3);
  const ClaimRequestRecord withWild = Claim(3, 0, x, {three[0], three[1]});
  const ClaimRequestRecord plain = Claim(3, 0, x, {three[2], three[3]});
  EXPECT_EQ(t.ValidateChowClaim(withWild), 1);  // no chair has flag 8 yet
  EXPECT_EQ(t.ValidateChowClaim(plain), 1);
  t.SetChairFlags(1, 0x8);
  ASSERT_EQ(t.AnyChairFlag8(), 1);
  EXPECT_EQ(t.CanChow(3, x), CLAIM_CHOW);  // 1, 2 and the 3
  EXPECT_EQ(t.ValidateChowClaim(withWild), 0);
  EXPECT_EQ(t.ValidateChowClaim(plain), 1);
}

TEST_F(QuboTableTest, PassedKindBarsTheWinUntilTheChairDiscards) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  GiveKinds(t, 3, {3, 4, 6, 7, 8, 11, 12, 13, 21, 22, 23, 32, 32});
  const TileId first = GiveKinds(t, 0, {5})[0];
  const TileId second = GiveKinds(t, 1, {5})[0];
  const TileId third = GiveKinds(t, 2, {5})[0];
  ASSERT_EQ(Discard(t, 0, first), 1);
  EXPECT_EQ(t.ClaimOptionsOf(3) & CLAIM_WIN, CLAIM_WIN);
  EXPECT_EQ(t.PassedKind(3, 5), 1);
  EXPECT_EQ(t.PassedKind(0, 5), 1);
  t.PassClaim(3, 0);
  ASSERT_EQ(Discard(t, 1, second), 1);
  EXPECT_EQ(t.ClaimOptionsOf(3) & CLAIM_WIN, 0);  // kind 5 was let pass
  EXPECT_EQ(t.PassedKind(3, 5), 2);
  EXPECT_EQ(t.PassedKind(1, 5), 1);  // the discarder's row starts again
  // Chair 3 draws and discards an odd tile: its row is cleared, and a 5 may be won again.
  const TileId odd = GiveKinds(t, 3, {19})[0];
  ASSERT_EQ(Discard(t, 3, odd), 1);
  EXPECT_EQ(t.PassedKind(3, 5), 0);
  ASSERT_EQ(Discard(t, 2, third), 1);
  EXPECT_EQ(t.ClaimOptionsOf(3) & CLAIM_WIN, CLAIM_WIN);
  // Out-of-range reads answer 0.
  EXPECT_EQ(t.PassedKind(4, 5), 0);
  EXPECT_EQ(t.PassedKind(0, 49), 0);
  EXPECT_EQ(t.PassedKind(-1, -1), 0);
}

TEST_F(QuboTableTest, AutomaticChairsCountAsAnsweredAndAreOverdueAtOnce) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  GiveKinds(t, 2, {5, 5, 11, 12, 14, 15, 21, 23, 25, 27, 31, 32, 33});
  GiveKinds(t, 3, {5, 9, 17, 19, 24, 26, 28, 29, 33, 34, 35, 36, 34});
  t.SetAutoChair(3, 1);
  const TileId five = GiveKinds(t, 0, {5})[0];
  ASSERT_EQ(Discard(t, 0, five), 1);
  EXPECT_EQ(t.ClaimOptionsOf(3), 0);
  EXPECT_EQ(t.ClaimAnswered(3), 1);
  EXPECT_EQ(t.ClaimFlagsOf(3), 0);
  // Chair 2, the only human with an option, passes: the window may close.
  EXPECT_EQ(t.PassClaim(2, 0), 1);
  EXPECT_EQ(t.IsTurnOverdue(3), 1);
  t.SetCurrentChair(2);
  t.MarkTurnStart();
  EXPECT_EQ(t.IsTurnOverdue(2), 0);
  m_clock.Advance(21999);
  EXPECT_EQ(t.IsTurnOverdue(2), 0);
  m_clock.Advance(1);
  EXPECT_EQ(t.IsTurnOverdue(2), 1);
  t.Reset(0);
  EXPECT_EQ(t.IsAutoChair(3), 0);
}

TEST_F(QuboTableTest, TurnTimeUpAfterClaimTimeoutOrForAutoChairWithoutOptions) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  GiveKinds(t, 2, {5, 5, 11, 12, 14, 15, 21, 23, 25, 27, 31, 32, 33});
  const TileId five = GiveKinds(t, 0, {5})[0];
  ASSERT_EQ(Discard(t, 0, five), 1);
  DWORD elapsed = 0;
  EXPECT_EQ(t.IsTurnTimeUp(3, &elapsed), 0);  // chair 2 still has an option
  t.PassClaim(2, 0);
  EXPECT_EQ(t.IsTurnTimeUp(3, &elapsed), 0);  // chair 3 is not automatic
  t.SetAutoChair(3, 1);
  EXPECT_EQ(t.IsTurnTimeUp(3, &elapsed), 1);
  t.SetAutoChair(3, 0);
  m_clock.Advance(12000);
  EXPECT_EQ(t.IsTurnTimeUp(3, &elapsed), 1);
  EXPECT_EQ(elapsed, 12000u);
}

TEST_F(QuboTableTest, WildBookkeepingOfDiscardsPungsAndKongs) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  // Chair 1 discards wild tiles: from the fourth on, every other chair owes it.
  const std::vector<TileId> wilds = GiveKinds(t, 1, {37, 37, 37, 37});
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Discard(t, 1, wilds[static_cast<std::size_t>(i)]), 1);
  EXPECT_EQ(t.WildDiscardsOf(1), 3);
  for (int j : {0, 2, 3}) EXPECT_EQ(t.WildBonus(1, j), 0);
  ASSERT_EQ(Discard(t, 1, wilds[3]), 1);
  for (int j : {0, 2, 3}) EXPECT_EQ(t.WildBonus(1, j), 1) << j;
  EXPECT_EQ(t.OwesWild(0), 30);
  EXPECT_EQ(t.OwesWild(1), 0);
  EXPECT_EQ(t.WildDebtCode(0), -32);
  EXPECT_EQ(t.WildDebtCode(1), -20);
}

TEST_F(QuboTableTest, WildPungThenWildDiscardAndWildKongs) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  // Chair 2 pungs a wild tile from chair 0.
  const std::vector<TileId> two = GiveKinds(t, 2, {37, 37, 9});
  const TileId w = GiveKinds(t, 0, {37})[0];
  ASSERT_EQ(Discard(t, 0, w), 1);
  const ClaimRequestRecord pung = Claim(2, 0, w, {two[0], two[1]});
  ASSERT_EQ(t.ValidatePungClaim(pung), 1);
  t.ExecutePung(pung);
  EXPECT_EQ(t.WildPungFrom(2, 0), 1);
  EXPECT_EQ(t.WildMeldLevel(2), 3);
  EXPECT_EQ(t.WildBonus(2, 0), 0);  // chair 2 had not discarded a wild tile yet
  // Chair 2 adds the fourth wild to its pung: the chair the pung came from pays for it.
  const TileId fourth = GiveKinds(t, 2, {37})[0];
  t.SetCurrentChair(2);
  t.EnterDrawnState();
  const ClaimRequestRecord added = Claim(2, 2, fourth, {two[0], two[1], w}, 2);
  ASSERT_EQ(t.ValidateAddedKong(added), 1);
  t.ExecuteAddedKong(added);
  EXPECT_EQ(t.WildMeldLevel(2), 4);
  EXPECT_EQ(t.WildKongBonus(2, 0), 1);
  EXPECT_EQ(t.WildKongBonus(2, 1), 0);
  EXPECT_EQ(t.OwesWild(0), 30);
}

TEST_F(QuboTableTest, ConcealedWildKongMakesEveryOtherChairOwe) {
  QuboTable t;
  StartBlank(t, 3);
  t.SetWild(135, kWild);
  const std::vector<TileId> four = GiveKinds(t, 3, {37, 37, 37, 37, 1});
  t.SetCurrentChair(3);
  t.EnterDrawnState();
  const ClaimRequestRecord kong = Claim(3, 3, four[3], {four[0], four[1], four[2]});
  ASSERT_EQ(t.ValidateConcealedKong(kong), 1);
  t.ExecuteConcealedKong(kong);
  for (int j : {0, 1, 2}) EXPECT_EQ(t.WildKongBonus(3, j), 1);
  EXPECT_EQ(t.WildMeldLevel(3), 4);
}

TEST_F(QuboTableTest, UpdateActivityRaisesTheChairAndDropsOneFarBehind) {
  QuboTable t;
  EXPECT_EQ(t.UpdateActivity(0), -1);
  EXPECT_EQ(t.UpdateActivity(0), -1);
  EXPECT_EQ(t.ActivityMark(0), 102);
  EXPECT_EQ(t.UpdateActivity(0), 1);
  const int expected[4] = {103, 0, 100, 100};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(t.ActivityMark(c), expected[c]) << c;
  // A chair behind the highest mark is brought up to it, not above.
  EXPECT_EQ(t.UpdateActivity(2), -1);
  EXPECT_EQ(t.ActivityMark(2), 103);
  EXPECT_EQ(t.UpdateActivity(4), -1);
  EXPECT_EQ(t.UpdateActivity(-1), -1);
}

TEST_F(QuboTableTest, NextBankerNeverMinusOne) {
  QuboTable t;
  t.SetBanker(2);
  t.SetMode(ROUND_DRAWN);
  EXPECT_EQ(t.NextBanker(nullptr, 0), 1);  // a drawn round passes the deal on
  t.SetMode(0);
  t.SetWinner(-1, 0);
  EXPECT_EQ(t.NextBanker(nullptr, 0), 1);  // no winner, no draw bit: treated as a draw
  t.SetWinner(3, 1, 0);
  EXPECT_EQ(t.NextBanker(nullptr, 0), 3);  // the winner deals next
}

TEST_F(QuboTableTest, TheBankerRunCountsOnlyADealTheBankerKeeps) {
  QuboTable t;
  SeatAll(t);
  StartBlank(t, 0);
  std::vector<std::int32_t> record(static_cast<std::size_t>(t.GetResultRecordSize() / 4), 0);
  const int size = t.GetResultRecordSize();
  // The winner deals next: chair 0 keeps the deal once, then it passes round the table, then
  // chair 3 keeps it.
  struct Round {
    int winner, banker, run;
  };
  for (const Round& r : std::vector<Round>{{0, 0, 2}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {3, 3, 2}}) {
    t.SetWinner(r.winner, 1, r.winner);
    ASSERT_EQ(t.BuildRoundResult(record.data(), size, 0, 0), 1);
    EXPECT_EQ(t.PrepareRound(record.data(), size, 0), 1);
    EXPECT_EQ(t.Banker(), r.banker) << r.winner;
    EXPECT_EQ(t.BankerRunCount(), r.run) << r.winner;
  }
}

TEST_F(QuboTableTest, ATableNotSeatingFourRefusesToStartOrTakeRequests) {
  for (int chairs : {1, 3}) {
    CQuboRuleTable t(TableConfig{.chairCount = chairs});
    SeatAll(t);
    int chair = 7;
    EXPECT_EQ(t.StartGame(&chair, StartTerms{.maxScore = 1000}), START_NOT_FOUR_CHAIRS) << chairs;
    EXPECT_EQ(chair, -1);
    EXPECT_EQ(t.StateBits() & TABLE_PLAYING, 0u);
    EXPECT_EQ(t.GamesStarted(), 0);
    EXPECT_EQ(t.AcceptsRequests(), 0);
  }
  // More than four are held to the four chairs of the Mahjong layer, which start.
  CQuboRuleTable eight(TableConfig{.chairCount = 8});
  EXPECT_EQ(eight.ChairCount(), 4);
  SeatAll(eight);
  int chair = -1;
  EXPECT_EQ(eight.StartGame(&chair, StartTerms{.maxScore = 1000}), START_OK);
  EXPECT_EQ(eight.AcceptsRequests(), 1);
}

TEST_F(QuboTableTest, TheVariantsFlowerKeepsTheReplacementRun) {
  QuboTable t;
  StartBlank(t, 0);
  const TileId tile = GiveKinds(t, 0, {5, 6})[0];
  t.SetReplacementRun(2);
  FlowerRequestRecord r;
  r.head.chairId = 0;
  r.tile = tile;
  t.ExecuteFlower(r);
  EXPECT_EQ(t.ReplacementRun(), 2);  // the Mahjong layer's flower would count it up
  EXPECT_EQ(t.StateOf(tile), TILE_STATE_FLOWER);
  EXPECT_EQ(t.Flowers(0), std::vector<std::int32_t>{tile});
  EXPECT_EQ(t.KindCountOf(0, 5), 0);
  EXPECT_EQ(t.GetCurrentChair(), 0);
}

TEST_F(QuboTableTest, BankerRunFactorIsAPowerOfTwo) {
  QuboTable t;
  EXPECT_EQ(t.BankerRunFactor(), 1);
}

TEST_F(QuboTableTest, FirstPlainHandTileSkipsWilds) {
  QuboTable t;
  StartBlank(t, 0);
  t.SetWild(135, kWild);
  EXPECT_EQ(t.FirstPlainHandTile(1), -1);
  const std::vector<TileId> ids = GiveKinds(t, 1, {37, 37});
  EXPECT_EQ(t.FirstPlainHandTile(1), std::max(ids[0], ids[1]));  // all wild: the last one
  const TileId plain = GiveKinds(t, 1, {33})[0];
  EXPECT_EQ(t.FirstPlainHandTile(1), plain);
}

TEST_F(QuboTableTest, ViewAndSmallStatesAtTheClientsOffsets) {
  QuboTable t;
  StartBlank(t, 1);
  t.SetWild(62, kWild);
  const std::vector<TileId> hand = GiveKinds(t, 2, {1, 2, 3, 31});
  GiveKinds(t, 0, {5, 6});
  t.SetAutoChair(3, 1);
  std::vector<std::int32_t> view(5076 / 4, 0x55);
  ASSERT_EQ(t.FillViewState(view.data(), 5076, 2, 0), 1);
  EXPECT_EQ(t.FillViewState(view.data(), 5075, 2, 0), 0);
  RecordReader v(view);
  EXPECT_EQ(v.At(11 * 4), 1);  // banker
  EXPECT_EQ(v.At(15 * 4), 0);  // the turn's claim word is cleared
  EXPECT_EQ(v.At(29 * 4), 0);  // rule fact 0x20000000 (absent)
  EXPECT_EQ(v.At(30 * 4), 1);  // constant facts
  EXPECT_EQ(v.At(31 * 4), 0);
  EXPECT_EQ(v.At(34 * 4), kWild);  // the wild tile
  EXPECT_EQ(v.At(39 * 4), 10);     // claim seconds
  for (int w = 41; w < 49; ++w) EXPECT_EQ(v.Word(w), 0) << w;
  // The table snapshot from word 49: discards and flowers of the meld block, flower counts at
  // words 1201-1204.
  EXPECT_EQ(v.Word(49 + mjlayout::MELD_DISCARDS), -1);
  EXPECT_EQ(v.Word(1057), -1);
  EXPECT_EQ(v.Word(1201), 0);
  EXPECT_EQ(v.At(4852), 2);  // hand counts per chair
  EXPECT_EQ(v.At(4852 + 8), 4);
  EXPECT_EQ(v.At(4852 + 12), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v.At(4868 + 4 * i), hand[static_cast<std::size_t>(i)]);
  EXPECT_EQ(v.At(4868 + 16), -1);
  for (int b = 4996; b < 5012; b += 4) EXPECT_EQ(v.At(b), 0);  // exit-request counts
  EXPECT_EQ(v.At(5044 + 12), 1);                               // automatic chair 3
  EXPECT_EQ(v.At(5072), 0);
  // With the flag set the hand is hidden.
  ASSERT_EQ(t.FillViewState(view.data(), 5076, 2, 1), 1);
  EXPECT_EQ(v.At(4868), -1);

  std::vector<std::int32_t> small(952 / 4, 0x55);
  ASSERT_EQ(t.FillSmallState(small.data(), 952, 2, 0), 1);
  EXPECT_EQ(t.FillSmallState(small.data(), 951, 2, 0), 0);
  RecordReader s(small);
  EXPECT_EQ(s.At(11 * 4), 1);
  EXPECT_EQ(s.At(196), 2);
  EXPECT_EQ(s.At(196 + 8), 4);
  EXPECT_EQ(s.At(212), hand[0]);
  EXPECT_EQ(s.At(212 + 16), -1);
  EXPECT_EQ(s.At(340), -1);  // chair 0's flowers: none
  EXPECT_EQ(s.At(340 + 144 * 3), -1);
  EXPECT_EQ(s.At(916), 0);  // flower counts
  EXPECT_EQ(s.At(948), 0);
  ASSERT_EQ(t.FillSmallState(small.data(), 952, 9, 0), 1);  // an unknown viewer sees no hand
  EXPECT_EQ(s.At(212), -1);
}

}  // namespace
}  // namespace mjtest
