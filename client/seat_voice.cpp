/*
 * Keeps what each seat of the table shows and sounds like, one entry per view position. Callers
 * speak of chairs, which the base class's mapping turns into view positions before an entry is
 * touched. Loading players fills the entries and then assigns voice folders, since the folder
 * depends on the voice kind just stored. Round start and ready changes set marks first and redraw
 * afterwards, through the view or the callback depending on the table's kind. The derived helper
 * replaces the random choice of folders with a fixed one.
 */
#include "client/seat_voice.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "mjgame/game_host.h"
#include "platform/base/path.h"
#include "platform/base/profile.h"

void ListVoiceFolders(std::vector<std::string>* list0, std::vector<std::string>* list1) {
  // "sound" as written; a folder named in another case is found by the path helper.
  const std::string folder = platform::ResolvePath(platform::ProgramDir() + "sound");
  for (const std::string& name : platform::ListDirectory(folder)) {
    if (!platform::IsDirectory(folder + "/" + name)) continue;
    // Either list may be null when the caller wants just the other; names with another first
    // character are left out.
    if (name[0] == '0' && list0) list0->push_back(name);
    if (name[0] == '1' && list1) list1->push_back(name);
  }
}

std::string VoiceFolderPath(const std::string& name) {
  return platform::ProgramDir() + "sound/" + name + "/";
}

// --- CSeatVoiceSet --------------------------------------------------------------------------

CMJGameData* CSeatVoiceSet::GetGameData() {
  CMJGameHost* host = GetMJGameHost();
  return host ? host->GetGameData() : nullptr;
}

// Any player count other than 3 gives all four positions.
std::vector<int> CSeatVoiceSet::UsedViews() const {
  if (m_players == 3) return {0, 2, 3};
  return {0, 1, 2, 3};
}

const SeatEntry& CSeatVoiceSet::GetSeat(int p) const {
  // Static, so the reference handed out for a p outside 0-3 stays valid after the call.
  static const SeatEntry kNone;
  return p >= 0 && p < 4 ? m_seats[p] : kNone;
}

void CSeatVoiceSet::LoadSeatPlayers(const std::function<bool(int chair, SeatPlayer* out)>& players) {
  for (int view : UsedViews()) {
    const int chair = ViewToChair(view);
    SeatPlayer player;
    // A position that is skipped here keeps whatever its entry held before.
    if (chair < 0 || !players || !players(chair, &player)) continue;
    SeatEntry& e = m_seats[view];
    e.chair = chair;
    e.userId = player.userId;
    e.voiceKind = player.voiceKind;
    e.name = player.name;
  }
  AssignVoiceFolders();
}

void CSeatVoiceSet::AssignVoiceFolders() {
  std::vector<std::string> lists[2];
  ListVoiceFolders(&lists[0], &lists[1]);
  if (lists[0].empty() && lists[1].empty()) return;
  // Full copies, because the lists below lose each folder that is handed out. With two folders of
  // kind 0 and three such seats, two seats get one each and the third gets the first folder again.
  const std::vector<std::string> firsts[2] = {lists[0], lists[1]};
  std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
  for (int chair = 0; chair < m_players; ++chair) {
    SeatEntry* e = Entry(ChairToView(chair));
    // Chairs without a view position and players of another voice kind keep the folder they had.
    if (!e || (e->voiceKind != 0 && e->voiceKind != 1)) continue;
    std::vector<std::string>& list = lists[e->voiceKind];
    std::string name;
    if (!list.empty()) {
      const std::size_t pick = random() % list.size();
      name = list[pick];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick));
    } else if (!firsts[e->voiceKind].empty()) {
      name = firsts[e->voiceKind].front();
    } else {
      continue;
    }
    e->voiceFolder = VoiceFolderPath(name);
  }
}

void CSeatVoiceSet::SetAllReady(int v) {
  for (SeatEntry& e : m_seats) e.ready = v;
}

void CSeatVoiceSet::SetAllBanker(int v) {
  for (SeatEntry& e : m_seats) e.banker = v;
}

void CSeatVoiceSet::SetBanker(int chair, int v) {
  if (SeatEntry* e = Entry(ChairToView(chair))) e->banker = v;
}

// The table's kind decides who draws; for kind 2 nothing happens until SetSeatRedrawer has
// supplied a callback.
void CSeatVoiceSet::RedrawSeat(int p) {
  if (p < 0 || p > 3) return;
  if (GetTableViewKind() == 1)
    RedrawPlateOnView(p);
  else if (GetTableViewKind() == 2 && m_redraw)
    m_redraw(p);
}

void CSeatVoiceSet::OnRoundStart() {
  // The old marks are cleared before the new banker is set, so at most one seat carries the mark.
  // Without game data no seat does. Drawing waits until all marks are final.
  SetAllBanker(0);
  SetAllReady(1);
  if (CMJGameData* data = GetGameData()) SetBanker(data->GetBankerChair(), 1);
  for (int view : UsedViews()) RedrawSeat(view);
}

void CSeatVoiceSet::SetReady(int chair) {
  const int view = ChairToView(chair);
  SeatEntry* e = Entry(view);
  if (!e) return;
  e->ready = 1;
  RedrawSeat(view);
}

// --- CQuboSeatHelper ------------------------------------------------------------------------

CQuboSeatHelper::CQuboSeatHelper(const std::string& gameIni) {
  const int flag =
      gameIni.empty() ? 0 : static_cast<int>(GetPrivateProfileIntA("GAMESET", "fangyan", 0, gameIni.c_str()));
  // Any non-zero setting counts as 1.
  SetDialect(flag != 0 ? 1 : 0);
}

// Entries hold finished paths rather than the flag, so they are worked out again at once; a kind 1
// seat goes from "sound/10/" to "sound/11/" when the dialect is switched on.
void CQuboSeatHelper::SetDialect(int flag) {
  m_dialect = flag;
  AssignVoiceFolders();
}

void CQuboSeatHelper::AssignVoiceFolders() {
  for (int chair = 0; chair < m_players; ++chair) {
    SeatEntry* e = Entry(ChairToView(chair));
    if (!e) continue;
    if (e->voiceKind == 0)
      e->voiceFolder = VoiceFolderPath(m_dialect ? "01" : "00");
    else if (e->voiceKind == 1)
      e->voiceFolder = VoiceFolderPath(m_dialect ? "11" : "10");
    else
      // A player of no voice kind gets the bare sound folder, where no voice lies: that seat
      // stays silent (each missing file is a log line of the sound layer).
      e->voiceFolder = platform::ProgramDir() + "sound/";
  }
}
