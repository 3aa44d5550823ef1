// The game notices: every id parses at its minimum length into the words the client reads,
// refuses one byte less with a line in the network log, and writes back what it parsed; the
// deal's and the round end's counts; the table snapshot's lists.
#include "net/base/game_notices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/byte_reader.h"
#include "tests/support/log_capture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// (word number, value) of the fields a record keeps.
using Fields = std::vector<std::pair<int, std::int32_t>>;

// n words, word i = 1000 + i.
Bytes CountingWords(std::size_t n) {
  // Each word carries its own number, so a field read from the wrong place shows which word it
  // came from: 1005 is word 5.
  Bytes b(4 * n);
  platform::ByteWriter w(b.data(), b.size());
  for (std::size_t i = 0; i < n; ++i) w.I32(static_cast<std::int32_t>(1000 + i));
  return b;
}

// Words go in through ByteWriter and come back through ByteReader in WordAt, so the tests state
// values and never a byte order of their own.
Bytes WordBytes(std::initializer_list<std::int32_t> words) {
  Bytes b(4 * words.size());
  platform::ByteWriter w(b.data(), b.size());
  for (std::int32_t v : words) w.I32(v);
  return b;
}

std::int32_t WordAt(const Bytes& b, int n) {
  platform::ByteReader r(b.data(), b.size());
  r.Skip(4 * static_cast<std::size_t>(n));
  return r.I32();
}

// The last line of a log text (lines end in CR LF).
std::string LastLine(const std::string& log) {
  // The final CR LF is left out; an empty log gives 0 and so an empty line.
  const std::size_t end = log.size() >= 2 ? log.size() - 2 : 0;
  // The search starts before the final CR LF so it finds the one that ends the previous line. For
  // "a\r\nbc\r\n" end is 5, the match is at 1, and the text from 3 to 5 is "bc". With a single
  // line there is no match and the text starts at 0.
  const std::size_t start = log.rfind("\r\n", end ? end - 1 : 0);
  return log.substr(start == std::string::npos ? 0 : start + 2,
                    end - (start == std::string::npos ? 0 : start + 2));
}

// One notice kind: parse bytes into its fields, and parse, write and parse again.
struct Kind {
  // The size is passed apart from the bytes so that a test can offer fewer than the vector holds.
  // On refusal the fields are left as they were.
  std::function<bool(const Bytes&, std::size_t, Fields&)> parse;
  // Parses all of bytes and writes the record into `capacity` bytes at out; the bytes written.
  std::function<std::size_t(const Bytes&, std::uint8_t*, std::size_t)> write;
};

// Hides the record type R behind Kind, so notices with different records fit in one table. Callers
// must name R, because it cannot be deduced from plain functions or lambdas passed as
// std::function. The lambdas capture by copy: the three parameters are gone once this returns.
template <typename R>
Kind MakeKind(std::function<bool(const void*, std::size_t, R*)> parse,
              std::function<std::size_t(const R&, void*, std::size_t)> write,
              std::function<Fields(const R&)> fields) {
  Kind k;
  k.parse = [=](const Bytes& b, std::size_t n, Fields& out) {
    R rec{};
    if (!parse(b.data(), n, &rec)) return false;
    out = fields(rec);
    return true;
  };
  k.write = [=](const Bytes& b, std::uint8_t* out, std::size_t capacity) -> std::size_t {
    R rec{};
    // A failed parse gives 0, the same answer as a writer that refuses, so the caller's check of
    // the byte count catches both.
    if (!parse(b.data(), b.size(), &rec)) return 0;
    return write(rec, out, capacity);
  };
  return k;
}

// The words of a record of consecutive fields.
Fields Run(int first, const std::int32_t* values, int n) {
  Fields f;
  for (int i = 0; i < n; ++i) f.emplace_back(first + i, values[i]);
  return f;
}

// After the state come the chair words at 49 to 52, the start list at 53 to 84, the flowers at 85
// to 228 and their counts at 229 to 232. That makes 233 words, the 932 bytes given as the minimum
// in Cases.
Fields RoundStartFields(const RoundStartRecord& r) {
  Fields f = Run(0, r.state, ROUND_START_STATE_WORDS);
  for (auto part : {Run(49, r.chairWords, 4), Run(53, r.startList, 32), Run(229, r.flowerCounts, 4)})
    f.insert(f.end(), part.begin(), part.end());
  for (int c = 0; c < 4; ++c) {
    // Each chair has 36 words, so chair 3 starts at 85 + 108 = 193 and ends at 228, just before
    // the counts.
    Fields part = Run(85 + 36 * c, r.flowers[c], 36);
    f.insert(f.end(), part.begin(), part.end());
  }
  return f;
}

// Words 0 to 2 and 9 are not kept by the record, so the round trip expects zeros there.
Fields MeldFields(const MeldNotice& r) {
  return {{3, r.chair},    {4, r.fromChair}, {5, r.tiles[0]},     {6, r.tiles[1]},
          {7, r.tiles[2]}, {8, r.tiles[3]},  {10, r.replacement}, {11, r.replacementWall}};
}

// The meld ids share one parser that takes the id first. The lambda binds it by value to fit the
// three-argument form MakeKind expects; the writer needs no id.
Kind MeldKind(std::int32_t id) {
  return MakeKind<MeldNotice>(
      [id](const void* d, std::size_t n, MeldNotice* o) { return ParseMeldNotice(id, d, n, o); },
      WriteMeldNotice, MeldFields);
}

Kind ActionKind(std::int32_t id) {
  return MakeKind<ActionNotice>(
      [id](const void* d, std::size_t n, ActionNotice* o) { return ParseActionNotice(id, d, n, o); },
      WriteActionNotice,
      [](const ActionNotice& r) {
        return Fields{{3, r.chair}};
      });
}

// minBytes must be a multiple of 4, since the test builds its input from whole words. For a notice
// with a count inside, it is the minimum for the count that CountingWords puts there.
struct NoticeCase {
  std::int32_t id;
  std::size_t minBytes;
  Kind kind;
  // Fields whose value is not 1000 + word at the minimum length (counts cut by the parser).
  std::map<int, std::int32_t> cut;
};

std::vector<NoticeCase> Cases() {
  return {
      {NTF_ROUND_START,
       932,
       MakeKind<RoundStartRecord>(ParseRoundStart, WriteRoundStart, RoundStartFields),
       {}},
      {NTF_ROUND_END,
       1652,
       MakeKind<RoundEndRecord>(ParseRoundEnd, WriteRoundEnd,
                                [](const RoundEndRecord& r) {
                                  Fields f = Run(0, r.head, ROUND_END_HEAD_WORDS);
                                  // The record's own count is no word of the message, so it
                                  // travels under -1. The comparison with the parsed fields sees
                                  // it, while the walk over written words starts at 0 and passes
                                  // it by.
                                  f.emplace_back(-1, r.resultCount);
                                  return f;
                                }),
       {{RE_RESULT_COUNT, 0}, {-1, 0}}},  // word 181 = 1181 names entries that are not there
      {NTF_DEAL_HAND,
       12 + 4 * 32,
       MakeKind<DealHandNotice>(ParseDealHand, WriteDealHand,
                                [](const DealHandNotice& r) {
                                  // Word 0 is not kept. The codes fill words 3 to 34, which makes
                                  // 35 words or 140 bytes.
                                  Fields f{{1, r.chair}, {2, r.count}};
                                  Fields codes = Run(3, r.codes, 32);
                                  f.insert(f.end(), codes.begin(), codes.end());
                                  return f;
                                }),
       {{2, 32}}},  // a count of 1002 takes 32 codes
      {NTF_DRAW,
       12,
       MakeKind<TileDrawnNotice>(ParseTileDrawn, WriteTileDrawn,
                                 [](const TileDrawnNotice& r) {
                                   return Fields{{0, r.chair}, {1, r.tile}, {2, r.wallIndex}};
                                 }),
       {}},
      {NTF_DISCARD,
       88,
       MakeKind<DiscardNotice>(ParseDiscardNotice, WriteDiscardNotice,
                               [](const DiscardNotice& r) {
                                 // The tile is the last of the 22 words; the words between these
                                 // fields count toward the length but are not kept.
                                 return Fields{{1, r.chair},         {6, r.claimFlags[0]},
                                               {7, r.claimFlags[1]}, {8, r.claimFlags[2]},
                                               {9, r.claimFlags[3]}, {21, r.tile}};
                               }),
       {}},
      {NTF_FLOWER,
       28,
       MakeKind<FlowerNotice>(
           ParseFlowerNotice, WriteFlowerNotice,
           [](const FlowerNotice& r) {
             return Fields{{3, r.chair}, {4, r.flower}, {5, r.replacement}, {6, r.replacementWall}};
           }),
       {}},
      {NTF_PUNG, 48, MeldKind(NTF_PUNG), {}},
      {NTF_CHOW, 48, MeldKind(NTF_CHOW), {}},
      {NTF_KONG_EXPOSED, 48, MeldKind(NTF_KONG_EXPOSED), {}},
      {NTF_KONG_FROM_HAND, 48, MeldKind(NTF_KONG_FROM_HAND), {}},
      {NTF_KONG_ON_PUNG, 48, MeldKind(NTF_KONG_ON_PUNG), {}},
      {NTF_PUNG_ANNOUNCE, 16, ActionKind(NTF_PUNG_ANNOUNCE), {}},
      {NTF_CHOW_ANNOUNCE, 16, ActionKind(NTF_CHOW_ANNOUNCE), {}},
      {NTF_WIN_CHANCE,
       32,
       MakeKind<WinChanceNotice>(
           ParseWinChance, WriteWinChance,
           [](const WinChanceNotice& r) {
             Fields f{{0, r.kongChair}, {1, r.ownerChair}, {2, r.tile}, {3, r.kongForm}};
             Fields flags = Run(4, r.claimFlags, 4);
             f.insert(f.end(), flags.begin(), flags.end());
             return f;
           }),
       {}},
      {NTF_LOOKON_PERMISSION,
       24,
       MakeKind<LookOnPermissionNotice>(ParseLookOnPermission, WriteLookOnPermission,
                                        [](const LookOnPermissionNotice& r) {
                                          return Fields{{3, r.chair}, {4, r.lookOnUser}, {5, r.permission}};
                                        }),
       {}},
      {NTF_PLAYER_STATE,
       32,
       MakeKind<PlayerStateNotice>(ParsePlayerState, WritePlayerState,
                                   [](const PlayerStateNotice& r) {
                                     // Words 5 and 6 lie between the kind and the payer and are
                                     // not kept, so they come back as zeros.
                                     return Fields{{3, r.chair}, {4, r.kind}, {7, r.payer}};
                                   }),
       {}},
  };
}

using GameNoticesTest = testsupport::NetLogTest;

TEST_F(GameNoticesTest, EveryNoticeParsesAtItsMinimumRefusesOneByteLessAndRoundTrips) {
  for (const NoticeCase& c : Cases()) {
    SCOPED_TRACE(c.id);
    const Bytes bytes = CountingWords(c.minBytes / 4);
    // The minimum depends on the bytes as well as the id: the deal's count word reads 1002, is
    // held to 32, and gives 12 + 4 * 32 = 140.
    EXPECT_EQ(GameNoticeMinLength(c.id, bytes.data(), bytes.size()), c.minBytes);

    Fields fields;
    ASSERT_TRUE(c.kind.parse(bytes, bytes.size(), fields));
    for (const auto& [word, value] : fields) {
      const auto cut = c.cut.find(word);
      EXPECT_EQ(value, cut != c.cut.end() ? cut->second : 1000 + word) << "word " << word;
    }

    Fields ignored;
    EXPECT_FALSE(c.kind.parse(bytes, bytes.size() - 1, ignored));
    // Taken right after the refusal, because the good parse above may have logged a cut count and
    // earlier ids have left lines of their own.
    const std::string line = LastLine(LogText());
    EXPECT_NE(line.find("game notice " + std::to_string(c.id) + " ("), std::string::npos) << line;
    EXPECT_NE(line.find(std::to_string(c.minBytes - 1) + " bytes, needs " + std::to_string(c.minBytes)),
              std::string::npos)
        << line;

    // Written back: the words the record keeps, zeros in the others, and the same record again.
    Bytes written(c.minBytes + 16, 0xEE);
    // The 16 spare bytes must not be counted in the result. The 0xEE fill makes a word the writer
    // skipped show up as something other than zero.
    ASSERT_EQ(c.kind.write(bytes, written.data(), written.size()), c.minBytes);
    written.resize(c.minBytes);
    std::map<int, std::int32_t> kept(fields.begin(), fields.end());
    for (int w = 0; w < static_cast<int>(c.minBytes / 4); ++w) {
      const auto k = kept.find(w);
      EXPECT_EQ(WordAt(written, w), k != kept.end() ? k->second : 0) << "word " << w;
    }
    Fields again;
    ASSERT_TRUE(c.kind.parse(written, written.size(), again));
    // The counts were cut on the first parse, so the written form names only what it holds and
    // parses to the same fields.
    EXPECT_EQ(again, fields);

    // Room for exactly the notice is enough; one byte less, or no buffer, writes nothing.
    Bytes exact(c.minBytes, 0xEE);
    EXPECT_EQ(c.kind.write(bytes, exact.data(), exact.size()), c.minBytes);
    EXPECT_EQ(exact, written);
    Bytes small(c.minBytes - 1, 0xEE);
    EXPECT_EQ(c.kind.write(bytes, small.data(), small.size()), 0u);
    // The fill must be untouched, so the size has to be checked before the first byte is written.
    EXPECT_EQ(small, Bytes(c.minBytes - 1, 0xEE));
    EXPECT_EQ(c.kind.write(bytes, nullptr, c.minBytes), 0u);
  }
}

TEST_F(GameNoticesTest, TurnTimeoutHoldsNothingAndUnknownIdsAreNoGameNotices) {
  // This notice needs no bytes, so a null pointer with length 0 passes.
  EXPECT_TRUE(CheckGameNoticeLength(NTF_TURN_TIMEOUT, nullptr, 0));
  ASSERT_NE(FindGameNotice(NTF_TURN_TIMEOUT), nullptr);
  EXPECT_EQ(FindGameNotice(229161), nullptr);
  const Bytes b = CountingWords(8);
  // A minimum of 0 does not by itself mark a known notice; CheckGameNoticeLength and
  // FindGameNotice are what tell an unknown id apart.
  EXPECT_EQ(GameNoticeMinLength(229161, b.data(), b.size()), 0u);
  EXPECT_FALSE(CheckGameNoticeLength(229161, b.data(), b.size()));
  EXPECT_NE(LogText().find("game notice 229161 refused: not a game notice"), std::string::npos);
  // A meld parser takes only the meld ids, an announcement parser only the two announcements,
  // even from bytes long enough for either.
  const Bytes meldBytes = CountingWords(MELD_NOTICE_BYTES / 4);
  MeldNotice meld{};
  EXPECT_FALSE(ParseMeldNotice(NTF_PUNG_ANNOUNCE, meldBytes.data(), meldBytes.size(), &meld));
  EXPECT_NE(LastLine(LogText()).find("not a meld"), std::string::npos) << LastLine(LogText());
  ActionNotice action{};
  EXPECT_FALSE(ParseActionNotice(NTF_PUNG, meldBytes.data(), meldBytes.size(), &action));
  EXPECT_NE(LastLine(LogText()).find("not an announcement"), std::string::npos) << LastLine(LogText());
  // The 32 bytes are more than the 16 an announcement needs; extra bytes are accepted.
  EXPECT_TRUE(ParseActionNotice(NTF_CHOW_ANNOUNCE, b.data(), b.size(), &action));
  // No bytes at all: refused, never read.
  TileDrawnNotice drawn{};
  // The stated length of 12 would be enough, but with a null pointer it counts as 0, which is what
  // the log line shows.
  EXPECT_FALSE(ParseTileDrawn(nullptr, 12, &drawn));
  EXPECT_NE(LastLine(LogText()).find("0 bytes, needs 12"), std::string::npos) << LastLine(LogText());
}

TEST_F(GameNoticesTest, DealTakesAtMostThirtyTwoCodesAndOnlyCodesThatCame) {
  // The count is first held to 0 to 32, and only then is the length checked. Thirty-three named
  // with 32 sent therefore passes with exactly 140 bytes, while 14 named with 13 sent needs 68
  // bytes, has 64 and is refused.
  struct Case {
    const char* what;
    std::int32_t count;
    int codesSent;
    bool parsed;
    int taken;
  } cases[] = {
      {"forty codes named and sent", 40, 40, true, 32},
      {"fourteen named, thirteen sent", 14, 13, false, 0},
      {"fourteen named and sent", 14, 14, true, 14},
      {"negative count", -3, 0, true, 0},
      {"thirty-three named, thirty-two sent", 33, 32, true, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = WordBytes({0, 2, c.count});
    for (int i = 0; i < c.codesSent; ++i) {
      const Bytes code = WordBytes({100 + i});
      b.insert(b.end(), code.begin(), code.end());
    }
    DealHandNotice deal{};
    ASSERT_EQ(ParseDealHand(b.data(), b.size(), &deal), c.parsed);
    // After a refusal the record's contents are not part of what is promised here.
    if (!c.parsed) continue;
    EXPECT_EQ(deal.chair, 2);
    EXPECT_EQ(deal.count, c.taken);
    // A count cut to what is taken is told in the network log.
    const std::string cut =
        "names " + std::to_string(c.count) + " codes, " + std::to_string(c.taken) + " taken";
    // Checked both ways: the line appears when the count was changed and is absent when it was
    // not. The numbers in the text keep one case's line from matching another's.
    EXPECT_EQ(LogText().find(cut) != std::string::npos, c.count != c.taken) << cut;
    // Slots past the taken count hold -1, not 0, so a negative count leaves all 32 at -1.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(deal.codes[i], i < c.taken ? 100 + i : -1) << i;
  }
  // Cut before its count word, a deal needs only its fixed part: no count is read from bytes
  // that did not come.
  const Bytes head = WordBytes({0, 2});
  EXPECT_EQ(GameNoticeMinLength(NTF_DEAL_HAND, head.data(), head.size()), 12u);
  DealHandNotice deal{};
  EXPECT_FALSE(ParseDealHand(head.data(), head.size(), &deal));
  EXPECT_NE(LastLine(LogText()).find("8 bytes, needs 12"), std::string::npos) << LastLine(LogText());
}

TEST_F(GameNoticesTest, RoundEndTakesTheResultEntriesNamedAndPresent) {
  // The number taken is the smallest of the count named (at least 0), the entries present and 4.
  // Unlike a deal, a round end that names more than it brings is accepted: 3 named with 2 present
  // gives 2.
  struct Case {
    std::int32_t named;
    int present;
    int taken;
  } cases[] = {{2, 2, 2}, {3, 2, 2}, {-1, 2, 0}, {9, 5, 4}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    Bytes b = CountingWords(ROUND_END_HEAD_WORDS);
    // Overwrites the count word in place; the other head words keep their 1000 + word values.
    platform::ByteWriter(b.data() + 4 * RE_RESULT_COUNT, 4).I32(c.named);
    for (int e = 0; e < c.present; ++e)
      b.insert(b.end(), ROUND_END_ENTRY_BYTES, static_cast<std::uint8_t>(0x40 + e));
    RoundEndRecord rec{};
    ASSERT_TRUE(ParseRoundEnd(b.data(), b.size(), &rec));
    EXPECT_EQ(rec.resultCount, c.taken);
    // The head's copy of the count is cut too, so that it agrees with resultCount when the record
    // is written back.
    EXPECT_EQ(rec.head[RE_RESULT_COUNT], c.taken);
    const std::string cut =
        "names " + std::to_string(c.named) + " result entries, " + std::to_string(c.taken) + " taken";
    EXPECT_EQ(LogText().find(cut) != std::string::npos, c.named != c.taken) << cut;
    // Word 170 is unchanged, so cutting the count disturbs no neighbour checked here.
    EXPECT_EQ(rec.head[RE_WINNER], 1170);
    for (int e = 0; e < ROUND_END_ENTRIES; ++e) {
      // Entry e is filled with 0x40 + e, and its first and last bytes are checked to show that
      // whole entries were copied to the right place. Entries sent but not taken stay zero, as
      // with 0 named and 1 present.
      const std::uint8_t want = e < c.taken ? static_cast<std::uint8_t>(0x40 + e) : 0;
      EXPECT_EQ(rec.results[e][0], want) << e;
      EXPECT_EQ(rec.results[e][ROUND_END_ENTRY_BYTES - 1], want) << e;
    }
    Bytes out(ROUND_END_HEAD_BYTES + 4 * ROUND_END_ENTRY_BYTES);
    // Only the taken entries are written, so the length varies with the count although the buffer
    // has room for four.
    EXPECT_EQ(WriteRoundEnd(rec, out.data(), out.size()),
              ROUND_END_HEAD_BYTES + ROUND_END_ENTRY_BYTES * c.taken);
    EXPECT_EQ(WriteRoundEnd(rec, out.data(), ROUND_END_HEAD_BYTES - 1), 0u);
  }
}

TEST_F(GameNoticesTest, MeldWordsAreTheMessageTheMeldFamiliesRead) {
  const MeldNotice m{2, 1, {40, 49, 58, -1}, 77, 120};
  // Left uninitialised on purpose of the check: the zeros expected below must come from
  // MeldNoticeWords itself.
  std::int32_t words[16];
  MeldNoticeWords(m, words);
  // The fields sit at the same word numbers as in MeldFields. Words 12 to 15 lie past the 48 bytes
  // of the notice and are zero, and the unused fourth tile stays -1.
  const std::int32_t want[16] = {0, 0, 0, 2, 1, 40, 49, 58, -1, 0, 77, 120, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(words[i], want[i]) << i;
}

TEST(TableSnapshot, ListsFollowEachOtherAndTheFlowersAreTheRoundStartsBlockWords) {
  // The order here is the layout order, because each list is expected to start where the one
  // before it ended.
  const TableSnapshotList lists[] = {SNAPSHOT_PUNGS,           SNAPSHOT_CHOWS,       SNAPSHOT_EXPOSED_KONGS,
                                     SNAPSHOT_CONCEALED_KONGS, SNAPSHOT_ADDED_KONGS, SNAPSHOT_DISCARDS,
                                     SNAPSHOT_FLOWERS};
  std::size_t next = 0;
  for (const TableSnapshotList& l : lists) {
    // Equality rules out both a gap and an overlap between neighbouring lists.
    EXPECT_EQ(l.first, next);
    // Chair 3's last entry ends where the counts begin; the four counts end the list.
    EXPECT_EQ(SnapshotEntryOffset(l, 3, l.maxEntries - 1) + l.entryBytes, l.counts);
    // Chair 4 does not exist; its count offset is the first byte after chair 3's count, where the
    // next list begins.
    next = SnapshotCountOffset(l, 4);
  }
  EXPECT_EQ(next, TABLE_SNAPSHOT_BYTES);
  // The round start's flower lists and counts land in the snapshot's (start-block words 1057 and
  // 1201; the snapshot starts at word 49).
  EXPECT_EQ(SNAPSHOT_FLOWERS.first, (1057u - 49u) * 4);
  EXPECT_EQ(SNAPSHOT_FLOWERS.counts, (1201u - 49u) * 4);
}

}  // namespace
