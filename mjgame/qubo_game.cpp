#include "mjgame/qubo_game.h"

#include <string>

#include "engine/core/engine_core.h"
#include "mjrules/mj_rule_table.h"

CQuboGame::CQuboGame() {
  // The variant's six rule hooks stay in force for the rest of the run.
  InstallQuboRuleHooks();
  for (auto& flag : m_seatLeft) flag = 0;
  m_timer9 = 0;
}

CQuboGame::~CQuboGame() = default;

BOOL CQuboGame::IsRoomOption8() const {
  const CMJGameHost* host = GetMJGameHost();
  return host && (host->GetRoomOptionWord() & 8) ? TRUE : FALSE;
}

void CQuboGame::PlaySeatSoundFile(int seat, const char* fileName) {
  const CMJGameHost* host = GetMJGameHost();
  if ((host && host->IsSilent()) || !fileName) return;
  EngineCore* core = GetCore();
  if (!core) return;
  std::string path;
  GetSoundFolder(path, seat);
  path += fileName;
  core->GetSound().PlaySoundFile(path.c_str());
}
