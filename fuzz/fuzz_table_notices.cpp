// Sequences of game notices through a whole table: the variant's game on the engine table (or the
// general class on the GDI view, by the set-up byte) entered on the memory display with a fake
// host, a fake clock and a connection that answers from the input, then fed the input's notices
// (table_notice_input.h) with clock advances, clicks on the own tiles and bar buttons between
// them. After every step the table must hold together: each area's records in use where the area
// keeps them, every tile in use a tile or a back, the clock running for one seat at most, and no
// automatic-play timer left for a seat that is not at the table. A fresh table for every input.
// The processor time of each step a player waits on, and of the input, is measured for the report
// of slow inputs (ReportSlow).
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/game_options.h"
#include "engine/controls/game_controls.h"
#include "engine/core/control_record.h"
#include "engine/core/game_view_host.h"
#include "engine/resources/picture_keep.h"
#include "engine/scene/entity.h"
#include "engine/scene/screen.h"
#include "fuzz/table_notice_input.h"
#include "mjgame/qubo_game.h"
#include "mjrules/tiles.h"
#include "net/base/zfk_log.h"
#include "net/client/game_ids.h"
#include "platform/base/clock.h"
#include "platform/base/path.h"
#include "platform/controls/controls.h"
#include "platform/display/display.h"
#include "platform/window/framework.h"
#include "platform/window/window.h"
#include "tests/mjgame/fake_game_host.h"

namespace {

constexpr int kViewWidth = 1024, kViewHeight = 738;
constexpr int kGdiWidth = 796, kGdiHeight = 632;
constexpr UINT_PTR kClockTimer = 5000;
// Bounds that keep one input quick: steps, and the time the clock may move in all.
constexpr int kMaxSteps = 400;
// The general class's round start blocks for the dice and the deal with dozens of region
// repaints: its inputs end sooner, and take a few round starts at most (the rest are read and
// left out).
constexpr int kMaxGdiSteps = 60;
constexpr int kMaxGdiRoundStarts = 3;
// Each round start on the engine table lays the whole table out and redraws it: a run of them
// made one input cost seconds. Past this many, round starts are read and left out.
constexpr int kMaxRoundStarts = 8;
constexpr int kMaxAdvanceMs = 60000;
// The clock moves in steps of this much, a frame drawn at each: every second of the turn clock
// still ticks on its own, and a long advance draws one frame a second (the frames were most of a
// long input's time; a burst of sparks lives a hundred frames whatever their pace).
constexpr int kFrameStepMs = 1000;
constexpr std::size_t kMaxNoticeBytes = 4096;

// QUBO_FUZZ_TRACE=1 prints each step as it is played, to follow a crasher.
bool Tracing() {
  static const bool on = [] {
    const char* v = std::getenv("QUBO_FUZZ_TRACE");
    return v && *v == '1';
  }();
  return on;
}
void Trace(const char* what, long a = 0, long b = 0) {
  if (Tracing()) std::fprintf(stderr, "step: %s %ld %ld\n", what, a, b);
}

[[noreturn]] void Fail(const char* what, int a = 0, int b = 0) {
  std::fprintf(stderr, "table invariant broken: %s (%d, %d)\n", what, a, b);
  std::fflush(stderr);
  __builtin_trap();
}

// The input read front to back; past its end every read gives 0.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool Done() const { return m_at >= m_size; }
  std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  int U16() {
    const int lo = Byte();
    return lo | Byte() << 8;
  }
  std::int32_t I32() {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(Byte()) << (8 * b);
    return static_cast<std::int32_t>(v);
  }
  // n bytes, zeros past the end.
  std::vector<std::uint8_t> Bytes(std::size_t n) {
    std::vector<std::uint8_t> out(n, 0);
    const std::size_t have = m_at < m_size ? std::min(n, m_size - m_at) : 0;
    if (have) std::memcpy(out.data(), m_data + m_at, have);
    m_at += have;
    return out;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

// The connection of the own moves: every request is answered from the replies the input queued,
// RC_OK without data when none is left.
class FuzzConnection : public CMJConnection {
 public:
  struct Answer {
    bool sent = true;  // false: the exchange failed
    std::int32_t code = RC_OK;
    std::vector<std::uint8_t> data;
  };
  BOOL Request(std::string& text, const GameRequest& request, GameReply& reply) override {
    text.clear();
    Answer a;
    if (!answers.empty()) {
      a = std::move(answers.front());
      answers.pop_front();
    }
    reply.code = a.code;
    reply.data = std::move(a.data);
    (void)request;
    return a.sent ? TRUE : FALSE;
  }
  std::deque<Answer> answers;
};

// The application the requests take their identity from.
class FuzzApp : public IGameApp {
 public:
  std::int32_t GetUserId() const override { return 1001 + chair; }
  std::int32_t GetRoomId() const override { return 12; }
  std::int32_t GetTableId() const override { return 3; }
  std::int32_t GetChairId() const override { return chair; }
  BOOL IsLookOn() const override { return lookOn; }
  std::int32_t GetGameId() const override { return 77; }
  const std::int32_t* FindPlayer(std::int32_t) const override { return nullptr; }
  std::int32_t GetPlayerChair(std::int32_t) const override { return -1; }
  std::int32_t GetRoomWord73() const override { return 0; }
  std::int32_t GetRoomWord74() const override { return 0; }
  std::int32_t GetRoomWord76() const override { return 0; }
  std::int32_t GetRoomWord77() const override { return 0; }
  std::int32_t GetRoomWord78() const override { return 0; }
  std::int32_t GetRoomWord79() const override { return 0; }
  std::int32_t GetFlagWord() const override { return 0; }
  BOOL IsQuickCatch() const override { return FALSE; }
  void SetGameRunning(BOOL) override {}
  std::uint8_t* GetGameDataBuffer() override { return buffer; }
  std::size_t GetGameDataCapacity() const override { return sizeof buffer; }
  IMJGame* GetGame() override { return game; }
  void OnNetworkError() override {}
  void GetMachineUniqueId(char* out) override {
    std::memset(out, 0, MACHINE_ID_BYTES);
    std::strcpy(out, "00e04c680001");
  }
  int chair = 0;
  BOOL lookOn = FALSE;
  IMJGame* game = nullptr;
  std::uint8_t buffer[64] = {};
};

// The host: the fake one with real timers on the table's window, the view's clock timer among
// them, and the live timers kept for the invariants.
class FuzzHost : public FakeGameHost {
 public:
  // The GDI view's background is left as it is: the regions are repainted over it.
  void PaintGdiTableBackground(HDC) override {}
  FuzzHost() {
    realTimers = true;
    clockTimerId = kClockTimer;
  }
  UINT_PTR SetGameTimer(UINT_PTR id, UINT ms) override {
    live.insert(id);
    return FakeGameHost::SetGameTimer(id, ms);
  }
  BOOL KillGameTimer(UINT_PTR id) override {
    live.erase(id);
    return FakeGameHost::KillGameTimer(id);
  }
  void StartClockTimer() override { SetTimer(tableView, kClockTimer, 1000, nullptr); }
  // Nothing of the records is kept between inputs.
  void Forget() {
    timers.clear();
    sounds.clear();
    hostCalls.clear();
    pauses.clear();
    pauseCursors.clear();
  }
  std::set<UINT_PTR> live;
};

// Reads the records of either table class for the invariants.
template <class Base>
class Inspected : public Base {
 public:
  const MJTileRecord* Wall() const { return this->m_wall; }
  const MJTileRecord* Hand(int v) const { return this->m_hand[v]; }
  const MJTileRecord* Discards(int v) const { return this->m_discard[v]; }
  const MJTileRecord* Flowers(int v) const { return this->m_flower[v]; }
  const MJTileRecord* OutTiles() const { return this->m_outTile; }
  const std::int32_t* Clock() const { return this->m_clock.words; }
  bool AutoTimerArmed() const { return this->m_timer10 || this->m_timer11; }
};

class QuboTable : public Inspected<CQuboGame> {
 public:
  bool Timer9Armed() const { return m_timer9 != 0; }
  // The view point of the own row's record i, where a click lands on its tile; false when the
  // record shows no tile.
  bool TilePoint(int i, POINT* at) {
    const MJTileRecord& r = m_hand[3][i];
    TileEntityBinding* b = r.nUsed ? GetBinding(r.nObject) : nullptr;
    Screen* screen = m_engine.GetScreen();
    if (!b || !b->entity || !screen) return false;
    screen->WorldToView(at, b->entity->GetLayer(), b->entity->GetX(), b->entity->GetY());
    return true;
  }
};

class GdiTable : public Inspected<CMJGame> {};

// The records of a hand row in use, for the report of a broken invariant.
void DumpRow(const MJTileRecord* row) {
  for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i)
    if (row[i].nUsed)
      std::fprintf(stderr, "  record %d: code %d, in hand %d, meld %d\n", i, static_cast<int>(row[i].nCode),
                   static_cast<int>(row[i].nInHand), static_cast<int>(row[i].nMeld));
}

bool IsTileCode(std::int32_t code) { return IsValidTileId(code) || code == TileFaceDown; }

// --- The invariants -------------------------------------------------------------------------------

template <class Game>
void CheckTable(Game& game, const FuzzHost& host, bool threePlayers) {
  auto checkCode = [](const MJTileRecord& r, const char* area, int v) {
    if (r.nUsed && !IsTileCode(r.nCode)) Fail(area, v, r.nCode);
  };
  const int tiles = std::min(game.GetTileCount(), MJ_WALL_RECORDS);
  for (int i = 0; i < MJ_WALL_RECORDS; ++i) {
    checkCode(game.Wall()[i], "a wall tile is no tile", i);
    if (i >= tiles && game.Wall()[i].nUsed) Fail("a wall record past the game's tiles in use", i);
  }
  const int rowCapacity = std::min(game.GetHandRowCapacity(), MJ_HAND_ROW_RECORDS);
  for (int v = 0; v < MJ_SEATS; ++v) {
    const MJTileRecord* row = game.Hand(v);
    int handTiles = 0;
    for (int i = 0; i < MJ_HAND_ROW_RECORDS; ++i) {
      const MJTileRecord& r = row[i];
      checkCode(r, "a hand row's tile is no tile", v);
      if (!r.nUsed) continue;
      if (i >= rowCapacity) Fail("a hand row record past the row in use", v, i);
      if (r.nInHand && r.nMeld) Fail("a hand tile laid in a meld", v, i);
      if (r.nInHand && i > 13) Fail("a hand tile among the meld groups", v, i);
      if (r.nInHand) ++handTiles;
    }
    if (handTiles > game.GetMaxHandTiles()) Fail("more hand tiles than a hand holds", v, handTiles);
    // A meld takes three tiles of the hand (a kong's fourth is replaced): the groups laid and the
    // tiles standing never hold more than a hand.
    int groups = 0;
    for (const int start : {17, 13, 9, 5})
      if (row[start].nUsed && row[start].nMeld) ++groups;
    if (handTiles + 3 * groups > game.GetMaxHandTiles()) {
      DumpRow(row);
      Fail("more tiles in the hand and its melds than a hand holds", v, handTiles + 3 * groups);
    }
    const int lastHand = game.GetLastHandIndex(v);
    if (lastHand < -1 || lastHand > 13) Fail("the last hand index outside the hand", v, lastHand);

    const MJTileRecord* discards = game.Discards(v);
    int inUse = 0;
    for (int i = 0; i < MJ_DISCARD_ROW_RECORDS; ++i) {
      checkCode(discards[i], "a discard is no tile", v);
      if (discards[i].nUsed) ++inUse;
    }
    const int lastDiscard = game.LastDiscardIndex(v);
    if (lastDiscard < -1 || lastDiscard >= MJ_DISCARD_ROW_RECORDS)
      Fail("the last discard outside its row", v, lastDiscard);
    if (inUse != lastDiscard + 1) Fail("discards in use do not follow each other", v, inUse);

    const MJTileRecord* flowers = game.Flowers(v);
    int flowersInUse = 0;
    for (int i = 0; i < MJ_FLOWER_ROW_RECORDS; ++i) {
      checkCode(flowers[i], "a flower is no tile", v);
      if (!flowers[i].nUsed) continue;
      ++flowersInUse;
      if (i >= game.GetFlowerCount()) Fail("a flower record past the flower places in use", v, i);
    }
    if (flowersInUse != game.CountFlowerRecords(v))
      Fail("the flower count differs from the records", v, flowersInUse);
    checkCode(game.OutTiles()[v], "an out-tile is no tile", v);
  }
  // The clock runs for one seat at most: its hand points at a seat of the table.
  const std::int32_t* clock = game.Clock();
  const int pointTo = clock[4];
  const auto atTable = [&](int view) { return view >= 0 && view < MJ_SEATS && !(threePlayers && view == 1); };
  if (clock[1] && (pointTo < 0 || pointTo > 7 || pointTo % 2 != 0 || !atTable(pointTo / 2)))
    Fail("the running clock points at no seat", pointTo);
  // Automatic play is armed only for a seat at the table (the one the clock points at).
  const bool autoArmed = game.AutoTimerArmed() || host.live.count(CMJGame::kAutoDrawTimer) ||
                         host.live.count(CMJGame::kAutoDiscardTimer) || host.live.count(CQuboGame::kTimer9);
  if (autoArmed && (pointTo % 2 != 0 || !atTable(pointTo / 2)))
    Fail("an automatic-play timer for no seat", pointTo);
}

// --- The process's set-up, once ----------------------------------------------------------------

GameViewHost*& CurrentViewHost() {
  static GameViewHost* host = nullptr;
  return host;
}
CMJGame*& CurrentGdiGame() {
  static CMJGame* game = nullptr;
  return game;
}

LRESULT TableViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GameViewHost* host = CurrentViewHost()) return host->HandleMessage(hwnd, message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The GDI table view's stand-in: its claim buttons and start button, its timers to the game.
class GdiView : public CWnd {
 public:
  void OnTimer(UINT_PTR id) override {
    if (CMJGame* game = CurrentGdiGame()) game->OnTimer(id);
  }
};

struct Process {
  Process() {
    // Headless: the memory display and a silent sound device, as the tests run.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("QUBO_DISPLAY", "memory", 0);
    ZfkLogInit(nullptr, ZFK_LOG_CRLF);  // the refused records' lines go to no file
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    WNDCLASS wc;
    wc.lpfnWndProc = &TableViewProc;
    wc.lpszClassName = "FuzzTableView";
    RegisterClass(&wc);
    InstallGameControls();
    // The program folder: the game's logs, its ini and the table's pictures under skins/. In
    // memory where there is a memory file system: the table keeps its settings at every exit.
    char pattern[] = "/dev/shm/qubo-fuzz-table-XXXXXX";
    char fallback[] = "/tmp/qubo-fuzz-table-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) made = mkdtemp(fallback);
    if (!made) std::abort();
    folder = std::string(made) + "/";
    std::error_code ignored;
    std::filesystem::create_directory_symlink(QUBO_SKINS_DIR, folder + "skins", ignored);
    programDir = std::make_unique<platform::ScopedProgramDir>(folder);
    clock.SetLocalTime(2026, 3, 4, 10, 0, 0);
    clock.SetTicks(10000);
    SetGameApp(&app);
  }
  std::string folder;
  std::unique_ptr<platform::ScopedProgramDir> programDir;
  platform::FakeClock clock;
  platform::ScopedTimeSource time{&clock};
  FuzzApp app;
  // Every input makes a fresh table over the same skin files: their pictures are decoded once.
  PictureKeep pictures;
};

Process& TheProcess() {
  static Process* process = new Process;  // lives to the end: the platform keeps its pointers
  return *process;
}

// Handles every message waiting now.
void Drain(GameViewHost* viewHost) {
  MSG m;
  int guard = 0;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE) && ++guard < 10000)
    if (!viewHost || !viewHost->PreTranslateMessage(&m)) DispatchMessage(&m);
}

// --- The steps ---------------------------------------------------------------------------------

// What the client's notification sink does with a game notice before and around the game's
// handler: the game data keeps the round's start and end, a move of the round ends the opening.
void Deliver(CMJGame& game, CQuboGameOptions& data, FuzzHost& host, std::int32_t id,
             const std::vector<std::uint8_t>& record) {
  const std::uint8_t* d = record.data();
  const std::size_t n = record.size();
  Trace("notice", id, static_cast<long>(n));
  if (!CheckGameNoticeLength(id, d, n)) return;
  switch (id) {
    case NTF_ROUND_START:
    case NTF_DEAL_HAND:
    case NTF_LOOKON_PERMISSION:
    case NTF_PLAYER_STATE:
      break;
    default:
      game.FinishDealAtOnce();
  }
  switch (id) {
    case NTF_ROUND_START:
      data.StoreRoundStart(d, n);
      return game.OnRoundStart();
    case NTF_ROUND_END:
      data.StoreRoundEnd(d, n);
      KillTimer(host.tableView, kClockTimer);
      return game.OnRoundEnd(d, n);
    case NTF_DEAL_HAND:
      return game.OnDealHand(d, n);
    case NTF_DRAW:
      return game.OnTileDrawn(d, n);
    case NTF_DISCARD:
      return game.OnDiscard(d, n);
    case NTF_TURN_TIMEOUT:
      return game.OnTurnTimeout(d, n);
    case NTF_FLOWER:
      return game.OnFlower(d, n);
    case NTF_PUNG:
      return game.OnPung(d, n);
    case NTF_CHOW:
      return game.OnChow(d, n);
    case NTF_KONG_EXPOSED:
    case NTF_KONG_FROM_HAND:
    case NTF_KONG_ON_PUNG:
      return game.OnKong(id, d, n);
    case NTF_PUNG_ANNOUNCE:
      return game.OnPungAnnounce(d, n);
    case NTF_CHOW_ANNOUNCE:
      return game.OnChowAnnounce(d, n);
    case NTF_WIN_CHANCE:
      return game.OnWinChance(d, n);
    case NTF_LOOKON_PERMISSION:
      return game.OnLookOnPermission(d, n);
    case NTF_PLAYER_STATE:
      return game.OnPlayerLeftOrBack(d, n);
    default:
      return;
  }
}

std::vector<std::uint8_t> ReadNotice(Reader& in, std::int32_t id) {
  const std::size_t said = static_cast<std::size_t>(in.U16());
  std::vector<std::uint8_t> record = in.Bytes(std::min(said, kMaxNoticeBytes));
  // At least the notice's minimum: most records reach the handlers.
  const std::size_t least = GameNoticeMinLength(id, record.data(), record.size());
  if (record.size() < least) record.resize(least, 0);
  return record;
}

void ReadReply(Reader& in, FuzzConnection& conn) {
  Trace("reply");
  static const std::int32_t kCodes[] = {RC_OK, RC_OK, RC_PENDING, RC_NO_TILE, RC_DISCARD_REFUSED, 0};
  const std::uint8_t pick = in.Byte();
  FuzzConnection::Answer a;
  if (pick == 0xFF) a.sent = false;
  a.code = kCodes[pick % std::size(kCodes)];
  const int words = in.Byte() % 16;
  for (int w = 0; w < words; ++w) {
    const std::int32_t v = in.I32();
    for (int b = 0; b < 4; ++b)
      a.data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b)));
  }
  if (conn.answers.size() < 64) conn.answers.push_back(std::move(a));
}

// A left click at a point of a window, with the pump run after it.
void ClickAt(HWND window, int x, int y, GameViewHost* viewHost) {
  const LPARAM at = MAKELPARAM(x, y);
  SetCursorPos(x, y);
  SendMessage(window, WM_MOUSEMOVE, 0, at);
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessage(window, WM_LBUTTONUP, 0, at);
  Drain(viewHost);
}

// --- Step times ------------------------------------------------------------------------------------

// The processor time this thread has used, in ms: unlike the wall clock, other work on the machine
// does not lengthen it.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The slowest step of the input: what a player would wait on (entering the table, a notice with
// what it redraws, a click, one frame of the clock, leaving the table).
struct SlowestStep {
  double ms = 0;
  const char* what = "";
  void Note(double started, const char* kind) {
    const double took = ThreadCpuMs() - started;
    if (took > ms) {
      ms = took;
      what = kind;
    }
  }
};
SlowestStep& Slowest() {
  static SlowestStep slowest;
  return slowest;
}

const char* StepName(int kind) {
  switch (kind) {
    case tablefuzz::kStepNotice:
      return "a notice";
    case tablefuzz::kStepClickTile:
      return "a click on an own tile";
    case tablefuzz::kStepButton:
      return "a bar button";
    case tablefuzz::kStepClickAt:
      return "a click";
    default:
      return "a reply";
  }
}

// --- One table per input -------------------------------------------------------------------------

struct Table {
  FuzzHost host;
  CQuboGameOptions data;
  FuzzConnection conn;
  bool threePlayers = false;
  int advanced = 0;

  void SetUp(std::uint8_t setup, int width, int height) {
    Process& p = TheProcess();
    host.chair = setup & 3;
    host.lookOn = (setup & tablefuzz::kSetupLookOn) ? TRUE : FALSE;
    host.smallScreen = (setup & tablefuzz::kSetupSmallScreen) ? TRUE : FALSE;
    host.userId = 1001 + host.chair;
    host.iniPath = p.folder + "Qubo.ini";
    host.gameData = &data;
    host.connection = &conn;
    host.viewWidth = width;
    host.viewHeight = height;
    for (int c = 0; c < 4; ++c) {
      host.chairUsers[c] = 1001 + c;
      host.chairNames[c] = "player" + std::to_string(c);
    }
    p.app.chair = host.chair;
    p.app.lookOn = host.lookOn;
    threePlayers = (setup & tablefuzz::kSetupThreePlayers) != 0;
    data.SetPlayerCount(threePlayers ? 3 : 4);
    // A round's data before its start notice: no wild tile, the seconds of a table.
    std::int32_t* start = data.GetStartBlock();
    start[RS_WILD_TILE] = start[RS_WILD_TILE_2] = start[RS_WILD_INDICATOR_TILE] = -1;
    start[RS_TURN_SECONDS] = 15;
    start[RS_CLAIM_SECONDS] = 5;
  }
  // Moves the clock on by ms, the timers and a frame running at each step.
  void Advance(int ms, GameViewHost* viewHost) {
    Trace("advance", ms);
    Process& p = TheProcess();
    for (int left = ms; left > 0 && advanced < kMaxAdvanceMs; left -= kFrameStepMs) {
      const double started = ThreadCpuMs();
      const int step = left < kFrameStepMs ? left : kFrameStepMs;
      p.clock.Advance(static_cast<std::uint64_t>(step));
      advanced += step;
      Drain(viewHost);
      Slowest().Note(started, "a frame of the clock");
    }
  }
};

void PlayQubo(std::uint8_t setup, Reader& in) {
  const double entered = ThreadCpuMs();
  Table t;
  t.SetUp(setup, kViewWidth, kViewHeight);
  QuboTable game;
  game.SetPlayerCount(t.threePlayers ? 3 : 4);
  TheProcess().app.game = &game;
  GameViewHost viewHost;
  CurrentViewHost() = &viewHost;
  HWND window = CreateWindowEx(0, "FuzzTableView", "table", WS_VISIBLE, 0, 0, kViewWidth, kViewHeight,
                               nullptr, nullptr, nullptr, nullptr);
  viewHost.SetWindow(window);
  SetMainWindow(window);
  t.host.tableView = window;
  if (viewHost.Attach(&game)) {
    viewHost.OnInitialUpdate();
    PostMessage(window, UM_TABLE_READY, 0, 0);
    Drain(&viewHost);
    Slowest().Note(entered, "entering the table");
    game.SetLogFlag(0);  // the lines of dropped records would fill the disk in a long run
    CheckTable(game, t.host, t.threePlayers);
    static const UINT kButtons[] = {CTL_START, CTL_PUNG, CTL_KONG, CTL_CHOW,
                                    CTL_WIN,   CTL_PASS, CTL_SORT, CTL_AUTOPLAY};
    int roundStarts = 0;
    for (int step = 0; step < kMaxSteps && !in.Done(); ++step) {
      const double started = ThreadCpuMs();
      const int kind = in.Byte() % tablefuzz::kStepKinds;
      switch (kind) {
        case tablefuzz::kStepNotice: {
          const std::int32_t id = tablefuzz::NoticeIdAt(in.Byte());
          const std::vector<std::uint8_t> record = ReadNotice(in, id);
          if (id == NTF_ROUND_START && ++roundStarts > kMaxRoundStarts) break;
          Deliver(game, t.data, t.host, id, record);
          Drain(&viewHost);
          break;
        }
        case tablefuzz::kStepAdvance:
          t.Advance(10 + 50 * in.Byte(), &viewHost);
          break;
        case tablefuzz::kStepClickTile: {
          const int record = in.Byte() % 18;
          const std::uint8_t how = in.Byte();
          Trace("tile", record, how);
          POINT at{};
          if (!game.TilePoint(record, &at)) break;
          if (how & 1) {
            POINT to = at;
            game.TilePoint((how >> 1) % 18, &to);
            SendMessage(window, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
            SendMessage(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
            SendMessage(window, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(to.x, to.y));
            SendMessage(window, WM_RBUTTONUP, 0, MAKELPARAM(to.x, to.y));
            Drain(&viewHost);
          } else {
            ClickAt(window, at.x, at.y, &viewHost);
          }
          Slowest().Note(started, StepName(kind));
          t.Advance(30, &viewHost);
          break;
        }
        case tablefuzz::kStepButton: {
          const UINT button = kButtons[in.Byte() % std::size(kButtons)];
          Trace("button", static_cast<long>(button));
          game.OnCommand(button, nullptr, 0);
          Drain(&viewHost);
          break;
        }
        case tablefuzz::kStepClickAt: {
          const int x = 4 * in.Byte(), y = 3 * in.Byte();
          Trace("click", x, y);
          ClickAt(window, x, y, &viewHost);
          Slowest().Note(started, StepName(kind));
          t.Advance(30, &viewHost);
          break;
        }
        default:
          ReadReply(in, t.conn);
          break;
      }
      if (kind == tablefuzz::kStepNotice || kind == tablefuzz::kStepButton) Slowest().Note(started, StepName(kind));
      CheckTable(game, t.host, t.threePlayers);
    }
  }
  const double leaving = ThreadCpuMs();
  viewHost.OnDestroy();
  if (IsWindow(window)) DestroyWindow(window);
  Drain(nullptr);
  Slowest().Note(leaving, "leaving the table");
  CurrentViewHost() = nullptr;
  SetMainWindow(nullptr);
  TheProcess().app.game = nullptr;
}

void PlayGdi(std::uint8_t setup, Reader& in) {
  const double entered = ThreadCpuMs();
  Table t;
  t.SetUp(setup, kGdiWidth, kGdiHeight);
  GdiTable game;
  game.SetPlayerCount(t.threePlayers ? 3 : 4);
  TheProcess().app.game = &game;
  CurrentGdiGame() = &game;
  GdiView view;
  std::vector<std::unique_ptr<CButton>> buttons;
  if (view.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, kGdiWidth, kGdiHeight), nullptr, 0)) {
    const struct {
      int id;
      const char* caption;
    } kViewButtons[] = {{1800, ""},   {1801, "请求看牌"}, {1810, "过"}, {1811, "胡"},
                        {1812, "豆"}, {1813, "碰"},       {1814, "吃"}};
    for (const auto& b : kViewButtons) {
      auto button = std::make_unique<CButton>();
      button->Create(b.caption, WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 24), &view, b.id);
      buttons.push_back(std::move(button));
    }
    t.host.tableView = view.m_hWnd;
    t.host.gdiWindow = view.m_hWnd;
    game.LayoutAllAreas();
    Slowest().Note(entered, "entering the table");
    game.SetLogFlag(0);  // the lines of dropped records would fill the disk in a long run
    CheckTable(game, t.host, t.threePlayers);
    int roundStarts = 0;
    for (int step = 0; step < kMaxGdiSteps && !in.Done(); ++step) {
      const double started = ThreadCpuMs();
      const int kind = in.Byte() % tablefuzz::kStepKinds;
      switch (kind) {
        case tablefuzz::kStepNotice: {
          const std::int32_t id = tablefuzz::NoticeIdAt(in.Byte());
          const std::vector<std::uint8_t> record = ReadNotice(in, id);
          if (id == NTF_ROUND_START && ++roundStarts > kMaxGdiRoundStarts) break;
          Deliver(game, t.data, t.host, id, record);
          Drain(nullptr);
          break;
        }
        case tablefuzz::kStepAdvance:
          t.Advance(10 + 50 * in.Byte(), nullptr);
          break;
        case tablefuzz::kStepClickTile: {
          const MJTileRecord& r = game.Hand(3)[in.Byte() % 18];
          const std::uint8_t how = in.Byte();
          Trace("tile", &r - game.Hand(3), how);
          RECT area{};
          game.GetHandAreaRect(3, &area);
          const int x = area.left + r.nX + 10, y = area.top + r.nY + 20;
          if (how & 1) {
            game.OnHandMouseDown(MK_RBUTTON, x, y);
            game.OnHandMouseMove(MK_RBUTTON, x + 4 * ((how >> 1) % 32) - 64, y);
            game.OnHandMouseUp(0, x + 4 * ((how >> 1) % 32) - 64, y);
          } else {
            game.OnHandMouseMove(0, x, y);
            game.OnHandClick(MK_LBUTTON, x, y);
          }
          Drain(nullptr);
          break;
        }
        case tablefuzz::kStepButton:
          switch (const int button = in.Byte() % 6; Trace("button", button), button) {
            case 0:
              game.OnStartButton();
              break;
            case 1:
              game.OnPungButton();
              break;
            case 2:
              game.OnKongButton();
              break;
            case 3:
              game.OnChowButton();
              break;
            case 4:
              game.OnWinButton();
              break;
            default:
              game.OnPassButton();
              break;
          }
          Drain(nullptr);
          break;
        case tablefuzz::kStepClickAt: {
          const int x = 4 * in.Byte(), y = 3 * in.Byte();
          Trace("click", x, y);
          game.OnHandMouseMove(0, x, y);
          game.OnHandClick(MK_LBUTTON, x, y);
          Drain(nullptr);
          break;
        }
        default:
          ReadReply(in, t.conn);
          break;
      }
      if (kind != tablefuzz::kStepAdvance) Slowest().Note(started, StepName(kind));
      CheckTable(game, t.host, t.threePlayers);
    }
  }
  const double leaving = ThreadCpuMs();
  for (auto& b : buttons) b->DestroyWindow();
  buttons.clear();
  if (view.m_hWnd) view.DestroyWindow();
  Drain(nullptr);
  Slowest().Note(leaving, "leaving the table");
  CurrentGdiGame() = nullptr;
  TheProcess().app.game = nullptr;
}

// QUBO_FUZZ_TABLE=engine or gdi holds every input to that table class, for a run of one class;
// otherwise the set-up byte chooses.
std::uint8_t HeldTableClass(std::uint8_t setup) {
  static const int held = [] {
    const char* v = std::getenv("QUBO_FUZZ_TABLE");
    if (!v) return 0;
    if (std::strcmp(v, "engine") == 0) return 1;
    if (std::strcmp(v, "gdi") == 0) return 2;
    return 0;
  }();
  if (held == 1) return static_cast<std::uint8_t>(setup & ~tablefuzz::kSetupGdiTable);
  if (held == 2) return static_cast<std::uint8_t>(setup | tablefuzz::kSetupGdiTable);
  return setup;
}

double BoundFrom(const char* variable) {
  const char* v = std::getenv(variable);
  return v ? std::atof(v) : 0.0;
}

// One play of the input: the processor time of the whole and of its slowest step.
struct Timing {
  double ms = 0;
  SlowestStep step;
};

Timing Play(const std::uint8_t* data, std::size_t size, std::uint8_t setup) {
  Slowest() = SlowestStep{};
  const double started = ThreadCpuMs();
  Reader in(data, size);
  in.Byte();  // the set-up byte, read by the caller
  if (setup & tablefuzz::kSetupGdiTable)
    PlayGdi(setup, in);
  else
    PlayQubo(setup, in);
  return Timing{ThreadCpuMs() - started, Slowest()};
}

// Processor time, which libFuzzer's own report (whole seconds of the wall clock) does not
// measure: QUBO_FUZZ_SLOW_MS=n reports every input with a step (see SlowestStep) of more than n ms,
// QUBO_FUZZ_SLOW_INPUT_MS=n every input of more than n ms in all; with QUBO_FUZZ_SLOW_DIR set, each
// such input is also written there, named after its time, to be replayed.
bool IsSlow(const Timing& t) {
  static const double stepBound = BoundFrom("QUBO_FUZZ_SLOW_MS");
  static const double inputBound = BoundFrom("QUBO_FUZZ_SLOW_INPUT_MS");
  return (stepBound > 0.0 && t.step.ms > stepBound) || (inputBound > 0.0 && t.ms > inputBound);
}

void ReportSlow(const std::uint8_t* data, std::size_t size, std::uint8_t setup, const Timing& first,
                const Timing& again) {
  const bool gdi = (setup & tablefuzz::kSetupGdiTable) != 0;
  std::fprintf(stderr,
               "slow input: %.0f ms of processor time, its slowest step %.0f ms (%s); played again %.0f ms, "
               "%.0f ms (%s); %zu bytes, %s table\n",
               first.ms, first.step.ms, first.step.what, again.ms, again.step.ms, again.step.what, size,
               gdi ? "GDI" : "engine");
  const char* dir = std::getenv("QUBO_FUZZ_SLOW_DIR");
  if (!dir || !*dir) return;
  static int count = 0;
  char name[64];
  std::snprintf(name, sizeof name, "/slow-%05.0fms-%d-%d", first.ms, static_cast<int>(getpid()), ++count);
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  if (std::FILE* f = std::fopen((std::string(dir) + name).c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TheProcess();
  if (size == 0) return 0;
  const std::uint8_t setup = HeldTableClass(data[0]);
  const Timing first = Play(data, size, setup);
  if (IsSlow(first)) {
    // The machine may have been busy elsewhere for a moment: an input counts as slow only when it
    // is slow a second time.
    const Timing again = Play(data, size, setup);
    if (IsSlow(again)) ReportSlow(data, size, setup, first, again);
  }
  return 0;
}
