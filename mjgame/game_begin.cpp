// The first view of a table: the ready signs and the table logo, the begin step that shows the
// start button, the look-on button or the running round, and the repaint of the table by area.
#include <cstring>

#include "engine/resources/image_blitter.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"

namespace {

constexpr int kTableLayer = 2;
constexpr int kTopLayer = 4;
constexpr int kRepaintAll = 100;

bool LooksOn() {
  const CMJGameHost* host = GetMJGameHost();
  return host && host->IsLookOn();
}

}  // namespace

void CQuboGame::ShowReadyIcon() {
  SetSkinDir("Common");
  // The treasure caption and the treasure tile (drawn when the wall shows the wild tile).
  for (Entity** canvas : {&m_wildCaption, &m_wildTileCanvas}) {
    *canvas = CreateTextEntity(kTopLayer, -100, -100, 97, 83, TABLE_KEY_MAGENTA, "");
    if (*canvas) (*canvas)->SetZ(10);
  }
  // The table logo right of the table's centre.
  m_logo = CreateTextEntity(kTableLayer, GetWorldWidth() / 2 + 28, GetWorldHeight() / 2 - 30, 149, 132,
                            TABLE_KEY_MAGENTA, "");
  if (m_logo) {
    ImageFrameRef logo{};
    GetImageFrameByName(&logo, "LOGO2", 0);
    CanvasEntity::DrawImage(*m_logo, 0, 0, logo, logo.width, logo.height, 0.0, 1.0, BLIT_NO_MATTE);
    m_logo->Show();
    m_logo->Redraw();
  }
  m_readyPicture = ResourceManager::Instance().FindImageId("准备图标");
  if (!m_readyPicture) m_readyPicture = LoadTablePicture("准备.pps", "准备图标", TABLE_KEY_MAGENTA);
  for (int chair = 0; chair < MJ_SEATS; ++chair) {
    const POINT at = GetSeatLabelPos(ChairToView(chair));
    m_readySigns[chair] =
        CreateImageEntity(kTableLayer, at.x, at.y, m_readyPicture, 0, 0, 76, 32, "", TABLE_KEY_MAGENTA);
    m_seatPopups[chair] = CreateTextEntity(kTableLayer, -100000, -100000, 60, 46, TABLE_KEY_MAGENTA, "");
    if (m_seatPopups[chair]) m_seatPopups[chair]->SetZ(32);
  }
}

void CQuboGame::OnGameBegin() {
  m_timer9Latch = 0;
  Log("游戏开始!...");
  CMJGameHost* host = GetMJGameHost();
  if (host) host->RefreshSeatPlayers();
  const bool lookOn = LooksOn();
  const bool running = host && host->IsGameRunning();
  if (running || lookOn) {
    CMJGameData* data = GetGameData();
    if (data && data->IsRoundInPlay()) {
      ResetForNewRound();
      if (host) host->RefreshSeatVoices();
      if (lookOn && m_lookOnButton) ShowControl(m_lookOnButton, 1);
    }
    if (host) host->CopyRoundOptions();
  }
  if (!lookOn && !running) {
    if (m_startButton) ShowControl(m_startButton, 1);
    if (IsRobotMode()) {
      OnStartButton();
      ToggleAutoPlay();
    }
  }
  if (lookOn && m_lookOnButton) ShowControl(m_lookOnButton, 1);
  RepaintAreaKind(kRepaintAll);
  if (IsMusicOn()) ToggleMusic();
}

void CMJTableGame::ResetSeatInfo() {
  // The marks go; each seat's label stays (it is made once, with the table).
  for (int view = 0; view < MJ_SEATS; ++view) {
    std::memset(m_seatInfo[view].marks, 0, sizeof m_seatInfo[view].marks);
    CreateSeatInfoEntities(view);
  }
}

void CMJTableGame::RepaintAreaKind(int kind) {
  const bool all = kind == kRepaintAll;
  if (all) RefreshBackground();
  if (kind == MJ_AREA_WALL || all) PaintWall();
  const int players = GetPlayerCount();
  auto eachSeat = [&](auto paint) {
    for (int chair = 0; chair < players; ++chair) {
      const int view = ChairToView(chair);
      if (view >= 0 && view < MJ_SEATS) paint(view);
    }
  };
  if (kind == MJ_AREA_HAND || all) eachSeat([&](int v) { ApplyHandData(v); });
  if (kind == MJ_AREA_DISCARD || all) eachSeat([&](int v) { PaintDiscards(v); });
  if (kind == MJ_AREA_FLOWER || all) eachSeat([&](int v) { ShowFlowerRecords(v); });
  if (kind == MJ_AREA_OUT_TILE || all) eachSeat([&](int v) { PaintOutTile(v); });
  if (all) {
    PaintClock();
    eachSeat([&](int v) { ShowSeatNameLabel(v); });
  }
  // Every entry of the pool, 1-336: entries above the tile count are lent too.
  for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) {
    const TileEntityBinding& b = m_tileBinding[i];
    if (!b.entity || b.kind == 0) continue;
    if (all || b.kind == kind) b.entity->Redraw();
  }
}
