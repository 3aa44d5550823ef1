// The Mahjong rule table's win side: win claims, waiting rules, the evaluation, the winner
// searches and their restoring on failure, the fan checks, the responsibility rule and the result
// record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "mjrules/claims.h"
#include "mjrules/mj_rule_table.h"
#include "mjrules/win_checks.h"
#include "tests/mjrules/mj_record_layout.h"
#include "tests/mjrules/mj_table_fixture.h"
#include "tests/mjrules/win_record_text.h"

namespace {

using mjtest::ALL_FANS;
using mjtest::Claim;
using mjtest::MJTableTest;
using mjtest::RecordReader;
using mjtest::ScoringRuleTable;
using mjtest::TestRuleTable;
using mjtest::WinClaim;
namespace L = mjtest::mjlayout;

// Thirteen tiles waiting on a 25 (for the pair), two different ways.
const std::vector<int> kWaitsOn25A = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 25};
// Four triplets and a lone 25, so the pair is the one thing missing here too. With one 25 in this
// hand, one in kWaitsOn25A and one discarded, a single copy of the kind is left over, and a test
// below uses it.
const std::vector<int> kWaitsOn25B = {31, 31, 31, 32, 32, 32, 33, 33, 33, 34, 34, 34, 25};
// No kind occurs twice. After the runs 21-23 and 27-29 seven loose tiles remain, so no single tile
// can complete the hand.
const std::vector<int> kNoWait = {14, 17, 21, 23, 27, 29, 35, 36, 37, 15, 19, 22, 28};

// Adds one reusable position to the table fixture: a discard with two possible winners, from which
// the claim checks, the winner search and the waiting rules can all start.
class MJWinTest : public MJTableTest {
 protected:
  // Chair 0 discards a 25 that chairs 1 and 3 both win on; chair 2 waits on nothing.
  TileId ArrangeDoubleWin(TestRuleTable& t) {
    // m_used belongs to the fixture and outlives a table, so it is cleared before tiles are dealt
    // to a new one. Tests that build a second table without this helper clear it themselves.
    m_used.clear();
    StartBlank(t);
    GiveKinds(t, 1, kWaitsOn25A);
    GiveKinds(t, 3, kWaitsOn25B);
    GiveKinds(t, 2, kNoWait);
    // The 26 stays in chair 0's hand, so the discarder still has a tile to discard when a test
    // needs a newer discard from the same chair.
    const TileId x = GiveKinds(t, 0, {25, 26})[0];
    // The helper returns a value, and gtest's fatal ASSERT macros need a void function, so this
    // has to be an EXPECT.
    EXPECT_EQ(Discard(t, 0, x), 1);
    return x;
  }
};

TEST_F(MJWinTest, ThisLayerScoresNoHandAVariantsScoreMakesItAWin) {
  const std::vector<int> hand = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 25, 25};
  for (int scoring = 0; scoring < 2; ++scoring) {
    m_used.clear();
    // The same hand goes through both tables. The shape test must pass on both, so the difference
    // in the evaluation comes from the scoring alone.
    std::unique_ptr<TestRuleTable> t =
        scoring ? std::make_unique<ScoringRuleTable>() : std::make_unique<TestRuleTable>();
    StartBlank(*t);
    const auto ids = GiveKinds(*t, 0, hand);
    WinRecord record;
    ClearWinRecord(&record);
    EXPECT_GT(t->BasicWinTest(0, ids.back(), &record, SITUATION_SELF_DRAWN), 0);
    EXPECT_EQ(t->CanWinWith(0, ids.back()), 8);
    // Fourteen tiles that already form a win are not enough: without a tile id to win with, the
    // answer is 0.
    EXPECT_EQ(t->CanWinWith(0, -1), 0);
    // Clearing again makes sure that what is checked below was written by EvaluateWin and not left
    // behind by BasicWinTest.
    ClearWinRecord(&record);
    const int score = t->EvaluateWin(0, ids.back(), &record, SITUATION_SELF_DRAWN);
    if (!scoring) {
      EXPECT_EQ(score, 0);
      continue;
    }
    EXPECT_GT(score, 0);
    EXPECT_TRUE(record.shapeBits & 0x2) << std::hex << record.shapeBits;
    // The runs 1-3, 4-6, 7-9 and 11-13 and the pair of 25s make five groups, so the pair is
    // counted as a group.
    EXPECT_EQ(record.groupCount, 5) << mjtest::GroupsText(record);
  }
}

TEST_F(MJWinTest, WinClaimsAreCheckedForEachWayOfWinning) {
  // The game's own rule word lets an added kong be robbed but not one made on a discard, so the
  // flag is added for the robbing claims further down.
  TestRuleTable t(GAME_RULE_FLAGS | RULE_ROB_EXPOSED_KONG);
  const TileId x = ArrangeDoubleWin(t);
  EXPECT_EQ(t.ClaimOptionsOf(1) & CLAIM_WIN, CLAIM_WIN);
  EXPECT_EQ(t.ClaimOptionsOf(3) & CLAIM_WIN, CLAIM_WIN);
  // Chairs 1 and 3 can both win on the tile, so each stands in the way of the other being the sole
  // claimant.
  EXPECT_EQ(t.IsSoleClaimant(1, 0), 0);
  EXPECT_EQ(t.IsSoleClaimant(3, 0), 0);
  struct Case {
    const char* name;
    WinRequestRecord record;
    int expected;
  };
  // The first row is the valid claim, and the later ones depart from it in the winner's chair, the
  // source chair or the situation. The last argument of a robbing claim is the kong's form: 1 for
  // a kong on a discard, 2 for an added one.
  const Case onDiscard[] = {
      {"on the discard", WinClaim(1, 0, x, SITUATION_DISCARD), 1},
      {"from the wrong chair", WinClaim(1, 2, x, SITUATION_DISCARD), 0},
      {"by a chair that does not win", WinClaim(2, 0, x, SITUATION_DISCARD), 0},
      {"by the discarder", WinClaim(0, 0, x, SITUATION_DISCARD), 0},
      {"with no situation", WinClaim(1, 0, x, 0), 0},
      {"robbing a kong that is not being made", WinClaim(1, 0, x, SITUATION_ROB_KONG, 1), 0},
      {"robbing of an unknown form", WinClaim(1, 0, x, SITUATION_ROB_KONG, 0), 0},
  };
  for (Case c : onDiscard) EXPECT_EQ(t.ValidateWinClaim(c.record), c.expected) << c.name;
  // Chair 2 declares a kong on the discard: chairs 1 and 3 may rob it, chair 2 may not.
  t.OnKongDeclared(Claim(2, 0, x, {}, 1));
  // The same tile and chair were refused for robbing in the rows above. What has changed is that a
  // kong of form 1 is now declared on the tile.
  WinRequestRecord rob = WinClaim(1, 0, x, SITUATION_ROB_KONG, 1);
  EXPECT_EQ(t.ValidateWinClaim(rob), 1);
  rob.head.chairId = 2;
  EXPECT_EQ(t.ValidateWinClaim(rob), 0);
  t.SetStateBits(MJ_STATE_ROUND_OVER);
  WinRequestRecord plain = WinClaim(1, 0, x, SITUATION_DISCARD);
  EXPECT_EQ(t.ValidateWinClaim(plain), 0);
}

// A win on a discard is on the discard the claims are open on, not on an older one nor on a tile
// of that kind put out of play from the wall.
TEST_F(MJWinTest, AWinOnADiscardIsOnlyOnTheOpenDiscard) {
  {
    TestRuleTable t;
    const TileId x = ArrangeDoubleWin(t);
    WinRequestRecord win = WinClaim(1, 0, x, SITUATION_DISCARD);
    EXPECT_EQ(t.ValidateWinClaim(win), 1);
    // The claim record is not touched between the two checks. Chair 0 discards its 26, which makes
    // x an older discard, and the claim that was valid a moment ago is refused.
    ASSERT_EQ(Discard(t, 0, t.FirstHeldTile(0)), 1);  // the discarder's next discard
    EXPECT_EQ(t.ValidateWinClaim(win), 0);
  }
  {
    TestRuleTable t;
    const TileId x = ArrangeDoubleWin(t);
    // x is still chair 0's latest discard, but chair 2's is newer. The open discard is therefore
    // the latest at the table, not the latest of the chair named in the claim.
    ASSERT_EQ(Discard(t, 2, t.FirstHeldTile(2)), 1);  // another chair discards after it
    WinRequestRecord older = WinClaim(3, 0, x, SITUATION_DISCARD);
    EXPECT_EQ(t.ValidateWinClaim(older), 0);
  }
  {
    TestRuleTable t;
    ArrangeDoubleWin(t);
    // The other three 25s are with chair 1, with chair 3 and on the table as x, so this is the
    // fourth and last copy.
    const TileId last25 = Tile(25);
    t.SetHead(last25, 0);  // the identity wall: the position is the id
    t.DropHeadTile();
    ASSERT_EQ(t.StateOf(last25), TILE_STATE_DISCARDED);
    // The dropped tile has the same state as a discard although it never passed through a hand, so
    // the tile state alone must not make it winnable. No chair discarded it, hence the source
    // chair of -1.
    WinRequestRecord dropped = WinClaim(1, -1, last25, SITUATION_DISCARD);
    EXPECT_EQ(t.ValidateWinClaim(dropped), 0);
  }
}

TEST_F(MJWinTest, SelfDrawnAndAddedKongRobbingClaims) {
  TestRuleTable t;  // the game's rule word allows robbing an added kong only
  // Chair 1 starts the round because a self-drawn win is accepted from the chair whose turn it is;
  // moving the turn to chair 2 below makes the same claim fail.
  StartBlank(t, 1);
  const auto hand = GiveKinds(t, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 25, 25});
  WinRequestRecord self = WinClaim(1, 1, hand.back(), SITUATION_SELF_DRAWN);
  EXPECT_EQ(t.ValidateWinClaim(self), 1);
  t.SetStateBits(MJ_STATE_PUNGED);  // no win right after a pung
  EXPECT_EQ(t.ValidateWinClaim(self), 0);
  // The bit is cleared so that the refusals that follow have their own causes: first a source
  // chair other than the claimant, then the turn being elsewhere.
  t.ClearStateBits(MJ_STATE_PUNGED);
  WinRequestRecord other = WinClaim(1, 2, hand.back(), SITUATION_SELF_DRAWN);
  EXPECT_EQ(t.ValidateWinClaim(other), 0);
  t.SetCurrentChair(2);
  EXPECT_EQ(t.ValidateWinClaim(self), 0);

  // Chair 2 adds a 25 to its pung; chair 3 waits on it.
  m_used.clear();
  TestRuleTable k;
  StartBlank(k, 2);
  GiveKinds(k, 3, kWaitsOn25A);
  const TileId added = GiveKinds(k, 2, {25})[0];
  // The kong chair is also the source chair, since the added tile comes from its own hand. The
  // final 2 marks the added form.
  k.OnKongDeclared(Claim(2, 2, added, {}, 2));
  WinRequestRecord rob = WinClaim(3, 2, added, SITUATION_ROB_KONG, 2);
  EXPECT_EQ(k.ValidateWinClaim(rob), 1);
  // Same chair, tile and kong, but the claim names form 1 while the open kong has form 2, so it is
  // refused.
  WinRequestRecord robExposed = WinClaim(3, 2, added, SITUATION_ROB_KONG, 1);
  EXPECT_EQ(k.ValidateWinClaim(robExposed), 0);
  // Once the window is closed, the claim that was accepted above no longer has a kong to rob.
  k.CloseKongWindow();
  EXPECT_EQ(k.ValidateWinClaim(rob), 0);
}

TEST_F(MJWinTest, OnlyTheFirstWinnerInTurnOrderKeepsTheWinUnlessSeveralMayWin) {
  struct Case {
    RuleFlags rules;
    int count, first;
    std::vector<int> winning;
  };
  // Chair 1 makes the claim in both cases. With a single winner allowed chair 3 still gets the
  // win, because the turn passes from chair 0 to 3, then 2, then 1. With several allowed both win,
  // and chair 1 is reported as the first winner.
  const Case cases[] = {{GAME_RULE_FLAGS & ~RULE_SEVERAL_WINNERS, 1, 3, {0, 0, 0, 1}},
                        {GAME_RULE_FLAGS, 2, 1, {0, 1, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ScoringRuleTable t(c.rules);
    const TileId x = ArrangeDoubleWin(t);
    EXPECT_EQ(t.ResolveWin(WinClaim(1, 0, x, SITUATION_DISCARD)), c.count);
    for (int chair = 0; chair < 4; ++chair)
      EXPECT_EQ(t.WinScore(chair) > 0 ? 1 : 0, c.winning[chair]) << chair;
    EXPECT_EQ(t.WinnerCount(), c.count);
    EXPECT_EQ(t.FirstWinner(), c.first);
    EXPECT_EQ(t.WinFromChair(), 0);
    EXPECT_EQ(t.WinTile(), x);
    EXPECT_EQ(t.ClaimOptionsOf(1), 0);  // a resolved win closes the claims
    // Chair 3 is read because it wins under both rule words. The low three bits of the record's
    // first word hold the situation of the win.
    EXPECT_EQ(t.WinRecordOf(3).shapeBits & 0x7, static_cast<int>(SITUATION_DISCARD));
    // The mode is both returned and kept in the table. The several-winners bit is added to the
    // on-discard bit just when the search found more than one winner.
    const int mode = t.SetRoundEndFlags();
    EXPECT_EQ(mode, c.count > 1 ? ROUND_SEVERAL_WINNERS | ROUND_ON_DISCARD : ROUND_ON_DISCARD);
    EXPECT_EQ(t.Mode(), mode);
  }
}

TEST_F(MJWinTest, AFailedResolveRestoresTheWinRecords) {
  ScoringRuleTable t;
  const TileId x = ArrangeDoubleWin(t);
  // This successful search fills the records of chairs 1 and 3. Without it the comparison at the
  // end would have nothing but blank records to preserve.
  ASSERT_EQ(t.ResolveWin(WinClaim(1, 0, x, SITUATION_DISCARD)), 2);
  std::vector<WinRecord> before;
  for (int c = 0; c < 4; ++c) before.push_back(t.WinRecordOf(c));
  // A self-drawn claim on a tile that completes nothing evaluates chair 1 and fails.
  const TileId junk = t.FirstHeldTile(1);
  EXPECT_EQ(t.ResolveWin(WinClaim(1, 1, junk, SITUATION_SELF_DRAWN)), 0);
  // A discard win from a chair the table does not have finds nobody.
  EXPECT_EQ(t.ResolveWin(WinClaim(1, 9, x, SITUATION_DISCARD)), 0);
  EXPECT_EQ(t.ResolveWin(WinClaim(1, 0, x, 0)), 0);
  // The three failed calls end at different points, and after them each of the four records must
  // match its copy byte for byte.
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(std::memcmp(&before[static_cast<std::size_t>(c)], &t.WinRecordOf(c), sizeof(WinRecord)), 0)
        << c;
  // The scores of the earlier search are cleared by every resolve.
  EXPECT_EQ(t.WinScore(1), 0);
  // With the scores cleared there is no winner left to describe, so the mode is 0 even though the
  // old records are still there.
  EXPECT_EQ(t.SetRoundEndFlags(), 0);
}

TEST_F(MJWinTest, RobbingSearchSkipsTheKongChairAndBlamesIt) {
  ScoringRuleTable t(GAME_RULE_FLAGS | RULE_ROB_EXPOSED_KONG);
  const TileId x = ArrangeDoubleWin(t);
  // Chair 3 would win on x as well, but here it makes the kong itself. That is why the search
  // below finds one winner where the same position gave two on the discard.
  t.OnKongDeclared(Claim(3, 0, x, {}, 1));
  EXPECT_EQ(t.ResolveWin(WinClaim(1, 0, x, SITUATION_ROB_KONG, 1)), 1);
  EXPECT_GT(t.WinScore(1), 0);
  EXPECT_EQ(t.WinScore(3), 0);
  // The claim names chair 0, the discarder, as its source, yet the win is charged to chair 3: in a
  // robbed kong the one who made the kong is to blame.
  EXPECT_EQ(t.WinFromChair(), 3);
  EXPECT_EQ(t.KongChair(), -1);  // the window is closed
  EXPECT_EQ(t.WinRecordOf(1).shapeBits & 0x7, static_cast<int>(SITUATION_ROB_KONG));
  // The on-discard bit is not set along with the robbed-kong bit, although x did start as a
  // discard.
  EXPECT_EQ(t.SetRoundEndFlags(), ROUND_ROBBED_KONG);
}

TEST_F(MJWinTest, WaitingRulesHoldLowerClaimsUntilTheLimit) {
  TestRuleTable t;
  const TileId x = ArrangeDoubleWin(t);
  // Chairs 1 and 3 may win on the discard.
  const ClaimRequestRecord pung = Claim(2, 0, x, {});
  const ClaimRequestRecord chow = Claim(3, 0, x, {});
  EXPECT_EQ(t.PungMustWait(pung), 1);
  // Chair 3 could win on this tile itself, but its chow still has to wait because chair 1 may win
  // too.
  EXPECT_EQ(t.ChowMustWait(chow), 1);
  EXPECT_EQ(t.KongMustWait(Claim(2, 0, x, {})), 1);
  EXPECT_EQ(t.KongMustWait(Claim(1, 0, x, {})), 1);  // chair 3 still wins
  EXPECT_EQ(t.ClaimWindowClosed(3), 0);
  // Lower claims are held for 9000 ms from the discard. At 8999 ms the pung still waits, and one
  // millisecond later it is free.
  m_clock.Advance(8999);
  EXPECT_EQ(t.PungMustWait(pung), 1);
  m_clock.Advance(1);
  EXPECT_EQ(t.PungMustWait(pung), 0);
  EXPECT_EQ(t.ChowMustWait(chow), 0);
  EXPECT_EQ(t.KongMustWait(pung), 0);
  EXPECT_EQ(t.ClaimWindowClosed(3), 0);
  // The claim window stays open 500 ms beyond the waiting limit: at 9000 + 499 ms it is not yet
  // closed, at 9500 ms it is.
  m_clock.Advance(499);
  EXPECT_EQ(t.ClaimWindowClosed(3), 0);
  m_clock.Advance(1);
  EXPECT_EQ(t.ClaimWindowClosed(3), 1);
  // The time has run out, but in a finished round the window is not reported as closed. The bit is
  // taken away again so that the kong below is declared in a live round.
  t.SetStateBits(MJ_STATE_ROUND_OVER);
  EXPECT_EQ(t.ClaimWindowClosed(3), 0);
  t.ClearStateBits(MJ_STATE_ROUND_OVER);
  // A robbed kong waits from the kong's declaration.
  t.OnKongDeclared(Claim(2, 0, x, {}, 1));
  // More than 9000 ms have gone by since the discard, so the wait can still hold only because it
  // is measured from the declaration just made.
  EXPECT_EQ(t.RobbedKongMustWait(Claim(2, 0, x, {})), 1);
  m_clock.Advance(9000);
  EXPECT_EQ(t.RobbedKongMustWait(Claim(2, 0, x, {})), 0);
}

TEST_F(MJWinTest, TurnClockRunsOutTwoSecondsAfterTheClaimTime) {
  TestRuleTable t;
  StartBlank(t);
  // The turn clock counts from this call, so the advances below are the whole elapsed time.
  t.RestartTurn();
  DWORD elapsed = 0;
  m_clock.Advance(12000);
  // Exactly 12000 ms is still in time and 12001 ms is not. The claim wait above differs at its
  // edge: it is over as soon as its limit is reached.
  EXPECT_EQ(t.IsTurnTimeUp(0, &elapsed), 0);
  EXPECT_EQ(elapsed, 12000u);
  m_clock.Advance(1);
  EXPECT_EQ(t.IsTurnTimeUp(0, &elapsed), 1);
}

TEST_F(MJWinTest, OtherWinsOnAKongAreCollected) {
  TestRuleTable t;
  const TileId x = ArrangeDoubleWin(t);
  std::int32_t out[CMJRuleTable::OTHER_WINS_WORDS];
  // The 99s make a word the call failed to write stand out, since a plain 0 is a valid result for
  // a chair that does not win.
  std::fill(out, out + CMJRuleTable::OTHER_WINS_WORDS, 99);
  EXPECT_EQ(t.CollectOtherWins(Claim(2, 0, x, {}, 1), out), 2);
  // The first four words repeat the claim: kong chair, source chair, tile and form. The next four
  // belong to chairs 0 to 3, with 8 for a chair that can win on the tile, the value CanWinWith
  // gives, and 0 for the others.
  EXPECT_EQ(std::vector<std::int32_t>(out, out + 8), (std::vector<std::int32_t>{2, 0, x, 1, 0, 8, 0, 8}));
  EXPECT_EQ(t.CollectOtherWins(Claim(3, 1, x, {}, 2), out), 0);
  // The buffer still held an 8 here from the first call, so a search that finds nobody must write
  // the chairs' words as well.
  EXPECT_EQ(out[7], 0);
}

// ---- Fans ----

class MJFanTest : public MJTableTest {
 protected:
  // Evaluates chair's win on tile with every fan check on; returns record word 0.
  std::int32_t Evaluate(ScoringRuleTable& t, int chair, TileId tile, WinSituation situation) {
    // A new record for each evaluation keeps fan bits of an earlier one from showing up in a later
    // check, which matters to the tests that evaluate the same hand twice.
    WinRecord record;
    ClearWinRecord(&record);
    EXPECT_GT(t.EvaluateWin(chair, tile, &record, situation), 0) << chair;
    return record.shapeBits;
  }
};

TEST_F(MJFanTest, HeavenlyEarthlyAndBankerFans) {
  const std::vector<int> hand = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 25, 25};
  {
    ScoringRuleTable t(GAME_RULE_FLAGS, ALL_FANS);
    StartBlank(t, 0);
    const auto ids = GiveKinds(t, 0, hand);
    const std::int32_t w0 = Evaluate(t, 0, ids.back(), SITUATION_SELF_DRAWN);
    EXPECT_TRUE(w0 & FAN_BIT_HEAVENLY);
    EXPECT_TRUE(w0 & FAN_BIT_BANKER);
    EXPECT_FALSE(w0 & FAN_BIT_EARTHLY);
    EXPECT_TRUE(w0 & FAN_BIT_CONCEALED);  // nothing laid
    // Once any chair has discarded, heaven is gone.
    const TileId d = GiveKinds(t, 2, {37})[0];
    // The discard comes from chair 2 and leaves the banker's hand as it was, so the lost fan is
    // due to the discard alone.
    Discard(t, 2, d);
    EXPECT_FALSE(Evaluate(t, 0, ids.back(), SITUATION_SELF_DRAWN) & FAN_BIT_HEAVENLY);
  }
  {
    m_used.clear();
    ScoringRuleTable t(GAME_RULE_FLAGS, ALL_FANS);
    StartBlank(t, 0);
    const auto ids = GiveKinds(t, 1, hand);
    // The winning tile has to count as chair 1's first draw. With a count of 0 the self-drawn hand
    // gets no earthly fan, as the next test shows.
    t.SetTilesDrawn(1, 1);
    const std::int32_t w0 = Evaluate(t, 1, ids.back(), SITUATION_SELF_DRAWN);
    EXPECT_TRUE(w0 & FAN_BIT_EARTHLY);
    EXPECT_FALSE(w0 & FAN_BIT_BANKER);
    EXPECT_FALSE(w0 & FAN_BIT_HEAVENLY);
    // A chair that has already discarded has no earthly win.
    const TileId d = GiveKinds(t, 1, {37})[0];
    Discard(t, 1, d);
    EXPECT_FALSE(Evaluate(t, 1, ids.back(), SITUATION_SELF_DRAWN) & FAN_BIT_EARTHLY);
  }
}

TEST_F(MJFanTest, EarthlyWinOnTheFirstDiscardBeforeAnyDraw) {
  ScoringRuleTable t(GAME_RULE_FLAGS, ALL_FANS);
  StartBlank(t, 0);
  // Chair 1 has drawn nothing and wins on the banker's first discard.
  GiveKinds(t, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 25});
  const TileId discard = GiveKinds(t, 0, {25})[0];
  ASSERT_EQ(Discard(t, 0, discard), 1);
  // The draw count is set to zero on purpose: a win on the discard needs no draw by the winner,
  // while a self-drawn one does.
  t.SetTilesDrawn(1, 0);
  WinRecord record;
  ClearWinRecord(&record);
  ASSERT_GT(t.EvaluateWin(1, discard, &record, SITUATION_DISCARD), 0);
  EXPECT_TRUE(record.shapeBits & FAN_BIT_EARTHLY);
  // A first draw is needed for the own tile to count.
  m_used.clear();
  // This hand is complete and nobody has discarded, so the draw count of zero is the one thing
  // that keeps the earthly fan away.
  ScoringRuleTable own(GAME_RULE_FLAGS, ALL_FANS);
  StartBlank(own, 0);
  const auto ids = GiveKinds(own, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 25, 25});
  own.SetTilesDrawn(1, 0);
  EXPECT_FALSE(Evaluate(own, 1, ids.back(), SITUATION_SELF_DRAWN) & FAN_BIT_EARTHLY);
}

TEST_F(MJFanTest, ShapeAndSuitFans) {
  struct Case {
    const char* name;
    std::vector<int> hand;  // fourteen tiles, the last is the self-drawn one
    // Bits that must be on and bits that must be off. A bit named in neither is not checked, so a
    // row says nothing about other fans the hand may also earn.
    std::int32_t set, clear;
  };
  // Kinds 1-9, 11-19 and 21-29 are the three suits and kinds from 31 up are honours. The mixed row
  // is one suit with honours, while the plain row has three suits with honours and so gets none of
  // the suit fans.
  const Case cases[] = {
      {"pure suit",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 5, 5},
       FAN_BIT_PURE_SUIT,
       FAN_BIT_MIXED_SUIT | FAN_BIT_ALL_HONOURS | FAN_BIT_ALL_PUNGS},
      {"mixed suit",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 31, 31, 32, 32},
       FAN_BIT_MIXED_SUIT,
       FAN_BIT_PURE_SUIT | FAN_BIT_ALL_HONOURS},
      {"all honours, all pungs",
       {31, 31, 31, 32, 32, 32, 33, 33, 33, 34, 34, 34, 35, 35},
       FAN_BIT_ALL_HONOURS | FAN_BIT_ALL_PUNGS,
       FAN_BIT_PURE_SUIT | FAN_BIT_MIXED_SUIT},
      {"all pungs in two suits",
       {1, 1, 1, 12, 12, 12, 5, 5, 5, 18, 18, 18, 9, 9},
       FAN_BIT_ALL_PUNGS,
       FAN_BIT_PURE_SUIT | FAN_BIT_MIXED_SUIT | FAN_BIT_ALL_HONOURS},
      {"plain",
       {1, 2, 3, 14, 15, 16, 27, 28, 29, 31, 31, 31, 5, 5},
       0,
       FAN_BIT_ALL_PUNGS | FAN_BIT_PURE_SUIT | FAN_BIT_MIXED_SUIT | FAN_BIT_ALL_HONOURS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_used.clear();
    ScoringRuleTable t(GAME_RULE_FLAGS, ALL_FANS);
    StartBlank(t, 3);
    const auto ids = GiveKinds(t, 0, c.hand);
    const std::int32_t w0 = Evaluate(t, 0, ids.back(), SITUATION_SELF_DRAWN);
    // The whole mask is compared, not just tested for being nonzero, because the all-honours row
    // expects two bits and one of them must not be enough.
    EXPECT_EQ(w0 & c.set, c.set) << std::hex << w0;
    EXPECT_EQ(w0 & c.clear, 0) << std::hex << w0;
  }
}

TEST_F(MJFanTest, LaidMeldsCountForSuitsAndEndTheConcealedHand) {
  ScoringRuleTable t(GAME_RULE_FLAGS, ALL_FANS);
  StartBlank(t, 3);
  // Three pungs of honours laid, a chow of the first suit laid... then only honours in hand.
  t.AddMeld(0, CMJRuleTable::PUNGS, {Tile(31), Tile(31), Tile(31)}, 2);
  t.AddMeld(0, CMJRuleTable::PUNGS, {Tile(32), Tile(32), Tile(32)}, 2);
  t.AddMeld(0, CMJRuleTable::PUNGS, {Tile(33), Tile(33), Tile(33)}, 2);
  // With this fourth pung laid, a single tile remains in hand and the win is on its pair. The
  // all-melded and single-wait checks below rest on that.
  t.AddMeld(0, CMJRuleTable::PUNGS, {Tile(34), Tile(34), Tile(34)}, 2);
  const TileId held = GiveKinds(t, 0, {35})[0];
  const TileId winning = GiveKinds(t, 2, {35})[0];
  // The winning 35 has to be a real discard by another chair, because the all-melded fan asks for
  // a win on a discard.
  Discard(t, 2, winning);
  WinRecord record;
  ClearWinRecord(&record);
  ASSERT_GT(t.EvaluateWin(0, winning, &record, SITUATION_DISCARD), 0);
  EXPECT_TRUE(record.shapeBits & FAN_BIT_ALL_HONOURS);  // honours only, melds included
  EXPECT_TRUE(record.shapeBits & FAN_BIT_ALL_MELDED);   // everything laid, won on a discard with one tile
  EXPECT_FALSE(record.shapeBits & FAN_BIT_CONCEALED);   // not concealed
  EXPECT_TRUE(record.shapeBits & FAN_BIT_SINGLE_WAIT);  // one tile in hand
  // Self-drawn with one tile left after the draw: a single wait, but not all laid.
  m_used.clear();
  ScoringRuleTable s(GAME_RULE_FLAGS, ALL_FANS);
  StartBlank(s, 3);
  s.AddMeld(0, CMJRuleTable::PUNGS, {Tile(31), Tile(31), Tile(31)}, 2);
  // One pung laid leaves eleven tiles in hand including the draw: the runs 1-3, 4-6 and 7-9 and
  // the pair of 25s. That is far from one tile in hand, so neither fan that depends on it is
  // given.
  const auto two = GiveKinds(s, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 25, 25});
  const std::int32_t w0 = Evaluate(s, 0, two.back(), SITUATION_SELF_DRAWN);
  EXPECT_FALSE(w0 & FAN_BIT_ALL_MELDED);
  EXPECT_FALSE(w0 & FAN_BIT_SINGLE_WAIT);
  (void)held;
}

TEST_F(MJFanTest, ReplacementAndLastTileFans) {
  ScoringRuleTable t(GAME_RULE_FLAGS, ALL_FANS);
  StartBlank(t, 3);
  const auto kong = GiveKinds(t, 0, {21, 21, 21, 21});
  const auto ids = GiveKinds(t, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 25, 25});
  t.ExecuteConcealedKong(Claim(0, 0, kong[3], {kong[0], kong[1], kong[2]}));
  // Checked before the evaluation, because the replacement fan depends on this run and a kong that
  // failed would make the next checks misleading.
  ASSERT_EQ(t.ReplacementRun(), 1);
  const std::int32_t w0 = Evaluate(t, 0, ids.back(), SITUATION_SELF_DRAWN);
  EXPECT_TRUE(w0 & FAN_BIT_REPLACEMENT);
  EXPECT_TRUE(w0 & FAN_BIT_CONCEALED);  // a concealed kong keeps the hand concealed
  EXPECT_FALSE(w0 & FAN_BIT_LAST_TILE);
  // Any head draw ends the replacement run.
  t.DrawTile(2);
  EXPECT_FALSE(Evaluate(t, 0, ids.back(), SITUATION_SELF_DRAWN) & FAN_BIT_REPLACEMENT);
  // The tiles taken from the head and from the tail now add up to the full wall of 136, so none is
  // left. With one tail draw, for example, the head count becomes 135.
  t.SetHead(40, 136 - t.TailDrawCount());
  EXPECT_TRUE(Evaluate(t, 0, ids.back(), SITUATION_SELF_DRAWN) & FAN_BIT_LAST_TILE);
}

TEST_F(MJFanTest, WildCountFans) {
  const RuleFlags rules = RULE_WILDS | RULE_WILDS_AS_FACES;
  struct Case {
    std::vector<int> hand;
    std::int32_t set, clear;
  };
  // The wild kind is 37 (the white dragon).
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 25, 25},
       FAN_BIT_NO_WILDS,
       FAN_BIT_THREE_WILDS | FAN_BIT_FOUR_WILDS | FAN_BIT_WILDS_IN_PLACE},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 37, 37, 37, 25, 25},
       FAN_BIT_THREE_WILDS,
       FAN_BIT_NO_WILDS | FAN_BIT_FOUR_WILDS},
      {{1, 2, 3, 4, 5, 6, 7, 8, 37, 37, 37, 37, 25, 25},
       FAN_BIT_FOUR_WILDS,
       FAN_BIT_NO_WILDS | FAN_BIT_THREE_WILDS},
  };
  // In the last row 1-6 make two runs, one wild completes 7 8, the other three form a group and
  // the 25s are the pair. The count fans exclude each other: four wilds do not also earn the
  // three-wild fan.
  for (const Case& c : cases) {
    m_used.clear();
    ScoringRuleTable t(rules, ALL_FANS);
    StartBlank(t, 3);
    // This names a tile of the kind without taking it out of m_used, which has to be so because
    // the last row deals all four 37s.
    t.SetWild(-1, mjtest::TileOfKind(37, 3));
    const auto ids = GiveKinds(t, 0, c.hand);
    const std::int32_t w0 = Evaluate(t, 0, ids.back(), SITUATION_SELF_DRAWN);
    EXPECT_EQ(w0 & c.set, c.set) << std::hex << w0;
    EXPECT_EQ(w0 & c.clear, 0) << std::hex << w0;
  }
}

TEST_F(MJFanTest, MeldClassesGiveTheDeclarationWordAndTheWildRunFan) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> melds;  // kinds of the laid pungs
    std::uint32_t flags;
  };
  // The melds must agree for a class to be given: 31 and 35 are both honours, and 2, 15 and 28 end
  // in 2, 5 and 8. In the mixed row the 2s would fit but the 3s do not, which gives the separate
  // high bit.
  const Case cases[] = {
      {"nothing laid", {}, 0},
      {"honours", {{31, 31, 31}, {35, 35, 35}}, 0x1},
      {"twos, fives and eights", {{2, 2, 2}, {15, 15, 15}, {28, 28, 28}}, 0x2},
      {"mixed", {{2, 2, 2}, {3, 3, 3}}, 0x10000000},
  };
  for (const Case& c : cases) {
    m_used.clear();
    TestRuleTable t;
    StartBlank(t);
    for (const auto& m : c.melds) t.AddMeld(1, CMJRuleTable::PUNGS, Tiles(m), 0);
    EXPECT_EQ(t.SpecialHandFlags(1), c.flags) << c.name;
  }
  // The wild-discard run fan marks word 1 for the chair that is running.
  TestRuleTable t(RULE_WILDS | RULE_WILD_DISCARD_RUN);
  StartBlank(t);
  t.SetWild(-1, mjtest::TileOfKind(9, 3));
  const auto zero = GiveKinds(t, 0, {9, 1});
  // Chair 0 throws its 9, a tile of the wild kind, and this one discard is enough to start its
  // run.
  Discard(t, 0, zero[0]);
  WinRecord record;
  ClearWinRecord(&record);
  // The chair without a run goes first into the shared record. It must add nothing, so that the
  // final pattern word is exactly chair 0's mark.
  EXPECT_EQ(t.FanWildDiscardRun(1, -1, &record, SITUATION_DISCARD), 0);
  EXPECT_EQ(t.FanWildDiscardRun(0, -1, &record, SITUATION_DISCARD), 2);
  EXPECT_EQ(record.patternBits, 0x2);
}

// ---- Settlement ----

TEST_F(MJTableTest, ResponsiblePayerTakesOverEveryLoss) {
  struct Case {
    const char* name;
    int taker, giver, melds;
    int payer;
    std::vector<std::int32_t> scores;
  };
  const Case cases[] = {
      {"three melds taken from chair 2", 0, 2, 3, 2, {6, 0, -6, 0}},
      {"three melds chair 2 took from the winner", 2, 0, 3, 2, {6, 0, -6, 0}},
      {"two melds are not enough", 0, 2, 2, -1, {6, -2, -2, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRuleTable t;
    mjtest::SeatAll(t);
    t.SetWinnerState(0, 1);
    // The melds are spread over the three counters: 1 + 1 + 1 for three and 1 + 1 + 0 for two. The
    // rule must therefore add the counters up, as none of them reaches three alone.
    t.AddTakenMelds(c.taker, c.giver, 1, 1, c.melds - 2);
    std::vector<std::int32_t> record(L::RESULT_BYTES / 4, 0);
    // A marker that shows whether the payer word was written. It must survive when nobody is
    // responsible; otherwise the word becomes 101 plus the chair, so 103 for chair 2.
    record[L::RESULT_PAYER] = 55;
    std::int32_t scores[8] = {6, -2, -2, -2, 0, 0, 0, 0};
    EXPECT_EQ(t.FindResponsiblePayer(record.data(), 0, 0, scores), c.payer);
    // The winner keeps its 6, and the payer takes on the other losers' shares: 2 + 2 + 2 makes -6
    // for chair 2 and 0 for chairs 1 and 3.
    EXPECT_EQ(std::vector<std::int32_t>(scores, scores + 4), c.scores);
    EXPECT_EQ(record[L::RESULT_PAYER], c.payer >= 0 ? 101 + c.payer : 55);
  }
  TestRuleTable none;
  std::int32_t scores[8] = {6, -2, -2, -2};
  // With no melds taken nobody is responsible, and the answer comes back without a record having
  // to be there.
  EXPECT_EQ(none.FindResponsiblePayer(nullptr, 0, 0, scores), -1);
}

TEST_F(MJTableTest, ResultRecordCarriesTheRoundAndRunsTheSettlement) {
  TestRuleTable t(GAME_RULE_FLAGS | RULE_RESPONSIBILITY);
  mjtest::SeatAll(t);
  StartBlank(t, 0);
  t.AddMeld(1, CMJRuleTable::EXPOSED_KONGS, {1, 2, 3, 4}, 0);
  t.AddMeld(2, CMJRuleTable::CONCEALED_KONGS, {5, 6, 7, 8}, 2);
  t.AddMeld(2, CMJRuleTable::CONCEALED_KONGS, {9, 10, 11, 12}, 2);
  t.SetWinScore(0, 5);
  t.SetWinnerState(0, 1);
  t.AddTakenMelds(0, 3, 3, 0, 0);
  // Four words longer than the record. The first extra word gets a pattern that is checked after
  // the build, to show that nothing is written past the end.
  std::vector<std::int32_t> record(L::RESULT_BYTES / 4 + 4, 0);
  record[L::RESULT_BYTES / 4] = 0x5A5A5A5A;
  // The scores are input to the build: words 14 to 17 hold one per chair. The settlement changes
  // them in place, from 6, -2, -2, -2 to 6, 0, 0, -6.
  record[14] = 6;
  record[15] = record[16] = record[17] = -2;
  // A buffer one word too short is refused outright.
  EXPECT_EQ(t.BuildRoundResult(record.data(), L::RESULT_BYTES - 4, 0, 0), 0);
  ASSERT_EQ(t.GetResultRecordSize(), L::RESULT_BYTES);
  ASSERT_EQ(t.BuildRoundResult(record.data(), L::RESULT_BYTES, 0, 0), 1);
  RecordReader r(record);
  EXPECT_EQ(r.Words(L::RESULT_EXPOSED_KONGS, 4), (std::vector<std::int32_t>{0, 1, 0, 0}));
  EXPECT_EQ(r.Words(L::RESULT_CONCEALED_KONGS, 4), (std::vector<std::int32_t>{0, 0, 2, 0}));
  EXPECT_EQ(r.Words(L::RESULT_WIN_SCORES, 4), (std::vector<std::int32_t>{5, 0, 0, 0}));
  EXPECT_EQ(r.Words(L::RESULT_WON, 4), (std::vector<std::int32_t>{1, 0, 0, 0}));
  EXPECT_EQ(r.Word(L::RESULT_FIRST_WINNER), 0);
  EXPECT_EQ(r.Word(L::RESULT_BANKER_RUN), 1);
  EXPECT_EQ(r.Word(L::RESULT_NEXT_BANKER), 0);  // the banker won and keeps the deal
  EXPECT_EQ(r.Word(L::RESULT_WINNER_COUNT), 1);
  EXPECT_EQ(r.Word(L::RESULT_PAYER), 104);  // chair 3 gave the winner three pungs
  EXPECT_EQ(r.Words(14, 4), (std::vector<std::int32_t>{6, 0, 0, -6}));
  EXPECT_EQ(r.Word(13), 1);  // the banker's side won
  EXPECT_EQ(r.Word(L::RESULT_BYTES / 4), 0x5A5A5A5A);
  // The next round's banker comes from the record, and the run grows.
  EXPECT_EQ(t.ChooseBankerChairFor(record.data(), L::RESULT_BYTES, 0), 0);
  EXPECT_EQ(t.BankerRunCount(), 2);
}

TEST_F(MJTableTest, ConvertScoresUsesTheBaseStakeForScoresAndTheStakeForDeposits) {
  TestRuleTable t;
  mjtest::SeatAll(t);
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, StartTerms{.baseStakeValue = 3, .maxScore = 1000}), START_OK);
  ASSERT_EQ(t.BaseStake(), 3);
  // The stake differs from the base stake so that the two conversions cannot be confused: a score
  // of 2 becomes 2 * 3 = 6 in scores and 2 * 7 = 14 in deposits.
  t.SetStake(7);
  std::vector<std::int32_t> record(L::RESULT_BYTES / 4, 0);
  const std::int32_t scores[4] = {2, -1, 0, -1};
  std::copy(std::begin(scores), std::end(scores), record.begin() + 14);
  std::int32_t scoreChanges[4] = {}, depositChanges[4] = {};
  EXPECT_EQ(t.ConvertScores(record.data(), 0, scoreChanges, depositChanges), 0);
  EXPECT_EQ(std::vector<std::int32_t>(scoreChanges, scoreChanges + 4),
            (std::vector<std::int32_t>{6, -3, 0, -3}));
  EXPECT_EQ(std::vector<std::int32_t>(depositChanges, depositChanges + 4),
            (std::vector<std::int32_t>{14, -7, 0, -7}));
  // Without a stake the deposits are left as they were.
  t.SetStake(0);
  // Multiplying by a stake of zero would give zeros, so the 4s can survive only if the deposits
  // are not written at all.
  std::int32_t kept[4] = {4, 4, 4, 4};
  t.ConvertScores(record.data(), 0, scoreChanges, kept);
  EXPECT_EQ(std::vector<std::int32_t>(kept, kept + 4), (std::vector<std::int32_t>(4, 4)));
}

TEST_F(MJTableTest, NextBankerAndResultCodes) {
  TestRuleTable t;
  t.SetBanker(2);
  std::vector<std::int32_t> result(L::RESULT_BYTES / 4, 0);
  EXPECT_EQ(t.NextBanker(result.data(), L::RESULT_BYTES), 0);  // no winner: chair 0 deals
  result[L::RESULT_WINNER_COUNT] = 1;
  // The deal goes from chair 2 to chair 1, which follows it in the downward turn order.
  EXPECT_EQ(t.NextBanker(result.data(), L::RESULT_BYTES), 1);  // another chair won: the deal passes on
  t.SetWinScore(2, 3);
  EXPECT_EQ(t.NextBanker(result.data(), L::RESULT_BYTES), 2);
  // The banker's win score is already 3, but this check goes by the winner state, which is not set
  // yet.
  EXPECT_EQ(t.IsBankerSide(0, 0, 0), 0);  // no winner recorded in the table
  t.SetWinnerState(2, 1);
  EXPECT_EQ(t.IsBankerSide(0, 0, 0), 1);
  // The banker's score and winner state both stay as they were. Mode 2 alone makes the deal pass
  // on and takes the win away from the banker's side.
  t.SetMode(2);
  EXPECT_EQ(t.NextBanker(result.data(), L::RESULT_BYTES), 1);
  EXPECT_EQ(t.IsBankerSide(0, 0, 0), 0);
  EXPECT_EQ(t.Negate(5), -8);
  EXPECT_EQ(t.ResultCodeFor(2), MJ_RESULT_PLAIN);
  t.SetWinScore(1, WIN_SCORE_SPECIAL);
  EXPECT_EQ(t.ResultCodeFor(1), MJ_RESULT_SPECIAL);
  // There is no chair 7, and the answer for it is the plain code.
  EXPECT_EQ(t.ResultCodeFor(7), MJ_RESULT_PLAIN);
}

}  // namespace
