// The game options and the seats: the seat table for four and three players, the round records
// kept with their lengths checked, the round texts, the pane sizes, the voice folders and marks.
#include "client/game_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/seat_voice.h"
#include "mjgame/game_host.h"
#include "platform/base/path.h"
#include "tests/support/temp_dir.h"

namespace {

// The game host as far as the seat map and the seats ask it.
class FakeHost final : public CMJGameHost {
 public:
  std::int32_t GetChairId() const override { return chair; }
  BOOL IsLookOn() const override { return FALSE; }
  BOOL IsSmallScreen() const override { return FALSE; }
  const char* GetGameIniPath() const override { return ""; }
  BOOL IsSilent() const override { return TRUE; }
  std::int32_t GetRoomOptionWord() const override { return 0; }
  HWND GetTableViewWindow() const override { return nullptr; }
  UINT_PTR GetClockTimerId() const override { return 0; }
  int GetTableViewWidth() const override { return 0; }
  int GetTableViewHeight() const override { return 0; }
  void PlaySoundRes(int, int) override {}
  CMJGameData* GetGameData() override { return data; }
  // With own chair 1, chairs 0, 1, 2 and 3 fall on views 2, 3, 0 and 1, which is (chair + 2) mod
  // 4. The expected views, folders and redraw lists in the tests below rest on this value.
  int chair = 1;
  // Borrowed, not owned. It stays null until a test points it at its own options, which the round
  // start of the seats needs in order to find the banker.
  CMJGameData* data = nullptr;
};

// The host is registered through a global setter while it lives inside the fixture, so TearDown
// takes it back before the fixture is destroyed. The options member is built before SetUp runs, so
// its constructor does not yet see this host.
class GameOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMJGameHost(&host); }
  void TearDown() override { SetMJGameHost(nullptr); }
  // A record of `words` little-endian words, word k = 1000 + k, with extra bytes after.
  static std::vector<std::uint8_t> Record(int words, std::size_t extra = 0) {
    // The 0xAB filler survives only in the extra bytes, since the loop overwrites the words. A
    // reader that takes the tail gets a recognisable non-zero value.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(words) * 4 + extra, 0xAB);
    for (int k = 0; k < words; ++k) {
      const std::uint32_t v = 1000u + static_cast<std::uint32_t>(k);
      std::memcpy(&bytes[static_cast<std::size_t>(k) * 4], &v, 4);
    }
    return bytes;
  }
  // There is no bounds check: k must be a word that the record really has.
  static void SetWord(std::vector<std::uint8_t>& record, int k, std::int32_t v) {
    std::memcpy(&record[static_cast<std::size_t>(k) * 4], &v, 4);
  }
  FakeHost host;
  CQuboGameOptions options;
};

TEST_F(GameOptionsTest, SeatTableForFourAndThreePlayers) {
  for (int c = 0; c < 4; ++c) EXPECT_EQ(options.ChairToView(c), (std::vector<int>{2, 3, 0, 1})[c]) << c;
  // View to chair and back must give the same view, so the two mappings are inverses at a table of
  // four.
  for (int p = 0; p < 4; ++p) EXPECT_EQ(options.ChairToView(options.ViewToChair(p)), p) << p;
  EXPECT_EQ(options.ChairToView(4), -1);
  EXPECT_EQ(options.ChairToView(-1), -1);

  options.SetPlayerCount(3);
  EXPECT_EQ(options.ChairToView(3), -1);  // not at a three-player table (it gave view 1)
  for (int c = 0; c < 3; ++c) EXPECT_NE(options.ChairToView(c), 1) << c;
  // View 1 is empty with three players, so stepping on from view 0 skips it to 2, and stepping
  // back from 2 skips it to 0.
  EXPECT_EQ(options.NextView(0), 2);
  EXPECT_EQ(options.PrevView(2), 0);
  // Indexed by view. The views in use are 0, 2 and 3, so each of them gets the other two; the
  // empty view 1 still gets the pair 0 and 2.
  const std::pair<int, int> sides[4] = {{2, 3}, {0, 2}, {0, 3}, {0, 2}};
  for (int p = 0; p < 4; ++p) {
    int a = 0, b = 0;
    options.GetSideViews(p, &a, &b);
    EXPECT_EQ(std::make_pair(a, b), sides[p]) << p;
  }
  // Both start at 0, so the -1 pair expected below has to be written by the call itself.
  int a = 0, b = 0;
  options.GetOtherViews(3, &a, &b);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(-1, -1));
  options.SetPlayerCount(5);
  options.GetSideViews(0, &a, &b);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(-1, -1));
}

TEST_F(GameOptionsTest, RoundStartIsTakenIntoItsPlacesAndAShortRecordIsRefused) {
  std::int32_t* block = options.GetStartBlock();
  // A marker in a word that the record must not reach; it is checked again after the store.
  block[1249] = 7;
  // 233 words are the shortest record accepted. As word k holds 1000 + k, each expected value
  // below names the record word it came from: block word 1057 holds 1085, so it was filled from
  // record word 85.
  std::vector<std::uint8_t> record = Record(233);
  std::int32_t* result = options.StoreRoundStart(record.data(), record.size());
  EXPECT_EQ(result, block + 1201);
  EXPECT_EQ(block[0], 1000);
  EXPECT_EQ(block[48], 1048);
  EXPECT_EQ(block[49], 0);  // the snapshot is the enter-table data's
  EXPECT_EQ(block[1057], 1085);
  EXPECT_EQ(block[1200], 1228);
  EXPECT_EQ(block[1201], 1229);
  EXPECT_EQ(block[1204], 1232);
  // The record's order is not the block's order: record words 49 to 84 land at 1213 to 1248,
  // behind words that come later in the record.
  EXPECT_EQ(block[1213], 1049);
  EXPECT_EQ(block[1217], 1053);
  EXPECT_EQ(block[1248], 1084);
  EXPECT_EQ(block[1249], 7);  // the exit requests stay
  for (int w = 1250; w <= 1252; ++w) EXPECT_EQ(block[w], 0);
  // The chair words start at block word 1213, so chair 2 reads word 1215, filled from record word
  // 51. Chairs outside 0-3 give 0.
  EXPECT_EQ(options.GetChairStartWord(2), 1051);
  EXPECT_EQ(options.GetChairStartWord(4), 0);
  EXPECT_EQ(options.GetChairStartWord(-1), 0);
  std::int32_t list[32];
  // The list is the 32 words from block word 1217 to 1248, so its last entry is record word 84.
  EXPECT_EQ(options.GetStartList(list), 32);
  EXPECT_EQ(list[31], 1084);

  // 232 words and 3 bytes make 931 bytes, one short of the 932 needed. Word 0 is changed to 5 so
  // that even a partial copy would show in the block.
  std::vector<std::uint8_t> shorter = Record(232, 3);
  SetWord(shorter, 0, 5);
  EXPECT_EQ(options.StoreRoundStart(shorter.data(), shorter.size()), nullptr);
  EXPECT_EQ(block[0], 1000);  // nothing changed
  EXPECT_EQ(options.StoreRoundStart(nullptr, 4096), nullptr);
}

TEST_F(GameOptionsTest, RoundEndTakesAsManyEntriesAsNamedFitAndArePresent) {
  struct Case {
    const char* what;
    std::int32_t named;
    std::size_t entries;  // present in the record
    int kept;
  };
  // The kept count is the smallest of the named count, the entries present and 4, and not below 0.
  // Nine named with six present keeps 4; -3 named keeps none.
  const Case cases[] = {
      {"two named, two there", 2, 2, 2},     {"nine named, four there", 9, 4, 4},
      {"four named, data for two", 4, 2, 2}, {"negative", -3, 4, 0},
      {"nine named, six there", 9, 6, 4},    {"none there", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixed part is 413 words, or 1652 bytes, and the entries of 176 bytes follow it. Word 181
    // carries the named count.
    std::vector<std::uint8_t> record = Record(413, c.entries * 176);
    SetWord(record, 181, c.named);
    // The first byte of each entry is its index plus one, so a zero read back later means an empty
    // entry.
    for (std::size_t i = 0; i < c.entries; ++i) record[413 * 4 + i * 176] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(options.StoreRoundEnd(record.data(), record.size()), c.kept);
    EXPECT_EQ(options.GetRoundEndBlock()[181], c.kept);  // readers of the block see the kept count
    EXPECT_EQ(options.GetRoundEndBlock()[412], 1412);
    // The same options serve every case, so entries left by an earlier one must be cleared: the
    // second case fills four, the third keeps two, and entries 2 and 3 must then read 0.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(options.GetResultEntry(i)[0], i < c.kept ? i + 1 : 0) << "entry " << i;
  }
  EXPECT_EQ(options.GetResultEntry(4), nullptr);
  std::vector<std::uint8_t> shorter = Record(412);
  EXPECT_EQ(options.StoreRoundEnd(shorter.data(), shorter.size()), 0);
  EXPECT_EQ(options.GetRoundEndBlock()[0], 1000);  // the last good record stays

  // Chair lists of the round end; a chair outside 0-3 copies nothing.
  std::vector<std::uint8_t> record = Record(413);
  // The hands start at word 212 with 32 words per chair, so chair 3 begins at word 308. A -1 in
  // its sixth place ends the list, giving a count of 5 and a first value of 1308.
  SetWord(record, 212 + 32 * 3 + 5, -1);
  options.StoreRoundEnd(record.data(), record.size());
  std::int32_t hand[33];
  // A guard just past the 32 words of a hand; it must still be 77 after the copy.
  hand[32] = 77;
  EXPECT_EQ(options.GetRoundEndHand(3, hand), 5);
  EXPECT_EQ(hand[0], 1308);
  EXPECT_EQ(hand[32], 77);
  std::int32_t untouched[32] = {};
  EXPECT_EQ(options.GetRoundEndHand(4, untouched), 0);
  EXPECT_EQ(options.GetRoundEndHand(-1, untouched), 0);
  for (std::int32_t v : untouched) EXPECT_EQ(v, 0);
}

TEST_F(GameOptionsTest, RoundTexts) {
  std::int32_t* start = options.GetStartBlock();
  start[8] = 3;
  start[9] = 50;
  start[10] = 20;
  // Word 21 picks both the amount and its unit: 1 shows word 9 with 两, 0 shows word 10 with 分.
  start[21] = 1;
  EXPECT_EQ(options.GetRoundStartText("庄家"),
            "【第3局】庄：<c=255>庄家 <>\r\n         番：<c=255>50<> 两\r\n");
  start[21] = 0;
  EXPECT_EQ(options.GetRoundStartText("庄家"),
            "【第3局】庄：<c=255>庄家 <>\r\n         番：<c=255>20<> 分\r\n");
  const char* const names[4] = {"A", "B", "C", "D"};
  std::int32_t* end = options.GetRoundEndBlock();
  // Bit 0x2 of word 0 makes the round a draw, and the text then names no player. The round number
  // 3 still comes from the start block.
  end[0] = 0x2;
  EXPECT_EQ(options.GetRoundResultText(names), "【第3局】流局。<>\r\n");
  end[0] = 0;
  // Words 165 to 168 belong to chairs 0 to 3. Only positive values count as winners, so 1, 0, 2
  // and -1 give A and C.
  end[165] = 1;
  end[167] = 2;
  end[168] = -1;
  EXPECT_EQ(options.GetRoundResultText(names), "【第3局】胡：<c=255>A,C <>\r\n");
}

TEST_F(GameOptionsTest, PaneSizes) {
  EXPECT_EQ(options.GetTableViewWidth(1024, FALSE), 796);
  // The height is a sixth of the value passed: 768 gives 128, and 600 gives 100 below.
  EXPECT_EQ(options.GetAdvertPaneHeight(768), 128);
  EXPECT_EQ(options.GetOperatePaneHeight(FALSE), 36);
  EXPECT_EQ(options.GetPlayerListHeight(FALSE), 200);
  EXPECT_EQ(options.GetTableViewWidth(800, TRUE), 612);
  EXPECT_EQ(options.GetAdvertPaneHeight(600), 100);
  EXPECT_EQ(options.GetOperatePaneHeight(TRUE), 36);
  // With this word at 2 the pane for the TRUE case doubles from 36 to 72.
  options.SetWord3(2);
  EXPECT_EQ(options.GetOperatePaneHeight(TRUE), 72);
  EXPECT_EQ(options.GetPlayerListHeight(TRUE), 120);
}

TEST_F(GameOptionsTest, ExitRequestsAndTheApplicationsGetters) {
  options.AddExitRequest(1);
  options.AddExitRequest(1);
  options.AddExitRequest(9);
  EXPECT_EQ(options.GetExitRequests(1), 2);
  // The counters start at block word 1249, one per chair, so chair 1 is word 1250. Chair 9 has no
  // counter and is ignored.
  EXPECT_EQ(options.GetStartBlock()[1250], 2);
  EXPECT_EQ(options.GetExitRequests(9), 0);

  CQuboClientData data;
  std::size_t capacity = 0;
  EXPECT_EQ(data.GetGameDataBuffer(&capacity), data.GetGameData()->GetStartBlock());
  EXPECT_EQ(capacity, 5076u);
  EXPECT_NE(data.GetSeatHelper(), nullptr);
}

TEST_F(GameOptionsTest, VoiceFoldersByVoiceKindAndDialectAndMarksByChair) {
  testsupport::TempProgramDir program;
  program.Write("game.ini", "[GAMESET]\nfangyan=5\n");
  CQuboSeatHelper seats(program.File("game.ini"));
  // The file says 5, yet the dialect reads back as 1, so the stored number is not used as it
  // stands.
  EXPECT_EQ(seats.GetDialect(), 1);
  // Chair 3's player has a voice kind of neither set.
  const SeatPlayer players[4] = {{11, 0, "东"}, {22, 1, "南"}, {33, 0, "西"}, {44, 5, "北"}};
  seats.LoadSeatPlayers([&](int chair, SeatPlayer* out) {
    *out = players[chair];
    return true;
  });
  // Own chair 1: views 2, 3, 0, 1 for chairs 0-3.
  EXPECT_EQ(seats.GetSeat(3).name, "南");
  EXPECT_EQ(seats.GetSeat(3).userId, 22);
  EXPECT_EQ(seats.GetSeat(2).chair, 0);
  // The folder name is the voice kind followed by the dialect: chair 1 has kind 1 and dialect 1,
  // hence 11. A kind other than 0 or 1 falls back to the plain sound folder.
  EXPECT_EQ(seats.GetSeat(3).voiceFolder, platform::ProgramDir() + "sound/11/");
  EXPECT_EQ(seats.GetSeat(2).voiceFolder, platform::ProgramDir() + "sound/01/");
  EXPECT_EQ(seats.GetSeat(1).voiceFolder, platform::ProgramDir() + "sound/");
  // Changing the dialect rebuilds the folders of seats already loaded, without loading the players
  // again.
  seats.SetDialect(0);
  EXPECT_EQ(seats.GetSeat(3).voiceFolder, platform::ProgramDir() + "sound/10/");
  EXPECT_EQ(seats.GetSeat(0).voiceFolder, platform::ProgramDir() + "sound/00/");
  EXPECT_EQ(seats.GetSeat(1).voiceFolder, platform::ProgramDir() + "sound/");

  std::vector<int> redrawn;
  seats.SetSeatRedrawer([&](int view) { redrawn.push_back(view); });
  seats.SetTableViewKind(2);
  // The argument is a chair but the redrawer is given a view: chair 2 sits at view 0.
  seats.SetReady(2);
  EXPECT_EQ(seats.GetSeat(0).ready, 1);
  seats.SetReady(7);  // not at the table: nothing
  seats.SetBanker(9, 1);
  EXPECT_EQ(redrawn, std::vector<int>{0});
  options.GetStartBlock()[11] = 3;  // the round's banker
  // The round start reads the banker's chair through the host, so this must be set before the
  // call. Chair 3 is view 1, the one seat expected to be marked as banker.
  host.data = &options;
  redrawn.clear();
  seats.OnRoundStart();
  EXPECT_EQ(redrawn, (std::vector<int>{0, 1, 2, 3}));
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(seats.GetSeat(p).ready, 1);
    EXPECT_EQ(seats.GetSeat(p).banker, p == 1 ? 1 : 0) << p;
  }
  seats.SetPlayerCount(3);
  redrawn.clear();
  seats.Refresh();
  // View 1 has no player at a table of three, so it is not redrawn.
  EXPECT_EQ(redrawn, (std::vector<int>{0, 2, 3}));
}

TEST_F(GameOptionsTest, TheFrameworksVoiceFoldersAreDrawnFromTheSoundFolder) {
  testsupport::TempProgramDir program;
  CSeatVoiceSet seats;
  seats.LoadSeatPlayers([](int chair, SeatPlayer* out) {
    out->voiceKind = chair < 3 ? 0 : 1;
    return true;
  });
  // No sound folders: nothing is chosen.
  for (int p = 0; p < 4; ++p) EXPECT_TRUE(seats.GetSeat(p).voiceFolder.empty());
  program.Write("Sound/00/x.wav", "");
  program.Write("Sound/02/x.wav", "");
  program.Write("Sound/11/x.wav", "");
  // A plain file beside the folders, which must not turn up in either list.
  program.Write("Sound/readme.txt", "");
  std::vector<std::string> list0, list1;
  ListVoiceFolders(&list0, &list1);
  EXPECT_EQ(list0, (std::vector<std::string>{"00", "02"}));
  EXPECT_EQ(list1, std::vector<std::string>{"11"});
  // The players were loaded while no folder existed, so the choice has to be made again now.
  seats.AssignVoiceFolders();
  // Chairs 0-2 (kind 0) take 00 and 02 in some order, then the first again; chair 3 takes 11.
  std::vector<std::string> kind0;
  for (int chair = 0; chair < 3; ++chair)
    kind0.push_back(seats.GetSeat(seats.ChairToView(chair)).voiceFolder);
  // Both folders of a kind are used before one repeats, so the first two chairs differ whatever
  // the order. The third chair finds none left and gets the first of the list, 00.
  EXPECT_NE(kind0[0], kind0[1]);
  EXPECT_EQ(kind0[2], platform::ProgramDir() + "sound/00/");
  EXPECT_EQ(seats.GetSeat(seats.ChairToView(3)).voiceFolder, platform::ProgramDir() + "sound/11/");
}

}  // namespace
