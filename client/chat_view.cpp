/*
 * Runs the chat pane: a log above, an input box and a face button below, and the lines that game
 * events add. Each line is built as markup and passed to `AppendLine`, which sends
 * `UM_CHAT_APPEND` to the pane itself; `OnMessage` then hands it to the log. Typed text and faces
 * go to the connection as well and share one send interval. Lines made from received records read
 * their words through `ReadWord`, which checks the length first. The derived game view adds round,
 * ready and permission lines and remembers which chairs have reported ready until the next round's
 * text is written.
 */
#include "client/chat_view.h"

#include <cstdio>
#include <optional>
#include <sstream>

#include "client/frame_panes.h"
#include "client/main_frame.h"
#include "engine/core/game_view_host.h"
#include "mjgame/game_data.h"
#include "net/base/zfk_log.h"
#include "net/base/zfk_util.h"
#include "net/client/game_connection.h"
#include "platform/base/byte_reader.h"
#include "platform/base/clock.h"
#include "platform/base/path.h"
#include "platform/base/text.h"

namespace {

// Word i of a record from outside; false when the record is too short to hold it.
bool ReadWord(const std::uint8_t* data, std::size_t length, std::size_t i, std::int32_t& out) {
  // Whole words are counted, so a torn last word does not pass: 19 bytes hold 4 words, and word 4
  // needs 20. Dividing the length also avoids an overflow that multiplying a large `i` could
  // cause. On failure `out` keeps its value.
  if (!data || length / 4 <= i) return false;
  platform::ByteReader reader(data + 4 * i, 4);
  out = reader.I32();
  return true;
}

// The longest start of `text` that is at most `limit` bytes of GBK, cut between characters.
std::string CutToGbkBytes(const std::string& text, std::size_t limit) {
  // The limit is in GBK bytes while the text is UTF-8, so it is measured after conversion. Three
  // Chinese characters are 9 bytes here but 6 in GBK; a limit of 5 keeps two of them, 4 bytes.
  // Text that fits is returned as it came, without the way back.
  const std::string gbk = platform::Utf8ToGbk(text);
  if (gbk.size() <= limit) return text;
  return platform::GbkToUtf8(std::string_view(gbk).substr(0, platform::GbkPrefixLength(gbk, limit)));
}

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  // Text of nothing but blanks ends here, so the search for the last character below surely finds
  // one. In "  ab " first is 2, last is 3, and the length is 3 - 2 + 1 = 2.
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

void RegisterChatViewTemplates() {
  static const bool registered = [] {
    // The log item names the rich edit class, which must be registered before a form with that
    // item is created.
    InitRichEdit2();
    platform::DialogItem log;
    log.className = RICHEDIT_CLASS10A;
    log.id = IDC_CHAT_LOG;
    log.style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE;
    log.cx = 187;
    log.cy = 80;
    RegisterPaneForm(IDD_CHAT_FORM, 187, 100, {log});
    // The second form has no controls; its view paints a plain area.
    RegisterPaneForm(IDD_CHAT2_FORM, 5, 5);
    return true;
  }();
  (void)registered;
}

// --- CGameChatView -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGameChatView, CGameFormView)

CGameChatView::CGameChatView() : CGameFormView(IDD_CHAT_FORM) { RegisterChatViewTemplates(); }
CGameChatView::~CGameChatView() = default;

void CGameChatView::DoDataExchange(CDataExchange* dx) {
  CGameFormView::DoDataExchange(dx);
  DDX_Control(dx, m_logId, m_log);
}

// The order matters: font and controls are made first, then configured, and the layout comes last
// because `Layout` does nothing until all three controls exist.
void CGameChatView::OnInitialUpdate() {
  CGameFormView::OnInitialUpdate();
  // A zero scroll size keeps the form from scrolling; `Layout` fits the controls to the pane
  // instead.
  SetScrollSizes(MM_TEXT, SIZE{0, 0});
  CreatePaneFont();
  CreateFaceButton();
  CreateInputBox();
  m_facePicker.SetOwner(this);
  if (m_log.m_hWnd) {
    m_log.SetReadOnly(TRUE);
    SetLogMaxSize(kLogMaxSize);
    m_log.SetDefaultFont();
  }
  SetLinks(FALSE);
  if (m_input.m_hWnd) m_input.SetFont(&m_paneFont, TRUE);
  if (m_faceButton.m_hWnd) m_faceButton.SetFont(&m_paneFont, TRUE);
  if (m_input.m_hWnd) m_input.SetFocus();
  CGameApp* app = GetGameApp();
  // Without an application the folder is relative, starting at `Share`.
  SetFacePath((app ? app->GetHallDir() : std::string()) + "Share/Image/face/");
  // The sizes that came before the controls existed are laid out now.
  CRect r;
  GetClientRect(&r);
  Layout(r.Width(), r.Height());
}

void CGameChatView::CreatePaneFont() {
  LOGFONT lf{};
  ::GetObject(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &lf);
  // Frees the font of an earlier call, so that running this again does not leak one.
  m_paneFont.DeleteObject();
  m_paneFont.CreateFontIndirect(&lf);
}

void CGameChatView::CreateInputBox() {
  if (m_input.m_hWnd) return;
  // Created without `WS_VISIBLE`: the box stays hidden until `OnTableReady` shows it. The height
  // given to a drop-down combo box covers its opened list, hence `kDropHeight`.
  m_input.Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT,
                 CRect(0, 0, 0, kDropHeight), this, IDC_CHAT_INPUT);
}

void CGameChatView::CreateFaceButton() {
  if (m_faceButton.m_hWnd) return;
  m_faceButton.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_CHAT_FACE);
}

void CGameChatView::SetLogMaxSize(int twips) { m_log.SetMaxSize(twips); }

void CGameChatView::SetFaceButtonIcon(int iconId) {
  if (m_faceButton.m_hWnd) m_faceButton.LoadIcons(iconId, 0);
}

// Picker and log get the same folder, so a face looks the same when chosen and when shown.
void CGameChatView::SetFacePath(const std::string& folder) {
  m_facePicker.SetFaceFolder(folder);
  m_log.SetFacePath(folder);
}

void CGameChatView::SetLinks(BOOL flag) {
  m_log.EnableLinks(flag);
  if (!m_log.m_hWnd) return;
  // The bit is added to the present mask so that other notifications stay on. Without `ENM_LINK`
  // the log would send no `EN_LINK`, and `OnNotify` would never see a click on a link.
  m_log.SetEventMask(m_log.GetEventMask() | ENM_LINK);
  m_log.EnableAutoUrlDetect(flag);
}

void CGameChatView::SetFaceButtonShown(BOOL flag) {
  // Kept even if there is no window yet; a later `Layout` uses it.
  m_faceButtonShown = flag ? 1 : 0;
  CRect r;
  if (m_hWnd) GetClientRect(&r);
  Layout(r.Width(), r.Height());
}

void CGameChatView::LoadPhrases(const std::string& path) {
  const std::optional<std::string> bytes = platform::ReadFileBytes(platform::ResolvePath(path));
  // A file that cannot be read leaves the list as it is, without a message.
  if (!bytes || !m_input.m_hWnd) return;
  // UTF-8 or GBK, as every file the program reads; the lines go into the box as UTF-8.
  std::istringstream file(platform::DecodeTextFile(*bytes));
  std::string line;
  // Lines of up to 1023 characters; a longer one goes on as the next line.
  while (std::getline(file, line)) {
    // The size counts UTF-8 bytes. A line of 2500 plain letters becomes entries of 1023, 1023 and
    // 454. Adding and erasing use the same prefix length, which keeps a character from being split
    // or lost between two entries.
    while (line.size() > 1023) {
      m_input.AddString(Trim(line.substr(0, platform::Utf8PrefixLength(line, 1023))));
      line.erase(0, platform::Utf8PrefixLength(line, 1023));
    }
    // Trimming also removes the carriage return that a Windows line end leaves behind. An empty
    // line goes in as an empty entry.
    m_input.AddString(Trim(line));
  }
}

void CGameChatView::OnSize(UINT type, int cx, int cy) {
  CGameFormView::OnSize(type, cx, cy);
  Layout(cx, cy);
}

void CGameChatView::Layout(int cx, int cy) {
  // Sizes that arrive before the controls exist, or with a zero side, are ignored.
  if (cx == 0 || cy == 0 || !m_input.m_hWnd || !m_log.m_hWnd || !m_faceButton.m_hWnd) return;
  CRect input;
  m_input.GetWindowRect(&input);
  // The input's height sets the strip at the bottom, and the face button is a square of that
  // height. A pane of 300 x 200 with a 22-pixel input gives the log 300 x 178, the input 278 x 22
  // at (0, 178) and the button 22 x 22 at (278, 178).
  const int h = input.Height() != 0 ? input.Height() : kInputHeight;
  m_log.MoveWindow(0, 0, cx, cy - h);
  if (m_faceButtonShown) {
    m_input.MoveWindow(0, cy - h, cx - h, h);
    m_faceButton.MoveWindow(cx - h, cy - h, h, h);
  } else {
    m_input.MoveWindow(0, cy - h, cx, h);
    // The hidden button is shrunk to nothing at the corner rather than destroyed, so showing it
    // again takes only a new layout.
    m_faceButton.MoveWindow(cx, cy, 0, 0);
  }
}

BOOL CGameChatView::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, RGB(255, 255, 255));
  // TRUE tells the system that the background is done.
  return TRUE;
}

void CGameChatView::AppendLine(const std::string& line) {
  // Must be sent, not posted: the message carries a bare pointer into `line`, which is valid only
  // until this call returns.
  if (m_hWnd) SendMessage(UM_CHAT_APPEND, reinterpret_cast<WPARAM>(line.c_str()));
}

// Returns the markup that opens the colour of what a user says; highlighted users get their own
// prefix.
std::string CGameChatView::ChatPrefix(std::int32_t userId) const {
  CGameApp* app = GetGameApp();
  if (app && app->IsChatHighlighted(userId)) return kHighlightPrefix;
  return "<c=" + std::to_string(kChatColor) + ">";
}

// The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100 it
// is 0x200, or 512 ms. `m_sent` lets the first message through, when there is no earlier time to
// compare.
bool CGameChatView::MaySendNow(DWORD now) const { return !m_sent || now - m_lastSendTime >= kSendIntervalMs; }

void CGameChatView::SendChatInput() {
  if (!m_input.m_hWnd) return;
  // Cut before both uses, so the own line shows exactly the text that was handed to the
  // connection.
  const std::string text = CutToGbkBytes(m_input.GetWindowText(), kInputLimit);
  if (text.empty()) return;
  const DWORD now = GetTickCount();
  if (!MaySendNow(now)) return;  // too soon: the text stays in the box for later
  CGameApp* app = GetGameApp();
  // The request's result is not looked at: the own line shows even when the request failed.
  if (CGameConnection* connection = app ? app->GetConnection() : nullptr) connection->Chat(text);
  AppendLine(" 我说: " + ChatPrefix(app ? app->GetUserId() : 0) + text + "<>\r\n");
  // The box is emptied and the sent text joins its drop-down list, ready to be picked again.
  m_input.SetWindowText("");
  m_input.AddString(text);
  // The interval starts whether or not there was a connection to take the text.
  m_lastSendTime = now;
  m_sent = true;
}

// Uses the same clock as typed text, so a face right after a line is refused, and the other way
// round. A refused face is simply dropped.
void CGameChatView::SendFace(int face) {
  const DWORD now = GetTickCount();
  if (!MaySendNow(now)) return;
  // Face 7 travels as the text `<><z=7>`, an ordinary chat message to the connection.
  const std::string text = "<><z=" + std::to_string(face) + ">";
  CGameApp* app = GetGameApp();
  if (CGameConnection* connection = app ? app->GetConnection() : nullptr) connection->Chat(text);
  AppendLine(" 我说：" + text + "\n");
  m_lastSendTime = now;
  m_sent = true;
}

void CGameChatView::AppendSystemText(const std::string& text) {
  // The larger limit and the links apply to this one text. That works because `AppendLine` returns
  // only after the log has taken it; with a posted message the old settings would be back too
  // early.
  SetLogMaxSize(kSystemTextMaxSize);
  SetLinks(TRUE);
  AppendLine(text);
  SetLinks(FALSE);
  SetLogMaxSize(kLogMaxSize);
}

void CGameChatView::AppendLookOnEnter(const PlayerRecord& record) {
  // Users with highlighted chat come and go without a line.
  if (record.ChatHighlighted()) return;
  AppendLine(" <c=" + std::to_string(kActionColor) + ">" + ChatMarkupText(record.Label()) + "进入旁观 \n");
}

void CGameChatView::AppendLookOnLeave(const PlayerRecord& record) {
  if (record.ChatHighlighted()) return;
  AppendLine(" <c=" + std::to_string(kActionColor) + ">" + ChatMarkupText(record.Label()) + "退出旁观 \n");
}

void CGameChatView::AppendChatFrom(const std::uint8_t* data, std::size_t length) {
  std::int32_t speaker = 0;
  // Word 0 is the speaker's id, the one part this line cannot do without.
  if (!ReadWord(data, length, 0, speaker)) {
    ZfkLogWrite("chat line of %zu bytes without a speaker dropped", length);
    return;
  }
  // The text runs from byte 48 to its NUL or the record's end, whichever comes first.
  constexpr std::size_t kTextAt = 48;
  // The field's length is passed on, so a text without a NUL cannot be read past the record: 60
  // bytes leave at most 12 for it. A record of 48 bytes or fewer still gives a line, with no words
  // after the name.
  const std::string text =
      length > kTextAt
          ? platform::ReadGbkField(reinterpret_cast<const char*>(data + kTextAt), length - kTextAt)
          : std::string();
  CGameApp* app = GetGameApp();
  // The speaker's name is the sender's, not markup; the text keeps the markup it was typed with.
  const std::string label = app ? ChatMarkupText(app->GetUserLabel(speaker)) : std::string();
  AppendLine(" " + label + "说: " + ChatPrefix(speaker) + text + "\n");
}

void CGameChatView::AppendCallLine(const std::uint8_t* data, std::size_t length) {
  std::int32_t caller = 0, callee = 0;
  // Word 4 begins at byte 16, so a call record needs at least 20 bytes.
  if (!ReadWord(data, length, 0, caller) || !ReadWord(data, length, 4, callee)) {
    ZfkLogWrite("call line of %zu bytes dropped", length);
    return;
  }
  CGameApp* app = GetGameApp();
  if (!app) return;
  AppendLine(" " + ChatMarkupText(app->GetUserLabel(caller)) + "呼叫 <c=" + std::to_string(kCallColor) + ">" +
             ChatMarkupText(app->GetUserLabel(callee)) + "\n");
}

// Reached through `UM_TABLE_READY`. The welcome line waits for it because it names the area, room
// and table.
void CGameChatView::OnTableReady() {
  NotePaneReady(GetRuntimeClass()->m_lpszClassName);
  if (m_input.m_hWnd) m_input.ShowWindow(SW_SHOW);
  if (CGameApp* app = GetGameApp()) {
    char line[512];
    // Table ids count from 0 and are shown from 1, so id 0 reads as table 1. Names too long for
    // the 512 bytes are cut, and the line still ends in a NUL.
    std::snprintf(line, sizeof line, " 欢迎来到<s=180,c=%lu,e=b>%s\n<> 您的位置： %s 第%d桌\r\n",
                  static_cast<unsigned long>(kWelcomeColor), ChatMarkupText(app->GetAreaName()).c_str(),
                  ChatMarkupText(app->GetRoomName()).c_str(), app->GetTableId() + 1);
    AppendLine(line);
  }
  if (CGameFrameWnd* frame = GetMainFrame()) frame->StartNoticeDownload();
}

void CGameChatView::ShowFacePicker() {
  // The picker is made on first use and kept for later clicks. If it could not be made, the next
  // click tries again.
  if (!m_facePicker.m_hWnd) {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));  // loading the faces takes a moment
    m_facePicker.Create(this);
    SetCursor(previous);
    if (!m_facePicker.m_hWnd) return;
  }
  // Its bottom-right corner at the face button's top-right corner.
  CRect button;
  m_faceButton.GetWindowRect(&button);
  const CSize size = m_facePicker.GetGridSize();
  // With the button's right edge at 800, its top at 500 and a grid of 300 x 200, the picker's
  // top-left corner lands at (500, 300). This is worked out at each opening, since the pane may
  // have moved.
  m_facePicker.SetWindowPos(&wndTop, button.right - size.cx, button.top - size.cy, size.cx, size.cy,
                            SWP_NOACTIVATE);
  m_facePicker.ShowWindow(SW_SHOW);
  m_facePicker.SetFocus();
}

BOOL CGameChatView::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A zero high word marks a button click or Enter. The combo box's own notifications carry other
  // codes and go on to the base class.
  if (HIWORD(wParam) == 0) {
    switch (LOWORD(wParam)) {
      case IDOK:  // Enter in the input box
        SendChatInput();
        return TRUE;
      case IDC_CHAT_FACE:
        ShowFacePicker();
        return TRUE;
      default:
        break;
    }
  }
  return CGameFormView::OnCommand(wParam, lParam);
}

BOOL CGameChatView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // Everything but link events from the log is left to the base class.
  if (!header || header->idFrom != static_cast<UINT_PTR>(IDC_CHAT_LOG) || header->code != EN_LINK)
    return CGameFormView::OnNotify(wParam, lParam, result);
  const auto* link = reinterpret_cast<const ENLINK*>(lParam);
  // Acts on the press; the matching release is swallowed further down, so one click opens the
  // address once.
  if (link->msg == WM_LBUTTONDOWN) {
    // The link's text through the selection, which is given back before the address goes out.
    CHARRANGE saved;
    m_log.GetSel(saved);
    // The link's characters arrive as a range, not as text, so they must be selected to be read.
    CHARRANGE range = link->chrg;
    m_log.SetSel(range);
    const std::string address = m_log.GetSelText();
    m_log.SetSel(saved);
    // Sent, so that `address` is still alive while `UM_CHAT_OPEN_LINK` reads it.
    SendMessage(UM_CHAT_OPEN_LINK, reinterpret_cast<WPARAM>(address.c_str()));
    *result = 1;
    return TRUE;
  }
  if (link->msg == WM_LBUTTONUP) {
    *result = 1;
    return TRUE;
  }
  return CGameFormView::OnNotify(wParam, lParam, result);
}

BOOL CGameChatView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // `wParam` is a text pointer for some messages and a number for others, such as `UM_CHAT_FACE`.
  // The cast alone reads nothing; only the text cases use it, after a null check.
  const char* text = reinterpret_cast<const char*>(wParam);
  switch (message) {
    case UM_CHAT_APPEND:
      if (text && m_log.m_hWnd) m_log.AppendMarkup(text);
      *result = 0;
      return TRUE;
    case UM_CHAT_SET_INPUT:
      if (text && m_input.m_hWnd) m_input.SetWindowText(text);
      *result = 0;
      return TRUE;
    case UM_CHAT_FACE:
      SendFace(static_cast<int>(wParam));
      *result = 0;
      return TRUE;
    case UM_CHAT_OPEN_LINK:
      if (CGameApp* app = GetGameApp(); app && text) app->OpenInBrowser(text);
      *result = 0;
      return TRUE;
    case UM_CHAT_CLEAR:
      if (m_log.m_hWnd) {
        // A read-only rich edit refuses to clear its selection, so the lock is lifted for the
        // moment it takes. The range 0 to -1 selects all text.
        m_log.SetReadOnly(FALSE);
        m_log.SetSel(0, -1);
        m_log.Clear();
        m_log.SetReadOnly(TRUE);
      }
      *result = 0;
      return TRUE;
    case UM_TABLE_READY:
      OnTableReady();
      *result = 0;
      return TRUE;
    default:
      return CGameFormView::OnMessage(message, wParam, lParam, result);
  }
}

// --- CMJGameChatView -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMJGameChatView, CGameChatView)

CMJGameChatView::CMJGameChatView() = default;

void CMJGameChatView::OnInitialUpdate() {
  // The base creates the face button; an icon set earlier would find no window and be ignored.
  CGameChatView::OnInitialUpdate();
  SetFaceButtonIcon(IDI_CHAT_FACE);
}

void CMJGameChatView::OnTableReady() {
  // The welcome comes first, then the round's details for someone who arrives while one is being
  // played.
  CGameChatView::OnTableReady();
  CGameApp* app = GetGameApp();
  CMJGameData* data = app ? app->GetGameData() : nullptr;
  // The game data's own table-entry text is empty in this game.
  if (data && data->IsRoundInPlay()) AppendRoundInfo();
}

void CMJGameChatView::AppendRoundInfo() {
  CGameApp* app = GetGameApp();
  CMJGameData* data = app ? app->GetGameData() : nullptr;
  // Stands before the data check, so the chairs are reset even when there is no text to write.
  m_readyChairs = 0;  // the next ready of every chair belongs to the next round
  if (!data) return;
  // `app` needs no check of its own: `data` could only come from it.
  const std::string banker = app->GetChairPlayerName(data->GetBankerChair());
  AppendLine(data->GetRoundStartText(banker.c_str()));
}

void CMJGameChatView::AppendRoundResult() {
  CGameApp* app = GetGameApp();
  CMJGameData* data = app ? app->GetGameData() : nullptr;
  if (!data) return;
  // The strings own the characters that `pointers` refers to and must live until the result text
  // is built. Chairs 0 to 3 keep their order in both arrays.
  std::string names[4];
  const char* pointers[4];
  for (int i = 0; i < 4; ++i) {
    names[i] = app->GetChairPlayerName(i);
    pointers[i] = names[i].c_str();
  }
  const std::string text = data->GetRoundResultText(pointers);
  // An empty result text adds no line.
  if (!text.empty()) AppendLine(text);
}

void CMJGameChatView::AppendReadyLine(const std::uint8_t* data, std::size_t length) {
  std::int32_t user = 0;
  if (!ReadWord(data, length, 0, user)) {
    ZfkLogWrite("ready line of %zu bytes dropped", length);
    return;
  }
  CGameApp* app = GetGameApp();
  if (!app) return;
  std::int32_t chair = -1;
  // The chair is optional. A record too short for word 3, or a chair out of range, still gives its
  // line but skips the check for repeats.
  if (!ReadWord(data, length, 3, chair) || chair < 0 || chair >= kReadyChairs) chair = -1;
  if (chair >= 0) {
    // One bit per chair: chair 2 is bit value 4. Its first ready turns a mask of 1 into 5, and a
    // second one in the same round finds the bit set and writes nothing.
    const unsigned bit = 1u << chair;
    if (m_readyChairs & bit) return;
    m_readyChairs |= bit;
  }
  std::string label = app->GetUserLabel(user);
  // A user without a known label is named by the chair instead, if the record gave a valid one.
  if (label.empty() && chair >= 0) label = app->GetChairPlayerLabel(chair);
  AppendLine("<c=" + std::to_string(kReadyColor) + "> " + ChatMarkupText(label) + " 已经开始\r\n");
}

void CMJGameChatView::AppendLookOnPermitLine(const std::uint8_t* data, std::size_t length) {
  std::int32_t user = 0, looker = 0, allow = 0;
  // The highest word read is 5, so the record needs at least 24 bytes. The words are the player,
  // the looker-on and the decision, where any value but 0 means allowed.
  if (!ReadWord(data, length, 0, user) || !ReadWord(data, length, 4, looker) ||
      !ReadWord(data, length, 5, allow)) {
    ZfkLogWrite("permission line of %zu bytes dropped", length);
    return;
  }
  CGameApp* app = GetGameApp();
  if (!app) return;
  AppendLine(" <c=" + std::to_string(kActionColor) + ">" + ChatMarkupText(app->GetUserName(user)) +
             (allow ? "允许" : "禁止") + ChatMarkupText(app->GetUserName(looker)) + "看牌 \r\n");
}

// --- CMJChatView2 --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMJChatView2, CGameFormView)

CMJChatView2::CMJChatView2() : CGameFormView(IDD_CHAT2_FORM) { RegisterChatViewTemplates(); }

BOOL CMJChatView2::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, RGB(255, 255, 255));
  return TRUE;
}

// Drawing fills the same white again, so the pane looks alike whether it is erased or drawn.
void CMJChatView2::OnDraw(CDC* dc) { OnEraseBkgnd(dc); }
