/*
 * Answers the game object's questions and requests by passing them to the part of the application
 * that owns the matter, such as the table records, the seat helper, the table view or the server
 * client. The host keeps no game state of its own, only a reference to the application and the
 * text of the ini path. Views and panes are looked up again at each call, so a change of table
 * view needs no notice here. The application registers this host while it lives and carries the
 * GAMESET values between the ini file, its members and the settings dialog.
 */
#include "client/qubo_app.h"

#include "client/advert_views.h"
#include "client/game_table_view.h"
#include "client/main_frame.h"
#include "client/mj_game_table_view.h"
#include "client/screenshot.h"
#include "client/settings_dlg.h"
#include "net/base/zfk_log.h"
#include "platform/base/profile.h"

CQuboApp* GetQuboApp() { return dynamic_cast<CQuboApp*>(GetClientApp()); }

CQuboApp::CQuboApp()
    : CGameAppBase("Qubo", HALL_DEFAULT_PORT, 17, 0), m_skin(GetGameIniPath()), m_seats(GetGameIniPath()) {
  // A host that is already registered stays, so a second application object does not displace the
  // first one's.
  if (!GetMJGameHost()) SetMJGameHost(&m_host);
  m_game.SetResultDlg(&m_resultDlg);
}

CQuboApp::~CQuboApp() {
  // Withdraws only its own host, and does so while m_host still exists; otherwise the global
  // pointer would outlive the object it points to.
  if (GetMJGameHost() == &m_host) SetMJGameHost(nullptr);
}

void CQuboApp::DoSettingsDialog() {
  CGameSetDlg dialog(m_silence, m_rejectKanPaiAsk, m_quickCatch, m_pMainWnd);
  if (dialog.DoModal() != 1) return;
  // Only the members change here; the ini file gets the values when SaveGameSettings runs.
  SetGameSettings(dialog.GetSilence(), dialog.GetRejectKanPaiAsk(), dialog.GetQuickCatch());
}

// The members start at 0, so quick catch is off until this has run, although a missing key turns
// it on.
void CQuboApp::LoadGameSettings() {
  const std::string ini = GetGameIniPath();
  m_quickCatch = static_cast<int>(GetPrivateProfileIntA("GAMESET", "QuickCatch", 1, ini.c_str()));
  m_silence = static_cast<int>(GetPrivateProfileIntA("GAMESET", "Silence", 0, ini.c_str()));
  m_rejectKanPaiAsk = static_cast<int>(GetPrivateProfileIntA("GAMESET", "RejectKanPaiAsk", 0, ini.c_str()));
}

// The section and key names must stay the same as in LoadGameSettings, or a saved value is not
// found and the default comes back at the next load.
void CQuboApp::SaveGameSettings() {
  const std::string ini = GetGameIniPath();
  WritePrivateProfileStringA("GAMESET", "QuickCatch", std::to_string(m_quickCatch).c_str(), ini.c_str());
  WritePrivateProfileStringA("GAMESET", "Silence", std::to_string(m_silence).c_str(), ini.c_str());
  WritePrivateProfileStringA("GAMESET", "RejectKanPaiAsk", std::to_string(m_rejectKanPaiAsk).c_str(),
                             ini.c_str());
}

void CQuboApp::SetTableViewKind(int kind) { CGameAppBase::SetTableViewKind(kind); }

// With the plain frame as fallback, AddRoundScore finds no CMainFrame and drops the scores.
const CRuntimeClass* CQuboApp::GetMainFrameClass() const {
  const CRuntimeClass* frame = CRuntimeClass::FromName("CMainFrame");
  return frame ? frame : RUNTIME_CLASS(CFrameWnd);
}

// --- The game object's host ----------------------------------------------------------------------

std::int32_t CQuboGameHost::GetChairId() const { return m_app.GetChairId(); }
BOOL CQuboGameHost::IsLookOn() const { return m_app.IsLookOn(); }
BOOL CQuboGameHost::IsSmallScreen() const { return m_app.IsSmallScreen(); }
const char* CQuboGameHost::GetGameIniPath() const {
  // The path is kept in a member because the returned pointer must outlive this call. The next
  // call assigns the string again, so a caller that needs the text for longer must copy it.
  m_iniPath = m_app.GetGameIniPath();
  return m_iniPath.c_str();
}
BOOL CQuboGameHost::IsSilent() const { return m_app.IsSilent(); }
std::int32_t CQuboGameHost::GetRoomOptionWord() const { return m_app.GetHallTable().Room()[4]; }
HWND CQuboGameHost::GetTableViewWindow() const { return m_app.GetTableViewHandle(); }
UINT_PTR CQuboGameHost::GetClockTimerId() const { return m_app.GetTableTimerId(); }
int CQuboGameHost::GetTableViewWidth() const {
  RECT r{};
  // Without a window, or when its client area cannot be read, the width is 0, so a caller must not
  // divide by it unchecked.
  return m_app.GetTableViewHandle() && GetClientRect(m_app.GetTableViewHandle(), &r) ? r.right - r.left : 0;
}
int CQuboGameHost::GetTableViewHeight() const {
  RECT r{};
  return m_app.GetTableViewHandle() && GetClientRect(m_app.GetTableViewHandle(), &r) ? r.bottom - r.top : 0;
}
void CQuboGameHost::PlaySoundRes(int id, int flags) { m_app.PlaySoundRes(id, flags); }
void CQuboGameHost::ShowResult() {
  CResultDlg* dialog = m_app.GetResultDlg();
  // A dialog that still shows keeps the round it shows: its rows and its details stay one round.
  if (dialog->IsShown()) return;
  // The round's result from the table's game when it keeps a copy (the engine's table), else from
  // the game data that took the round end (the general table on the GDI view keeps none).
  const std::int32_t* head = nullptr;
  const std::uint8_t* entries[4] = {};
  // The kind of game alone picks the source: a CQuboGame without a round end does not fall back to
  // the game data, and the null head ends the call below.
  if (auto* game = dynamic_cast<CQuboGame*>(m_app.GetMJGame())) {
    head = game->GetRoundEndHead();
    for (int i = 0; i < 4; ++i) entries[i] = game->GetRoundResult(i);
  } else if (CMJGameData* data = m_app.GetGameData()) {
    head = data->GetRoundEndBlock();
    for (int i = 0; i < 4; ++i) entries[i] = data->GetResultEntry(i);
  }
  if (!head) {
    ZfkLogWrite("round result: no round end kept; the result is not shown");
    return;
  }
  dialog->SetRoundEnd(head, entries);
  dialog->ShowResult(CWnd::FromHandle(m_app.GetTableViewHandle()));
}
void CQuboGameHost::CloseResult(int silent) { m_app.GetResultDlg()->CloseResult(silent); }
CMJGameData* CQuboGameHost::GetGameData() { return m_app.GetGameData(); }
std::string CQuboGameHost::GetSeatVoiceFolder(int view) const {
  // GetSeatHelper is not const, so this const query has to cast; it only reads the seat. The other
  // const queries of the seat helper do the same.
  return const_cast<CQuboApp&>(m_app).GetSeatHelper()->GetSeat(view).voiceFolder;
}
BOOL CQuboGameHost::IsGameRunning() const { return m_app.IsGameRunning(); }
void CQuboGameHost::RefreshSeatPlayers() {
  const HallTable& table = m_app.GetHallTable();
  // The seat helper asks for chairs through this function. False means there is no such record and
  // leaves out untouched; an empty chair within the list answers true and passes on its empty
  // record's values.
  m_app.GetSeatHelper()->LoadSeatPlayers([&table](int chair, SeatPlayer* out) {
    // The size is compared as an int after the test for negatives. With four records, chairs 0 to
    // 3 pass, while -1 and 4 are refused before the index is converted to an unsigned type.
    if (chair < 0 || chair >= static_cast<int>(table.Players().size())) return false;
    const PlayerRecord& record = table.Players()[static_cast<std::size_t>(chair)];  // empty: no player
    out->userId = record.userId;
    out->voiceKind = record.voiceKind;
    out->name = table.GetChairPlayerName(chair);
    return true;
  });
}
void CQuboGameHost::RefreshSeatVoices() { m_app.GetSeatHelper()->Refresh(); }
void CQuboGameHost::StartClockTimer() {
  if (CGameTableView* view = m_app.GetTableViewObject()) view->StartClockTimer();
}
std::string CQuboGameHost::GetSeatPlayerName(int view) const {
  return const_cast<CQuboApp&>(m_app).GetSeatHelper()->GetSeat(view).name;
}
BOOL CQuboGameHost::IsSeatReady(int view) const {
  return const_cast<CQuboApp&>(m_app).GetSeatHelper()->GetSeat(view).ready != 0;
}
BOOL CQuboGameHost::IsDialectOn() const {
  return const_cast<CQuboApp&>(m_app).GetSeatHelper()->GetDialect() != 0;
}
void CQuboGameHost::SetDialect(int flag) { m_app.GetSeatHelper()->SetDialect(flag); }
CMJConnection* CQuboGameHost::GetConnection() { return m_app.GetConnection(); }
std::int32_t CQuboGameHost::GetChairUserId(int chair) const { return m_app.GetChairUserId(chair); }
std::string CQuboGameHost::GetChairPlayerName(int chair) const { return m_app.GetChairPlayerName(chair); }
std::int32_t CQuboGameHost::GetUserId() const { return m_app.GetUserId(); }
void CQuboGameHost::SetAllBanker(int v) { m_app.GetSeatHelper()->SetAllBanker(v); }
void CQuboGameHost::SetAllReady(int v) { m_app.GetSeatHelper()->SetAllReady(v); }
void CQuboGameHost::ShowOwnReady(const std::uint8_t* record, std::size_t length) {
  m_app.GetEventHandler()->OnReady(record, length);
}
void CQuboGameHost::AddRoundScore(int chair, std::int32_t silver) {
  auto* frame = dynamic_cast<CMainFrame*>(m_app.m_pMainWnd);
  auto* pane = frame ? dynamic_cast<CAdHistoryView*>(frame->GetScorePane()) : nullptr;
  if (!pane) return;
  pane->AddRoundScore(chair, silver);
  // The score is stored even when the pane has no window. The tab control is asked only once the
  // window exists; tabs count from 0, so 1 is the second.
  if (pane->m_hWnd && pane->GetTabCtrl().GetCurSel() == 1) pane->Invalidate(TRUE);
}
int CQuboGameHost::SaveScreenshot(const std::string& path) { return CScreenShot(path.c_str(), 75); }
void CQuboGameHost::Pause(DWORD ms) { m_app.Sleep(ms); }
BOOL CQuboGameHost::RequestReady(std::string& text) { return m_app.GetConnection()->Ready(text); }
void CQuboGameHost::SetTableButtonHighlight(int id, BOOL on) {
  // With another kind of table view, or none, the call does nothing. GetClaimButton turns the id
  // into the button that SetButtonHighlight expects.
  if (auto* view = dynamic_cast<CMJGameTableView*>(m_app.GetTableViewObject()))
    view->SetButtonHighlight(view->GetClaimButton(id), on);
}
HWND CQuboGameHost::GetGdiTableWindow() const {
  auto* view = dynamic_cast<CMJGameTableView*>(m_app.GetTableViewObject());
  // Null also comes back when the view object exists but its window does not.
  return view ? view->m_hWnd : nullptr;
}
void CQuboGameHost::PaintGdiTableBackground(HDC dc) {
  auto* view = dynamic_cast<CMJGameTableView*>(m_app.GetTableViewObject());
  if (!view || !dc) return;
  RECT all{};
  view->GetClientRect(&all);
  CDC target;
  target.Attach(dc);
  view->DrawBackground(&target, &all);
  // The DC belongs to the caller. Without the detach, the destructor of target would delete it.
  target.Detach();
}
void CQuboGameHost::AskLookOn() { m_app.GetConnection()->AskLookOn(); }
void CQuboGameHost::ShowMessageBox(const std::string& text, UINT type) {
  // The call returns once the user has closed the box. The chosen button is not passed on, so a
  // type with several buttons gives the caller no answer.
  MessageBox(GetMainWindow(), text.c_str(), m_app.GetGameName().c_str(), type);
}
std::string CQuboGameHost::GetChairPlayerLabel(int chair) const { return m_app.GetChairPlayerLabel(chair); }
std::string CQuboGameHost::GetGameName() const { return m_app.GetGameName(); }
std::string CQuboGameHost::GetProgramDir() const { return m_app.GetModuleDir(); }
