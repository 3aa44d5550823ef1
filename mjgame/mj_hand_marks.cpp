// Choice marks on the own hand (which tiles may be chosen now: a flower first, the kong
// candidates, the tiles of a claim), the own row refreshed from the game data, and the input
// helpers: raising, the hit test of the own hand area and the end of a tile drag at the cursor.
#include <algorithm>
#include <cstdio>

#include "mjgame/qubo_game.h"
#include "mjrules/tiles.h"

namespace {

constexpr int kOwnView = 3;
constexpr int kLastHandRecord = 13;  // records 0-13 hold the hand
constexpr int kKindTable = 64;       // kinds counted: suit x 10 + rank, below 64
enum MeldKind { kKong = 2, kChow = 3 };
// Drag-state words of the 18-word block.
enum DragWord { kDragMarked = 1, kDragging = 5, kDropped = 6 };

bool RowOk(int p) { return p >= 0 && p < MJ_SEATS; }
bool IsHandTile(const MJTileRecord& r) { return r.nInHand == 1 && r.nUsed == 1; }

}  // namespace

// --- Marks ---------------------------------------------------------------------------------------

void CMJGame::ClearHandMarks() {
  for (int i = 0; i <= kLastHandRecord; ++i) {
    m_hand[kOwnView][i].nDimmed = 0;
    m_hand[kOwnView][i].nRaised = 0;
  }
}

void CMJGame::ClearSelection() {
  for (int i = 0; i <= kLastHandRecord; ++i) m_hand[kOwnView][i].nMarked = 0;
  m_dragBlock[kDragMarked] = 0;
}

int CMJGame::MarkSelectableTiles() {
  MJTileRecord* row = m_hand[kOwnView];
  int flowers = 0;
  for (int i = 0; i <= kLastHandRecord; ++i) {
    if (!IsHandTile(row[i])) continue;
    row[i].nDimmed = 0;
    if (QueryIsFlower(row[i].nCode)) ++flowers;
  }
  if (flowers == 0) return 0;
  // A flower in the hand is played before anything else: only the flowers may be chosen.
  for (int i = 0; i <= kLastHandRecord; ++i) {
    if (!IsHandTile(row[i])) continue;
    row[i].nDimmed = QueryIsFlower(row[i].nCode) ? 0 : 1;
    row[i].nRaised = 0;
  }
  ShowAllOperationButtons(0);
  return flowers;
}

void CMJGame::MarkValidTiles() {
  MJTileRecord* row = m_hand[kOwnView];
  for (int i = 0; i <= kLastHandRecord; ++i)
    if (IsHandTile(row[i])) row[i].nDimmed = 1;
  // Hand tiles and pungs count, laid kongs and chows do not: a kind four times over is a
  // concealed kong (four in the hand) or an added one (one in the hand, a pung laid).
  int counts[kKindTable] = {};
  const int capacity = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS);
  auto kindOf = [&](int code) {
    const int kind = GetTileKind(code, GetRuleFlags());
    return kind > 0 && kind < kKindTable ? kind : 0;  // a kind outside the table counts nowhere
  };
  for (int i = 0; i < capacity; ++i) {
    const MJTileRecord& r = row[i];
    if (!r.nUsed || r.nMeld == kKong || r.nMeld == kChow) continue;
    if (const int kind = kindOf(r.nCode)) ++counts[kind];
  }
  for (int i = 0; i <= kLastHandRecord; ++i) {
    if (!IsHandTile(row[i])) continue;
    const int kind = kindOf(row[i].nCode);
    if (kind && counts[kind] == 4) row[i].nDimmed = 0;
  }
}

void CMJGame::MarkClaimOptionTiles() {
  MJTileRecord* row = m_hand[kOwnView];
  for (int i = 0; i <= kLastHandRecord; ++i)
    if (IsHandTile(row[i])) row[i].nDimmed = 1;
  const std::int32_t* entry = m_claimBlock + CLAIM_ENTRY_CHOW * CLAIM_ENTRY_WORDS;
  int count = entry[CLAIM_FIELD_OPTION_COUNT];
  // The count was written from the rule queries' lists: never more than the 32 places there are.
  if (count < 0 || count > CLAIM_OPTION_MAX) {
    char text[96];
    std::snprintf(text, sizeof text, "claim options: count %d outside 0-%d", count, CLAIM_OPTION_MAX);
    Log(text);
    count = std::clamp(count, 0, CLAIM_OPTION_MAX);
  }
  for (int k = 0; k < count; ++k) {
    const int code = entry[CLAIM_FIELD_OPTIONS + k];
    for (int i = 0; i <= kLastHandRecord; ++i)
      if (IsHandTile(row[i]) && row[i].nCode == code) row[i].nDimmed = 0;
  }
}

namespace {

// With room option 8 the tiles of the round's wild kind stay out of the choice.
void DimWildKind(CQuboGame& game, MJTileRecord* row) {
  if (!game.IsRoomOption8()) return;
  const int wildKind = GetTileKind(game.GetWildTile1(), game.GetRuleFlags());
  for (int i = 0; i <= kLastHandRecord; ++i)
    if (IsHandTile(row[i]) && GetTileKind(row[i].nCode, game.GetRuleFlags()) == wildKind) row[i].nDimmed = 1;
}

}  // namespace

void CQuboGame::MarkValidTiles() {
  CMJGame::MarkValidTiles();
  DimWildKind(*this, m_hand[kOwnView]);
}

void CQuboGame::MarkClaimOptionTiles() {
  CMJTableGame::MarkClaimOptionTiles();
  DimWildKind(*this, m_hand[kOwnView]);
}

// --- The own row from the game data --------------------------------------------------------------

void CMJGame::SetOwnRowFromGameData() {
  for (MJTileRecord* row : m_hand) {
    row[0].nUsed = 0;
    row[0].nInHand = 0;
  }
  CMJGameData* data = GetGameData();
  if (!data || !CheckOwnChair("the own hand is not laid")) return;
  // The seat holding a drawn tile; a current chair that is not at the table marks none.
  if (data->HasOptionBit8()) {
    const int v = ChairToView(data->GetCurrentChair());
    if (RowOk(v)) {
      m_hand[v][0].nUsed = 1;
      m_hand[v][0].nInHand = 1;
    }
  }
  MJTileRecord* row = m_hand[kOwnView];
  const int start = row[0].nUsed ? 0 : 1;
  // The count comes from the server: no fewer than none, no further than the hand's last record.
  const int given = data->GetChairStartWord(GetOwnChair());
  const int room = kLastHandRecord + 1 - start;
  const int n = std::clamp(given, 0, room);
  if (given > room) {
    char text[112];
    std::snprintf(text, sizeof text, "own hand: %d tiles given from record %d, %d past record 13 left out",
                  given, start, given - room);
    Log(text);
  }
  const CMJGameHost* host = GetMJGameHost();
  const bool lookOn = host && host->IsLookOn();
  int list[MJ_CODE_LIST_WORDS];
  ClearCodeList(list);
  if (!lookOn) {
    data->GetStartList(list);
    DropUnshownCodes(list, "own hand from the game data");
  }
  // A place of the list that holds no tile (empty, or no tile at all) gives no record.
  int at = start;
  for (int k = 0; k < n; ++k) {
    const int code = lookOn ? 200 : list[k];  // a looker-on sees backs
    if (code == -1) continue;
    MJTileRecord& r = row[at++];
    r.nUsed = 1;
    r.nInHand = 1;
    r.nCode = code;
  }
}

// --- Input helpers -------------------------------------------------------------------------------

void CMJGame::RaiseHandTile(int p, int index) {
  if (!RowOk(p) || index < 0 || index > kLastHandRecord) return;
  for (int i = 0; i <= kLastHandRecord; ++i) m_hand[p][i].nRaised = 0;
  m_hand[p][index].nRaised = 1;
}

int CMJGame::FindFirstSelected(int p) {
  if (!RowOk(p)) return -1;
  for (int i = 0; i <= kLastHandRecord; ++i)
    if (m_hand[p][i].nRaised == 1 && m_hand[p][i].nUsed == 1) return i;
  return -1;
}

int CMJGame::HitTestHand(int x, int y) {
  RECT area{};
  GetHandAreaRect(kOwnView, &area);
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return -1;
  return HitTestRect1(x - area.left, y - area.top);
}

void CMJGame::GetCursorInView() {
  if (!m_dragBlock[kDragging]) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  const CMJGameHost* host = GetMJGameHost();
  if (HWND view = host ? host->GetTableViewWindow() : nullptr) ScreenToClient(view, &cursor);
  OnHandMouseUp(0, cursor.x, cursor.y);
}

int CMJGame::OnHandMouseUp(UINT /*flags*/, int x, int y) {
  if (m_dragBlock[kDragging]) {
    RECT area{};
    GetHandAreaRect(kOwnView, &area);
    MoveHandTile(HitTestRect2(x - m_handGrabOffset - area.left - 1, y - area.top));
    m_dragBlock[kDragging] = 0;
    m_dragBlock[kDropped] = 1;
  }
  ReleaseCapture();
  return 0;
}
