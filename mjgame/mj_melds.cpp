// Meld records: the five meld families laid from one table of per-row parameters. Each row runs
// in its own direction; a group takes four records from the row's far end (17, 13, 9, 5).
#include <algorithm>
#include <cstdio>

#include "mjgame/mj_game.h"

namespace {

enum MeldKind { kPung = 1, kKong = 2, kChow = 3 };
// The first records of the row's four groups. No group starts at record 1: it would reach records
// -1 and -2, outside the row, and record 0 is the drawn tile's; a fifth meld is not laid.
constexpr int kGroupStarts[] = {17, 13, 9, 5};

bool RowOk(int p) { return p >= 0 && p < MJ_SEATS; }

}  // namespace

// --- Taking the tiles out of the hand ----------------------------------------------------------

namespace {

// A hidden hand: its last three hand records go, record 0 holds the tile to discard.
void TakeHidden(MJTileRecord* row, int last) {
  for (int k = 0; k < 3 && last - k >= 0; ++k) {
    row[last - k].nUsed = 0;
    row[last - k].nInHand = 0;
  }
  row[0].nUsed = 1;
  row[0].nInHand = 1;
}

}  // namespace

void CMJGame::TakePungChowTiles(int p, const std::int32_t* msg) {
  if (!RowOk(p) || !msg) return;
  if (!IsHandFaceUp(p)) {
    TakeHidden(m_hand[p], GetLastHandIndex(p));
    return;
  }
  RemoveHandTile(p, msg[6]);
  RemoveHandTile(p, msg[7]);
  InsertDrawnRecord(p);
}

void CMJGame::TakeExposedKongTiles(int p, const std::int32_t* msg) {
  if (!RowOk(p) || !msg) return;
  if (!IsHandFaceUp(p)) {
    TakeHidden(m_hand[p], GetLastHandIndex(p));
    return;
  }
  for (int w : {6, 7, 8}) RemoveHandTile(p, msg[w]);
  MJTileRecord& r = m_hand[p][0];
  r.nUsed = 1;
  r.nInHand = 1;
  r.nFace = 1;
  r.nCode = msg[10];
  r.nDir = (p + 2) % 4;
}

void CMJGame::TakeConcealedKongTiles(int p, const std::int32_t* msg) {
  if (!RowOk(p) || !msg) return;
  if (!IsHandFaceUp(p)) {
    TakeHidden(m_hand[p], GetLastHandIndex(p));
    return;
  }
  for (int w : {6, 7, 8, 5}) {
    MJTileRecord& drawn = m_hand[p][0];
    // The fourth tile may be the one just drawn, which is no hand record yet: it leaves the
    // drawn-tile slot, or it would come back into the hand.
    if (drawn.nUsed && drawn.nInHand == 0 && drawn.nCode == msg[w]) {
      drawn.nUsed = 0;
      continue;
    }
    RemoveHandTile(p, msg[w]);
  }
  RelayoutSeatHand(p);
  MJTileRecord& r = m_hand[p][0];
  r.nUsed = 1;
  r.nInHand = 1;
  r.nFace = 1;
  r.nCode = msg[10];
  r.nDir = (p + 2) % 4;
}

void CMJGame::TakeAddedKongTile(int p, const std::int32_t* msg) {
  if (!RowOk(p) || !msg) return;
  MJTileRecord& r = m_hand[p][0];
  if (IsHandFaceUp(p)) {
    MJTileRecord& drawn = m_hand[p][0];
    if (drawn.nUsed && drawn.nInHand == 0 && drawn.nCode == msg[5])
      drawn.nUsed = 0;
    else
      RemoveHandTile(p, msg[5]);
    RelayoutSeatHand(p);
    r.nCode = msg[10];
  }
  r.nUsed = 1;
  r.nInHand = 1;
}

// --- Laying a group -------------------------------------------------------------------------------

namespace mjmelds {

// Where a row lays its groups: along x (rows 3, 1) or y (rows 0, 2), growing or shrinking.
struct RowLayout {
  bool alongX;
  int sign;   // +1 the row runs right or down, -1 left or up
  int step;   // S, the room of one group
  int edge;   // where group 0 starts along the row (the far edge for shrinking rows)
  int cross;  // the other coordinate of a tile lying normally
  int normalLen, acrossLen;
  int acrossCrossShift;  // how the across tile's other coordinate moves
  int dir;               // nDir of a tile lying normally
};

}  // namespace mjmelds

using mjmelds::RowLayout;

namespace {

RowLayout LayoutOf(int p, const MJTileDims* k, int w1, int w2, int offX2, int offY1, int offY3, int shift) {
  switch (p) {
    case 3:
      return {true, 1, k[2].h + 2 * k[3].w, 0, offY3, k[3].w, k[0].h, k[1].h - k[0].w, 1};
    case 0:
      return {false, 1, k[3].h + 2 * k[0].w, shift, 0, k[0].w, k[3].h, 0, 2};
    case 1:
      return {true, -1, k[0].h + 2 * k[1].w, w1, offY1, k[1].w, k[0].h, 0, 3};
    default:
      return {false, -1, k[3].h + 2 * k[2].w, w2 - k[2].d, offX2, k[2].w, k[3].h, k[0].h - k[1].w, 0};
  }
}

}  // namespace

namespace {

// Lays three tiles of a group at records rec[0..2] in row order; across = the place (0-2) of the
// tile lying across (-1 none), acrossDir its nDir.
void LayThree(MJTileRecord* row, const int rec[3], const RowLayout& L, int g, int across, int acrossDir) {
  int cursor = L.edge + L.sign * g * L.step;
  for (int place = 0; place < 3; ++place) {
    MJTileRecord& r = row[rec[place]];
    const bool isAcross = place == across;
    const int len = isAcross ? L.acrossLen : L.normalLen;
    const int along = L.sign > 0 ? cursor : cursor - len;
    cursor += L.sign * len;
    const int other = L.cross + (isAcross ? L.acrossCrossShift : 0);
    r.nX = L.alongX ? along : other;
    r.nY = L.alongX ? other : along;
    r.nDir = isAcross ? acrossDir : L.dir;
  }
}

}  // namespace

namespace {

// The first free group (17, 13, 9, 5), or -1.
int FreeGroup(const MJTileRecord* row) {
  for (int idx : kGroupStarts)
    if (!row[idx].nUsed) return idx;
  return -1;
}

// Where the claimed tile lies: the place facing the discarder's view d (0 first end, 2 far end,
// 1 the middle from the seat opposite), -1 for a d that is no other seat.
int ClaimedPlace(int p, int d) {
  if (d == (p + 1) % 4) return 0;
  if (d == (p + 3) % 4) return 2;
  if (d == (p + 2) % 4) return 1;
  return -1;
}

}  // namespace

namespace {

void MarkMeld(MJTileRecord& r, int kind) {
  r.nUsed = 1;
  r.nInHand = 0;
  r.nMeld = kind;
  r.nFace = 1;
}

}  // namespace

struct CMJGame::MeldGroup {
  int idx = -1;  // the group's first record (17, 13, 9 or 5)
  int g = 0;     // its place in the row (0-3)
  RowLayout L{};
};

bool CMJGame::NextMeldGroup(int p, MeldGroup& out) {
  out.idx = FreeGroup(m_hand[p]);
  if (out.idx < 0) {
    Log("melds: no free group left in the row; the meld is not laid");
    return false;
  }
  out.g = (18 - out.idx - 1) / 4;
  out.L = LayoutOf(p, TileDims, GetHandAreaWidth(1), GetHandAreaWidth(2), GetHandRowOffsetX(2),
                   GetHandRowOffsetY(1), GetHandRowOffsetY(3), GetMeldRowShift(p));
  return true;
}

bool CMJGame::MeldOnTable(int p, const std::int32_t* msg) const {
  if (!RowOk(p) || !msg) return false;
  if (msg[5] < 0) return false;
  const MJTileRecord* row = m_hand[p];
  for (int idx : kGroupStarts) {
    if (!row[idx].nUsed || row[idx].nMeld == 0) continue;
    // Tile codes name physical tiles, so a group holding all of them is this meld.
    bool all = true;
    for (int w = 5; w <= 8 && all; ++w) {
      if (msg[w] < 0) continue;
      bool found = false;
      for (int k = 0; k < 4 && !found; ++k) {
        const MJTileRecord& r = row[idx - k];
        found = r.nUsed && r.nMeld != 0 && r.nInHand == 0 && r.nCode == msg[w];
      }
      all = found;
    }
    if (all) return true;
  }
  return false;
}

bool CMJGame::MeldTilesShown(const std::int32_t* msg, int count, const char* meld) {
  for (int i = 0; i < count; ++i)
    if (!IsShownCode(msg[5 + i])) {
      char text[112];
      std::snprintf(text, sizeof text, "meld: %s names %d, which is no tile; not laid", meld,
                    static_cast<int>(msg[5 + i]));
      Log(text);
      return false;
    }
  return true;
}

int CMJGame::CountGroupsLaid(const MJTileRecord* row) {
  int groups = 0;
  for (const int start : kGroupStarts) groups += row[start].nUsed && row[start].nMeld;
  return groups;
}

bool CMJGame::MeldTilesHeld(int p, const std::int32_t* msg, int count, const char* meld, int first) {
  const MJTileRecord* row = m_hand[p];
  if (!IsHandFaceUp(p)) {
    // A hidden hand shows no codes, only how many tiles it holds: it must hold that many.
    int held = 0;
    for (int k = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS) - 1; k >= 0; --k)
      held += row[k].nUsed && row[k].nInHand;
    if (held >= count) return true;
    char text[112];
    std::snprintf(text, sizeof text, "meld: %s takes %d tiles of a hidden hand of %d; not laid", meld, count, held);
    Log(text);
    return false;
  }
  // Each tile is a record of its own: a code named twice needs two records that hold it.
  bool taken[MJ_HAND_ROW_RECORDS] = {};
  for (int i = 0; i < count; ++i) {
    const std::int32_t code = msg[first + i];
    bool held = false;
    for (int k = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS) - 1; k >= 0 && !held; --k) {
      held = !taken[k] && row[k].nUsed && row[k].nInHand && row[k].nCode == code;
      taken[k] = taken[k] || held;
    }
    if (!held) {
      char text[112];
      std::snprintf(text, sizeof text, "meld: %s takes %d, which the hand does not hold; not laid", meld,
                    static_cast<int>(code));
      Log(text);
      return false;
    }
  }
  return true;
}

bool CMJGame::ClaimerHoldsDrawnTile(int v, const char* meld) {
  if (!HasDrawnTile(v)) return false;
  char text[112];
  std::snprintf(text, sizeof text, "meld: %s claimed by a seat that holds a drawn tile; dropped", meld);
  Log(text);
  return true;
}

void CMJGame::AddPungMeld(int p, const std::int32_t* msg) { AddThreeTileMeld(p, msg, kPung); }

void CMJGame::AddChowMeld(int p, const std::int32_t* msg) { AddThreeTileMeld(p, msg, kChow); }

// A pung or chow: the claimer's two hand tiles and the claimed one laid as the row's next group,
// the claimed tile across at the discarder's side. Only the own row's pung marks its claimed tile.
void CMJGame::AddThreeTileMeld(int p, const std::int32_t* msg, int kind) {
  const char* name = kind == kPung ? "a pung" : "a chow";
  if (!RowOk(p) || !msg || !MeldTilesShown(msg, 3, name) || !MeldTilesHeld(p, msg, 2, name)) return;
  TakePungChowTiles(p, msg);
  MJTileRecord* row = m_hand[p];
  MeldGroup m;
  if (!NextMeldGroup(p, m)) return;
  const int idx = m.idx, g = m.g;
  const RowLayout& L = m.L;
  const int d = ChairToView(msg[4]);
  const int claimed = ClaimedPlace(p, d);
  const int rec[3] = {idx, idx - 1, idx - 2};
  int codes[3];
  for (int place = 0, w = 6; place < 3; ++place) codes[place] = place == claimed ? msg[5] : msg[w++];
  if (claimed < 0) codes[2] = msg[5];
  LayThree(row, rec, L, g, claimed == 1 ? -1 : claimed, d);
  for (int place = 0; place < 3; ++place) {
    MJTileRecord& r = row[rec[place]];
    MarkMeld(r, kind);
    r.nCode = codes[place];
    if (kind == kPung) r.nClaimed = p == 3 && place == claimed ? 1 : 0;
  }
}

namespace {

void LayKong(MJTileRecord* row, int p, int idx, const RowLayout& L, int g, int across, int acrossDir,
             const int lowerCodes[3], int topCode, int lowerFace, int topFace) {
  // Rows 0 and 3 keep the lower tiles at idx..idx-2 and the top at idx-3; rows 1 and 2 put the
  // top at idx, drawn over the others as z grows with the index there.
  const bool topFirst = p == 1 || p == 2;
  const int rec[3] = {topFirst ? idx - 1 : idx, topFirst ? idx - 2 : idx - 1, topFirst ? idx - 3 : idx - 2};
  const int top = topFirst ? idx : idx - 3;
  LayThree(row, rec, L, g, across, acrossDir);
  for (int place = 0; place < 3; ++place) {
    MJTileRecord& r = row[rec[place]];
    r.nUsed = 1;
    r.nInHand = 0;
    r.nMeld = kKong;
    r.nFace = lowerFace;
    r.nCode = lowerCodes[place];
  }
  MJTileRecord& t = row[top];
  const MJTileRecord& middle = row[rec[1]];
  t.nUsed = 1;
  t.nInHand = 0;
  t.nMeld = kKong;
  t.nFace = topFace;
  t.nCode = topCode;
  t.nDir = L.dir;
  t.nX = p == 0 ? 0 : middle.nX;
  t.nY = middle.nY - 11;  // the thickness of a lying tile
}

}  // namespace

void CMJGame::AddExposedKongMeld(int p, const std::int32_t* msg) {
  if (!RowOk(p) || !msg || !MeldTilesShown(msg, 4, "an exposed kong") ||
      !MeldTilesHeld(p, msg, 3, "an exposed kong"))
    return;
  TakeExposedKongTiles(p, msg);
  MJTileRecord* row = m_hand[p];
  MeldGroup m;
  if (!NextMeldGroup(p, m)) return;
  const int idx = m.idx, g = m.g;
  const RowLayout& L = m.L;
  const int d = ChairToView(msg[4]);
  const int claimed = ClaimedPlace(p, d);
  const int lower[3] = {msg[6], msg[7], msg[8]};
  LayKong(row, p, idx, L, g, claimed == 1 ? -1 : claimed, d, lower, msg[5], 1, 1);
}

void CMJGame::AddConcealedKongMeld(int p, const std::int32_t* msg) {
  if (!RowOk(p) || !msg || !MeldTilesShown(msg, 4, "a concealed kong")) return;
  TakeConcealedKongTiles(p, msg);
  MJTileRecord* row = m_hand[p];
  MeldGroup m;
  if (!NextMeldGroup(p, m)) return;
  const int idx = m.idx, g = m.g;
  const RowLayout& L = m.L;
  CMJGameData* data = GetGameData();
  const int shown = data ? data->GetConcealedKongFace() : 0;
  const CMJGameHost* host = GetMJGameHost();
  const int topFace = p == 3 && !(host && host->IsLookOn()) ? 1 : shown;
  // Row 0 keeps words 5, 6, 7 below and 8 on top.
  const int lower[3] = {p == 0 ? msg[5] : msg[6], p == 0 ? msg[6] : msg[7], p == 0 ? msg[7] : msg[8]};
  LayKong(row, p, idx, L, g, -1, 0, lower, p == 0 ? msg[8] : msg[5], 0, topFace);
}

void CMJGame::AddAddedKongMeld(int p, const std::int32_t* msg) {
  if (!RowOk(p) || !msg || !MeldTilesShown(msg, 1, "a kong onto a pung")) return;
  TakeAddedKongTile(p, msg);
  MJTileRecord* row = m_hand[p];
  const int key = TileSortKey(msg[5]);
  for (int idx : kGroupStarts) {
    if (!row[idx].nUsed || row[idx].nMeld != kPung || TileSortKey(row[idx].nCode) != key) continue;
    if ((p == 1 || p == 2) && !KeepsEntityWords()) {
      // The general table draws a row from its last record down, so in rows 1 and 2 the pung
      // moves one record down and the fourth tile, a copy of the middle one 11 higher, takes idx.
      for (int k = 3; k >= 1; --k) row[idx - k] = row[idx - k + 1];
      MJTileRecord& top = row[idx];
      top = row[idx - 2];
      top.nCode = msg[5];
      top.nY -= 11;
      for (int k = 0; k < 4; ++k) row[idx - k].nMeld = kKong;
      return;
    }
    MJTileRecord& t = row[idx - 3];
    const MJTileRecord& middle = row[idx - 1];
    t.nCode = msg[5];
    t.nUsed = 1;
    t.nFace = 1;
    t.nInHand = 0;
    t.nDir = (p + 2) % 4;
    t.nX = p == 0 ? 0 : middle.nX;
    t.nY = middle.nY - 11;
    for (int k = 0; k < 4; ++k) row[idx - k].nMeld = kKong;
    if (p == 1 || p == 2) t.nZ = row[idx].nZ + 1;
    return;
  }
}
