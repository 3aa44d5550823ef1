// Drawing a hand row: each record in use gets an entity of the pool with the frame of its sheet;
// own hand tiles also get a tile control.
#include <algorithm>
#include <cstdio>

#include "engine/core/engine_core.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/mj_table_game.h"
#include "mjgame/table_images.h"
#include "mjrules/table_helpers.h"

namespace {

constexpr UINT kNoKey = 0xFF00FF;
constexpr int kTileLayer = 2;
// The win burst: the burst column of the win sign, its sparks and their life.
constexpr int kBurstColumn = 46;
constexpr int kBurstZ = 5000;
constexpr int kSparkColumns = 10, kSparkRows = 5;
constexpr int kSparkDX = 100, kSparkDY = 20;
constexpr int kSparkSide = 20;  // the particle picture holds sparks of 20 x 20 side by side
constexpr int kSparkLifeMs = 5001;
constexpr int kSparkRise = 160;  // how far a spark rises in its life

struct SheetFrame {
  const char* sheet = nullptr;  // null: no frame
  int x = 0, w = 0, h = 0;
};

}  // namespace

bool CMJTableGame::WildTintApplies(const MJTileRecord& r, int p) {
  return p == 3 && !r.nDimmed && QueryIsWild(r.nCode);
}

void CMJTableGame::ApplyHandData(int p) {
  if (p < 0 || p >= MJ_SEATS) return;
  CheckTileBindings();
  const MJTileDims* k = TileDims;
  // Face-up lying tiles by orientation, and the backs of the rows.
  const SIZE faceUp[4] = {{k[2].h, k[2].w + k[2].d},
                          {k[3].w, k[3].h + k[3].d},
                          {k[0].h, k[0].w + k[0].d},
                          {k[1].w, k[1].h + k[1].d}};
  const SIZE standing[3] = {{k[4].d, k[4].h + k[4].w}, {k[5].w, k[5].h + k[5].d}, {k[6].d, k[6].h + k[6].w}};
  static const char* const kFaceUp[4] = {"正面中图0", "正面中图1", "正面中图2", "正面中图3"};
  static const char* const kStanding[3] = {"侧面0", "侧面1", "侧面2"};
  const int own = (p + 2) % 4;

  auto frameOf = [&](const MJTileRecord& r, bool handTile) {
    SheetFrame f;
    if (handTile && p == 3) {
      f = {"正面大图", TileImageIndex(r.nCode) * OwnTileWidth, OwnTileWidth, OwnTileHeight};
    } else if (handTile) {
      if (r.nFace == 2)
        f = {kStanding[p], 0, static_cast<int>(standing[p].cx), static_cast<int>(standing[p].cy)};
      if (r.nFace == 1)
        f = {kFaceUp[own], TileImageIndex(r.nCode) * static_cast<int>(faceUp[own].cx),
             static_cast<int>(faceUp[own].cx), static_cast<int>(faceUp[own].cy)};
    } else if (r.nFace == 0) {
      // Face down: the back of the row's own orientation (a meld never lies otherwise).
      if (p == 3 || r.nDir == own) {
        const SIZE size = p == 0 || p == 2 ? faceUp[0] : faceUp[1];
        f = {p == 0 || p == 2 ? "背面0" : "背面1", 0, static_cast<int>(size.cx), static_cast<int>(size.cy)};
      }
    } else if (r.nDir >= 0 && r.nDir <= 3 && r.nDir != p) {
      const SIZE size = faceUp[r.nDir];
      f = {kFaceUp[r.nDir], TileImageIndex(r.nCode) * static_cast<int>(size.cx), static_cast<int>(size.cx),
           static_cast<int>(size.cy)};
    }
    return f;
  };

  ResourceManager& resources = ResourceManager::Instance();
  RECT rect{};
  GetHandAreaRect(p, &rect);
  const int capacity = std::min(GetHandRowCapacity(), MJ_HAND_ROW_RECORDS);
  for (int i = 0; i < capacity; ++i) {
    MJTileRecord& r = m_hand[p][i];
    if (!r.nUsed || r.nObject) continue;
    const bool handTile = r.nInHand != 0;
    // The face check comes before anything is bound, so a bad record leaves no half-made entry.
    if (handTile && p != 3 && r.nFace != 1 && r.nFace != 2) {
      char text[96];
      std::snprintf(text, sizeof text, "错误的游戏数据，%d号位手上的麻将nFace不能为0", p);
      Log(text);
      return;
    }
    const SheetFrame f = frameOf(r, handTile);
    if (!f.sheet) continue;
    const int entry = BindRecord(&r, handTile ? MJ_AREA_HAND : MJ_AREA_MELD, p, i);
    TileEntityBinding* b = GetBinding(entry);
    if (!b || !b->entity) continue;
    Entity* e = b->entity;
    e->SetZ(r.nZ);
    if (handTile && p == 3) {
      if (const int c = AllocControlSlot()) {
        m_engine.BindControl(GetTileControl(c), e, 0);
        b->control = c;
        BindTileControl(b);
      }
    }
    ImageEntity::SetImage(e, resources.FindImageId(f.sheet), f.x, 0, f.w, f.h, kNoKey);
    e->SetBlend(1.0);
    if (p == 3 && r.nDimmed) {
      ImageEntity::SetColorKey(e, 0);
      e->SetBlend(0.6);
    }
    if (WildTintApplies(r, p)) {
      ImageEntity::SetColorKey(e, TABLE_WILD_TINT_KEY);
      e->SetBlend(TABLE_WILD_TINT_BLEND);
    }
    e->MoveTo(rect.left + r.nX + f.w / 2, rect.top + r.nY + f.h / 2);
    e->SetSize(f.w, f.h);
    if (!e->IsOnScreen() && m_engine.GetScreen()) e->AddToScreen(m_engine.GetScreen(), kTileLayer);
    e->Show();
    e->Redraw();
  }
  const CMJGameHost* host = GetMJGameHost();
  if (p == 3 && !(host && host->IsLookOn())) RebindTileControls();
}

void CMJTableGame::ShowScorePopup(int p) {
  if (p < 0 || p >= MJ_SEATS) return;
  const POINT at = GetSeatLabelPos(p);
  // The burst: column 46 of the win sign, growing from half to twice the own tile size.
  const UINT sign = GetImage(TIMG_WIN);
  const ImageRecord* signImage = ResourceManager::Instance().GetImage(sign);
  const int columnWidth = signImage ? signImage->width / 47 : 0;
  Entity* burst = CreateImageEntity(kTileLayer, at.x, at.y, sign, kBurstColumn * columnWidth, 0, columnWidth,
                                    signImage ? signImage->height : 0, "", kNoKey);
  if (burst) {
    TrackEntity(burst->GetId());
    burst->SetZ(kBurstZ);
    ShowEntity(burst, 1);
    const int w0 = OwnTileWidth / 2, h0 = OwnTileHeight / 2;
    ResizeEntityAnimated(burst, w0, h0, 2 * OwnTileWidth, 2 * OwnTileHeight, (2 * OwnTileWidth - w0) / 20,
                         (2 * OwnTileHeight - h0) / 20, 0, 0, 0, nullptr, 0);
  }
  // Fifty sparks on a grid across the table at the label's height, each a little off its place,
  // shown after a short delay, rising and fading; each goes at the end of its life.
  const UINT particles = GetImage(TIMG_PARTICLES);
  const ImageRecord* sparkImage = ResourceManager::Instance().GetImage(particles);
  const int pw = sparkImage ? sparkImage->width : kSparkSide,
            ph = sparkImage ? sparkImage->height : kSparkSide;
  const int sparks = std::max(1, pw / kSparkSide);
  const int x0 = GetWorldWidth() / 2 - kSparkColumns * kSparkDX / 2;
  const int y0 = at.y - kSparkRows * kSparkDY / 2;
  for (int row = 0; row < kSparkRows; ++row) {
    for (int col = 0; col < kSparkColumns; ++col) {
      const int x = x0 + col * kSparkDX + RandomInRange(0, pw);
      const int y = y0 + row * kSparkDY + RandomInRange(0, ph);
      const int frame = (row + col) % sparks;
      Entity* spark = CreateImageEntity(kTileLayer, x, y, particles, frame * kSparkSide, 0, kSparkSide,
                                        kSparkSide, "", kNoKey);
      if (!spark) continue;
      TrackEntity(spark->GetId());
      spark->SetZ(kBurstZ + 1);
      const UINT chain = NextEventId();
      ScheduleShow(spark, 1, chain, RandomInRange(30, 600), 0, nullptr, 0);
      FadeEntity(spark, -0.02, 0.0, chain, 60, 0, nullptr, 0, 0);
      MoveEntityAnimated(spark, 0, x, y - kSparkRise, 1, 30, 0, nullptr, 0);
      ScheduleShow(spark, 0, 0, kSparkLifeMs, 0, nullptr, 1);
    }
  }
  PlaySoundRes(SND_WIN_BURST, 0x11);
}
