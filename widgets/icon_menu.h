// The owner-drawn menu of the player list and the skins: every item is drawn by the menu itself
// with a small icon column, the text kept here in UTF-16, the default item bold, checks and greyed
// items, in a flat look (a light icon column, a framed tinted selection) where the menu colour
// differs from the 3-D face colour and a 3-D look (raised and sunken icon frames) where they are
// equal or the display has a palette. Items come from a menu template (each pop-up its own
// CIconMenu, accelerator texts aligned) or one by one; icons from a caller's image list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/image_list.h"
#include "platform/window/menu.h"

// One item as the menu keeps it; the system item's data word points at it.
struct IconMenuItem {
  std::u16string text;                    // "\t" separates the accelerator text
  int imageIndex = -1;                    // the icon's index in the image source, -1 none
  int imageSource = -1;                   // where the icon came from (0: the item's own image list), -1 none
  UINT flags = 0;                         // the flags the item was added with
  UINT_PTR command = 0;                   // the command, or a pop-up's handle
  std::unique_ptr<CImageList> imageList;  // the item's own one-icon list, or none
};

class CIconMenu : public CMenu {
 public:
  CIconMenu();
  ~CIconMenu() override;

  // The pop-ups every icon menu of the process made (their handles).
  static const std::vector<HMENU>& PopupList();
  // The system's version code: 3, a new shell (an NT-family system).
  static int VersionCode() { return 3; }
  // c + (255 - c) x factor on each channel, truncated, for 0 < factor <= 1.
  static COLORREF LightenColor(COLORREF color, double factor);
  // What the looks read from the system, for tests: the 3-D face and menu colours and whether
  // the display has a palette; Reset goes back to the system's answers.
  static void SetSystemLook(COLORREF face, COLORREF menu, bool palette);
  static void ResetSystemLook();
  // Which look DrawItem uses now.
  static bool UsesFlatLook(HDC dc);

  // From the template of that id or name; FALSE when there is none.
  BOOL LoadMenu(UINT id) override;
  virtual BOOL LoadMenu(const char* name);
  BOOL DestroyMenu() override;

  // Adds an owner-drawn item (UTF-8 text); command 0 makes a separator whatever the flags,
  // keeping MF_BYPOSITION. Every icon source is treated as -1: the program has no toolbar
  // resources and every caller passes -1.
  BOOL AppendMenu(UINT flags, UINT_PTR command = 0, const char* text = nullptr, int iconSource = -1);
  // By position (-1: the end), or before the item of a command in this menu or its submenus
  // (FALSE when none has it).
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR command = 0, const char* text = nullptr,
                  int iconSource = -1);
  // Gives every item of the command (here and in submenus) the text (null keeps it) and a copy of
  // the image at `index` of `images` (null: no icon). FALSE, with nothing kept, when no item has
  // the command.
  BOOL ModifyODMenu(const char* text, UINT command, CImageList* images, int index);
  // The text of the item at a position (MF_BYPOSITION) or of a command (searched in submenus).
  BOOL SetMenuText(UINT item, const char* text, UINT flags);
  BOOL RemoveMenu(UINT item, UINT flags);
  CMenu* GetSubMenu(int position) const;
  void SetDefaultItem(UINT command);
  UINT GetDefaultItem() const { return m_defaultItem; }

  void MeasureItem(MEASUREITEMSTRUCT* item) override;
  void DrawItem(DRAWITEMSTRUCT* item) override;

  const std::vector<std::unique_ptr<IconMenuItem>>& Items() const { return m_items; }
  const std::vector<HMENU>& Submenus() const { return m_submenus; }
  int IconWidth() const { return m_iconWidth; }
  int IconHeight() const { return m_iconHeight; }

 private:
  BOOL AddItem(UINT position, bool insert, UINT flags, UINT_PTR command, const std::u16string& text);
  // The icon menu, this one or one below it, holding an item of the command, with its position.
  CIconMenu* FindCommand(UINT command, int* position);
  void WalkTemplate(const std::vector<platform::MenuTemplateItem>& items);
  void AlignAccelerators();
  void Clear();
  void DrawFlat(CDC* dc, const DRAWITEMSTRUCT* item, const IconMenuItem& record);
  void Draw3D(CDC* dc, const DRAWITEMSTRUCT* item, const IconMenuItem& record);
  void DrawCheck(CDC* dc, const RECT& box, bool radio, COLORREF color);
  void DrawItemText(CDC* dc, const RECT& area, const IconMenuItem& record, bool bold, COLORREF color);

  std::vector<std::unique_ptr<IconMenuItem>> m_items;
  std::vector<HMENU> m_submenus;
  std::vector<std::unique_ptr<CIconMenu>> m_ownedPopups;  // the pop-up objects this menu made
  int m_iconWidth = 16;
  int m_iconHeight = 15;
  // The transparent colour of toolbar icon bitmaps and the switch that prefers it to the 3-D face
  // colour: kept for icon sources, which no caller gives (every one passes -1), so unread.
  COLORREF m_bitmapBackground = RGB(192, 192, 192);
  [[maybe_unused]] BOOL m_useBitmapBackground = FALSE;
  // Check-mark images: none and no bitmap ids, as the menu draws its marks itself; kept unread.
  [[maybe_unused]] CImageList* m_checkMarks = nullptr;
  [[maybe_unused]] int m_checkMarkOn = -1, m_checkMarkOff = -1;
  UINT m_defaultItem = 0;
  COLORREF m_disabledColor = RGB(128, 128, 128);
};
