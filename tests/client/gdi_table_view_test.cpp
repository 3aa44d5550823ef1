// The GDI-drawn table view with a plain general table as the application's game: the frame's
// choice by view kind, the buttons' places and commands, table entry by role, the seats' name
// plates, the look-on request, the skin's background and the back buffer the skin library holds,
// and the mouse capture of a drag. A recording host stands in for the application's sounds,
// timers and requests; the default skin is written into the program folder.
#include "client/mj_game_table_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/frame_panes.h"
#include "client/main_frame.h"
#include "client/qubo_app.h"
#include "client/seat_voice.h"
#include "engine/core/game_base.h"
#include "mjgame/mj_game.h"
#include "net/client/game_ids.h"
#include "platform/display/display.h"
#include "platform/skin/skin.h"
#include "tests/client/dialog_test_support.h"
#include "tests/client/gdi_view_app.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/support/generated_skins.h"
#include "tests/support/skin_calls.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace {

using Calls = std::vector<std::string>;
constexpr int kWidth = 796, kHeight = 632;

// The general table with the view's calls written down.
class GdiGame : public CMJGame {
 public:
  void SetViewKind(int kind) { m_viewKind = kind; }
  void SetMode(int mode) { m_clock.words[10] = mode; }
  MJTileRecord& Own(int i) { return m_hand[3][i]; }
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }

  void OnStartButton() override { calls.push_back("OnStartButton"); }
  void OnPungButton() override { calls.push_back("OnPungButton"); }
  void OnKongButton() override { calls.push_back("OnKongButton"); }
  void OnChowButton() override { calls.push_back("OnChowButton"); }
  void OnPassButton() override { calls.push_back("OnPassButton"); }
  void OnWinButton() override { calls.push_back("OnWinButton"); }
  void ShowReadyIcon() override { calls.push_back("ShowReadyIcon"); }
  void ResetForNewRound() override { calls.push_back("ResetForNewRound"); }
  void OnViewClosing() override { calls.push_back("OnViewClosing"); }
  void OnTimer(UINT_PTR id) override {
    calls.push_back("OnTimer " + std::to_string(id));
    CMJGame::OnTimer(id);
  }

  Calls calls;
};

using GdiApp = gditest::GdiApp<GdiGame>;
using gditest::RecordingHost;

// The view with its chat lines kept.
class TestGdiView : public CMJGameTableView {
 public:
  Calls chat;

 protected:
  void AppendChat(const std::string& line) override { chat.push_back(line); }
};

// The frame with its panes; the engine view's game is a recording one (the engine is not under
// test here).
enginetest::RecordingGame* g_engineGame = nullptr;
class TestFrame : public CMJGameFrameWnd {
 protected:
  GameBase* GetTableGame() override { return g_engineGame; }
};

class GdiTableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clienttest::UseMemoryDisplay();
    std::string error;
    ASSERT_TRUE(testsupport::LinkDefaultSkin(m_dir.File("skins/skin1"), &error)) << error;
    m_app = std::make_unique<GdiApp>();
    m_host = std::make_unique<RecordingHost>(*m_app);
    m_app->SetTableViewKind(1);
    m_app->SetRole(0, false, false);
    ASSERT_EQ(m_app->GetSkin()->Load(), TRUE);
    testsupport::ClearSkinCallLog();
    ASSERT_TRUE(
        m_parent.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0));
  }
  void TearDown() override {
    if (m_parent.m_hWnd) m_parent.DestroyWindow();  // the view goes with it and deletes itself
    clienttest::Pump();
    m_app->GetSkin()->Unload();
    m_host.reset();
    m_app.reset();
  }
  // The view made as the frame makes it (a pane that then gets its size), its initial update,
  // the skin's background, and table entry when asked.
  TestGdiView* MakeView(bool enterTable = true) {
    auto* v = new TestGdiView;
    EXPECT_TRUE(v->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &m_parent,
                          AFX_IDW_PANE_FIRST, nullptr));
    v->OnInitialUpdate();
    v->OnSkinChanged();
    // The pane lies one pixel beyond its cell on every side.
    v->MoveWindow(1, 1, kWidth - 2, kHeight - 2, TRUE);
    if (enterTable) v->SendMessage(UM_TABLE_READY);
    clienttest::Pump();
    m_view = v;
    return v;
  }
  RECT ChildRect(int id) const {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(m_view->m_hWnd, id), &r);
    RECT view{};
    ::GetWindowRect(m_view->m_hWnd, &view);
    return RECT{r.left - view.left, r.top - view.top, r.right - view.left, r.bottom - view.top};
  }
  bool Visible(int id) const { return ::IsWindowVisible(::GetDlgItem(m_view->m_hWnd, id)) != FALSE; }
  void Paint() {
    m_view->Redraw();
    clienttest::Pump();
  }
  // Pixels of the back buffer inside r whose colour is c.
  int CountColour(const RECT& r, COLORREF c) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += GetPixel(m_view->GetBackBufferDC(), x, y) == c;
    return n;
  }
  // The box of the pixels inside r that are colour c.
  RECT BoxOf(const RECT& r, COLORREF c) const {
    RECT box{1 << 20, 1 << 20, -1, -1};
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (GetPixel(m_view->GetBackBufferDC(), x, y) == c) {
          box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box.right < 0 ? RECT{} : box;
  }
  void Command(int id) {
    m_view->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(::GetDlgItem(m_view->m_hWnd, id)));
  }

  testsupport::TempProgramDir m_dir;
  std::unique_ptr<GdiApp> m_app;
  std::unique_ptr<RecordingHost> m_host;
  CWnd m_parent;
  TestGdiView* m_view = nullptr;
};

TEST_F(GdiTableViewTest, TheFrameBuildsTheViewOfTheGamesKind) {
  enginetest::RecordingGame engineGame;
  g_engineGame = &engineGame;
  RegisterFramePaneTemplates();
  struct Case {
    int kind;
    bool gdi;
  } cases[] = {{1, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    m_app->game.SetViewKind(c.kind);
    auto* frame = new TestFrame;
    ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW));
    CWnd* table = frame->GetTableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(dynamic_cast<CMJGameTableView*>(table) != nullptr, c.gdi);
    EXPECT_EQ(dynamic_cast<CMJGameTableView2*>(table) != nullptr, !c.gdi);
    if (auto* engine = dynamic_cast<CMJGameTableView2*>(table)) {
      EXPECT_EQ(engine->GetAttachedGame(), &engineGame) << "the engine view runs the game";
    }
    EXPECT_EQ(GetMJTableView(dynamic_cast<CGameTableView*>(table))->GetSeatHelper(), m_app->GetSeatHelper());
    if (c.gdi) {
      EXPECT_EQ(GetMJTableView(dynamic_cast<CGameTableView*>(table))->GetGame(), &m_app->game);
    }
    frame->DestroyWindow();
    clienttest::Pump();
  }
  g_engineGame = nullptr;
}

TEST_F(GdiTableViewTest, ButtonsLieInTheirPlacesAndStaticsWriteYellowOverTheTable) {
  MakeView();
  RECT client{};
  m_view->GetClientRect(&client);
  ASSERT_EQ(client.right, kWidth);
  ASSERT_EQ(client.bottom, kHeight);
  EXPECT_EQ(ChildRect(IDC_TABLE_LOOK_ASK), (RECT{0, 608, 70, 632}));
  EXPECT_EQ(ChildRect(IDC_TABLE_START), (RECT{358, 472, 438, 502}));
  EXPECT_EQ(m_app->game.calls.front(), "ShowReadyIcon");
  // The button font on every button; the claim buttons handed to the skin library (37, flag 0).
  const auto fontOf = [this](int id) {
    return reinterpret_cast<HFONT>(::SendMessage(::GetDlgItem(m_view->m_hWnd, id), WM_GETFONT, 0, 0));
  };
  for (int id : {1800, 1801, 1810, 1811, 1812, 1813, 1814})
    EXPECT_EQ(fontOf(id), m_view->GetButtonFont()) << id;
  int owners = 0;
  for (const platform::SkinCall& call : testsupport::SkinCallLog()) owners += call.number == 37;
  EXPECT_EQ(owners, 5);
  EXPECT_EQ(m_view->GetClaimButton(1815), nullptr) << "no extra buttons in these classes";

  CStatic label;
  ASSERT_TRUE(label.Create("庄", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 30), m_view, 999));
  HDC dc = CreateCompatibleDC(nullptr);
  const auto brush = reinterpret_cast<HBRUSH>(m_view->SendMessage(
      WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label.m_hWnd)));
  EXPECT_EQ(brush, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 255, 0));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  const auto editBrush = reinterpret_cast<HBRUSH>(m_view->SendMessage(
      WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label.m_hWnd)));
  EXPECT_NE(editBrush, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))) << "other controls keep the default";
  DeleteDC(dc);
}

TEST_F(GdiTableViewTest, TableEntryShowsEachRoleItsButtonAndTakesARunningRound) {
  struct Case {
    const char* name;
    bool lookOn, running, roundInPlay;
    bool start, lookOnButton, reset;
  } cases[] = {
      {"player before the round", false, false, false, true, false, false},
      {"player back in a running round", false, true, true, false, false, true},
      {"looker-on between rounds", true, false, false, false, true, false},
      {"looker-on in a running round", true, false, true, false, true, true},
      {"running flag without the round word", false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_app->SetRole(0, c.lookOn, c.running);
    m_app->GetGameData()->SetGameState(c.roundInPlay ? 1 : 0);
    m_app->game.calls.clear();
    MakeView();
    EXPECT_EQ(Visible(IDC_TABLE_START), c.start);
    EXPECT_EQ(Visible(IDC_TABLE_LOOK_ASK), c.lookOnButton);
    EXPECT_EQ(std::count(m_app->game.calls.begin(), m_app->game.calls.end(), "ResetForNewRound"),
              c.reset ? 1 : 0);
    m_view->DestroyWindow();
    clienttest::Pump();
  }
}

TEST_F(GdiTableViewTest, NamePlatesLieBesideTheHandAreasWithTheirNamesAndTheBankerMark) {
  MakeView();
  CSeatVoiceSet* seats = m_app->GetSeatHelper();
  RECT plate{};
  RECT area{};
  m_app->game.GetHandAreaRect(3, &area);
  ASSERT_EQ(area, (RECT{98, 558, 698, 628}));
  seats->GetSeatPlateRect(3, &plate);
  EXPECT_EQ(plate, (RECT{273, 534, 523, 558})) << "above the own hand area";
  seats->GetSeatPlateRect(0, &plate);
  EXPECT_EQ(plate, (RECT{59, 151, 83, 401}));
  seats->GetSeatPlateRect(1, &plate);
  EXPECT_EQ(plate, (RECT{273, 53, 523, 77}));
  seats->GetSeatPlateRect(2, &plate);
  EXPECT_EQ(plate, (RECT{713, 151, 737, 401}));

  const char* names[] = {"东家", "南家", "西家", "北家"};
  seats->LoadSeatPlayers([&](int chair, SeatPlayer* out) {
    out->userId = 100 + chair;
    out->name = names[chair];
    return true;
  });
  seats->SetAllReady(0);
  seats->SetReady(0);  // the own chair: view 3
  seats->SetBanker(0, 1);
  seats->SetBanker(1, 1);  // the next chair: view 0
  Paint();
  constexpr COLORREF kYellow = RGB(255, 255, 0), kWhite = RGB(255, 255, 255);
  seats->GetSeatPlateRect(3, &plate);
  EXPECT_GT(CountColour(plate, kYellow), 20) << "the ready own seat's name";
  EXPECT_EQ(CountColour(plate, kWhite), 0);
  const SeatEntry& own = seats->GetSeat(3);
  EXPECT_EQ(own.markX, own.textX - 30);
  EXPECT_EQ(own.markY, plate.top);
  // The mark is frame 3 of "MJ_ZHUANG", its key colour left out.
  HBITMAP mark = seats->GetBankerMark();
  ASSERT_NE(mark, nullptr);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, mark);
  int same = 0, opaque = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const COLORREF m = GetPixel(src, 72 + x, y);
      if (m == RGB(255, 0, 255)) continue;
      ++opaque;
      same += GetPixel(m_view->GetBackBufferDC(), own.markX + x, own.markY + y) == m;
    }
  SelectObject(src, old);
  DeleteDC(src);
  EXPECT_GT(opaque, 100);
  EXPECT_EQ(same, opaque);

  // The side seats' names are white and run along the table's edge.
  for (int view : {0, 2}) {
    SCOPED_TRACE(view);
    seats->GetSeatPlateRect(view, &plate);
    const RECT ink = BoxOf(plate, kWhite);
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left + 8) << "taller than wide";
    EXPECT_EQ(CountColour(plate, kYellow), 0);
  }
  EXPECT_EQ(seats->GetSeat(0).markY, seats->GetSeat(0).textY - 30) << "the left seat's mark above its name";
  seats->GetSeatPlateRect(1, &plate);
  const RECT top = BoxOf(plate, kWhite);
  EXPECT_GT(top.right - top.left, top.bottom - top.top) << "the opposite seat's name lies flat";

  // Three players: the opposite plate is not drawn.
  m_app->SetPlayerCount(3);
  Paint();
  seats->GetSeatPlateRect(1, &plate);
  EXPECT_EQ(CountColour(plate, kWhite), 0);
  m_app->SetPlayerCount(4);
  Paint();
  const platform::Surface* s = platform::GetWindowSurface(m_parent.m_hWnd);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("gdi-table-plates.png")));

  // A seat's redraw puts its plate on the window at once, over the background.
  seats->SetAllReady(1);
  seats->RedrawSeat(1);
  seats->GetSeatPlateRect(1, &plate);
  HDC window = ::GetDC(m_view->m_hWnd);
  int yellow = 0;
  for (int y = plate.top; y < plate.bottom; ++y)
    for (int x = plate.left; x < plate.right; ++x) yellow += GetPixel(window, x, y) == kYellow;
  ::ReleaseDC(m_view->m_hWnd, window);
  EXPECT_GT(yellow, 20);
}

// The game draws its areas into the view's back buffer over the cloth and the plates; its region
// repaints reach the view through the host. A click on the wild indicator shows it enlarged on
// the window until view timer 3, whose tick gives the place back to the wall.
TEST_F(GdiTableViewTest, TheGameDrawsTheTableIntoTheViewAndRepaintsItsRegionsThere) {
  std::int32_t* start = m_app->GetGameData()->GetStartBlock();
  start[33] = 20;  // the wild indicator's wall record
  start[36] = 44;  // its tile
  MakeView();
  EXPECT_EQ(m_host->GetGdiTableWindow(), m_view->m_hWnd);
  GdiGame& game = m_app->game;
  game.SetWallFromGameState();
  for (int v = 0; v < 4; ++v)
    for (int i = 1; i <= 13; ++i) {
      MJTileRecord& r = game.Hand(v, i);
      r.nUsed = 1;
      if (v == 3) r.nCode = 4 * (i - 1);
    }
  game.Own(0).nUsed = 1;
  game.Own(0).nCode = 100;
  game.Own(0).nRaised = 1;
  m_app->GetSeatHelper()->LoadSeatPlayers([](int chair, SeatPlayer* out) {
    out->name = "玩家" + std::to_string(chair + 1);
    return true;
  });
  Paint();
  RECT own{};
  game.GetHandAreaRect(3, &own);
  HBITMAP cloth = m_view->GetStretchedBackground();
  ASSERT_NE(cloth, nullptr);
  // A copy of the cloth to compare with (the view selects the cloth itself while it paints).
  HDC src = CreateCompatibleDC(nullptr);
  HBITMAP copy = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
  HGDIOBJ old = SelectObject(src, copy);
  {
    HDC clothDC = CreateCompatibleDC(nullptr);
    HGDIOBJ clothOld = SelectObject(clothDC, cloth);
    BitBlt(src, 0, 0, kWidth, kHeight, clothDC, 0, 0, SRCCOPY);
    SelectObject(clothDC, clothOld);
    DeleteDC(clothDC);
  }
  auto changed = [&](HDC dc, const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; y += 2)
      for (int x = r.left; x < r.right; x += 2) n += GetPixel(dc, x, y) != GetPixel(src, x, y);
    return n;
  };
  EXPECT_GT(changed(m_view->GetBackBufferDC(), own), 2000) << "the own tiles stand in their area";
  const platform::Surface* s = platform::GetWindowSurface(m_parent.m_hWnd);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("gdi-table-whole.png")));

  // The host paints the view's background for the game's repaints.
  HDC off = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
  HGDIOBJ offOld = SelectObject(off, picture);
  m_host->PaintGdiTableBackground(off);
  EXPECT_EQ(changed(off, RECT{0, 0, kWidth, kHeight}), 0);
  SelectObject(off, offOld);
  DeleteObject(picture);
  DeleteDC(off);

  RECT click{};
  game.GetWallClickRect(&click);
  ASSERT_FALSE(IsRectEmpty(&click));
  HDC window = ::GetDC(m_view->m_hWnd);
  const int before = changed(window, click);
  m_view->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(click.left + 10, click.top + 10));
  EXPECT_EQ(m_host->calls.back(), "timer 3 1000");
  const int lifted = changed(window, click);
  EXPECT_GT(lifted, before + 100) << "the enlarged indicator over the wall";
  s = platform::GetWindowSurface(m_parent.m_hWnd);
  EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("gdi-table-indicator-lifted.png")));
  m_view->SendMessage(WM_TIMER, 3);
  EXPECT_EQ(changed(window, click), before) << "the wall as it was";
  ::ReleaseDC(m_view->m_hWnd, window);
  SelectObject(src, old);
  DeleteObject(copy);
  DeleteDC(src);
}

TEST_F(GdiTableViewTest, EachButtonCallsItsGameOperation) {
  MakeView();
  struct Case {
    int id;
    const char* call;
  } cases[] = {{1800, "OnStartButton"}, {1813, "OnPungButton"}, {1812, "OnKongButton"},
               {1814, "OnChowButton"},  {1811, "OnWinButton"},  {1810, "OnPassButton"}};
  for (const Case& c : cases) {
    m_app->game.calls.clear();
    Command(c.id);
    EXPECT_EQ(m_app->game.calls, Calls{c.call}) << c.id;
  }
  m_app->game.calls.clear();
  Command(1815);
  EXPECT_TRUE(m_app->game.calls.empty());
  // Every timer of the view is the game's.
  m_view->SendMessage(WM_TIMER, 3);
  m_view->SendMessage(WM_TIMER, 10000);
  EXPECT_EQ(m_app->game.calls, (Calls{"OnTimer 3", "OnTimer 10000"}));
}

TEST_F(GdiTableViewTest, TheClaimButtonsLieInARowAboveTheOwnPlateAndLightUpOneByOne) {
  MakeView();
  // 碰 豆 吃 胡 过 from left to right, 20 pixels apart, their right end at the own area's.
  const int ids[] = {1813, 1812, 1814, 1811, 1810};
  RECT previous{};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(ids[i]);
    const RECT r = ChildRect(ids[i]);
    EXPECT_EQ(r.bottom, 558 - 24 - 4) << "above the own seat's plate";
    if (i > 0) {
      EXPECT_EQ(r.left, previous.right + 20);
    }
    previous = r;
  }
  EXPECT_EQ(previous.right, 698);
  m_app->game.EnableOperationButtons(1);
  for (int id : ids) EXPECT_TRUE(Visible(id)) << id;

  CSkinButton* pung = m_view->GetClaimButton(IDC_TABLE_PUNG);
  ASSERT_NE(pung, nullptr);
  EXPECT_FALSE(pung->IsWindowEnabled());
  m_app->game.SetOperationButton(1, 1);
  EXPECT_TRUE(pung->IsWindowEnabled());
  for (int index : {0, 2, 4}) EXPECT_EQ(pung->GetColor(index), RGB(214, 0, 0)) << index;
  EXPECT_FALSE(m_view->GetClaimButton(IDC_TABLE_KONG)->IsWindowEnabled()) << "only 碰";
  Paint();
  const platform::Surface* s = platform::GetWindowSurface(m_parent.m_hWnd);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("gdi-table-buttons.png")));
  m_app->game.SetOperationButton(6, 1);  // no such button: nothing
  m_app->game.ShowAllOperationButtons(0);
  EXPECT_FALSE(pung->IsWindowEnabled());
  EXPECT_NE(pung->GetColor(0), RGB(214, 0, 0));
  // A looker-on never sees them.
  m_app->SetRole(0, true, false);
  m_app->game.EnableOperationButtons(1);
  for (int id : ids) EXPECT_FALSE(Visible(id)) << id;
}

TEST_F(GdiTableViewTest, ALookerOnAsksToSeeTheWatchedHandOnlyWhileItIsHiddenInARunningRound) {
  m_app->SetRole(2, true, false);
  m_app->GetGameData()->SetGameState(1);
  m_app->game.Own(1).nCode = 200;
  MakeView();
  Command(IDC_TABLE_LOOK_ASK);
  EXPECT_EQ(m_host->calls, (Calls{"sound 29010 5", "timer 7 15000", "request 221050"}));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(m_view->m_hWnd, IDC_TABLE_LOOK_ASK)));
  EXPECT_EQ(m_view->chat, Calls{"<c=2906200>请求南风2给我看牌"});
  // The game's view timer 7 gives the request back after its 15 s.
  m_view->SendMessage(WM_TIMER, 7);
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(m_view->m_hWnd, IDC_TABLE_LOOK_ASK)));

  struct Case {
    const char* name;
    bool lookOn;
    int face;
    int state;
  } refused[] = {{"a player", false, 200, 1}, {"the hand shown", true, 5, 1}, {"no round", true, 200, 0}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    m_host->calls.clear();
    m_view->chat.clear();
    m_app->SetRole(2, c.lookOn, false);
    m_app->game.Own(1).nCode = c.face;
    m_app->GetGameData()->SetGameState(c.state);
    Command(IDC_TABLE_LOOK_ASK);
    EXPECT_TRUE(m_host->calls.empty());
    EXPECT_TRUE(m_view->chat.empty());
  }
}

// How many of a skin picture's unkeyed pixels (frame `frame` of `frames`) the window shows at the
// child's place, and how many there are.
std::pair<int, int> PictureShown(const platform::Surface& window, POINT at, const char* name, int frame,
                                 int frames) {
  HBITMAP picture = skinppGetBitmapRes(name);
  if (!picture) return {0, 0};
  const int w = picture->surface.Width() / frames, h = picture->surface.Height();
  int same = 0, all = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t want = picture->surface.Pixel(frame * w + x, y);
      if ((want & 0xFFFFFF) == 0x0000FF) continue;  // the key (pure blue) lets the table through
      ++all;
      same += window.Pixel(at.x + x, at.y + y) == want;
    }
  return {same, all};
}

TEST_F(GdiTableViewTest, TheStartAndClaimButtonsWearTheSkinsButtonPictures) {
  MakeView();
  ASSERT_TRUE(Visible(IDC_TABLE_START));
  m_app->game.EnableOperationButtons(1);
  m_app->game.SetOperationButton(1, 1);  // 碰 offered
  Paint();
  const platform::Surface* s = platform::GetWindowSurface(m_parent.m_hWnd);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("gdi-table-start-and-claims.png")));
  const auto at = [this](int id) {
    const RECT r = ChildRect(id);
    return POINT{r.left, r.top};
  };
  const RECT start = ChildRect(IDC_TABLE_START);
  EXPECT_EQ(start, (RECT{358, 472, 438, 502}));
  auto [same, all] = PictureShown(*s, at(IDC_TABLE_START), "MJ_START", 0, 1);
  EXPECT_GT(all, 2000);
  EXPECT_GT(same, all * 9 / 10) << "the start picture, 开始 and all";
  // The claim buttons take the face's size; 碰 shows the offered face, the others the grey one.
  // Their captions are written over the middle, so most but not all of the face shows.
  struct Case {
    int id;
    int face;
  } cases[] = {{1813, 1}, {1812, 2}, {1814, 2}, {1811, 2}, {1810, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const RECT r = ChildRect(c.id);
    EXPECT_EQ(r.right - r.left, 48);
    EXPECT_EQ(r.bottom - r.top, 30);
    auto [shown, faceAll] = PictureShown(*s, at(c.id), "MJ_BUTTON", c.face, 3);
    EXPECT_GT(faceAll, 1000);
    EXPECT_GT(shown, faceAll * 8 / 10);
    EXPECT_LT(shown, faceAll) << "the caption is written on it";
  }
  // The table shows through the keyed corners: the top-left pixel of the start button is the
  // cloth's, not a grey box's.
  HBITMAP cloth = m_view->GetStretchedBackground();
  ASSERT_NE(cloth, nullptr);
  EXPECT_EQ(s->Pixel(start.left, start.top), cloth->surface.Pixel(start.left, start.top));
}

TEST_F(GdiTableViewTest, TheSkinsTableClothIsStretchedOverThePaneElseItsColourFillsIt) {
  MakeView(false);
  Paint();
  HBITMAP stretched = m_view->GetStretchedBackground();
  ASSERT_NE(stretched, nullptr) << "the default skin has a table cloth";
  EXPECT_EQ(stretched->surface.Width(), kWidth);
  EXPECT_EQ(stretched->surface.Height(), kHeight);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, stretched);
  for (POINT p : {POINT{5, 5}, POINT{400, 300}, POINT{790, 620}})
    EXPECT_EQ(GetPixel(m_view->GetBackBufferDC(), p.x, p.y), GetPixel(src, p.x, p.y));
  SelectObject(src, old);
  DeleteDC(src);
  const platform::Surface* s = platform::GetWindowSurface(m_parent.m_hWnd);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("gdi-table-cloth.png")));

  // No skin: no cloth, and no colour from the skin either.
  m_app->GetSkin()->Unload();
  m_view->OnSkinChanged();
  Paint();
  EXPECT_EQ(m_view->GetStretchedBackground(), nullptr);
  EXPECT_EQ(m_view->GetBackgroundColor(), COLORREF{0x4000});
  EXPECT_EQ(GetPixel(m_view->GetBackBufferDC(), 400, 300), COLORREF{0x4000});
}

// The skin library keeps the back buffer as the window's background: it is handed a null DC
// before a resize frees the buffer and before the view goes.
TEST_F(GdiTableViewTest, TheSkinLibraryLetsGoOfTheBackBufferBeforeItIsFreed) {
  MakeView(false);
  Paint();
  auto handed = [] {
    std::vector<std::string> out;
    for (const platform::SkinCall& call : testsupport::SkinCallLog())
      if (call.name == "skinppSetBackgroundDC") out.push_back(call.args);
    testsupport::ClearSkinCallLog();
    return out;
  };
  std::vector<std::string> calls = handed();
  ASSERT_FALSE(calls.empty());
  const std::string first = calls.back();
  m_view->MoveWindow(1, 1, kWidth - 102, kHeight - 2, TRUE);
  Paint();
  calls = handed();
  ASSERT_GE(calls.size(), 2u);
  const std::string nullArgs = calls.front();
  EXPECT_NE(nullArgs, first) << "a null DC first";
  EXPECT_NE(calls[1], nullArgs) << "then the new buffer";
  m_view->DestroyWindow();
  calls = handed();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], nullArgs) << "and a null DC before the view goes";
}

TEST_F(GdiTableViewTest, TheRightButtonComingUpAlwaysEndsTheMouseCapture) {
  MakeView();
  struct Case {
    const char* name;
    bool lookOn;
    int mode;
  } cases[] = {{"a claim choice open", false, 3}, {"a looker-on", true, 0}, {"no mode", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_app->SetRole(0, c.lookOn, false);
    m_app->game.SetMode(c.mode);
    ::SetCapture(m_view->m_hWnd);
    m_view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(400, 600));
    EXPECT_EQ(::GetCapture(), nullptr);
  }
}

}  // namespace
