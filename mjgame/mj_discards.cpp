// The tiles that have left a hand: every seat's discards in rows and layers, its flowers, and
// its out-tile (the last discard shown at own-tile size beside the seat). Their records are laid
// out in their area rectangles, filled one by one during play or at once from the game data's
// table snapshot when a running game is entered, and shown through the tile entity pool.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/resources/resource_manager.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"
#include "net/base/game_notices.h"

namespace {

constexpr UINT kNoKey = 0xFF00FF;
constexpr int kTileLayer = 2;
constexpr int kOutTileZ = 3000;
constexpr int kFlowerZ = 1000;
constexpr int kDiscardSound = 29103;
constexpr int kDiscardSoundFlags = 5;

// The snapshot lies in the start block from word MJ_START_SNAPSHOT_WORD: every list it names fits.
constexpr std::size_t kSnapshotWords = MJ_START_BLOCK_WORDS - MJ_START_SNAPSHOT_WORD;
static_assert(TABLE_SNAPSHOT_BYTES <= kSnapshotWords * 4, "the table snapshot lies inside the start block");
static_assert(MJ_FLOWER_ROW_RECORDS == MJ_DISCARD_ROW_RECORDS, "one row type for both snapshot lists");

// The face pictures of the lying tiles by orientation (0 top to the left, 1 upright, 2 top to the
// right, 3 turned), and the backs by view position. A row's tiles face their own seat, as its
// melds and laid-down hand do: view v reads the faces of orientation (v + 2) mod 4.
const char* const kFaceUp[MJ_SEATS] = {"正面中图0", "正面中图1", "正面中图2", "正面中图3"};
const char* const kFaceDown[MJ_SEATS] = {"背面0", "背面1", "背面0", "背面1"};
const char* FacingSeat(int view) { return kFaceUp[(view + 2) % MJ_SEATS]; }

// The snapshot's word at a byte offset (the offsets of game_notices.h all lie inside it).
std::int32_t SnapshotWord(const std::int32_t* snapshot, std::size_t byteOffset) {
  return snapshot[byteOffset / 4];
}

// A snapshot count from the server, cut to the list's entries (a negative count takes none).
int SnapshotCount(const std::int32_t* snapshot, const TableSnapshotList& list, int chair) {
  return CutNoticeCount(SnapshotWord(snapshot, SnapshotCountOffset(list, chair)), list.maxEntries);
}

}  // namespace

bool CMJGame::CheckAreaView(int view, const char* what) {
  if (view >= 0 && view < MJ_SEATS) return true;
  char line[96];
  std::snprintf(line, sizeof line, "%s: view %d is no seat of the table; ignored", what, view);
  Log(line);
  return false;
}

SIZE CMJGame::LyingTileFrame(int view) const {
  const MJTileDims& k = TileDims[view];
  return view == 0 || view == 2 ? SIZE{k.h, k.d + k.w} : SIZE{k.w, k.d + k.h};
}

Entity* CMJTableGame::ShowAreaTile(MJTileRecord& r, int kind, int view, int index, const char* picture,
                                   int frameX, SIZE frame, POINT at) {
  const int entry = BindRecord(&r, kind, view, index);
  TileEntityBinding* b = GetBinding(entry);
  if (!b || !b->entity) return nullptr;
  Entity* e = b->entity;
  e->SetZ(r.nZ);
  ImageEntity::SetImage(e, ResourceManager::Instance().FindImageId(picture), frameX, 0, frame.cx, frame.cy,
                        kNoKey);
  e->SetBlend(1.0);
  e->MoveTo(at.x + frame.cx / 2 + 1, at.y + frame.cy / 2 + 1);
  e->SetSize(frame.cx, frame.cy);
  if (!e->IsOnScreen() && m_engine.GetScreen()) e->AddToScreen(m_engine.GetScreen(), kTileLayer);
  ShowEntity(e, 1);
  e->Redraw();
  return e;
}

// --- Discards --------------------------------------------------------------------------------

void CMJGame::LayoutDiscards() {
  std::memset(m_discard, 0, sizeof m_discard);
  // The general table keeps only the places: its drawing takes the view from the row and shows
  // every discard face up.
  const bool entityWords = KeepsEntityWords();
  for (int v = 0; v < MJ_SEATS; ++v) {
    const int w = TileDims[v].w, h = TileDims[v].h;
    for (int r = 0; r < MJ_DISCARD_ROW_RECORDS; ++r) {
      MJTileRecord& t = m_discard[v][r];
      if (entityWords) {
        t.nRow = v;
        t.nFace = 1;
      }
      // Rows of ten: the first on the side near the table's centre, the second outside it; the
      // third layer lies across the middle of both, the fourth above it. Each row starts at its
      // player's own left.
      const int j = r < 20 ? r % 10 : r < 29 ? r - 20 : r - 29;
      const int layer = r < 10 ? 0 : r < 20 ? 1 : r < 29 ? 2 : 3;
      switch (v) {
        case 0:
          t.nX = layer == 0 ? h : layer == 1 ? 0 : h / 2;
          t.nY = w * j + (layer == 2 ? 6 : layer == 3 ? 17 : 0);
          t.nZ = layer < 2 ? 100 + r : layer == 2 ? 200 + j : 300;
          break;
        case 1:
          t.nX = layer < 2 ? w * (9 - j) : layer == 2 ? w * 17 / 2 - w * j : w * (8 - j);
          t.nY = layer == 0 ? h : layer == 2 ? h / 2 - 4 : 0;
          t.nZ = layer < 2 ? 100 - r : layer == 2 ? 200 : 300;
          break;
        case 2:
          t.nX = layer == 0 ? 0 : layer == 1 ? h : h / 2;
          t.nY = layer < 2 ? w * (9 - j) : w * ((layer == 2 ? 8 : 7) - j) + 4;
          t.nZ = layer < 2 ? 100 - r : layer == 2 ? 200 - j : 300;
          break;
        default:
          t.nX = layer < 2 ? w * j : layer == 2 ? w * j + w / 2 : w * (j + 1);
          t.nY = layer == 1 ? h : layer == 2 ? h / 2 - 4 : 0;
          t.nZ = layer < 2 ? 100 + r : layer == 2 ? 200 : 300;
          break;
      }
      if (!entityWords) t.nZ = 0;
    }
  }
}

void CMJGame::AddDiscard(int view, int tile) {
  if (!CheckAreaView(view, "AddDiscard")) return;
  for (MJTileRecord& r : m_discard[view]) {
    if (r.nUsed) continue;
    r.nUsed = 1;
    r.nCode = tile;
    // The discard lies as the view's out-tile record says (face down when that is 0); the general
    // table shows every discard face up and copies no face.
    if (KeepsEntityWords()) r.nFace = m_outTile[view].nFace;
    return;
  }
  // A full row takes no further tile, silently.
}

void CMJGame::SetDiscardUsed(int flag) {
  for (auto& row : m_discard)
    for (MJTileRecord& r : row) r.nUsed = flag;
}

int CMJGame::LastDiscardIndex(int view) {
  if (!CheckAreaView(view, "LastDiscardIndex")) return -1;
  for (int i = MJ_DISCARD_ROW_RECORDS - 1; i >= 0; --i)
    if (m_discard[view][i].nUsed) return i;
  return -1;
}

void CMJTableGame::PaintDiscardRow(int view, bool tintWild) {
  if (!CheckAreaView(view, "PaintDiscards")) return;
  CheckTileBindings();
  RECT area{};
  for (int i = 0; i < MJ_DISCARD_ROW_RECORDS; ++i) {
    MJTileRecord& r = m_discard[view][i];
    if (!r.nUsed || r.nObject || r.nRow < 0 || r.nRow >= MJ_SEATS) continue;
    const SIZE frame = LyingTileFrame(r.nRow);
    GetDiscardAreaRect(r.nRow, &area);
    const bool faceUp = r.nFace != 0;
    Entity* e = ShowAreaTile(r, MJ_AREA_DISCARD, view, i, faceUp ? FacingSeat(r.nRow) : kFaceDown[r.nRow],
                             faceUp ? TileImageIndex(r.nCode) * frame.cx : 0, frame,
                             POINT{area.left + r.nX, area.top + r.nY});
    if (e && tintWild && faceUp && WildTintApplies(r, r.nRow)) {
      ImageEntity::SetColorKey(e, TABLE_WILD_TINT_KEY);
      e->SetBlend(TABLE_WILD_TINT_BLEND);
    }
  }
}

void CMJTableGame::PaintDiscards(int view) { PaintDiscardRow(view, false); }

void CQuboGame::PaintDiscards(int view) { PaintDiscardRow(view, true); }

// --- Out-tiles ---------------------------------------------------------------------------------

void CMJGame::ClearOutTiles() {
  std::memset(m_outTile, 0, sizeof m_outTile);
  if (!KeepsEntityWords()) return;
  for (int v = 0; v < MJ_OUT_TILE_RECORDS; ++v) {
    m_outTile[v].nRow = v;
    m_outTile[v].nZ = kOutTileZ;
    m_outTile[v].nFace = 1;
  }
}

void CMJGame::SetOutTilesVisible(int flag) {
  for (MJTileRecord& r : m_outTile) r.nUsed = flag;
}

int CMJGame::IsOutTileShown(int view) {
  return CheckAreaView(view, "IsOutTileShown") ? m_outTile[view].nUsed : 0;
}

void CMJTableGame::PaintOutTile(int view) {
  if (!CheckAreaView(view, "PaintOutTile")) return;
  // A record whose nUsed was cleared loses its entity here, which hides the out-tile.
  CheckTileBindings();
  MJTileRecord& r = m_outTile[view];
  if (!r.nUsed || r.nObject || r.nRow < 0 || r.nRow >= MJ_SEATS) return;
  RECT place{};
  GetOutTileRect(r.nRow, &place);
  const SIZE frame{OwnTileWidth, OwnTileHeight};
  ShowAreaTile(r, MJ_AREA_OUT_TILE, view, 0, r.nWin ? "胡牌" : "正面大图",
               TileImageIndex(r.nCode) * OwnTileWidth, frame, POINT{place.left, place.top});
}

void CMJGame::TakeLastDiscard() {
  CMJGameData* data = GetGameData();
  if (!data) return;
  const int current = ChairToView(data->GetCurrentChair());
  if (!CheckAreaView(current, "TakeLastDiscard")) return;
  // The current chair already holds a drawn tile: its predecessor's discard was not taken.
  if (data->HasOptionBit8()) return;
  const int v = PrevActingView(current);
  const int i = LastDiscardIndex(v);
  if (i < 0) return;
  // The out-tile's other words stay as ClearOutTiles left them.
  m_outTile[v].nUsed = 1;
  m_outTile[v].nCode = m_discard[v][i].nCode;
  m_discard[v][i].nUsed = 0;
}

// --- Flowers ----------------------------------------------------------------------------------

void CMJGame::LayoutFlowers() {
  std::memset(m_flower, 0, sizeof m_flower);
  const int f = std::clamp(GetFlowerCount(), 0, MJ_FLOWER_ROW_RECORDS);
  for (int v = 0; v < MJ_SEATS; ++v) {
    const int w = TileDims[v].w;
    for (int i = 0; i < f; ++i) {
      MJTileRecord& r = m_flower[v][i];
      r.nRow = v;
      const bool forward = v == 0 || v == 3;  // views 1 and 2 fill from their far end
      const int along = (forward ? i : f - 1 - i) * w;
      r.nX = v == 1 || v == 3 ? along : 0;
      r.nY = v == 0 || v == 2 ? along : 0;
      if (KeepsEntityWords()) r.nZ = forward ? kFlowerZ + i : kFlowerZ - i;
    }
  }
}

void CMJGame::AddFlowerRecord(int view, int tile) {
  if (!CheckAreaView(view, "AddFlowerRecord")) return;
  const int f = std::clamp(GetFlowerCount(), 0, MJ_FLOWER_ROW_RECORDS);
  for (int i = 0; i < f; ++i) {
    MJTileRecord& r = m_flower[view][i];
    if (r.nUsed) continue;
    r.nUsed = 1;
    r.nCode = tile;
    return;
  }
}

void CMJTableGame::ShowFlowerRecords(int view) {
  if (!CheckAreaView(view, "ShowFlowerRecords")) return;
  CheckTileBindings();
  RECT area{};
  for (int i = 0; i < MJ_FLOWER_ROW_RECORDS; ++i) {
    MJTileRecord& r = m_flower[view][i];
    if (!r.nUsed || r.nObject || r.nRow < 0 || r.nRow >= MJ_SEATS) continue;
    const SIZE frame = LyingTileFrame(r.nRow);
    GetFlowerAreaRect(r.nRow, &area);
    ShowAreaTile(r, MJ_AREA_FLOWER, view, i, FacingSeat(r.nRow), TileImageIndex(r.nCode) * frame.cx, frame,
                 POINT{area.left + r.nX, area.top + r.nY});
  }
}

void CMJTableGame::ShowFlowersWithSound(int view) {
  if (!CheckAreaView(view, "ShowFlowersWithSound")) return;
  ShowFlowerRecords(view);
  if (CountFlowerRecords(view) > 0) PlaySoundRes(kDiscardSound, kDiscardSoundFlags);
}

// --- The table snapshot ------------------------------------------------------------------------

void CMJGame::FillRowsFromSnapshot(const TableSnapshotList& list, MJTileRecord (*rows)[36]) {
  CMJGameData* data = GetGameData();
  const std::int32_t* snapshot = data ? data->GetTableSnapshot() : nullptr;
  if (!snapshot) return;  // no block: the rows stay empty
  for (int c = 0; c < std::min(GetPlayerCount(), MJ_SEATS); ++c) {
    const int v = ChairToView(c);
    if (v < 0 || v >= MJ_SEATS) continue;  // a chair that maps to no seat
    const int n = SnapshotCount(snapshot, list, c);
    // A code that is no tile is left out (logged); the row's tiles still follow each other.
    int at = 0, dropped = 0;
    for (int i = 0; i < n; ++i) {
      const std::int32_t code = SnapshotWord(snapshot, SnapshotEntryOffset(list, c, i));
      if (code == -1) break;
      if (!IsShownCode(code)) {
        ++dropped;
        continue;
      }
      rows[v][at].nUsed = 1;
      rows[v][at].nCode = code;
      ++at;
    }
    if (dropped) {
      char text[96];
      std::snprintf(text, sizeof text, "table snapshot: chair %d: %d codes that are no tile left out", c,
                    dropped);
      Log(text);
    }
  }
}

void CMJGame::SetDiscardsFromGameState() { FillRowsFromSnapshot(SNAPSHOT_DISCARDS, m_discard); }

// Only the first GetFlowerCount places of a row are laid out and counted: flowers the snapshot gives
// past them are not put in the row (logged), where they would lie unplaced and uncounted.
void CMJGame::SetFlowersFromGameState() {
  FillRowsFromSnapshot(SNAPSHOT_FLOWERS, m_flower);
  const int places = std::clamp(GetFlowerCount(), 0, MJ_FLOWER_ROW_RECORDS);
  int cut = 0;
  for (auto& row : m_flower)
    for (int i = places; i < MJ_FLOWER_ROW_RECORDS; ++i)
      if (row[i].nUsed) {
        row[i].nUsed = 0;
        ++cut;
      }
  if (cut) {
    char text[96];
    std::snprintf(text, sizeof text, "table snapshot: %d flowers past the %d flower places left out", cut,
                  places);
    Log(text);
  }
}

void CMJGame::RebuildAreas() {
  // The hands as face-down rows of 13; a looker-on's own row shows backs.
  for (auto& row : m_hand)
    for (int i = 1; i <= 13; ++i) {
      row[i].nUsed = 1;
      row[i].nInHand = 1;
    }
  const CMJGameHost* host = GetMJGameHost();
  if (host && host->IsLookOn())
    for (int i = 0; i <= 13; ++i) m_hand[3][i].nCode = 200;

  CMJGameData* data = GetGameData();
  const std::int32_t* snapshot = data ? data->GetTableSnapshot() : nullptr;
  if (!snapshot) return;
  using Family = void (CMJGame::*)(int, const std::int32_t*);
  struct MeldList {
    const TableSnapshotList& list;
    Family family;
    bool kong;
  };
  const MeldList lists[] = {
      {SNAPSHOT_PUNGS, &CMJGame::AddPungMeld, false},
      {SNAPSHOT_CHOWS, &CMJGame::AddChowMeld, false},
      {SNAPSHOT_EXPOSED_KONGS, &CMJGame::AddExposedKongMeld, true},
      {SNAPSHOT_CONCEALED_KONGS, &CMJGame::AddConcealedKongMeld, true},
      {SNAPSHOT_ADDED_KONGS, &CMJGame::AddAddedKongMeld, true},
  };
  for (int c = 0; c < std::min(GetPlayerCount(), MJ_SEATS); ++c) {
    const int v = ChairToView(c);
    if (v < 0 || v >= MJ_SEATS) continue;
    for (const MeldList& m : lists) {
      const int n = SnapshotCount(snapshot, m.list, c);
      for (int i = 0; i < n; ++i) {
        std::int32_t e[SNAPSHOT_MELD_WORDS];
        for (int w = 0; w < SNAPSHOT_MELD_WORDS; ++w)
          e[w] = SnapshotWord(snapshot, SnapshotEntryOffset(m.list, c, i) + 4 * static_cast<std::size_t>(w));
        // The meld message: word 3 the chair, 4 e4; a pung or chow's tiles e2, e0, e1 and -1, a
        // kong's e3, e0, e1, e2; the replacement tile (word 10) stays 0.
        std::int32_t msg[16] = {};
        msg[3] = c;
        msg[4] = e[4];
        msg[5] = m.kong ? e[3] : e[2];
        msg[6] = e[0];
        msg[7] = e[1];
        msg[8] = m.kong ? e[2] : -1;
        (this->*m.family)(v, msg);
      }
    }
  }
}
