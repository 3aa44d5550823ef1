// The client's menus: the player list's and the skins' templates as the panes load them.
#include "client/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/menu.h"

namespace {

// Loads the player and skin menu templates by resource id after registering them and reads their
// items back through the menu calls, so a changed id, label, order or separator fails here.
TEST(ClientMenus, ThePlayerMenuAndTheSkinMenuLoadWithTheirItems) {
  RegisterClientMenus();
  HMENU bar = LoadMenu(nullptr, reinterpret_cast<const char*>(static_cast<std::uintptr_t>(IDR_PLAYER_MENU)));
  ASSERT_NE(bar, nullptr);
  HMENU popup = GetSubMenu(bar, 0);
  std::vector<std::string> items;
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    const UINT id = GetMenuItemID(popup, i);
    // Items are asked for by position because a separator has no command id to find it by. It
    // becomes "-", any other item its id and label, as in "1900 hello".
    items.push_back((GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)
                        ? "-"
                        : std::to_string(id) + " " +
                              GetMenuString(popup, static_cast<UINT>(i), MF_BYPOSITION));
  }
  EXPECT_EQ(items,
            (std::vector<std::string>{"1900 hello", "-", "1901 详细信息", "-", "1902 级别", "1903 积分",
                                      "1904 银子", "-", "1906 允许看牌", "-", "1905 呼叫玩家"}));
  DestroyMenu(bar);
  bar = LoadMenu(nullptr, reinterpret_cast<const char*>(static_cast<std::uintptr_t>(IDR_SKIN_MENU)));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetMenuString(GetSubMenu(bar, 0), 32781, MF_BYCOMMAND), "更多皮肤...");
  DestroyMenu(bar);
}

}  // namespace
