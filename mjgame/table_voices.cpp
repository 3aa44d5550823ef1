// The seats' voices: the action calls and the tile names, spoken from each seat's voice folder,
// and the switch between the Mandarin and the dialect voices.
#include <string>

#include "engine/core/engine_core.h"
#include "mjgame/game_host.h"
#include "mjgame/mj_bar_control.h"
#include "mjgame/qubo_game.h"
#include "platform/base/profile.h"
#include "platform/sound/sound.h"

namespace {

// The voice of each action kind, by kind number (the own actions use the even kinds).
constexpr const char* kActionVoices[] = {"peng0", "peng1", "gang0", "gang1", "gang0", "gang2", "gang0",
                                         "gang2", "chi0",  "chi1",  "hu0",   "hu1",   "hua0",  "hua1"};
constexpr int kActionKinds = static_cast<int>(sizeof kActionVoices / sizeof kActionVoices[0]);

}  // namespace

void CMJGame::ActionSoundName(std::string& out, int kind) {
  out = kind >= 0 && kind < kActionKinds ? kActionVoices[kind] : "";
}

void CMJTableGame::PlaySeatVoice(int seat, const std::string& fileName) {
  const CMJGameHost* host = GetMJGameHost();
  if (host && host->IsSilent()) return;
  EngineCore* core = GetCore();
  if (!core) return;
  // The folder may be of any length (the program's folder is the user's choice), so the path is
  // built whole rather than in a fixed buffer. A voice file that is not there plays nothing: the
  // sound layer writes a log line for each such play and the game carries on. A seat whose player
  // has no voice kind has the bare sound folder, where no voice lies, and stays silent the same way.
  std::string path;
  GetSoundFolder(path, seat);
  path += fileName;
  core->GetSound().PlaySoundFile(path.c_str());
}

void CMJTableGame::PlayActionSound(int seat, const std::string& name) { PlaySeatVoice(seat, name + ".wav"); }

void CMJTableGame::PlayTileSound(int view, int code) {
  PlaySeatVoice(view, std::to_string(TileSortKeyOf(code)) + ".wav");
}

// The general table speaks through the system player: one voice at a time, the last one cutting
// in, as the GDI table always did.
void CMJGame::PlayActionSound(int seat, const std::string& name) { PlaySystemVoice(seat, name + ".wav"); }

void CMJGame::PlayTileSound(int view, int code) {
  PlaySystemVoice(view, std::to_string(TileSortKeyOf(code)) + ".wav");
}

void CMJGame::PlaySystemVoice(int seat, const std::string& fileName) {
  const CMJGameHost* host = GetMJGameHost();
  if (host && host->IsSilent()) return;
  std::string path;
  GetSoundFolder(path, seat);
  path += fileName;
  PlaySoundA(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC);
}

void CQuboGame::ToggleDialect() {
  CMJGameHost* host = GetMJGameHost();
  const int dialect = host && host->IsDialectOn() ? 0 : 1;
  if (host) host->SetDialect(dialect);
  if (auto* button = m_dialectButton ? dynamic_cast<CMJBarControl*>(m_dialectButton->owner) : nullptr) {
    button->SetCaptionFit(DialectCaption(dialect), 0, 0, 1, 14);
    button->SetTooltip(DialectTooltip(dialect));
  }
  const char* ini = host ? host->GetGameIniPath() : nullptr;
  if (ini && *ini) WritePrivateProfileStringA("GAMESET", "fangyan", std::to_string(dialect).c_str(), ini);
}
