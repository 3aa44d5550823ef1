// The round-result dialog over a table of round ends (drawn, won on a discard, self-drawn, chairs
// out of range), its one window a round, its close road, and the application's portrait lists
// it shows from the build's hall folder.
#include "client/result_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "client/qubo_app.h"
#include "mjgame/mj_table_game.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/display/display_backend.h"
#include "platform/resources/resources.h"
#include "platform/shell/shell.h"
#include "tests/client/dialog_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace {

using clienttest::Pump;

// The application's game as the dialog reaches it: sounds and next-round preparations recorded.
class RecordingGame : public CQuboGame {
 public:
  void PlaySoundRes(int id, int flags) override { sounds.emplace_back(id, flags); }
  void PrepareNextRound() override { ++prepared; }
  std::vector<std::pair<int, int>> sounds;
  int prepared = 0;
};

class ResultApp : public CQuboApp {
 public:
  RecordingGame* GetGame() override { return &game; }
  RecordingGame game;
};

constexpr const char* kNames[] = {"东", "南", "西", "北"};
constexpr int kPortraits[] = {3, 99, 0, 5};  // 99 has no file: icon 151

// A round end as the game options keep it: the head's words and four entries.
struct RoundEnd {
  std::vector<std::int32_t> head = std::vector<std::int32_t>(RESULT_HEAD_WORDS, 0);
  std::uint8_t entries[4][ResultEntry::kBytes] = {};

  RoundEnd() {
    SetNames("自摸|杠开|抢杠|门清|平胡|海底|");
    head[169] = head[170] = -1;
  }
  void SetNames(const std::string& utf8) {
    const std::string gbk = platform::Utf8ToGbk(utf8);
    auto* bytes = reinterpret_cast<std::uint8_t*>(head.data());
    std::memset(bytes + RESULT_NAMES_OFFSET, 0, RESULT_NAMES_BYTES);
    std::memcpy(bytes + RESULT_NAMES_OFFSET, gbk.data(), std::min(gbk.size(), RESULT_NAMES_BYTES));
  }
  void Entry(int chair, int word, std::int32_t value) { std::memcpy(entries[chair] + 4 * word, &value, 4); }
  void Item(int chair, int k, std::int32_t value) { Entry(chair, 3 + k, value); }
  void Scores(std::initializer_list<std::int32_t> points, std::initializer_list<std::int32_t> silver) {
    int i = 0;
    for (std::int32_t p : points) head[static_cast<std::size_t>(72 + i++)] = p;
    i = 0;
    for (std::int32_t s : silver) head[static_cast<std::size_t>(80 + i++)] = s;
  }
};

// Chair 1 wins on chair 3's discard.
RoundEnd DiscardWin() {
  RoundEnd r;
  r.head[166] = 1;
  r.head[169] = 3;
  r.head[170] = 1;
  r.Scores({-5, 20, -5, -10}, {-50, 200, -50, -100});
  r.Item(1, 0, 2);
  r.Item(1, 3, 4);
  r.Item(1, 5, -1);
  r.Entry(1, 35, 20);
  r.Entry(1, 39, 6);  // 宝银
  r.Entry(1, 36, 1);  // 杠银: three words summed
  r.Entry(1, 37, 2);
  r.Entry(1, 38, 3);
  return r;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

class ResultDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clienttest::UseMemoryDisplay();
    platform::SetSystemDirectory(m_dir.Path() + "system/");
    // The install record names a hall program in the build's hall folder, where the portraits are.
    WritePrivateProfileStringA("SYSTEM", "ExePath", (std::string(QUBO_HALL_DIR) + "qubo_hall").c_str(),
                               (platform::GetSystemDirectory() + "kbrt.ini").c_str());
    m_app = std::make_unique<ResultApp>();
    StoreRoom(kPortraits);
    m_app->GetGameData()->GetStartBlock()[11] = 2;  // the banker's chair
    m_app->BuildPortraitImageLists();
  }
  void TearDown() override {
    m_dialog.reset();
    m_app.reset();
    platform::SetSystemDirectory("");
  }
  void StoreRoom(const int (&portraits)[4]) {
    HallRoomData room;
    for (int c = 0; c < 4; ++c) {
      PlayerRecord p;
      p.userId = 101 + c;
      p.chair = c;
      p.userName = PlayerRecord::Gbk(kNames[c]);
      p.portrait = portraits[c];
      room.players.push_back(p);
    }
    const auto bytes = room.Write();
    m_app->StoreRoomData(bytes.data(), bytes.size());
  }
  CResultDlg& Show(const RoundEnd& round) {
    const std::uint8_t* entries[4] = {round.entries[0], round.entries[1], round.entries[2], round.entries[3]};
    m_dialog = std::make_unique<CResultDlg>();
    m_dialog->SetRoundEnd(round.head.data(), entries);
    m_dialog->ShowResult(nullptr);
    Pump();
    return *m_dialog;
  }
  Rows Details() {
    Rows rows;
    CColumnListCtrl& items = m_dialog->GetItemsList();
    for (int i = 0; i < items.GetItemCount(); ++i)
      rows.emplace_back(items.GetItemText(i, 0), items.GetItemText(i, 1));
    return rows;
  }
  std::string Player(int row, int column) { return m_dialog->GetPlayersList().GetItemText(row, column); }
  std::string Text(int id) { return clienttest::ItemText(m_dialog->m_hWnd, id); }
  // A click on a row of the players list, as the pointer gives it.
  void ClickPlayer(int row) {
    CColumnListCtrl& players = m_dialog->GetPlayersList();
    RECT r{};
    ASSERT_TRUE(players.GetItemRect(row, &r, LVIR_BOUNDS));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    players.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    players.SendMessage(WM_LBUTTONUP, 0, at);
    Pump();
  }

  testsupport::TempProgramDir m_dir;
  std::unique_ptr<ResultApp> m_app;
  std::unique_ptr<CResultDlg> m_dialog;
};

TEST_F(ResultDlgTest, AWinOnADiscard) {
  CResultDlg& dialog = Show(DiscardWin());
  ASSERT_TRUE(dialog.IsShown());
  ASSERT_TRUE(IsWindowVisible(dialog.m_hWnd));
  EXPECT_EQ(Player(0, 0), "东");
  EXPECT_EQ(Player(2, 0), "西(庄)");
  EXPECT_EQ(Player(1, 5), "胡");
  EXPECT_EQ(Player(3, 5), "放冲");
  EXPECT_EQ(Player(0, 5), "");
  EXPECT_EQ(Player(1, 1), "6分");
  EXPECT_EQ(Player(1, 2), "6分");
  EXPECT_EQ(Player(1, 3), "20分");
  EXPECT_EQ(Player(1, 4), "200两");
  EXPECT_EQ(Player(3, 3), "-10分");
  EXPECT_EQ(Player(0, 1), "") << "zero values leave their cells empty";
  EXPECT_EQ(Player(0, 2), "");
  // The winner first: the items, the hand value with the fan the items add up to.
  EXPECT_EQ(Details(), (Rows{{"自摸", "2分"}, {"门清", "4番"}, {"海底", "-1分"}, {"牌型分", "20分(4番)"}}));
  EXPECT_EQ(Text(IDC_RESULT_NAME), "南");
  EXPECT_EQ(Text(IDC_RESULT_SCORE), "得：20分");
  EXPECT_EQ(Text(IDC_RESULT_SILVER), "赢：200两");
  EXPECT_EQ(dialog.GetStoredHandValue(), 20);
  EXPECT_EQ(dialog.GetStoredFanTotal(), 4);
  const platform::Surface* s = platform::GetWindowSurface(dialog.m_hWnd);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("result_dialog.png")));
  // The discarder's row shows the winner's values negated; a third player's shows none.
  ClickPlayer(3);
  EXPECT_EQ(Details(), (Rows{{"牌型分", "-20分(4番)"}}));
  EXPECT_EQ(Text(IDC_RESULT_NAME), "北");
  EXPECT_EQ(Text(IDC_RESULT_SCORE), "失：10分");
  EXPECT_EQ(Text(IDC_RESULT_SILVER), "输：100两");
  ClickPlayer(0);
  EXPECT_EQ(Details(), Rows{});
  EXPECT_EQ(Text(IDC_RESULT_NAME), "东");
}

// A drawn round shows no chair's details: the avatar and its texts are not there, and the items
// list runs over the top row as wide as the players list, so no empty grey stands at the top left.
TEST_F(ResultDlgTest, ADrawnRoundLaysTheItemsOverTheTopRow) {
  RoundEnd drawn;
  drawn.head[0] = 2;
  CResultDlg& dialog = Show(drawn);
  for (int id : {IDC_RESULT_AVATAR, IDC_RESULT_NAME, IDC_RESULT_SCORE, IDC_RESULT_SILVER})
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog.m_hWnd, id))) << id;
  const RECT items = clienttest::ItemRect(dialog.m_hWnd, IDC_RESULT_ITEMS);
  const RECT players = clienttest::ItemRect(dialog.m_hWnd, IDC_RESULT_PLAYERS);
  EXPECT_EQ(items.left, players.left);
  EXPECT_EQ(items.right, players.right);
  EXPECT_LT(items.bottom, players.top);
  // The dialog's picture: the list's white reaches the top left corner's neighbourhood.
  const platform::Surface* s = platform::GetWindowSurface(dialog.m_hWnd);
  ASSERT_NE(s, nullptr);
  int white = 0;
  for (int y = items.top + 30; y < items.top + 50; ++y)
    for (int x = items.left + 4; x < items.left + 40; ++x) white += (s->Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(white, 20 * 36 / 2);
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("result_dialog_drawn.png")));
  // A round with a winner keeps the avatar's place.
  m_dialog.reset();
  CResultDlg& won = Show(DiscardWin());
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(won.m_hWnd, IDC_RESULT_NAME)));
  EXPECT_GT(clienttest::ItemRect(won.m_hWnd, IDC_RESULT_ITEMS).left,
            clienttest::ItemRect(won.m_hWnd, IDC_RESULT_PLAYERS).left);
}

// A drawn round's players list shows the values the round end carries (a kong's silver, the
// treasure silver, the points and silver they moved); a zero stays an empty cell, and no chair is
// marked. Each list ends on a row's edge: the players list under its four rows, the items list
// after the whole rows that fit.
TEST_F(ResultDlgTest, ADrawnRoundShowsItsValuesInWholeRows) {
  RoundEnd drawn;
  drawn.head[0] = 2;
  drawn.Entry(0, 39, 3);  // 宝银
  drawn.Entry(1, 36, 2);  // 杠银
  drawn.Scores({3, 2, -1, -4}, {30, 20, -10, -40});
  CResultDlg& dialog = Show(drawn);
  EXPECT_EQ(Player(0, 1), "3分");
  EXPECT_EQ(Player(1, 2), "2分");
  EXPECT_EQ(Player(1, 1), "") << "zero values leave their cells empty";
  EXPECT_EQ(Player(0, 2), "");
  const char* points[4] = {"3分", "2分", "-1分", "-4分"};
  const char* silver[4] = {"30两", "20两", "-10两", "-40两"};
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(Player(row, 3), points[row]) << row;
    EXPECT_EQ(Player(row, 4), silver[row]) << row;
    EXPECT_EQ(Player(row, 5), "") << row;
  }
  // Whole rows: from the first row's top to the client's foot, a whole number of rows.
  auto rowsTall = [](CColumnListCtrl& list) {
    RECT first{}, client{};
    EXPECT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    list.GetClientRect(&client);
    const int rowHeight = RectHeight(first);
    EXPECT_GT(rowHeight, 0);
    EXPECT_EQ((client.bottom - first.top) % std::max(1, rowHeight), 0)
        << "rows from " << first.top << " to " << client.bottom << ", " << rowHeight << " each";
    return (client.bottom - first.top) / std::max(1, rowHeight);
  };
  EXPECT_EQ(rowsTall(dialog.GetPlayersList()), 4);
  EXPECT_GE(rowsTall(dialog.GetItemsList()), 4);
  const platform::Surface* s = platform::GetWindowSurface(dialog.m_hWnd);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("result_dialog_drawn_values.png")));
}

// The other round ends, each with what its players list and first details show.
struct RoundCase {
  const char* name;
  RoundEnd round;
  std::vector<std::string> status;  // column 状态 of rows 0-3
  Rows details;
  const char* shownName;
  std::vector<std::pair<int, Rows>> clicks;
};
void PrintTo(const RoundCase& c, std::ostream* out) { *out << c.name; }

std::vector<RoundCase> RoundCases() {
  std::vector<RoundCase> cases;
  {
    RoundEnd r;
    r.head[0] = 2;    // drawn
    r.head[169] = 1;  // a discarder word is no discarder in a drawn round
    r.Item(0, 3, 5);
    cases.push_back({"drawn", r, {"", "", "", ""}, {{"流局", ""}}, "", {}});
  }
  {
    RoundEnd r;
    r.head[167] = 1;
    r.head[170] = 2;
    r.Item(2, 0, 3);
    r.Item(2, 4, 2);
    r.Entry(2, 35, 16);
    r.Scores({-16, -16, 48, -16}, {0, 0, 0, 0});
    cases.push_back({"self-drawn",
                     r,
                     {"", "", "自摸", ""},
                     {{"自摸", "3分"}, {"平胡", "2番"}, {"牌型分", "16分(2番)"}},
                     "西",
                     {{0, {{"牌型分", "-16分(2番)"}}}, {3, {{"牌型分", "-16分(2番)"}}}}});
  }
  {
    // Chairs outside the table count as none: chair 0's details, nothing read past the four.
    RoundEnd r;
    r.head[166] = 1;
    r.head[169] = 7;
    r.head[170] = 9;
    r.Item(0, 1, 1);
    cases.push_back({"chairs out of range",
                     r,
                     {"", "自摸", "", ""},
                     {{"杠开", "1分"}, {"牌型分", "-0分(0番)"}},
                     "东",
                     {}});
  }
  {
    // Fewer names than items, and names that fill their bytes with no NUL: the item past the
    // names gets an empty name.
    RoundEnd r;
    r.head[165] = 1;
    r.head[169] = 2;
    r.head[170] = 0;
    r.SetNames(std::string("十|") + std::string(RESULT_NAMES_BYTES, 'A'));
    r.Item(0, 0, 1);
    r.Item(0, 17, 2);
    r.Entry(0, 35, 8);
    cases.push_back({"names without NUL",
                     r,
                     {"胡", "", "放冲", ""},
                     {{"十", "1分"}, {"", "2番"}, {"牌型分", "8分(2番)"}},
                     "东",
                     {}});
  }
  return cases;
}

class RoundEndTest : public ResultDlgTest, public ::testing::WithParamInterface<RoundCase> {};

TEST_P(RoundEndTest, PlayersAndDetails) {
  const RoundCase& c = GetParam();
  Show(c.round);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(Player(row, 5), c.status[static_cast<std::size_t>(row)]) << row;
  EXPECT_EQ(Details(), c.details);
  EXPECT_EQ(Text(IDC_RESULT_NAME), c.shownName);
  for (const auto& [row, rows] : c.clicks) {
    ClickPlayer(row);
    EXPECT_EQ(Details(), rows) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, RoundEndTest, ::testing::ValuesIn(RoundCases()));

TEST_F(ResultDlgTest, OneWindowARoundAndTheCloseRoad) {
  CResultDlg& dialog = Show(DiscardWin());
  const HWND first = dialog.m_hWnd;
  dialog.ShowResult(nullptr);
  EXPECT_EQ(dialog.m_hWnd, first) << "a second show while shown does nothing";
  dialog.CloseResult(0);
  EXPECT_EQ(m_app->game.sounds, (std::vector<std::pair<int, int>>{{SND_BAR, 1}}));
  EXPECT_EQ(m_app->game.prepared, 1);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(dialog.IsShown());
  dialog.CloseResult(0);
  EXPECT_EQ(m_app->game.prepared, 1) << "a close while not shown prepares nothing";
  // The next round: a silent close plays nothing.
  dialog.ShowResult(nullptr);
  ASSERT_TRUE(dialog.IsShown());
  dialog.CloseResult(1);
  EXPECT_EQ(m_app->game.sounds.size(), 1u);
  EXPECT_EQ(m_app->game.prepared, 2);
  // "确定" and Esc close as OK does.
  dialog.ShowResult(nullptr);
  EXPECT_EQ(clienttest::ItemText(dialog.m_hWnd, IDOK), "确定");
  platform::PressDialogControl(dialog.m_hWnd, IDOK);
  Pump();
  EXPECT_FALSE(dialog.IsShown());
  EXPECT_EQ(m_app->game.prepared, 3);
  EXPECT_EQ(m_app->game.sounds.size(), 2u);
  dialog.ShowResult(nullptr);
  clienttest::Key(dialog.m_hWnd, VK_ESCAPE);
  Pump();
  EXPECT_FALSE(dialog.IsShown());
  EXPECT_EQ(m_app->game.prepared, 4);
}

// The game reaches the dialog through its host at the round end: the game's copy of the round
// end copied in, the dialog centred by the table view's size in screen coordinates, closed
// through the host too.
TEST_F(ResultDlgTest, TheGameHostShowsAndClosesTheApplicationsDialog) {
  HWND view = CreateWindowEx(0, WC_STATIC, "", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600, nullptr, 0, nullptr,
                             nullptr);
  ASSERT_NE(view, nullptr);
  m_app->SetTableView(view);
  RoundEnd round = DiscardWin();
  std::vector<std::uint8_t> record(RESULT_HEAD_WORDS * 4 + 4 * ResultEntry::kBytes);
  round.head[181] = 4;  // the entries the record holds
  std::memcpy(record.data(), round.head.data(), RESULT_HEAD_WORDS * 4);
  for (int i = 0; i < 4; ++i)
    std::memcpy(record.data() + RESULT_HEAD_WORDS * 4 + i * ResultEntry::kBytes, round.entries[i],
                ResultEntry::kBytes);
  // The round end as the game gets it: the game data keep it, the game copies it and shows it.
  ASSERT_EQ(m_app->GetGameData()->StoreRoundEnd(record.data(), record.size()), 4);
  ASSERT_EQ(GetMJGameHost(), m_app->GetGameHost());
  m_app->game.OnRoundEnd(record.data(), record.size());
  Pump();
  CResultDlg& dialog = *m_app->GetResultDlg();
  ASSERT_TRUE(dialog.IsShown());
  EXPECT_EQ(dialog.HeadWord(170), 1);
  EXPECT_EQ(dialog.GetStoredHandValue(), 20);
  RECT r{};
  GetWindowRect(dialog.m_hWnd, &r);
  EXPECT_EQ(r.left, (800 - RectWidth(r)) / 2);
  EXPECT_EQ(r.top, (600 - RectHeight(r)) / 2);
  // A second round end while it shows keeps the round it shows.
  round.head[170] = 2;
  std::memcpy(record.data(), round.head.data(), RESULT_HEAD_WORDS * 4);
  ASSERT_EQ(m_app->GetGameData()->StoreRoundEnd(record.data(), record.size()), 4);
  m_app->game.OnRoundEnd(record.data(), record.size());
  EXPECT_EQ(dialog.HeadWord(170), 1);
  const std::size_t roundSounds = m_app->game.sounds.size();  // the round end's own
  GetMJGameHost()->CloseResult(1);
  EXPECT_FALSE(dialog.IsShown());
  EXPECT_EQ(m_app->game.prepared, 1);
  EXPECT_EQ(m_app->game.sounds.size(), roundSounds) << "a silent close";
  m_app->SetTableView(nullptr);
  DestroyWindow(view);
}

// The portraits: the file's picture for portrait 3, icon 151 for the missing 99; a second room
// data leaves four pictures, the new table's.
TEST_F(ResultDlgTest, PortraitListsFromTheHallFolder) {
  CImageList& large = m_app->GetPortraitList();
  CImageList& small = m_app->GetSmallPortraitList();
  ASSERT_EQ(large.GetImageCount(), 4);
  ASSERT_EQ(small.GetImageCount(), 4);
  int w = 0, h = 0;
  ImageList_GetIconSize(small, &w, &h);
  EXPECT_EQ(w, 16);
  auto icon =
      static_cast<HICON>(LoadImage(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(151), IMAGE_ICON, 0, 0, 0));
  ASSERT_NE(icon, nullptr);
  auto picture = [&](int i) {
    HICON copy = large.ExtractIcon(i);
    const platform::Surface* s = platform::GetIconSurface(copy);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; s && y < s->Height(); ++y)
      for (int x = 0; x < s->Width(); ++x) pixels.push_back(s->Pixel(x, y));
    DestroyIcon(copy);
    return pixels;
  };
  std::vector<std::uint32_t> iconPixels;
  const platform::Surface* is = platform::GetIconSurface(icon);
  for (int y = 0; y < is->Height(); ++y)
    for (int x = 0; x < is->Width(); ++x) iconPixels.push_back(is->Pixel(x, y));
  DestroyIcon(icon);
  const auto file = picture(0);
  ASSERT_EQ(file.size(), 32u * 32u);
  EXPECT_EQ(file[0] >> 24, 0u) << "the mask colour is clear";
  EXPECT_EQ(file[14 * 32 + 16] >> 24, 255u);
  EXPECT_NE(file, iconPixels);
  EXPECT_EQ(picture(1), iconPixels) << "portrait 99 has no file";
  // The next table: the lists are filled anew.
  StoreRoom({99, 3, 99, 99});
  m_app->BuildPortraitImageLists();
  EXPECT_EQ(large.GetImageCount(), 4);
  EXPECT_EQ(small.GetImageCount(), 4);
  EXPECT_EQ(picture(0), iconPixels);
  EXPECT_EQ(picture(1), file);
}

}  // namespace
