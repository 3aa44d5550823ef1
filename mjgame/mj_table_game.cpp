#include "mjgame/mj_table_game.h"

#include <cstdio>

#include "platform/base/profile.h"

CMJTableGame::CMJTableGame() {
  m_timer10 = 0;
  m_timer11 = 0;
  m_viewKind = 2;
  ZeroAreas();
}

CMJTableGame::~CMJTableGame() = default;

MJTileRecord* CMJTableGame::GetTileRecord(int kind, int seat, int index) {
  const bool seatOk = seat >= 0 && seat < MJ_SEATS;
  switch (kind) {
    case MJ_AREA_WALL:
      return index >= 0 && index < MJ_WALL_RECORDS ? &m_wall[index] : nullptr;
    case MJ_AREA_HAND:
    case MJ_AREA_MELD:
      return seatOk && index >= 0 && index < MJ_HAND_ROW_RECORDS ? &m_hand[seat][index] : nullptr;
    case MJ_AREA_FLOWER:
      return seatOk && index >= 0 && index < MJ_FLOWER_ROW_RECORDS ? &m_flower[seat][index] : nullptr;
    case MJ_AREA_DISCARD:
      return seatOk && index >= 0 && index < MJ_DISCARD_ROW_RECORDS ? &m_discard[seat][index] : nullptr;
    case MJ_AREA_OUT_TILE:
      return seatOk ? &m_outTile[seat] : nullptr;
    default:
      return nullptr;
  }
}

void CMJTableGame::GetSoundFolder(std::string& out, int /*seat*/) { out.clear(); }

void CMJTableGame::OnDestroy() {
  const CMJGameHost* host = GetMJGameHost();
  const char* ini = host ? host->GetGameIniPath() : nullptr;
  if (!ini || !*ini) {
    Log("table game: no game ini to keep the skin and music settings in");
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%d", m_skinStyle);
  if (!WritePrivateProfileStringA("SKIN", "Default", text, ini))
    Log("table game: the game ini cannot be written");
  std::snprintf(text, sizeof text, "%d", m_musicOn);
  WritePrivateProfileStringA("GAMESET", "Music", text, ini);
}
