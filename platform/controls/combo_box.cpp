// The drop-down combo box: the edit child, the drop button it paints itself, and the list window
// ("ComboLBox", a pop-up of its own) that shows the lines added, follows the pointer and puts the
// line clicked into the edit.
#include "platform/controls/combo_box.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/controls/controls_internal.h"

namespace platform::controls_detail {

namespace {

constexpr const char* kListClass = "ComboLBox";
constexpr int kMinFieldHeight = 20;
constexpr int kItemPad = 4;  // above and below a line's text in the list

// One entry per combo window, made in WM_CREATE and erased in WM_NCDESTROY. list is null while the
// list is closed; hot is -1 when no line is under the pointer.
struct Combo {
  std::vector<std::string> lines;
  int dropHeight = 0;  // the edit's and the list's height together, from the creation
  HWND list = nullptr;
  int hot = -1;  // the line under the pointer
  int top = 0;   // the first line shown
};

// The mutex and both maps are never deleted, so they still stand while other static objects are
// torn down at exit. The mutex is not recursive: do not send a message or call Find while holding
// it.
std::mutex& ComboLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
// Each combo's state, and each open list's combo; UI thread only, the lock guards the maps.
std::unordered_map<HWND, Combo>& Combos() {
  static auto* combos = new std::unordered_map<HWND, Combo>;
  return *combos;
}
std::unordered_map<HWND, HWND>& ListOwners() {
  static auto* owners = new std::unordered_map<HWND, HWND>;
  return *owners;
}
// The pointer outlives the lock. It stays good when other combos are added, since an unordered_map
// does not move its elements, but dies when WM_NCDESTROY erases the entry; after a call that can
// reach the parent, look it up again.
Combo* Find(HWND combo) {
  std::lock_guard<std::mutex> lock(ComboLock());
  auto it = Combos().find(combo);
  return it == Combos().end() ? nullptr : &it->second;
}
// Null before OpenList has recorded the pair and after CloseList has removed it, so ListProc and
// PaintList must cope with a list that has no combo.
HWND ComboOfList(HWND list) {
  std::lock_guard<std::mutex> lock(ComboLock());
  auto it = ListOwners().find(list);
  return it == ListOwners().end() ? nullptr : it->second;
}

int ButtonWidth() { return std::max(12, GetSystemMetrics(SM_CXVSCROLL)); }

// Measured with the combo's font in a memory DC made for this alone. A font 16 high gives 20. The
// result is never 0, so callers may divide by it.
int LineHeight(HWND combo) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, FontOf(combo));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  DeleteDC(dc);
  return std::max(1, static_cast<int>(tm.tmHeight)) + kItemPad;
}

int FieldHeight(HWND combo) { return std::max(kMinFieldHeight, LineHeight(combo) + 4); }

int VisibleLines(HWND list, HWND combo) {
  RECT r;
  GetClientRect(list, &r);
  return std::max(1, (RectHeight(r) - 2) / LineHeight(combo));
}

// Takes the list out of both maps under the lock first and destroys the window after. Messages
// sent meanwhile then find the list closed, so a nested call returns at once, and none of them
// meets a held lock. Does nothing when no list is open.
void CloseList(HWND combo, bool notify) {
  HWND list = nullptr;
  {
    std::lock_guard<std::mutex> lock(ComboLock());
    auto it = Combos().find(combo);
    if (it == Combos().end() || !it->second.list) return;
    list = it->second.list;
    it->second.list = nullptr;
    it->second.hot = -1;
    ListOwners().erase(list);
  }
  if (GetCapture() == list) ReleaseCapture();
  // The windows the list lay over paint that area again: it may cover another pane (the chat
  // log under the chat's input box), not only the combo.
  RECT covered{};
  GetWindowRect(list, &covered);
  DestroyWindow(list);
  if (HWND top = GetTopLevelWindow(combo)) {
    RECT topRect{};
    GetWindowRect(top, &topRect);
    // From screen coordinates to the top window's: a list at x 300 over a window at x 100 becomes
    // 200.
    OffsetRect(&covered, -topRect.left, -topRect.top);
    InvalidateRect(top, &covered, TRUE);
  }
  InvalidateRect(combo, nullptr, TRUE);
  // Comes last, since the parent may destroy the combo in its handler. Pick passes false and sends
  // CBN_CLOSEUP itself, after CBN_SELCHANGE.
  if (notify) Notify(combo, CBN_CLOSEUP);
}

void OpenList(HWND combo) {
  Combo* c = Find(combo);
  if (!c || c->list) return;
  Notify(combo, CBN_DROPDOWN);
  c = Find(combo);  // the parent may have added lines (or destroyed the combo)
  if (!c) return;
  RECT field;
  GetWindowRect(combo, &field);
  const int line = LineHeight(combo);
  const int count = std::max<int>(1, static_cast<int>(c->lines.size()));
  const int room = std::max(line, c->dropHeight - RectHeight(field));
  // Whole lines only, plus 2 for the frame. With dropHeight 150, a field of 24 and lines of 20,
  // room is 126 and is cut to 120; ten lines then give a height of 122. Six of them fit, so top
  // becomes 10 - 6 = 4 below.
  const int height = std::min(count * line, std::max(line, room / line * line)) + 2;
  int y = field.bottom;
  // Opens upwards only when the list would leave the screen below and fits above. Screen 1080,
  // field from 1000 to 1024, height 122: 1146 is too far, so y becomes 878.
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && field.top - height >= 0) y = field.top - height;  // above
  HWND list = CreateWindowEx(WS_EX_TOPMOST, kListClass, "", WS_POPUP, field.left, y, RectWidth(field), height,
                             combo, nullptr, nullptr, nullptr);
  if (!list) return;
  {
    std::lock_guard<std::mutex> lock(ComboLock());
    // The lock is taken only now, after CreateWindowEx, whose messages to ListProc take the same
    // lock to look the list up.
    ListOwners()[list] = combo;
    c->list = list;
    c->hot = -1;
    // The newest lines are at the end: show the end of a long list.
    c->top = std::max(0, static_cast<int>(c->lines.size()) - (height - 2) / line);
  }
  // Raised and shown without activation, so the keyboard stays where it is.
  SetWindowPos(list, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(list, SW_SHOWNA);
  // The list takes the mouse, so a press anywhere else closes it (see ListProc).
  SetCapture(list);
  InvalidateRect(combo, nullptr, TRUE);
}

void Pick(HWND combo, int index) {
  std::string line;
  // Copied by value, as the messages sent below may reach code that adds lines and so moves them
  // in memory.
  if (Combo* c = Find(combo); c && index >= 0 && index < static_cast<int>(c->lines.size()))
    line = c->lines[index];
  CloseList(combo, false);
  if (index < 0) return;
  // WM_SETTEXT goes through ComboBoxProc, which hands the text on to the edit, so both hold it
  // before CBN_SELCHANGE. The selection from 0 to -1 is the whole text, ready to be typed over.
  SendMessage(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(line.c_str()));
  if (HWND edit = GetDlgItem(combo, IDC_COMBO_EDIT)) {
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 0, -1);
  }
  Notify(combo, CBN_SELCHANGE);
  Notify(combo, CBN_CLOSEUP);
}

void PaintField(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  const int bw = ButtonWidth();
  RECT button{std::max<LONG>(0, r.right - bw), r.top, r.right, r.bottom};
  const bool down = Find(hwnd) && Find(hwnd)->list;
  HBRUSH face = CreateSolidBrush(down ? RGB(204, 228, 247) : GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &button, face);
  DeleteObject(face);
  HBRUSH edge = CreateSolidBrush(RGB(122, 122, 122));
  const RECT edges[] = {{button.left, button.top, button.right, button.top + 1},
                        {button.left, button.bottom - 1, button.right, button.bottom},
                        {button.right - 1, button.top, button.right, button.bottom},
                        {button.left, button.top, button.left + 1, button.bottom}};
  for (const RECT& e : edges) FillRect(dc, &e, edge);
  DeleteObject(edge);
  // The arrow: a small triangle pointing down, centred in the button.
  HBRUSH ink =
      CreateSolidBrush(IsWindowEnabled(hwnd) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
  // Four rows, each a pixel narrower at both ends: 7, 5, 3 and 1 wide.
  for (int i = 0; i < 4; ++i) {
    RECT row{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1};
    FillRect(dc, &row, ink);
  }
  DeleteObject(ink);
  EndPaint(hwnd, &ps);
}

void PaintList(HWND list) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(list, &ps);
  RECT r;
  GetClientRect(list, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  HWND combo = ComboOfList(list);
  Combo* c = combo ? Find(combo) : nullptr;
  if (c) {
    SelectObject(dc, FontOf(combo));
    SetBkMode(dc, TRANSPARENT);
    const int line = LineHeight(combo);
    int y = 1;
    // Lines start at y 1, inside the frame, and the last one is cut at the frame. LineAt counts
    // from the same 1, and the two must agree.
    for (int i = c->top; i < static_cast<int>(c->lines.size()) && y < r.bottom - 1; ++i, y += line) {
      RECT item{1, y, r.right - 1, std::min<LONG>(y + line, r.bottom - 1)};
      if (i == c->hot) {
        HBRUSH high = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FillRect(dc, &item, high);
        DeleteObject(high);
      }
      SetTextColor(dc, GetSysColor(i == c->hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      RECT text = item;
      text.left += 3;
      DrawText(dc, c->lines[i].c_str(), static_cast<int>(c->lines[i].size()), &text,
               DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  HBRUSH frame = CreateSolidBrush(RGB(100, 100, 100));
  const RECT edges[] = {{0, 0, r.right, 1},
                        {0, r.bottom - 1, r.right, r.bottom},
                        {0, 0, 1, r.bottom},
                        {r.right - 1, 0, r.right, r.bottom}};
  for (const RECT& e : edges) FillRect(dc, &e, frame);
  DeleteObject(frame);
  EndPaint(list, &ps);
}

// The index of the line at client row y, or -1 for the top frame row and for the space below the
// last line. With top 4 and lines of 20, y 45 gives 4 + 44 / 20 = 6.
int LineAt(HWND list, HWND combo, int y) {
  Combo* c = Find(combo);
  if (!c || y < 1) return -1;
  const int i = c->top + (y - 1) / LineHeight(combo);
  return i < static_cast<int>(c->lines.size()) ? i : -1;
}

bool InsideClient(HWND list, LPARAM lParam) {
  RECT r;
  GetClientRect(list, &r);
  return PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != 0;
}

// While the list is open it holds the mouse, so presses and moves outside it come here too.
// CloseList and Pick destroy this window, so the cases that call them touch nothing of it
// afterwards.
LRESULT ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = ComboOfList(list);
  switch (message) {
    case WM_PAINT:
      PaintList(list);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
      // A press outside the list (the combo's button included) closes it, as a dropped list does.
      if (combo && !InsideClient(list, lParam)) CloseList(combo, true);
      return 0;
    case WM_MOUSEMOVE:
      if (Combo* c = combo ? Find(combo) : nullptr) {
        const int hot = InsideClient(list, lParam) ? LineAt(list, combo, GET_Y_LPARAM(lParam)) : -1;
        if (hot != c->hot) {
          c->hot = hot;
          InvalidateRect(list, nullptr, TRUE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      // The release of the press that opened the list comes here too (the list has the mouse):
      // only a release over a line picks it.
      if (combo && InsideClient(list, lParam)) Pick(combo, LineAt(list, combo, GET_Y_LPARAM(lParam)));
      return 0;
    case WM_MOUSEWHEEL:
      if (Combo* c = combo ? Find(combo) : nullptr) {
        // The high word is signed, 120 a notch, positive away from the user. One notch down is -1
        // and moves top one line on; with 10 lines and 6 visible, top stays within 0 to 4.
        const int steps = static_cast<short>(HIWORD(wParam)) / 120;
        const int most = std::max(0, static_cast<int>(c->lines.size()) - VisibleLines(list, combo));
        c->top = std::clamp(c->top - steps, 0, most);
        InvalidateRect(list, nullptr, TRUE);
      }
      return 0;
    default:
      return DefWindowProc(list, message, wParam, lParam);
  }
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND edit = GetDlgItem(hwnd, IDC_COMBO_EDIT);
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      {
        std::lock_guard<std::mutex> lock(ComboLock());
        // The height asked for is kept before the window shrinks to the field: a combo created 150
        // high may become 24 high, which leaves OpenList 126 for the list. The block frees the
        // lock before CreateWindowEx, whose messages may need it.
        Combos()[hwnd].dropHeight = cs ? cs->cy : 0;
      }
      const int height = FieldHeight(hwnd);
      const int width = cs ? cs->cx : 0;
      HWND child = CreateWindowEx(
          0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, std::max(0, width - ButtonWidth()),
          height, hwnd, reinterpret_cast<void*>(static_cast<INT_PTR>(IDC_COMBO_EDIT)), nullptr, nullptr);
      if (!child) return -1;
      SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SIZE: {
      // The window's own size: the creation's WM_SIZE may still carry the height asked for.
      RECT r;
      GetClientRect(hwnd, &r);
      if (edit) MoveWindow(edit, 0, 0, std::max(0, RectWidth(r) - ButtonWidth()), RectHeight(r), TRUE);
      CloseList(hwnd, true);
      return 0;
    }
    case WM_SETFONT:
      if (edit) SendMessage(edit, WM_SETFONT, wParam, lParam);
      break;  // and kept as the combo's own (the list's font)
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
      if (edit) SendMessage(edit, WM_SETTEXT, 0, lParam);
      return result;
    }
    case WM_SETFOCUS:
      if (edit) SetFocus(edit);
      return 0;
    case WM_PAINT:
      PaintField(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (Combo* c = Find(hwnd)) {
        if (c->list)
          CloseList(hwnd, true);
        else
          OpenList(hwnd);
      }
      if (edit) SetFocus(edit);
      return 0;
    case WM_CTLCOLOREDIT:
      // The edit's colour question goes on to the combo's parent, which can answer as if the edit
      // were its own.
      return reinterpret_cast<LRESULT>(AskParent(hwnd, reinterpret_cast<HDC>(wParam), message));
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_COMBO_EDIT && edit) {
        switch (HIWORD(wParam)) {
          case EN_CHANGE: {
            // The combo's text is the edit's.
            const std::string text = GetWindowTextString(edit);
            // Stored through DefWindowProc rather than by sending WM_SETTEXT, which would write to
            // the edit again and could come back here. It is stored before CBN_EDITCHANGE so that
            // the parent can read the new text.
            DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            Notify(hwnd, CBN_EDITCHANGE);
            break;
          }
          case EN_KILLFOCUS: {
            // A click into the list takes no keyboard; anything else that does closes it.
            POINT p;
            RECT r{};
            Combo* c = Find(hwnd);
            if (c && c->list) GetWindowRect(c->list, &r);
            // p is filled only when GetCursorPos succeeds, and PtInRect runs only then; an unknown
            // position counts as outside and closes the list.
            if (c && c->list && !(GetCursorPos(&p) && PtInRect(&r, p))) CloseList(hwnd, true);
            break;
          }
          default:
            break;
        }
      }
      return 0;
    case CB_ADDSTRING: {
      const char* line = reinterpret_cast<const char*>(lParam);
      std::lock_guard<std::mutex> lock(ComboLock());
      auto it = Combos().find(hwnd);
      if (!line || it == Combos().end()) return CB_ERR;
      // Lines keep the order they were added in, duplicates included, and the answer is the new
      // line's index. The lock may cover the whole case because nothing here sends a message.
      it->second.lines.emplace_back(line);
      return static_cast<LRESULT>(it->second.lines.size() - 1);
    }
    case CB_GETCOUNT: {
      Combo* c = Find(hwnd);
      return c ? static_cast<LRESULT>(c->lines.size()) : 0;
    }
    case CB_GETLBTEXTLEN:
    case CB_GETLBTEXT: {
      Combo* c = Find(hwnd);
      const auto index = static_cast<size_t>(wParam);
      if (!c || index >= c->lines.size()) return CB_ERR;
      const std::string& line = c->lines[index];
      if (message == CB_GETLBTEXT && lParam) {
        char* out = reinterpret_cast<char*>(lParam);
        std::copy(line.begin(), line.end(), out);
        // The caller's buffer must hold the length plus one for the NUL; the length returned does
        // not count it.
        out[line.size()] = '\0';
      }
      return static_cast<LRESULT>(line.size());
    }
    case CB_SHOWDROPDOWN:
      if (wParam)
        OpenList(hwnd);
      else
        CloseList(hwnd, true);
      return TRUE;
    case CB_GETDROPPEDSTATE: {
      Combo* c = Find(hwnd);
      return c && c->list ? TRUE : FALSE;
    }
    case WM_SHOWWINDOW:
      // The list is a pop-up of its own and would stay on the screen when the combo is hidden.
      if (!wParam) CloseList(hwnd, true);
      break;
    case WM_DESTROY:
      // Must come before WM_NCDESTROY erases the entry, as CloseList finds the list through it.
      CloseList(hwnd, false);
      break;
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> lock(ComboLock());
      Combos().erase(hwnd);
      break;
    }
    default:
      break;
  }
  LRESULT result = 0;
  if (CommonMessage(hwnd, message, wParam, lParam, &result)) return result;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void InstallComboBox() {
  WNDCLASS combo;
  combo.style = CS_DBLCLKS;
  combo.lpfnWndProc = &ComboBoxProc;
  combo.hCursor = LoadCursor(nullptr, IDC_ARROW);
  combo.lpszClassName = WC_COMBOBOX;
  RegisterClass(&combo);
  WNDCLASS list;
  list.lpfnWndProc = &ListProc;
  list.hCursor = LoadCursor(nullptr, IDC_ARROW);
  list.lpszClassName = kListClass;
  RegisterClass(&list);
}

}  // namespace platform::controls_detail

HWND platform::GetComboDropList(HWND combo) {
  platform::controls_detail::Combo* c = platform::controls_detail::Find(combo);
  return c ? c->list : nullptr;
}

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

CComboBox::CComboBox() { platform::RegisterControls(); }

// The height of rect is that of the field and the open list together; the window itself ends up
// only as high as the field.
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_COMBOBOX, "", style, rect, parent, id);
}

std::string CComboBox::GetLBText(int index) const {
  // Asks for the length first to size the buffer, with one byte more for the NUL that CB_GETLBTEXT
  // writes; resize then drops it. A bad index gives an empty string.
  const LRESULT length = ::SendMessage(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || index < 0) return {};
  std::string line(static_cast<size_t>(length) + 1, '\0');
  ::SendMessage(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.data()));
  line.resize(static_cast<size_t>(length));
  return line;
}
