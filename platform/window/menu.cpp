// Menu handles and their items, templates, TrackPopupMenu's dispatch to the test hook or the
// installed pop-up, and CMenu with its handle maps.
#include "platform/window/menu.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

// One entry of a menu. A set `sub` makes it a submenu entry, whose `id` stays 0; an owner-drawn
// entry keeps its word in `data` and leaves `text` empty.
struct MenuItem {
  UINT flags = 0;  // kind and marks; never MF_BYPOSITION
  UINT id = 0;
  HMENU sub = nullptr;
  std::string text;
  ULONG_PTR data = 0;
};

// What an HMENU points to. Items refer to their submenus by plain handle, so deleting this struct
// alone frees none of them; DestroyMenu walks them first.
struct MenuData {
  bool popup = false;
  std::vector<MenuItem> items;
};

namespace {

// MakeItem keeps only these two groups of bits, which is how MF_BYPOSITION, passed in the same
// argument, never reaches a stored item.
constexpr UINT kKindBits = MF_SEPARATOR | MF_OWNERDRAW | MF_POPUP | MFT_RADIOCHECK;
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE;

// Allocated once and never freed, so that menu calls from destructors running at program exit
// still find a usable mutex. The other function-local statics below follow the same pattern.
std::mutex& Lock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::unordered_set<HMENU>& Menus() {
  static auto* menus = new std::unordered_set<HMENU>;
  return *menus;
}
// Menus are used on the UI thread; the lock guards the set of live handles.
bool Live(HMENU menu) {
  // The handle is looked up by address and not dereferenced, so a destroyed one can be tested
  // without reading freed memory. The mutex is not recursive: no caller may hold it here.
  std::lock_guard<std::mutex> lock(Lock());
  return menu && Menus().count(menu) != 0;
}

HMENU Make(bool popup) {
  auto* menu = new MenuData;
  menu->popup = popup;
  std::lock_guard<std::mutex> lock(Lock());
  Menus().insert(menu);
  return menu;
}

// Where an item lies: its menu and index.
struct Place {
  HMENU menu = nullptr;
  int index = -1;
};

// Searches depth first in item order, so a command inside a submenu is found before the same
// command in a later sibling. With items {pop-up holding 5} and {5}, the one inside the pop-up is
// returned. Submenu entries and separators never match by id, which keeps a search for 0 from
// stopping on them.
Place FindCommand(HMENU menu, UINT id, int depth = 0) {
  if (!Live(menu) || depth > 64) return {};
  for (size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& item = menu->items[i];
    if (item.sub) {
      // The result names the inner menu, so callers must go on with the returned menu and not with
      // the one they passed in.
      if (Place inner = FindCommand(item.sub, id, depth + 1); inner.menu) return inner;
    } else if (item.id == id && !(item.flags & MF_SEPARATOR)) {
      return {menu, static_cast<int>(i)};
    }
  }
  return {};
}

Place Locate(HMENU menu, UINT position, UINT flags) {
  if (!Live(menu)) return {};
  // MF_BYCOMMAND is 0, so a missing MF_BYPOSITION means a command. A position counts in this menu
  // only, while a command is sought in its submenus too.
  if (flags & MF_BYPOSITION)
    return position < menu->items.size() ? Place{menu, static_cast<int>(position)} : Place{};
  return FindCommand(menu, position);
}

// Whether `target` is `menu` or lies below it.
bool Holds(HMENU menu, HMENU target, int depth = 0) {
  if (menu == target) return true;
  if (!Live(menu) || depth > 64) return false;
  for (const MenuItem& item : menu->items)
    if (item.sub && Holds(item.sub, target, depth + 1)) return true;
  return false;
}

// An item for `owner`; a submenu that is the owner or holds it is refused (no menu lies in itself).
bool MakeItem(HMENU owner, UINT flags, UINT_PTR id, const char* text, MenuItem* out) {
  MenuItem item;
  item.flags = flags & (kKindBits | kStateBits);
  // Here `id` carries a handle. The Holds check keeps the menus free of cycles, which
  // FindMenuOfItem, having no depth limit, needs in order to end. It covers the direct case as
  // well, since a menu holds itself.
  if (flags & MF_POPUP) {
    item.sub = reinterpret_cast<HMENU>(id);
    if (!Live(item.sub) || Holds(item.sub, owner)) return false;
    item.sub->popup = true;
  } else {
    item.id = static_cast<UINT>(id);
  }
  // The owner-draw test comes first because `text` is then a data word and may not be a readable
  // address; it is stored and never dereferenced.
  if (flags & MF_OWNERDRAW)
    item.data = reinterpret_cast<ULONG_PTR>(text);
  else if (text && !(flags & MF_SEPARATOR))
    item.text = text;
  *out = std::move(item);
  return true;
}

// The pointer leads into the menu's vector, so it is good only until an item of that menu is
// inserted or erased.
MenuItem* ItemAt(const Place& p) { return p.menu ? &p.menu->items[static_cast<size_t>(p.index)] : nullptr; }

// Copies the item and its submenus into plain values, so the test hook can keep the result after
// the menu changes or is destroyed.
platform::TrackedMenuItem Describe(const MenuItem& item, int depth) {
  platform::TrackedMenuItem out;
  out.flags = item.flags;
  out.id = item.id;
  out.text = item.text;
  out.data = item.data;
  out.isDefault = (item.flags & MF_DEFAULT) != 0;
  if (item.sub && Live(item.sub) && depth < 64)
    for (const MenuItem& inner : item.sub->items) out.items.push_back(Describe(inner, depth + 1));
  return out;
}

std::mutex& MenuTemplateLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::map<UINT, platform::MenuTemplate>& MenuTemplates() {
  static auto* templates = new std::map<UINT, platform::MenuTemplate>;
  return *templates;
}

platform::PopupMenuHook& MenuHook() {
  static auto* hook = new platform::PopupMenuHook;
  return *hook;
}
platform::MenuTracker& Tracker() {
  static auto* tracker = new platform::MenuTracker;
  return *tracker;
}
// Kept per thread and set only by the outermost TrackPopupMenu; a nested call leaves it alone.
thread_local HMENU t_tracked = nullptr;

// Builds a menu from template items, filling each submenu before appending it. MF_END must be
// stripped because it shares the value 0x0080 with MF_HILITE, which MakeItem keeps: the last item
// would otherwise be stored as highlighted.
void Fill(HMENU menu, const std::vector<platform::MenuTemplateItem>& items) {
  for (const platform::MenuTemplateItem& item : items) {
    if (item.flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      Fill(sub, item.items);
      AppendMenu(menu, (item.flags & ~MF_END) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item.text.c_str());
    } else {
      AppendMenu(menu, item.flags & ~MF_END, item.id, item.text.c_str());
    }
  }
}

}  // namespace

HMENU CreateMenu() { return Make(false); }
HMENU CreatePopupMenu() { return Make(true); }

BOOL IsMenu(HMENU menu) { return Live(menu) ? TRUE : FALSE; }

void ForgetMenuObject(HMENU menu);

BOOL DestroyMenu(HMENU menu) {
  {
    // The lock is held only for the erase, since the recursive calls below take it again. Erasing
    // first also makes a second DestroyMenu on this handle return FALSE.
    std::lock_guard<std::mutex> lock(Lock());
    if (!menu || Menus().erase(menu) == 0) return FALSE;
  }
  // Before the delete, the CMenu tied to this menu on the calling thread drops its handle, so its
  // destructor will not try to destroy the menu again.
  ForgetMenuObject(menu);
  for (MenuItem& item : menu->items)
    if (item.sub) DestroyMenu(item.sub);
  delete menu;
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
  MenuItem item;
  if (!Live(menu) || !MakeItem(menu, flags, id, text, &item)) return FALSE;
  menu->items.push_back(std::move(item));
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text) {
  if (!Live(menu)) return FALSE;
  Place p;
  if (flags & MF_BYPOSITION) {
    // Positions past the end are clamped: with 3 items, position 7 gives index 3, which appends.
    // The value -1 as a UINT also ends up there.
    p = Place{menu, static_cast<int>(std::min<size_t>(position, menu->items.size()))};
    if (position == static_cast<UINT>(-1)) p.index = static_cast<int>(menu->items.size());
  } else {
    p = FindCommand(menu, position);
    if (!p.menu) return FALSE;
  }
  MenuItem item;
  // The owner is the menu that holds the found item, possibly a submenu, so the cycle check is
  // made against the real destination.
  if (!MakeItem(p.menu, flags, id, text, &item)) return FALSE;
  p.menu->items.insert(p.menu->items.begin() + p.index, std::move(item));
  return TRUE;
}

// The new item is built completely before the old one is overwritten, so a refused submenu leaves
// the menu unchanged. Marks are replaced as well: a check or grey mark not given in `flags` is
// lost.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text) {
  const Place p = Locate(menu, position, flags);
  MenuItem* item = ItemAt(p);
  MenuItem replacement;
  if (!item || !MakeItem(p.menu, flags, id, text, &replacement)) return FALSE;
  *item = std::move(replacement);
  return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  const Place p = Locate(menu, position, flags);
  if (!p.menu) return FALSE;
  p.menu->items.erase(p.menu->items.begin() + p.index);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  const Place p = Locate(menu, position, flags);
  if (!p.menu) return FALSE;
  // The handle is read before the erase destroys the item, and the item goes before its submenu,
  // so the menu never lists a dead handle.
  HMENU sub = ItemAt(p)->sub;
  p.menu->items.erase(p.menu->items.begin() + p.index);
  if (sub) DestroyMenu(sub);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) { return Live(menu) ? static_cast<int>(menu->items.size()) : -1; }

UINT GetMenuItemID(HMENU menu, int position) {
  if (!Live(menu) || position < 0 || position >= static_cast<int>(menu->items.size()))
    return static_cast<UINT>(-1);
  const MenuItem& item = menu->items[static_cast<size_t>(position)];
  return item.sub ? static_cast<UINT>(-1) : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  if (!Live(menu) || position < 0 || position >= static_cast<int>(menu->items.size())) return nullptr;
  return menu->items[static_cast<size_t>(position)].sub;
}

UINT GetMenuState(HMENU menu, UINT position, UINT flags) {
  const MenuItem* item = ItemAt(Locate(menu, position, flags));
  return item ? item->flags : static_cast<UINT>(-1);
}

// `check` carries both how to find the item and the new mark: 0x0408 is MF_BYPOSITION with
// MF_CHECKED. The old mark comes back as 0 or 8, distinct from the -1 of a missing item.
DWORD CheckMenuItem(HMENU menu, UINT position, UINT check) {
  MenuItem* item = ItemAt(Locate(menu, position, check));
  if (!item) return static_cast<DWORD>(-1);
  const DWORD old = item->flags & MF_CHECKED;
  item->flags = (item->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

UINT EnableMenuItem(HMENU menu, UINT position, UINT enable) {
  MenuItem* item = ItemAt(Locate(menu, position, enable));
  if (!item) return static_cast<UINT>(-1);
  const UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together and other marks survive. An item with flags 0x0009 (checked
  // and greyed) given MF_ENABLED returns 1 and becomes 0x0008.
  item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT position, UINT byPosition) {
  if (!Live(menu)) return FALSE;
  // Clearing every mark first keeps at most one default per menu. It happens before the lookup, so
  // a call that then returns FALSE leaves the menu with no default.
  for (MenuItem& item : menu->items) item.flags &= ~MF_DEFAULT;
  if (position == static_cast<UINT>(-1)) return TRUE;
  const Place p = Locate(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
  // A lookup by command may land in a submenu; such a match is refused, as the default belongs to
  // this menu's own items.
  if (p.menu != menu) return FALSE;
  ItemAt(p)->flags |= MF_DEFAULT;
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT /*flags*/) {
  if (!Live(menu)) return static_cast<UINT>(-1);
  for (size_t i = 0; i < menu->items.size(); ++i)
    if (menu->items[i].flags & MF_DEFAULT) return byPosition ? static_cast<UINT>(i) : menu->items[i].id;
  return static_cast<UINT>(-1);
}

BOOL GetMenuItemInfo(HMENU menu, UINT position, BOOL byPosition, MENUITEMINFO* info) {
  const MenuItem* item = ItemAt(Locate(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND));
  if (!item || !info) return FALSE;
  // Only the fields selected in `fMask` are written; the rest keep the caller's values. MF_POPUP
  // is left out of the type, and a submenu shows through MIIM_SUBMENU instead.
  if (info->fMask & MIIM_FTYPE) info->fType = item->flags & (MF_SEPARATOR | MF_OWNERDRAW | MFT_RADIOCHECK);
  if (info->fMask & MIIM_STATE)
    info->fState = item->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
  if (info->fMask & MIIM_ID) info->wID = item->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = item->sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = item->data;
  if (info->fMask & MIIM_STRING) info->text = item->text;
  return TRUE;
}

std::string GetMenuString(HMENU menu, UINT position, UINT flags) {
  const MenuItem* item = ItemAt(Locate(menu, position, flags));
  return item ? item->text : std::string();
}

HMENU LoadMenu(HINSTANCE /*instance*/, const char* name) {
  // A value up to 0xFFFF is a template number packed into the pointer, anything larger a real
  // string. A null name therefore looks up template 0.
  const auto number = reinterpret_cast<std::uintptr_t>(name);
  const platform::MenuTemplate* tmpl = number <= 0xFFFF
                                           ? platform::FindMenuTemplate(static_cast<UINT>(number))
                                           : (name ? platform::FindMenuTemplate(std::string(name)) : nullptr);
  if (!tmpl) return nullptr;
  HMENU menu = CreateMenu();
  Fill(menu, tmpl->items);
  return menu;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner,
                    const RECT* /*ignored*/) {
  if (!Live(menu)) return 0;
  // Working on copies lets the hook or tracker be replaced while it runs without destroying the
  // function being executed. The hook wins when both are set.
  platform::PopupMenuHook hook = MenuHook();
  platform::MenuTracker tracker = Tracker();
  if (!hook && !tracker) return 0;
  HMENU outer = t_tracked;
  if (!outer) t_tracked = menu;
  UINT command = 0;
  if (hook) {
    platform::TrackedMenu seen = platform::DescribeMenu(menu);
    seen.owner = owner;
    seen.flags = flags;
    seen.at = POINT{x, y};
    command = hook(seen);
  } else {
    command = tracker(menu, flags, POINT{x, y}, owner);
  }
  // Restores what was there on entry: null after the outermost call, the outer menu after a nested
  // one.
  t_tracked = outer;
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  // Posted and not sent, so the owner handles the command from its queue after this call has
  // returned. A dismissed menu (0) posts nothing, yet the result is still TRUE.
  if (command && owner) PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<int>(command), 0), 0);
  return TRUE;
}

namespace platform {

MenuTemplateItem MenuCommand(UINT id, const char* text, UINT flags) {
  MenuTemplateItem item;
  item.id = id;
  item.text = text ? text : "";
  item.flags = flags;
  return item;
}

MenuTemplateItem MenuSeparator() { return MenuCommand(0, "", MF_SEPARATOR); }

MenuTemplateItem MenuPopup(const char* text, std::vector<MenuTemplateItem> items, UINT flags) {
  MenuTemplateItem item = MenuCommand(0, text, flags | MF_POPUP);
  item.items = std::move(items);
  return item;
}

void RegisterMenuTemplate(MenuTemplate tmpl) {
  std::lock_guard<std::mutex> lock(MenuTemplateLock());
  // std::move is only a cast here, so the id is still readable as the key; the contents move in
  // the assignment.
  MenuTemplates()[tmpl.id] = std::move(tmpl);
}

const MenuTemplate* FindMenuTemplate(UINT id) {
  std::lock_guard<std::mutex> lock(MenuTemplateLock());
  auto it = MenuTemplates().find(id);
  // The pointer outlives the lock because map nodes do not move and no template is erased.
  // Registering the same id again overwrites the object it points to.
  return it == MenuTemplates().end() ? nullptr : &it->second;
}

const MenuTemplate* FindMenuTemplate(const std::string& name) {
  std::lock_guard<std::mutex> lock(MenuTemplateLock());
  // Walks in ascending id order, so the lowest id wins when two templates share a name. An empty
  // name matches nothing, which keeps unnamed templates from being found this way.
  for (const auto& [id, tmpl] : MenuTemplates())
    if (!name.empty() && tmpl.name == name) return &tmpl;
  return nullptr;
}

void SetPopupMenuHook(PopupMenuHook hook) { MenuHook() = std::move(hook); }
void SetMenuTracker(MenuTracker tracker) { Tracker() = std::move(tracker); }
HMENU GetTrackedMenu() { return t_tracked; }

// Compares the data word as well as the command, which tells apart owner-drawn items sharing an
// id. Unlike FindCommand it does not skip separators.
HMENU FindMenuOfItem(HMENU root, UINT id, ULONG_PTR data) {
  if (!Live(root)) return nullptr;
  for (const MenuItem& item : root->items) {
    if (!item.sub && item.id == id && item.data == data) return root;
    if (item.sub)
      if (HMENU inner = FindMenuOfItem(item.sub, id, data)) return inner;
  }
  return nullptr;  // no cycles: a menu never lies in itself
}

// Fills in the handle and the items only; TrackPopupMenu adds owner, flags and position. A dead
// menu gives an empty list.
TrackedMenu DescribeMenu(HMENU menu) {
  TrackedMenu out;
  out.menu = menu;
  if (Live(menu))
    for (const MenuItem& item : menu->items) out.items.push_back(Describe(item, 0));
  return out;
}

}  // namespace platform

// --- CMenu -------------------------------------------------------------------------------------

namespace {

// Ties each menu to the one CMenu responsible for destroying it. The pointers are not owned, and
// the map is per thread, so a tie is seen only on the thread that made it.
thread_local std::unordered_map<HMENU, CMenu*> t_permanent;
thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> t_temporaryMenus;

}  // namespace

// A menu destroyed under its object (with the menu that held it, say): the object lets go of it.
void ForgetMenuObject(HMENU menu) {
  auto it = t_permanent.find(menu);
  if (it == t_permanent.end()) return;
  // Must precede the erase, as the object is reached through the entry being removed.
  it->second->m_hMenu = nullptr;
  t_permanent.erase(it);
}

CMenu::~CMenu() {
  // Only the tied object destroys the menu; a temporary one fails this test and just lets go.
  // Removing the tie first means ForgetMenuObject finds nothing to do during the destruction.
  if (m_hMenu && FromHandlePermanent(m_hMenu) == this) {
    t_permanent.erase(m_hMenu);
    ::DestroyMenu(m_hMenu);
  }
  m_hMenu = nullptr;
}

CMenu* CMenu::FromHandlePermanent(HMENU menu) {
  auto it = t_permanent.find(menu);
  return it == t_permanent.end() ? nullptr : it->second;
}

CMenu* CMenu::FromHandle(HMENU menu) {
  if (!menu) return nullptr;
  if (CMenu* tied = FromHandlePermanent(menu)) return tied;
  // Temporary objects of destroyed menus are freed here, on a later lookup that finds no tied
  // object, so their pointers must not be kept once the menu is gone.
  std::erase_if(t_temporaryMenus, [](const auto& entry) { return !::IsMenu(entry.first); });
  if (!::IsMenu(menu)) return nullptr;
  auto& slot = t_temporaryMenus[menu];
  if (!slot) {
    slot = std::make_unique<CMenu>();
    // Set directly and not through Attach, which would tie the object and make it destroy a menu
    // it does not own.
    slot->m_hMenu = menu;
  }
  return slot.get();
}

BOOL CMenu::Attach(HMENU menu) {
  // Keeps the tie one to one: an object holds one menu at a time, and a menu has one object on
  // this thread. IsMenu also turns away null, so a failed creation or load gives FALSE.
  if (m_hMenu || !::IsMenu(menu) || FromHandlePermanent(menu)) return FALSE;
  m_hMenu = menu;
  t_permanent[menu] = this;
  return TRUE;
}

// Hands the menu to the caller, who must now destroy it; this object's destructor no longer will.
HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  if (menu && FromHandlePermanent(menu) == this) t_permanent.erase(menu);
  m_hMenu = nullptr;
  return menu;
}

BOOL CMenu::LoadMenu(UINT id) {
  // Packs the id into the name pointer, so it must not exceed 0xFFFF or it would be taken for a
  // string's address.
  return Attach(::LoadMenu(nullptr, reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id))));
}

BOOL CMenu::DestroyMenu() {
  // Detaching first leaves this object empty whatever the destruction returns.
  HMENU menu = Detach();
  return menu ? ::DestroyMenu(menu) : FALSE;
}
