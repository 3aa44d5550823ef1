// The application object's data: the hall's command line, room data and records, lookups, the
// hall link's messages, paths and web addresses. Start-up and exit are in app_startup.cpp.
#include "client/game_app_base.h"

#include <sys/stat.h>

#include <cstring>

#include "client/game_table_view.h"
#include "client/seat_voice.h"
#include "client/utilities.h"
#include "mjgame/game_data.h"
#include "mjgame/mj_game.h"
#include "net/base/zfk_log.h"
#include "net/client/game_connection.h"
#include "platform/base/path.h"
#include "platform/base/profile.h"

namespace {
// Set by the constructor only while null and cleared only by the same object's destructor, so a
// second application object made meanwhile does not displace the first.
CGameApp* g_clientApp = nullptr;
}  // namespace

CGameApp* GetClientApp() { return g_clientApp; }

CGameApp::CGameApp(const char* gameName, int defaultPort, int versionMajor, int versionMinor)
    : CWinApp(gameName),
      m_versionMajor(versionMajor),
      m_versionMinor(versionMinor),
      m_defaultPort(defaultPort),
      m_gameName(gameName ? gameName : "") {
  // A screen exactly 800 pixels wide still counts as small; 801 does not.
  m_smallScreen = GetSystemMetrics(SM_CXSCREEN) <= 800 ? TRUE : FALSE;
  // Colour pictures with a mask (ILC_COLORDDB | ILC_MASK), room for four, growing by one.
  m_portraitList.Create(32, 32, ILC_COLORDDB | ILC_MASK, 4, 1);
  m_smallPortraitList.Create(16, 16, ILC_COLORDDB | ILC_MASK, 4, 1);
  if (!g_clientApp) g_clientApp = this;
  // This pointer is claimed separately from g_clientApp, because another IGameApp may already be
  // registered there; the destructor likewise gives up each one only if it names this object.
  if (!::GetGameApp()) SetGameApp(this);
}

CGameApp::~CGameApp() {
  // The thread is stopped first, while the members and both global pointers are still in place.
  // Inside a destructor this call reaches CGameApp's own StopCommThread, not an override in a
  // derived class.
  StopCommThread();
  if (::GetGameApp() == this) SetGameApp(nullptr);
  if (g_clientApp == this) g_clientApp = nullptr;
}

std::string CGameApp::JoinArguments(int argc, const char* const* argv) {
  std::string text;
  // Starting at 1 skips the program's name: {"game", "7", "host"} gives "7 host", and argc 1 gives
  // an empty text.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

BOOL CGameApp::ParseCommandLine() {
  HallCommandLine line;
  // m_launch is written only past this test, so a command line that is too short leaves it as it
  // was. Yes and No both end in FALSE; Yes merely starts the hall first.
  if (ParseHallCommandLine(m_commandLine, line) < 9) {
    if (MessageBox(nullptr, "该程序必须从游戏大厅中启动,是否启动游戏大厅？", m_gameName.c_str(),
                   MB_YESNO | MB_ICONINFORMATION) == IDYES)
      StartHall();
    return FALSE;
  }
  m_launch.gameId = line.gameId;
  m_launch.serverHost = line.host;
  m_launch.roomId = line.roomId;
  m_launch.hallWindow = line.hallWindow;
  m_launch.field4 = line.field4;
  m_launch.userId = line.userId;
  m_launch.table = line.table;
  m_launch.chair = line.chair;
  m_launch.lookOn = line.lookOn;
  m_launch.gameRunning = 0;
  m_launch.windowTitle = line.title;
  m_launch.serverPort = line.port != 0 ? line.port : m_defaultPort;
  // The hall's window lives in the hall: calls for it go over the hall link.
  if (m_launch.hallWindow != 0) platform::SetRemoteWindow(GetHallWindow());
  return TRUE;
}

HWND CGameApp::GetHallWindow() const {
  // The hall passes its window as a plain number, so the cast goes through uintptr_t, the integer
  // as wide as a pointer.
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(m_launch.hallWindow));
}

int CGameApp::StoreRoomData(const std::uint8_t* data, std::size_t n) {
  // The own user id, chair and look-on flag come from m_launch, so the command line must be parsed
  // before the first room record arrives.
  return m_hall.StoreRoomData(data, n, m_launch.userId, m_launch.chair, m_launch.lookOn);
}

BOOL CGameApp::OnCopyData(HWND frame, const COPYDATASTRUCT* data, IHallRecordSink* sink) {
  if (!data) return FALSE;
  const std::uint32_t kind = static_cast<std::uint32_t>(data->dwData);
  // The kind is tested before anything is deciphered, so a message of another kind is neither read
  // nor logged and can go to the default handling.
  if (kind != HALL_CD_ROOM_DATA && kind != HALL_CD_LOOKER_ENTER && kind != HALL_CD_TABLE_USER &&
      kind != HALL_CD_SHOW_DETAILS)
    return FALSE;
  std::vector<std::uint8_t> plain;
  // From here on the answer is TRUE even for a refused record, because the kind was one of the
  // hall's and nobody else should handle it. Missing data is refused like data that cannot be
  // deciphered.
  if (!data->lpData || !HallDecipher(static_cast<const std::uint8_t*>(data->lpData), data->cbData, plain)) {
    ZfkLogWrite("hall record of kind %u refused: %u bytes are no whole cipher blocks", kind,
                static_cast<unsigned>(data->cbData));
    return TRUE;
  }
  switch (kind) {
    case HALL_CD_ROOM_DATA:
      // Posted, so that the hall's blocking WM_COPYDATA call returns before table entry starts.
      // The message needs no parameters, since the data already lies in m_hall. Results 0 and -1
      // post nothing.
      if (StoreRoomData(plain.data(), plain.size()) == 1 && frame) PostMessage(frame, UM_ROOM_DATA, 0, 0);
      break;
    case HALL_CD_LOOKER_ENTER: {
      PlayerRecord record;
      if (!ReadHallPlayer(plain.data(), plain.size(), record)) break;
      // A record with no free slot is dropped silently, as the hall expects.
      if (m_hall.AddLooker(record) >= 0 && sink) sink->OnHallLookerEnter(record);
      break;
    }
    case HALL_CD_TABLE_USER: {
      HallTableUser user;
      if (!HallTableUser::Read(plain.data(), plain.size(), user)) break;
      // Both the table and the hall window must match: the same table number from another hall
      // window means a different table, and its record is ignored.
      if (user.table == m_launch.table && user.hallWindow == m_launch.hallWindow && sink)
        sink->OnHallTableUser(user);
      break;
    }
    case HALL_CD_SHOW_DETAILS: {
      PlayerRecord record;
      // Sent, not posted: the record lives only for this call.
      if (ReadHallPlayer(plain.data(), plain.size(), record) && frame)
        SendMessage(frame, UM_SHOW_DETAILS, reinterpret_cast<WPARAM>(&record), 0);
      break;
    }
    default:
      break;
  }
  return TRUE;
}

void CGameApp::NotifyHall(HWND mainWindow) {
  const HWND hall = GetHallWindow();
  // The hall may have been closed while the game ran, so a handle that is set is still checked
  // before use.
  if (!hall || !IsWindow(hall)) return;
  HallGameClosedRecord record;
  // The record has 32 bits for the handle; the message's wParam carries it in full width.
  record.mainWindow = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(mainWindow));
  record.userId = m_launch.userId;
  record.table = m_launch.table;
  record.chair = m_launch.chair;
  record.serverNewerMajor = m_serverNewerMajor;
  record.lookOn = m_launch.lookOn;
  record.disconnectClock = m_disconnectClock;
  record.gameId = m_launch.gameId;
  record.serverNewerMinor = m_serverNewerMinor;
  // copy.lpData points into this vector, so it has to stay alive and unchanged until the send
  // below has returned.
  auto bytes = record.Write();
  COPYDATASTRUCT copy;
  copy.dwData = record.Kind();
  copy.cbData = static_cast<DWORD>(bytes.size());
  copy.lpData = bytes.data();
  DWORD_PTR ignored = 0;
  // The wait is bounded, so a hall that does not answer cannot hold the game up for good. Neither
  // the hall's reply nor a timeout is reported to the caller.
  SendMessageTimeout(hall, WM_COPYDATA, reinterpret_cast<WPARAM>(mainWindow), reinterpret_cast<LPARAM>(&copy),
                     SMTO_NORMAL, HALL_SEND_TIMEOUT_MS, &ignored);
}

void CGameApp::AnnounceReady(HWND mainWindow) {
  // The thread is pointed at the window before the hall is looked for, so its messages reach the
  // window even when no hall is there.
  if (m_commThread) SetCommTarget(mainWindow);
  const HWND hall = GetHallWindow();
  if (!hall || !IsWindow(hall)) return;
  DWORD_PTR ignored = 0;
  SendMessageTimeout(hall, HALL_MSG_GAME_READY, reinterpret_cast<WPARAM>(mainWindow), m_launch.table,
                     SMTO_NORMAL, HALL_SEND_TIMEOUT_MS, &ignored);
}

// The words are a snapshot in m_foundWords: later changes to the record do not show through the
// pointer, and looking up a second player overwrites the words returned for the first. Although
// const, the method writes that buffer, so two threads must not call it at once.
const std::int32_t* CGameApp::FindPlayer(std::int32_t userId) const {
  const PlayerRecord* record = m_hall.FindPlayer(userId);
  if (!record) return nullptr;
  m_foundWords = record->Words();
  return m_foundWords.data();
}

// An unknown user gives 0, the same answer as a record whose portrait is 0.
int CGameApp::GetPlayerPortrait(std::int32_t userId) const {
  const PlayerRecord* r = m_hall.FindPlayer(userId);
  return r ? r->portrait : 0;
}
// The mark comes back as stored, so test it for non-zero rather than against TRUE. A user without
// a record counts as unmarked; the two lookups below work the same way.
BOOL CGameApp::IsFriend(std::int32_t userId) const {
  const PlayerRecord* r = m_hall.FindPlayer(userId);
  return r ? r->friendMark : 0;
}
BOOL CGameApp::IsUnwelcome(std::int32_t userId) const {
  const PlayerRecord* r = m_hall.FindPlayer(userId);
  return r ? r->unwelcomeMark : 0;
}
BOOL CGameApp::IsKnown(std::int32_t userId) const {
  const PlayerRecord* r = m_hall.FindPlayer(userId);
  return r ? r->knownMark : 0;
}
std::string CGameApp::GetUserName(std::int32_t userId) const {
  const PlayerRecord* r = m_hall.FindPlayer(userId);
  return r ? r->Name() : std::string();
}

// --- Paths and web addresses -------------------------------------------------------------------

std::string CGameApp::GetModuleDir() const { return platform::ProgramDir(); }

std::string CGameApp::GetGameIniPath() const { return GetModuleDir() + m_gameName + ".ini"; }

std::string CGameApp::GetSkinPath() const {
  // The buffer takes 260 characters and the closing zero; a longer value is cut there, and a
  // missing entry gives an empty string.
  char path[261] = {};
  GetPrivateProfileStringA("SKIN", "Path", "", path, sizeof path, GetGameIniPath().c_str());
  return path;
}

std::string CGameApp::GetTempDir() const {
  // The path is returned whether or not the folder could be made; mkdir simply fails when it
  // already exists, and that result is ignored.
  const std::string dir = GetModuleDir() + "temp/";
  ::mkdir(dir.c_str(), 0755);  // asked for every time, made when missing
  return dir;
}

std::string CGameApp::GetHallDir() const {
  // Without the install record's hall path the hall's files are looked for beside the program,
  // as every other relative path is, never in the working directory.
  std::string dir = platform::SplitPathParts(platform::ToSlashes(GetPlatformExePath())).dir;
  return dir.empty() ? GetModuleDir() : dir;
}

std::string CGameApp::GetHallIniPath() const { return GetHallDir() + "DadiZero.ini"; }

std::string CGameApp::GetPortraitDir() const { return GetHallDir() + "Share/Image/portrait/"; }

// One file per user id: user 1234 gets "temp/1234.dat" below the hall's folder.
std::string CGameApp::GetUserDataFile() const {
  return GetHallDir() + "temp/" + std::to_string(m_launch.userId) + ".dat";
}

std::string CGameApp::GetSkinPageUrl() const {
  return std::string(PLATFORM_WEB_ADDRESS) + "skin/" + m_gameName + "/";
}

BOOL CGameApp::OpenInBrowser(const std::string& url) {
  HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  // The callback captures nothing, so it does not depend on this call's locals if it is run later.
  return ::OpenInBrowser(url.c_str(), main, [](const std::string& text, int seconds) {
    ShowWaitTextFor(text.c_str(), seconds);
  });
}

std::string CGameApp::GetRulesPageUrl() const {
  return std::string(PLATFORM_WEB_ADDRESS) + "rules/" + m_gameName + ".html";
}

std::string CGameApp::GetAdvertUrl() const {
  char value[261] = {};
  GetPrivateProfileStringA("ADVERT", "WWW3", "", value, sizeof value, GetGameIniPath().c_str());
  std::string url = TrimSpaces(std::string(value));
  if (!url.empty()) return url;
  return "http://" + m_hall.Data().AdvertHost() + "/advert/window/" + std::to_string(m_launch.gameId) +
         "/kw.htm";
}

// --- Virtual operations ------------------------------------------------------------------------

BOOL CGameApp::RelaunchSelf() { return ::RelaunchSelf(m_launch); }

// The leading :: is needed: without it the name would resolve to this method, which would call
// itself without end. The same holds for the other forwarders here.
BOOL CGameApp::StartHall() { return ::StartHall(); }

BOOL CGameApp::RelaunchWithArgs(const char* args) { return ::RelaunchWithArgs(m_launch, args); }

void CGameApp::ReleaseSeatAndClose() {
  // The seat request has to go out before the connection is closed, as there is nothing to send it
  // on afterwards. Each step is skipped when its object does not exist, so the call also works
  // before a table is open.
  if (CGameConnection* conn = GetConnection()) conn->SeatUser(m_launch.userId, m_launch.chair);
  if (CGameTableView* view = GetTableViewObject()) view->StopClockTimer();
  CloseConnection();
}

// Null both when there is no game and when the game object is not a CMJGame, so callers have to
// test the result.
CMJGame* CGameApp::GetMJGame() { return dynamic_cast<CMJGame*>(GetGame()); }

CGameTableView* CGameApp::GetTableViewObject() const {
  // The stored handle may outlive its window, so it is checked first. FromHandlePermanent then
  // finds only an existing object and never makes a temporary wrapper, and the cast gives null for
  // a window of another class.
  if (!m_tableView || !::IsWindow(m_tableView)) return nullptr;
  return dynamic_cast<CGameTableView*>(CWnd::FromHandlePermanent(m_tableView));
}

UINT_PTR CGameApp::GetTableTimerId() const {
  const CGameTableView* view = GetTableViewObject();
  return view ? view->GetClockTimerId() : 0;
}

// Closes without giving up the seat; ReleaseSeatAndClose does both.
void CGameApp::CloseConnection() {
  if (CGameConnection* conn = GetConnection()) conn->Close();
}

void CGameApp::GetMachineUniqueId(char* buffer) { ::GetMachineUniqueId(buffer); }

// --- CGameAppBase ------------------------------------------------------------------------------

void CGameAppBase::PlaySoundRes(int id, int flags) {
  if (!IsSilent()) PlaySoundResourceEx(id, static_cast<UINT>(flags));
}

// Seat helper, game object and game data hold separate copies, which agree only if changes go
// through this setter. One that does not exist yet is skipped, and the value is not kept here for
// it.
void CGameAppBase::SetPlayerCount(int n) {
  if (CSeatVoiceSet* seats = GetSeatHelper()) seats->SetPlayerCount(n);
  if (CMJGame* game = GetMJGame()) game->SetPlayerCount(n);
  if (CMJGameData* data = GetGameData()) data->SetPlayerCount(n);
}

// The game keeps copies of seat words 2 and 3 (its table's seat count and the word after it).
void CGameAppBase::SetSeatMapWord2(int v) {
  if (CSeatVoiceSet* seats = GetSeatHelper()) seats->SetWord2(v);
  if (CMJGame* game = GetMJGame()) game->SetSeatCount(v);
  if (CMJGameData* data = GetGameData()) data->SetWord2(v);
}

void CGameAppBase::SetSeatMapWord3(int v) {
  if (CSeatVoiceSet* seats = GetSeatHelper()) seats->SetWord3(v);
  if (CMJGame* game = GetMJGame()) game->SetSeatWord3(v);
  if (CMJGameData* data = GetGameData()) data->SetWord3(v);
}

void CGameAppBase::SetTableViewKind(int kind) {
  if (CSeatVoiceSet* seats = GetSeatHelper()) seats->SetTableViewKind(kind);
  if (CMJGameData* data = GetGameData()) data->SetTableViewKind(kind);
  // The kind is also kept here, so GetTableViewKind answers even without a seat helper or game
  // data. The game object is not told of it.
  m_tableViewKind = kind;
}
