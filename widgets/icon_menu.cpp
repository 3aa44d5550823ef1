/*
 * Builds menus whose items are drawn here: an item is a heap record owned by `m_items`, and the
 * system menu holds the record's address as the item's data word. Template loading, appending and
 * inserting meet in AddItem, which puts record and system item at the same position. MeasureItem
 * and DrawItem get the record back from the data word, and DrawItem picks DrawFlat or Draw3D by
 * the system colours. Calls that name a command look through the pop-ups as well. Pop-up handles
 * also stand in one process-wide list, which Clear and RemoveMenu keep in step with the menus.
 */
#include "widgets/icon_menu.h"

#include <algorithm>
#include <functional>

namespace {

// Allocated once and never deleted, so a menu with static lifetime can still call Forget from its
// destructor while the process exits.
std::vector<HMENU>& Popups() {
  static auto* popups = new std::vector<HMENU>;
  return *popups;
}

// Drops all entries equal to the handle; one that is not listed changes nothing.
void Forget(HMENU menu) {
  auto& popups = Popups();
  popups.erase(std::remove(popups.begin(), popups.end(), menu), popups.end());
}

// While `overridden` is false the other fields are ignored and the system's colours are asked for.
struct SystemLook {
  bool overridden = false;
  COLORREF face = 0, menu = 0;
  bool palette = false;
};
SystemLook& Look() {
  static SystemLook look;
  return look;
}
COLORREF FaceColor() { return Look().overridden ? Look().face : GetSysColor(COLOR_3DFACE); }
COLORREF MenuColor() { return Look().overridden ? Look().menu : GetSysColor(COLOR_MENU); }
bool PaletteDisplay() { return Look().overridden && Look().palette; }  // the display here has none

// UTF-8 to UTF-16 and back; a broken sequence becomes U+FFFD.
std::u16string ToUtf16(const char* text) {
  std::u16string out;
  if (!text) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    char32_t c = *p;
    // The lead byte tells how many continuation bytes follow. A stray continuation byte (0x80 to
    // 0xBF) or a byte from 0xF8 up gives -1 and is replaced alone.
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) {
      out += u'\uFFFD';
      ++p;
      continue;
    }
    // Keeps the payload bits of the lead byte: 5 for one byte more, 4 for two, 3 for three. E2 82
    // AC, for example, starts as 2, becomes 0x82 and ends as 0x20AC.
    c &= more == 0 ? 0x7F : (0x3F >> more);
    ++p;
    bool ok = true;
    for (int k = 0; k < more; ++k, ++p) {
      // The terminating NUL fails this test too, so a sequence cut off by the end of the text
      // never reads past it. `p` stays on the offending byte, which the outer loop then decodes as
      // a new start.
      if ((*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (*p & 0x3F);
    }
    if (!ok || c > 0x10FFFF) {
      out += u'\uFFFD';
      continue;
    }
    // Above the 16-bit range a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper ten
    // bits give D83D and lower ten DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate followed by a low one is joined, and `++i` in the branch consumes the
    // second unit. A surrogate without its partner falls to the next test and becomes U+FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Measuring and drawing both take the menu font from here, asking the system anew on each call
// instead of caching it.
LOGFONT MenuLogFont() {
  NONCLIENTMETRICS metrics;
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  return metrics.lfMenuFont;
}

// A memory DC with the menu font selected, for measuring texts as they are drawn.
class MenuFontDC {
 public:
  MenuFontDC() {
    m_dc.CreateCompatibleDC(nullptr);
    LOGFONT lf = MenuLogFont();
    m_font.CreateFontIndirect(&lf);
    m_dc.SelectObject(&m_font);
  }
  ~MenuFontDC() { m_dc.SelectObject(GetStockObject(SYSTEM_FONT)); }  // lets the font go first
  int Width(const std::u16string& text) { return m_dc.GetTextExtent(ToUtf8(text)).cx; }

 private:
  CFont m_font;
  CDC m_dc;
};

}  // namespace

CIconMenu::CIconMenu() = default;

CIconMenu::~CIconMenu() { Clear(); }

const std::vector<HMENU>& CIconMenu::PopupList() { return Popups(); }

// A factor outside the range returns the colour unchanged, which keeps the channels within 0 to
// 255. With 0.35 a channel of 192 becomes 192 + 63 x 0.35 = 214; a factor of 1 gives white.
COLORREF CIconMenu::LightenColor(COLORREF color, double factor) {
  if (factor <= 0.0 || factor > 1.0) return color;
  auto up = [factor](int c) { return static_cast<int>(c + (255 - c) * factor); };
  return RGB(up(GetRValue(color)), up(GetGValue(color)), up(GetBValue(color)));
}

// The override is shared by all icon menus of the process and holds until ResetSystemLook.
void CIconMenu::SetSystemLook(COLORREF face, COLORREF menu, bool palette) {
  Look() = {true, face, menu, palette};
}
void CIconMenu::ResetSystemLook() { Look() = SystemLook{}; }

// Asked again for each item drawn, so a changed system colour shows at the next paint.
bool CIconMenu::UsesFlatLook(HDC /*dc*/) { return !PaletteDisplay() && FaceColor() != MenuColor(); }

// The handles must be struck from the process-wide list while `m_hMenu` and `m_submenus` still
// hold them. Until the last line the system menu keeps data words that point at freed records, so
// nothing may draw it in between. The default command is left as it was.
void CIconMenu::Clear() {
  m_items.clear();  // the records and their image lists
  Forget(m_hMenu);
  for (HMENU sub : m_submenus) Forget(sub);
  m_submenus.clear();
  m_ownedPopups.clear();  // each destroys its own menu
  CMenu::DestroyMenu();
}

// Whether there was a menu has to be noted before Clear takes it away.
BOOL CIconMenu::DestroyMenu() {
  const bool had = m_hMenu != nullptr;
  Clear();
  return had ? TRUE : FALSE;
}

// The template is looked up before Clear, so an unknown id leaves the present menu as it is.
// Accelerators are aligned in the pop-ups only, not in this top level.
BOOL CIconMenu::LoadMenu(UINT id) {
  const platform::MenuTemplate* tmpl = platform::FindMenuTemplate(id);
  if (!tmpl) return FALSE;
  Clear();
  if (!CreateMenu()) return FALSE;
  WalkTemplate(tmpl->items);
  return TRUE;
}

// A null name counts as not found and likewise leaves the present menu alone.
BOOL CIconMenu::LoadMenu(const char* name) {
  const platform::MenuTemplate* tmpl = name ? platform::FindMenuTemplate(std::string(name)) : nullptr;
  if (!tmpl) return FALSE;
  Clear();
  if (!CreateMenu()) return FALSE;
  WalkTemplate(tmpl->items);
  return TRUE;
}

// Recursive: a pop-up is filled from its own entries before it is added here. Entries with id 0
// become separators through AddItem.
void CIconMenu::WalkTemplate(const std::vector<platform::MenuTemplateItem>& items) {
  for (const platform::MenuTemplateItem& item : items) {
    // MF_END only marks the last entry of a template level and is no property of an item, so it
    // must not reach the menu.
    const UINT flags = item.flags & ~MF_END;
    if (flags & MF_POPUP) {
      // Each pop-up is an icon menu of its own, kept by this one.
      auto popup = std::make_unique<CIconMenu>();
      popup->CreatePopupMenu();
      popup->WalkTemplate(item.items);
      // Comes after the whole walk, because the padding depends on the widest text of the finished
      // pop-up.
      popup->AlignAccelerators();
      // Read before the move below, which leaves `popup` empty.
      const HMENU handle = popup->m_hMenu;
      m_ownedPopups.push_back(std::move(popup));
      AddItem(0, false, flags, reinterpret_cast<UINT_PTR>(handle), ToUtf16(item.text.c_str()));
    } else {
      AddItem(0, false, flags, item.id, ToUtf16(item.text.c_str()));
    }
  }
}

// Replaces the tab with blanks so that the accelerators of one pop-up start at about the same x.
// Say a blank is 5 wide, "Open" 30 and the widest text with its blank 53: "Open" lacks 23, gets 5
// blanks and ends at 55, while the widest text gets one blank and ends at 53. As the tab is gone
// afterwards, DrawItemText draws the result as a single run.
void CIconMenu::AlignAccelerators() {
  MenuFontDC dc;
  const std::u16string blank = u" ";
  // A blank measured 0 wide counts as 1, so the padding always ends.
  const int blankWidth = std::max(1, dc.Width(blank));
  int widest = 0;
  for (const auto& record : m_items) {
    // Without a tab `find` gives npos and `substr` the whole text, so items with no accelerator
    // count towards the width too.
    const size_t tab = record->text.find(u'\t');
    widest = std::max(widest, dc.Width(record->text.substr(0, tab) + blank));
  }
  for (const auto& record : m_items) {
    const size_t tab = record->text.find(u'\t');
    if (tab == std::u16string::npos) continue;
    std::u16string left = record->text.substr(0, tab);
    const int missing = widest - dc.Width(left);
    // Rounded up, so a text reaches at least the common width and passes it by less than one
    // blank.
    if (missing > 0) left.append(static_cast<size_t>((missing + blankWidth - 1) / blankWidth), u' ');
    record->text = left + record->text.substr(tab + 1);
  }
}

// Adds the record and the system item together. When the system call fails, the record is freed on
// return and no list has changed.
BOOL CIconMenu::AddItem(UINT position, bool insert, UINT flags, UINT_PTR command,
                        const std::u16string& text) {
  if (!m_hMenu) return FALSE;
  // Command 0 is a separator, whatever was asked, keeping only MF_BYPOSITION.
  if (command == 0)
    flags = MF_SEPARATOR | MF_OWNERDRAW | (flags & MF_BYPOSITION);
  else
    flags |= MF_OWNERDRAW;
  // Held by pointer, so the record keeps its address when `m_items` grows or shifts; the system
  // menu relies on that address.
  auto record = std::make_unique<IconMenuItem>();
  record->text = text;
  record->flags = flags;
  record->command = command;
  IconMenuItem* data = record.get();
  // With MF_OWNERDRAW the last argument of the system calls is not read as a string but kept as
  // the item's data word.
  const auto* word = reinterpret_cast<const char*>(data);
  const bool popup = (flags & MF_POPUP) != 0;
  const HMENU handle = popup ? reinterpret_cast<HMENU>(command) : nullptr;
  BOOL done;
  if (!insert) {
    done = ::AppendMenu(m_hMenu, flags, command, word);
    if (!done) return FALSE;
    m_items.push_back(std::move(record));
    if (popup) m_submenus.push_back(handle);
  } else {
    const int count = static_cast<int>(m_items.size());
    // Both inserts below must use the same index, or later calls by position would reach the wrong
    // record. In a menu of 3 items, -1 and 7 both become 3.
    const int at = position == static_cast<UINT>(-1) ? count : std::min(static_cast<int>(position), count);
    done = ::InsertMenu(m_hMenu, static_cast<UINT>(at), flags | MF_BYPOSITION, command, word);
    if (!done) return FALSE;
    m_items.insert(m_items.begin() + at, std::move(record));
    // `m_submenus` holds pop-ups alone, so the item position is cut to its length: a pop-up
    // inserted at item 5 beside one other pop-up gets index 1. Look pop-ups up by handle, not by
    // item position.
    if (popup)
      m_submenus.insert(m_submenus.begin() + std::min(at, static_cast<int>(m_submenus.size())), handle);
  }
  // Listed whoever made the pop-up; Clear and RemoveMenu take the handle out again.
  if (popup) Popups().push_back(handle);
  return done;
}

// A null text is kept as an empty string.
BOOL CIconMenu::AppendMenu(UINT flags, UINT_PTR command, const char* text, int /*iconSource*/) {
  return AddItem(0, false, flags, command, ToUtf16(text));
}

// Without MF_BYPOSITION `position` is a command. The new item then goes into the menu that holds
// that command, which may be a pop-up further down, and `at` counts within that menu.
BOOL CIconMenu::InsertMenu(UINT position, UINT flags, UINT_PTR command, const char* text,
                           int /*iconSource*/) {
  if (flags & MF_BYPOSITION) return AddItem(position, true, flags, command, ToUtf16(text));
  int at = -1;
  CIconMenu* holder = FindCommand(position, &at);
  if (!holder) return FALSE;
  return holder->AddItem(static_cast<UINT>(at), true, flags | MF_BYPOSITION, command, ToUtf16(text));
}

// Searches depth first in item order and stops at the first match. `position` is written only on
// success and belongs to the returned menu, not to the one the search began in.
CIconMenu* CIconMenu::FindCommand(UINT command, int* position) {
  const int count = GetMenuItemCount();
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = ::GetSubMenu(m_hMenu, i)) {
      // A pop-up that has no CIconMenu object cannot be searched and is passed over.
      if (auto* inner = dynamic_cast<CIconMenu*>(CMenu::FromHandlePermanent(sub)))
        if (CIconMenu* found = inner->FindCommand(command, position)) return found;
    } else if (GetMenuItemID(i) == command &&
               !(GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)) {
      *position = i;
      return this;
    }
  }
  return nullptr;
}

// Works in three steps: collect the matching records, change them in place so that the addresses
// in the system menu stay valid, then hand the last record's flags and address to the system item.
BOOL CIconMenu::ModifyODMenu(const char* text, UINT command, CImageList* images, int index) {
  // Every item of the command here and below, depth first.
  std::vector<IconMenuItem*> records;
  // A std::function, because the lambda has to call itself for the pop-ups. A pop-up's `command`
  // is its handle and is therefore not compared with the command sought.
  std::function<void(CIconMenu*)> collect = [&](CIconMenu* menu) {
    for (const auto& record : menu->m_items) {
      if (record->flags & MF_POPUP) {
        if (auto* inner = dynamic_cast<CIconMenu*>(
                CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(record->command))))
          collect(inner);
      } else if (record->command == command && !(record->flags & MF_SEPARATOR)) {
        records.push_back(record.get());
      }
    }
  };
  collect(this);
  // A command no item has keeps no record: nothing would ever read it.
  if (records.empty()) return FALSE;
  for (IconMenuItem* record : records) {
    if (text) record->text = ToUtf16(text);
    if (images && images->GetSafeHandle()) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(*images, &cx, &cy);
      // The record gets a list of its own, so it does not depend on the caller's list after the
      // call.
      record->imageList = std::make_unique<CImageList>();
      record->imageList->Create(cx, cy, ILC_COLORDDB | ILC_MASK, 1, 1);
      if (index >= 0) {
        // The icon taken out of the list is a new one that belongs to this code; the list copies
        // it, so it is destroyed right after.
        if (HICON icon = ImageList_GetIcon(*images, index, ILD_NORMAL)) {
          ImageList_ReplaceIcon(*record->imageList, -1, icon);
          DestroyIcon(icon);
        }
      }
      // Index 0 of the item's own list, whatever `index` was in the caller's: image 7 there is
      // image 0 here.
      record->imageIndex = record->imageSource = 0;
    } else {
      // Without images an icon set earlier is dropped, so a call meant to change just the text
      // must pass the images again.
      record->imageList.reset();
      record->imageIndex = record->imageSource = -1;
    }
    // MF_BYPOSITION says how an item is addressed, not what it is, and the call below addresses by
    // command.
    record->flags = (record->flags & ~MF_BYPOSITION) | MF_OWNERDRAW;
    record->command = command;
  }
  IconMenuItem* last = records.back();
  return ::ModifyMenu(m_hMenu, command, last->flags & ~MF_BYPOSITION, command,
                      reinterpret_cast<const char*>(last));
}

// By position only the record changes: the system menu holds its address, so the next draw finds
// the new text. A command is first turned into a holder and a position, and then takes the same
// path.
BOOL CIconMenu::SetMenuText(UINT item, const char* text, UINT flags) {
  if (flags & MF_BYPOSITION) {
    if (item >= m_items.size()) return FALSE;
    m_items[item]->text = ToUtf16(text);
    return TRUE;
  }
  int at = -1;
  CIconMenu* holder = FindCommand(item, &at);
  return holder ? holder->SetMenuText(static_cast<UINT>(at), text, MF_BYPOSITION) : FALSE;
}

// A command is turned into the menu that holds it and a position there, and the removal runs again
// on that menu. If no icon menu has it, the system call alone decides the result.
BOOL CIconMenu::RemoveMenu(UINT item, UINT flags) {
  if (!(flags & MF_BYPOSITION)) {
    int at = -1;
    if (CIconMenu* holder = FindCommand(item, &at))
      return holder->RemoveMenu(static_cast<UINT>(at), MF_BYPOSITION);
    return ::RemoveMenu(m_hMenu, item, flags);
  }
  // All ones is the system's answer for a position without an item; nothing has been touched by
  // then.
  const UINT state = GetMenuState(item, MF_BYPOSITION);
  if (state == static_cast<UINT>(-1)) return FALSE;
  const HMENU sub = ::GetSubMenu(m_hMenu, static_cast<int>(item));
  // A pop-up has no command id, so its handle is used, which is what AddItem stored as the
  // record's command.
  const UINT_PTR command = sub ? reinterpret_cast<UINT_PTR>(sub) : GetMenuItemID(static_cast<int>(item));
  // The record: a separator's is the one at that position; another item's the first record with
  // its command (kept so: two items of one command lose the first record).
  auto record = m_items.end();
  if (state & MF_SEPARATOR) {
    if (item < m_items.size()) record = m_items.begin() + item;
  } else {
    record =
        std::find_if(m_items.begin(), m_items.end(), [&](const auto& r) { return r->command == command; });
  }
  if (sub) {
    // The pop-up is emptied first, recursively, so that handles and records further down go as
    // well. Counting down keeps the remaining positions valid while items disappear.
    if (auto* popup = dynamic_cast<CIconMenu*>(CMenu::FromHandlePermanent(sub)))
      for (int i = popup->GetMenuItemCount(); i-- > 0;)
        popup->RemoveMenu(static_cast<UINT>(i), MF_BYPOSITION);
    m_submenus.erase(std::remove(m_submenus.begin(), m_submenus.end(), sub), m_submenus.end());
    Forget(sub);
  }
  if (record != m_items.end()) m_items.erase(record);
  // The system call detaches a pop-up without destroying it. It has to come before the pop-up's
  // object is erased below, since that destroys the menu. A pop-up this menu did not make stays
  // with its owner.
  const BOOL removed = ::RemoveMenu(m_hMenu, item, MF_BYPOSITION);
  if (sub) {
    // The pop-up's object goes when this menu made it.
    auto owned = std::find_if(m_ownedPopups.begin(), m_ownedPopups.end(),
                              [&](const auto& p) { return p->m_hMenu == sub; });
    if (owned != m_ownedPopups.end()) m_ownedPopups.erase(owned);
  }
  return removed;
}

CMenu* CIconMenu::GetSubMenu(int position) const {
  return CMenu::FromHandle(::GetSubMenu(m_hMenu, position));
}

// The number is kept here because the drawing code compares it with the record's command to choose
// bold. It applies to this menu's own items, not to those of its pop-ups; 0 stands for no default.
void CIconMenu::SetDefaultItem(UINT command) {
  m_defaultItem = command;
  ::SetMenuDefaultItem(m_hMenu, command, FALSE);
}

// The width leaves an icon's width on both sides of the text: 60 pixels of text with 16-pixel
// icons give 60 + 32 + 1 = 93. A separator asks for no width, so it never widens the menu. The
// height is at least the icon's 15 + 4 = 19.
void CIconMenu::MeasureItem(MEASUREITEMSTRUCT* item) {
  const auto* record = reinterpret_cast<const IconMenuItem*>(item->itemData);
  if (!record) return;
  if (record->flags & MF_SEPARATOR) {
    item->itemWidth = 0;
    item->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU) / 2);
    return;
  }
  const int width = MenuFontDC().Width(record->text);
  item->itemWidth = static_cast<UINT>(width + 2 * m_iconWidth + 1);
  item->itemHeight = static_cast<UINT>(std::max(GetSystemMetrics(SM_CYMENU), m_iconHeight + 4));
}

void CIconMenu::DrawItem(DRAWITEMSTRUCT* item) {
  const auto* record = reinterpret_cast<const IconMenuItem*>(item->itemData);
  if (!record || !item->hDC) return;
  CDC dc;
  // The DC is only borrowed. The Detach at the end keeps the wrapper's destructor from deleting
  // it.
  dc.Attach(item->hDC);
  if (UsesFlatLook(item->hDC))
    DrawFlat(&dc, item, *record);
  else
    Draw3D(&dc, item, *record);
  dc.Detach();
}

// The part before the first tab is drawn on the left, the part after the last tab on the right,
// one icon width short of the edge. Of "A\tB\tC" A and C appear. An ampersand is drawn as a plain
// character.
void CIconMenu::DrawItemText(CDC* dc, const RECT& area, const IconMenuItem& record, bool bold,
                             COLORREF color) {
  LOGFONT lf = MenuLogFont();
  if (bold) lf.lfWeight = FW_BOLD;
  CFont font;
  font.CreateFontIndirect(&lf);
  HGDIOBJ old = dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(color);
  RECT r = area;
  const size_t first = record.text.find(u'\t');
  dc->DrawText(ToUtf8(record.text.substr(0, first)), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (first != std::u16string::npos) {
    r.right -= m_iconWidth;
    dc->DrawText(ToUtf8(record.text.substr(record.text.rfind(u'\t') + 1)), &r,
                 DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  // The font must be out of the DC before its destructor deletes it.
  dc->SelectObject(old);
}

void CIconMenu::DrawCheck(CDC* dc, const RECT& box, bool radio, COLORREF color) {
  if (radio) {  // a 6 x 6 dot, 5 right and 4 down from the box's corner
    // The first and one-past-last x of each row; 1 to 5 draws four pixels, which rounds the
    // corners.
    static const int rows[6][2] = {{1, 5}, {0, 6}, {0, 6}, {0, 6}, {0, 6}, {1, 5}};
    for (int y = 0; y < 6; ++y)
      for (int x = rows[y][0]; x < rows[y][1]; ++x) dc->SetPixel(box.left + 5 + x, box.top + 4 + y, color);
    return;
  }
  // Seven strokes of three pixels at rows 2, 3, 4, 3, 2, 1, 0, from 4 right and 4 down.
  static const int offsets[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int x = 0; x < 7; ++x)
    for (int k = 0; k < 3; ++k) dc->SetPixel(box.left + 4 + x, box.top + 4 + offsets[x] + k, color);
}

// Draws in coordinates that start at 0, 0; the item's real place enters only in the final BitBlt.
void CIconMenu::DrawFlat(CDC* dc, const DRAWITEMSTRUCT* item, const IconMenuItem& record) {
  const COLORREF face = FaceColor(), menuColor = MenuColor();
  const bool same = face == menuColor;
  const COLORREF column = same ? LightenColor(face, 0.35) : face;
  const COLORREF back = same ? RGB(255, 255, 255) : menuColor;
  const bool disabled = (item->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
  const bool selected = (item->itemState & ODS_SELECTED) && !disabled;  // a disabled item is never lit
  const CRect r(item->rcItem);
  // Drawn off screen first and copied in one step.
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap bitmap;
  // Made from the target DC, because a fresh memory DC holds a one-colour bitmap and would yield
  // another such. The lower limit of 1 avoids a bitmap without area.
  bitmap.CreateCompatibleBitmap(dc, std::max(1, r.Width()), std::max(1, r.Height()));
  HGDIOBJ oldBitmap = memory.SelectObject(&bitmap);
  const CRect local(0, 0, r.Width(), r.Height());
  const CRect columnRect(0, 0, m_iconWidth + 5, r.Height());
  if (record.flags & MF_SEPARATOR) {
    memory.FillSolidRect(&local, back);
    memory.FillSolidRect(&columnRect, column);
    memory.Draw3dRect(&columnRect, column, column);
    // Starts at 21 + 4 = 25 with 16-pixel icons, the same x as the item texts (16 + 9), so
    // separators line up with them.
    RECT line{columnRect.right + 4, local.Height() / 2, local.right, local.Height() / 2 + 2};
    DrawEdge(memory, &line, EDGE_ETCHED, BF_TOP);
  } else {
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    if (selected) {
      // The selection covers the whole row, icon column included, so the column is not drawn in
      // this branch.
      memory.FillSolidRect(&local, LightenColor(highlight, same ? 0.85 : 0.7));
      memory.Draw3dRect(&local, highlight, highlight);
    } else {
      memory.FillSolidRect(&local, back);
      memory.FillSolidRect(&columnRect, column);
      memory.Draw3dRect(&columnRect, column, column);
    }
    // Centred in the row: for a height of 20 and a 16 x 15 icon area it runs from 1 to 20 across
    // and 0 to 19 down, a square of 19.
    const CRect box(1, (local.Height() - m_iconHeight - 4) / 2, m_iconWidth + 4,
                    (local.Height() + m_iconHeight + 4) / 2);
    // Drawn before the icon, which therefore lies on top of the mark. Whether it is checked comes
    // from the system's item state, but dot or tick from the flags in the record.
    if (item->itemState & ODS_CHECKED) {
      memory.FillSolidRect(&box, LightenColor(highlight, 0.85));
      memory.Draw3dRect(&box, highlight, highlight);
      DrawCheck(&memory, box, (record.flags & MFT_RADIOCHECK) != 0, GetSysColor(COLOR_MENUTEXT));
    }
    if (record.imageList && record.imageIndex >= 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(*record.imageList, &cx, &cy);
      // Uses the list's real icon size, which may differ from the column's: 16 wide in the box of
      // 19 starts at 1 + 3 / 2 = 2.
      const POINT at{box.left + (box.Width() - cx) / 2, (local.Height() - cy) / 2};
      if (disabled) {
        // ExtractIcon hands over a separate icon that has to be destroyed after drawing.
        HICON icon = record.imageList->ExtractIcon(record.imageIndex);
        DrawState(memory, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, at.x, at.y, cx, cy,
                  DST_ICON | DSS_DISABLED);
        DestroyIcon(icon);
      } else {
        record.imageList->Draw(&memory, record.imageIndex, at, ILD_TRANSPARENT);
      }
    }
    const COLORREF text = !disabled ? GetSysColor(COLOR_MENUTEXT)
                          : same    ? LightenColor(m_disabledColor, 0.55)
                                    : m_disabledColor;
    const RECT area{m_iconWidth + 9, 1, local.right, local.bottom - 1};
    DrawItemText(&memory, area, record, record.command == m_defaultItem && m_defaultItem != 0, text);
  }
  dc->BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);
  // `bitmap` is declared after `memory` and so destroyed before it; it must be out of the DC by
  // then.
  memory.SelectObject(oldBitmap);
}

// Paints straight onto the given DC in the item's own coordinates, so backgrounds must go down
// before the parts that lie on them.
void CIconMenu::Draw3D(CDC* dc, const DRAWITEMSTRUCT* item, const IconMenuItem& record) {
  const CRect r(item->rcItem);
  const COLORREF back = VersionCode() == 1 || VersionCode() == 3 ? FaceColor() : MenuColor();
  if (record.flags & MF_SEPARATOR) {
    dc->FillSolidRect(&r, back);
    RECT line{r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 2};
    DrawEdge(*dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  // Unlike in the flat look, a greyed item can be lit here; its text colour is chosen for that
  // case below.
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const bool disabled = (item->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
  const bool checked = (item->itemState & ODS_CHECKED) != 0;
  const CRect box(r.left, r.top, r.left + m_iconWidth + 4, r.bottom);
  CRect textArea(box.right, r.top, r.right, r.bottom);
  dc->FillSolidRect(&r, back);
  // The highlight covers the text area alone and leaves the icon box in the background colour.
  if (selected) dc->FillSolidRect(&textArea, GetSysColor(COLOR_HIGHLIGHT));
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), hilite = GetSysColor(COLOR_3DHILIGHT);
  // An icon takes precedence: the check mark is drawn only for items without one.
  if (record.imageList && record.imageIndex >= 0) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(*record.imageList, &cx, &cy);
    const int x = box.left + (box.Width() - cx) / 2, y = box.top + (box.Height() - cy) / 2;
    if (disabled) {
      HICON icon = record.imageList->ExtractIcon(record.imageIndex);
      DrawState(*dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, x, y, cx, cy,
                DST_ICON | DSS_DISABLED);
      DestroyIcon(icon);
    } else {
      record.imageList->Draw(dc, record.imageIndex, POINT{x, y}, ILD_TRANSPARENT);
    }
    // The lit item's icon box: sunken when checked, raised otherwise.
    if (selected) {
      if (checked)
        dc->Draw3dRect(&box, shadow, hilite);
      else
        dc->Draw3dRect(&box, hilite, shadow);
    }
  } else if (checked) {
    // A square of 15, centred in height: in a row of 20 it runs from 2 to 17. The tick from
    // DrawCheck is 7 x 7 and begins 4 in, which leaves 4 on every side.
    CRect mark(box.left + 1, box.top + (box.Height() - 15) / 2, box.left + 16,
               box.top + (box.Height() - 15) / 2 + 15);
    dc->FillSolidRect(&mark, selected ? back : GetSysColor(COLOR_3DLIGHT));
    dc->Draw3dRect(&mark, shadow, hilite);
    DrawCheck(dc, mark, (record.flags & MFT_RADIOCHECK) != 0, GetSysColor(COLOR_MENUTEXT));
  }
  // Moved in only after the highlight was filled, so the highlight still touches the icon box.
  // With 16-pixel icons the text starts at 16 + 4 + 5 = 25, as in the flat look.
  textArea.left += 5;
  const bool bold = record.command == m_defaultItem && m_defaultItem != 0;
  if (disabled) {
    if (!selected) {
      // The light copy, one pixel right and down, has to be drawn first, so that the grey text
      // over it looks engraved.
      CRect moved = textArea;
      moved.OffsetRect(1, 1);
      DrawItemText(dc, moved, record, bold, hilite);
      DrawItemText(dc, textArea, record, bold, m_disabledColor);
    } else {
      DrawItemText(dc, textArea, record, bold, back);
    }
  } else {
    DrawItemText(dc, textArea, record, bold,
                 selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_MENUTEXT));
  }
}
