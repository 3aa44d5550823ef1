// The round's notices on an entered table (own chair 1 of four): the round's start and its order,
// the own hand dealt and the deal's last step, the round's end (sounds, hands laid down, score
// history, the result kept and shown), a looker-on's withdrawn permission, a player who left, came
// back or won bonus silver, short records, and pictures of a round's end and of the bonus sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/controls/game_controls.h"
#include "engine/core/engine_core.h"
#include "engine/resources/image_blitter.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "net/base/game_notices.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/recording_game.h"
#include "tests/mjgame/table_harness.h"
#include "tests/mjgame/tile_lists.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using mjtest::CodeList;

// The journal's game with the steps of the round's notices written down too. The area steps still
// run; the dice, the turn display, the clock and the bursts are only written down.
class RoundGame : public RecordingQuboGame {
 public:
  // The note is written before the CQuboGame step runs, so a step that calls other noted steps
  // stands ahead of them in the journal.
  void LayoutAllAreas() override {
    Note("LayoutAllAreas");
    CQuboGame::LayoutAllAreas();
  }
  void SetFlowersFromGameState() override {
    Note("SetFlowersFromGameState");
    CQuboGame::SetFlowersFromGameState();
  }
  void UpdateOwnHandState(int reason) override {
    Note("UpdateOwnHandState " + std::to_string(reason));
    CQuboGame::UpdateOwnHandState(reason);
  }
  // Kinds and rows reach the journal as plain numbers: the wall repaint appears as
  // "RepaintAreaKind 1", and the whole repaint at the end of the deal as kind 100.
  void RepaintAreaKind(int kind) override {
    // Whether the clock face and the info text are hidden before the round start's repaint.
    const bool hidden = kind == MJ_AREA_WALL && m_clockFace && !m_clockFace->IsVisible() && m_infoCanvas &&
                        !m_infoCanvas->IsVisible();
    // The suffix needs both entities to exist and be hidden at this moment. A missing clock face
    // or info canvas counts as not hidden, so the round start's expected line fails rather than
    // passing by accident.
    Note("RepaintAreaKind " + std::to_string(kind) + (hidden ? " (clock hidden)" : ""));
    CQuboGame::RepaintAreaKind(kind);
  }
  // The dice are not rolled. The suffix records whether the started flag was already set when the
  // roll was asked for, which a check after the handler returns could not tell.
  void RollDiceTwice() override {
    Note("RollDiceTwice" + std::string(IsRoundStarted() ? " (round started)" : ""));
  }
  // Goes straight to the CQuboGame version and writes no note of its own, so the journal of a
  // finished deal begins with the first step inside it.
  void FinishDealSequence() override { CQuboGame::FinishDealSequence(); }
  void ShowTurnState() override { Note("ShowTurnState"); }
  void StartClock() override { Note("StartClock"); }
  void DrawInfoPanel() override { Note("DrawInfoPanel"); }
  void ShowScorePopup(int v) override { Note("ShowScorePopup " + std::to_string(v)); }
  void ShowAllOperationButtons(int on) override { Note("ShowAllOperationButtons " + std::to_string(on)); }
  void ClearHandMarks() override { Note("ClearHandMarks"); }
  // Only noted: the row's records stay as they were. p is a view position, not a chair; with the
  // own chair 1 of four, chairs 0, 1, 2, 3 sit at views 2, 3, 0, 1.
  void SetHandTiles(int p, const int* list) override {
    Note("SetHandTiles " + std::to_string(p) + Codes(list));
  }
  void SetHandWithDrawnTile(int p, const int* list) override {
    Note("SetHandWithDrawnTile " + std::to_string(p) + Codes(list));
  }
  void SetDrawnTile(int p, int code) override {
    Note("SetDrawnTile " + std::to_string(p) + " " + std::to_string(code));
  }

  // The list's codes; a taken-out code's -1 is skipped, as the rows skip it.
  static std::string Codes(const int* list) {
    std::string out;
    // Walks the whole list instead of stopping at the first -1, because a winning tile may be
    // taken out of the middle: 18, 19, -1, 21 becomes " 18 19 21". Each code brings its own
    // leading space, so an empty list adds nothing to the note.
    for (int i = 0; i < MJ_CODE_LIST_WORDS; ++i)
      if (list[i] != -1) out += " " + std::to_string(list[i]);
    return out;
  }
  // Puts the log, the serial and the own count at non-zero values, so that the round start's reset
  // of each can be seen.
  void FillMessageLog() {
    m_msgLog.resize(3);
    m_msgSerial = 3;
    m_ownMsgCount = 1;
  }
  Entity* InfoCanvas() const { return m_infoCanvas; }
};

// The chat sink is a plain function pointer and cannot carry a fixture, so the lines live in a
// static shared by the tests of this program. Forget() does not empty it: SetUp does, and tests
// that send several notices clear it themselves.
std::vector<std::string>& ChatLines() {
  static std::vector<std::string> lines;
  return lines;
}
// A null text is kept as an empty line, so the call still counts and a test expecting no line
// fails.
void KeepChatLine(const char* text) { ChatLines().push_back(text ? text : ""); }

// A table entered at chair 1 of four, with kept game data, a chat-line sink, a sound recorder and a
// voice folder per seat.
template <class Game>
class RoundTable : public testing::Test {
 protected:
  // The host's chair, data, folders and names are filled in before Start(), which enters the table
  // with them. The sound recorder and chat sink come after it, and Forget() runs last so that a
  // test sees only its own effects.
  void SetUp() override {
    InstallGameControls();
    t.host.chair = 1;
    t.host.gameData = &data;
    t.host.iniPath = t.dir.File("game.ini");
    // -1 stands for no tile here. A 0 would name a real one, since code 0 is among the codes the
    // tests deal.
    data.start[RS_WILD_TILE] = data.start[RS_WILD_TILE_2] = data.start[RS_WILD_INDICATOR_TILE] = -1;
    // The folders are numbered by view position while the names below go by chair: chair 2 speaks
    // from /voices/0/ but is called 西家.
    for (int v = 0; v < 4; ++v) t.host.voiceFolders[v] = "/voices/" + std::to_string(v) + "/";
    const char* names[4] = {"东家", "南家", "西家", "北家"};
    for (int c = 0; c < 4; ++c) t.host.chairNames[c] = names[c];
    t.Start();
    // Of the three replaced system calls only the second records its file in voices. The first and
    // the third just report success, so nothing is played.
    t.game.Engine().GetSound().SetSystemForTest(
        SoundObject::System{[](const char*, HMODULE, DWORD) { return TRUE; },
                            [this](const char* file, UINT) {
                              voices.push_back(file);
                              return TRUE;
                            },
                            [](const char*, char*, UINT) { return MCIERROR{0}; }});
    ChatLines().clear();
    SetChatLineSink(&KeepChatLine);
    Forget();
  }
  // The sink is taken away before the view is destroyed, so a line written while closing down is
  // not kept.
  void TearDown() override {
    SetChatLineSink(nullptr);
    t.viewHost.OnDestroy();
  }
  // Forgets what the table's entry did.
  void Forget() {
    // The picture tests use the plain CQuboGame, which has no journal. The branch has to be
    // dropped at compile time, because naming calls there would not compile.
    if constexpr (std::is_base_of_v<RecordingQuboGame, Game>) t.game.calls.clear();
    t.host.hostCalls.clear();
    t.host.sounds.clear();
    t.host.timers.clear();
    voices.clear();
  }

  // Declared ahead of t because the host inside t points at it: members are destroyed in reverse
  // order, so the data outlives the table. The game reference needs t constructed first for the
  // same kind of reason.
  KeptGameData data;
  mjtest::TableHarness<Game> t;
  Game& game = t.game;
  std::vector<std::string> voices;
};

// --- Round start --------------------------------------------------------------------------------

using RoundStartTest = RoundTable<RoundGame>;

TEST_F(RoundStartTest, ResetsTheTableInOrderAndRollsTheDiceLast) {
  ControlRecord* start = game.GetStartButton();
  ASSERT_NE(start, nullptr);
  // From here to the flower snapshot, what the round start has to reset is first put in the
  // opposite state: start button, ready signs, clock and info canvas shown, message log filled,
  // two seats flagged as left.
  game.ShowControl(start, 1);
  for (int c = 0; c < 4; ++c) game.ShowEntity(game.GetReadySign(c), 1);
  game.ShowEntity(game.GetClockFace(), 1);
  game.ShowEntity(game.InfoCanvas(), 1);
  game.FillMessageLog();
  game.SetSeatLeft(0, 1);
  game.SetSeatLeft(2, 1);
  // Chair 2 (view position 0) has a flower from the snapshot.
  SetSnapshotList(data, SNAPSHOT_FLOWERS, 2, 1, {136});

  game.OnRoundStart();

  // The whole journal is compared, so an added, missing or swapped step fails. The two suffixes
  // pin state as well: the clock and info text hidden before the wall repaint, the started flag
  // set before the dice.
  EXPECT_EQ(game.calls, (Calls{"LayoutAllAreas", "SetFlowersFromGameState", "UpdateOwnHandState 1",
                               "RepaintAreaKind 1 (clock hidden)", "RollDiceTwice (round started)"}));
  EXPECT_FALSE(game.Engine().FindEntity(start->entityId)->IsVisible());
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(game.GetReadySign(c)->IsVisible()) << c;
  EXPECT_FALSE(game.InfoCanvas()->IsVisible());
  EXPECT_TRUE(game.GetMessageLog().empty());
  EXPECT_EQ(game.GetMessageSerial(), 0);
  EXPECT_EQ(game.GetOwnMessageCount(), 0);
  for (int v = 0; v < 4; ++v) EXPECT_EQ(game.GetSeatLeft(v), 0) << v;
  EXPECT_EQ(game.IsRoundStarted(), 1);
  EXPECT_TRUE(t.host.hostCalls.empty());  // a player has no result dialog to close
}

TEST_F(RoundStartTest, ALookerOnClosesTheLastResultSilentlyFirst) {
  t.host.lookOn = TRUE;
  game.OnRoundStart();
  EXPECT_EQ(t.host.hostCalls, (Calls{"CloseResult 1"}));
  EXPECT_EQ(game.calls.front(), "LayoutAllAreas");
}

// --- Deal ---------------------------------------------------------------------------------------

Bytes DealRecord(int chair, int count, int firstCode = 0) {
  DealHandNotice n{};
  n.chair = chair;
  n.count = count;
  // The whole list is filled whatever the count is, with consecutive codes, so position i can be
  // recognised as firstCode + i wherever it ends up.
  for (int i = 0; i < NOTICE_CODE_LIST; ++i) n.codes[i] = firstCode + i;
  Bytes out(12 + 4 * NOTICE_CODE_LIST);
  // The vector is cut to the length the writer reports, so the record ends with its last code and
  // dropping four bytes makes it one code short.
  out.resize(WriteDealHand(n, out.data(), out.size()));
  // A count above the list's writes only the list's codes; the record names the count as sent.
  if (count > NOTICE_CODE_LIST) std::memcpy(out.data() + 8, &count, 4);
  return out;
}

using DealTest = RoundTable<RoundGame>;

TEST_F(DealTest, TheOwnChairsCodesFillTheOwnRowSortedAndShown) {
  // Record 0 is the drawn tile's place. Marked used, it takes the first code, so 40 to 53 fill
  // records 0 to 13; unmarked, filling begins at record 1, as the next test shows.
  game.Hand(3, 0).nUsed = 1;  // the own seat deals: it holds fourteen
  const Bytes rec = DealRecord(1, 14, 40);
  game.OnDealHand(rec.data(), rec.size());
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(game.Hand(3, i).nUsed, 1) << i;
    EXPECT_EQ(game.Hand(3, i).nCode, 40 + i) << i;
  }
  EXPECT_EQ(game.calls, (Calls{"SortOwnHand", "ApplyHandData 3"}));
  EXPECT_EQ(t.host.sounds, (std::vector<std::pair<int, int>>{{SND_DEAL, 0}}));
}

TEST_F(DealTest, OtherChairsTooManyCodesAndShortRecordsAreHandledSafely) {
  // 40 codes: 32 are taken, and the row stops at its last hand record.
  Bytes rec = DealRecord(1, 40);
  ASSERT_EQ(rec.size(), 12u + 4 * 32);
  game.OnDealHand(rec.data(), rec.size());
  // With record 0 not in use, code i - 1 lands in record i: codes 0 to 12 fill records 1 to 13.
  // The other 19 of the 32 carried codes find no place and are only logged.
  for (int i = 1; i <= 13; ++i) EXPECT_EQ(game.Hand(3, i).nCode, i - 1) << i;
  EXPECT_EQ(game.Hand(3, 14).nUsed, 0);
  EXPECT_TRUE(t.Logged("codes past the hand's last record left out"));
  Forget();

  // Record 1 now holds code 0. The records for other chairs begin at code 90, so a wrong write
  // would show in the byte comparison; the cut record repeats the codes already held, and for it
  // the empty journal and sound list are the telling checks.
  const MJTileRecord before = game.Hand(3, 1);
  struct Case {
    const char* what;
    Bytes record;
  };
  Bytes cut = DealRecord(1, 13);
  // The count word still says 13 while only 12 codes follow. The handler has to refuse the whole
  // record, not deal the codes that are there.
  cut.resize(cut.size() - 4);  // the last code missing
  const Case cases[] = {{"another chair", DealRecord(2, 13, 90)},
                        {"a chair not at the table", DealRecord(9, 13, 90)},
                        {"codes missing", cut},
                        {"no count", Bytes(8, 0)},
                        {"empty", Bytes()}};
  for (const Case& c : cases) {
    // The empty record arrives as a null pointer with length 0, so the length must be checked
    // before the first word is read. The eight-byte record ends just where the count, at offset 8,
    // would begin.
    game.OnDealHand(c.record.empty() ? nullptr : c.record.data(), c.record.size());
    EXPECT_TRUE(game.calls.empty()) << c.what;
    EXPECT_TRUE(t.host.sounds.empty()) << c.what;
    EXPECT_EQ(std::memcmp(&game.Hand(3, 1), &before, sizeof before), 0) << c.what;
  }
}

TEST_F(DealTest, CodesThatAreNoTileAreLeftOutOfTheDealtHand) {
  // Thirteen codes from 145: 145-151 are tiles, 152-157 are not.
  const Bytes rec = DealRecord(1, 13, 145);
  game.OnDealHand(rec.data(), rec.size());
  int held = 0;
  for (int i = 0; i <= 13; ++i) {
    // Counts whichever records are in use, without fixing which of them the seven valid codes went
    // to.
    if (!game.Hand(3, i).nUsed) continue;
    ++held;
    EXPECT_LT(game.Hand(3, i).nCode, 152) << i;
  }
  EXPECT_EQ(held, 7);
  EXPECT_TRUE(t.Logged("deal: 6 codes that are no tile left out"));
}

TEST_F(DealTest, TheDealsLastCommandStartsTheFirstTurn) {
  game.OnCommand(CTL_DEAL_FINISH, nullptr, 0);
  // The whole repaint then shows every row.
  ASSERT_GE(game.calls.size(), 5u);
  // Only the first five notes are compared, because the repaint of kind 100 adds further notes for
  // the rows. The assertion above keeps begin() + 5 inside the journal.
  EXPECT_EQ(Calls(game.calls.begin(), game.calls.begin() + 5),
            (Calls{"SortOwnHand", "ShowTurnState", "StartClock", "DrawInfoPanel", "RepaintAreaKind 100"}));
}

// --- Round end ----------------------------------------------------------------------------------

// The round-end record (four result entries whose bytes tell them apart), kept by the game data as
// the notification sink has it stored before the handler runs.
class RoundEndTest : public RoundTable<RoundGame> {
 protected:
  RoundEndTest() {
    std::memset(&rec, 0, sizeof rec);
    for (int c = 0; c < 4; ++c) {
      // Chair c holds thirteen codes from 9 * c on, then -1 to the end of its list: chair 2 has 18
      // to 30 and chair 3 has 27 to 39. Each chair's list starts 32 words after the one before.
      for (int i = 0; i < MJ_CODE_LIST_WORDS; ++i) rec.head[RE_HANDS + 32 * c + i] = i < 13 ? 9 * c + i : -1;
      // Gives -93, 7, 107 and 207 for chairs 0 to 3, all different, so a score booked to the wrong
      // chair is noticed.
      rec.head[RE_SILVER_CHANGE + c] = (c - 1) * 100 + 7;
      for (std::size_t b = 0; b < ROUND_END_ENTRY_BYTES; ++b)
        rec.results[c][b] = static_cast<std::uint8_t>(c * 50 + b);
    }
    // The memset left 0 in these words, and 0 is both a valid chair and a valid tile code, so
    // nobody and no tile have to be written as -1.
    rec.head[RE_DISCARDER] = -1;
    rec.head[RE_WINNER] = -1;
    rec.head[RE_WIN_TILE] = -1;
    rec.resultCount = 4;
  }
  // Delivers the round's end both ways the handler can reach it: as the record's bytes, and as the
  // copy in the game data. The copy must be complete before OnRoundEnd runs, because the result
  // tests compare the game's own copies with it.
  void Send() {
    Bytes bytes(ROUND_END_HEAD_BYTES + 4 * ROUND_END_ENTRY_BYTES);
    bytes.resize(WriteRoundEnd(rec, bytes.data(), bytes.size()));
    std::memcpy(data.end.data(), rec.head, sizeof rec.head);
    data.end[RE_RESULT_COUNT] = 4;
    for (int i = 0; i < 4; ++i) std::memcpy(data.results[i].data(), rec.results[i], ROUND_END_ENTRY_BYTES);
    game.OnRoundEnd(bytes.data(), bytes.size());
  }
  // Matches whole notes only, so "SetDrawnTile 0 5" is not found in a note for another seat or
  // code.
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(game.calls.begin(), game.calls.end(), call));
  }

  RoundEndRecord rec;
};

TEST_F(RoundEndTest, TheVoiceAndTheRoundEndSoundFollowTheOutcome) {
  struct Case {
    const char* what;
    int winner, discarder, noSound;
    std::string voice;
  };
  // Own chair 1: chair 2 sits at view position 0, chair 3 at 1.
  const Case cases[] = {{"no winner", -1, 3, 0, "/voices/3/liuju.wav"},
                        {"drawn by the winner", 2, -1, 0, "/voices/0/zimo.wav"},
                        {"on a discard", 2, 3, 0, "/voices/0/hu1.wav"},
                        {"without the round-end sound", 3, 2, 1, "/voices/1/hu1.wav"},
                        {"a winner not at the table", 7, 2, 0, ""}};
  // With no winner the own seat speaks, view 3, whoever the discarder is. Otherwise the winner's
  // folder is used, with zimo when there is no discarder and hu1 when there is one. Winner 7 has
  // no seat and so no voice, yet the round-end sound still plays.
  for (const Case& c : cases) {
    Forget();
    rec.head[RE_WINNER] = c.winner;
    rec.head[RE_DISCARDER] = c.discarder;
    rec.head[RE_NO_SOUND] = c.noSound;
    Send();
    EXPECT_EQ(voices, c.voice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.voice})
        << c.what;
    // The round-end sound is played synchronously (flags 0).
    const auto expected =
        c.noSound ? std::vector<std::pair<int, int>>{} : std::vector<std::pair<int, int>>{{29106, 0}};
    EXPECT_EQ(t.host.sounds, expected) << c.what;
  }
}

TEST_F(RoundEndTest, HandsAreLaidDownTheScoresAddedAndTheResultShownAfterItsCopies) {
  // Chair 2 (view position 0) wins on tile 20, listed in its hand: it is shown apart.
  rec.head[RE_FLAGS] = 0x2000000;
  rec.head[RE_WINNER] = 2;
  rec.head[RE_DISCARDER] = 3;
  // RE_WINNER names a single chair, while these marks are kept per chair and can name several. The
  // burst and the separately laid winning tile follow the marks.
  rec.head[RE_WINNER_MARKS + 2] = 1;
  rec.head[RE_WIN_TILE] = 20;
  // Chair 3 (view position 1) holds a drawn tile.
  game.Hand(1, 0).nUsed = 1;
  game.MarkRoundStarted();
  bool copiedBeforeShown = false;
  // Runs inside the host's ShowResult, so it sees what the game has copied at that moment.
  // Comparing after Send() would also pass if the copies were made too late.
  t.host.onShowResult = [&] {
    copiedBeforeShown = std::memcmp(game.GetRoundEndHead(), data.end.data(), sizeof rec.head) == 0;
    for (int i = 0; i < 4; ++i)
      copiedBeforeShown &=
          std::memcmp(game.GetRoundResult(i), data.results[i].data(), ROUND_END_ENTRY_BYTES) == 0;
  };
  Send();

  const Calls expected = {"ShowAllOperationButtons 0",
                          "ClearHandMarks",
                          "SetHandWithDrawnTile 2 0 1 2 3 4 5 6 7 8 9 10 11 12",
                          "ApplyHandData 2",
                          "SetHandWithDrawnTile 3 9 10 11 12 13 14 15 16 17 18 19 20 21",
                          "ApplyHandData 3",
                          "ShowScorePopup 0",
                          "SetHandWithDrawnTile 0 18 19 21 22 23 24 25 26 27 28 29 30",
                          "SetDrawnTile 0 20",
                          "ApplyHandData 0",
                          "SetHandTiles 1 27 28 29 30 31 32 33 34 35 36 37 38 39",
                          "ApplyHandData 1"};
  // The hands go in chair order, so the views run 2, 3, 0, 1. Chair 3, whose record 0 is in use,
  // gets SetHandTiles; the others get SetHandWithDrawnTile. Chair 2 alone is marked as a winner,
  // so it has the burst, and its tile 20 is missing from the list and set apart.
  EXPECT_EQ(game.calls, expected);
  EXPECT_EQ(Count("ShowScorePopup 0"), 1);
  // The scores are added chair by chair before the result is shown, and the banker and ready marks
  // are cleared only after it.
  EXPECT_EQ(t.host.hostCalls,
            (Calls{"AddRoundScore 0 -93", "AddRoundScore 1 7", "AddRoundScore 2 107", "AddRoundScore 3 207",
                   "ShowResult", "SetAllBanker 0", "SetAllReady 0"}));
  EXPECT_TRUE(copiedBeforeShown);
  EXPECT_EQ(game.IsRoundStarted(), 0);
  // Without the flag the winning tile stays in the list too.
  Forget();
  rec.head[RE_FLAGS] = 0;
  Send();
  EXPECT_EQ(Count("SetHandWithDrawnTile 0 18 19 20 21 22 23 24 25 26 27 28 29 30"), 1);
}

TEST_F(RoundEndTest, EveryWinnerGetsTheBurstAndTheWinningTile) {
  rec.head[RE_WINNER] = 2;
  rec.head[RE_DISCARDER] = 1;
  rec.head[RE_WINNER_MARKS + 2] = 1;
  rec.head[RE_WINNER_MARKS + 3] = 1;
  // Neither winner's hand lists tile 5 (they hold 18 to 30 and 27 to 39), so it can reach them
  // only through SetDrawnTile.
  rec.head[RE_WIN_TILE] = 5;
  Send();
  EXPECT_EQ(Count("ShowScorePopup 0"), 1);
  EXPECT_EQ(Count("ShowScorePopup 1"), 1);
  EXPECT_EQ(Count("SetDrawnTile 0 5"), 1);
  EXPECT_EQ(Count("SetDrawnTile 1 5"), 1);
  EXPECT_FALSE(t.Logged("the winning tile is no tile"));

  // A winning tile that is no tile is laid nowhere, and said so for the winners.
  rec.head[RE_WIN_TILE] = 152;
  // The journal is not cleared between the two sends. The counts below still hold because they
  // look for code 152, which the first send never used.
  Send();
  EXPECT_EQ(Count("SetDrawnTile 0 152"), 0);
  EXPECT_EQ(Count("SetDrawnTile 1 152"), 0);
  EXPECT_TRUE(t.Logged("round end: the winning tile is no tile; left out"));
}

// --- Short records ------------------------------------------------------------------------------

TEST_F(RoundEndTest, ARecordShorterThanItsNoticeChangesNothing) {
  struct Case {
    const char* what;
    void (CQuboGame::*handler)(const std::uint8_t*, std::size_t);
    std::size_t need;
  };
  const Case cases[] = {{"round end", &CQuboGame::OnRoundEnd, ROUND_END_HEAD_BYTES},
                        {"look-on permission", &CQuboGame::OnLookOnPermission, LOOKON_PERMISSION_BYTES},
                        {"player state", &CQuboGame::OnPlayerLeftOrBack, PLAYER_STATE_BYTES}};
  // A looker-on with user id 8 is the one the look-on record addresses, so a handler that acted on
  // it would turn the hand down. Together with the started flag and the face-up hand below, this
  // gives each handler something to change.
  t.host.lookOn = TRUE;
  t.host.userId = 8;
  game.MarkRoundStarted();
  for (int i = 1; i < 14; ++i) {
    game.Hand(3, i).nUsed = game.Hand(3, i).nInHand = 1;
    game.Hand(3, i).nCode = i;
  }
  // Every word of the short records says "act": kind 8, permission 0, no sound word.
  Bytes bytes(ROUND_END_HEAD_BYTES, 0);
  for (std::size_t w = 0; w < bytes.size() / 4; ++w) {
    const std::int32_t value = w == 4 ? 8 : w == 3 ? 1 : 0;  // word 4: the user id too
    std::memcpy(bytes.data() + 4 * w, &value, 4);
  }
  // Each handler gets one byte less than it needs, though the buffer behind it is longer. Nothing
  // is cleared between cases, so a trace left by one handler also fails those after it.
  for (const Case& c : cases) {
    (game.*c.handler)(bytes.data(), c.need - 1);
    EXPECT_TRUE(game.calls.empty()) << c.what;
    EXPECT_TRUE(t.host.sounds.empty()) << c.what;
    EXPECT_TRUE(t.host.hostCalls.empty()) << c.what;
    EXPECT_TRUE(t.host.timers.empty()) << c.what;
    EXPECT_TRUE(ChatLines().empty()) << c.what;
    EXPECT_EQ(game.Hand(3, 1).nCode, 1) << c.what;
  }
  // A round end that was acted on would have cleared this flag.
  EXPECT_EQ(game.IsRoundStarted(), 1);
}

// --- Look-on permission -------------------------------------------------------------------------

using LookOnTest = RoundTable<RoundGame>;

TEST_F(LookOnTest, AWithdrawnPermissionTurnsTheWatchedHandDown) {
  struct Case {
    const char* what;
    BOOL lookOn;
    int chair, user, permission;
    bool faceUp, hides;
  };
  const Case cases[] = {
      {"withdrawn", TRUE, 1, 77, 0, true, true},      {"granted", TRUE, 1, 77, 1, true, false},
      {"a player", FALSE, 1, 77, 0, true, false},     {"another looker-on", TRUE, 1, 78, 0, true, false},
      {"another chair", TRUE, 2, 77, 0, true, false}, {"a hand already down", TRUE, 1, 77, 0, false, false}};
  t.host.userId = 77;
  // The hand is hidden only when everything fits: the user is looking on, the notice names the
  // watched chair and this user's id, the permission is 0, and the hand is still face up. Each
  // case after the first breaks one of these.
  for (const Case& c : cases) {
    Forget();
    t.host.lookOn = c.lookOn;
    for (int i = 0; i < 14; ++i) {
      MJTileRecord& r = game.Hand(3, i);
      r.nUsed = r.nInHand = 1;
      // Code 200 is a tile seen from the back, so a hand already holding it has nothing left to
      // hide and must cause neither redraw nor sound.
      r.nCode = c.faceUp ? 10 + i : 200;
    }
    game.Hand(3, 0).nUsed = game.Hand(3, 0).nInHand = 0;  // no drawn tile: record 0 hides all the same
    LookOnPermissionNotice n{c.chair, c.user, c.permission};
    Bytes rec(LOOKON_PERMISSION_BYTES);
    ASSERT_EQ(WriteLookOnPermission(n, rec.data(), rec.size()), rec.size());
    game.OnLookOnPermission(rec.data(), rec.size());
    for (int i = 0; i < 14; ++i)
      EXPECT_EQ(game.Hand(3, i).nCode, c.hides ? 200 : c.faceUp ? 10 + i : 200) << c.what << " record " << i;
    EXPECT_EQ(game.calls, c.hides ? Calls{"ApplyHandData 3"} : Calls{}) << c.what;
    const auto sound =
        c.hides ? std::vector<std::pair<int, int>>{{SND_DEAL, 5}} : std::vector<std::pair<int, int>>{};
    EXPECT_EQ(t.host.sounds, sound) << c.what;
  }
}

TEST_F(LookOnTest, HidingASeatsTilesLeavesItsMeldsAndOtherRows) {
  for (int i = 0; i < 18; ++i) {
    MJTileRecord& r = game.Hand(2, i);
    r.nUsed = 1;
    r.nInHand = i < 10 ? 1 : 0;  // 10-17: meld tiles
    r.nCode = 50 + i;
  }
  game.Hand(2, 0).nUsed = 0;
  game.HideSeatTiles(2);
  // Hiding goes by nInHand and not by nUsed: record 0 is unused and still becomes 200, while the
  // used meld records 10 to 17 keep codes 60 to 67.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(game.Hand(2, i).nCode, i < 10 ? 200 : 50 + i) << i;
  game.HideSeatTiles(4);  // no such row: nothing
  game.HideSeatTiles(-1);
}

// --- Player state -------------------------------------------------------------------------------

Bytes PlayerState(int chair, int kind, int payer = 0) {
  Bytes out(PLAYER_STATE_BYTES);
  out.resize(WritePlayerState(PlayerStateNotice{chair, kind, payer}, out.data(), out.size()));
  return out;
}

using PlayerStateTest = RoundTable<RoundGame>;

TEST_F(PlayerStateTest, BackAndOfflineWriteTheirLineAndTheSeatLeftFlag) {
  struct Case {
    int kind;
    const char* line;  // empty: nothing
    int leftFlag;
  };
  const Case cases[] = {{1, "<c=255>[系统]<c=4953725>北家重新回到了游戏!\r\n", 0},
                        {2, "<c=255>[系统]<c=4953725>北家断线!\r\n", 1},
                        {7, "<c=255>[系统]<c=4953725>北家断线!\r\n", 1},
                        {3, "", -1},
                        {4, "", -1},
                        {5, "", -1},
                        {6, "", -1},
                        {0, "", -1},
                        {99, "", -1}};
  for (const Case& c : cases) {
    Forget();
    ChatLines().clear();
    // The flag starts opposite to what the notice should make it: 1 for the player who comes back,
    // 0 for one who drops out. For kinds that do nothing it must keep its starting value, which
    // the table writes as -1.
    const int before = c.kind == 1 ? 1 : 0;
    game.SetSeatLeft(1, before);  // chair 3 sits at view position 1
    const Bytes rec = PlayerState(3, c.kind);
    game.OnPlayerLeftOrBack(rec.data(), rec.size());
    EXPECT_EQ(ChatLines(), *c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.kind;
    EXPECT_EQ(game.GetSeatLeft(1), c.leftFlag < 0 ? before : c.leftFlag) << c.kind;
    EXPECT_TRUE(voices.empty()) << c.kind;
    EXPECT_TRUE(t.host.timers.empty()) << c.kind;
  }
  // A chair not at the table: no line, no flag.
  ChatLines().clear();
  const Bytes away = PlayerState(6, 2);
  game.OnPlayerLeftOrBack(away.data(), away.size());
  EXPECT_TRUE(ChatLines().empty());
}

// The sprite of a view position: shown, at the seat's label position, and its canvas's picture.
struct SpriteState {
  bool shown;
  POINT at;
  std::vector<std::uint32_t> pixels;
};

class BonusSilverTest : public RoundTable<RoundGame> {
 protected:
  SpriteState Sprite(int v) {
    // A view without a sprite gives a state that is not shown, at 0,0 and without pixels, so a
    // check fails cleanly instead of following a null pointer.
    Entity* e = game.SeatPopup(v);
    SpriteState s{e && e->IsVisible(), {e ? e->GetX() : 0, e ? e->GetY() : 0}, {}};
    if (std::uint32_t* p = e ? CanvasEntity::GetPixels(*e) : nullptr)
      s.pixels.assign(p, p + static_cast<std::size_t>(e->GetWidth()) * e->GetHeight());
    return s;
  }
  // The canvas pixels of a picture drawn as the sprites draw it.
  std::vector<std::uint32_t> PictureOf(const char* name) {
    // Borrows view 0's own sprite canvas, so the result has the size the sprites are compared at.
    // It overwrites what that sprite shows, so reference pictures have to be taken before the
    // notice is sent.
    Entity* e = game.SeatPopup(0);
    CanvasEntity::Clear(*e);
    ImageFrameRef frame{};
    game.GetImageFrameByName(&frame, name, 0);
    CanvasEntity::DrawImage(*e, 0, 0, frame, frame.width, frame.height, 0.0, 1.0, BLIT_NO_MATTE);
    std::uint32_t* p = CanvasEntity::GetPixels(*e);
    return std::vector<std::uint32_t>(p, p + static_cast<std::size_t>(e->GetWidth()) * e->GetHeight());
  }
};

TEST_F(BonusSilverTest, AllOthersPayingShowsThreeAndTenForThreeSecondsWithTheDealVoice) {
  const std::vector<std::uint32_t> thirty = PictureOf("DTHRITY"), ten = PictureOf("STEN");
  // If the two pictures were equal, the comparisons below could not tell the winner's sprite from
  // a payer's.
  ASSERT_NE(thirty, ten);
  // Hidden again after serving as scratch canvas, so that a visible sprite later on is the
  // notice's doing.
  game.SeatPopup(0)->Hide();
  // Lets the timer really fire while the table runs. The sprites are set to go after 3000 ms:
  // still up after 2900, gone after 2900 + 200 = 3100.
  t.host.realTimers = true;

  const Bytes rec = PlayerState(2, 8, -1);  // chair 2 gains (view position 0)
  game.OnPlayerLeftOrBack(rec.data(), rec.size());

  EXPECT_EQ(ChatLines(),
            std::vector<std::string>{"<c=255>[系统]<c=255>宝银提示:西家 得三梭子,其他各家均输一梭子!\r\n"});
  // The voice comes from the own seat's folder, view 3, although chair 2 at view 0 is the one that
  // gains.
  EXPECT_EQ(voices, std::vector<std::string>{"/voices/3/deal.wav"});
  EXPECT_EQ(t.host.timers, std::vector<std::string>{"set 2009 3000"});
  for (int v = 0; v < 4; ++v) {
    const SpriteState s = Sprite(v);
    const POINT at = game.GetSeatLabelPos(v);
    EXPECT_TRUE(s.shown) << v;
    EXPECT_EQ(s.at.x, at.x) << v;
    EXPECT_EQ(s.at.y, at.y) << v;
    // The gaining seat shows thirty and each of the three payers ten, matching the chat line's
    // three against one apiece.
    EXPECT_EQ(s.pixels, v == 0 ? thirty : ten) << v;
  }
  t.Run(2900);
  EXPECT_TRUE(Sprite(0).shown);
  t.Run(200);
  for (int v = 0; v < 4; ++v) EXPECT_FALSE(Sprite(v).shown) << v;
}

TEST_F(BonusSilverTest, OnePayerShowsTenWonAndTenLostAndAPayerAwayHasNoNameNorSprite) {
  const std::vector<std::uint32_t> won = PictureOf("DTEN"), lost = PictureOf("STEN");
  game.SeatPopup(0)->Hide();
  // Chair 1 (the own seat) gains, chair 3 (view position 1) pays.
  Bytes rec = PlayerState(1, 8, 3);
  game.OnPlayerLeftOrBack(rec.data(), rec.size());
  EXPECT_EQ(ChatLines(),
            std::vector<std::string>{"<c=255>[系统]<c=255>宝银提示:南家 得一梭子,北家 输一梭子!\r\n"});
  EXPECT_EQ(Sprite(3).pixels, won);
  EXPECT_EQ(Sprite(1).pixels, lost);
  EXPECT_TRUE(Sprite(3).shown && Sprite(1).shown);
  EXPECT_FALSE(Sprite(0).shown || Sprite(2).shown);

  // A payer not at the table: its name empty, no sprite for it.
  for (int v = 0; v < 4; ++v) game.SeatPopup(v)->Hide();
  ChatLines().clear();
  rec = PlayerState(2, 8, 5);
  game.OnPlayerLeftOrBack(rec.data(), rec.size());
  // The payer's name is simply left out, which leaves the comma followed directly by the space
  // before 输. The gaining seat's part of the line and its sprite are unaffected.
  EXPECT_EQ(ChatLines(),
            std::vector<std::string>{"<c=255>[系统]<c=255>宝银提示:西家 得一梭子, 输一梭子!\r\n"});
  EXPECT_TRUE(Sprite(0).shown);
  for (int v = 1; v < 4; ++v) EXPECT_FALSE(Sprite(v).shown) << v;
}

// --- Pictures -----------------------------------------------------------------------------------

class RoundPicturesTest : public RoundTable<CQuboGame> {};

// Runs on the plain game, so the steps that the journal's game only writes down are really carried
// out and drawn. The saved frames are for looking at; the checks here cover only a few records and
// flags.
TEST_F(RoundPicturesTest, ARoundsEndAndTheBonusSprites) {
  // A round in play: every seat holds thirteen hidden tiles, the own seat its hand face up.
  data.start[RS_BANKER] = 1;
  data.start[RS_POINTS_PER_FAN] = 10;
  data.start[RS_WALL_START] = 0;
  data.start[RS_WILD_INDICATOR_INDEX] = 60;
  data.start[RS_FRONT_INDEX] = 56;
  game.ShowControl(game.GetStartButton(), 0);
  game.LayoutAllAreas();
  game.LayoutSeatFrames();
  game.SetWallFromGameState();
  game.PaintWall();
  game.DrawInfoPanel();
  const std::vector<int> own = CodeList({5, 14, 23, 32, 41, 50, 59, 0, 1, 76, 77, 108, 124});
  for (int p = 0; p < 3; ++p)
    for (int i = 1; i < 14; ++i) {
      // Records 1 to 13 are filled and record 0 is left alone, so no seat starts with a drawn
      // tile. Views 0 to 2 are the other players; the own row, view 3, is set from real codes
      // below.
      MJTileRecord& r = *game.GetTileRecord(MJ_AREA_HAND, p, i);
      r.nUsed = r.nInHand = 1;
      r.nFace = 2;
      r.nCode = 200;
    }
  game.SetSeatHand(3, own.data());
  for (int p = 0; p < 4; ++p) game.ApplyHandData(p);
  t.Run();

  // Chair 3 (view position 1) wins on chair 2's discard 35.
  RoundEndRecord rec{};
  const std::vector<std::vector<int>> hands = {{3, 4, 7, 42, 43, 44, 80, 81, 89, 109, 116, 123, 131},
                                               {5, 14, 23, 32, 41, 50, 59, 0, 1, 76, 77, 108, 124},
                                               {6, 15, 24, 33, 45, 54, 63, 64, 65, 66, 90, 99, 117},
                                               {2, 11, 20, 37, 46, 55, 60, 69, 78, 87, 96, 105, 130, 35}};
  // The lists are in chair order. Chair 1 keeps the hand it was shown with, and chair 3 alone
  // lists fourteen codes, the last being the winning tile 35.
  for (int c = 0; c < 4; ++c) {
    const std::vector<int> list = CodeList(hands[c]);
    std::copy(list.begin(), list.end(), rec.head + RE_HANDS + 32 * c);
  }
  rec.head[RE_FLAGS] = 0x2000000;
  rec.head[RE_WINNER_MARKS + 3] = 1;
  rec.head[RE_WINNER] = 3;
  rec.head[RE_DISCARDER] = 2;
  rec.head[RE_WIN_TILE] = 35;
  // Room for the head alone is enough, since the zeroed record has a result count of 0 and no
  // entries follow.
  Bytes bytes(ROUND_END_HEAD_BYTES);
  bytes.resize(WriteRoundEnd(rec, bytes.data(), bytes.size()));
  std::memcpy(data.end.data(), rec.head, sizeof rec.head);
  game.OnRoundEnd(bytes.data(), bytes.size());
  EXPECT_EQ(game.IsRoundStarted(), 0);
  t.Run(300);  // the burst half way
  std::string path = t.SaveFrame("mjgame-round-end");
  ASSERT_FALSE(path.empty());
  std::printf("round end written to %s\n", path.c_str());
  // Laid down, a hand has nFace 1 and nInHand 0, where the hidden hands above were set up with 2
  // and 1. Record 1 is checked as a sample of each row.
  for (int p = 0; p < 4; ++p) {
    const MJTileRecord* r = game.GetTileRecord(MJ_AREA_HAND, p, 1);
    EXPECT_EQ(r->nFace, 1) << p;
    EXPECT_EQ(r->nInHand, 0) << p;
  }
  // The flag set above takes 35 out of the winner's fourteen codes and lays it in record 0, apart
  // from the other thirteen.
  EXPECT_EQ(game.GetTileRecord(MJ_AREA_HAND, 1, 0)->nCode, 35);

  // Chair 0 (view position 2) gains bonus silver from all the others.
  const Bytes bonus = PlayerState(0, 8, -1);
  game.OnPlayerLeftOrBack(bonus.data(), bonus.size());
  path = t.SaveFrame("mjgame-bonus-silver");
  ASSERT_FALSE(path.empty());
  std::printf("bonus sprites written to %s\n", path.c_str());
  // Payer -1 means all the others pay, so the gaining seat and the three payers each have a
  // sprite.
  for (int v = 0; v < 4; ++v) EXPECT_TRUE(game.GetSeatPopup(v)->IsVisible()) << v;
}

}  // namespace
