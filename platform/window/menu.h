// Menus: handles holding items (a text or an owner-drawn item's data word, a command or a
// submenu, check, grey and default marks), built in code or from menu templates registered by
// id, and shown as pop-ups by TrackPopupMenu. The pop-up window itself is platform/controls'
// (platform::RegisterControls installs it); a test hook can answer a tracked menu instead.
// CMenu is the framework's object over a menu: the owner window's WM_MEASUREITEM and
// WM_DRAWITEM for owner-drawn items reach the CMenu that holds the item. Also the system values
// that menus are drawn with (menu colours and height, the menu font, DrawEdge).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window/framework.h"

struct MenuData;
using HMENU = MenuData*;

// The system values the menus' looks read, beside GetSysColor and GetSystemMetrics (the light
// theme's menu colour is not its 3-D face colour: menus look flat).
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int SM_CYMENU = 15;

// DrawEdge: the outer and inner lines of a raised or sunken edge on the sides named.
inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_RECT = 0x000F;
// Draws the edge inside the rectangle in the 3-D shadow and highlight colours (an etched top: a
// shadow line with a highlight line under it). FALSE for a null DC or rectangle.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);

// The fonts of the light theme's menus (SPI_GETNONCLIENTMETRICS: 宋体, 12 px).
struct NONCLIENTMETRICS {
  UINT cbSize = sizeof(NONCLIENTMETRICS);
  LOGFONT lfMenuFont;
};
inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
// FALSE for another action or a wrong size.
BOOL SystemParametersInfo(UINT action, UINT size, void* out, UINT flags);

// Item flags (the first group says how a position is meant).
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_END = 0x0080;  // in templates: the last item of a pop-up
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MFT_RADIOCHECK = 0x0200;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_DEFAULT = 0x1000;

// TrackPopupMenu flags.
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT ODT_MENU = 1;
struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  ULONG_PTR itemData = 0;
};

inline constexpr UINT MIIM_STATE = 0x0001;
inline constexpr UINT MIIM_ID = 0x0002;
inline constexpr UINT MIIM_SUBMENU = 0x0004;
inline constexpr UINT MIIM_DATA = 0x0020;
inline constexpr UINT MIIM_STRING = 0x0040;
inline constexpr UINT MIIM_FTYPE = 0x0100;
struct MENUITEMINFO {
  UINT fMask = 0;
  UINT fType = 0;   // MF_SEPARATOR, MF_OWNERDRAW, MFT_RADIOCHECK
  UINT fState = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_DEFAULT
  UINT wID = 0;
  HMENU hSubMenu = nullptr;
  ULONG_PTR dwItemData = 0;
  std::string text;  // MIIM_STRING (an owner-drawn item has none)
};

// A menu bar or a pop-up menu with no items; DestroyMenu frees it and its submenus.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// FALSE for a menu that does not exist (every call here refuses a destroyed handle).
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// Adds an item: `id` is the command, or the submenu (an HMENU) with MF_POPUP; `item` is the
// UTF-8 text, or with MF_OWNERDRAW the item's data word. A submenu belongs to its menu from now on.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* item);
// Inserts before the item at `position` (MF_BYPOSITION; past the end appends) or before the item
// of that command (searched in submenus too); FALSE when there is none.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* item);
// Replaces the item's kind, marks, command and text or data.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* item);
// Takes the item out; a submenu is left to the caller (RemoveMenu) or destroyed (DeleteMenu).
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// -1 for a menu that does not exist.
int GetMenuItemCount(HMENU menu);
// The command at the position; -1 for a submenu or nothing there.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The item's flags (MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_OWNERDRAW, MF_DEFAULT ...);
// -1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The previous state (MF_CHECKED or MF_UNCHECKED, MF_ENABLED, MF_GRAYED or MF_DISABLED); -1
// when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The item drawn as the default (bold); -1 in GetMenuDefaultItem for none.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info);
// The item's text (empty for none or an owner-drawn item).
std::string GetMenuString(HMENU menu, UINT item, UINT flags);

// The first pop-up of the template of that id (MAKEINTRESOURCE) or name, as a menu bar holding
// it; null when no template has it.
HMENU LoadMenu(HINSTANCE instance, const char* name);
// Shows the pop-up at the screen point (its top-left, or its top-right with TPM_RIGHTALIGN) and
// runs until the user chooses or dismisses it. With TPM_RETURNCMD the chosen command (0 for
// none) is the result; else the owner is posted WM_COMMAND for it and the result is TRUE. 0
// without a pop-up implementation or for a menu that does not exist.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);

namespace platform {

// A menu written in code beside its user: a tree of items (a pop-up's items are its children).
struct MenuTemplateItem {
  UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED ...
  UINT id = 0;
  std::string text;
  std::vector<MenuTemplateItem> items;
};
// Items for templates: a command, a separator, a pop-up holding items.
MenuTemplateItem MenuCommand(UINT id, const char* text, UINT flags = 0);
MenuTemplateItem MenuSeparator();
MenuTemplateItem MenuPopup(const char* text, std::vector<MenuTemplateItem> items, UINT flags = 0);
struct MenuTemplate {
  UINT id = 0;
  std::string name;  // for LoadMenu by name; empty: by id only
  std::vector<MenuTemplateItem> items;
};
// Registers the template under its id (replacing one of the same id).
void RegisterMenuTemplate(MenuTemplate tmpl);
const MenuTemplate* FindMenuTemplate(UINT id);
const MenuTemplate* FindMenuTemplate(const std::string& name);

// What a tracked menu shows, for the test hook.
struct TrackedMenuItem {
  UINT flags = 0;
  UINT id = 0;
  std::string text;
  ULONG_PTR data = 0;
  bool isDefault = false;
  std::vector<TrackedMenuItem> items;  // a submenu's
};
struct TrackedMenu {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  UINT flags = 0;
  POINT at{};
  std::vector<TrackedMenuItem> items;
};
// Sees each tracked menu instead of showing it and answers the command chosen (0: dismissed).
// An empty function removes it.
using PopupMenuHook = std::function<UINT(const TrackedMenu&)>;
void SetPopupMenuHook(PopupMenuHook hook);

// What shows a pop-up and runs it (platform/controls installs it): the command chosen, 0 for none.
using MenuTracker = std::function<UINT(HMENU menu, UINT flags, POINT at, HWND owner)>;
void SetMenuTracker(MenuTracker tracker);

// The menu being tracked on this thread now (the outermost), null when none is.
HMENU GetTrackedMenu();
// The menu, `root` or one below it, that holds an item of that command and data word (the first
// depth first); null for none.
HMENU FindMenuOfItem(HMENU root, UINT id, ULONG_PTR data);
TrackedMenu DescribeMenu(HMENU menu);

}  // namespace platform

// The framework's menu object. Its own menus (made or loaded by it) go with it.
class CMenu : public CObject {
 public:
  CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
  ~CMenu() override;

  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }
  // The object tied to the menu, else a temporary one kept until the menu goes; null for none.
  static CMenu* FromHandle(HMENU menu);
  static CMenu* FromHandlePermanent(HMENU menu);

  BOOL Attach(HMENU menu);
  HMENU Detach();
  BOOL CreateMenu() { return Attach(::CreateMenu()); }
  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  // From the template of that id.
  virtual BOOL LoadMenu(UINT id);
  virtual BOOL DestroyMenu();

  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* item = nullptr) {
    return ::AppendMenu(m_hMenu, flags, id, item);
  }
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, const char* item = nullptr) {
    return ::InsertMenu(m_hMenu, position, flags, id, item);
  }
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, const char* item = nullptr) {
    return ::ModifyMenu(m_hMenu, position, flags, id, item);
  }
  BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
  BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
  int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
  CMenu* GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
  UINT EnableMenuItem(UINT item, UINT enable) { return ::EnableMenuItem(m_hMenu, item, enable); }
  UINT CheckMenuItem(UINT item, UINT check) { return ::CheckMenuItem(m_hMenu, item, check); }
  BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE) {
    return ::SetMenuDefaultItem(m_hMenu, item, byPosition);
  }
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
  }

  // Owner-drawn items: the owner window's default handling calls these.
  virtual void DrawItem(DRAWITEMSTRUCT* /*item*/) {}
  virtual void MeasureItem(MEASUREITEMSTRUCT* /*item*/) {}
};
