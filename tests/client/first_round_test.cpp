// The first whole round end to end: the client (ClientMain with the hall's command line) at chair
// 1 against the test table, whose three scripted chairs move when the driver releases them. The
// driver moves the fake clock frame by frame, reads the table only on the UI thread and plays the
// own seat with clicks injected into the table view at the places the game's controls and tile
// records give. At each moment of the round the client's records are held against the server's
// table, the requests against their records and the window, as the loop painted it, is saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/result_dlg.h"
#include "mjgame/qubo_game.h"
#include "mjrules/tiles.h"
#include "net/base/game_notices.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/surface.h"
#include "tests/client/e2e_fixture.h"
#include "tests/support/sound_record.h"
#include "tools/test_table.h"
#include "tools/test_table_rounds.h"

namespace {

using namespace e2etest;

// The sounds of the round that the tests follow.
constexpr int SND_ROUND_END = 29106;
// The operation buttons by number.
enum { kPung = 1, kKong = 2, kChow = 3, kWin = 4, kPass = 5 };
// The own chair's view position and the clock's hand position pointing at it.
constexpr int kOwnView = 3;

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The words of a request record.
std::vector<std::int32_t> Words(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int32_t> words(bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = Word(bytes, i);
  return words;
}

// The mean brightness (0-255) of a rectangle of a picture.
double Brightness(const platform::Surface& s, const RECT& r) {
  double sum = 0;
  int n = 0;
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, s.Height()); ++y) {
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, s.Width()); ++x) {
      const std::uint32_t p = s.Pixel(x, y);
      sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      ++n;
    }
  }
  return n ? sum / (3.0 * n) : 0;
}

// What the client shows of one chair, read from its tile records.
struct ShownChair {
  std::vector<int> hand;      // the concealed tiles' codes (own row), else how many
  int handCount = 0;          // concealed tiles in the row
  std::vector<int> melds;     // the codes of the laid melds
  std::vector<int> discards;  // the discard row in order, then the enlarged latest discard
};

class ClientRound : public ClientRun {
 protected:
  void SetUp() override {
    ClientRun::SetUp();
    // The seats' voices of the build's program folder, so the voices play as in the program.
    std::filesystem::create_directory_symlink(std::filesystem::path(QUBO_SKINS_DIR).parent_path() / "sound",
                                              m_dir.File("sound"));
    platform::SetMessageBoxHandler([this](const platform::MessageBoxCall& call) {
      Note("client: box \"" + call.text + "\"");
      return IDOK;
    });
  }
  // The table of a round script (the test's first step).
  void UseScript(const char* text) {
    TableScript script;
    TableScriptError error;
    ASSERT_TRUE(ParseTableScript(text, script, error)) << error.line << ": " << error.message;
    m_table = std::make_unique<CTestTable>(*m_server, script);
    m_table->SetEventSink([this](const TableEvent& e) { Note("table: " + e.Line()); });
  }
  void TearDown() override {
    platform::SetMessageBoxHandler(nullptr);
    if (HasFailure()) {
      // The client's own log lines, for what the table did not show, and the last frame.
      for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Game", 0) != 0 || entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path());
        std::string line, all;
        while (std::getline(in, line)) all += "  " + line + "\n";
        ADD_FAILURE() << "the client's log " << name << ":\n" << all;
      }
      if (!m_lastFrame.Empty()) {
        const std::string name =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_last_frame.png";
        platform::SaveSurfacePng(m_lastFrame, testsupport::TestOutputFile(name));
        ADD_FAILURE() << "the last frame: " << name;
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
  // The screen as the loop paints it a few frames on (the main window and the dialogs over it), kept
  // as the last frame and, with a name, written as PNG to the test output (on the UI thread).
  platform::Surface SaveScreen(const std::string& name = "") {
    platform::Surface screen = ComposedScreen();
    m_lastFrame = screen;
    if (!name.empty()) platform::SaveSurfacePng(screen, testsupport::TestOutputFile(name));
    return screen;
  }
  // A rectangle of the table view (client coordinates) on the screen.
  RECT OnScreen(RECT r) {
    OnUi([&] {
      POINT origin{0, 0};
      ::ClientToScreen(TableWindow(), &origin);
      OffsetRect(&r, origin.x, origin.y);
    });
    return r;
  }
  static RECT EntityRect(const Entity* e) {
    return e ? RECT{e->GetLeft(), e->GetTop(), e->GetRight(), e->GetBottom()} : RECT{};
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
  // A left click at a place of the table view as a person gives it: the mouse comes to rest over
  // it (the table notices what is under the mouse on its hover ticks), then the button goes down
  // and, a frame later, up.
  bool ClickAt(int x, int y) {
    Note("driver: click at " + std::to_string(x) + "," + std::to_string(y));
    using In = platform::DisplayInput;
    if (!Inject(In::MouseMove(x, y))) return false;
    for (int i = 0; i < 5; ++i) {
      if (!Frame()) return false;
    }
    if (!Inject(In::ButtonDown(1, x, y))) return false;
    m_clock.Advance(FRAME_MS);
    return Inject(In::ButtonUp(1, x, y)) && Frame();
  }
  // A click at the centre of a control's picture.
  bool ClickControl(ControlRecord* control) {
    int x = 0, y = 0;
    if (!OnUi([&] {
          if (!control || !control->entity) return;
          x = control->entity->GetX();
          y = control->entity->GetY();
        }))
      return false;
    return ClickAt(x, y);
  }
  // A click on the own concealed tile of a kind (suit x 10 + rank), at its picture's centre; the
  // tile's code, or -1 when the row holds none.
  int ClickOwnTile(int kind) {
    int code = -1, x = 0, y = 0;
    OnUi([&] {
      for (int i = 0; i < MJ_HAND_ROW_RECORDS && code < 0; ++i) {
        const MJTileRecord* r = Game()->GetTileRecord(MJ_AREA_HAND, kOwnView, i);
        if (!r || !r->nUsed || !r->nInHand || KindOf(r->nCode) != kind) continue;
        const TileEntityBinding* b = Game()->GetBinding(r->nObject);
        if (!b || !b->entity) continue;
        code = r->nCode;
        x = b->entity->GetX();
        y = b->entity->GetY();
      }
    });
    if (code < 0 || !ClickAt(x, y)) return -1;
    return code;
  }
  int KindOf(int code) { return Game()->TileSuit(code) * 10 + Game()->TileRank(code); }

  // Operation button n shown lit (on the UI thread).
  bool ButtonLit(int n) {
    ControlRecord* c = Game()->GetOperationButton(n);
    return c && c->entity && c->entity->IsVisible() && c->entity->GetBlend() > 0.5;
  }
  // The numbers of the lit operation buttons (LitNow on the UI thread).
  std::string LitNow() {
    std::string lit;
    for (int n = kPung; n <= kPass; ++n)
      if (ButtonLit(n)) lit += std::to_string(n);
    return lit;
  }
  std::string LitButtons() {
    std::string lit;
    OnUi([&] { lit = LitNow(); });
    return lit;
  }
  // The mean brightness of operation button n in a picture of the screen.
  double ButtonBrightness(const platform::Surface& screen, int n) {
    RECT r{};
    OnUi([&] {
      ControlRecord* c = Game()->GetOperationButton(n);
      r = EntityRect(c ? c->entity : nullptr);
    });
    return Brightness(screen, OnScreen(r));
  }

  // The chair as the client shows it (on the UI thread).
  ShownChair Shown(int chair) {
    ShownChair shown;
    CQuboGame* game = Game();
    const int v = game->ChairToView(chair);
    for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) {
      const MJTileRecord* r = game->GetTileRecord(MJ_AREA_HAND, v, i);
      if (!r || !r->nUsed) continue;
      if (r->nInHand) {
        ++shown.handCount;
        if (v == kOwnView) shown.hand.push_back(r->nCode);
      } else if (r->nMeld) {
        shown.melds.push_back(r->nCode);
      }
    }
    for (int i = 0; i < MJ_DISCARD_ROW_RECORDS; ++i) {
      const MJTileRecord* r = game->GetTileRecord(MJ_AREA_DISCARD, v, i);
      if (r && r->nUsed) shown.discards.push_back(r->nCode);
    }
    const MJTileRecord* out = game->GetTileRecord(MJ_AREA_OUT_TILE, v, 0);
    if (out && out->nUsed) shown.discards.push_back(out->nCode);
    return shown;
  }
  // Every tile of the own row shown by an entity at rest (none still flying in).
  bool OwnRowShown() {
    const Entity* flying = Game()->GetFlyingTile();
    if (flying && flying->IsVisible()) return false;
    for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) {
      const MJTileRecord* r = Game()->GetTileRecord(MJ_AREA_HAND, kOwnView, i);
      if (!r || !r->nUsed) continue;
      const TileEntityBinding* b = Game()->GetBinding(r->nObject);
      if (!b || !b->entity || !b->entity->IsVisible()) return false;
    }
    return true;
  }
  int WallRecordsInUse() {
    int used = 0;
    for (int i = 0; i < MJ_WALL_RECORDS; ++i) {
      const MJTileRecord* r = Game()->GetTileRecord(MJ_AREA_WALL, 0, i);
      if (r && r->nUsed) ++used;
    }
    return used;
  }
  // The client's table against the server's at one moment: the own row holds the server's tiles
  // of the own chair, every chair's concealed count, melds and discards match, the wall records in
  // use are the tiles not yet taken and the clock points at the chair to act.
  void ExpectTableMatches(const std::string& moment, int chairToAct) {
    SCOPED_TRACE(moment);
    std::array<ShownChair, 4> shown;
    int wall = 0, pointTo = -1, expectedPoint = -1;
    ASSERT_TRUE(OnUi([&] {
      for (int c = 0; c < 4; ++c) shown[static_cast<std::size_t>(c)] = Shown(c);
      wall = WallRecordsInUse();
      pointTo = Game()->TC_GetPointTo();
      expectedPoint = 2 * Game()->ChairToView(chairToAct);
    }));
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE("chair " + std::to_string(c));
      const TableChairState server = m_table->ChairState(c);
      const ShownChair& client = shown[static_cast<std::size_t>(c)];
      if (c == CHAIR) {
        EXPECT_EQ(Sorted(client.hand), Sorted(server.hand));
      }
      EXPECT_EQ(client.handCount, static_cast<int>(server.hand.size()));
      EXPECT_EQ(Sorted(client.melds), Sorted(server.meldTiles));
      EXPECT_EQ(client.discards, server.discards);
    }
    EXPECT_EQ(wall, m_table->WallTilesLeft());
    EXPECT_EQ(pointTo, expectedPoint);
  }
  // Frames until the clock's hand stands at the chair (it turns there in steps).
  bool ClockAt(int chair) {
    return FramesUntil([&] { return Game()->TC_GetPointTo() == 2 * Game()->ChairToView(chair); }, 200);
  }

  // The requests the server has seen, all of them in order (keep-alives left out).
  std::vector<GameServerRequest> TakeRequests() {
    GameServerRequest request;
    for (const GameServerRequest& r : m_requests)
      if (r.code != REQ_KEEPALIVE) m_seenRequests.push_back(r);
    m_requests.clear();
    while (m_server->WaitRequest(request, 0)) {
      Note("server: request " + std::to_string(request.code));
      if (request.code != REQ_KEEPALIVE) m_seenRequests.push_back(request);
    }
    return m_seenRequests;
  }
  // The latest request of an id the server has seen; false without one.
  bool LastRequest(std::int32_t id, GameServerRequest& out) {
    bool found = false;
    for (const GameServerRequest& r : TakeRequests())
      if (r.code == id) {
        out = r;
        found = true;
      }
    return found;
  }
  // The words of the client's latest request of an id, with its size and the own head checked;
  // empty (and a failure) without one or with another size.
  std::vector<std::int32_t> OwnRequestWords(std::int32_t id, std::size_t size) {
    GameServerRequest r;
    if (!LastRequest(id, r)) {
      ADD_FAILURE() << "no request " << id;
      return {};
    }
    if (r.data.size() != size) {
      ADD_FAILURE() << "request " << id << " of " << r.data.size() << " bytes, not " << size;
      return {};
    }
    std::vector<std::int32_t> w = Words(r.data);
    ExpectOwnHead(w);
    return w;
  }
  // Words 4-7 of the own discard and draw: 0, then the table, chair and user again.
  static void ExpectTurnHead(const std::vector<std::int32_t>& w) {
    EXPECT_EQ(w[4], 0);
    EXPECT_EQ(w[5], TABLE);
    EXPECT_EQ(w[6], CHAIR);
    EXPECT_EQ(w[7], USER);
  }
  // The answer the table gave to the client's latest request of an id (-1 without one).
  int AnswerTo(std::int32_t id) {
    int code = -1;
    for (const TableEvent& e : m_table->Events())
      if (e.kind == TableEvent::Kind::kRequest && e.id == id) code = e.answered ? e.code : 0;
    return code;
  }
  // The data of the table's latest notice of an id.
  std::vector<std::uint8_t> LastNotice(std::int32_t id) {
    std::vector<std::uint8_t> data;
    for (const TableEvent& e : m_table->Events())
      if (e.kind == TableEvent::Kind::kNotice && e.id == id) data = e.data;
    return data;
  }
  // Words 0-3 of a request: the own head {user, room, table, chair}.
  static void ExpectOwnHead(const std::vector<std::int32_t>& w) {
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(w[0], USER);
    EXPECT_EQ(w[1], 3);
    EXPECT_EQ(w[2], TABLE);
    EXPECT_EQ(w[3], CHAIR);
  }

  // The start button clicked, the ready request, the dice and the deal up to the clock on the
  // banker: the own row then holds what the table dealt.
  void StartAndDeal() {
    StartRound();
    if (HasFatalFailure()) return;
    DealShown();
  }
  // The dice and the deal up to the clock on the banker: the own row holds what the table dealt.
  void DealShown() {
    ASSERT_TRUE(FramesUntil([&] { return Game()->IsClockRunning() != 0; }, 2000)) << "the clock";
    std::vector<int> own;
    ASSERT_TRUE(OnUi([&] { own = OwnHandCodes(); }));
    const std::vector<int> dealt = DealtCodes();
    EXPECT_EQ(dealt.size(), 13u);
    EXPECT_EQ(own, dealt);
  }
  // The start button clicked, the ready request and the round's start with the own hand dealt; the
  // table's clock has not moved since, so the dice are still rolling.
  void StartRound() {
    ASSERT_TRUE(WaitForRequest(REQ_ENTER_TABLE));
    ASSERT_TRUE(AtTable());
    ReadyByTheStartButton();
  }
  // The start button, once shown at its place, clicked: the ready request and the start of the
  // table's next round with the own hand dealt.
  void ReadyByTheStartButton() {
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
    const int before = m_table->RequestsHandled(), rounds = m_table->Rounds();
    ASSERT_TRUE(ClickControl(start));
    // The table takes the click in its next frames: the button goes, the request is on its way.
    ASSERT_TRUE(FramesUntil([&] { return !start->entity->IsVisible(); }, 100)) << "the click was taken";
    ASSERT_TRUE(m_table->WaitRequestsHandled(before + 1, STEP_MS)) << "the ready request";
    ASSERT_EQ(m_table->Rounds(), rounds + 1) << "the ready dealt a round";
    // The round starts and the own hand is dealt; the dice roll twice, then the deal lays the
    // hands.
    ASSERT_TRUE(Delivered([&] { return Game()->IsRoundStarted() && OwnHandCodes().size() == 13; }))
        << "the deal";
    GameServerRequest ready;
    ASSERT_TRUE(LastRequest(REQ_READY, ready));
    ExpectOwnHead(Words(ready.data));
  }
  // The codes of the own concealed hand as the client's records hold them.
  std::vector<int> OwnHandCodes() {
    std::vector<int> codes;
    for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) {
      const MJTileRecord* r = Game()->GetTileRecord(MJ_AREA_HAND, kOwnView, i);
      if (r && r->nUsed && r->nInHand) codes.push_back(r->nCode);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  // The codes the table dealt to the client (its deal notice).
  std::vector<int> DealtCodes() {
    std::vector<int> codes;
    const std::vector<std::uint8_t> deal = LastNotice(NTF_DEAL_HAND);
    if (deal.size() < 12) return codes;
    const int count = Word(deal, 2);
    for (int i = 0; i < count && 4 * (3 + static_cast<std::size_t>(i)) + 4 <= deal.size(); ++i)
      codes.push_back(Word(deal, 3 + static_cast<std::size_t>(i)));
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  // The voice folder of a view position, as the game plays from it.
  std::string VoiceFolder(int view) {
    std::string folder;
    OnUi([&] { Game()->GetSoundFolder(folder, view); });
    return folder;
  }
  // Whether `wanted` comes in `heard` in its order (other sounds between allowed).
  static bool InOrder(const std::vector<std::string>& heard, const std::vector<std::string>& wanted) {
    std::size_t at = 0;
    for (const std::string& h : heard)
      if (at < wanted.size() && h == wanted[at]) ++at;
    return at == wanted.size();
  }
  static std::string Joined(const std::vector<std::string>& v) {
    std::string all;
    for (const std::string& s : v) all += "\n  " + s;
    return all;
  }

  // Waits in real time, the clock standing, until `done` holds on the UI thread: the table's
  // notices reach the client through its socket and communication threads, and frames of the fake
  // clock must not run ahead of them (a fast build would spend a whole wait's frames first).
  bool Delivered(const std::function<bool()>& done, DWORD bound_ms = STEP_MS) {
    CEvent nap;
    for (DWORD waited = 0; waited < bound_ms; waited += 5) {
      bool met = false;
      // The UI thread may be busy with the notices for as long as the bound allows.
      if (!OnUi([&] { met = done(); }, bound_ms)) return false;
      if (met) return true;
      nap.Wait(5);
    }
    Note("driver: the client did not take the table's notices in time");
    return false;
  }
  // Frames until the table's round is over and the client shows its result, the round flag clear.
  bool RoundEndShown() {
    return Delivered([&] {
      CResultDlg* dlg = m_app->GetResultDlg();
      return m_table->RoundOver() && !Game()->IsRoundStarted() && dlg && dlg->IsShown();
    });
  }
  // The banker's first discard released and the own pung offer shown (pung and pass lit); the
  // discarded tile.
  int BankerDiscardOffered() {
    if (m_table->Release(1) != 1 || !Delivered([&] { return ButtonLit(kPung); })) return -1;
    EXPECT_EQ(LitButtons(), "15") << "pung and pass lit, the others dark";
    return Word(LastNotice(NTF_DISCARD), 21);
  }
  // The own discard of a tile as the server saw it: 108 bytes, the own head, the table, chair and
  // user again, the machine id, one own tile.
  void ExpectOwnDiscardRequest(int tile) {
    const std::vector<std::int32_t> w = OwnRequestWords(REQ_DISCARD, 108);
    ASSERT_FALSE(w.empty());
    ExpectTurnHead(w);
    EXPECT_NE(w[8] & 0xFF, 0) << "the machine id";
    EXPECT_EQ(w[20], 1);
    EXPECT_EQ(w[25], 1);
    EXPECT_EQ(w[26], tile);
  }
  // Every chair's hand laid down face up at the round end, as the round-end record lists it (words
  // 212 on, 32 codes a chair).
  void ExpectHandsLaidDown(const std::vector<std::uint8_t>& end) {
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE("chair " + std::to_string(c));
      std::vector<int> listed, shown;
      for (std::size_t i = 0; i < 32; ++i) {
        const int code = Word(end, 212 + 32 * static_cast<std::size_t>(c) + i);
        if (code < 0) break;
        listed.push_back(code);
      }
      // The winner's row holds the winning tile apart, whether or not the record lists it.
      const int winTile = Word(end, 171);
      if (Word(end, 165 + static_cast<std::size_t>(c)) > 0 &&
          std::find(listed.begin(), listed.end(), winTile) == listed.end())
        listed.push_back(winTile);
      bool faceUp = true;
      ASSERT_TRUE(OnUi([&] {
        const int v = Game()->ChairToView(c);
        for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) {
          const MJTileRecord* r = Game()->GetTileRecord(MJ_AREA_HAND, v, i);
          if (!r || !r->nUsed || r->nMeld) continue;  // laid down: no longer "in the hand"
          shown.push_back(r->nCode);
          faceUp = faceUp && r->nFace == 1;
        }
      }));
      EXPECT_EQ(Sorted(shown), Sorted(listed));
      EXPECT_TRUE(faceUp);
    }
  }

  // The result dialog as shown: rows of {name, score change, silver change, mark}.
  struct ResultRow {
    std::string name, score, silver, mark;
  };
  std::vector<ResultRow> ResultRows() {
    std::vector<ResultRow> rows;
    OnUi([&] {
      CResultDlg* dlg = m_app->GetResultDlg();
      if (!dlg || !dlg->IsShown()) return;
      CColumnListCtrl& list = dlg->GetPlayersList();
      for (int i = 0; i < list.GetItemCount(); ++i)
        rows.push_back(
            {list.GetItemText(i, 0), list.GetItemText(i, 3), list.GetItemText(i, 4), list.GetItemText(i, 5)});
    });
    return rows;
  }
  // The round end's rows as the dialog must show them: each chair's name (the banker marked), its
  // score and silver changes (words 72 and 80 on) and the winner's and the discarder's marks.
  void ExpectResultShows(const std::vector<std::uint8_t>& end, int banker, const char* winnerMark,
                         int discarder) {
    const std::vector<ResultRow> rows = ResultRows();
    ASSERT_EQ(rows.size(), 4u) << "the result dialog shows";
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE("chair " + std::to_string(c));
      const ResultRow& row = rows[static_cast<std::size_t>(c)];
      std::string name;
      OnUi([&] { name = m_app->GetChairPlayerName(c); });
      EXPECT_FALSE(name.empty());
      EXPECT_EQ(row.name, name + (c == banker ? "(庄)" : ""));
      const int score = Word(end, 72 + static_cast<std::size_t>(c)),
                silver = Word(end, 80 + static_cast<std::size_t>(c));
      EXPECT_EQ(row.score, score ? std::to_string(score) + "分" : "");
      EXPECT_EQ(row.silver, silver ? std::to_string(silver) + "两" : "");
      const bool winner = Word(end, 165 + static_cast<std::size_t>(c)) > 0;
      EXPECT_EQ(row.mark, winner ? winnerMark : c == discarder ? "放冲" : "");
    }
  }

  std::unique_ptr<CTestTable> m_table;
  std::vector<GameServerRequest> m_seenRequests;
  platform::Surface m_lastFrame;
};

// The whole first round: the start, the banker's discard of the 9 that the own seat pungs by the
// button, the own discard by a click on the tile, chair 3's pung of it, chair 3's and chair 2's
// turns, the own clock running out into the draw that completes the hand, the win button and the
// round end with the result dialog, then the close box.
TEST_F(ClientRound, PungDiscardAndWinOnTheDraw) {
  UseScript(kFirstRoundScript);
  testsupport::SoundRecord sounds;
  std::vector<std::uint8_t> end;
  const int code = Run(m_server->Port(), [&] {
    StartAndDeal();
    if (HasFatalFailure()) return;
    SaveScreen("round_deal.png");
    ExpectTableMatches("the deal", 2);

    // 1. The banker discards the 9: the own seat may pung it or pass; the clock turns to it.
    const int nine = BankerDiscardOffered();
    ASSERT_GE(nine, 0) << "the pung offer";
    ASSERT_TRUE(ClockAt(CHAIR));
    ExpectTableMatches("the pung offer", CHAIR);
    {
      const platform::Surface s = SaveScreen("round_claim.png");
      const double pung = ButtonBrightness(s, kPung), pass = ButtonBrightness(s, kPass);
      for (int n : {kKong, kChow, kWin}) {
        EXPECT_GT(pung, ButtonBrightness(s, n) + 10) << "button " << n;
        EXPECT_GT(pass, ButtonBrightness(s, n) + 10) << "button " << n;
      }
    }

    // 2. The pung button: the claim (229010, no reply) and the pung (229025, answered 10) with
    // the offered tile and the own two 9s; the pung is laid in the own row, the buttons go dark.
    ASSERT_TRUE(ClickControl(Game()->GetOperationButton(kPung)));
    ASSERT_TRUE(FramesUntil([&] { return AnswerTo(REQ_PUNG) >= 0 && Shown(CHAIR).melds.size() == 3; }, 200))
        << "the pung";
    EXPECT_EQ(AnswerTo(REQ_PUNG), RC_OK);
    EXPECT_EQ(LitButtons(), "");
    for (std::int32_t id : {REQ_CLAIM_PUNG, REQ_PUNG}) {
      SCOPED_TRACE(id);
      const std::vector<std::int32_t> w = OwnRequestWords(id, 64);
      ASSERT_FALSE(w.empty());
      EXPECT_EQ(w[4], 2);  // the tile's owner
      EXPECT_EQ(w[5], nine);
      EXPECT_EQ(KindOf(w[6]), 9);
      EXPECT_EQ(KindOf(w[7]), 9);
      EXPECT_NE(w[6], w[7]);
      EXPECT_EQ(w[8], -1);
      for (std::size_t i = 9; i < 16; ++i) EXPECT_EQ(w[i], 0) << "word " << i;
    }
    ExpectTableMatches("the own pung", CHAIR);
    {
      // The own turn's time from the pung on (the script's turn seconds), not the claim's.
      int countdown = -1;
      ASSERT_TRUE(OnUi([&] { countdown = Game()->GetCountdown(); }));
      EXPECT_EQ(countdown, 15);
    }
    SaveScreen("round_pung.png");

    // 3. The red dragon discarded by a click on it: 221080 with the tile, shown enlarged.
    const int dragon = ClickOwnTile(35);
    ASSERT_GE(dragon, 0) << "the own row holds the red dragon";
    ASSERT_TRUE(FramesUntil(
        [&] {
          const MJTileRecord* out = Game()->GetTileRecord(MJ_AREA_OUT_TILE, kOwnView, 0);
          return AnswerTo(REQ_DISCARD) == RC_OK && out && out->nUsed && out->nCode == dragon;
        },
        200))
        << "the own discard";
    ExpectOwnDiscardRequest(dragon);
    ASSERT_TRUE(ClockAt(0));
    ExpectTableMatches("the own discard", 0);
    SaveScreen("round_discard.png");

    // 4. Chair 3 pungs the dragon (announced, then laid at view 1); the own enlarged discard goes.
    ASSERT_EQ(m_table->Release(1), 1);
    ASSERT_TRUE(Delivered([&] { return Shown(3).melds.size() == 3 && Shown(CHAIR).discards.empty(); }))
        << "chair 3's pung";
    ASSERT_TRUE(ClockAt(3));
    ExpectTableMatches("chair 3's pung", 3);
    SaveScreen("round_chair3_pung.png");

    // 5. Chair 3 discards, chair 2 draws and discards: then the own turn, whose clock runs out.
    ASSERT_EQ(m_table->RunToClientDecision(), 3);
    ASSERT_TRUE(Delivered([&] { return Shown(2).discards.size() == 1 && Shown(3).discards.size() == 1; }))
        << "chair 3's and chair 2's discards";
    // The clock of the own turn runs out: the client draws the east wind, which completes its
    // hand, and the win button lights.
    ASSERT_TRUE(FramesUntil([&] { return ButtonLit(kWin); }, 1500)) << "the own draw and the win offer";
    EXPECT_EQ(AnswerTo(REQ_DRAW), RC_OK);
    int east = -1;
    {
      const std::vector<std::int32_t> w = OwnRequestWords(REQ_DRAW, 96);
      ASSERT_FALSE(w.empty());
      ExpectTurnHead(w);
      ASSERT_TRUE(OnUi([&] { east = Game()->GetTileRecord(MJ_AREA_HAND, kOwnView, 0)->nCode; }));
      EXPECT_EQ(KindOf(east), 31);
    }
    EXPECT_EQ(LitButtons(), "4");
    ExpectTableMatches("the own draw", CHAIR);
    // The drawn tile lands at the row's end.
    ASSERT_TRUE(FramesUntil([&] { return OwnRowShown(); }, 200)) << "the drawn tile shown";
    {
      const platform::Surface s = SaveScreen("round_win_offer.png");
      const double win = ButtonBrightness(s, kWin);
      for (int n : {kPung, kKong, kChow, kPass})
        EXPECT_GT(win, ButtonBrightness(s, n) + 10) << "button " << n;
    }

    // 6. The win button: 229080 of kind 2 on the own drawn tile; the round ends.
    ASSERT_TRUE(ClickControl(Game()->GetOperationButton(kWin)));
    ASSERT_TRUE(RoundEndShown()) << "the round end and its result";
    {
      const std::vector<std::int32_t> w = OwnRequestWords(REQ_WIN, 48);
      ASSERT_FALSE(w.empty());
      EXPECT_EQ(w[4], CHAIR);
      EXPECT_EQ(w[5], east);
      EXPECT_EQ(w[6], 2);
      for (std::size_t i = 7; i < 12; ++i) EXPECT_EQ(w[i], 0) << "word " << i;
    }
    EXPECT_EQ(AnswerTo(REQ_WIN), RC_OK);
    EXPECT_EQ(m_table->Winner(), CHAIR);
    end = LastNotice(NTF_ROUND_END);
    ASSERT_GE(end.size(), 1652u);
    EXPECT_EQ(LitButtons(), "");
    ExpectResultShows(end, 2, "自摸", -1);
    ExpectHandsLaidDown(end);
    {
      // The dialog stands over the table, on its own light face.
      RECT dialog{};
      OnUi([&] { ::GetWindowRect(m_app->GetResultDlg()->m_hWnd, &dialog); });
      const platform::Surface s = SaveScreen("round_result.png");
      EXPECT_GT(RectWidth(dialog), 100);
      EXPECT_GT(Brightness(s, dialog), Brightness(s, OnScreen(RECT{150, 200, 200, 250})) + 30);
    }

    // The order of the own requests over the whole round.
    std::vector<std::int32_t> order;
    for (const GameServerRequest& r : TakeRequests())
      if (r.code >= REQ_GAME_FIRST || r.code == REQ_READY) order.push_back(r.code);
    EXPECT_EQ(order, (std::vector<std::int32_t>{REQ_READY, REQ_CLAIM_PUNG, REQ_PUNG, REQ_DISCARD, REQ_DRAW,
                                                REQ_WIN}));

    const std::string own = VoiceFolder(kOwnView), opposite = VoiceFolder(1);
    // The deal's sound comes with the deal notice, while the dice still roll; a won round's end
    // record carries its winner count in word 175, which asks for no round-end sound.
    const std::vector<std::string> asked = sounds.Asked();
    EXPECT_TRUE(InOrder(asked, {"29102", "29101", "29103", own + "peng0.wav", opposite + "peng1.wav",
                                own + "hu0.wav", own + "zimo.wav"}))
        << "asked:" << Joined(asked);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), std::to_string(SND_ROUND_END)), 0);
    // The close box with the result still open.
    ::PostMessage(MainWindow(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(code, 0);
  // The result dialog went with the frame that owns it: nothing of it is left for the program's
  // end, when the display is gone.
  EXPECT_EQ(m_app->GetResultDlg()->m_hWnd, nullptr);
}

// The own seat passes the banker's 9 by the button (229005: the buttons go dark and the turn comes
// to the own seat), its clock runs out into the draw, its red dragon goes by a click and chair 3
// wins on it: the round end names chair 3 as the winner on chair 1's discard, the winner's voice
// speaks from view 1 and the result dialog shows the own loss.
TEST_F(ClientRound, PassThenChairThreeWinsOnTheOwnDiscard) {
  UseScript(kPassRoundScript);
  testsupport::SoundRecord sounds;
  const int code = Run(m_server->Port(), [&] {
    StartAndDeal();
    if (HasFatalFailure()) return;
    const int nine = BankerDiscardOffered();
    ASSERT_GE(nine, 0) << "the pung offer";

    // 1. The pass button: 229005 with the offered tile and its owner; every button goes dark.
    ASSERT_TRUE(ClickControl(Game()->GetOperationButton(kPass)));
    ASSERT_TRUE(FramesUntil([&] { return AnswerTo(REQ_PASS) >= 0 && LitNow().empty(); }, 200)) << "the pass";
    {
      const std::vector<std::int32_t> w = OwnRequestWords(REQ_PASS, 40);
      ASSERT_FALSE(w.empty());
      EXPECT_EQ(w[4], 2);
      EXPECT_EQ(w[5], nine);
    }
    EXPECT_TRUE(m_table->WaitingOnClient()) << "the turn came to the own seat";
    ExpectTableMatches("the pass", CHAIR);
    SaveScreen("round_pass.png");

    // 2. The own clock runs out into the draw; the dragon goes by a click.
    ASSERT_TRUE(FramesUntil(
        [&] { return AnswerTo(REQ_DRAW) == RC_OK && OwnRowShown() && OwnHandCodes().size() == 14; }, 1500))
        << "the own draw";
    ExpectTableMatches("the own draw", CHAIR);
    const int dragon = ClickOwnTile(35);
    ASSERT_GE(dragon, 0);
    ASSERT_TRUE(FramesUntil([&] { return AnswerTo(REQ_DISCARD) == RC_OK; }, 200)) << "the own discard";
    ExpectOwnDiscardRequest(dragon);
    ASSERT_TRUE(ClockAt(0));
    ExpectTableMatches("the own discard", 0);

    // 3. Chair 3 wins on it: the round end, the result dialog with the own loss.
    ASSERT_EQ(m_table->Release(1), 1);
    ASSERT_TRUE(RoundEndShown()) << "the round end and its result";
    const std::vector<std::uint8_t> end = LastNotice(NTF_ROUND_END);
    ASSERT_GE(end.size(), 1652u);
    EXPECT_EQ(Word(end, 170), 3);
    EXPECT_EQ(Word(end, 169), CHAIR);
    EXPECT_EQ(Word(end, 171), dragon);
    EXPECT_LT(Word(end, 72 + CHAIR), 0) << "the own seat pays";
    EXPECT_EQ(LitButtons(), "");
    ExpectResultShows(end, 2, "胡", CHAIR);
    ExpectHandsLaidDown(end);
    SaveScreen("round_loss.png");

    std::vector<std::int32_t> order;
    for (const GameServerRequest& r : TakeRequests())
      if (r.code >= REQ_GAME_FIRST || r.code == REQ_READY) order.push_back(r.code);
    EXPECT_EQ(order, (std::vector<std::int32_t>{REQ_READY, REQ_PASS, REQ_DRAW, REQ_DISCARD}));
    const std::vector<std::string> asked = sounds.Asked();
    EXPECT_TRUE(InOrder(asked, {"29103", VoiceFolder(1) + "hu1.wav"})) << "asked:" << Joined(asked);
    ::PostMessage(MainWindow(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(code, 0);
}

// The banker discards while the client's dice still roll: the client ends its opening at once,
// and the pung offer and the clock on the own seat stay when the opening's time is over (its last
// step once put the clock back on the banker and cleared the offer, and the client then played for
// the banker). The pass then moves the turn to the own seat, whose clock runs out into its draw.
TEST_F(ClientRound, TheBankersDiscardDuringTheDiceStaysOfferedAfterTheDeal) {
  // A claim window longer than the opening, so the offer still stands when the opening would end.
  const std::string script = std::string(kPassRoundScript) + "claim-seconds 15\n";
  UseScript(script.c_str());
  const int code = Run(m_server->Port(), [&] {
    StartRound();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Game()->IsClockRunning(), 0) << "the opening still plays";
    const int nine = BankerDiscardOffered();
    ASSERT_GE(nine, 0) << "the pung offer";
    ASSERT_TRUE(ClockAt(CHAIR));
    ExpectTableMatches("the offer during the dice", CHAIR);
    // Seven seconds on, past the opening's own end.
    for (int i = 0; i < 7000 / static_cast<int>(FRAME_MS); ++i) ASSERT_TRUE(Frame());
    EXPECT_EQ(LitButtons(), "15") << "pung and pass still lit";
    EXPECT_TRUE(ClockAt(CHAIR));
    ExpectTableMatches("the offer after the opening's time", CHAIR);
    SaveScreen("round_offer_during_dice.png");

    ASSERT_TRUE(ClickControl(Game()->GetOperationButton(kPass)));
    ASSERT_TRUE(FramesUntil([&] { return AnswerTo(REQ_PASS) >= 0 && LitNow().empty(); }, 200)) << "the pass";
    ASSERT_TRUE(FramesUntil([&] { return AnswerTo(REQ_DRAW) == RC_OK && OwnHandCodes().size() == 14; }, 1500))
        << "the own draw";
    ExpectTableMatches("the own draw", CHAIR);
    // Every request was the own seat's: none played for the banker.
    for (const GameServerRequest& r : TakeRequests()) {
      if (r.code < REQ_GAME_FIRST) continue;
      const std::vector<std::int32_t> w = Words(r.data);
      ASSERT_GE(w.size(), 4u);
      EXPECT_EQ(w[3], CHAIR) << "request " << r.code;
    }
    ::PostMessage(MainWindow(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(code, 0);
}

// A broken server first: as the client enters the table it is sent 300 garbled notices (every
// kind, chairs off the table, tiles of no kind, counts past their lists, a round's start and end
// among them), which it takes without harm; the result of the garbled round end is closed, and on
// the same connection the first round then plays as a sane server deals it, to the own win.
TEST_F(ClientRound, GarbledNoticesThenTheWholeRoundOnTheSameConnection) {
  // Several garbled notices rebuild the whole table; under the sanitizers on a loaded machine the
  // 300 of them take far longer than one ordinary step.
  constexpr DWORD GARBLED_MS = 6 * STEP_MS;
  UseScript(kFirstRoundScript);
  const std::vector<GarbledNotice> garbled = GarbleNotices(20261214, 300);
  m_table->SendOnEntry(garbled);
  const int code = Run(m_server->Port(), [&] {
    // The last garbled notice is a round end: once the game data keeps its head, every notice
    // before it has been taken.
    const std::vector<std::uint8_t>& last = garbled.back().data;
    const auto taken = [&] {
      const std::int32_t* kept = m_app->GetGameData()->GetRoundEndBlock();
      for (std::size_t i = 0; i < 64; ++i)
        if (kept[i] != Word(last, i)) return false;
      CResultDlg* dlg = m_app->GetResultDlg();
      return dlg && dlg->IsShown();
    };
    ASSERT_TRUE(Delivered(taken, GARBLED_MS)) << "the garbled notices taken";
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Frame());
    SaveScreen("round_garbled.png");
    // The garbled round's result closed: the table is readied for the next round.
    ASSERT_TRUE(OnUi([&] { m_app->GetResultDlg()->OnOK(); }));

    StartAndDeal();
    if (HasFatalFailure()) return;
    ExpectTableMatches("the deal after the garbled notices", 2);
    const int nine = BankerDiscardOffered();
    ASSERT_GE(nine, 0) << "the pung offer";
    ASSERT_TRUE(ClickControl(Game()->GetOperationButton(kPung)));
    ASSERT_TRUE(
        FramesUntil([&] { return AnswerTo(REQ_PUNG) == RC_OK && Shown(CHAIR).melds.size() == 3; }, 200))
        << "the pung";
    const int dragon = ClickOwnTile(35);
    ASSERT_GE(dragon, 0);
    ASSERT_TRUE(FramesUntil([&] { return AnswerTo(REQ_DISCARD) == RC_OK; }, 200)) << "the own discard";
    ASSERT_EQ(m_table->Release(1), 1);
    ASSERT_TRUE(Delivered([&] { return Shown(3).melds.size() == 3 && Shown(CHAIR).discards.empty(); }))
        << "chair 3's pung";
    ASSERT_EQ(m_table->RunToClientDecision(), 3);
    ASSERT_TRUE(FramesUntil([&] { return ButtonLit(kWin); }, 1500)) << "the own draw and the win offer";
    ExpectTableMatches("the own draw", CHAIR);
    ASSERT_TRUE(ClickControl(Game()->GetOperationButton(kWin)));
    ASSERT_TRUE(RoundEndShown()) << "the round end and its result";
    EXPECT_EQ(m_table->Winner(), CHAIR);
    const std::vector<std::uint8_t> end = LastNotice(NTF_ROUND_END);
    ASSERT_GE(end.size(), 1652u);
    ExpectResultShows(end, 2, "自摸", -1);
    ExpectHandsLaidDown(end);
    SaveScreen("round_after_garbled.png");
    ::PostMessage(MainWindow(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(code, 0);
}

// Round after round on one connection, as a person plays on: chair 3 wins on the banker's first
// discard; the result's 确定 readies the table, and a click on the start button is the ready that
// has the table deal the next round. The second deal is shown afresh (the first round's tiles
// gone, the wall whole again less the deal), and the second round ends with its own result.
TEST_F(ClientRound, TwoRoundsOnOneConnectionReadiedByTheStartButton) {
  UseScript(kQuickRoundScript);
  const int code = Run(m_server->Port(), [&] {
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      if (round == 1) {
        StartAndDeal();
      } else {
        // The result's 确定 pressed as a click does: the start button shows again.
        ASSERT_TRUE(OnUi([&] { platform::PressDialogControl(m_app->GetResultDlg()->m_hWnd, IDOK); }));
        ReadyByTheStartButton();
        if (HasFatalFailure()) return;
        DealShown();
      }
      if (HasFatalFailure()) return;
      ExpectTableMatches("the deal", 2);
      SaveScreen("next_round_deal_" + std::to_string(round) + ".png");
      // The banker's discard and chair 3's win on it.
      ASSERT_EQ(m_table->RunToClientDecision(), 2);
      ASSERT_TRUE(RoundEndShown()) << "the round end and its result";
      EXPECT_EQ(m_table->Winner(), 3);
      const std::vector<std::uint8_t> end = LastNotice(NTF_ROUND_END);
      ASSERT_GE(end.size(), 1652u);
      ExpectResultShows(end, 2, "胡", 2);
      ExpectHandsLaidDown(end);
      SaveScreen("next_round_result_" + std::to_string(round) + ".png");
    }
    EXPECT_EQ(m_table->Rounds(), 2);
    std::vector<std::int32_t> order;
    for (const GameServerRequest& r : TakeRequests())
      if (r.code >= REQ_GAME_FIRST || r.code == REQ_READY) order.push_back(r.code);
    EXPECT_EQ(order, (std::vector<std::int32_t>{REQ_READY, REQ_READY}));
    ::PostMessage(MainWindow(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
