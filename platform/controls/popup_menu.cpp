// The pop-up menu: a window of class "#32768" per open menu level, laid out from its items (the
// owner measures owner-drawn ones through WM_MEASUREITEM and draws them through WM_DRAWITEM),
// run in a loop of its own: the pointer highlights, a click chooses, a submenu opens on hover,
// the arrows, Enter and Escape work, and a press anywhere else dismisses.
#include <algorithm>

#include "platform/base/keep_inside.h"
#include "platform/controls/controls_internal.h"
#include "platform/controls/popup_menu.h"

namespace platform::controls_detail {

namespace {

constexpr const char* kPopupClass = "#32768";
constexpr int kFrame = 2;         // the frame round the items
constexpr int kCheckColumn = 22;  // left of a text item's text
constexpr int kArrowColumn = 18;  // right of it: a submenu's arrow

struct Level {
  HWND window = nullptr;
  HMENU menu = nullptr;
  // One per menu position, separators included, so an index here is also the item's position in
  // the menu.
  std::vector<RECT> items;  // client rectangles
  // Position of the highlighted item, or -1 for none.
  int hot = -1;
};

// The running menu: its levels from the outermost in.
struct Run {
  HWND owner = nullptr;
  std::vector<Level> levels;
  bool done = false;
  // Stays 0 unless an item is chosen, so a dismissed menu reports 0.
  UINT command = 0;
};
// The innermost menu running on this thread, null when none is. It points at a local of Track and
// must not be kept beyond that call.
thread_local Run* t_run = nullptr;

int MenuHeight() { return std::max(GetSystemMetrics(SM_CYMENU), 19); }

// Greyed items count as selectable: they can be highlighted, and Choose is what refuses them.
// Separators and positions without an item do not count.
bool Selectable(HMENU menu, int i) {
  const UINT flags = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
  return flags != static_cast<UINT>(-1) && !(flags & MF_SEPARATOR);
}
// A failed lookup returns all bits set and so reads as disabled.
bool Enabled(HMENU menu, int i) {
  return !(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
}

// Both fonts are made on the first call and shared by all later ones, so callers must not delete
// them.
HFONT ItemFont(bool bold) {
  static HFONT normal = nullptr, heavy = nullptr;
  if (!normal) {
    NONCLIENTMETRICS metrics;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONT lf = metrics.lfMenuFont;
    normal = CreateFontIndirect(&lf);
    lf.lfWeight = FW_BOLD;
    heavy = CreateFontIndirect(&lf);
  }
  return bold ? heavy : normal;
}

// Measures every item and gives the window its size; the items' rectangles are kept.
SIZE Layout(Level& level, HWND owner) {
  level.items.clear();
  const int count = GetMenuItemCount(level.menu);
  HDC dc = CreateCompatibleDC(nullptr);
  int width = 0, y = kFrame;
  std::vector<int> heights;
  for (int i = 0; i < count; ++i) {
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_STRING | MIIM_SUBMENU;
    GetMenuItemInfo(level.menu, static_cast<UINT>(i), TRUE, &info);
    int w = 0, h = 0;
    if (info.fType & MF_OWNERDRAW) {
      MEASUREITEMSTRUCT m;
      m.CtlType = ODT_MENU;
      m.itemID = info.wID;
      m.itemData = info.dwItemData;
      if (owner) SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&m));
      // Compared as unsigned, so a negative size from the owner turns huge and is cut to the limit
      // as well.
      w = static_cast<int>(std::min<UINT>(m.itemWidth, 4096));
      h = static_cast<int>(std::min<UINT>(m.itemHeight, 1024));
    } else if (info.fType & MF_SEPARATOR) {
      h = 9;
    } else {
      SelectObject(dc, ItemFont(info.fState & MF_DEFAULT));
      SIZE extent{};
      // The label and any part after a tab are measured as one string.
      GetTextExtentPoint32(dc, info.text.c_str(), -1, &extent);
      w = kCheckColumn + extent.cx + 24 + kArrowColumn;
      h = MenuHeight();
    }
    width = std::max(width, w);
    level.items.push_back(RECT{kFrame, y, 0, y + h});
    y += h;
  }
  DeleteDC(dc);
  width = std::max(width, 40);
  // The right edges have to wait for the loop's end, when the widest item is known.
  for (RECT& r : level.items) r.right = kFrame + width;
  return SIZE{width + 2 * kFrame, y + kFrame};
}

// Text up to the first tab goes on the left and text after the last tab on the right, within the
// same rectangle. Tick and arrow are set pixel by pixel in the columns kept free at either side.
void DrawTextItem(HDC dc, const RECT& r, const MENUITEMINFO& info, bool hot) {
  const bool enabled = !(info.fState & (MF_GRAYED | MF_DISABLED));
  if (hot) {
    HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT)
                   : hot    ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                            : GetSysColor(COLOR_MENUTEXT));
  SelectObject(dc, ItemFont(info.fState & MF_DEFAULT));
  const std::string& text = info.text;
  const size_t tab = text.find('\t');
  RECT t{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
  // Without a tab, find gives npos and substr takes the whole text.
  DrawText(dc, text.substr(0, tab).c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (tab != std::string::npos)
    DrawText(dc, text.substr(text.rfind('\t') + 1).c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  const COLORREF mark = hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_MENUTEXT);
  const int cy = (r.top + r.bottom) / 2;
  if (info.fState & MF_CHECKED) {  // a tick of seven strokes three pixels tall
    static const int rows[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int k = 0; k < 7; ++k)
      for (int j = 0; j < 3; ++j) SetPixel(dc, r.left + 7 + k, cy - 4 + rows[k] + j, mark);
  }
  if (info.hSubMenu) {
    // Column k is 2k + 1 pixels tall and lies k pixels left of the tip, so the triangle points
    // right: one pixel at k = 0, seven at k = 3.
    for (int k = 0; k < 4; ++k)
      for (int j = -k; j <= k; ++j) SetPixel(dc, r.right - 8 - k, cy + j, mark);
  }
}

// Finds its level by looking the window up in the running menu; a window that is not listed there
// gets only background and frame.
void PaintPopupMenu(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_MENU));
  FillRect(dc, &client, back);
  DeleteObject(back);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_3DSHADOW));
  RECT edges[] = {{0, 0, client.right, 1},
                  {0, client.bottom - 1, client.right, client.bottom},
                  {0, 0, 1, client.bottom},
                  {client.right - 1, 0, client.right, client.bottom}};
  for (const RECT& e : edges) FillRect(dc, &e, frame);
  DeleteObject(frame);
  Level* level = nullptr;
  if (t_run)
    for (Level& l : t_run->levels)
      if (l.window == hwnd) level = &l;
  if (level) {
    for (size_t i = 0; i < level->items.size(); ++i) {
      MENUITEMINFO info;
      info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_STRING | MIIM_SUBMENU;
      if (!GetMenuItemInfo(level->menu, static_cast<UINT>(i), TRUE, &info)) continue;
      const RECT& r = level->items[i];
      const bool hot = level->hot == static_cast<int>(i);
      if (info.fType & MF_OWNERDRAW) {
        // The owner gets the same identifier and data as when measuring, plus the state as ODS_*
        // flags. For a menu, hwndItem carries the menu's handle rather than a window.
        DRAWITEMSTRUCT d;
        d.CtlType = ODT_MENU;
        d.itemID = info.wID;
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = (hot ? ODS_SELECTED : 0) | ((info.fState & MF_GRAYED) ? ODS_GRAYED : 0) |
                      ((info.fState & MF_DISABLED) ? ODS_DISABLED : 0) |
                      ((info.fState & MF_CHECKED) ? ODS_CHECKED : 0) |
                      ((info.fState & MF_DEFAULT) ? ODS_DEFAULT : 0);
        d.hwndItem = reinterpret_cast<HWND>(level->menu);
        d.hDC = dc;
        d.rcItem = r;
        d.itemData = info.dwItemData;
        // Fonts, colours or clipping the owner leaves in the DC must not reach the next item.
        const int saved = SaveDC(dc);
        if (t_run->owner) SendMessage(t_run->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d));
        RestoreDC(dc, saved);
      } else if (info.fType & MF_SEPARATOR) {
        const int y = (r.top + r.bottom) / 2;
        RECT dark{r.left + 2, y - 1, r.right - 2, y}, light{r.left + 2, y, r.right - 2, y + 1};
        FillRect(dc, &dark, GetSysColorBrush(COLOR_3DSHADOW));
        FillRect(dc, &light, GetSysColorBrush(COLOR_3DHILIGHT));
      } else {
        DrawTextItem(dc, r, info, hot);
      }
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      PaintPopupMenu(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // WM_PAINT fills the whole client area, so a separate erase would only add flicker.
      return 1;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// Opens a level for the menu with its top-left (or top-right) at the screen point.
void Open(Run& run, HMENU menu, POINT at, bool rightAlign) {
  Level level;
  level.menu = menu;
  const SIZE size = Layout(level, run.owner);
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const POINT corner = KeepBoxInside(POINT{rightAlign ? at.x - size.cx : at.x, at.y}, size, screen);
  level.window = CreateWindowEx(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP, corner.x, corner.y, size.cx,
                                size.cy, nullptr, nullptr, nullptr, nullptr);
  // A level without a window is never listed. If it was the outermost, the list stays empty and
  // Track ends at once.
  if (!level.window) return;
  // Adding a level may move the vector's storage, so a Level reference taken before Open must not
  // be used after it. The level is listed before being shown because painting looks it up there.
  run.levels.push_back(level);
  // Shown without activation, so the active window stays as it is; keys reach the menu through
  // Track's loop instead.
  ShowWindow(level.window, SW_SHOWNA);
  InvalidateRect(level.window, nullptr, TRUE);
}

// Closes from the innermost level out until depth levels remain; a depth of 0 closes the whole
// menu.
void CloseFrom(Run& run, size_t depth) {
  while (run.levels.size() > depth) {
    DestroyWindow(run.levels.back().window);
    run.levels.pop_back();
  }
}

void SetHot(Run& run, size_t depth, int item) {
  Level& level = run.levels[depth];
  // Repaints only on a change, as pointer moves come in often.
  if (level.hot == item) return;
  level.hot = item;
  InvalidateRect(level.window, nullptr, TRUE);
}

// The submenu of the hot item of a level, opened beside it.
void OpenSubmenu(Run& run, size_t depth) {
  Level& level = run.levels[depth];
  if (level.hot < 0) return;
  HMENU sub = GetSubMenu(level.menu, level.hot);
  // Deeper levels close before the submenu is tested, so an item without one, or a disabled one,
  // leaves nothing open beyond this level.
  CloseFrom(run, depth + 1);
  if (!sub || !Enabled(level.menu, level.hot)) return;
  // Raised by the frame so the first submenu item lines up with its parent: for an item at 40 the
  // window starts at 38 and its first item at 40 again.
  POINT at{run.levels[depth].items[static_cast<size_t>(level.hot)].right,
           run.levels[depth].items[static_cast<size_t>(level.hot)].top - kFrame};
  ClientToScreen(run.levels[depth].window, &at);
  Open(run, sub, at, false);
}

// Chooses the hot item of a level: a command ends the run, a submenu opens.
void Choose(Run& run, size_t depth) {
  Level& level = run.levels[depth];
  if (level.hot < 0 || !Selectable(level.menu, level.hot) || !Enabled(level.menu, level.hot)) return;
  if (GetSubMenu(level.menu, level.hot)) {
    OpenSubmenu(run, depth);
    // The submenu may have failed to open. When it did open, its first selectable item is
    // highlighted so the arrow keys can go on from there.
    if (run.levels.size() > depth + 1) {
      for (int i = 0; i < GetMenuItemCount(run.levels.back().menu); ++i)
        if (Selectable(run.levels.back().menu, i)) {
          SetHot(run, run.levels.size() - 1, i);
          break;
        }
    }
    return;
  }
  // Only records the choice; Track leaves its loop, closes the windows and returns the command.
  run.command = GetMenuItemID(level.menu, level.hot);
  run.done = true;
}

// The level and item under a screen point; false when no menu window is there.
bool Under(Run& run, POINT screen, size_t* depth, int* item) {
  // Searches from the innermost level out, because a submenu can overlap the menu it came from.
  // Over a frame or separator the level is found but the item is -1.
  for (size_t d = run.levels.size(); d-- > 0;) {
    RECT r;
    GetWindowRect(run.levels[d].window, &r);
    if (!PtInRect(&r, screen)) continue;
    *depth = d;
    *item = -1;
    POINT p = screen;
    ScreenToClient(run.levels[d].window, &p);
    for (size_t i = 0; i < run.levels[d].items.size(); ++i)
      if (PtInRect(&run.levels[d].items[i], p) && Selectable(run.levels[d].menu, static_cast<int>(i)))
        *item = static_cast<int>(i);
    return true;
  }
  return false;
}

// Keys go to the innermost level. At least one level must be open, which Track's loop condition
// ensures.
void Key(Run& run, UINT key) {
  const size_t depth = run.levels.size() - 1;
  Level& level = run.levels[depth];
  const int count = GetMenuItemCount(level.menu);
  switch (key) {
    case VK_ESCAPE:
      // Escape steps back one level and ends the run, with no command, only at the outermost.
      if (depth == 0)
        run.done = true;
      else
        CloseFrom(run, depth);
      return;
    case VK_UP:
    case VK_DOWN: {
      const int step = key == VK_DOWN ? 1 : -1;
      int i = level.hot;
      for (int n = 0; n < count; ++n) {
        // Wraps at both ends: of five items, up from 0 gives (0 - 1 + 5) % 5 = 4. With nothing
        // highlighted, down starts at the first item and up at the last.
        i = i < 0 ? (step > 0 ? 0 : count - 1) : (i + step + count) % count;
        if (Selectable(level.menu, i)) break;
      }
      // Tested again because the loop may have run through a menu holding only separators; an
      // empty menu leaves i at -1.
      if (i >= 0 && Selectable(level.menu, i)) SetHot(run, depth, i);
      return;
    }
    case VK_RIGHT:
      if (level.hot >= 0 && GetSubMenu(level.menu, level.hot)) Choose(run, depth);
      return;
    case VK_LEFT:
      if (depth > 0) CloseFrom(run, depth);
      return;
    case VK_RETURN:
    case VK_SPACE:
      Choose(run, depth);
      return;
    default:
      return;
  }
}

// One message of the running menu: mouse and keys drive it; a press outside dismisses it.
// True when the message was the menu's.
bool Handle(Run& run, const MSG& m) {
  // The wheel is left out because its message carries screen coordinates, while the others carry
  // client coordinates of their window.
  const bool mouse = m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL;
  if (mouse) {
    POINT screen{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    ClientToScreen(m.hwnd, &screen);
    size_t depth = 0;
    int item = -1;
    const bool over = Under(run, screen, &depth, &item);
    const bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN ||
                       m.message == WM_MBUTTONDOWN || m.message == WM_LBUTTONDBLCLK ||
                       m.message == WM_RBUTTONDBLCLK;
    if (!over) {
      if (press) run.done = true;  // a press elsewhere dismisses the menu
      // Mouse messages outside the menu are swallowed too, so the press that dismisses it does not
      // also act on what lies beneath.
      return true;
    }
    if (m.message == WM_MOUSEMOVE) {
      // A new item under the pointer: it lights up, deeper levels close, its submenu opens.
      if (item >= 0 && item != run.levels[depth].hot) {
        SetHot(run, depth, item);
        CloseFrom(run, depth + 1);
        if (GetSubMenu(run.levels[depth].menu, item)) OpenSubmenu(run, depth);
      }
    } else if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) {
      if (item >= 0) {
        SetHot(run, depth, item);
        Choose(run, depth);
      }
    }
    return true;
  }
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    Key(run, static_cast<UINT>(m.wParam));
    return true;
  }
  // Releases and characters are swallowed as well, so the focused window does not receive part of
  // a keystroke meant for the menu.
  return m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR;
}

// Runs the menu to its end and returns the chosen command, or 0 when it was dismissed, could not
// open or lost its owner. Each pass takes one message and offers it to Handle; whatever Handle
// declines is dispatched as usual, so painting and timers go on. Of the flags only TPM_RIGHTALIGN
// is read.
UINT Track(HMENU menu, UINT flags, POINT at, HWND owner) {
  Run run;
  run.owner = owner;
  // Kept so that a menu started while another is running can hand t_run back to it.
  Run* outer = t_run;
  t_run = &run;
  Open(run, menu, at, (flags & TPM_RIGHTALIGN) != 0);
  MSG m;
  bool quit = false;
  int quitCode = 0;
  // The owner may be destroyed by a message dispatched below, so it is checked on each pass.
  while (!run.done && !run.levels.empty() && (!owner || IsWindow(owner))) {
    if (!GetMessage(&m, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    if (Handle(run, m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  CloseFrom(run, 0);
  t_run = outer;
  // WM_QUIT was taken from the queue by this loop; posting it again lets the loop outside end with
  // the same code.
  if (quit) PostQuitMessage(quitCode);
  return run.done ? run.command : 0;
}

}  // namespace

void InstallPopupMenus() {
  WNDCLASS wc;
  // Double clicks then arrive as messages of their own, which Handle counts as presses.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &PopupProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kPopupClass;
  RegisterClass(&wc);
  // From here on menus are tracked by Track, whose windows need the class registered above.
  platform::SetMenuTracker(&Track);
}

}  // namespace platform::controls_detail

namespace platform {

// Depth 0 is the outermost level. Because t_run is per thread, this gives null on any thread but
// the one running the menu, and for a depth that is not open.
HWND GetPopupMenuWindow(int depth) {
  using controls_detail::t_run;
  if (!t_run || depth < 0 || depth >= static_cast<int>(t_run->levels.size())) return nullptr;
  return t_run->levels[static_cast<size_t>(depth)].window;
}

}  // namespace platform
