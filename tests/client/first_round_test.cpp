// The first whole round end to end: the client (ClientMain with the hall's command line) at chair
// 1 against the test table, whose three scripted chairs move when the driver releases them. The
// driver moves the fake clock frame by frame, reads the table only on the UI thread and plays the
// own seat with clicks injected into the table view at the places the game's controls give.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "mjgame/qubo_game.h"
#include "mjrules/tiles.h"
#include "net/base/game_notices.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/surface.h"
#include "tests/client/e2e_fixture.h"
#include "tools/test_table.h"
#include "tools/test_table_rounds.h"

namespace {

using namespace e2etest;

class ClientRound : public ClientRun {
 protected:
  void SetUp() override {
    ClientRun::SetUp();
    TableScript script;
    TableScriptError error;
    ASSERT_TRUE(ParseTableScript(kFirstRoundScript, script, error)) << error.line << ": " << error.message;
    m_table = std::make_unique<CTestTable>(*m_server, script);
    m_table->SetEventSink([this](const TableEvent& e) { Note("table: " + e.Line()); });
    platform::SetMessageBoxHandler([this](const platform::MessageBoxCall& call) {
      Note("client: box \"" + call.text + "\"");
      return IDOK;
    });
  }
  void TearDown() override {
    platform::SetMessageBoxHandler(nullptr);
    if (HasFailure()) {
      // The client's own log lines, for what the table did not show.
      for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Game", 0) != 0 || entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path());
        std::string line, all;
        while (std::getline(in, line)) all += "  " + line + "\n";
        ADD_FAILURE() << "the client's log " << name << ":\n" << all;
      }
    }
    m_table.reset();
    ClientRun::TearDown();
  }

  CQuboGame* Game() { return m_app->GetGame(); }
  HWND TableWindow() {
    auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
    CWnd* view = frame ? frame->GetTableView() : nullptr;
    return view ? view->m_hWnd : nullptr;
  }
  // The window as the loop has painted it, as PNG in the test output (on the UI thread).
  void SaveWindow(const std::string& name) {
    if (!m_app || !m_app->m_pMainWnd) return;
    OnUi([&] {
      ::UpdateWindow(m_app->m_pMainWnd->m_hWnd);
      if (const platform::Surface* s = platform::GetWindowSurface(m_app->m_pMainWnd->m_hWnd))
        platform::SaveSurfacePng(*s, testsupport::TestOutputFile(name));
    });
  }
  // Input into the table view on the UI thread.
  bool Inject(const platform::DisplayInput& input) {
    bool taken = false;
    OnUi([&] {
      HWND view = TableWindow();
      taken = view && platform::InjectInput(view, input);
    });
    return taken;
  }
  // A left click at the centre of a control's picture as a person gives it: the mouse comes to
  // rest over it (the table notices what is under the mouse on its hover ticks), then the button
  // goes down and, a frame later, up.
  bool ClickControl(ControlRecord* control) {
    int x = 0, y = 0;
    if (!OnUi([&] {
          if (!control || !control->entity) return;
          x = control->entity->GetX();
          y = control->entity->GetY();
        }))
      return false;
    Note("driver: click at " + std::to_string(x) + "," + std::to_string(y));
    using In = platform::DisplayInput;
    if (!Inject(In::MouseMove(x, y))) return false;
    for (int i = 0; i < 5; ++i) {
      if (!Frame()) return false;
    }
    if (!Inject(In::ButtonDown(1, x, y))) return false;
    m_clock.Advance(FRAME_MS);
    return Inject(In::ButtonUp(1, x, y));
  }
  // The codes of the own concealed hand as the client's records hold them.
  std::vector<int> OwnHandCodes() {
    std::vector<int> codes;
    for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) {
      const MJTileRecord* r = Game()->GetTileRecord(MJ_AREA_HAND, 3, i);
      if (r && r->nUsed && r->nInHand) codes.push_back(r->nCode);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  // The codes the table dealt to the client (its deal notice).
  std::vector<int> DealtCodes() {
    std::vector<int> codes;
    for (const TableEvent& e : m_table->Events()) {
      if (e.kind != TableEvent::Kind::kNotice || e.id != NTF_DEAL_HAND || e.data.size() < 12) continue;
      const int count = Word(e.data, 2);
      for (int i = 0; i < count && 4 * (3 + static_cast<std::size_t>(i)) + 4 <= e.data.size(); ++i)
        codes.push_back(Word(e.data, 3 + static_cast<std::size_t>(i)));
    }
    std::sort(codes.begin(), codes.end());
    return codes;
  }

  std::unique_ptr<CTestTable> m_table;
};

// A table entered before its round shows the start button; its click sends the ready request, the
// table deals after the four ready notices, and once the dice have rolled the own row holds what
// the table dealt to chair 1.
TEST_F(ClientRound, StartDiceAndDeal) {
  std::vector<int> own, dealt;
  const int code = Run(m_server->Port(), [&] {
    ASSERT_TRUE(WaitForRequest(REQ_ENTER_TABLE));
    ASSERT_TRUE(AtTable());
    ControlRecord* start = nullptr;
    ASSERT_TRUE(FramesUntil(
        [&] {
          start = Game()->GetStartButton();
          RECT client{};
          ::GetClientRect(TableWindow(), &client);
          // Shown where the layout put it, inside the view (it waits off the table until then).
          return start && start->entity && start->entity->IsVisible() && start->entity->GetX() > 0 &&
                 start->entity->GetX() < client.right && start->entity->GetY() > 0 &&
                 start->entity->GetY() < client.bottom;
        },
        100))
        << "the start button shows";
    const int before = m_table->RequestsHandled();
    ASSERT_TRUE(ClickControl(start));
    // The table takes the click in its next frames: the button goes, the request is on its way.
    ASSERT_TRUE(FramesUntil([&] { return !start->entity->IsVisible(); }, 100)) << "the click was taken";
    ASSERT_TRUE(m_table->WaitRequestsHandled(before + 1, STEP_MS)) << "the ready request";
    ASSERT_TRUE(m_table->RoundStarted());
    // The dice roll twice, then the deal lays the hands.
    ASSERT_TRUE(FramesUntil([&] { return Game()->IsRoundStarted() && OwnHandCodes().size() == 13; }, 2000))
        << "the deal";
    ASSERT_TRUE(OnUi([&] { own = OwnHandCodes(); }));
    // The deal's waits end in the round's first step: the clock runs on the banker.
    EXPECT_TRUE(FramesUntil([&] { return Game()->IsClockRunning() != 0; }, 2000)) << "the clock";
    dealt = DealtCodes();
    SaveWindow("round_deal.png");
    ::PostMessage(MainWindow(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(dealt.size(), 13u);
  EXPECT_EQ(own, dealt);
}

}  // namespace
