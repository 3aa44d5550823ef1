// The round of scripts/play.d/round.table on the GDI table view (view kind 1) end to end: ClientMain
// with the hall's command line and a plain general table as the application's game, against the
// test table, whose three chairs draw, discard and take what the script says as the driver
// releases them. The own seat plays by its clock under the fake clock (a claim offer passed by the
// view's pass button, as a person leaves it); at each step the client's records are held against
// the server's table, and the window is saved after the deal, at the first claim offer, in the
// round, as the round end laid the hands down and with the round's result.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/game_table_view.h"
#include "client/mj_game_table_view.h"
#include "client/result_dlg.h"
#include "mjgame/mj_game.h"
#include "net/base/game_notices.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/surface.h"
#include "tests/client/e2e_fixture.h"
#include "tools/test_table.h"

namespace {

using namespace e2etest;

constexpr int kOwnView = 3;

// The general table with its records open to the driver. The view lays the table out afresh as
// soon as the round end has been taken, so the hands laid down are kept, and the window captured,
// as the round-end handler leaves them.
class SeenGdiGame : public CMJGame {
 public:
  const MJTileRecord& Hand(int v, int i) const { return m_hand[v][i]; }
  const MJTileRecord& Discard(int v, int i) const { return m_discard[v][i]; }
  const MJTileRecord& OutTile(int v) const { return m_outTile[v]; }
  const MJTileRecord& Wall(int i) const { return m_wall[i]; }
  void OnRoundEnd(const std::uint8_t* data, std::size_t length) override {
    CMJGame::OnRoundEnd(data, length);
    for (int v = 0; v < MJ_SEATS; ++v)
      for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) laidDown[v][i] = m_hand[v][i];
    if (const CMJGameHost* host = GetMJGameHost(); host && host->GetTableViewWindow())
      ::UpdateWindow(host->GetTableViewWindow());
    platform::CaptureScreen(&roundEndScreen);
    ++roundEnds;
  }
  MJTileRecord laidDown[MJ_SEATS][MJ_HAND_ROW_RECORDS] = {};
  platform::Surface roundEndScreen;
  int roundEnds = 0;
};

// What the client shows of one chair, read from its tile records.
struct ShownChair {
  std::vector<int> hand;      // the own row's concealed codes
  int handCount = 0;          // concealed tiles in the row
  std::vector<int> melds;     // the codes of the laid melds
  std::vector<int> discards;  // the discard row in order, then the enlarged latest discard
};

std::string Codes(const std::vector<int>& codes) {
  std::string text = "[";
  for (int code : codes) text += (text.size() > 1 ? " " : "") + std::to_string(code);
  return text + "]";
}

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class GdiRound : public ClientRun {
 protected:
  void SetUp() override {
    ClientRun::SetUp();
    m_gdiGame = &m_game;
    platform::SetMessageBoxHandler([this](const platform::MessageBoxCall& call) {
      Note("client: box \"" + call.text + "\"");
      return IDOK;
    });
    std::ifstream in(QUBO_ROUND_TABLE);
    std::stringstream text;
    text << in.rdbuf();
    TableScript script;
    TableScriptError error;
    ASSERT_TRUE(ParseTableScript(text.str(), script, error)) << error.line << ": " << error.message;
    m_table = std::make_unique<CTestTable>(*m_server, script);
    m_table->SetEventSink([this](const TableEvent& e) { Note("table: " + e.Line()); });
  }
  void TearDown() override {
    platform::SetMessageBoxHandler(nullptr);
    m_table.reset();
    ClientRun::TearDown();
  }

  HWND TableWindow() {
    auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
    CWnd* view = frame ? frame->GetTableView() : nullptr;
    return view ? view->m_hWnd : nullptr;
  }
  // A push button of the GDI view, shown and enabled.
  bool ButtonReady(int id) {
    HWND button = ::GetDlgItem(TableWindow(), id);
    return button && ::IsWindowVisible(button) && ::IsWindowEnabled(button);
  }
  // A left click at the centre of a push button of the view, as the display gives it.
  bool ClickButton(int id) {
    Note("driver: click on button " + std::to_string(id));
    bool taken = false;
    OnUi([&] {
      HWND button = ::GetDlgItem(TableWindow(), id);
      RECT r{};
      if (!button || !::GetClientRect(button, &r)) return;
      const int x = r.right / 2, y = r.bottom / 2;
      taken = platform::InjectInput(button, platform::DisplayInput::MouseMove(x, y)) &&
              platform::InjectInput(button, platform::DisplayInput::ButtonDown(1, x, y)) &&
              platform::InjectInput(button, platform::DisplayInput::ButtonUp(1, x, y));
    });
    return taken && Frame();
  }
  // The chair as the client shows it (on the UI thread).
  ShownChair Shown(int chair) {
    ShownChair shown;
    const int v = m_game.ChairToView(chair);
    if (v < 0 || v >= MJ_SEATS) return shown;
    for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) {
      const MJTileRecord& r = m_game.Hand(v, i);
      if (!r.nUsed) continue;
      if (r.nInHand) {
        ++shown.handCount;
        if (v == kOwnView) shown.hand.push_back(r.nCode);
      } else if (r.nMeld) {
        shown.melds.push_back(r.nCode);
      }
    }
    for (int i = 0; i < MJ_DISCARD_ROW_RECORDS; ++i)
      if (m_game.Discard(v, i).nUsed) shown.discards.push_back(m_game.Discard(v, i).nCode);
    if (m_game.OutTile(v).nUsed) shown.discards.push_back(m_game.OutTile(v).nCode);
    return shown;
  }
  int WallInUse() {
    int used = 0;
    for (int i = 0; i < MJ_WALL_RECORDS; ++i) used += m_game.Wall(i).nUsed != 0;
    return used;
  }
  // The differences between the client's table and the server's now (on the UI thread); empty
  // when they agree: the own concealed tiles, every chair's concealed count, melds and discards,
  // and the wall's tiles left.
  std::string Differences() {
    std::string diff;
    for (int c = 0; c < 4; ++c) {
      const TableChairState server = m_table->ChairState(c);
      const ShownChair client = Shown(c);
      const std::string at = "chair " + std::to_string(c) + ": ";
      if (c == CHAIR && Sorted(client.hand) != Sorted(server.hand)) diff += at + "own tiles\n";
      if (client.handCount != static_cast<int>(server.hand.size()))
        diff += at + std::to_string(client.handCount) + " concealed, not " +
                std::to_string(server.hand.size()) + "\n";
      if (Sorted(client.melds) != Sorted(server.meldTiles)) diff += at + "melds\n";
      if (client.discards != server.discards)
        diff += at + "discards " + Codes(client.discards) + ", not " + Codes(server.discards) + "\n";
    }
    if (WallInUse() != m_table->WallTilesLeft())
      diff +=
          "wall " + std::to_string(WallInUse()) + ", not " + std::to_string(m_table->WallTilesLeft()) + "\n";
    return diff;
  }
  // Waits in real time, the clock standing, until the client's table agrees with the server's
  // (the notices come through the socket and communication threads); false, with the last
  // differences noted, when it does not in time.
  bool TableAgrees(const std::string& moment) {
    CEvent nap;
    std::string diff;
    for (DWORD waited = 0; waited < STEP_MS; waited += 5) {
      if (!OnUi([&] { diff = Differences(); })) return false;
      if (diff.empty()) return true;
      nap.Wait(5);
    }
    ADD_FAILURE() << moment << ": the client's table differs from the server's:\n" << diff;
    return false;
  }
  platform::Surface SaveScreen(const std::string& name) {
    platform::Surface screen = ComposedScreen();
    platform::SaveSurfacePng(screen, testsupport::TestOutputFile(name));
    return screen;
  }

  SeenGdiGame m_game;
  std::unique_ptr<CTestTable> m_table;
};

TEST_F(GdiRound, TheRoundTablePlaysOnTheGdiView) {
  const int code = Run(m_server->Port(), [&] {
    ASSERT_TRUE(WaitForRequest(REQ_ENTER_TABLE));
    ASSERT_TRUE(AtTable());
    bool gdiView = false;
    ASSERT_TRUE(
        OnUi([&] { gdiView = dynamic_cast<CMJGameTableView*>(CWnd::FromHandle(TableWindow())) != nullptr; }));
    ASSERT_TRUE(gdiView) << "a game of view kind 1 gets the GDI view";
    // The start button, then the ready request; the round starts with the dice and the deal,
    // which the client plays in its pauses (the fake clock moves through them).
    ASSERT_TRUE(FramesUntil([&] { return ButtonReady(IDC_TABLE_START); }, 100)) << "the start button";
    const int before = m_table->RequestsHandled();
    ASSERT_TRUE(ClickButton(IDC_TABLE_START));
    ASSERT_TRUE(m_table->WaitRequestsHandled(before + 1, STEP_MS)) << "the ready request";
    ASSERT_TRUE(m_table->RoundStarted());
    ASSERT_TRUE(TableAgrees("the deal"));
    SaveScreen("gdi_round_deal.png");

    // The round: the scripted chairs move until the table waits on the client; the client's table
    // agrees with the server's; the own seat moves by its clock, a claim offer passed.
    bool savedMid = false, savedClaim = false;
    for (int step = 0; step < 300 && !m_table->RoundOver(); ++step) {
      m_table->RunToClientDecision();
      if (m_table->RoundOver()) break;
      ASSERT_TRUE(TableAgrees("step " + std::to_string(step)));
      if (!savedMid && step >= 6) {
        SaveScreen("gdi_round_mid.png");
        savedMid = true;
      }
      // A second of the table's clock at a time until the client's move reached the table; a
      // claim offer (the pass button lit) is passed as a person would.
      const int handled = m_table->RequestsHandled();
      bool moved = false;
      for (int second = 0; second < 40 && !moved; ++second) {
        bool offered = false;
        OnUi([&] { offered = ButtonReady(IDC_TABLE_PASS); });
        if (offered) {
          if (!savedClaim) SaveScreen("gdi_round_claim.png");
          savedClaim = true;
          ASSERT_TRUE(ClickButton(IDC_TABLE_PASS));
        }
        ASSERT_TRUE(Frame(1000));
        moved = m_table->WaitRequestsHandled(handled + 1, 0) || !m_table->WaitingOnClient();
      }
      ASSERT_TRUE(moved) << "the own seat moved by its clock at step " << step;
    }
    ASSERT_TRUE(m_table->RoundOver()) << "the round ends";
    EXPECT_TRUE(savedClaim) << "the own seat was offered a claim";
    // Every hand laid down face up by the round-end handler, its tiles the server's.
    bool ended = false;
    CEvent nap;
    for (DWORD waited = 0; waited < STEP_MS && !ended; waited += 10) {
      OnUi([&] { ended = m_game.roundEnds == 1; });
      if (!ended) nap.Wait(10);
    }
    ASSERT_TRUE(ended) << "the round end taken";
    OnUi([&] {
      for (int c = 0; c < 4; ++c) {
        const int v = m_game.ChairToView(c);
        const TableChairState server = m_table->ChairState(c);
        std::vector<int> faceUp;
        for (const MJTileRecord& r : m_game.laidDown[v])
          if (r.nUsed && r.nFace == 1 && !r.nMeld) faceUp.push_back(r.nCode);
        EXPECT_EQ(Sorted(faceUp), Sorted(server.hand)) << "chair " << c << " laid down face up";
      }
    });
    platform::SaveSurfacePng(m_game.roundEndScreen, testsupport::TestOutputFile("gdi_round_end.png"));
    // The result shown from the round end the game data took: the four players, the winner the
    // table's (none).
    bool shown = false;
    for (DWORD waited = 0; waited < STEP_MS && !shown; waited += 10) {
      OnUi([&] {
        CResultDlg* dlg = m_app->GetResultDlg();
        shown = dlg && dlg->IsShown();
      });
      if (!shown) nap.Wait(10);
    }
    ASSERT_TRUE(shown) << "the result dialog";
    OnUi([&] {
      CResultDlg* dlg = m_app->GetResultDlg();
      EXPECT_EQ(dlg->HeadWord(RE_WINNER), m_table->Winner());
      EXPECT_EQ(dlg->GetPlayersList().GetItemCount(), 4);
    });
    SaveScreen("gdi_round_result.png");
    // Its OK closes it; the start button waits for the next round.
    OnUi([&] { ::SendMessage(m_app->GetResultDlg()->m_hWnd, WM_COMMAND, IDOK, 0); });
    ASSERT_TRUE(
        FramesUntil([&] { return !m_app->GetResultDlg()->IsShown() && ButtonReady(IDC_TABLE_START); }, 10))
        << "the result closed, the start button shown";
    ::PostMessage(MainWindow(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
