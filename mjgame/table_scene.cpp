// The table's scene pieces built once by the UI construction: the banker mark and the wind
// markers, the dice animations and their entities, the info canvas, the seat marks, and the
// automatic-play sign, tooltip and sort sparkle.
#include "mjgame/table_scene.h"

#include <algorithm>

#include "engine/resources/image_blitter.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "engine/scene/particle_entity.h"
#include "engine/scene/picture_entity.h"
#include "engine/scene/screen.h"
#include "mjgame/game_data.h"
#include "mjgame/mj_table_game.h"
#include "mjgame/table_applies.h"
#include "mjgame/table_images.h"
#include "platform/base/rect.h"

void CompactAbove(std::int32_t* values, int count, std::int32_t threshold) {
  if (!values) return;
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (values[i] > threshold) values[kept++] = values[i];
  std::fill(values + kept, values + std::max(kept, count), 0);
}

namespace {

constexpr int kTableLayer = 2;
constexpr int kTopLayer = 4;
// The highest z the table's own entities take (the automatic-play sign).
constexpr int kTableTopZ = 5010;
// The automatic-play sign's lettering, the colour its Apply changes every 100 ms.
constexpr int kSignLetters[3] = {255, 240, 200};
constexpr int kSignColourMs = 100;
// The level of the engine's own requests, which a cancel of the ready-made Applies reaches.
constexpr UINT kSignApplyLevel = 2;
constexpr UINT kSignSuspended = 1;  // the resume word the switch uses too
// Between a seat's wind disc and its enlarged last discard moved beside it.
constexpr int kOutTileDiscGap = 6;

// A fresh entity of the table's scene; Place puts it on a layer of the screen once its kind is
// set up (an entity without its kind data cannot be drawn).
Entity* MakeEntity(EngineCore& engine, UINT kind, int x, int y, int w, int h, int z, int visible,
                   double blend) {
  return engine.CreateEntity(kind, "", x, y, w, h, 0.0, z, visible, blend);
}

void Place(EngineCore& engine, Entity* e, int layer) {
  if (e && engine.GetScreen()) e->AddToScreen(engine.GetScreen(), layer);
}

// Draws a picture's frame 0 into a canvas at (x, y) with the engine's blitter.
void DrawIntoCanvas(Entity& canvas, UINT pictureId, int x, int y) {
  const ImageRecord* image = ResourceManager::Instance().GetImage(pictureId);
  std::uint32_t* pixels = CanvasEntity::GetPixels(canvas);
  const CanvasData* data = CanvasEntity::Data(canvas);
  if (!image || !pixels || !data) return;
  const BlitTarget target{pixels, canvas.GetWidth(), canvas.GetHeight()};
  EntityPlacement at;
  at.w = image->width, at.h = image->height;
  at.viewX = x + (at.w + 1) / 2, at.viewY = y + (at.h + 1) / 2;
  ImageBlitter::Draw(target, at, *image, 0, 0, image->width, image->height, 1.0, BLIT_NO_MATTE);
}

}  // namespace

void CMJTableGame::CreateInfoCanvas() {
  RECT r;
  GetInfoTextRect(&r);
  // An entity of odd size stands half a pixel right of its middle: its centre is counted from the
  // corner so that it covers the rectangle exactly.
  const int w = r.right - r.left, h = r.bottom - r.top;
  m_infoCanvas =
      MakeEntity(m_engine, ENTITY_CANVAS, r.left + (w + 1) / 2, r.top + (h + 1) / 2, w, h, 100, 0, 1.0);
  if (m_infoCanvas) CanvasEntity::Setup(*m_infoCanvas, w, h, TABLE_KEY_MAGENTA);
  Place(m_engine, m_infoCanvas, kTableLayer);
}

void CMJTableGame::CreateBankerIcon() {
  std::int32_t* banker = m_markDesc[MARK_BANKER];
  banker[0] = 1;
  m_markLabels[MARK_BANKER] = "庄家";
  const std::int32_t frame[6] = {static_cast<std::int32_t>(GetImage(TIMG_BUFF)), 0, 0, 30, 30, 0};
  std::copy(frame, frame + 6, banker + 2);
  // 东 南 西 北: frames 0-3 of the wind picture, hidden until the seats are laid out.
  for (int i = 0; i < 4; ++i) {
    m_windMarkers[i] = MakeEntity(m_engine, ENTITY_IMAGE, -100, -100, TABLE_WIND_DISC_WIDTH,
                                  TABLE_WIND_DISC_HEIGHT, 30, 0, 0.7);
    if (m_windMarkers[i])
      ImageEntity::SetImage(m_windMarkers[i], GetImage(TIMG_WINDS), TABLE_WIND_DISC_WIDTH * i, 0,
                            TABLE_WIND_DISC_WIDTH, TABLE_WIND_DISC_HEIGHT, BLIT_NO_MATTE);
    Place(m_engine, m_windMarkers[i], kTableLayer);
  }
}

void CMJTableGame::CreateDiceEntities() {
  // The game owns the twelve descriptions (OnDestroy frees them once); the entities get none
  // until a roll gives them one, so no entity ever frees a description.
  for (int i = 0; i < 12; ++i)
    AnimationDesc::InitStrip(&m_diceAnims[i], 9, GetImage(TIMG_DICE1 + i), 106, 99, 60);
  for (Entity*& die : m_diceEntities) {
    die = MakeEntity(m_engine, ENTITY_ANIMATION, -100, -100, 106, 99, 5000, 1, 1.0);
    if (die) AnimationEntity::Setup(die, nullptr, 1.0, 0);
    Place(m_engine, die, kTableLayer);
  }
  m_diceApplyGroups[0] = m_engine.NextEventId();
  m_diceApplyGroups[1] = m_engine.NextEventId();
}

POINT CMJTableGame::GetSeatLabelPos(int view) {
  RECT a{};
  GetHandAreaRect(view, &a);
  const int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;
  switch (view) {
    case 0:
      return POINT{a.right + 35, cy};
    case 1:
      return POINT{cx, a.bottom + 35};
    case 2:
      return POINT{a.left - 35, cy};
    case 3:
      return POINT{cx, a.top - 35};
    default:
      return POINT{cx, cy};
  }
}

RECT CMJTableGame::GetWindDiscRect(int view) {
  const POINT at = GetSeatLabelPos(view);
  return RECT{at.x - TABLE_WIND_DISC_WIDTH / 2, at.y - TABLE_WIND_DISC_HEIGHT / 2,
              at.x + (TABLE_WIND_DISC_WIDTH + 1) / 2, at.y + (TABLE_WIND_DISC_HEIGHT + 1) / 2};
}

void CMJTableGame::GetOutTileRect(int view, RECT* out) {
  if (view < 0 || view >= MJ_SEATS) return;
  CMJGame::GetOutTileRect(view, out);
  // Each seat's wind disc stands where the table's layout puts its out-tile.
  const RECT disc = GetWindDiscRect(view);
  RECT common{};
  if (!IntersectRect(&common, out, &disc)) return;
  // A side seat's moves further in, past the disc (along its row lie its name label and flowers).
  if (view == 2) {
    OffsetRect(out, disc.left - kOutTileDiscGap - out->right, 0);
    return;
  }
  OffsetRect(out, disc.right + kOutTileDiscGap - out->left, 0);
  if (view == 0) return;
  // Towards the middle the top and own seats' discards lie close behind the disc: theirs stands
  // beside it, on the right, away from the name label at the row's left end, and off the
  // discards, between them and the seat's row.
  RECT discards{}, row{};
  GetDiscardAreaRect(view, &discards);
  GetHandAreaRect(view, &row);
  if (view == 1 && out->bottom > discards.top)
    OffsetRect(out, 0, std::max(discards.top - out->bottom, row.bottom - out->top));
  else if (view == 3 && out->top < discards.bottom)
    OffsetRect(out, 0, std::min(discards.bottom - out->top, row.top - out->bottom));
}

void CMJTableGame::LayoutSeatFrames() {
  CMJGameData* data = GetGameData();
  const int banker = data ? ChairToView(data->GetBankerChair()) : -1;
  if (banker < 0) return;
  // 东 at the banker, 南 at the view before it, and on round the table.
  for (int i = 0; i < 4; ++i) {
    Entity* marker = m_windMarkers[i];
    if (!marker) continue;
    const POINT at = GetSeatLabelPos(((banker - i) % 4 + 4) % 4);
    marker->MoveTo(at.x, at.y);
    marker->Show();
    marker->Redraw();
  }
}

void CMJTableGame::SetSeatMark(int view, int descriptor) {
  if (view < 0 || view >= MJ_SEATS) return;
  m_seatInfo[view].marks[9] = descriptor;
  CreateSeatInfoEntities(view);
}

void CMJTableGame::CreateSeatInfoEntities(int view) {
  if (view < 0 || view >= MJ_SEATS) return;
  SeatInfoBlock& seat = m_seatInfo[view];
  CompactAbove(seat.marks, 10, 0);
  for (int i = 0; i < 10; ++i) {
    Entity* sprite = seat.markSprites[i];
    if (!sprite) continue;
    const int index = seat.marks[i];
    if (index <= 0 || index >= MARK_DESCRIPTORS) {
      sprite->Hide();
    } else {
      const std::int32_t* f = m_markDesc[index] + 2;
      ImageEntity::SetImage(sprite, static_cast<UINT>(f[0]), f[1], f[2], f[3], f[4], TABLE_KEY_MAGENTA);
      sprite->Show();
    }
    sprite->Redraw();
  }
}

void CMJTableGame::PlaceSeatMarker(int right, int x, int y, Entity* entity) {
  if (!entity) return;
  entity->SetSize(30, 30);
  entity->MoveTo(right ? x + 60 : x + 30, y + 25);
}

void CMJTableGame::BuildTableSprites() {
  // 1. The automatic-play sign at the info panel's centre, its picture drawn centred.
  const ImageRecord* sign = ResourceManager::Instance().GetImage(GetImage(TIMG_AUTOPLAY));
  RECT panel;
  GetInfoPanelRect(&panel);
  const int sw = sign ? sign->width : 1, sh = sign ? sign->height : 1;
  m_autoPlaySign = MakeEntity(m_engine, ENTITY_CANVAS, (panel.left + panel.right) / 2,
                              (panel.top + panel.bottom) / 2, sw, sh, 5010, 0, 1.0);
  if (m_autoPlaySign && CanvasEntity::Setup(*m_autoPlaySign, sw, sh, TABLE_KEY_MAGENTA))
    DrawIntoCanvas(*m_autoPlaySign, GetImage(TIMG_AUTOPLAY), 0, 0);
  Place(m_engine, m_autoPlaySign, kTableLayer);
  if (m_autoPlaySign) {
    ApplyParams p = m_engine.MakeApplyParams(kSignColourMs, 0, nullptr, 0);
    std::copy(kSignLetters, kSignLetters + 3, p.w + 7);
    // The colours change only while the sign shows: its Apply starts suspended, as the switch
    // leaves it, so a hidden sign keeps no frames running (the switch restarts it).
    m_autoPlaySignApply = RequestApply(m_autoPlaySign->GetId(), &p, RandomColourCallback, 0, 0,
                                       kSignSuspended, kSignApplyLevel);
  }
  // 2. The tooltip canvas, the size of the tooltip board, above everything of its layer.
  const ImageRecord* note = ResourceManager::Instance().GetImage(GetImage(TIMG_NOTE));
  const int nw = note ? note->width : 1, nh = note ? note->height : 1;
  m_barText = MakeEntity(m_engine, ENTITY_CANVAS, -100, -100, nw, nh, kTableTopZ + 50, 0, 1.0);
  if (m_barText) CanvasEntity::Setup(*m_barText, nw, nh, TABLE_KEY_MAGENTA);
  Place(m_engine, m_barText, kTopLayer);
  // 3. The sort sparkle: the hand and five particle bursts that follow it.
  const ImageRecord* hand = ResourceManager::Instance().GetImage(GetImage(TIMG_HAND));
  m_sortSparkle = MakeEntity(m_engine, ENTITY_IMAGE, -100, -100, hand ? hand->width : 1,
                             hand ? hand->height : 1, 3000, 0, 1.0);
  if (m_sortSparkle && hand)
    ImageEntity::SetImage(m_sortSparkle, GetImage(TIMG_HAND), 0, 0, hand->width, hand->height,
                          TABLE_KEY_MAGENTA);
  Place(m_engine, m_sortSparkle, kTableLayer);
  m_sortSparkleApply = m_engine.NextEventId();
  const ImageRecord* particles = ResourceManager::Instance().GetImage(GetImage(TIMG_PARTICLES));
  for (Entity*& p : m_sortParticles) {
    p = MakeEntity(m_engine, ENTITY_PARTICLES, -100, -100, 80, 20, 3001, 0, 1.0);
    if (!p) continue;
    if (particles) ParticleEntity::Setup(*p, particles, 0, 0, 80, 20);
    Place(m_engine, p, kTableLayer);
    if (m_sortSparkle) m_engine.LinkChildEntityEx(m_sortSparkle, p, 0x18022);
  }
}
