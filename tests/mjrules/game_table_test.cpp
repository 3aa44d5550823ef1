/*
 * Drives CGameTable through its life: seating users, turn order and groups, starting a game,
 * settling a round and resetting. Time comes from a fake clock that the tests advance by hand, so
 * tick arithmetic can be checked to the millisecond. StartGame has to succeed before the money
 * rules apply, since it stores the terms, the stake and the start tick that fees, losses and
 * records are computed from. A small derived table supplies fixed score changes, which lets one
 * test follow a round from the settlement through caps and fees into the result record and back to
 * the players. Records are flat arrays of 32-bit words whose sizes are passed in bytes, and the
 * tests pin the positions in them.
 */
#include "mjrules/game_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "mjrules/table_helpers.h"
#include "platform/base/clock.h"
#include "tests/mjrules/table_fixture.h"

namespace {

using mjtest::MakeUser;
using mjtest::RecordReader;
using mjtest::SeatAll;

// Omitted settings keep their defaults. Rules default to the game's full set, so a test that wants
// a plain table must pass 0 explicitly.
CGameTable MakeTable(RuleFlags rules = GAME_RULE_FLAGS, int chairs = 4) {
  return CGameTable(TableConfig{.tableId = 7, .chairCount = chairs, .rules = rules});
}

// Gives each test the same starting time and random sequence, so a failure repeats on the next
// run.
class GameTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts well above 0, because a tick of 0 reads as not set, for instance in the checks of
    // StartTick and of IsChairRecent.
    m_clock.SetTicks(50000);
    SeedRandom(4242);
  }
  platform::FakeClock m_clock;
  // Holds the address of m_clock, so it must be declared after it: members are built in order of
  // declaration and destroyed in reverse, which keeps the clock alive for as long as it is in use.
  platform::ScopedTimeSource m_use{&m_clock};
};

TEST_F(GameTableTest, SeatingAndRemovingUsers) {
  CGameTable t(TableConfig{.tableId = 7});
  EXPECT_TRUE(t.AddUser(MakeUser(1), 0));
  EXPECT_FALSE(t.AddUser(MakeUser(2), 0));  // chair taken
  EXPECT_FALSE(t.AddUser(MakeUser(1), 1));  // already at the table
  EXPECT_FALSE(t.AddUser(MakeUser(3), 4));  // no such chair
  EXPECT_FALSE(t.AddUser(nullptr, 1));
  // Chair 0 already has a player, yet the call succeeds: the last argument marks a looker-on, and
  // watching does not need a free chair.
  EXPECT_TRUE(t.AddUser(MakeUser(9, 0, 0, 1), 0));  // a looker-on at chair 0
  EXPECT_EQ(t.IsPlayer(1), 1);
  EXPECT_EQ(t.IsLooker(9), 1);
  EXPECT_EQ(t.IsPlayer(9), 0);
  EXPECT_EQ(t.GetLooker(1), nullptr);
  ASSERT_NE(t.GetPlayer(1), nullptr);
  EXPECT_EQ(t.LookerCount(0), 1u);

  // Deleting a user empties every chair that pointed at it.
  t.RemoveUser(1, 1);
  EXPECT_EQ(t.PlayerAt(0), nullptr);
  EXPECT_EQ(t.IsPlayer(1), 0);
  EXPECT_TRUE(t.AddUser(MakeUser(2), 0));
  // User 2 sits on chair 0, not 3, and still loses the seat. The user also leaves the table, as
  // the count of 1 below includes only user 9.
  t.RemoveUserFromChair(2, 3);
  EXPECT_EQ(t.PlayerAt(0), nullptr);
  // Removing without deleting only leaves the look-on maps.
  t.RemoveUser(9, 0);
  EXPECT_EQ(t.LookerCount(0), 0u);
  EXPECT_EQ(t.IsLooker(9), 1);
  EXPECT_EQ(t.UserCount(), 1u);
  t.Reset(1);
  EXPECT_EQ(t.UserCount(), 0u);
}

TEST_F(GameTableTest, TurnOrderAndGroups) {
  CGameTable t = MakeTable();
  std::vector<int> walk;
  // Feeds each answer back in, so four steps visit every chair and end where they began. Play goes
  // downwards in chair number.
  for (int c = 0, i = 0; i < 4; ++i) walk.push_back(c = t.ChairBefore(c));
  EXPECT_EQ(walk, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(t.ChairAfter(0), 1);
  EXPECT_EQ(t.ChairAfter(3), 0);
  // Chair numbers from a request may be anything: the walk stays in range and never overflows.
  EXPECT_EQ(t.ChairBefore(INT_MIN), 3);
  // Chairs wrap modulo 4 with a non-negative result. INT_MIN is a multiple of 4 and acts as chair
  // 0, so its neighbours are 3 and 1; INT_MAX leaves 3, giving 2 and 0; and -1 acts as chair 3.
  EXPECT_EQ(t.ChairAfter(INT_MIN), 1);
  EXPECT_EQ(t.ChairBefore(INT_MAX), 2);
  EXPECT_EQ(t.ChairAfter(INT_MAX), 0);
  EXPECT_EQ(t.ChairBefore(-1), 2);
  EXPECT_EQ(t.CountGroups(), 0);  // all -1 after a full reset
  // Puts every chair in a group of its own, which is why four groups are counted straight
  // afterwards.
  t.ResetGroups();
  EXPECT_EQ(t.CountGroups(), 4);
  const int groups[] = {0, 1, 0, 1};
  for (int c = 0; c < 4; ++c) t.SetGroup(c, groups[c]);
  EXPECT_EQ(t.CountGroups(), 2);
  EXPECT_EQ(t.CountInGroup(0), 2);
  EXPECT_EQ(t.CountOutsideGroup(0), 2);
  EXPECT_EQ(t.CountInGroup(5), 0);
  // The search begins with the neighbour, so chair 2 finds 0 and not itself, although it belongs
  // to the group.
  EXPECT_EQ(t.NextChairInGroup(2, 0), 0);
  // Chairs 1 and 3 both qualify; 3 is returned because the walk goes downwards like ChairBefore.
  EXPECT_EQ(t.NextChairOutsideGroup(0, 0), 3);
  EXPECT_EQ(t.NextChairInGroup(2, 7), -1);
  // An impossible chair yields -1 here, whereas ChairBefore and ChairAfter wrap it into range.
  EXPECT_EQ(t.NextChairInGroup(9, 0), -1);
  t.SetGroup(1, 0);
  t.SetGroup(3, 0);
  EXPECT_EQ(t.NextChairOutsideGroup(0, 0), -1);
  // IsOpponent and the banker side.
  for (int c = 0; c < 4; ++c) t.SetGroup(c, groups[c]);
  // There are three outcomes: 1 for chairs of different groups, 0 for partners, and the negated
  // third argument when a chair is compared with itself.
  EXPECT_EQ(t.IsOpponent(0, 1, 5), 1);
  EXPECT_EQ(t.IsOpponent(0, 2, 5), 0);
  EXPECT_EQ(t.IsOpponent(2, 2, 5), -5);
  t.SetBanker(0);
  t.SetModeByFlag(0, 0);  // mode 4: chairs of other groups
  EXPECT_EQ(t.IsBankerSide(0, 0, 1), 1);
  EXPECT_EQ(t.IsBankerSide(0, 0, 2), 0);
  // The same chair that counted under the previous mode no longer does, so the answer depends on
  // the mode and not on the groups alone.
  t.SetMode2();
  EXPECT_EQ(t.IsBankerSide(0, 0, 1), 0);
}

// Time is credited to a chair when its turn ends, not while it runs. That is why TurnTime(2) is
// still 0 after 1500 ms and jumps once chair 1 takes over.
TEST_F(GameTableTest, SetCurrentChairAccumulatesTurnTime) {
  CGameTable t = MakeTable();
  const DWORD start = GetTickCount();
  EXPECT_EQ(t.SetCurrentChair(2), 2);
  EXPECT_EQ(t.TurnChangeTick(), start);
  m_clock.Advance(1500);
  // Naming the current chair again must not restart its turn, or the 1500 ms already used would be
  // lost.
  EXPECT_EQ(t.SetCurrentChair(2), 2);  // the same chair: nothing changes
  EXPECT_EQ(t.TurnChangeTick(), start);
  EXPECT_EQ(t.StateTick(), start);
  EXPECT_EQ(t.TurnTime(2), 0);
  EXPECT_EQ(t.SetCurrentChair(1), 1);
  EXPECT_EQ(t.TurnTime(2), 1500);
  EXPECT_EQ(t.TurnChangeTick(), start + 1500);
  m_clock.Advance(700);
  t.SetCurrentChair(2);
  EXPECT_EQ(t.TurnTime(1), 700);
  m_clock.Advance(300);
  t.SetCurrentChair(1);
  // A second turn adds to the first: 1500 + 300 = 1800.
  EXPECT_EQ(t.TurnTime(2), 1800);
  EXPECT_EQ(t.SetCurrentChair(6), 1);  // no such chair: refused
  // Across the wrap of the 32-bit tick count.
  m_clock.SetTicks(0xFFFFFFFFull - 99);
  // The turn starts 100 ms before the tick count wraps and ends at tick 300. Unsigned subtraction
  // still gives 400, where a signed or ordered comparison would go wrong.
  t.SetCurrentChair(0);
  m_clock.Advance(400);
  t.SetCurrentChair(3);
  EXPECT_EQ(t.TurnTime(0), 400);
}

TEST_F(GameTableTest, TimingHelpers) {
  CGameTable t = MakeTable();
  SeatAll(t, 0, 0);
  t.MarkTurnStart();
  t.SetCurrentChair(1);
  EXPECT_EQ(t.CurrentChairOrTimedOut(1, 5), 1);
  // Chair 1 is current but the question is about chair 2. The answer stays 2 up to and including
  // 5000 ms and switches to the current chair at 5001.
  EXPECT_EQ(t.CurrentChairOrTimedOut(2, 5), 2);
  m_clock.Advance(5000);
  EXPECT_EQ(t.CurrentChairOrTimedOut(2, 5), 2);
  m_clock.Advance(1);
  EXPECT_EQ(t.CurrentChairOrTimedOut(2, 5), 1);

  t.SetChairTick(3, GetTickCount());
  EXPECT_EQ(t.IsChairRecent(3, 10), 0);  // the third of the four words is 0
  t.SetGateWord(2, 1);
  // Two conditions have to hold: the gate word is set and the chair's tick is recent enough. The
  // tick alone was not sufficient a moment ago.
  EXPECT_EQ(t.IsChairRecent(3, 10), 1);
  m_clock.Advance(10000);
  // Exactly 10 seconds is already too old, so this limit is exclusive, unlike the 5 seconds above,
  // which still counted as in time.
  EXPECT_EQ(t.IsChairRecent(3, 10), 0);
  EXPECT_EQ(t.IsChairRecent(2, 10), 0);  // tick 0

  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, StartTerms{.stakeMultiplier = 1, .baseStakeValue = 1}), START_OK);
  // The comparison is strict: a window of 0 fails even at the instant of the start, and a window
  // of 2 closes at exactly 2000 ms.
  EXPECT_EQ(t.StartedWithin(0), 0);
  EXPECT_EQ(t.StartedWithin(2), 1);
  m_clock.Advance(2000);
  EXPECT_EQ(t.StartedWithin(2), 0);
  int s = 0, m = 0;
  m_clock.Advance(123000);
  EXPECT_EQ(t.ElapsedSinceStart(&s, &m), 1);  // a time limit of 0 stands for 60000 s
  // 2000 + 123000 ms are 125 s. Seconds and minutes each express the full span, so s is 125 and
  // not the remainder 5, while m is 125 / 60 rounded down to 2.
  EXPECT_EQ(s, 125);
  EXPECT_EQ(m, 2);
}

// One attempt to start a game. Here chair is the number the call should report as the culprit, or
// -1 after a successful start.
struct StartCase {
  const char* name;
  int emptyChair;  // -1 = all seated
  std::vector<int> scores, deposits;
  DWORD flags;  // of every chair
  RuleFlags rules;
  // These become minDeposit, minScore and maxScore in the terms.
  int p2, p11, p12;
  int result, chair;
};

TEST_F(GameTableTest, StartChecksCommitNothingOnFailure) {
  // The chair reported is the first that fails: with a minimum of 100, chairs 2 and 3 hold 20 and
  // 10, and 2 is expected. Deposits matter only if flag 4 is on for all chairs and the rules do
  // not switch the check off. Scores must lie within both bounds, so -3 fails against -1 and 70
  // against 10.
  const std::vector<StartCase> cases = {
      {"empty chair", 2, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, GAME_RULE_FLAGS, 0, 0, 0, START_CHAIR_EMPTY, 2},
      {"deposit below the minimum",
       -1,
       {0, 0, 0, 0},
       {500, 500, 20, 10},
       0x4,
       0,
       100,
       0,
       0,
       START_DEPOSIT_LOW,
       2},
      {"deposits not checked without flag 4 everywhere",
       -1,
       {0, 0, 0, 0},
       {500, 500, 20, 10},
       0x2,
       0,
       100,
       0,
       0,
       START_OK,
       -1},
      {"deposits not checked under 0x400000",
       -1,
       {0, 0, 0, 0},
       {500, 500, 20, 10},
       0x4,
       RULE_NO_DEPOSIT_CHECK,
       100,
       0,
       0,
       START_OK,
       -1},
      {"score below the minimum", -1, {5, -3, 7, 0}, {0, 0, 0, 0}, 0, 0, 0, -1, 10, START_SCORE_LOW, 1},
      {"score above the maximum", -1, {5, 3, 70, 0}, {0, 0, 0, 0}, 0, 0, 0, 0, 10, START_SCORE_HIGH, 2},
      {"zero bounds pass only zero scores",
       -1,
       {0, 0, 1, 0},
       {0, 0, 0, 0},
       0,
       0,
       0,
       0,
       0,
       START_SCORE_HIGH,
       2},
      {"all pass", -1, {5, 3, 7, 0}, {500, 500, 200, 100}, 0x4, 0, 100, 0, 10, START_OK, -1},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new table per row, because a successful start would leave values that the failure checks
    // expect to be 0.
    CGameTable t = MakeTable(c.rules);
    for (int chair = 0; chair < 4; ++chair) {
      if (chair != c.emptyChair) t.AddUser(MakeUser(10 + chair, c.scores[chair], c.deposits[chair]), chair);
      t.SetChairFlags(chair, c.flags);
    }
    // Read before the clock moves on by 10 ms. A failed start that stamped the table anyway would
    // have a later StateTick and be caught at the end of the loop.
    const DWORD before = GetTickCount();
    m_clock.Advance(10);
    int chair = -1;
    // The fixed terms have different numbers, so a value stored in the wrong field is noticed
    // where a term is read back, as with the time limit of 8.
    const int result = t.StartGame(&chair, StartTerms{.stakeMultiplier = 3,
                                                      .minDeposit = c.p2,
                                                      .feePercent = 1,
                                                      .maxLoss = 2,
                                                      .lossFeePercent = 3,
                                                      .scoreTarget = 4,
                                                      .feeMode = 5,
                                                      .fixedFee = 6,
                                                      .stakeCap = 7,
                                                      .timeLimitSecs = 8,
                                                      .minScore = c.p11,
                                                      .maxScore = c.p12});
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(chair, c.chair);
    if (result == START_OK) {
      EXPECT_EQ(t.GamesStarted(), 1);
      EXPECT_EQ(t.StateBits() & TABLE_PLAYING, TABLE_PLAYING);
      // The banker opens the game. Which chair that is comes from the table, so the test compares
      // the two and does not assume a number.
      EXPECT_EQ(t.GetCurrentChair(), t.Banker());
      EXPECT_EQ(t.Terms().timeLimitSecs, 8);
      EXPECT_EQ(t.Terms().maxScore, c.p12);
      EXPECT_EQ(std::strlen(t.GameId()), 30u);
      EXPECT_EQ(t.IsFirstGame(), 1);
      EXPECT_EQ(t.CountGroups(), 4);
      for (int d = 0; d < 4; ++d) EXPECT_TRUE(t.Die(d) >= 1 && t.Die(d) <= 6);
    } else {
      EXPECT_EQ(t.GamesStarted(), 0);
      EXPECT_EQ(t.StartTick(), 0u);
      EXPECT_EQ(t.BaseStake(), 0);
      EXPECT_EQ(t.Stake(), 0);
      // Holds even for the row where every chair has flag 4 but a deposit is too low: the summary
      // is stored only once the checks have passed.
      EXPECT_EQ(t.AllFlag4(), 0);
      EXPECT_EQ(t.Terms().stakeMultiplier, 0);
      EXPECT_EQ(t.StateBits(), 0u);
      EXPECT_EQ(t.GameId()[0], '\0');
      EXPECT_LE(t.StateTick(), before);
    }
  }
}

// Separates what belongs to a round from what belongs to the table. The same values are read after
// Reset(0) and after Reset(1), so a field cleared at the wrong level shows up in one of the two
// blocks.
TEST_F(GameTableTest, ResetPartAgainstFull) {
  CGameTable t = MakeTable();
  SeatAll(t, 5, 500);
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, StartTerms{.stakeMultiplier = 1, .baseStakeValue = 7, .maxScore = 10}),
            START_OK);
  t.SetChairFlags(1, 0x4);
  t.CountChairAction(1);
  t.MarkChairDone(2);
  t.Reset(0);
  // A partial reset keeps the seats, the start values and the groups...
  EXPECT_NE(t.PlayerAt(0), nullptr);
  EXPECT_EQ(t.GamesStarted(), 1);
  EXPECT_EQ(t.BaseStake(), 7);
  EXPECT_EQ(t.ChairFlags(1), 0x4u);
  EXPECT_EQ(t.CountGroups(), 4);
  EXPECT_EQ(t.Terms().maxScore, 10);
  // ...and clears the round: game id, dice, state, turn.
  EXPECT_EQ(t.GameId()[0], '\0');
  EXPECT_EQ(t.Die(0), 0);
  EXPECT_EQ(t.StateBits(), 0u);
  EXPECT_EQ(t.GetCurrentChair(), -1);
  EXPECT_EQ(t.CountChairAction(1), 1);  // the action counts started again
  // The full reset also drops what the partial one kept: players, start values, chair flags and
  // groups, the last going back to -1 and so counting as none.
  t.Reset(1);
  EXPECT_EQ(t.PlayerAt(0), nullptr);
  EXPECT_EQ(t.GamesStarted(), 0);
  EXPECT_EQ(t.BaseStake(), 0);
  EXPECT_EQ(t.ChairFlags(1), 0u);
  EXPECT_EQ(t.CountGroups(), 0);
  EXPECT_EQ(t.IsFirstGame(), 0);
}

TEST_F(GameTableTest, ActionLimitAndFirstGame) {
  CGameTable t = MakeTable();
  EXPECT_EQ(t.CountChairAction(0), 1);
  EXPECT_EQ(t.CountChairAction(0), 1);
  EXPECT_EQ(t.CountChairAction(0), 1);
  EXPECT_EQ(t.CountChairAction(0), 0);  // limit 3
  // A chair out of range is refused with the same 0 as a chair that has used up its limit.
  EXPECT_EQ(t.CountChairAction(-1), 0);
  SeatAll(t);
  int chair = -1;
  t.StartGame(&chair, StartTerms{.stakeMultiplier = 1, .baseStakeValue = 1});
  EXPECT_EQ(t.IsFirstGame(), 1);
  // Starting again without a reset is accepted and counted as a second game.
  t.StartGame(&chair, StartTerms{.stakeMultiplier = 1, .baseStakeValue = 1});
  EXPECT_EQ(t.GamesStarted(), 2);
  EXPECT_EQ(t.IsFirstGame(), 1);  // stays on until a full reset
}

TEST_F(GameTableTest, FeesByMode) {
  // p3 is the fee percentage and p8 the fixed fee. The amounts are changed in place, so after
  // describes the same array once the call has returned.
  struct Case {
    int mode, p3, p8;
    std::vector<int> deposits, amounts;
    std::vector<int> after, fees;
    std::int64_t total;
  };
  // In mode 6 winners pay a percentage: 100 is still free, 101 pays 3, and the larger wins of
  // 50000 and 200000 pay 5 per cent although 3 is configured. In mode 1 the fixed fee is 10 a
  // chair; chair 0 owns only 4, so chair 1, the biggest winner, covers the missing 6 and pays 16,
  // leaving 30 - 16 = 14. The total stays 4 x 10. Mode 0 takes nothing.
  const std::vector<Case> cases = {
      {6, 3, 0, {0, 0, 0, 0}, {100, 101, 10000, -5}, {100, 98, 9700, -5}, {0, 3, 300, 0}, 303},
      {6,
       3,
       0,
       {0, 0, 0, 0},
       {10001, 50000, 200000, 0},
       {9701, 47500, 190000, 0},
       {300, 2500, 10000, 0},
       12800},
      {1, 0, 10, {4, 100, 100, 100}, {0, 30, -20, 5}, {-4, 14, -30, -5}, {4, 16, 10, 10}, 40},
      {0, 3, 10, {0, 0, 0, 0}, {500, 0, 0, -500}, {500, 0, 0, -500}, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    CGameTable t = MakeTable();
    for (int chair = 0; chair < 4; ++chair) t.AddUser(MakeUser(10 + chair, 0, c.deposits[chair]), chair);
    int chair = -1;
    ASSERT_EQ(t.StartGame(&chair, StartTerms{.stakeMultiplier = 1,
                                             .feePercent = c.p3,
                                             .feeMode = c.mode,
                                             .fixedFee = c.p8,
                                             .baseStakeValue = 1,
                                             .minScore = -1000000,
                                             .maxScore = 1000000}),
              START_OK);
    // Fresh copies per case, since ComputeFees writes to both arrays.
    std::vector<std::int32_t> amounts(c.amounts.begin(), c.amounts.end()), fees(4, 0);
    EXPECT_EQ(t.ComputeFees(amounts.data(), fees.data()), c.total) << "mode " << c.mode;
    EXPECT_EQ(amounts, std::vector<std::int32_t>(c.after.begin(), c.after.end())) << "mode " << c.mode;
    EXPECT_EQ(fees, std::vector<std::int32_t>(c.fees.begin(), c.fees.end())) << "mode " << c.mode;
  }
}

TEST_F(GameTableTest, TheStakeCapHoldsInFeeModesZeroAndOne) {
  // Empty deposits give a stake factor of 1, so the stake is the multiplier, 10, unless capped.
  struct Case {
    int feeMode, cap;
    std::int64_t stake;
  };
  // Columns are fee mode, cap and expected stake. Mode 6 ignores the cap of 5; a cap of 0 means no
  // cap, and one of 50 lies above the stake of 10 and changes nothing.
  for (const Case& c : std::vector<Case>{{0, 5, 5}, {1, 5, 5}, {6, 5, 10}, {0, 0, 10}, {0, 50, 10}}) {
    CGameTable t = MakeTable();
    SeatAll(t);
    for (int chair = 0; chair < 4; ++chair) t.SetChairFlags(chair, 0x4);
    int chair = -1;
    ASSERT_EQ(t.StartGame(&chair, StartTerms{.stakeMultiplier = 10,
                                             .feeMode = c.feeMode,
                                             .stakeCap = c.cap,
                                             .baseStakeValue = 1,
                                             .maxScore = 1000}),
              START_OK);
    EXPECT_EQ(t.Stake(), c.stake) << c.feeMode << " " << c.cap;
  }
}

TEST_F(GameTableTest, LossLimitAndBalance) {
  // With this rule bit each loser is held to their own deposit. Chair 0 can pay 100 of 300, which
  // leaves 200 uncovered.
  CGameTable own = MakeTable(RULE_CAP_BY_OWN_DEPOSIT, 3);
  const std::int32_t deposits[] = {100, 500, 500};
  std::int32_t amounts[] = {-300, 200, 100};
  EXPECT_EQ(own.LimitLossesByDeposit(deposits, amounts), -1);
  EXPECT_EQ(amounts[0], -100);
  // The winners carry the shortfall by share, rounded up: 200 - ceil(200/300 x 200) = 200 - 134 =
  // 66, and likewise 100 - 67 = 33. Rounding against the winners keeps their 99 within the 100
  // actually paid.
  EXPECT_EQ(amounts[1], 66);
  EXPECT_EQ(amounts[2], 33);

  // Without the bit the smallest deposit caps every loser.
  CGameTable smallest = MakeTable(0, 3);
  const std::int32_t deposits2[] = {500, 50, 500};
  std::int32_t amounts2[] = {-300, 250, 50};
  smallest.LimitLossesByDeposit(deposits2, amounts2);
  EXPECT_EQ(amounts2[0], -50);
  EXPECT_EQ(amounts2[1], 41);  // 250 - ceil(250/300 x 250) = 250 - 209
  EXPECT_EQ(amounts2[2], 8);   // 50 - ceil(250/300 x 50) = 50 - 42
  // Nobody won: the loser is capped, nobody pays for the shortfall, no division by zero.
  std::int32_t allLose[] = {-300, -10, 0};
  smallest.LimitLossesByDeposit(deposits2, allLose);
  EXPECT_EQ(allLose[0], -50);
  // A negative deposit never turns a loss into a gain.
  const std::int32_t owed[] = {-40, 500, 500};
  std::int32_t amounts3[] = {-30, 30, 0};
  own.LimitLossesByDeposit(owed, amounts3);
  // A debt counts as a deposit of 0. Using -40 as the cap directly would have turned the loss of
  // 30 into a gain of 40.
  EXPECT_EQ(amounts3[0], 0);

  std::int32_t a[] = {-100, 60, 40}, f[] = {0, 3, 2};
  EXPECT_EQ(own.CheckBalance(a, f, -5), 1);
  // These amounts add up to -100 + 70 + 40 = 10, more than was lost. The refusal clears the
  // amounts and the fees in place, so a caller that goes on using the arrays pays out nothing.
  std::int32_t b[] = {-100, 70, 40}, g[] = {0, 3, 2};
  EXPECT_EQ(own.CheckBalance(b, g, 5), 0);  // would create value
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(g[1], 0);
}

TEST_F(GameTableTest, SplitAmountAndChairLoss) {
  CGameTable t = MakeTable();
  SeatAll(t, 0, 150);
  const int groups[] = {0, 1, 0, 1};
  for (int c = 0; c < 4; ++c) t.SetGroup(c, groups[c]);
  // Chairs 1 and 3 are outside group 0 and split 7 between them. Whole division gives 3 each, and
  // the odd 1 goes to chair 3, so the shares add up to 7 again; a chair inside the group gets 0.
  EXPECT_EQ(t.SplitAmount(1, 0, 7), 3);
  EXPECT_EQ(t.SplitAmount(3, 0, 7), 4);
  EXPECT_EQ(t.SplitAmount(0, 0, 7), 0);
  for (int c = 0; c < 4; ++c) t.SetGroup(c, 0);
  // With no chair to share among, the answer must be 0 and not a division by zero.
  EXPECT_EQ(t.SplitAmount(1, 0, 7), 0);  // nobody outside the group

  t.SetStake(10);
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, StartTerms{.stakeMultiplier = 1, .lossFeePercent = 5, .baseStakeValue = 1}),
            START_OK);
  // Set once more because StartGame works out a stake of its own and replaces the earlier value.
  t.SetStake(10);
  std::int64_t fee = 0;
  // Stake 10 times -20 is -200, held to the deposit of 150. The fee is 5 per cent of the capped
  // loss, 7.5 rounded down to 7.
  EXPECT_EQ(t.ChairLoss(0, -20, &fee), -150);
  EXPECT_EQ(fee, 7);
  EXPECT_EQ(t.ChairLoss(0, -5, &fee), -50);
  EXPECT_EQ(fee, 2);
  CGameTable capped = MakeTable();
  SeatAll(capped, 0, 10000);
  ASSERT_EQ(
      capped.StartGame(
          &chair, StartTerms{.stakeMultiplier = 1, .maxLoss = 120, .lossFeePercent = 5, .baseStakeValue = 1}),
      START_OK);
  // The product, 100000 x 50000 = 5,000,000,000, does not fit 32 bits; in a narrower type it could
  // wrap before the cap is applied.
  capped.SetStake(100000);
  EXPECT_EQ(capped.ChairLoss(1, -50000, &fee), -120);  // 64-bit product, then the p4 cap
}

// A table whose rounds settle given score changes, to follow a result from end to end.
class SettlingTable : public CGameTable {
 public:
  // Rules of 0 mean losses are capped by the smallest deposit at the table and not by each loser's
  // own.
  SettlingTable() : CGameTable(TableConfig{.tableId = 7, .stakeSetting = 1, .rules = 0}) {}
  // Must hold four entries before a round is settled, because SettleScores reads indexes 0 to 3
  // unchecked.
  std::vector<std::int32_t> changes;
  // Adds the changes to two ranges of the record. Words 80 to 83 are later capped and charged with
  // fees, while words 72 to 75 keep the raw change for the score.
  int SettleScores(std::int32_t* record, int, int, std::int32_t* scores) override {
    for (int c = 0; c < 4; ++c) {
      scores[c] = changes[c];
      record[80 + c] += changes[c];
      record[72 + c] += changes[c];
    }
    return 0;
  }
  // A recognisable constant, looked for again in word 1 of the finished record.
  int ResultFlagsB(const std::int32_t*, int) override { return 0x40; }
};

TEST_F(GameTableTest, RoundResultEndToEnd) {
  SettlingTable t;
  const int deposits[] = {1000, 5000, 5000, 5000};
  for (int c = 0; c < 4; ++c) {
    t.AddUser(MakeUser(201 + c, 20 * (c + 1), deposits[c]), c);
    t.SetChairFlags(c, 0x4);
  }
  // Multipliers stay 0: products of the stakes would be added to the changes, which a derived
  // table accounts for in its settlement.
  int chair = -1;
  // Fee mode 6 at 3 per cent, stake multiplier 1, base stake 2.
  ASSERT_EQ(
      t.StartGame(
          &chair,
          StartTerms{
              .stakeMultiplier = 1, .feePercent = 3, .feeMode = 6, .baseStakeValue = 2, .maxScore = 1000}),
      START_OK);
  // The divisions are whole: 1000 / 100 = 10 gives 2^3 = 8, and 1 / 10 vanishes, leaving a factor
  // of 1.
  ASSERT_EQ(t.Stake(), 8);  // 2^floor(log2(1000 / 100)) x (1 / 10 + 1) x 1
  t.changes = {-4000, 2000, 1000, 1000};
  // 140 words of 4 bytes are exactly the 560 bytes the call asks for, so passing 559 tests the
  // limit itself.
  std::vector<std::int32_t> record(140, 0);
  EXPECT_EQ(t.BuildRoundResult(record.data(), 559, 0, 1), 0);  // too small: refused
  LevelNameMap names;
  LevelNameRecord r;
  r.level = 3;
  std::strcpy(r.text, "雀圣之王者无敌");  // 21 bytes: cut to 15 on a character boundary
  names[3] = r;
  ASSERT_EQ(t.FinishRound(record.data(), 560, 0, 1, 0, names), 1);
  RecordReader rd(record);
  EXPECT_EQ(rd.Word(2), 4);
  EXPECT_EQ(rd.Word(1), 0x40);
  EXPECT_EQ(rd.Words(14, 4), (std::vector<std::int32_t>{-4000, 2000, 1000, 1000}));
  EXPECT_EQ(rd.Word(38), 2);
  EXPECT_EQ(rd.Word(39), 8);
  EXPECT_EQ(rd.Words(40, 4), (std::vector<std::int32_t>{20, 40, 60, 80}));
  EXPECT_EQ(rd.Words(48, 4), (std::vector<std::int32_t>{1000, 5000, 5000, 5000}));
  EXPECT_EQ(rd.Words(56, 4), (std::vector<std::int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(rd.Words(72, 4), (std::vector<std::int32_t>{-4000, 2000, 1000, 1000}));
  // The loss of 4000 is capped at the smallest deposit, 1000; the winners give up the shortfall
  // by share (500, 250, 250 left), then pay 3 per cent: 15, 6, 6.
  EXPECT_EQ(rd.Words(80, 4), (std::vector<std::int32_t>{-1000, 485, 244, 244}));
  // Whole hundreds are charged: 500 gives 5 x 3 = 15, and 250 gives 2 x 3 = 6, not 7. Dividing
  // after multiplying would change this result.
  EXPECT_EQ(rd.Words(88, 4), (std::vector<std::int32_t>{0, 15, 6, 6}));
  EXPECT_EQ(rd.Words(96, 4), (std::vector<std::int32_t>{0, 9, 8, 8}));
  EXPECT_EQ(rd.Word(136), 1);  // the stake from the deposits after the round: the smallest is 0
  // The result went back to the players.
  EXPECT_EQ(t.PlayerAt(0)->score, -3980);
  EXPECT_EQ(t.PlayerAt(0)->deposit, 0);
  EXPECT_EQ(t.PlayerAt(1)->deposit, 5485);
  EXPECT_EQ(t.PlayerAt(1)->level, 9);

  // A settlement that would create value is refused as a whole.
  SettlingTable u;
  for (int c = 0; c < 4; ++c) {
    u.AddUser(MakeUser(301 + c, 0, 5000), c);
    u.SetChairFlags(c, 0x4);
  }
  ASSERT_EQ(
      u.StartGame(
          &chair,
          StartTerms{
              .stakeMultiplier = 1, .feePercent = 3, .feeMode = 6, .baseStakeValue = 2, .maxScore = 1000}),
      START_OK);
  u.changes = {-100, 200, 0, 0};
  std::vector<std::int32_t> bad(140, 0);
  // The build itself still reports 1; the refusal is visible only in the zeroed amounts.
  ASSERT_EQ(u.BuildRoundResult(bad.data(), 560, 0, 1), 1);
  EXPECT_EQ(RecordReader(bad).Words(80, 4), (std::vector<std::int32_t>{0, 0, 0, 0}));

  // Level names: a level held by nobody here; set one and fill again.
  record[96 + 2] = 3;  // chair 2 at level 3
  ASSERT_EQ(t.FillLevelNames(record.data(), 560, 0, names), 0);
  // Each chair has four words of text, which puts chair 2 at 104 + 2 x 4. Five characters of three
  // bytes fill 15 bytes and leave one for the NUL. The name is there although the call returned 0.
  EXPECT_EQ(rd.Text(104 + 8, 16), "雀圣之王者");
  EXPECT_EQ(rd.Text(104, 16), "");

  // Per-player entries.
  std::vector<std::int32_t> header(5, 0), entries(29 * 4, 0);
  m_clock.Advance(90000);
  ASSERT_EQ(t.BuildGameRecord(record.data(), 560, 0, 0, 77, header.data(), 20, entries.data(), 29 * 4 * 4),
            1);
  EXPECT_EQ(header[0], 4);
  EXPECT_EQ(header[1], 7);
  EXPECT_EQ(header[2], 77);
  EXPECT_EQ(header[4], 0);
  RecordReader e(entries);
  EXPECT_EQ(e.Word(29 * 2 + 0), 203);
  EXPECT_EQ(e.Word(29 * 2 + 3), 2);
  EXPECT_EQ(e.Word(29 * 2 + 4), 77);
  // After 90 s the entry has one full minute next to the undivided 90 seconds, not a remainder of
  // 30.
  EXPECT_EQ(e.Word(29 * 2 + 9), 1);    // minutes
  EXPECT_EQ(e.Word(29 * 2 + 10), 90);  // seconds
  EXPECT_EQ(e.Word(29 * 0 + 14), 1);   // lost
  EXPECT_EQ(e.Word(29 * 1 + 13), 1);   // won
  // Word 16 is the raw change, word 17 what remains after cap and fee, and word 23 the fee itself:
  // 500 - 15 = 485.
  EXPECT_EQ(e.Word(29 * 1 + 16), 2000);
  EXPECT_EQ(e.Word(29 * 1 + 17), 485);
  EXPECT_EQ(e.Word(29 * 1 + 23), 15);
  EXPECT_EQ(e.Text(29 * 2 + 19, 16), "雀圣之王者");
  EXPECT_EQ(t.BuildGameRecord(record.data(), 560, 0, 0, 77, header.data(), 16, entries.data(), 29 * 16), 0);
  // Takes the minutes from the entries built above, so it has to follow a successful
  // BuildGameRecord.
  EXPECT_EQ(t.AddPlayedMinutes(entries.data(), 29 * 16), 1);
  EXPECT_EQ(t.PlayerAt(3)->minutesPlayed, 1);
}

TEST_F(GameTableTest, AbortKeepsScores) {
  SettlingTable t;
  for (int c = 0; c < 4; ++c) {
    t.AddUser(MakeUser(201 + c, 50, 1000), c);
    t.PlayerAt(c)->level = 3;
  }
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, StartTerms{.stakeMultiplier = 1, .baseStakeValue = 2, .maxScore = 1000}),
            START_OK);
  t.changes = {-10, 10, 0, 0};
  std::vector<std::int32_t> record(140, 0);
  // The 1 before the names marks the round as aborted; the settled round above passed 0 there. The
  // changes of -10 and 10 must then reach neither the record nor the players, and the levels stay
  // at 3.
  ASSERT_EQ(t.FinishRound(record.data(), 560, 0, 1, 1, LevelNameMap{}), 1);
  EXPECT_EQ(record[72], 0);
  EXPECT_EQ(record[97], 3);
  EXPECT_EQ(t.PlayerAt(0)->score, 50);
}

TEST_F(GameTableTest, StateRecordOffsets) {
  // Distinct values for settings, terms and chairs make it clear which field landed at which
  // offset.
  CGameTable t(TableConfig{.tableId = 7, .stakeSetting = 11, .levelUnit = 2});
  SeatAll(t);
  t.SetChairValue(1, 99);
  t.SetChairFlags(2, 0x4000);
  t.SetChairFlags2(3, 0x1);
  int chair = -1;
  ASSERT_EQ(t.StartGame(&chair, StartTerms{.stakeMultiplier = 1,
                                           .minDeposit = 2,
                                           .feePercent = 3,
                                           .maxLoss = 4,
                                           .lossFeePercent = 5,
                                           .scoreTarget = 6,
                                           .feeMode = 7,
                                           .fixedFee = 8,
                                           .stakeCap = 9,
                                           .timeLimitSecs = 10,
                                           .baseStakeValue = 1}),
            START_OK);
  t.SetCurrentChair(2);
  m_clock.Advance(1234);
  // 111 words are the required 444 bytes. The non-zero fill exposes a checked field that was left
  // unwritten, and lets the refused call prove that it touched nothing.
  std::vector<std::int32_t> record(111, 0x77777777);
  EXPECT_EQ(t.FillStateRecord(record.data(), 440, 0, 0), 0);
  EXPECT_EQ(record[0], 0x77777777);  // refused without a write
  ASSERT_EQ(t.FillStateRecord(record.data(), 444, 0, 0), 1);
  RecordReader r(record);
  EXPECT_EQ(r.At(0), 11);
  EXPECT_EQ(r.At(4), 2);
  EXPECT_EQ(r.At(8), 4);
  EXPECT_EQ(static_cast<RuleFlags>(r.At(12)), GAME_RULE_FLAGS);
  EXPECT_EQ(r.At(16), 3);
  EXPECT_EQ(r.At(24), 99);
  EXPECT_EQ(r.At(60), 0x4000);
  EXPECT_EQ(r.At(84), 0);
  EXPECT_EQ(r.At(96), 1);
  // The first five terms lie in a row from byte 96, so the fifth is at 96 + 4 x 4 = 112.
  EXPECT_EQ(r.At(112), 5);
  EXPECT_EQ(r.At(116), 0);  // only p1-p5
  EXPECT_EQ(r.At(120), 1);
  EXPECT_EQ(r.At(124), 1);
  EXPECT_EQ(r.At(128), t.Banker());
  EXPECT_EQ(r.At(132), 0);
  EXPECT_EQ(r.At(144), 3);
  EXPECT_EQ(r.At(164), t.Die(0));
  // The four dice follow one another from 164, the last at 164 + 3 x 4 = 176.
  EXPECT_EQ(r.At(176), t.Die(3));
  EXPECT_EQ(static_cast<DWORD>(r.At(180)), t.StateBits());
  EXPECT_EQ(r.At(184), 2);
  // The time the current turn has lasted, measured from SetCurrentChair(2) above.
  EXPECT_EQ(r.At(424), 1234);
  EXPECT_EQ(r.At(432), 1);
  EXPECT_EQ(r.At(440), 0);
}

TEST_F(GameTableTest, PlayerListAndFlags) {
  CGameTable t = MakeTable();
  SeatAll(t, 30, 400);
  LevelNameMap names;
  // Five header words and 13 for each of four chairs make 57 words, the 228 bytes demanded below.
  std::vector<std::int32_t> list(5 + 13 * 4, 0);
  EXPECT_EQ(t.FillPlayerList(list.data(), 4 * 57, names), 0);  // not every chair is done
  for (int c = 0; c < 4; ++c) t.SetChairFlags3(c, 0x1);
  EXPECT_EQ(t.FillPlayerList(list.data(), 4 * 56, names), 0);  // one word short
  ASSERT_EQ(t.FillPlayerList(list.data(), 4 * 57, names), 1);
  EXPECT_EQ(list[0], 4);
  EXPECT_EQ(list[5 + 13 * 3 + 0], 104);
  EXPECT_EQ(list[5 + 13 * 3 + 1], 3);
  EXPECT_EQ(list[5 + 13 * 3 + 2], 30);
  EXPECT_EQ(list[5 + 13 * 3 + 3], 400);

  EXPECT_EQ(t.NotAllHaveFlag4(), 1);
  for (int c = 0; c < 4; ++c) t.SetChairFlags(c, 0x4);
  EXPECT_EQ(t.NotAllHaveFlag4(), 0);
  EXPECT_EQ(t.AnyHasFlag400(), 0);
  // Keeps bit 4 and adds 0x400 on a single chair, which is enough here, whereas the flag 4 test
  // wants every chair.
  t.SetChairFlags(2, 0x404);
  EXPECT_EQ(t.AnyHasFlag400(), 1);
  EXPECT_EQ(t.HasFlag100000(), 0);
  CGameTable r = MakeTable(RULE_ANY_FLAG_100000);
  // The rule bit alone is sufficient: this table has no users and no chair flags set.
  EXPECT_EQ(r.HasFlag100000(), 1);
  EXPECT_EQ(t.GetUserValue(102), 0);
  t.PlayerAt(1)->userValue = 55;
  EXPECT_EQ(t.GetUserValue(102), 55);
  // An unknown user gives the same 0 as a user whose value is unset, so the answer does not tell
  // them apart.
  EXPECT_EQ(t.GetUserValue(999), 0);
}

TEST(LevelNames, CopiedWithABound) {
  LevelNameMap names;
  LevelNameRecord r;
  r.level = 1;
  // With no terminator in the source, the copy has to stop by size: 15 characters and a NUL fill
  // the 16-byte buffer.
  std::memset(r.text, 'x', sizeof(r.text));  // no NUL at all
  names[1] = r;
  char out[16];
  EXPECT_EQ(FindLevelName(names, 1, out, sizeof(out)), 1);
  EXPECT_EQ(std::string(out), std::string(15, 'x'));
  // On a miss this function leaves the buffer alone, so old text survives. The OrEmpty variant
  // also returns 0 but clears the text, which suits callers that print it regardless.
  std::strcpy(out, "keep");
  EXPECT_EQ(FindLevelName(names, 2, out, sizeof(out)), 0);
  EXPECT_STREQ(out, "keep");
  EXPECT_EQ(FindLevelNameOrEmpty(names, 2, out, sizeof(out)), 0);
  EXPECT_STREQ(out, "");
}

}  // namespace
