/*
 * Checks the win functions against rows of hands, each with the expected answer, record words and
 * groups. RunCheck turns a row's kinds into a count table and tile ids and calls the one function
 * the row names. CaseTable compares the answer first and looks into the record only after a win.
 * Two further tests call the helpers directly and feed in tile ids that do not exist.
 */
#include "mjrules/win_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mjrules/test_hands.h"
#include "tests/mjrules/win_record_text.h"

namespace {

using mjtest::Counts;
using mjtest::GroupsText;
using mjtest::TileOfKind;

// Selects the function that RunCheck calls, so a row can test one wait on its own or the complete
// CheckWin.
enum class Check { Win, Basic, WildPair, Pair, Pung, Closed, Edge, TwoSided, AllHonours, All258 };

// One row: the hand (without the winning tile) as kinds, the winning kind (as a fresh copy of
// that kind), the rule, pattern, situation and declaration words, the wild kinds, which check runs,
// and what it answers with the record's groups and its words 0 and 1.
struct WinCase {
  const char* name;
  std::vector<int> hand;
  // This tile is not part of the hand list. The checks get it separately and have to know it,
  // because the wait depends on which group it completes.
  int winning;
  RuleFlags rules;
  // Kinds, not ids; 0 means no such wild, and RunCheck passes -1 for it.
  int wild1, wild2;
  WinSituation situation;
  PatternFlags patterns;
  // Only the all-honours and 2-5-8 shapes are tested with it: 1 refuses the 2-5-8 hand and 2
  // refuses all honours, while each accepts the other shape.
  std::uint32_t declaration;
  Check check;
  // Either 8 for a win or 0 for none.
  int result;
  // Word 0 is compared with the record's shapeBits and word 1 with its patternBits, and only when
  // the row is a win.
  std::int32_t word0, word1;
  // A null pointer leaves the groups unchecked, as in the rows that expect no win.
  const char* groups;
};

// Eleven tiles: pung, chow, pung and pair. Two more tiles make a hand of 13 whose last chow the
// winning tile must complete, so those two decide the kind of wait.
const std::vector<int> kEdgeRest = {5, 5, 5, 7, 8, 9, 11, 11, 11, 12, 12};

// The first list is taken by value, so the shared lists base and kEdgeRest stay as they are for
// later rows.
std::vector<int> With(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int RunCheck(const WinCase& c, WinRecord* record) {
  // The table holds the hand without the winning tile. Adding it here would count it twice.
  const mjtest::CountTable counts = Counts(c.hand);
  // The winning tile is the last copy of its kind, so it never shares an id with the hand.
  const TileId tile = TileOfKind(c.winning, 3);
  // The wild id only names a kind, since every copy of that kind is wild. Copy 2 keeps it apart
  // from the winning tile, which is copy 3, even when both have the same kind.
  const TileId w1 = c.wild1 ? TileOfKind(c.wild1, 2) : -1, w2 = c.wild2 ? TileOfKind(c.wild2, 2) : -1;
  const std::int32_t* t = counts.data();
  const PatternFlags p = c.patterns;
  const WinSituation s = c.situation;
  switch (c.check) {
    // CheckWin needs a wait that the winning tile completes, and reports one. With a wild 29 and a
    // winning 12 on a discard it answers the pair 12 and 29; when the rules refuse that partner it
    // goes on and finds the closed wait 11, 12, 29.
    case Check::Win:
      return CheckWin(t, tile, w1, w2, c.rules, p, record, s, c.declaration);
    // Finds the groups but no wait, so word 1 stays 0. A wild tile robbed from a kong is no joker
    // here: it can only stand for its own kind, and only if the rules let wilds count as faces.
    case Check::Basic:
      return CheckBasicWin(t, tile, w1, w2, c.rules, p, record, s);
    case Check::WildPair:
      return CheckWildPairWait(t, tile, w1, w2, c.rules, p, record, s);
    // A self-drawn wild may be its own kind or any kind. With 7, 8, 12 and 29 left over, a pair of
    // 29 strands the other three; as a joker the drawn tile pairs the 12, and the held 29
    // completes 7 and 8.
    case Check::Pair:
      return CheckPairWait(t, tile, w1, w2, c.rules, p, record, s);
    // Holding 9, 9 and winning on 9, a pair would leave one 9 over, so the pair wait fails and
    // only the pung fits.
    case Check::Pung:
      return CheckPungWait(t, tile, w1, w2, c.rules, p, record, s);
    // The winning tile must be the middle of the chow, as a 5 between 4 and 6. A 1 or a 9 has no
    // neighbour on one side, and a wild does not supply one.
    case Check::Closed:
      return CheckClosedWait(t, tile, w1, w2, c.rules, p, record, s);
    // A 3 completes 1, 2 as an edge wait. A 1 completing 2, 3 is not one, since a 4 would do as
    // well.
    case Check::Edge:
      return CheckEdgeWait(t, tile, w1, w2, c.rules, p, record, s);
    // Holding 2, 3 the hand can win on 1 or 4. Honours take part only under RULE_HONOUR_CHOWS,
    // where 32 completes 31 and 33.
    case Check::TwoSided:
      return CheckTwoSidedWait(t, tile, w1, w2, c.rules, p, record, s);
    case Check::AllHonours:
      return CheckAllHonoursWin(t, tile, w1, w2, c.rules, p, record, s, c.declaration);
    // The kinds alone decide: the row's hand ends in a single 15 and wins on 28, which form no
    // pair, yet it counts as a win.
    case Check::All258:
      return CheckAll258Win(t, tile, w1, w2, c.rules, p, record, s, c.declaration);
  }
  // Reached only by a value outside the enum. No row expects -1, so such a row would fail.
  return -1;
}

TEST(WinChecks, CaseTable) {
  const std::vector<int> base = {1, 2, 3, 5, 5, 5, 7, 8, 9, 11, 11, 11};  // four melds
  // The text has to match exactly, including the order of groups. In the waits the group completed
  // by the winning tile comes last, and the melds before it run from high kinds to low.
  const char* baseGroups = "pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3]";
  // The rows keep only a pointer into this string, so it must stay alive and unchanged until the
  // loop has finished.
  const std::string pairOf12 = std::string(baseGroups) + " pair[12,12]";
  // The first row reads so: 2, 3 and kEdgeRest win on a 1 with no rule bits, no wilds and no
  // situation. CheckWin must answer 8, shape word 0 and the two-sided wait, with chow 1, 2, 3 as
  // the last group. Many rows differ from a neighbour in one word only, so that the changed answer
  // can be put down to that word.
  const std::vector<WinCase> cases = {
      // Worked examples of the waiting patterns.
      {"two-sided at the low end", With({2, 3}, kEdgeRest), 1, 0, 0, 0, 0, 0, 0, Check::Win, 8, 0,
       WAIT_TWO_SIDED, "pair[12,12] pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3]"},
      {"basic win on 1", With({2, 3}, kEdgeRest), 1, 0, 0, 0, 0, 0, 0, Check::Basic, 8, 0, 0,
       "pair[12,12] pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3]"},
      {"no edge on a 1", With({2, 3}, kEdgeRest), 1, 0, 0, 0, 0, 0, 0, Check::Edge, 0, 0, 0, nullptr},
      {"two-sided on 4", With({2, 3}, kEdgeRest), 4, 0, 0, 0, 0, 0, 0, Check::Win, 8, 0, WAIT_TWO_SIDED,
       "pair[12,12] pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[2,3,4]"},
      {"edge on 3", With({1, 2}, kEdgeRest), 3, 0, 0, 0, 0, 0, 0, Check::Win, 8, 0, WAIT_EDGE,
       "pair[12,12] pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3]"},
      {"closed on 5",
       {4, 6, 1, 1, 1, 7, 8, 9, 11, 11, 11, 12, 12},
       5,
       0,
       0,
       0,
       0,
       0,
       0,
       Check::Win,
       8,
       0,
       WAIT_CLOSED,
       "pair[12,12] pung[11,11,11] chow[7,8,9] pung[1,1,1] chow[4,5,6]"},
      {"pung wait, the pair would leave a single",
       {9, 9, 1, 2, 3, 4, 5, 6, 11, 11, 11, 12, 12},
       9,
       0,
       0,
       0,
       0,
       0,
       0,
       Check::Win,
       8,
       0,
       WAIT_PUNG,
       "pair[12,12] pung[11,11,11] chow[4,5,6] chow[1,2,3] pung[9,9,9]"},
      {"pair wait fails there",
       {9, 9, 1, 2, 3, 4, 5, 6, 11, 11, 11, 12, 12},
       9,
       0,
       0,
       0,
       0,
       0,
       0,
       Check::Pair,
       0,
       0,
       0,
       nullptr},
      {"pair wait", With(base, {12}), 12, 0, 0, 0, 0, 0, 0, Check::Win, 8, 0, WAIT_PAIR, pairOf12.c_str()},
      {"two-sided wait on its own", With({2, 3}, kEdgeRest), 4, 0, 0, 0, 0, 0, 0, Check::TwoSided, 8, 0,
       WAIT_TWO_SIDED, "pair[12,12] pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[2,3,4]"},
      {"an edge wait is no two-sided wait", With({1, 2}, kEdgeRest), 3, 0, 0, 0, 0, 0, 0, Check::TwoSided, 0,
       0, 0, nullptr},
      {"no win on a discard under 0x200", With({2, 3}, kEdgeRest), 1, RULE_NO_DISCARD_WIN, 0, 0,
       SITUATION_DISCARD, 0, 0, Check::Win, 0, 0, 0, nullptr},
      {"0x200 without the discard bit", With({2, 3}, kEdgeRest), 1, RULE_NO_DISCARD_WIN, 0, 0,
       SITUATION_SELF_DRAWN, 0, 0, Check::Win, 8, 0, WAIT_TWO_SIDED,
       "pair[12,12] pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3]"},
      {"no win robbing a kong under 0x400", With(base, {12}), 12, RULE_NO_ROB_KONG_WIN, 0, 0,
       SITUATION_ROB_KONG, 0, 0, Check::Win, 0, 0, 0, nullptr},
      {"seven pairs win through the pair wait",
       {1, 1, 4, 4, 7, 7, 11, 11, 14, 14, 17, 17, 19},
       19,
       0,
       0,
       0,
       0,
       SHAPE_SEVEN_PAIRS,
       0,
       Check::Win,
       8,
       0,
       WAIT_PAIR,
       "pair[1,1] pair[4,4] pair[7,7] pair[11,11] pair[14,14] pair[17,17] pair[19,19]"},
      {"a flower never wins", With(base, {12, 41}), 12, 0, 0, 0, 0, 0, 0, Check::Win, 0, 0, 0, nullptr},
      {"the game's words", With(base, {12}), 12, GAME_RULE_FLAGS, 0, 0, SITUATION_DISCARD, GAME_PATTERN_FLAGS,
       0, Check::Win, 8, 0, WAIT_PAIR, pairOf12.c_str()},

      // Wild winning tiles.
      {"wild tile robbed from a kong: no joker", With(base, {12}), 29, RULE_WILDS, 29, 0, SITUATION_ROB_KONG,
       0, 0, Check::Basic, 0, 0, 0, nullptr},
      {"wild tile robbed from a kong: as its own kind", With(base, {29}), 29, mjtest::WILDS_AS_FACES, 29, 0,
       SITUATION_ROB_KONG, 0, 0, Check::Basic, 8, 0, 0,
       "pair[29,29] pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3]"},
      {"wild tile robbed: own kind needs 0x8", With(base, {29}), 29, RULE_WILDS, 29, 0, SITUATION_ROB_KONG, 0,
       0, Check::Basic, 0, 0, 0, nullptr},
      {"self-drawn wild: any kind completes the pair", With(base, {12}), 29, RULE_WILDS, 29, 0,
       SITUATION_SELF_DRAWN, 0, 0, Check::Win, 8, 0, WAIT_PAIR, pairOf12.c_str()},
      {"wild not self-drawn: a win without a pattern", With(base, {12}), 29, RULE_WILDS, 29, 0, 0, 0, 0,
       Check::Win, 0, 0, 0, nullptr},
      {"self-drawn wild: any kind completes the edge", With({1, 2}, kEdgeRest), 29, RULE_WILDS, 29, 0,
       SITUATION_SELF_DRAWN, 0, 0, Check::Win, 8, 0, WAIT_EDGE,
       "pair[12,12] pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3]"},
      // The own-kind reading takes the hand's 29 out as the partner and fails; the any-kind search
      // then starts again from the whole hand, where that 29 is a free joker.
      {"any kind after a failed own-kind reading",
       {1, 2, 3, 5, 5, 5, 7, 8, 11, 11, 11, 12, 29},
       29,
       mjtest::WILDS_AS_FACES,
       29,
       0,
       SITUATION_SELF_DRAWN,
       0,
       0,
       Check::Pair,
       8,
       0,
       WAIT_PAIR,
       "pung[11,11,11] chow[7,8,W29] pung[5,5,5] chow[1,2,3] pair[12,12]"},
      {"self-drawn wild: two wilds make the pair",
       {29},
       29,
       RULE_WILDS,
       29,
       0,
       SITUATION_SELF_DRAWN,
       0,
       0,
       Check::Pair,
       8,
       0,
       WAIT_PAIR,
       "pair[0,W29]"},

      // Wild partners of a plain winning tile.
      {"wild pair wait", With(base, {29}), 12, RULE_WILDS, 29, 0, 0, 0, 0, Check::Win, 8, 0, WAIT_WILD_PAIR,
       "pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3] pair[12,W29]"},
      {"on a discard: the plain pair wait", With(base, {29}), 12, RULE_WILDS, 29, 0, SITUATION_DISCARD, 0, 0,
       Check::Win, 8, 0, WAIT_PAIR, "pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3] pair[12,W29]"},
      {"pair partner wild only self-drawn: closed instead", With(base, {29}), 12,
       RULE_WILDS | RULE_PAIR_WILD_SELF_DRAWN, 29, 0, SITUATION_DISCARD, 0, 0, Check::Win, 8, 0, WAIT_CLOSED,
       "pair[11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3] chow[11,12,W29]"},
      {"robbing a kong: no wild pair partner", With(base, {29}), 12, RULE_WILDS | RULE_ROB_KONG_NO_WILD_PAIR,
       29, 0, SITUATION_ROB_KONG, 0, 0, Check::Pair, 0, 0, 0, nullptr},
      {"closed wait with a wild partner",
       {4, 29, 1, 1, 1, 7, 8, 9, 11, 11, 11, 12, 12},
       5,
       RULE_WILDS,
       29,
       0,
       0,
       0,
       0,
       Check::Win,
       8,
       0,
       WAIT_CLOSED,
       "pair[12,12] pung[11,11,11] chow[7,8,9] pung[1,1,1] chow[4,5,W29]"},
      {"closed partner wild refused: two-sided instead",
       {4, 29, 1, 1, 1, 7, 8, 9, 11, 11, 11, 12, 12},
       5,
       RULE_WILDS | RULE_CLOSED_WILD_SELF_DRAWN,
       29,
       0,
       SITUATION_DISCARD,
       0,
       0,
       Check::Win,
       8,
       0,
       WAIT_TWO_SIDED,
       "pair[12,12] pung[11,11,11] chow[7,8,9] pung[1,1,1] chow[W29,4,5]"},
      {"pung wait with two wilds", With(base, {29, 29}), 13, RULE_WILDS, 29, 0, 0, 0, 0, Check::Pung, 8, 0,
       WAIT_PUNG, "pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3] pung[13,W29,W29]"},
      {"pung with two wilds only self-drawn", With(base, {29, 29}), 13,
       RULE_WILDS | RULE_PUNG_WILDS_SELF_DRAWN, 29, 0, SITUATION_DISCARD, 0, 0, Check::Pung, 0, 0, 0,
       nullptr},
      {"pung with one wild on a discard under the self-drawn rule", With(base, {13, 29}), 13,
       RULE_WILDS | RULE_PUNG_WILDS_SELF_DRAWN, 29, 0, SITUATION_DISCARD, 0, 0, Check::Pung, 8, 0, WAIT_PUNG,
       "pung[11,11,11] chow[7,8,9] pung[5,5,5] chow[1,2,3] pung[13,13,W29]"},
      // The wild would stand in for a kind 10 or 0, which no suit has.
      {"a 9 is no closed wait, wilds held or not", With(base, {8, 29}), 9, RULE_WILDS, 29, 0, 0, 0, 0,
       Check::Closed, 0, 0, 0, nullptr},
      {"a 1 is no closed wait, wilds held or not", With(base, {2, 29}), 1, RULE_WILDS, 29, 0, 0, 0, 0,
       Check::Closed, 0, 0, 0, nullptr},
      {"edge three above a wild's face",
       {4, 5, 11, 11, 11, 12, 13, 14, 21, 22, 23, 25, 25},
       6,
       RULE_WILDS,
       3,
       0,
       0,
       0,
       0,
       Check::Win,
       8,
       0,
       WAIT_EDGE,
       "pair[25,25] chow[21,22,23] chow[12,13,14] pung[11,11,11] chow[4,5,6]"},
      {"without wilds the same tile is two-sided",
       {4, 5, 11, 11, 11, 12, 13, 14, 21, 22, 23, 25, 25},
       6,
       0,
       0,
       0,
       0,
       0,
       0,
       Check::Win,
       8,
       0,
       WAIT_TWO_SIDED,
       "pair[25,25] chow[21,22,23] chow[12,13,14] pung[11,11,11] chow[4,5,6]"},

      // Honours.
      {"honour two-sided needs its bit", With(base, {31, 33}), 32, 0, 0, 0, 0, 0, 0, Check::Win, 0, 0, 0,
       nullptr},
      {"honour two-sided", With({1, 2, 3, 5, 5, 5, 7, 8, 9, 12, 12}, {31, 33}), 32, RULE_HONOUR_CHOWS, 0, 0,
       0, 0, 0, Check::Win, 8, 0, WAIT_TWO_SIDED,
       "pair[12,12] chow[7,8,9] pung[5,5,5] chow[1,2,3] chow[31,33,32]"},
      {"dragon two-sided with a wild", With({1, 2, 3, 5, 5, 5, 7, 8, 9, 12, 12}, {37, 29}), 35,
       RULE_WILDS | RULE_HONOUR_CHOWS, 29, 0, 0, 0, 0, Check::TwoSided, 8, 0, WAIT_TWO_SIDED,
       "pair[12,12] chow[7,8,9] pung[5,5,5] chow[1,2,3] chow[W29,37,35]"},

      // Shapes and the declaration word.
      {"knitted",
       {1, 4, 7, 12, 15, 18, 23, 26, 29, 31, 32, 33, 34},
       35,
       0,
       0,
       0,
       0,
       SHAPE_KNITTED,
       0,
       Check::Win,
       8,
       SHAPE_KNITTED,
       0,
       "knitted"},
      {"all honours",
       {31, 31, 31, 32, 32, 32, 33, 33, 33, 35, 35, 35, 37},
       37,
       0,
       0,
       0,
       0,
       SHAPE_ALL_HONOURS,
       0,
       Check::AllHonours,
       8,
       SHAPE_ALL_HONOURS,
       0,
       "all-honours"},
      {"all honours refused by declaration 2",
       {31, 31, 31, 32, 32, 32, 33, 33, 33, 35, 35, 35, 37},
       37,
       0,
       0,
       0,
       0,
       SHAPE_ALL_HONOURS,
       2,
       Check::AllHonours,
       0,
       0,
       0,
       nullptr},
      {"all honours with declaration 1",
       {31, 31, 31, 32, 32, 32, 33, 33, 33, 35, 35, 35, 37},
       37,
       0,
       0,
       0,
       0,
       SHAPE_ALL_HONOURS,
       1,
       Check::AllHonours,
       8,
       SHAPE_ALL_HONOURS,
       0,
       "all-honours"},
      {"all 2-5-8 with declaration 2",
       {2, 2, 2, 5, 5, 5, 8, 8, 8, 12, 12, 12, 15},
       28,
       0,
       0,
       0,
       0,
       SHAPE_ALL_258,
       2,
       Check::All258,
       8,
       SHAPE_ALL_258,
       0,
       "all-258"},
      {"all 2-5-8 refused by declaration 1",
       {2, 2, 2, 5, 5, 5, 8, 8, 8, 12, 12, 12, 15},
       28,
       0,
       0,
       0,
       0,
       SHAPE_ALL_258,
       1,
       Check::All258,
       0,
       0,
       0,
       nullptr},
  };
  for (const WinCase& c : cases) {
    WinRecord record;
    // A fresh, cleared record for each row keeps bits and groups of an earlier hand out of the
    // comparison.
    ClearWinRecord(&record);
    const int result = RunCheck(c, &record);
    EXPECT_EQ(result, c.result) << c.name;
    // After a refusal the record's content is not checked. If the answer itself was wrong, the
    // line above has reported it already, and comparing the record would only add noise.
    if (result && c.result) {
      EXPECT_EQ(record.shapeBits, c.word0) << c.name;
      EXPECT_EQ(record.patternBits, c.word1) << c.name;
      if (c.groups) {
        EXPECT_EQ(GroupsText(record), c.groups) << c.name;
      }
    }
  }
}

TEST(WinChecks, Helpers) {
  // A 6 is three above the wild 3. Holding 4 and 5, the 3 and the 6 are the two ends of the wait;
  // with 3 as the wild kind, CheckWin reports an edge wait instead of a two-sided one. The
  // substitute rule turns this off, and the wild must be of the same suit.
  EXPECT_EQ(IsThreeAboveWild(0, 6, TileOfKind(3), -1, RULE_WILDS), 1);
  EXPECT_EQ(IsThreeAboveWild(0, 6, TileOfKind(3), -1, RULE_WILDS | RULE_SUBSTITUTE), 0);
  EXPECT_EQ(IsThreeAboveWild(0, 6, TileOfKind(3), -1, 0), 0);
  EXPECT_EQ(IsThreeAboveWild(1, 6, TileOfKind(3), -1, RULE_WILDS), 0);
  EXPECT_EQ(IsThreeBelowWild(0, 4, -1, TileOfKind(7), RULE_WILDS), 1);

  // Two winds and one dragon: enough partners for a chow with another wind, but one short for a
  // chow of dragons.
  mjtest::CountTable c = Counts({31, 34, 36});
  std::int32_t marks[KIND_TABLE_SIZE];
  int low = 0, high = 0;
  EXPECT_EQ(HonourChowPartners(c.data(), 32, 0, 0, marks, &low, &high), 0);
  // A 32 takes the other winds held, 31 and 34, as partners. The missing 33 and the dragon 36 stay
  // unmarked.
  EXPECT_EQ(HonourChowPartners(c.data(), 32, 0, RULE_HONOUR_CHOWS, marks, &low, &high), 1);
  EXPECT_EQ(low, 31);
  EXPECT_EQ(high, 34);
  EXPECT_EQ(marks[31] + marks[34], 2);
  EXPECT_EQ(marks[32] + marks[33] + marks[36], 0);
  EXPECT_EQ(HonourChowPartners(c.data(), 35, 0, RULE_HONOUR_CHOWS, marks, &low, &high), 0);
  // One wild makes up for the missing dragon, so the 36 alone is enough; low then comes back as
  // 35, the winning kind itself.
  EXPECT_EQ(HonourChowPartners(c.data(), 35, 1, RULE_HONOUR_CHOWS, marks, &low, &high), 1);
  EXPECT_EQ(low, 35);
  EXPECT_EQ(marks[36], 1);

  // The unread wild count of the faces reading is written as 0.
  const mjtest::CountTable hand = Counts({1, 2, 3, 5, 5, 5, 7, 8, 9, 11, 11, 11, 29});
  // The odd starting values show whether the function really writes its outputs.
  std::int32_t a = 77, b = 77;
  TileKind kind = 0;
  WinRecord record;
  // Read as faces, the held 29 and the winning 29 form an ordinary pair, so no joker is counted.
  EXPECT_EQ(WinAsFaces(hand.data(), TileOfKind(29, 3), TileOfKind(29, 2), -1, &a, &b, &kind,
                       mjtest::WILDS_AS_FACES, 0, &record, 0),
            8);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(kind, 29);
  // Here the 29 is a joker that pairs the winning 12, which makes the first count 1 and the
  // reported kind 12.
  EXPECT_EQ(WinAsJokers(hand.data(), TileOfKind(12, 3), TileOfKind(29, 2), -1, &a, &b, &kind, RULE_WILDS, 0,
                        &record, 0),
            8);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(kind, 12);
}

TEST(WinChecks, BadTilesAnswerNoPattern) {
  // Fourteen tiles that are already four melds and a pair, so the hand is complete without a
  // winning tile.
  const mjtest::CountTable hand = Counts({1, 2, 3, 5, 5, 5, 7, 8, 9, 11, 11, 11, 12, 12});
  WinRecord record;
  // The ids lie on both sides of the valid range; 152 is the first one past its end.
  for (TileId tile : {-1, 152, 200, -500}) {
    EXPECT_EQ(CheckBasicWin(hand.data(), tile, -1, -1, 0, 0, &record, 0), 8)
        << tile;  // the hand wins as it is
    // A wait needs a real tile to complete a group, so a complete hand alone is not enough for
    // CheckWin.
    EXPECT_EQ(CheckWin(hand.data(), tile, -1, -1, 0, 0, &record, 0, 0), 0) << tile;
    // Setting every rule, pattern and situation bit, with a second wild id beyond the range, must
    // not turn a tile without a kind into a win.
    EXPECT_EQ(
        CheckWin(hand.data(), tile, TileOfKind(29), 600, 0xFFFFFFFF, 0xFFFFFFFF, &record, 0xFFFFFFFF, 0), 0)
        << tile;
  }
}

}  // namespace
