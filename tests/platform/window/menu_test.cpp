// Menus: items added, inserted (by position, by command into a submenu), changed and removed;
// marks and the default item with their previous states; templates loaded by id and by name;
// handles that no longer exist; the test hook answering a tracked menu; CMenu's objects.
#include "platform/window/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Reads a menu back by position, one string per item, so that a single comparison checks content
// and order together. A separator shows as "-". For a destroyed menu the count is -1, so the loop
// never runs and the result is empty.
std::vector<std::string> Texts(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    out.push_back((state & MF_SEPARATOR) ? "-" : GetMenuString(menu, static_cast<UINT>(i), MF_BYPOSITION));
  }
  return out;
}

// Registers a bar with one popup of four items: command 7002, a separator, a nested popup holding
// 7001, and 7003 greyed. It carries both an id and a name, so either way of loading finds it. More
// than one test calls this, each before it loads the menu.
void RegisterTestMenu() {
  platform::MenuTemplate t;
  t.id = 7100;
  t.name = "TESTMENU";
  using platform::MenuCommand;
  t.items = {platform::MenuPopup("文件", {MenuCommand(7002, "打开\tCtrl+O"), platform::MenuSeparator(),
                                          platform::MenuPopup("更多", {MenuCommand(7001, "子项")}),
                                          MenuCommand(7003, "退出", MF_GRAYED)})};
  platform::RegisterMenuTemplate(t);
}

TEST(Menu, ItemsAreAddedInsertedChangedAndRemoved) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(menu, MF_STRING, 10, "甲"));
  ASSERT_TRUE(AppendMenu(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "子菜单"));
  ASSERT_TRUE(AppendMenu(sub, MF_STRING, 20, "乙"));
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"甲", "-", "子菜单"}));
  EXPECT_EQ(GetMenuItemID(menu, 0), 10u);
  // An item that opens a submenu has no command id to report, hence -1; a plain item in turn has
  // no submenu.
  EXPECT_EQ(GetMenuItemID(menu, 2), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(menu, 2), sub);
  EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
  EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_POPUP);
  // By command the search goes into submenus; an insert lands in the menu that holds it.
  EXPECT_TRUE(InsertMenu(menu, 20, MF_BYCOMMAND, 21, "丙"));
  // The call named the outer menu, but command 20 lives in sub, so 21 went in just before it
  // there.
  EXPECT_EQ(Texts(sub), (std::vector<std::string>{"丙", "乙"}));
  EXPECT_FALSE(InsertMenu(menu, 999, MF_BYCOMMAND, 22, "丁"));
  EXPECT_TRUE(InsertMenu(menu, 0, MF_BYPOSITION, 11, "零"));
  // Position -1 means the end, so this insert acts as an append.
  EXPECT_TRUE(InsertMenu(menu, static_cast<UINT>(-1), MF_BYPOSITION, 12, "末"));
  EXPECT_EQ(Texts(menu), (std::vector<std::string>{"零", "甲", "-", "子菜单", "末"}));
  // Owner-drawn items carry a data word instead of a text.
  int record = 0;
  EXPECT_TRUE(ModifyMenu(menu, 10, MF_BYCOMMAND | MF_OWNERDRAW, 10, reinterpret_cast<const char*>(&record)));
  MENUITEMINFO info;
  // The mask picks which fields are filled in, so it must be set before the call.
  info.fMask = MIIM_DATA | MIIM_FTYPE | MIIM_ID;
  // TRUE makes the 1 a position: the insert at 0 pushed command 10 from position 0 to 1.
  ASSERT_TRUE(GetMenuItemInfo(menu, 1, TRUE, &info));
  EXPECT_EQ(info.dwItemData, reinterpret_cast<ULONG_PTR>(&record));
  EXPECT_EQ(info.fType, MF_OWNERDRAW);
  EXPECT_EQ(info.wID, 10u);
  // Id and data word must both match, and the search enters submenus. Command 21 has no data, so 0
  // finds it in sub; command 10 now carries the address of record, so 0 finds nothing.
  EXPECT_EQ(platform::FindMenuOfItem(menu, 21, 0), sub);
  EXPECT_EQ(platform::FindMenuOfItem(menu, 10, reinterpret_cast<ULONG_PTR>(&record)), menu);
  EXPECT_EQ(platform::FindMenuOfItem(menu, 10, 0), nullptr);
  // Remove leaves a submenu to the caller; delete destroys it.
  EXPECT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub));
  // The removal left four items, so this one lands at position 4, which the delete below names.
  EXPECT_TRUE(AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "again"));
  EXPECT_TRUE(DeleteMenu(menu, 4, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_FALSE(RemoveMenu(menu, 99, MF_BYPOSITION));
  // No menu lies in itself, nor below itself.
  HMENU inner = CreatePopupMenu();
  EXPECT_TRUE(AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "inner"));
  EXPECT_FALSE(AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "self"));
  EXPECT_FALSE(AppendMenu(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "loop"));
  EXPECT_FALSE(InsertMenu(inner, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "loop"));
  // Made while the first menu still exists, so its handle cannot be equal to the stale one used
  // below.
  HMENU other = CreatePopupMenu();
  EXPECT_TRUE(DestroyMenu(menu));  // with inner
  EXPECT_FALSE(IsMenu(inner));
  // From here the handle is stale: each call must fail cleanly, whether it is the menu acted on or
  // the submenu to be attached.
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_FALSE(AppendMenu(menu, MF_STRING, 1, "x"));
  EXPECT_FALSE(AppendMenu(other, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "gone"));
  DestroyMenu(other);
}

TEST(Menu, MarksAnswerTheirPreviousStateAndOneItemIsTheDefault) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 1, "a");
  AppendMenu(menu, MF_STRING | MF_GRAYED, 2, "b");
  EXPECT_EQ(CheckMenuItem(menu, 1, MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(menu, 1, MF_UNCHECKED), MF_CHECKED);
  // An unknown command gives -1, which differs from MF_UNCHECKED, the answer for an item that
  // exists without a mark.
  EXPECT_EQ(CheckMenuItem(menu, 9, MF_CHECKED), static_cast<DWORD>(-1));
  EXPECT_EQ(EnableMenuItem(menu, 2, MF_ENABLED), MF_GRAYED);
  // With MF_BYPOSITION the 0 is the first item, which is command 1; the next line confirms that by
  // asking for the command.
  EXPECT_EQ(EnableMenuItem(menu, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
  EXPECT_TRUE(GetMenuState(menu, 1, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(-1));
  EXPECT_TRUE(SetMenuDefaultItem(menu, 2, FALSE));
  // Moving the default to command 1 must take it away from command 2, as the last check of this
  // test shows.
  EXPECT_TRUE(SetMenuDefaultItem(menu, 1, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 1u);
  // TRUE asks for the position instead of the id: command 1 sits at position 0.
  EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 0u);
  EXPECT_FALSE(GetMenuState(menu, 2, MF_BYCOMMAND) & MF_DEFAULT);
  DestroyMenu(menu);
}

TEST(Menu, TemplatesLoadByIdAndByName) {
  RegisterTestMenu();
  // The id travels in the pointer value itself, so no text is read through it.
  HMENU bar = LoadMenu(nullptr, reinterpret_cast<const char*>(7100));
  ASSERT_NE(bar, nullptr);
  HMENU popup = GetSubMenu(bar, 0);
  EXPECT_EQ(Texts(popup), (std::vector<std::string>{"打开\tCtrl+O", "-", "更多", "退出"}));
  EXPECT_TRUE(GetMenuState(popup, 7003, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(Texts(GetSubMenu(popup, 2)), std::vector<std::string>{"子项"});
  DestroyMenu(bar);
  HMENU named = LoadMenu(nullptr, "TESTMENU");
  EXPECT_NE(named, nullptr);
  DestroyMenu(named);
  EXPECT_EQ(LoadMenu(nullptr, "NOSUCHMENU"), nullptr);
  EXPECT_EQ(LoadMenu(nullptr, reinterpret_cast<const char*>(7199)), nullptr);
}

// Records the low word of wParam, the command id, for every command that reaches it, and returns
// TRUE to report it handled.
class Owner : public CWnd {
 public:
  std::vector<UINT> commands;
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

// PeekMessage does not wait, so this returns as soon as the queue is empty.
void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

TEST(Menu, TheHookAnswersTrackedMenusAndTheCommandReachesTheOwner) {
  RegisterTestMenu();
  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(7100));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  popup->SetDefaultItem(7002);
  std::vector<platform::TrackedMenu> seen;
  // The hook stands in for the user's choice and stays set until it is replaced. It holds seen by
  // reference, so it must not be called once this test has ended.
  platform::SetPopupMenuHook([&](const platform::TrackedMenu& m) {
    seen.push_back(m);
    // The tracked menu is known only while tracking runs; after the call it is null again.
    EXPECT_EQ(platform::GetTrackedMenu(), m.menu);
    return 7001u;
  });
  // With TPM_RETURNCMD the chosen id is the result, here one from the nested popup.
  EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 30, 40, &owner), 7001);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].at.x, 30);
  EXPECT_EQ(seen[0].owner, owner.m_hWnd);
  ASSERT_EQ(seen[0].items.size(), 4u);
  EXPECT_EQ(seen[0].items[0].text, "打开\tCtrl+O");
  EXPECT_TRUE(seen[0].items[0].isDefault);
  EXPECT_TRUE(seen[0].items[1].flags & MF_SEPARATOR);
  EXPECT_EQ(seen[0].items[2].items[0].text, "子项");
  EXPECT_TRUE(seen[0].items[3].flags & MF_GRAYED);
  EXPECT_EQ(platform::GetTrackedMenu(), nullptr);
  // Without TPM_RETURNCMD the owner is told.
  EXPECT_TRUE(popup->TrackPopupMenu(TPM_RIGHTBUTTON, 30, 40, &owner));
  Pump();
  // Exactly one entry: the earlier call with TPM_RETURNCMD left no command for the owner.
  EXPECT_EQ(owner.commands, std::vector<UINT>{7001});
  // An answer of 0 means nothing was chosen.
  platform::SetPopupMenuHook([](const platform::TrackedMenu&) { return 0u; });
  EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0);
  // The hook outlives the test's locals unless it is cleared.
  platform::SetPopupMenuHook(nullptr);
  owner.DestroyWindow();
}

TEST(Menu, ObjectsFollowTheirMenus) {
  CMenu outer;
  ASSERT_TRUE(outer.CreatePopupMenu());
  // Held by pointer so that the object can be destroyed at a chosen moment, after its menu is
  // already gone.
  auto inner = std::make_unique<CMenu>();
  ASSERT_TRUE(inner->CreatePopupMenu());
  outer.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(inner->m_hMenu), "inner");
  EXPECT_EQ(CMenu::FromHandlePermanent(inner->m_hMenu), inner.get());
  // The lookup answers with the object that already holds the handle, not a new temporary one.
  EXPECT_EQ(outer.GetSubMenu(0), inner.get());
  HMENU spare = CreatePopupMenu();
  EXPECT_FALSE(inner->Attach(spare));  // already holds one
  // The refused Attach did not take the menu over, so it is still destroyed here.
  DestroyMenu(spare);
  // The outer menu takes its submenu with it; the object lets go of the handle.
  HMENU innerHandle = inner->m_hMenu;
  EXPECT_TRUE(outer.DestroyMenu());
  EXPECT_EQ(inner->m_hMenu, nullptr);
  EXPECT_EQ(CMenu::FromHandlePermanent(innerHandle), nullptr);
  inner.reset();
  // A temporary object for a menu nobody holds, never destroying it.
  HMENU loose = CreatePopupMenu();
  CMenu* temporary = CMenu::FromHandle(loose);
  ASSERT_NE(temporary, nullptr);
  // Making the temporary object did not enter it as the permanent one.
  EXPECT_EQ(CMenu::FromHandlePermanent(loose), nullptr);
  EXPECT_TRUE(DestroyMenu(loose));
  // Once the menu is destroyed, the earlier temporary object is no longer handed out for its
  // handle.
  EXPECT_EQ(CMenu::FromHandle(loose), nullptr);
}

}  // namespace
