// The icon menu: separators from command 0, a template loaded with its accelerators aligned
// (read from the drawn pixels), texts and inserts found in submenus, a submenu removed with its
// object, an image put on an item, the looks and their colours, the items' sizes, and the player
// list's menu as a user sees it in both looks (PNG written).
#include "widgets/icon_menu.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/popup_menu.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using In = platform::DisplayInput;

// The player list's menu, as the client registers it.
void RegisterPlayerMenu() {
  using platform::MenuCommand;
  using platform::MenuSeparator;
  platform::MenuTemplate t;
  t.id = 130;
  // The commands sit in one pop-up under the top level, so tests reach them through Popup(), which
  // takes submenu 0.
  t.items = {platform::MenuPopup(
      "popup",
      {MenuCommand(1900, "hello"), MenuSeparator(), MenuCommand(1901, "详细信息"), MenuSeparator(),
       MenuCommand(1902, "级别"), MenuCommand(1903, "积分"), MenuCommand(1904, "银子"), MenuSeparator(),
       MenuCommand(1906, "允许看牌"), MenuSeparator(), MenuCommand(1905, "呼叫玩家")})};
  platform::RegisterMenuTemplate(t);
}

void RegisterAcceleratorMenu() {
  using platform::MenuCommand;
  platform::MenuTemplate t;
  // Id and name are both set because LoadMenu is tried with each. The two accelerator texts differ
  // in length, and the nested pop-up at position 3 gives the searches by command a second level to
  // reach.
  t.id = 7300;
  t.name = "ACCELERATORS";
  t.items = {platform::MenuPopup(
      "文件", {MenuCommand(7002, "打开\tCtrl+O"), MenuCommand(7003, "另存为...\tCtrl+Shift+S"),
               platform::MenuSeparator(), platform::MenuPopup("更多", {MenuCommand(7001, "子项")})})};
  platform::RegisterMenuTemplate(t);
}

// Gives null when there is no submenu or it is not a CIconMenu, so callers check the result first.
CIconMenu* Popup(CIconMenu& menu) { return dynamic_cast<CIconMenu*>(menu.GetSubMenu(0)); }

// Draws one item of a menu into a white picture of w x h and gives it back.
platform::Surface DrawOne(CIconMenu& menu, int position, UINT state, int w = 260, int h = 24) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&dc, w, h);
  HGDIOBJ old = dc.SelectObject(&bitmap);
  dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
  MENUITEMINFO info;
  // The item data is the menu's pointer to its own record of the item. DrawItem gets it back
  // below, as it would from a real draw message.
  info.fMask = MIIM_DATA | MIIM_ID;
  GetMenuItemInfo(menu, static_cast<UINT>(position), TRUE, &info);
  DRAWITEMSTRUCT d;
  d.CtlType = ODT_MENU;
  d.itemID = info.wID;
  d.itemState = state;
  // For menus this field carries the menu handle, not a window.
  d.hwndItem = reinterpret_cast<HWND>(menu.m_hMenu);
  d.hDC = dc;
  d.rcItem = RECT{0, 0, w, h};
  d.itemData = info.dwItemData;
  menu.DrawItem(&d);
  // The picture is taken out before returning, since the bitmap and its DC end with this function.
  platform::Surface out = static_cast<HBITMAP>(bitmap)->surface;
  // The bitmap is destroyed before the DC, so it must no longer be selected by then.
  dc.SelectObject(old);
  return out;
}

// All three colour channels must be below 0x60; alpha is ignored. 0x202020 counts as ink, a mid
// grey such as 0x808080 does not.
bool Dark(std::uint32_t p) {
  return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
}

// The first column of the last run of dark columns that follows a gap of at least 4 empty ones:
// where the accelerator text begins.
int AcceleratorStart(const platform::Surface& s) {
  std::vector<bool> ink(static_cast<size_t>(s.Width()));
  for (int x = 0; x < s.Width(); ++x)
    for (int y = 0; y < s.Height(); ++y)
      ink[static_cast<size_t>(x)] = ink[static_cast<size_t>(x)] || Dark(s.Pixel(x, y));
  int start = -1, gap = 0;
  bool seen = false;
  for (int x = 0; x < s.Width(); ++x) {
    if (ink[static_cast<size_t>(x)]) {
      // The seen flag keeps the left margin from counting as a gap. Each later wide gap overwrites
      // start, so the last one wins: ink in columns 30-50 and 61-80 gives 61.
      if (seen && gap >= 4) start = x;
      seen = true;
      gap = 0;
    } else {
      ++gap;
    }
  }
  // Stays -1 when no gap is wide enough, as with a text that has no accelerator.
  return start;
}

class IconMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlayerMenu();
    RegisterAcceleratorMenu();
  }
  // The look is static and shared by all menus, so a test that sets it would otherwise change the
  // ones after it.
  void TearDown() override { CIconMenu::ResetSystemLook(); }
};

TEST_F(IconMenuTest, CommandZeroMakesASeparatorKeepingOnlyByPosition) {
  CIconMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  EXPECT_TRUE(menu.AppendMenu(MF_CHECKED | MF_BYPOSITION, 0, "x"));
  ASSERT_EQ(menu.Items().size(), 1u);
  // The checked flag is dropped for a separator and MF_BYPOSITION stays in the record, though the
  // menu's own state on the next line does not report it.
  EXPECT_EQ(menu.Items()[0]->flags, MF_SEPARATOR | MF_OWNERDRAW | MF_BYPOSITION);
  EXPECT_EQ(menu.GetMenuState(0, MF_BYPOSITION), MF_SEPARATOR | MF_OWNERDRAW);
  EXPECT_TRUE(menu.AppendMenu(MF_STRING | MF_GRAYED, 5, "五", 3));  // an icon source is not used
  EXPECT_EQ(menu.Items()[1]->flags, MF_GRAYED | MF_OWNERDRAW);
  EXPECT_EQ(menu.Items()[1]->imageIndex, -1);
  EXPECT_EQ(menu.Items()[1]->text, u"五");
}

TEST_F(IconMenuTest, ALoadedPopupHasItsAcceleratorsAlignedAndItsSubmenuSearched) {
  CIconMenu menu;
  ASSERT_TRUE(menu.LoadMenu(7300));
  CIconMenu* file = Popup(menu);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->GetMenuItemCount(), 4);
  // The column is read from the drawn picture, so the check covers what is painted and not only
  // what is stored.
  const int first = AcceleratorStart(DrawOne(*file, 0, 0));
  const int second = AcceleratorStart(DrawOne(*file, 1, 0));
  EXPECT_GT(first, file->IconWidth() + 9);
  EXPECT_EQ(first, second);
  // The stored text no longer has the tab that parted it from its accelerator in the template.
  EXPECT_EQ(file->Items()[0]->text.find(u'\t'), std::u16string::npos);
  // Texts and inserts by command reach the submenu; an unknown command changes nothing.
  CIconMenu* more = dynamic_cast<CIconMenu*>(file->GetSubMenu(3));
  ASSERT_NE(more, nullptr);
  // The search starts at the top menu and goes down two levels, to the pop-up and then the one
  // nested in it.
  EXPECT_TRUE(menu.SetMenuText(7001, "新的子项", MF_BYCOMMAND));
  EXPECT_EQ(more->Items()[0]->text, u"新的子项");
  EXPECT_FALSE(menu.SetMenuText(4242, "没有", MF_BYCOMMAND));
  // The new item goes in front of 7001 in the submenu that holds it, not into the menu the call
  // was made on.
  EXPECT_TRUE(menu.InsertMenu(7001, MF_BYCOMMAND, 7005, "之前"));
  ASSERT_EQ(more->Items().size(), 2u);
  EXPECT_EQ(more->Items()[0]->text, u"之前");
  EXPECT_EQ(more->GetMenuItemID(0), 7005u);
  EXPECT_FALSE(menu.InsertMenu(4242, MF_BYCOMMAND, 7006, "无处"));
  EXPECT_EQ(more->Items().size(), 2u);
  // By name too.
  CIconMenu named;
  EXPECT_TRUE(named.LoadMenu("ACCELERATORS"));
  EXPECT_FALSE(named.LoadMenu("NOTHERE"));
}

TEST_F(IconMenuTest, RemovingASubmenuByPositionTakesItsItemsHandleAndObject) {
  CIconMenu menu;
  ASSERT_TRUE(menu.LoadMenu(7300));
  CIconMenu* file = Popup(menu);
  HMENU sub = ::GetSubMenu(*file, 3);
  ASSERT_NE(sub, nullptr);
  // A reference to the live list, so the later searches see what each removal did to it.
  const auto& popups = CIconMenu::PopupList();
  EXPECT_NE(std::find(popups.begin(), popups.end(), sub), popups.end());
  EXPECT_TRUE(file->RemoveMenu(3, MF_BYPOSITION));
  EXPECT_EQ(file->GetMenuItemCount(), 3);
  // The item records must stay in step with the real menu's items, as positions are used for both.
  EXPECT_EQ(file->Items().size(), 3u);
  EXPECT_TRUE(file->Submenus().empty());
  EXPECT_EQ(std::find(popups.begin(), popups.end(), sub), popups.end());
  EXPECT_FALSE(IsMenu(sub));  // its object went, and its menu with it
  // A separator by position takes the record at that position.
  EXPECT_TRUE(file->RemoveMenu(2, MF_BYPOSITION));
  EXPECT_EQ(file->Items().size(), 2u);
  // By command the item is found and removed where it is.
  EXPECT_TRUE(file->RemoveMenu(7002, MF_BYCOMMAND));
  EXPECT_EQ(file->Items().size(), 1u);
  EXPECT_EQ(file->Items()[0]->command, 7003u);
  // The whole menu goes with its object: its pop-ups leave the list.
  HMENU top = menu.m_hMenu;
  // Both handles are read before DestroyMenu; file belongs to menu and must not be used after it.
  HMENU filePopup = file->m_hMenu;
  menu.DestroyMenu();
  EXPECT_FALSE(IsMenu(top));
  EXPECT_EQ(std::find(popups.begin(), popups.end(), filePopup), popups.end());
}

TEST_F(IconMenuTest, AnImagePutOnAnItemByCommandAndNoneForAnUnknownCommand) {
  CIconMenu menu;
  ASSERT_TRUE(menu.LoadMenu(130));
  CIconMenu* popup = Popup(menu);
  ASSERT_NE(popup, nullptr);
  CImageList images;
  images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  platform::Surface face(16, 16);
  face.Fill(0xFFE08030u);
  HICON icon = platform::CreateIconFromSurface(face);
  images.Add(icon);
  // The image list keeps its own copy, so the icon can go at once.
  DestroyIcon(icon);
  // A null text leaves the item's text as it was; only the image is set.
  EXPECT_TRUE(menu.ModifyODMenu(nullptr, 1900, &images, 0));
  const IconMenuItem& hello = *popup->Items()[0];
  EXPECT_EQ(hello.text, u"hello");
  ASSERT_NE(hello.imageList, nullptr);
  EXPECT_EQ(hello.imageList->GetImageCount(), 1);
  EXPECT_EQ(hello.imageIndex, 0);
  EXPECT_EQ(hello.imageSource, 0);
  // Both levels are counted, so an item added to either by the failed call would show.
  const size_t before = popup->Items().size() + menu.Items().size();
  EXPECT_FALSE(menu.ModifyODMenu("x", 4242, &images, 0));
  EXPECT_EQ(popup->Items().size() + menu.Items().size(), before);
  // Without an image list the icon goes.
  EXPECT_TRUE(menu.ModifyODMenu("张三", 1900, nullptr, 0));
  EXPECT_EQ(popup->Items()[0]->imageIndex, -1);
  EXPECT_EQ(popup->Items()[0]->text, u"张三");
}

TEST_F(IconMenuTest, TheLookFollowsTheSystemColoursAndColoursLighten) {
  struct Case {
    const char* name;
    COLORREF face, menu;
    bool palette, flat;
  } const cases[] = {
      {"menu colour equal to the face", RGB(240, 240, 240), RGB(240, 240, 240), false, false},
      {"menu colour different", RGB(240, 240, 240), RGB(255, 255, 255), false, true},
      {"a palette display", RGB(240, 240, 240), RGB(255, 255, 255), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Flat needs a menu colour that differs from the face colour and a display without a palette.
    CIconMenu::SetSystemLook(c.face, c.menu, c.palette);
    EXPECT_EQ(CIconMenu::UsesFlatLook(nullptr), c.flat);
  }
  CIconMenu::ResetSystemLook();
  EXPECT_TRUE(CIconMenu::UsesFlatLook(nullptr));  // the light theme's menus are flat
  // Each channel moves the given share of its way to 255, and the fraction is dropped: 0 + 255 *
  // 0.35 = 89.25 gives 89.
  EXPECT_EQ(CIconMenu::LightenColor(RGB(0, 0, 0), 0.35), RGB(89, 89, 89));
  // 200 + 55 * 0.7 = 238.5 gives 238, 100 + 155 * 0.7 = 208.5 gives 208, and 178.5 gives 178.
  EXPECT_EQ(CIconMenu::LightenColor(RGB(200, 100, 0), 0.7), RGB(238, 208, 178));
}

TEST_F(IconMenuTest, ItemsMeasureFromTheMenuHeightTheIconAndTheText) {
  CIconMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 1, "详细信息");
  menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
  MEASUREITEMSTRUCT item;
  item.CtlType = ODT_MENU;
  item.itemData = reinterpret_cast<ULONG_PTR>(menu.Items()[0].get());
  menu.MeasureItem(&item);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  NONCLIENTMETRICS metrics;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  CFont font;
  // The expected width must be measured in the system's menu font, because another font would give
  // another text extent.
  font.CreateFontIndirect(&metrics.lfMenuFont);
  dc.SelectObject(&font);
  EXPECT_EQ(static_cast<int>(item.itemWidth), dc.GetTextExtent("详细信息").cx + 2 * 16 + 1);
  EXPECT_EQ(static_cast<int>(item.itemHeight), std::max(GetSystemMetrics(SM_CYMENU), 15 + 4));
  // The font is destroyed before the DC, so a stock font takes its place first.
  dc.SelectObject(GetStockObject(SYSTEM_FONT));
  item.itemData = reinterpret_cast<ULONG_PTR>(menu.Items()[1].get());
  menu.MeasureItem(&item);
  EXPECT_EQ(item.itemWidth, 0u);
  // A separator asks for no width and half the menu height, rounded down: 19 would give 9.
  EXPECT_EQ(static_cast<int>(item.itemHeight), GetSystemMetrics(SM_CYMENU) / 2);
}

// --- The player list's menu as a user sees it --------------------------------------------------

constexpr UINT kStep = WM_USER + 41;

// Runs the test's steps from inside the menu's modal loop, one for each kStep message, because
// TrackPopupMenu does not return while the menu is open.
class Pane : public CWnd {
 public:
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  BOOL OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != kStep) return FALSE;
    // The index moves on before the step runs, so a step that handles messages itself is not run
    // twice.
    if (next < steps.size()) steps[next++]();
    // The next step is posted, not called, so that the menu's loop can handle the input the last
    // one injected.
    if (next < steps.size()) PostMessage(kStep);
    *result = 0;
    return TRUE;
  }
};

HICON MakeAvatar() {
  platform::Surface s(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int dx = x - 16, dy = y - 16;
      // A disc of radius 15 around (16, 16): (16, 1) is just in with 225, (16, 0) is out with 256.
      // Green runs from 150 up to at most 212, so it never spills into the red byte.
      if (dx * dx + dy * dy <= 15 * 15)
        s.SetPixel(x, y, 0xFF000000u | (240u << 16) | ((150u + y * 2) << 8) | 60u);
    }
  // k % 2 and k / 2 walk a 2 x 2 block, drawn once for each eye.
  for (int k = 0; k < 4; ++k) {
    s.SetPixel(10 + k % 2, 11 + k / 2, 0xFF202020u);
    s.SetPixel(20 + k % 2, 11 + k / 2, 0xFF202020u);
  }
  // The middle columns, 14 to 18, lie one row lower, which bends the line into a smile.
  for (int x = 11; x <= 21; ++x) s.SetPixel(x, 22 + (x > 13 && x < 19 ? 1 : 0), 0xFF202020u);
  return platform::CreateIconFromSurface(s);
}

// Draws in whatever look is set at the time, so the caller chooses it first.
void ShowPlayerMenu(const char* picture) {
  Pane pane;
  ASSERT_TRUE(pane.CreateEx(0, nullptr, "players", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0));
  CIconMenu menu;
  ASSERT_TRUE(menu.LoadMenu(130));
  CIconMenu* popup = Popup(menu);
  // As the player list fills it: the label with the avatar, the values, a greyed call, the
  // permission checked, the details the default.
  CImageList avatars, small;
  avatars.Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 1);
  HICON avatar = MakeAvatar();
  avatars.Add(avatar);
  DestroyIcon(avatar);
  small.Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1);
  // The avatar passes from the 32 x 32 list to the 16 x 16 one as an icon, which is again the
  // caller's to destroy.
  HICON extracted = avatars.ExtractIcon(0);
  small.Add(extracted);
  DestroyIcon(extracted);
  popup->ModifyODMenu("张三[小张]", 1900, &small, 0);
  popup->SetMenuText(1902, "级别：雀圣", MF_BYCOMMAND);
  popup->SetMenuText(1903, "积分：1280分", MF_BYCOMMAND);
  popup->SetMenuText(1904, "银子：5600两", MF_BYCOMMAND);
  popup->SetMenuText(1906, "允许李四看牌", MF_BYCOMMAND);
  popup->CheckMenuItem(1906, MF_CHECKED);
  popup->EnableMenuItem(1905, MF_GRAYED);
  popup->SetDefaultItem(1901);
  // The steps capture by reference; that holds because they run while TrackPopupMenu keeps this
  // function on the stack.
  pane.steps = {[&] {
                  HWND w = platform::GetPopupMenuWindow(0);
                  ASSERT_NE(w, nullptr);
                  // 2 pixels above the first item, 19 for it, 9 for the separator and 9 more: y =
                  // 39 falls in the third row, which covers 30 to 48.
                  ASSERT_TRUE(platform::InjectInput(w, In::MouseMove(60, 2 + 19 + 9 + 9)));  // 详细信息
                },
                [&] {
                  HWND w = platform::GetPopupMenuWindow(0);
                  // Paints the highlight now, since the picture would otherwise be taken before
                  // the pending repaint.
                  UpdateWindow(w);
                  EXPECT_TRUE(widgets_test::SavePicture(w, picture));
                  ASSERT_TRUE(platform::InjectInput(w, In::KeyDown(VK_ESCAPE)));
                }};
  // Posted before the menu opens, as the next line blocks; the menu's own loop delivers it.
  pane.PostMessage(kStep);
  // With TPM_RETURNCMD the result is the chosen command, and 0 means that Escape closed the menu
  // without one.
  EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 40, 40, &pane), 0);
  pane.DestroyWindow();
}

TEST_F(IconMenuTest, ThePlayerMenuInTheFlatLook) { ShowPlayerMenu("icon_menu_flat.png"); }

TEST_F(IconMenuTest, ThePlayerMenuInThe3DLook) {
  // Equal colours and no palette select the 3D look; TearDown undoes it.
  CIconMenu::SetSystemLook(GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DFACE), false);
  ShowPlayerMenu("icon_menu_3d.png");
}

}  // namespace
