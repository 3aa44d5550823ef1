// The player list in the real main frame with the table's peers: the rows of the table's records,
// the columns in both orders, the own row bold, the scores notices, a looker-on's arrival and
// removal, the clicks, the context menu's points and items, its commands at the test game server,
// the test hall and the chat, and the look-on permission.
#include "client/player_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/frame_panes.h"
#include "client/notification_sink.h"
#include "client/qubo_app.h"
#include "net/base/game_notices.h"
#include "net/client/game_ids.h"
#include "platform/base/byte_reader.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"
#include "platform/controls/popup_menu.h"
#include "platform/thread/sync.h"
#include "platform/window/menu.h"
#include "tests/client/app_test_support.h"
#include "tests/client/pane_frame.h"
#include "tests/client/pane_ready_log.h"
#include "tests/client/table_peers.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/support/test_output.h"

namespace playerstest {

std::int32_t Word(const std::uint8_t* data, std::size_t n, std::size_t i) {
  if (n / 4 <= i) return 0;
  platform::ByteReader r(data + 4 * i, 4);
  return r.I32();
}
// A record's words.
std::vector<std::int32_t> Words(const std::vector<std::uint8_t>& data) {
  std::vector<std::int32_t> words;
  for (std::size_t i = 0; i < data.size() / 4; ++i) words.push_back(Word(data.data(), data.size(), i));
  return words;
}

// The chat pane with the lines its writers send it (UM_CHAT_APPEND, markup kept) and the input
// box's texts (UM_CHAT_SET_INPUT).
class RecordingChat : public CMJGameChatView {
  DECLARE_DYNCREATE(RecordingChat)
 public:
  std::vector<std::string> lines;
  std::string input;

 protected:
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == UM_CHAT_APPEND && wParam) lines.emplace_back(reinterpret_cast<const char*>(wParam));
    if (message == UM_CHAT_SET_INPUT) input = wParam ? reinterpret_cast<const char*>(wParam) : "";
    return CMJGameChatView::OnMessage(message, wParam, lParam, result);
  }
};
IMPLEMENT_DYNCREATE(RecordingChat, CMJGameChatView)

// What the custom drawing did to one sub-item: the bold font selected, the text colour changed.
struct Drawn {
  int row;
  bool bold;
  bool coloured;
};

// The player list with its custom drawing written down.
class RecordingPlayers : public CPlayerView {
  DECLARE_DYNCREATE(RecordingPlayers)
 public:
  std::vector<Drawn> drawn;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
    const bool subItem =
        cd->nmcd.hdr.code == NM_CUSTOMDRAW && cd->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM);
    const COLORREF before = subItem ? cd->clrText : 0;
    const BOOL handled = CPlayerView::OnNotify(wParam, lParam, result);
    if (subItem) {
      HGDIOBJ font = SelectObject(cd->nmcd.hdc, GetStockObject(DEFAULT_GUI_FONT));
      SelectObject(cd->nmcd.hdc, font);
      drawn.push_back({static_cast<int>(cd->nmcd.dwItemSpec),
                       (*result & CDRF_NEWFONT) && font == reinterpret_cast<HGDIOBJ>(GetBoldFont()),
                       cd->clrText != before});
    }
    return handled;
  }
};
IMPLEMENT_DYNCREATE(RecordingPlayers, CPlayerView)

// The frame class the application makes: the main frame or the Mahjong frame class.
const CRuntimeClass* g_frameClass = nullptr;

}  // namespace playerstest

namespace {

using Texts = std::vector<std::string>;

class PlayersApp : public CQuboApp {
 public:
  // The own user only looks on (the menu's call item reads it).
  bool lookOn = false;
  BOOL IsLookOn() const override { return lookOn || CQuboApp::IsLookOn(); }

 protected:
  const CRuntimeClass* GetCommThreadClass() const override {
    return &apptest::CTestCommThread::classCTestCommThread;
  }
  const CRuntimeClass* GetMainFrameClass() const override { return playerstest::g_frameClass; }
};

// The table: 张三[小张] (101) at chair 0, this user 李四[阿四] (102) at chair 1, 王五[老王] and 赵六,
// the looker-on 看客 (201) watching chair 1, 路人 (202) watching chair 3, and a looker-on record
// without a name (203).
constexpr std::int32_t kZhang = 101, kLi = 102, kWang = 103, kZhao = 104, kKan = 201, kLu = 202;

PlayerRecord Person(std::int32_t user, std::int32_t chair, std::int32_t lookOn, const char* name,
                    const char* nick, const char* level, std::int32_t score, std::int32_t silver,
                    std::int32_t portrait) {
  PlayerRecord p = apptest::Player(user, chair, lookOn, name, nick);
  p.levelName = PlayerRecord::Gbk(level);
  p.score = score;
  p.silver = silver;
  p.portrait = portrait;
  return p;
}

// UTF-16 to UTF-8 for the icon menu's item texts.
std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// One item of a tracked icon menu as the user sees it.
struct ShownItem {
  UINT id = 0;
  std::string text;
  bool greyed = false;
  bool isDefault = false;
  bool icon = false;
};

class PlayerViewTest : public ::testing::Test, protected panetest::PaneFramePeers {
 protected:
  void SetUp() override {
    panetest::Choice() = {&m_viewGame, &playerstest::RecordingPlayers::classRecordingPlayers,
                          &playerstest::RecordingChat::classRecordingChat};
    playerstest::g_frameClass = &panetest::CPaneTestFrame::classCPaneTestFrame;
    ASSERT_TRUE(StartPeers());
    // The hall folder: the generated portraits and the user's data file.
    const std::string hall = m_dir.Path() + "hall/";
    std::filesystem::create_directories(hall + "Share/Image");
    std::filesystem::copy(std::string(QUBO_HALL_DIR) + "Share/Image/portrait", hall + "Share/Image/portrait",
                          std::filesystem::copy_options::recursive);
    m_dir.Write("system/kbrt.ini", "[SYSTEM]\r\nExePath=" + hall + "qubo_hall\r\n");
    m_dir.Write("hall/temp/102.dat", "[PLAYER]\r\nKnowColor=1193046\r\n");  // 0x123456
    m_app = std::make_unique<PlayersApp>();
    m_app->Services().sleep = [](DWORD) {};
    ASSERT_TRUE(ConnectApp(*m_app, true));
    GameServerRule ok;
    m_server->SetRule(REQ_LOOKON_PERMIT, ok);
  }
  void TearDown() override {
    platform::SetPopupMenuHook(nullptr);
    if (CWnd* main = m_app->m_pMainWnd; main && IsWindow(main->m_hWnd)) main->DestroyWindow();
    Drain();
    m_app.reset();
    StopPeers();
  }

  HallRoomData Players(std::int32_t roomWord4 = 0) const {
    HallRoomData room = Room(0);
    room.room[4] = roomWord4;
    room.players = {Person(kZhang, 0, 0, "张三", "小张", "雀圣", 1280, 5600, 3),
                    Person(kLi, 1, 0, "李四", "阿四", "雀士", 455, 12000, 7),
                    Person(kWang, 2, 0, "王五", "老王", "高手", 120, 3000, 11),
                    Person(kZhao, 3, 0, "赵六", "", "新手", -40, 900, 14)};
    room.lookers = {Person(kKan, 1, 1, "看客", "", "新手", 0, 100, 1),
                    Person(kLu, 3, 1, "路人", "", "新手", 5, 200, 2), Person(203, 2, 1, "", "", "", 0, 0, 0)};
    return room;
  }
  CMainFrame* MakeFrame(const HallRoomData& room) { return MakeTableFrame(*m_app, room); }
  CMainFrame* MakeFrame() { return MakeFrame(Players()); }
  playerstest::RecordingPlayers* Pane() {
    auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
    return frame ? dynamic_cast<playerstest::RecordingPlayers*>(frame->GetPlayerPane()) : nullptr;
  }
  playerstest::RecordingChat* Chat() {
    auto* frame = dynamic_cast<CGameFrameWnd*>(m_app->m_pMainWnd);
    return frame ? dynamic_cast<playerstest::RecordingChat*>(frame->GetChatView()) : nullptr;
  }
  std::string LastChatLine() {
    playerstest::RecordingChat* chat = Chat();
    return chat && !chat->lines.empty() ? chat->lines.back() : std::string();
  }

  // Each row's texts joined by '|'.
  static Texts Rows(CColumnListCtrl& list) {
    Texts rows;
    const int columns = list.GetHeaderCtrl()->GetItemCount();
    for (int r = 0; r < list.GetItemCount(); ++r) {
      std::string row;
      for (int c = 0; c < columns; ++c) row += (c ? "|" : "") + list.GetItemText(r, c);
      rows.push_back(row);
    }
    return rows;
  }
  static Texts Titles(CColumnListCtrl& list) {
    Texts titles;
    for (int c = 0; c < list.GetHeaderCtrl()->GetItemCount(); ++c)
      titles.push_back(platform::GetHeaderItemText(list.GetHeaderCtrl()->m_hWnd, c));
    return titles;
  }

  // The context menu at a screen point, answered `command` by the hook: the items it showed
  // (none: no menu).
  std::vector<ShownItem> RightClick(POINT at, UINT command = 0) {
    std::vector<ShownItem> shown;
    platform::SetPopupMenuHook([&](const platform::TrackedMenu& menu) {
      for (const platform::TrackedMenuItem& item : menu.items) {
        if (item.flags & MF_SEPARATOR) continue;
        ShownItem s;
        s.id = item.id;
        const auto* record = reinterpret_cast<const IconMenuItem*>(item.data);
        s.text = record ? Utf8(record->text) : item.text;
        s.icon = record && record->imageList && record->imageList->GetImageCount() > 0;
        s.greyed = (item.flags & MF_GRAYED) != 0;
        s.isDefault = item.isDefault;
        shown.push_back(s);
      }
      return command;
    });
    Pane()->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Pane()->GetList().m_hWnd),
                        MAKELPARAM(at.x, at.y));
    platform::SetPopupMenuHook(nullptr);
    Drain();  // the chosen command
    return shown;
  }
  // The screen point at the middle of a row.
  POINT RowPoint(int row) {
    Pane()->GetList().EnsureVisible(row, FALSE);
    CRect r;
    Pane()->GetList().GetItemRect(row, &r, LVIR_BOUNDS);
    POINT p{r.left + 40, (r.top + r.bottom) / 2};
    Pane()->GetList().ClientToScreen(&p);
    return p;
  }
  std::vector<ShownItem> RowMenu(int row, UINT command = 0) { return RightClick(RowPoint(row), command); }
  static const ShownItem* Item(const std::vector<ShownItem>& items, UINT id) {
    for (const ShownItem& i : items)
      if (i.id == id) return &i;
    return nullptr;
  }
  enginetest::RecordingGame m_viewGame;  // declared first: it outlives the frame
  std::unique_ptr<PlayersApp> m_app;
};

// --- Rows and columns ------------------------------------------------------------------------------

TEST_F(PlayerViewTest, TableReadyListsThePlayersInChairOrderThenTheLookersOn) {
  ASSERT_NE(MakeFrame(), nullptr);
  playerstest::RecordingPlayers* pane = Pane();
  ASSERT_NE(pane, nullptr);
  CColumnListCtrl& list = pane->GetList();
  EXPECT_EQ(Titles(list), (Texts{"用户名", "昵称", "级别", "积分", "银子", "旁观对象"}));
  // The record without a name has no row; a looker-on's watched player is the chair's name.
  EXPECT_EQ(Rows(list),
            (Texts{"张三|小张|雀圣|1280|5600|", "李四|阿四|雀士|455|12000|", "王五|老王|高手|120|3000|",
                   "赵六||新手|-40|900|", "看客||新手|0|100|李四", "路人||新手|5|200|赵六"}));
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(list.GetItemData(r),
              static_cast<DWORD_PTR>(std::vector<int>{kZhang, kLi, kWang, kZhao, kKan, kLu}[r]));
    LVITEM item;
    item.mask = LVIF_IMAGE;
    item.iItem = r;
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_EQ(item.iImage, r) << "the image index is the row's position";
  }
  EXPECT_EQ(list.GetImageList(LVSIL_SMALL), m_app->GetPortraitList().m_hImageList);
  EXPECT_EQ(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  EXPECT_EQ(PaneReadyLog(), (Texts{"RecordingChat", "RecordingPlayers", "CAdHistoryView"}));
  // The list fills the pane.
  CRect pr, lr;
  pane->GetClientRect(&pr);
  list.GetWindowRect(&lr);
  EXPECT_EQ(lr.Width(), pr.Width());
  EXPECT_EQ(lr.Height(), pr.Height());
  // The colours of the user's data file's [PLAYER] (defaults when it has none).
  EXPECT_EQ(pane->GetFriendColor(), 0x808040u);
  EXPECT_EQ(pane->GetKnownColor(), 0x123456u);
  EXPECT_EQ(pane->GetUnwelcomeColor(), 0x303030u);

  // The custom drawing: the own row bold, nothing coloured, even for a friend.
  m_app->FindPlayerRecord(kZhang)->friendMark = 1;
  pane->drawn.clear();
  list.Invalidate();
  list.UpdateWindow();
  ASSERT_FALSE(pane->drawn.empty());
  for (const playerstest::Drawn& d : pane->drawn) {
    EXPECT_EQ(d.bold, d.row == 1) << "row " << d.row;
    EXPECT_FALSE(d.coloured) << "row " << d.row;
  }
  EXPECT_FALSE(pane->GetRelationColors());
  // Switched on (nothing in the program does), the friend's row takes the friend colour.
  pane->SetRelationColors(TRUE);
  pane->drawn.clear();
  list.Invalidate();
  list.UpdateWindow();
  ASSERT_FALSE(pane->drawn.empty());
  for (const playerstest::Drawn& d : pane->drawn) EXPECT_EQ(d.coloured, d.row == 0) << "row " << d.row;
}

// The columns' order: silver before level when the room's option word has bit 0x4, and always
// in the Mahjong frame class's pane.
struct ColumnCase {
  const char* name;
  bool mahjongFrame;
  std::int32_t roomWord4;
  bool silverFirst;
};

class PlayerColumnsTest : public PlayerViewTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(PlayerColumnsTest, ColumnsAndMenuOrder) {
  const ColumnCase& c = GetParam();
  if (c.mahjongFrame) {
    playerstest::g_frameClass = &panetest::CMJPaneTestFrame::classCMJPaneTestFrame;
    panetest::Choice().players = nullptr;  // the frame class's own
  }
  m_hall.SendRoomDataOnReady(Players(c.roomWord4));
  ASSERT_EQ(m_app->CreateMainWindow(), 1);
  Drain();
  auto* frame = dynamic_cast<CMJGameFrameWnd*>(m_app->m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  auto* pane = dynamic_cast<CGamePlayerView*>(frame->GetPlayerView());
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->IsKindOf(RUNTIME_CLASS(CMJGamePlayerView)), c.mahjongFrame);
  CColumnListCtrl& list = pane->GetList();
  EXPECT_EQ(Titles(list), c.silverFirst ? (Texts{"用户名", "昵称", "银子", "级别", "积分", "旁观对象"})
                                        : (Texts{"用户名", "昵称", "级别", "积分", "银子", "旁观对象"}));
  EXPECT_EQ(list.GetItemText(2, list.FindColumn("银子")), "3000");
  EXPECT_EQ(list.GetItemText(2, list.FindColumn("级别")), "高手");
  // The menu on row 2 shows the values in the columns' order.
  std::vector<ShownItem> shown;
  platform::SetPopupMenuHook([&](const platform::TrackedMenu& menu) {
    for (const platform::TrackedMenuItem& item : menu.items) {
      const auto* record = reinterpret_cast<const IconMenuItem*>(item.data);
      if (!(item.flags & MF_SEPARATOR) && record) shown.push_back({item.id, Utf8(record->text)});
    }
    return 0u;
  });
  CRect r;
  list.GetItemRect(2, &r, LVIR_BOUNDS);
  POINT at{r.left + 40, (r.top + r.bottom) / 2};
  list.ClientToScreen(&at);
  pane->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), MAKELPARAM(at.x, at.y));
  platform::SetPopupMenuHook(nullptr);
  Texts texts;
  for (const ShownItem& i : shown) texts.push_back(i.text);
  const Texts values = c.silverFirst ? Texts{"银子：3000两", "级别：高手", "积分：120分"}
                                     : Texts{"级别：高手", "积分：120分", "银子：3000两"};
  EXPECT_EQ(texts,
            (Texts{"王五[老王]", "详细信息", values[0], values[1], values[2], "允许看牌", "呼叫玩家"}));
}

INSTANTIATE_TEST_SUITE_P(Orders, PlayerColumnsTest,
                         ::testing::Values(ColumnCase{"RoomBitOff", false, 0x4000, false},
                                           ColumnCase{"RoomBitOn", false, 0x4004, true},
                                           ColumnCase{"MahjongFrame", true, 0, true}),
                         [](const ::testing::TestParamInfo<ColumnCase>& info) { return info.param.name; });

// --- Values ----------------------------------------------------------------------------------------

// A scores notice's entries in reverse row order with one unknown user: each row gets its own
// user's values (the sink has stored them in the records first).
TEST_F(PlayerViewTest, ScoresNoticeWritesEachUsersOwnRow) {
  ASSERT_NE(MakeFrame(), nullptr);
  struct Entry {
    std::int32_t user, score, silver;
    const char* level;
  } const entries[] = {
      {kKan, 9, 99, "雀士"}, {kZhao, 400, 4000, "高手"}, {999, 1, 1, "无名"}, {kZhang, 100, 1000, "新手"}};
  std::vector<std::uint8_t> record(PLAYER_SCORES_HEAD_BYTES + 4 * PLAYER_SCORES_ENTRY_BYTES);
  platform::ByteWriter(record.data(), 4).I32(4);
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint8_t* at = record.data() + PLAYER_SCORES_HEAD_BYTES + PLAYER_SCORES_ENTRY_BYTES * i;
    platform::ByteWriter w(at, 20);
    for (std::int32_t v : {entries[i].user, 0, entries[i].score, entries[i].silver, 3}) w.I32(v);
    platform::WriteGbkField(entries[i].level, reinterpret_cast<char*>(at + 20), PLAYER_SCORES_LEVEL_BYTES);
  }
  m_app->GetEventHandler()->Dispatch(NTF_PLAYER_SCORES, record.data(), record.size());
  EXPECT_EQ(Rows(Pane()->GetList()),
            (Texts{"张三|小张|新手|100|1000|", "李四|阿四|雀士|455|12000|", "王五|老王|高手|120|3000|",
                   "赵六||高手|400|4000|", "看客||雀士|9|99|李四", "路人||新手|5|200|赵六"}));
  // A count beyond the record's entries reads only those there are.
  m_app->FindPlayerRecord(kZhang)->score = 7;
  m_app->FindPlayerRecord(kZhao)->score = 8;
  platform::ByteWriter(record.data(), 4).I32(1000);
  Pane()->RefreshPlayerValues(record.data(), PLAYER_SCORES_HEAD_BYTES + 2 * PLAYER_SCORES_ENTRY_BYTES);
  EXPECT_EQ(Pane()->GetList().GetItemText(3, 3), "8");
  EXPECT_EQ(Pane()->GetList().GetItemText(0, 3), "100") << "entry 3 lies past the length";
  for (std::size_t length : {std::size_t{0}, std::size_t{19}})
    Pane()->RefreshPlayerValues(record.data(), length);
  Pane()->RefreshPlayerValues(nullptr, 500);
}

// The round end: score w72+i + w40+i, silver w80+i + w48+i, word 21 and the level name into the
// record and the user's row; a chair count of 9 runs four times. With chair 2 empty, row 2 is
// chair 3's and takes chair 3's values.
class PlayerRoundEndTest : public PlayerViewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlayerRoundEndTest, WritesTheChairsValuesIntoRecordsAndRows) {
  const bool emptyChair = GetParam();
  HallRoomData room = Players();
  if (emptyChair) {
    room.players[2] = PlayerRecord{};
    room.players[2].chair = 2;
  }
  ASSERT_NE(MakeFrame(room), nullptr);
  RoundEndRecord round{};
  round.head[RE_CHAIR_COUNT] = 9;
  const char* levels[] = {"一段", "二段", "三段", "四段"};
  for (int i = 0; i < 4; ++i) {
    round.head[RE_SCORE_BEFORE + i] = 100 * (i + 1);
    round.head[RE_SCORE_CHANGE + i] = i - 2;
    round.head[RE_SILVER_BEFORE + i] = 1000 * (i + 1);
    round.head[RE_SILVER_CHANGE + i] = -10 * i;
    round.head[RE_TABLE_WORD_21 + i] = 50 + i;
    platform::WriteGbkField(levels[i], reinterpret_cast<char*>(&round.head[RE_LEVEL_NAMES + 4 * i]), 16);
  }
  std::vector<std::uint8_t> bytes(ROUND_END_HEAD_BYTES);
  ASSERT_EQ(WriteRoundEnd(round, bytes.data(), bytes.size()), bytes.size());
  Pane()->UpdateRoundScores(bytes.data(), bytes.size());
  const PlayerRecord* zhao = m_app->FindPlayerRecord(kZhao);
  ASSERT_NE(zhao, nullptr);
  EXPECT_EQ(zhao->score, 401);
  EXPECT_EQ(zhao->silver, 3970);
  EXPECT_EQ(zhao->word21, 53);
  EXPECT_EQ(platform::GbkToUtf8(zhao->levelName), "四段");
  const Texts rows = Rows(Pane()->GetList());
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], "张三|小张|一段|98|1000|");
  EXPECT_EQ(rows[1], "李四|阿四|二段|199|1990|");
  EXPECT_EQ(rows[2], emptyChair ? "赵六||四段|401|3970|" : "王五|老王|三段|300|2980|");
  EXPECT_EQ(rows[3], emptyChair ? "看客||新手|0|100|李四" : "赵六||四段|401|3970|");
  EXPECT_EQ(m_app->GetHallTable().Players()[2].score, emptyChair ? 0 : 300) << "an empty chair stays empty";
  // A short record changes nothing.
  Pane()->UpdateRoundScores(bytes.data(), ROUND_END_HEAD_BYTES - 1);
  EXPECT_EQ(Rows(Pane()->GetList()), rows);
  // A server that sends no level names: the levels stay, the values change.
  for (int i = 0; i < 4; ++i) std::fill_n(&round.head[RE_LEVEL_NAMES + 4 * i], 4, 0);
  round.head[RE_SCORE_CHANGE] = 5;
  ASSERT_EQ(WriteRoundEnd(round, bytes.data(), bytes.size()), bytes.size());
  Pane()->UpdateRoundScores(bytes.data(), bytes.size());
  EXPECT_EQ(Pane()->GetList().GetItemText(0, 2), "一段");
  EXPECT_EQ(Pane()->GetList().GetItemText(0, 3), "105");
  EXPECT_EQ(platform::GbkToUtf8(zhao->levelName), "四段");
}

INSTANTIATE_TEST_SUITE_P(Chairs, PlayerRoundEndTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Chair2Empty" : "FourPlayers";
                         });

// A looker-on from the test hall (kind 4) gets a row and the chat's arrival line; the looker-left
// notice removes him from the list and the permission set and empties his record.
TEST_F(PlayerViewTest, ALookerOnArrivesAndLeaves) {
  ASSERT_NE(MakeFrame(), nullptr);
  PlayerRecord looker = Person(205, 1, 1, "旁人", "小旁", "新手", 3, 30, 0);
  // The hall's send waits for the UI thread's answer: it runs on a thread of its own.
  std::atomic<bool> sent{false}, done{false};
  CThread hall;
  hall.Start([&] {
    sent = m_hall.SendLooker(looker);
    done = true;
  });
  for (int i = 0; i < 1000 && !done; ++i) {
    Drain();
    CEvent(false).Wait(10);
  }
  hall.Join();
  ASSERT_TRUE(sent);
  ASSERT_EQ(Pane()->GetList().GetItemCount(), 7);
  EXPECT_EQ(Rows(Pane()->GetList()).back(), "旁人|小旁|新手|3|30|李四");
  EXPECT_EQ(LastChatLine(), " <c=2906200>旁人[小旁]进入旁观 \n");
  // Allowed to see the own tiles, then gone.
  Pane()->SendMessage(UM_LOOKON_PERMIT, 205, 1);
  ASSERT_TRUE(Pane()->IsLookOnAllowed(205));
  std::vector<std::uint8_t> left(4);
  platform::ByteWriter(left.data(), 4).I32(205);
  m_app->GetEventHandler()->Dispatch(NTF_LOOKER_LEFT, left.data(), left.size());
  EXPECT_EQ(Pane()->FindUserRow(205), -1);
  EXPECT_FALSE(Pane()->IsLookOnAllowed(205));
  EXPECT_EQ(m_app->FindPlayerRecord(205), nullptr) << "the record is emptied";
  EXPECT_EQ(Pane()->GetList().GetItemCount(), 6);
  // A looker-left notice naming a seated player, or nobody here, touches no record and no row.
  const std::string before = Rows(Pane()->GetList()).front();
  for (std::int32_t user : {kLi, 999}) {
    platform::ByteWriter(left.data(), 4).I32(user);
    m_app->GetEventHandler()->Dispatch(NTF_LOOKER_LEFT, left.data(), left.size());
  }
  ASSERT_NE(m_app->FindPlayerRecord(kLi), nullptr) << "the seat keeps its player";
  EXPECT_EQ(m_app->GetChairUserId(1), kLi);
  EXPECT_EQ(m_app->GetChairPlayerName(1), "李四");
  EXPECT_NE(Pane()->FindUserRow(kLi), -1);
  EXPECT_EQ(Pane()->GetList().GetItemCount(), 6);
  EXPECT_EQ(Rows(Pane()->GetList()).front(), before);
  // A record without a row is emptied too.
  PlayerRecord stray = Person(999, 0, 1, "无", "", "", 1, 1, 0);
  Pane()->RemovePlayer(&stray);
  EXPECT_EQ(stray.userId, 0);
  EXPECT_TRUE(stray.userName.empty());
  EXPECT_EQ(Pane()->GetList().GetItemCount(), 6);
}

// --- The context menu ------------------------------------------------------------------------------

// Where a right-click or the keyboard's menu key shows a menu, and what it holds on row 2.
TEST_F(PlayerViewTest, ContextMenuPointsAndTheRowsItems) {
  ASSERT_NE(MakeFrame(), nullptr);
  CColumnListCtrl& list = Pane()->GetList();
  CRect listRect, headerRect;
  list.GetWindowRect(&listRect);
  list.GetHeaderCtrl()->GetWindowRect(&headerRect);
  struct Case {
    const char* name;
    POINT at;
  } const none[] = {
      {"on the header", {headerRect.left + 30, (headerRect.top + headerRect.bottom) / 2}},
      {"the keyboard, nothing selected", {-1, -1}},
  };
  for (const Case& c : none) {
    list.ClearSelection();
    EXPECT_TRUE(RightClick(c.at).empty()) << c.name;
  }
  // Outside the list: the selection is cleared, no menu.
  list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(RightClick({listRect.right + 20, listRect.top + 5}).empty());
  EXPECT_EQ(list.GetSelectedCount(), 0);

  const std::vector<ShownItem> row2 = RowMenu(2);
  ASSERT_EQ(row2.size(), 7u);
  EXPECT_EQ(Pane()->GetMenuRow(), 2);
  EXPECT_EQ(Pane()->GetMenuUser(), kWang);
  EXPECT_EQ(row2[0].text, "王五[老王]");
  EXPECT_TRUE(row2[0].icon) << "the row's portrait";
  EXPECT_EQ(row2[1].text, "详细信息");
  EXPECT_TRUE(row2[1].isDefault);
  EXPECT_EQ(row2[2].text, "级别：高手");
  EXPECT_EQ(row2[3].text, "积分：120分");
  EXPECT_EQ(row2[4].text, "银子：3000两");
  EXPECT_EQ(row2[5].text, "允许看牌");
  EXPECT_TRUE(row2[5].greyed) << "a player is no looker-on";
  EXPECT_EQ(row2[6].text, "呼叫玩家");
  EXPECT_FALSE(row2[6].greyed);

  // From the keyboard with row 3 selected: row 3's menu, at the row's centre.
  list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  const std::vector<ShownItem> keyboard = RightClick({-1, -1});
  ASSERT_FALSE(keyboard.empty());
  EXPECT_EQ(keyboard[0].text, "赵六");
  EXPECT_EQ(Pane()->GetMenuRow(), 3);

  // The call item: greyed on the own row and on a looker-on's row, and everywhere while the own
  // user looks on.
  EXPECT_TRUE(Item(RowMenu(1), ID_PLAYER_CALL)->greyed) << "own row";
  EXPECT_TRUE(Item(RowMenu(4), ID_PLAYER_CALL)->greyed) << "a looker-on";
  m_app->lookOn = true;
  EXPECT_TRUE(Item(RowMenu(0), ID_PLAYER_CALL)->greyed) << "the own user looks on";
  EXPECT_TRUE(Item(RowMenu(4), ID_PLAYER_LOOKON)->greyed) << "the own user does not play";

  // Under the last row: empty list space, no menu (rows taken away until the list has some).
  auto below = [&] {
    CRect last;
    list.GetItemRect(list.GetItemCount() - 1, &last, LVIR_BOUNDS);
    POINT p{last.left + 40, last.bottom + 5};
    list.ClientToScreen(&p);
    return p;
  };
  list.EnsureVisible(0, FALSE);
  while (list.GetItemCount() > 1 && below().y >= listRect.bottom) list.DeleteItem(list.GetItemCount() - 1);
  ASSERT_LT(below().y, listRect.bottom);
  EXPECT_TRUE(RightClick(below()).empty());
}

// The permission item on a looker-on of the own chair: allowed through the server, the chat's
// line, the item's text turned; forbidden again; a failed request changes nothing. A looker-on of
// another chair gets a greyed item that still says allow.
TEST_F(PlayerViewTest, TheLookOnPermissionTurnsWithTheServersAnswer) {
  ASSERT_NE(MakeFrame(), nullptr);
  const ShownItem* item = nullptr;
  std::vector<ShownItem> menu = RowMenu(4);
  ASSERT_NE(item = Item(menu, ID_PLAYER_LOOKON), nullptr);
  EXPECT_EQ(item->text, "允许看客看牌");
  EXPECT_FALSE(item->greyed);
  RowMenu(4, ID_PLAYER_LOOKON);
  GameServerRequest request;
  ASSERT_TRUE(SeenRequest(REQ_LOOKON_PERMIT, &request));
  // The request's record, which the chat's line is written from too.
  EXPECT_EQ(playerstest::Words(request.data), (std::vector<std::int32_t>{kLi, 3, 5, 1, kKan, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(Pane()->IsLookOnAllowed(kKan));
  EXPECT_EQ(LastChatLine(), " <c=2906200>李四允许看客看牌 \r\n");
  menu = RowMenu(4);
  EXPECT_EQ(Item(menu, ID_PLAYER_LOOKON)->text, "禁止看客看牌");
  RowMenu(4, ID_PLAYER_LOOKON);
  ASSERT_TRUE(SeenRequest(REQ_LOOKON_PERMIT, &request));
  EXPECT_EQ(playerstest::Words(request.data), (std::vector<std::int32_t>{kLi, 3, 5, 1, kKan, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(Pane()->IsLookOnAllowed(kKan));
  EXPECT_EQ(LastChatLine(), " <c=2906200>李四禁止看客看牌 \r\n");
  EXPECT_EQ(Item(RowMenu(4), ID_PLAYER_LOOKON)->text, "允许看客看牌");

  // Another chair's looker-on.
  menu = RowMenu(5);
  EXPECT_EQ(Item(menu, ID_PLAYER_LOOKON)->text, "允许路人看牌");
  EXPECT_TRUE(Item(menu, ID_PLAYER_LOOKON)->greyed);

  // The request fails (the connection is gone): neither the set nor the chat change.
  const std::size_t lines = Chat()->lines.size();
  m_app->CloseConnection();
  RowMenu(4, ID_PLAYER_LOOKON);
  EXPECT_FALSE(Pane()->IsLookOnAllowed(kKan));
  EXPECT_EQ(Chat()->lines.size(), lines);
}

// Calling row 0's player, a click and a double click on a row, the label and details commands;
// a command for a user who left meanwhile does nothing.
TEST_F(PlayerViewTest, CallClickDetailsAndCommandsForAUserWhoLeft) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  RowMenu(0, ID_PLAYER_CALL);
  GameServerRequest request;
  ASSERT_TRUE(SeenRequest(REQ_CALL_USER, &request));
  EXPECT_EQ(playerstest::Words(request.data),
            (std::vector<std::int32_t>{kLi, 3, 5, 1, kZhang, 0, 0, 0, 0, 0}));
  EXPECT_EQ(LastChatLine(), " 李四[阿四]呼叫 <c=32768>张三[小张]\n");

  // A click on row 0 puts the name into the chat input; the label command the label.
  CColumnListCtrl& list = Pane()->GetList();
  CRect r;
  list.GetItemRect(0, &r, LVIR_BOUNDS);
  const POINT inRow{r.left + 40, (r.top + r.bottom) / 2};
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inRow.x, inRow.y));
  list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inRow.x, inRow.y));
  EXPECT_EQ(Chat()->input, "张三,");
  RowMenu(2, ID_PLAYER_LABEL);
  EXPECT_EQ(Chat()->input, "王五[老王],");

  // A double click and the details command: the hall is asked to show the user.
  list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(inRow.x, inRow.y));
  list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inRow.x, inRow.y));
  platform::HallMessage shown;
  ASSERT_TRUE(SeenHallMessage(HALL_MSG_SHOW_USER, &shown));
  EXPECT_EQ(static_cast<std::uint32_t>(shown.wParam), WindowId(frame->m_hWnd));
  EXPECT_EQ(shown.lParam, kZhang);
  RowMenu(3, ID_PLAYER_DETAILS);
  ASSERT_TRUE(SeenHallMessage(HALL_MSG_SHOW_USER, &shown));
  EXPECT_EQ(shown.lParam, kZhao);

  // 路人's menu is open when he leaves: its commands do nothing.
  RowMenu(5);
  std::vector<std::uint8_t> left(4);
  platform::ByteWriter(left.data(), 4).I32(kLu);
  m_app->GetEventHandler()->Dispatch(NTF_LOOKER_LEFT, left.data(), left.size());
  Chat()->input.clear();
  const std::size_t lines = Chat()->lines.size();
  for (UINT command : {ID_PLAYER_LABEL, ID_PLAYER_DETAILS, ID_PLAYER_CALL, ID_PLAYER_LOOKON})
    Pane()->SendMessage(WM_COMMAND, command, 0);
  Drain();
  EXPECT_TRUE(Chat()->input.empty());
  EXPECT_EQ(Chat()->lines.size(), lines);
  EXPECT_FALSE(SeenHallMessage(HALL_MSG_SHOW_USER, &shown));
}

// --- Pictures --------------------------------------------------------------------------------------

// The pane in the frame with the application's game and the generated portraits, and the open
// context menu over it (as the user sees it: the menu's window laid on the frame's picture).
class MenuStepper : public CWnd {
 public:
  std::vector<std::function<void()>> steps;
  std::size_t next = 0;
  static constexpr UINT kStep = WM_USER + 77;
  BOOL OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != kStep) return FALSE;
    if (next < steps.size()) steps[next++]();
    if (next < steps.size()) PostMessage(kStep);
    *result = 0;
    return TRUE;
  }
};

TEST_F(PlayerViewTest, ThePaneInTheFrameAndItsOpenMenu) {
  std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, m_dir.File("skins"));
  panetest::Choice().tableGame = nullptr;
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  for (int i = 0; i < 5; ++i) {
    m_clock.Advance(30);
    Drain();
  }
  const platform::Surface* window = platform::GetWindowSurface(frame->m_hWnd);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(platform::SaveSurfacePng(*window, testsupport::TestOutputFile("player_view_frame.png")));
  // Row 0's portrait is drawn in the list: not the list's white.
  CColumnListCtrl& list = Pane()->GetList();
  CRect row0, frameRect;
  list.GetItemRect(0, &row0, LVIR_BOUNDS);
  POINT icon{row0.left + 18, row0.top + 16};
  list.ClientToScreen(&icon);
  frame->GetWindowRect(&frameRect);
  EXPECT_NE(window->Pixel(icon.x - frameRect.left, icon.y - frameRect.top), 0xFFFFFFFFu);

  MenuStepper stepper;
  ASSERT_TRUE(stepper.CreateEx(0, nullptr, "stepper", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
  platform::Surface picture = *window;
  bool saved = false;
  const POINT at = RowPoint(0);
  stepper.steps = {[&] {
    HWND w = platform::GetPopupMenuWindow(0);
    ASSERT_NE(w, nullptr);
    UpdateWindow(w);
    const platform::Surface* menu = platform::GetWindowSurface(w);
    ASSERT_NE(menu, nullptr);
    CRect m;
    GetWindowRect(w, &m);
    for (int y = 0; y < menu->Height(); ++y)
      for (int x = 0; x < menu->Width(); ++x)
        picture.SetPixel(m.left - frameRect.left + x, m.top - frameRect.top + y, menu->Pixel(x, y));
    saved = platform::SaveSurfacePng(picture, testsupport::TestOutputFile("player_view_menu.png"));
    platform::InjectInput(w, platform::DisplayInput::KeyDown(VK_ESCAPE));
  }};
  stepper.PostMessage(MenuStepper::kStep);
  Pane()->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd), MAKELPARAM(at.x, at.y));
  EXPECT_TRUE(saved);
  stepper.DestroyWindow();
}

}  // namespace
