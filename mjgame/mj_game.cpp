#include "mjgame/mj_game.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mjrules/table_helpers.h"

namespace {

CMJGameHost* g_host = nullptr;

// Bytes of the request record that each logged id comes with; the log keeps at most 16 words,
// and never reads past the end of a shorter record.
int LoggedRecordWords(std::int32_t id) {
  switch (id) {
    case 229080:  // win request: 48 bytes
      return 12;
    case 221170:  // discard: 104 bytes or more
    case 229185:  // pung: 64 bytes
    case 229190:  // chow
    case 229195:  // kongs
    case 229197:
    case 229199:
      return 16;
    default:
      return 0;
  }
}

}  // namespace

CMJGameHost* GetMJGameHost() { return g_host; }
void SetMJGameHost(CMJGameHost* host) { g_host = host; }

CMJGame::CMJGame() {
  ZeroAreas();
  SetGdiTileDimensions();
}

CMJGame::~CMJGame() {
  FreeGdiBackBuffer();
  // The fonts are the game's; the pictures belong to the skin library.
  for (HFONT& font : m_gdiFonts) {
    if (font) DeleteObject(font);
    font = nullptr;
  }
}

void CMJGame::ZeroAreas() {
  std::memset(m_wall, 0, sizeof m_wall);
  std::memset(m_hand, 0, sizeof m_hand);
  std::memset(m_discard, 0, sizeof m_discard);
  std::memset(m_flower, 0, sizeof m_flower);
  std::memset(m_outTile, 0, sizeof m_outTile);
  std::memset(m_dragBlock, 0, sizeof m_dragBlock);
  std::memset(&m_clock, 0, sizeof m_clock);
  std::memset(m_claimBlock, 0, sizeof m_claimBlock);
}

CMJGameData* CMJGame::GetGameData() {
  CMJGameHost* host = GetMJGameHost();
  return host ? host->GetGameData() : nullptr;
}

int CMJGame::GetOwnChair() const {
  const CMJGameHost* host = GetMJGameHost();
  return host ? host->GetChairId() : 0;
}

void CMJGame::RecordGameMessage(std::int32_t id, const void* record) {
  const int words = LoggedRecordWords(id);
  if (words == 0) {
    OnUnloggedGameMessage(id, record);
    return;
  }
  GameMessageLogRecord entry{};
  if (record) std::memcpy(entry.words, record, static_cast<std::size_t>(words) * 4);
  ++m_msgSerial;
  entry.seat = entry.words[11];
  entry.serial = m_msgSerial;
  entry.id = id;
  if (entry.seat == GetOwnChair()) ++m_ownMsgCount;
  m_msgLog.push_back(entry);
}

void CMJGame::ClearMessageLog() {
  m_msgLog.clear();
  m_msgSerial = 0;
  m_ownMsgCount = 0;
}

// --- Seat maths ---------------------------------------------------------------------------------

int CMJGame::NextChair(int chair) const { return m_playerCount > 0 ? (chair + 1) % m_playerCount : -1; }

int CMJGame::PrevChair(int chair) const {
  return m_playerCount > 0 ? (m_playerCount - 1 + chair) % m_playerCount : -1;
}

int CMJGame::OppositeChair(int chair) const { return (chair + 2) % 4; }

bool CMJGame::OwnChairAtTable() const {
  const int own = GetOwnChair();
  const int players = m_playerCount > 0 ? std::min<int>(m_playerCount, MJ_SEATS) : MJ_SEATS;
  return own >= 0 && own < players;
}

bool CMJGame::CheckOwnChair(const char* what) {
  if (OwnChairAtTable()) return true;
  char text[160];
  std::snprintf(text, sizeof text,
                "seat map: the own chair %d is not at the table of %d players; no seat, %s", GetOwnChair(),
                static_cast<int>(m_playerCount), what);
  Log(text);
  return false;
}

int CMJGame::ChairToView(int chair) const {
  if (!OwnChairAtTable()) return -1;
  // A chair the game does not have (chair 3 of a three-player game, a server's bad word) sits at
  // no seat: at three players it would otherwise take the empty seat opposite.
  if (m_playerCount > 0 && (chair < 0 || chair >= m_playerCount)) return -1;
  const int own = GetOwnChair();
  if (chair == own) return 3;
  if (chair == NextChair(own)) return 0;
  if (chair == PrevChair(own)) return 2;
  if (chair == OppositeChair(own)) return 1;
  return -1;
}

int CMJGame::ViewToChair(int view) const {
  if (!OwnChairAtTable()) return -1;
  const int own = GetOwnChair();
  switch (view) {
    case 3:
      return own;
    case 0:
      return NextChair(own);
    case 1:
      return OppositeChair(own);
    case 2:
      return PrevChair(own);
    default:
      return -1;
  }
}

int CMJGame::NextActingView(int view) const {
  if (view == 2 && m_playerCount == 3) return 0;
  return (view + 3) % 4;
}

int CMJGame::PrevActingView(int view) const {
  if (view == 0 && m_playerCount == 3) return 2;
  return (view + 1) % 4;
}

void CMJGame::NeighbourPairA(int view, int* a, int* b) const {
  static const int kFour[4][2] = {{1, 3}, {0, 2}, {1, 3}, {0, 2}};
  static const int kThree[4][2] = {{2, 3}, {0, 2}, {0, 3}, {0, 2}};
  *a = -1;
  *b = -1;
  if (view < 0 || view > 3) return;
  if (m_playerCount == 4) {
    *a = kFour[view][0];
    *b = kFour[view][1];
  } else if (m_playerCount == 3) {
    *a = kThree[view][0];
    *b = kThree[view][1];
  }
}

void CMJGame::NeighbourPairB(int view, int* a, int* b) const {
  // Both outputs start at -1 so that a view without a pair (3) never leaves them unset.
  *a = -1;
  *b = -1;
  switch (view) {
    case 0:
      *a = 2;
      *b = 1;
      break;
    case 1:
      *a = 0;
      *b = 2;
      break;
    case 2:
      *a = 0;
      *b = 1;
      break;
    default:
      break;
  }
  if (m_playerCount == 3 && *a == 1) {
    *a = *b;
    *b = 1;
  }
}

int CMJGame::GetTableViewWidth() const {
  const CMJGameHost* host = GetMJGameHost();
  return host ? host->GetTableViewWidth() : 0;
}

int CMJGame::GetTableViewHeight() const {
  const CMJGameHost* host = GetMJGameHost();
  return host ? host->GetTableViewHeight() : 0;
}

void CMJGame::PlaySoundRes(int id, int flags) {
  if (CMJGameHost* host = GetMJGameHost()) host->PlaySoundRes(id, flags);
}

BOOL CMJGame::HasDrawnTile(int view) const {
  if (view < 0 || view >= MJ_SEATS) return FALSE;
  return m_hand[view][0].nUsed ? TRUE : FALSE;
}

// --- Turn clock and hand helpers ----------------------------------------------------------------

void CMJGame::ResetClock() {
  std::memset(&m_clock, 0, sizeof m_clock);
  m_clock.words[6] = 4;
  m_clock.words[7] = 4;
  m_clock.words[8] = 24;
  m_clock.words[9] = 25;
}

int CMJGame::TC_GetPointTo() {
  const int p = m_clock.words[4];
  if (p % 2 == 1) Log("Error:TC_GetPointTo():nPointTo%2==1");
  return p;
}

int CMJGame::TileImageIndex(int c) const {
  if (c == 200 || c < 0) return 46;  // the back; a negative code has no face either
  if (c < 36) return c % 9;
  if (c < 72) return c % 9 + 9;
  if (c < 108) return c % 9 + 18;
  if (c < 136) return (c - 108) % 7 + 27;
  if (c < 144) return (c - 136) % 8 + 34;
  if (c < 148) return (c - 144) % 4 + 42;
  if (c < 152) return 46;
  return 0;
}

int CMJGame::FindHandTile(int view, int code) {
  if (view < 0 || view >= MJ_SEATS) return -1;
  for (int i = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS) - 1; i >= 0; --i)
    if (m_hand[view][i].nUsed && m_hand[view][i].nCode == code) return i;
  return -1;
}

int CMJGame::GetLastHandIndex(int view) {
  if (view < 0 || view >= MJ_SEATS) return -1;
  for (int i = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS) - 1; i >= 0; --i)
    if (m_hand[view][i].nUsed && m_hand[view][i].nInHand == 1) return i;
  return -1;
}

int CMJGame::CollectRaisedOwnTiles(int* out) {
  int n = 0;
  const int last = std::min(GetMaxHandTiles(), MJ_HAND_ROW_RECORDS);
  for (int i = 0; i < last; ++i) {
    const MJTileRecord& r = m_hand[3][i];
    if (r.nInHand == 1 && r.nRaised == 1 && r.nUsed == 1) out[n++] = r.nCode;
  }
  return n;
}

// --- Geometry and wall counts -------------------------------------------------------------------

BOOL CMJGame::IsSmallScreen() const {
  const CMJGameHost* host = GetMJGameHost();
  return host && host->IsSmallScreen() ? TRUE : FALSE;
}

int CMJGame::GetInfoPanelMargin() { return IsSmallScreen() ? 10 : 30; }

void CMJGame::GetClockFaceRect(RECT* out) {
  RECT p{};
  GetInfoPanelRect(&p);
  const int size = GetClockSize();
  out->left = p.left + 10;
  out->top = p.top + (p.bottom - p.top - size) / 2;
  out->right = out->left + size;
  out->bottom = out->top + size;
}

void CMJGame::GetInfoTextRect(RECT* out) {
  RECT f{}, p{};
  GetClockFaceRect(&f);
  GetInfoPanelRect(&p);
  *out = RECT{f.left + f.right - p.left, p.top, p.right, p.bottom};
}

void CMJGame::GetDiceRect(RECT* out) {
  RECT p{};
  GetInfoPanelRect(&p);
  out->left = p.left + (GetInfoPanelWidth() / 2 - 106);
  out->top = p.top + (GetInfoPanelHeight() / 2 - 49);
  out->right = out->left + 212;
  out->bottom = out->top + 99;
}

void CMJGame::GetStacksPerSide(int out[4]) {
  const int t = GetTileCount(), s = GetSeatCount();
  if (s != 3 && s != 4) return;
  const int q = t / (2 * s), r = t % (2 * s);
  int c[4];
  if (s == 4 && r == 0) {
    c[0] = q, c[1] = q, c[2] = q, c[3] = q;
  } else if (s == 4 && r == 2) {
    c[0] = q + 1, c[1] = q, c[2] = q, c[3] = q;
  } else if (s == 4 && r == 4) {
    c[0] = q + 1, c[1] = q, c[2] = q + 1, c[3] = q;
  } else if (s == 4 && r == 6) {
    c[0] = q + 1, c[1] = q + 1, c[2] = q + 1, c[3] = q;
  } else if (s == 3 && r == 0) {
    c[0] = q, c[1] = q, c[2] = 0, c[3] = q;
  } else if (s == 3 && r == 2) {
    c[0] = q + 1, c[1] = q, c[2] = 0, c[3] = q;
  } else if (s == 3 && r == 4) {
    c[0] = q + 1, c[1] = q, c[2] = 0, c[3] = q + 1;
  } else {
    return;
  }
  for (int i = 0; i < 4; ++i) out[i] = c[i];
}

int CMJGame::GetWallSideCount(int view) {
  if (view < 0 || view > 3) return 0;
  int c[4] = {0, 0, 0, 0};
  GetStacksPerSide(c);
  const int k = GetOwnChair();
  if (m_playerCount == 4) return c[((k + view) % 4 + 4) % 4];
  static const int kThree[4][4] = {{0, 2, 1, 3}, {1, 2, 3, 0}, {3, 2, 0, 1}, {2, 2, 2, 2}};
  return c[kThree[k >= 0 && k <= 2 ? k : 3][view]];
}

int CMJGame::GetWallSideStart(int view) {
  if (view < 0 || view > 3) return 0;
  int c[4] = {0, 0, 0, 0};
  GetStacksPerSide(c);
  const int k = GetOwnChair();
  if (GetSeatCount() == 4) {
    const int t = ((k + view) % 4 + 4) % 4;
    int start = 0;
    for (int i = 0; i < t; ++i) start += 2 * c[i];
    return start;
  }
  const int a = 2 * c[0], ab = 2 * (c[0] + c[1]);
  const int starts[4][4] = {{0, 0, a, ab}, {a, 0, ab, 0}, {ab, 0, 0, a}, {0, 0, 0, 0}};
  return starts[k >= 0 && k <= 2 ? k : 3][view];
}

void CMJGame::SetWallUsed(int flag) {
  const int t = std::min(GetTileCount(), MJ_WALL_RECORDS);
  for (int i = 0; i < t; ++i) m_wall[i].nUsed = flag;
}

void CMJGame::SetWallFromGameState() {
  m_ownDrawWall = -1;  // a wall laid afresh: no own draw waits for its notice
  CMJGameData* data = GetGameData();
  if (!data) return;
  const int t = std::min(GetTileCount(), MJ_WALL_RECORDS);
  const int indicator = data->GetWildIndicatorIndex();
  if (data->HasWildIndicator()) {
    if (indicator >= 0 && indicator < t && IsShownCode(data->GetWildIndicatorTile())) {
      m_wall[indicator].nFace = 1;
      m_wall[indicator].nCode = data->GetWildIndicatorTile();
    } else if (indicator >= 0 && indicator < t) {
      Log("wall: the wild indicator is no tile; it stays face down");
    } else if (!m_badIndicatorLogged) {
      // A bad record from the server: nothing outside the wall is written.
      m_badIndicatorLogged = true;
      Log("wall: the wild indicator index lies outside the wall; ignored");
    }
  }
  // The tail walk skips the indicator two counter steps at a time, so it can step over the tail
  // count: it runs while the counter is below the count, and never more than T times.
  const int start = data->GetWallStart(), tail = data->GetTailCount();
  int counter = 0;
  for (int steps = 0; counter < tail && steps < t; ++steps) {
    const int i = WallTailIndex(start, indicator, t, &counter, nullptr);  // advances the counter
    if (i >= 0 && i < t) m_wall[i].nUsed = 0;
  }
  // A front index outside the wall never meets the walk, which then clears all T records (kept:
  // bounded by T).
  const int front = data->GetFrontIndex();
  // The start is the server's: reduced into the wall first, so no start overflows the walk.
  const int from = t > 0 ? (start % t + t) % t : 0;
  for (int m = 0; m < t; ++m) {
    const int i = (from + m) % t;
    if (i == front) break;
    m_wall[i].nUsed = 0;
  }
}
