// The player list panes: the list and its rows, the custom drawing, clicks, the context menu and
// its commands, the look-on permission.
#include "client/player_view.h"

#include <algorithm>

#include "client/frame_panes.h"
#include "client/main_frame.h"
#include "client/menus.h"
#include "client/notification_sink.h"
#include "engine/core/game_view_host.h"
#include "net/base/game_notices.h"
#include "net/client/game_connection.h"
#include "net/client/mj_connection.h"
#include "platform/base/byte_reader.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace {

// Rows are written and read by these titles through FindColumn, so a title changed here must
// change at each lookup too; a title not found leaves its value out. The user name has to stay
// first, since InsertItem writes it there and FillLookOnItem reads it from column 0.
constexpr const char* kColumnsSilverFirst =
    "用户名|100|0|昵称|50|0|银子|80|0|级别|50|0|积分|60|0|旁观对象|100|0|";
constexpr const char* kColumnsLevelFirst =
    "用户名|100|0|昵称|50|0|级别|50|0|积分|80|0|银子|60|0|旁观对象|100|0|";

// The room block's option word: silver stands before level.
constexpr std::int32_t kRoomSilverFirst = 0x4;

// The record the chat pane's call and permission lines read: {own user, room, table, own chair,
// user, value, four words 0}.
constexpr std::size_t kChatRecordBytes = 40;

// A chair's level name in the round end's head.
constexpr std::size_t kLevelNameBytes = 16;

// The step through 32 unsigned bits keeps a negative id from being sign-extended: -1 is stored as
// 0xFFFFFFFF on 64-bit builds too, and the search in FindUserRow builds the same value.
DWORD_PTR UserData(std::int32_t user) { return static_cast<DWORD_PTR>(static_cast<std::uint32_t>(user)); }

std::int32_t DataUser(DWORD_PTR data) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(data)); }

// Null without a frame, without a chat pane or before the pane has its window, so a caller needs
// just one test before it sends or appends.
CMJGameChatView* MainFrameChatPane() {
  CGameFrameWnd* frame = GetMainFrame();
  CMJGameChatView* chat = frame ? frame->GetChatView() : nullptr;
  return chat && chat->m_hWnd ? chat : nullptr;
}

// Six words are written, 24 of the 40 bytes; the fill beforehand supplies the four zero words at
// the end. The parameter is a reference to the array, so sizeof gives 40 here and not the size of
// a pointer.
void ChatRecord(std::uint8_t (&record)[kChatRecordBytes], const CGameApp& app, std::int32_t user,
                std::int32_t value) {
  std::fill(std::begin(record), std::end(record), std::uint8_t{0});
  platform::ByteWriter w(record, sizeof record);
  w.I32(app.GetUserId());
  w.I32(app.GetRoomId());
  w.I32(app.GetTableId());
  w.I32(app.GetChairId());
  w.I32(user);
  w.I32(value);
}

}  // namespace

IMPLEMENT_DYNAMIC(CGamePlayerView, CGameFormView)

CGamePlayerView::CGamePlayerView() : CGameFormView(IDD_PLAYER_FORM) { RegisterFramePaneTemplates(); }

CGamePlayerView::~CGamePlayerView() = default;

int CGamePlayerView::OnCreate(CREATESTRUCT* cs) {
  // An answer of -1 makes Windows give up creating the pane.
  if (CGameFormView::OnCreate(cs) == -1) return -1;
  // The list starts without a size; OnSize stretches it over the whole pane.
  if (!m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 0, 0), this,
                     IDC_PLAYER_LIST))
    return -1;
  m_list.AddExtendedStyle(LVS_EX_FULLROWSELECT);
  LOGFONT lf{};
  ::GetObject(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &lf);
  m_normalFont.CreateFontIndirect(&lf);
  // The same description with weight 700 gives the bold twin of the normal font. OnCustomDraw uses
  // it for the user's own row.
  lf.lfWeight = 700;
  m_boldFont.CreateFontIndirect(&lf);
  return 0;
}

void CGamePlayerView::OnSize(UINT type, int cx, int cy) {
  CGameFormView::OnSize(type, cx, cy);
  // A size message can come before the list has been created.
  if (m_list.m_hWnd) m_list.MoveWindow(0, 0, cx, cy);
}

void CGamePlayerView::OnInitialUpdate() {
  CGameFormView::OnInitialUpdate();
  SetScrollSizes(MM_TEXT, SIZE{0, 0});
  CGameApp* app = GetGameApp();
  if (!app) return;
  const std::string file = app->GetUserDataFile();
  auto colour = [&](const char* key, COLORREF fallback) {
    // A missing key gives the fallback. The file holds a COLORREF as a plain number with red in
    // the lowest byte: 255 is red, 65280 is green.
    return static_cast<COLORREF>(
        GetPrivateProfileIntA("PLAYER", key, static_cast<int>(fallback), file.c_str()));
  };
  m_friendColor = colour("FriendColor", PLAYER_FRIEND_COLOR);
  m_knownColor = colour("KnowColor", PLAYER_KNOWN_COLOR);
  m_unwelcomeColor = colour("UnwelcomeColor", PLAYER_UNWELCOME_COLOR);
}

// --- Rows ------------------------------------------------------------------------------------------

int CGamePlayerView::FindUserRow(std::int32_t user) const {
  // Also -1 before the list exists, so callers can treat any negative row as "not listed".
  return m_list.m_hWnd ? m_list.FindItemByData(UserData(user)) : -1;
}

std::string CGamePlayerView::ColumnText(int row, const char* title) const {
  const int column = m_list.FindColumn(title);
  return column >= 0 ? m_list.GetItemText(row, column) : std::string();
}

// Finding each column by title lets the same code serve both column orders.
void CGamePlayerView::WriteValues(int row, const PlayerRecord& record) {
  auto set = [&](const char* title, const std::string& text) {
    const int column = m_list.FindColumn(title);
    if (column >= 0) m_list.SetItemText(row, column, text.c_str());
  };
  set("级别", platform::GbkToUtf8(record.levelName));
  set("积分", std::to_string(record.score));
  set("银子", std::to_string(record.silver));
}

void CGamePlayerView::AddLookOnUser(const PlayerRecord* record) { AddPlayer(record); }

void CGamePlayerView::AddPlayer(const PlayerRecord* record) {
  // Empty records are passed over, so OnTableReady can hand on the table's slots as they are.
  // Users already listed are not looked for: adding one twice gives two rows.
  if (!record || record->userName.empty() || record->userId == 0 || !m_list.m_hWnd) return;
  const int position = m_list.GetItemCount();
  // The image index is the position: table record i has portrait i. A looker-on's index lies
  // past the portraits of the table's players, so his row shows no picture, as it always has.
  const int row = m_list.InsertItem(position, record->Name().c_str(), position);
  if (row < 0) return;
  const int nick = m_list.FindColumn("昵称");
  if (nick >= 0) m_list.SetItemText(row, nick, platform::GbkToUtf8(record->nickname).c_str());
  WriteValues(row, *record);
  // The id stored with the row is what ties it to its user. FindUserRow, the menu and the drawing
  // all rely on it, because row numbers shift when somebody leaves.
  m_list.SetItemData(row, UserData(record->userId));
  // For a looker-on the last column names the player on the chair he watches; for the others it
  // stays blank.
  if (record->lookOn) {
    CGameApp* app = GetGameApp();
    const int watched = m_list.FindColumn("旁观对象");
    if (app && watched >= 0) m_list.SetItemText(row, watched, app->GetChairPlayerName(record->chair).c_str());
  }
}

void CGamePlayerView::RemovePlayer(PlayerRecord* record) {
  if (!record) return;
  const int row = FindUserRow(record->userId);
  if (row >= 0) {
    m_list.DeleteItem(row);
    // The permission goes with the row, so a user who comes back has to be allowed again. This
    // must happen before the record is emptied below, which wipes the id.
    m_lookOnAllowed.erase(record->userId);
  }
  // The caller's record is emptied whether or not it had a row: the looker-left notice frees
  // the look-on slot this way.
  *record = PlayerRecord{};
}

// Takes the round end's values chair by chair: they go into the application's player record first,
// and the row is then written from that record, so list and application show the same.
void CGamePlayerView::UpdateRoundScores(const std::uint8_t* data, std::size_t length) {
  RoundEndRecord round;
  if (!ParseRoundEnd(data, length, &round)) return;  // logged by the parser
  CGameApp* app = GetGameApp();
  if (!app) return;
  // Only four chairs' values are in the record, whatever word 2 says.
  const int chairs = std::clamp(round.head[RE_CHAIR_COUNT], 0, NOTICE_CHAIRS);
  // Level names are 16 bytes, or 4 words, each. The name of chair 2 therefore begins 8 words, 32
  // bytes, after that of chair 0.
  for (int i = 0; i < chairs; ++i) {
    const std::int32_t user = app->GetChairUserId(i);
    if (user == 0) continue;  // an empty chair: nobody's values
    // The parser checked the whole head is there.
    const std::string level = platform::ReadGbkField(
        reinterpret_cast<const char*>(data) + 4 * (RE_LEVEL_NAMES + 4 * i), kLevelNameBytes);
    // The notice gives the value before the round and the change, not the result: 1200 before and
    // a change of -80 make 1120.
    const std::int32_t score = round.head[RE_SCORE_CHANGE + i] + round.head[RE_SCORE_BEFORE + i];
    const std::int32_t silver = round.head[RE_SILVER_CHANGE + i] + round.head[RE_SILVER_BEFORE + i];
    app->UpdatePlayerValues(user, silver, score, round.head[RE_TABLE_WORD_21 + i], level);
    // The row of the chair's user, not row i: rows follow the chairs only while none is empty.
    const int row = FindUserRow(user);
    const PlayerRecord* record = app->FindPlayerRecord(user);
    if (row >= 0 && record) WriteValues(row, *record);
  }
}

// Reads just the user ids from the notice and takes the values from the application's records.
// Those have to be updated from the same notice before this is called, or the rows show the old
// values.
void CGamePlayerView::RefreshPlayerValues(const std::uint8_t* data, std::size_t length) {
  CGameApp* app = GetGameApp();
  // The length test also protects the subtraction below: the sizes are unsigned, and a shorter
  // notice would wrap round to a huge number of entries.
  if (!app || !data || length < PLAYER_SCORES_HEAD_BYTES) return;
  platform::ByteReader head(data, length);
  const std::int32_t said = head.I32();
  // No more entries than the record holds.
  const std::size_t fit = (length - PLAYER_SCORES_HEAD_BYTES) / PLAYER_SCORES_ENTRY_BYTES;
  // With 150 bytes, (150 - 20) / 52 leaves room for 2 entries, so a stated count of 4 is cut to 2.
  // A negative count is caught before the cast, which would turn it into a very large one.
  const std::size_t count = said < 0 ? 0 : std::min(static_cast<std::size_t>(said), fit);
  for (std::size_t i = 0; i < count; ++i) {
    platform::ByteReader entry(data + PLAYER_SCORES_HEAD_BYTES + PLAYER_SCORES_ENTRY_BYTES * i,
                               PLAYER_SCORES_ENTRY_BYTES);
    const std::int32_t user = entry.I32();
    const PlayerRecord* record = app->FindPlayerRecord(user);
    if (!record) continue;
    // The row of the entry's user: the entries need not come in row order.
    const int row = FindUserRow(user);
    if (row >= 0) WriteValues(row, *record);
  }
}

void CGamePlayerView::SetupColumns() {
  m_list.SetColumnSpec(IsSilverFirst() ? kColumnsSilverFirst : kColumnsLevelFirst);
  m_list.ApplyColumnSpec();
  // Nothing in this program switches them on.
  m_relationColors = 0;
}

// Tests one bit of the room's option word: 6 has it set, 3 does not. The columns and the menu both
// ask here, which keeps their order alike; without an application level comes first.
BOOL CGamePlayerView::IsSilverFirst() {
  CGameApp* app = GetGameApp();
  return app && (app->GetHallTable().Room()[4] & kRoomSilverFirst) != 0;
}

void CGamePlayerView::OnTableReady() {
  NotePaneReady(GetRuntimeClass()->m_lpszClassName);
  if (!m_list.m_hWnd) return;
  // The columns must stand before the rows are added, because AddPlayer looks them up by title.
  // Old rows are then removed, so a repeated table entry does not list anybody twice.
  SetupColumns();
  m_list.DeleteAllItems();
  CGameApp* app = GetGameApp();
  if (!app) return;
  // The picture lists belong to the application; the pane only points at one of them.
  m_list.SetImageList(app->IsSmallScreen() ? &app->GetSmallPortraitList() : &app->GetPortraitList(),
                      LVSIL_SMALL);
  // Table players go in first, which gives their rows the low positions that serve as portrait
  // indices.
  for (const PlayerRecord& p : app->GetHallTable().Players()) AddPlayer(&p);
  for (const PlayerRecord& p : app->GetHallTable().Lookers()) AddPlayer(&p);
}

// --- Chat and hall ---------------------------------------------------------------------------------

void CGamePlayerView::SendChatInput(const std::string& text) {
  // The text is passed by address, so this has to be SendMessage: it returns after the chat pane
  // has handled the message, while the string still exists. A posted message would arrive with a
  // dead pointer.
  if (CMJGameChatView* chat = MainFrameChatPane())
    chat->SendMessage(UM_CHAT_SET_INPUT, reinterpret_cast<WPARAM>(text.c_str()), 0);
}

void CGamePlayerView::PutNameIntoChat(int row) { SendChatInput(ColumnText(row, "用户名") + ","); }

void CGamePlayerView::PostShowUser(std::int32_t user) {
  CGameApp* app = GetGameApp();
  const HWND hall = app ? app->GetHallWindow() : nullptr;
  // Posting to a null window would put the message into this thread's own queue.
  if (!hall) return;
  CWnd* main = AfxGetMainWnd();
  ::PostMessage(hall, HALL_MSG_SHOW_USER, reinterpret_cast<WPARAM>(main ? main->m_hWnd : nullptr),
                static_cast<LPARAM>(user));
}

void CGamePlayerView::ShowUserDetails(int row) {
  if (row < 0 || row >= m_list.GetItemCount()) return;
  PostShowUser(DataUser(m_list.GetItemData(row)));
}

void CGamePlayerView::CallUser() {
  CGameApp* app = GetGameApp();
  if (!app) return;
  const std::int32_t target = m_menuUser;
  // The chair travels in the record's value word, which the call line reads next to the user.
  const std::int32_t chair = app->GetPlayerChair(target);
  if (CGameConnection* connection = app->GetConnection()) connection->CallUser(target);  // result unused
  if (CMJGameChatView* chat = MainFrameChatPane()) {
    std::uint8_t record[kChatRecordBytes];
    ChatRecord(record, *app, target, chair);
    chat->AppendCallLine(record, sizeof record);
  }
}

// --- Messages --------------------------------------------------------------------------------------

BOOL CGamePlayerView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case UM_TABLE_READY:
      OnTableReady();
      *result = 0;
      return TRUE;
    // The coordinates are read as signed numbers. Screens left of or above the main one have
    // negative positions, and -1, -1 stands for a menu opened from the keyboard.
    case WM_CONTEXTMENU:
      OnContextMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      *result = 0;
      return TRUE;
    case UM_LOOKON_PERMIT:
      // Without the flag the message goes on to the base class. The two panes derived below set it
      // in their constructors.
      if (!m_takesLookOnPermit) break;
      OnLookOnPermit(static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam)), lParam != 0);
      *result = 0;
      return TRUE;
    default:
      break;
  }
  return CGameFormView::OnMessage(message, wParam, lParam, result);
}

BOOL CGamePlayerView::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A command for a user who left the list meanwhile does nothing.
  switch (LOWORD(wParam)) {
    case ID_PLAYER_LABEL:
      // The popup label text goes into the chat input with a comma, ready for the user to write
      // on.
      if (MenuUserListed()) {
        CGameApp* app = GetGameApp();
        SendChatInput((app ? app->GetUserLabel(m_menuUser) : std::string()) + ",");
      }
      return TRUE;
    case ID_PLAYER_DETAILS:
      if (MenuUserListed()) PostShowUser(m_menuUser);
      return TRUE;
    case ID_PLAYER_CALL:
      if (MenuUserListed()) CallUser();
      return TRUE;
    case ID_PLAYER_LOOKON:
      // A pane that does not take permissions leaves the command to the base class.
      if (!m_takesLookOnPermit) break;
      OnLookOnCommand();
      return TRUE;
    default:
      break;
  }
  return CGameFormView::OnCommand(wParam, lParam);
}

BOOL CGamePlayerView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  // Notices of other controls go to the base. Both the id and the window must match before the
  // structure is read as one of the list's.
  if (!header || header->idFrom != IDC_PLAYER_LIST || !m_list.m_hWnd || header->hwndFrom != m_list.m_hWnd)
    return CGameFormView::OnNotify(wParam, lParam, result);
  switch (header->code) {
    // The drawing answer steers the next stages, so it must reach the list through the result;
    // TRUE says merely that the notice was handled.
    case NM_CUSTOMDRAW:
      *result = OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
      return TRUE;
    // The focused row is the clicked one; with no focused row the answer is -1 and nothing is
    // written.
    case NM_CLICK: {
      const int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
      if (row >= 0) PutNameIntoChat(row);
      *result = 0;
      return TRUE;
    }
    // Windows reports the first click of a double click as NM_CLICK too, so the name has already
    // gone into the chat input when the details are asked for.
    case NM_DBLCLK: {
      const int row = m_list.GetNextItem(-1, LVNI_FOCUSED);
      m_menuRow = row;
      if (row >= 0) ShowUserDetails(row);
      *result = 0;
      return TRUE;
    }
    default:
      return CGameFormView::OnNotify(wParam, lParam, result);
  }
}

// The list asks in stages, and each answer requests the next: the whole list, then the row, then
// the cell. Fonts and colours are chosen at the cell stage, and leaving out either earlier answer
// would mean that stage is not reached.
LRESULT CGamePlayerView::OnCustomDraw(NMLVCUSTOMDRAW* draw) {
  const DWORD stage = draw->nmcd.dwDrawStage;
  if (stage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (stage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW;
  if (stage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) return CDRF_DODEFAULT;
  CGameApp* app = GetGameApp();
  const int row = static_cast<int>(draw->nmcd.dwItemSpec);
  if (!app || row < 0 || row >= m_list.GetItemCount()) return CDRF_DODEFAULT;
  const std::int32_t user = DataUser(m_list.GetItemData(row));
  // CDRF_NEWFONT makes the list use the font just selected into its drawing context. The user's
  // own row ends here, ahead of the relation colours.
  if (user == app->GetUserId()) {
    SelectObject(draw->nmcd.hdc, static_cast<HFONT>(m_boldFont));
    return CDRF_NEWFONT;
  }
  // The relation colours stay off in this program: SetupColumns clears them and nothing sets
  // them again.
  if (!m_relationColors) return CDRF_DODEFAULT;
  // The first match wins: a friend who is also known gets the friend colour. A user with no
  // relation keeps the colour the list had set.
  if (app->IsFriend(user))
    draw->clrText = m_friendColor;
  else if (app->IsKnown(user))
    draw->clrText = m_knownColor;
  else if (app->IsUnwelcome(user))
    draw->clrText = m_unwelcomeColor;
  return CDRF_NEWFONT;
}

// --- The context menu ------------------------------------------------------------------------------

void CGamePlayerView::OnContextMenu(POINT at) {
  // Decides from the position whether a row is meant, stores that row in m_menuRow and opens the
  // menu there. Positions come and go in screen coordinates, while the list measures its rows in
  // its own, hence the conversions both ways.
  if (!m_list.m_hWnd) return;
  CRect listRect;
  m_list.GetWindowRect(&listRect);
  if (at.x == -1 && at.y == -1) {
    // From the keyboard: the first selected row, at its centre.
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return;
    CRect r;
    m_list.GetItemRect(row, &r, LVIR_BOUNDS);
    // A row from 0 to 300 across and 40 to 58 down gives the point (150, 49), still in list
    // coordinates.
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    m_list.ClientToScreen(&centre);
    m_menuRow = row;
    ShowMenu(centre);
    return;
  }
  // A right click in the pane but outside the list drops the selection and opens no menu.
  if (!listRect.PtInRect(at)) {
    m_list.ClearSelection();
    return;
  }
  // The column header lies inside the list's window rectangle, so the test above lets it through
  // and it has to be excluded separately.
  if (CHeaderCtrl* header = m_list.GetHeaderCtrl(); header && header->m_hWnd && header->IsWindowVisible()) {
    CRect headerRect;
    header->GetWindowRect(&headerRect);
    if (at.y < headerRect.bottom) return;  // on the header
  }
  POINT client = at;
  m_list.ScreenToClient(&client);
  const int row = m_list.HitTest(client);
  if (row < 0) return;  // empty list space
  m_menuRow = row;
  ShowMenu(at);
}

void CGamePlayerView::ShowMenu(POINT at) {
  CGameApp* app = GetGameApp();
  if (!app || m_menuRow < 0 || m_menuRow >= m_list.GetItemCount()) return;
  RegisterClientMenus();
  if (!m_menu.LoadMenu(IDR_PLAYER_MENU)) return;
  // The label with its icon needs the owner-drawn menu class. Without it the loaded menu is
  // destroyed again, so that m_menu is free for the next LoadMenu.
  auto* popup = dynamic_cast<CIconMenu*>(m_menu.GetSubMenu(0));
  if (!popup) {
    m_menu.DestroyMenu();
    return;
  }
  // From here on the user is held by id. Rows may move or vanish while the menu is open, and the
  // commands check this id before acting.
  m_menuUser = DataUser(m_list.GetItemData(m_menuRow));
  // The row's portrait as the label's icon: one 16 x 16 picture.
  CImageList icon;
  icon.Create(16, 16, ILC_MASK | ILC_COLORDDB, 1, 1);
  // AddPlayer gave the row its position as picture index, so the row number finds the portrait. A
  // looker-on's row lies past the portraits and gets a label without icon. The extracted icon is a
  // copy and must be destroyed.
  if (HICON picture = app->GetPortraitList().ExtractIcon(m_menuRow)) {
    icon.Add(picture);
    DestroyIcon(picture);
  }
  popup->ModifyODMenu(app->GetUserLabel(m_menuUser).c_str(), ID_PLAYER_LABEL,
                      icon.GetImageCount() > 0 ? &icon : nullptr, 0);
  if (IsSilverFirst()) {
    // Silver before level, as in the columns.
    popup->RemoveMenu(ID_PLAYER_SILVER, MF_BYCOMMAND);
    // The item is inserted in front of the level item with empty text. Its text is set further
    // down, so that step has to come after this one.
    popup->InsertMenu(ID_PLAYER_LEVEL, MF_BYCOMMAND | MF_STRING, ID_PLAYER_SILVER, "");
  }
  popup->SetMenuText(ID_PLAYER_LEVEL, ("级别：" + ColumnText(m_menuRow, "级别")).c_str(), MF_BYCOMMAND);
  popup->SetMenuText(ID_PLAYER_SCORE, ("积分：" + ColumnText(m_menuRow, "积分") + "分").c_str(),
                     MF_BYCOMMAND);
  popup->SetMenuText(ID_PLAYER_SILVER, ("银子：" + ColumnText(m_menuRow, "银子") + "两").c_str(),
                     MF_BYCOMMAND);
  // Calling is greyed for the user himself, while he is only looking on, and for a target who is
  // only looking on.
  if (m_menuUser == app->GetUserId() || app->IsLookOn() || app->IsLookerOnOnly(m_menuUser))
    popup->EnableMenuItem(ID_PLAYER_CALL, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
  popup->SetDefaultItem(ID_PLAYER_DETAILS);
  // A hook for the derived panes; the base version leaves the item as the menu resource has it.
  SetLookOnMenuItem(popup, m_menuRow);
  // The call returns once the menu has closed, so the local icon list lives as long as the menu
  // needs it. The chosen command goes to OnCommand, which works from m_menuUser and not from the
  // menu destroyed next.
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
  m_menu.DestroyMenu();
}

void CGamePlayerView::SetLookOnMenuItem(CIconMenu*, int) {}

void CGamePlayerView::FillLookOnItem(CIconMenu* popup, int row) {
  CGameApp* app = GetGameApp();
  if (!popup || !app) return;
  const bool lookerOn = app->IsLookerOnOnly(m_menuUser);
  const bool ownPlays = !app->IsLookOn();
  const bool watchesOwn = app->GetPlayerChair(m_menuUser) == app->GetChairId();
  // All three must hold for the item to be usable: the target only watches, this user plays, and
  // the chair watched is this user's own.
  if (!(lookerOn && ownPlays && watchesOwn))
    popup->EnableMenuItem(ID_PLAYER_LOOKON, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
  if (lookerOn && ownPlays) {
    const std::string name = m_list.GetItemText(row, 0);
    // The text offers the opposite of the present state: "禁止" for a looker-on already allowed,
    // "允许" otherwise. One who watches another chair gets the text as well, but greyed.
    const std::string text = (IsLookOnAllowed(m_menuUser) ? "禁止" : "允许") + name + "看牌";
    popup->SetMenuText(ID_PLAYER_LOOKON, text.c_str(), MF_BYCOMMAND);
  }
}

// Flips the present permission by sending the pane the same message that carries a look-on answer,
// 1 to allow and 0 to refuse, so both ways run through OnLookOnPermit.
void CGamePlayerView::OnLookOnCommand() {
  if (!MenuUserListed()) return;
  SendMessage(UM_LOOKON_PERMIT, static_cast<WPARAM>(static_cast<std::uint32_t>(m_menuUser)),
              IsLookOnAllowed(m_menuUser) ? 0 : 1);
}

void CGamePlayerView::OnLookOnPermit(std::int32_t user, BOOL allow) {
  CGameApp* app = GetGameApp();
  // The look-on request belongs to the Mahjong connection; with a connection of another class the
  // cast gives null and nothing is changed.
  auto* connection = app ? dynamic_cast<CMJConnection*>(app->GetConnection()) : nullptr;
  // A refused or failed request changes neither the set nor the chat. The connection answers a
  // game request sent without waiting as done even when it could not go out, so one that cannot
  // go out (no connection) is not sent at all.
  if (!connection || !connection->IsConnected() || !connection->SetLookOnAllowed(user, allow)) return;
  // This set is what IsLookOnAllowed and the menu text go by, so it changes after the request has
  // been accepted and not before.
  if (allow)
    m_lookOnAllowed.insert(user);
  else
    m_lookOnAllowed.erase(user);
  if (CMJGameChatView* chat = MainFrameChatPane()) {
    std::uint8_t record[kChatRecordBytes];
    // The value word tells the chat line which way it went: 1 for allowed, 0 for refused.
    ChatRecord(record, *app, user, allow ? 1 : 0);
    chat->AppendLookOnPermitLine(record, sizeof record);
  }
}

// --- CPlayerView and CMJGamePlayerView -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPlayerView, CGamePlayerView)

CPlayerView::CPlayerView() { m_takesLookOnPermit = true; }

void CPlayerView::SetLookOnMenuItem(CIconMenu* popup, int row) { FillLookOnItem(popup, row); }

IMPLEMENT_DYNCREATE(CMJGamePlayerView, CGamePlayerView)

CMJGamePlayerView::CMJGamePlayerView() { m_takesLookOnPermit = true; }

void CMJGamePlayerView::SetLookOnMenuItem(CIconMenu* popup, int row) { FillLookOnItem(popup, row); }
