// The skinned button: colours and their result codes, icons (ownership, the grey copy, a handle
// that cannot be read), the pixels of its states on the memory display (PNG written), and its
// messages: default-button codes, check state, double clicks, hover, focus on disabling, system
// colour changes and the tooltip.
#include "widgets/skin_button.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "platform/base/clock.h"
#include "platform/resources/resources.h"
#include "tests/image/image_bytes.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using widgets_test::PixelAt;
using widgets_test::Pump;
using widgets_test::Px;
using In = platform::DisplayInput;

constexpr COLORREF kIconColor = RGB(100, 150, 200);
constexpr COLORREF kTextIn = RGB(200, 0, 0), kTextOut = RGB(0, 0, 200);
constexpr COLORREF kIdleBack = RGB(255, 255, 255), kOverBack = RGB(255, 230, 160),
                   kFocusBack = RGB(220, 240, 255);

// A size x size icon of one colour with a black dot at (2, 2) and a transparent corner (0, 0).
HICON MakeIcon(int size = 16, COLORREF color = kIconColor) {
  platform::Surface s(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) s.SetPixel(x, y, platform::ColorToPixel(color));
  s.SetPixel(2, 2, 0xFF000000u);
  s.SetPixel(0, 0, 0u);
  return platform::CreateIconFromSurface(s);
}

bool IconExists(HICON icon) {
  ICONINFO info;
  if (!GetIconInfo(icon, &info)) return false;
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return true;
}

// The bounding box of the pixels of one colour inside the window's client area (empty: none).
CRect BoxOf(HWND hwnd, std::uint32_t pixel) {
  CRect client, box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  GetClientRect(hwnd, &client);
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x)
      if (PixelAt(hwnd, x, y) == pixel) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box.left == INT_MAX ? CRect() : box;
}

// The bounding box of dark pixels (text drawn in black) inside the window's client area, right of
// fromX.
CRect TextBox(HWND hwnd, int fromX) {
  CRect client, box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  GetClientRect(hwnd, &client);
  for (int y = 0; y < client.bottom; ++y)
    for (int x = fromX; x < client.right; ++x) {
      const std::uint32_t p = PixelAt(hwnd, x, y);
      if (((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    }
  return box.left == INT_MAX ? CRect() : box;
}

// The parent: a framework window, so notifications reach the buttons' objects; it counts clicks.
class Host : public CWnd {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    if (HIWORD(wParam) == BN_CLICKED) m_clicks.push_back(LOWORD(wParam));
    return TRUE;
  }
  std::vector<int> m_clicks;
};

// Counts its drawings.
class CountingButton : public CSkinButton {
 public:
  void DrawItem(DRAWITEMSTRUCT* item) override {
    ++m_draws;
    CSkinButton::DrawItem(item);
  }
  int m_draws = 0;
};

TEST(SkinButtonColors, OffsetColorMovesEveryChannelByTheSameCutAmount) {
  struct Case {
    const char* name;
    COLORREF from;
    short offset;
    COLORREF to;
  } const cases[] = {
      {"cut to 25 by the red channel", RGB(230, 100, 100), 40, RGB(255, 125, 125)},
      {"white to black", RGB(255, 255, 255), -255, RGB(0, 0, 0)},
      {"darker, cut to 10 by red", RGB(10, 100, 200), -40, RGB(0, 90, 190)},
      {"nothing to move", RGB(255, 0, 9), 30, RGB(255, 0, 9)},
      {"zero", RGB(1, 2, 3), 0, RGB(1, 2, 3)},
      {"whole range up", RGB(0, 0, 0), 255, RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSkinButton button;
    ASSERT_EQ(button.SetColor(CSkinButton::BTNST_COLOR_BK_IN, c.from, FALSE), CSkinButton::BTNST_OK);
    EXPECT_EQ(button.OffsetColor(CSkinButton::BTNST_COLOR_BK_IN, c.offset, FALSE), CSkinButton::BTNST_OK);
    EXPECT_EQ(button.GetColor(CSkinButton::BTNST_COLOR_BK_IN), c.to);
  }
}

TEST(SkinButtonColors, BadIndexesAndOffsetsChangeNothing) {
  CSkinButton button;
  for (int i = 0; i < 6; ++i) ASSERT_EQ(button.SetColor(i, RGB(10 * i, 20, 30), FALSE), 0);
  EXPECT_EQ(button.SetColor(6, RGB(1, 1, 1), FALSE), CSkinButton::BTNST_INVALIDINDEX);
  EXPECT_EQ(button.SetColor(-1, RGB(1, 1, 1), FALSE), CSkinButton::BTNST_INVALIDINDEX);  // byte 255
  EXPECT_EQ(button.OffsetColor(6, 10, FALSE), CSkinButton::BTNST_INVALIDINDEX);
  EXPECT_EQ(button.OffsetColor(0, 256, FALSE), CSkinButton::BTNST_BADPARAM);
  EXPECT_EQ(button.OffsetColor(0, -256, FALSE), CSkinButton::BTNST_BADPARAM);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(button.GetColor(i), RGB(10 * i, 20, 30)) << i;
  EXPECT_EQ(button.GetColor(6), 0u);  // no colour past the table
  // The index is taken as a byte: 256 is colour 0.
  EXPECT_EQ(button.SetColor(256, RGB(7, 7, 7), FALSE), 0);
  EXPECT_EQ(button.GetColor(0), RGB(7, 7, 7));
  EXPECT_EQ(button.SetDefaultColors(FALSE), 0);
  EXPECT_EQ(button.GetColor(CSkinButton::BTNST_COLOR_BK_OUT), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(button.GetColor(CSkinButton::BTNST_COLOR_FG_FOCUS), GetSysColor(COLOR_BTNTEXT));
}

TEST(SkinButtonIcons, TheGreyCopyWeighsTheChannelsAndLeavesBlackAndTheMask) {
  for (int size : {16, 15}) {  // an odd size too: the copy still matches the mask
    SCOPED_TRACE(size);
    HICON icon = MakeIcon(size);
    HICON grey = CSkinButton::CreateGrayscaleIcon(icon);
    ASSERT_NE(grey, nullptr);
    const platform::Surface* s = platform::GetIconSurface(grey);
    ASSERT_EQ(s->Width(), size);
    EXPECT_EQ(s->Pixel(5, 5), 0xFF8C8C8Cu);  // 0.299 * 100 + 0.587 * 150 + 0.114 * 200 = 140.75
    EXPECT_EQ(s->Pixel(2, 2), 0xFF000000u);
    EXPECT_EQ(s->Pixel(0, 0) >> 24, 0u);  // still transparent
    DestroyIcon(grey);
    DestroyIcon(icon);
  }
  EXPECT_EQ(CSkinButton::CreateGrayscaleIcon(nullptr), nullptr);
}

TEST(SkinButtonIcons, TheButtonOwnsItsIconsAndDropsOnesThatCannotBeRead) {
  HICON a = MakeIcon(), b = MakeIcon();
  HICON c = MakeIcon(), d = MakeIcon();
  {
    CSkinButton button;
    EXPECT_EQ(button.SetIcons(a, b), 0);
    EXPECT_EQ(button.SetIcons(c, nullptr), 0);  // replacing destroys the old ones
    EXPECT_FALSE(IconExists(a));
    EXPECT_FALSE(IconExists(b));
    EXPECT_EQ(button.SetIcons(c, CSkinButton::GreyCopyOfOverIcon()), 0);  // the same icon is kept
    EXPECT_TRUE(IconExists(c));
    EXPECT_EQ(button.GetIcon(0), c);
    EXPECT_NE(button.GetIcon(1), nullptr);
    // An icon that no longer exists: the button keeps none and destroys what it held.
    HICON grey = button.GetIcon(1);
    DestroyIcon(d);
    EXPECT_EQ(button.SetIcons(d, nullptr), CSkinButton::BTNST_INVALIDRESOURCE);
    EXPECT_EQ(button.GetIcon(0), nullptr);
    EXPECT_EQ(button.GetIcon(1), nullptr);
    EXPECT_FALSE(IconExists(c));
    EXPECT_FALSE(IconExists(grey));
    HICON e = MakeIcon();
    EXPECT_EQ(button.SetIcons(e, d), CSkinButton::BTNST_INVALIDRESOURCE);  // a bad idle icon too
    EXPECT_FALSE(IconExists(e));
    EXPECT_EQ(button.SetIcons(nullptr, nullptr), 0);
    c = MakeIcon();
    EXPECT_EQ(button.SetIcons(c, nullptr), 0);
  }
  EXPECT_FALSE(IconExists(c));  // the destructor freed it
}

// One icon given for both looks, and icons handed in again (here swapped), are each destroyed
// exactly once: never while the button still draws them.
TEST(SkinButtonIcons, AnIconForBothLooksOrHandedInAgainIsFreedOnce) {
  HICON a = MakeIcon(), b = MakeIcon(), c = MakeIcon();
  {
    CSkinButton button;
    EXPECT_EQ(button.SetIcons(a, a), 0);
    EXPECT_EQ(button.SetIcons(b, c), 0);
    EXPECT_FALSE(IconExists(a));
    EXPECT_EQ(button.SetIcons(c, b), 0);
    EXPECT_TRUE(IconExists(b));
    EXPECT_TRUE(IconExists(c));
    EXPECT_EQ(button.GetIcon(0), c);
    EXPECT_EQ(button.GetIcon(1), b);
  }
  EXPECT_FALSE(IconExists(b));
  EXPECT_FALSE(IconExists(c));
}

// Only a check box keeps a check: every value but 0 checks it, a push button stays unchecked.
TEST(SkinButtonCheck, OnlyACheckBoxTakesACheck) {
  struct Case {
    const char* name;
    DWORD style;
    int check;
    LRESULT got;
  };
  const Case cases[] = {
      {"push button", BS_PUSHBUTTON, 1, 0},
      {"check box, checked", BS_AUTOCHECKBOX, 1, 1},
      {"check box, indeterminate", BS_AUTOCHECKBOX, 2, 1},
      {"check box, cleared", BS_AUTOCHECKBOX, 0, 0},
  };
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 100, 40), nullptr, 0));
  for (const Case& c : cases) {
    CSkinButton button;
    ASSERT_TRUE(button.Create("勾", WS_CHILD | c.style, CRect(0, 0, 40, 20), &parent, 1)) << c.name;
    button.SetCheck(c.check, FALSE);
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), c.got) << c.name;
    button.DestroyWindow();
  }
  parent.DestroyWindow();
}

class SkinButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 120), nullptr, 0));
    Pump();
  }
  void TearDown() override { m_host.DestroyWindow(); }
  // A button with white idle and orange hover backgrounds, black texts.
  void Make(CSkinButton& button, const char* text, DWORD style, CRect rect, int id) {
    ASSERT_TRUE(button.Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, rect, &m_host, id));
    button.SetColor(CSkinButton::BTNST_COLOR_BK_OUT, kIdleBack, FALSE);
    button.SetColor(CSkinButton::BTNST_COLOR_BK_IN, kOverBack, FALSE);
    button.SetColor(CSkinButton::BTNST_COLOR_BK_FOCUS, kFocusBack, FALSE);
    button.SetColor(CSkinButton::BTNST_COLOR_FG_OUT, RGB(0, 0, 0), FALSE);
    button.SetColor(CSkinButton::BTNST_COLOR_FG_IN, RGB(0, 0, 0), FALSE);
  }
  // Plays input into the host at a point of the button.
  void Play(const In& in) {
    EXPECT_TRUE(platform::InjectInput(m_host, in));
    Pump();
  }
  POINT InHost(CWnd& w, int x, int y) {
    POINT p{x, y};
    w.ClientToScreen(&p);
    m_host.ScreenToClient(&p);
    return p;
  }
  Host m_host;
};

TEST_F(SkinButtonTest, AttachingMakesTheButtonOwnerDrawnAndNotesDefaultAndCheckBoxes) {
  CSkinButton plain, def, check;
  Make(plain, "", BS_PUSHBUTTON, CRect(0, 0, 40, 20), 1);
  Make(def, "", BS_DEFPUSHBUTTON, CRect(50, 0, 90, 20), 2);
  Make(check, "", BS_AUTOCHECKBOX, CRect(100, 0, 140, 20), 3);
  for (CSkinButton* b : {&plain, &def, &check}) EXPECT_EQ(b->GetStyle() & 0x1F, BS_OWNERDRAW);
  EXPECT_FALSE(plain.IsDefault());
  EXPECT_TRUE(def.IsDefault());
  EXPECT_FALSE(def.IsCheckBox());
  EXPECT_TRUE(check.IsCheckBox());
  EXPECT_EQ(def.SendMessage(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON), DLGC_DEFPUSHBUTTON);
  // BM_SETSTYLE: type 1 makes it the default button, type 0 takes that back; it stays owner-drawn.
  plain.SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(plain.SendMessage(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON),
            DLGC_DEFPUSHBUTTON);
  EXPECT_EQ(plain.GetStyle() & 0x1F, BS_OWNERDRAW);
  plain.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EXPECT_EQ(plain.SendMessage(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON),
            DLGC_UNDEFPUSHBUTTON);
  EXPECT_EQ(plain.GetStyle() & 0x1F, BS_OWNERDRAW);
  // Check state: 1 for 1 and 2, else 0; only check-box buttons keep one.
  for (auto [set, want] : {std::pair{2, 1}, {0, 0}, {1, 1}, {7, 0}}) {
    check.SendMessage(BM_SETCHECK, static_cast<WPARAM>(set));
    EXPECT_EQ(check.SendMessage(BM_GETCHECK), want) << set;
  }
  plain.SendMessage(BM_SETCHECK, 1);
  EXPECT_EQ(plain.SendMessage(BM_GETCHECK), 0);
  // The reflected colour message gets the hollow brush.
  CClientDC dc(&def);
  EXPECT_EQ(m_host.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc.m_hDC),
                               reinterpret_cast<LPARAM>(def.m_hWnd)),
            reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
}

TEST_F(SkinButtonTest, AnIconAloneIsCentredAndBesideTextItSitsThreeFromTheLeft) {
  CSkinButton alone, withText;
  Make(alone, "", 0, CRect(10, 10, 50, 40), 1);
  Make(withText, "保存", 0, CRect(60, 10, 160, 40), 2);
  alone.SetIcons(MakeIcon(), nullptr);
  withText.SetIcons(MakeIcon(), nullptr);
  Pump();
  EXPECT_EQ(BoxOf(alone, Px(kIconColor)), CRect(12, 7, 28, 23));  // (40 - 16) / 2, (30 - 16) / 2
  EXPECT_EQ(PixelAt(alone, 14, 9), 0xFF000000u);                  // the icon's black dot
  EXPECT_EQ(PixelAt(alone, 12, 7), Px(kIdleBack));                // its transparent corner
  EXPECT_EQ(BoxOf(withText, Px(kIconColor)), CRect(3, 7, 19, 23));
  // The text is centred in what remains right of the icon: x 19 to 100.
  EXPECT_EQ(TextBox(withText, 0).left, 5);  // the icon's black dot: nothing of the text left of it
  const CRect text = TextBox(withText, 19);
  ASSERT_FALSE(text.IsRectEmpty());
  EXPECT_EQ(TextBox(withText, 6), text);  // and nothing between the dot and x 19
  EXPECT_NEAR((text.left + text.right) / 2.0, (19 + 100) / 2.0, 2.0);
  EXPECT_NEAR((text.top + text.bottom) / 2.0, 15.0, 3.0);
}

TEST_F(SkinButtonTest, APressedPushButtonMovesByOnePixelACheckedCheckBoxDoesNot) {
  CSkinButton push, check;
  Make(push, "", 0, CRect(10, 10, 50, 40), 1);
  Make(check, "", BS_AUTOCHECKBOX, CRect(60, 10, 100, 40), 2);
  push.SetIcons(MakeIcon(), nullptr);
  check.SetIcons(MakeIcon(), nullptr);
  check.SetCheck(1);
  Pump();
  EXPECT_EQ(BoxOf(check, Px(kIconColor)), CRect(12, 7, 28, 23));
  EXPECT_EQ(PixelAt(check, 1, 1), Px(kOverBack));  // checked counts as pressed
  const POINT p = InHost(push, 20, 15);
  Play(In::MouseMove(p.x, p.y));
  Play(In::ButtonDown(1, p.x, p.y));
  EXPECT_EQ(BoxOf(push, Px(kIconColor)), CRect(13, 8, 29, 24));
  EXPECT_EQ(PixelAt(push, 1, 1), Px(kOverBack));
  Play(In::ButtonUp(1, p.x, p.y));
  EXPECT_EQ(BoxOf(push, Px(kIconColor)), CRect(12, 7, 28, 23));
  EXPECT_EQ(m_host.m_clicks, std::vector<int>{1});
}

TEST_F(SkinButtonTest, TheGreyIdleIconShowsUntilTheMouseComesOver) {
  CSkinButton button;
  Make(button, "", 0, CRect(10, 10, 50, 40), 1);
  ASSERT_EQ(button.SetIcons(MakeIcon(), CSkinButton::GreyCopyOfOverIcon()), 0);
  Pump();
  EXPECT_EQ(BoxOf(button, 0xFF8C8C8Cu), CRect(12, 7, 28, 23));
  EXPECT_EQ(BoxOf(button, Px(kIconColor)), CRect());
  const POINT p = InHost(button, 20, 15);
  Play(In::MouseMove(p.x, p.y));
  EXPECT_TRUE(button.IsHovering());
  EXPECT_EQ(BoxOf(button, Px(kIconColor)), CRect(12, 7, 28, 23));
  Play(In::MouseMove(300, 100));
  EXPECT_EQ(BoxOf(button, 0xFF8C8C8Cu), CRect(12, 7, 28, 23));
  // One icon for every state.
  button.SetIcons(MakeIcon(), nullptr);
  Pump();
  EXPECT_EQ(BoxOf(button, Px(kIconColor)), CRect(12, 7, 28, 23));
}

// Icon files for the program's resources: a 20 x 20 smiling face (yellow disc, brown eyes and
// mouth, transparent around it) and a 16 x 16 blue square.
constexpr COLORREF kFaceYellow = RGB(255, 200, 40), kFaceBrown = RGB(110, 60, 20),
                   kSquareBlue = RGB(60, 110, 220);
std::vector<std::uint8_t> FaceIco() {
  auto face = [](int x, int y) -> std::uint32_t {
    const int dx = 2 * x - 19, dy = 2 * y - 19;  // doubled, from the centre
    if (dx * dx + dy * dy > 19 * 19 + 1) return 0u;
    const bool eye = (x == 6 || x == 7 || x == 12 || x == 13) && (y == 6 || y == 7);
    const bool mouth =
        y >= 12 && y <= 14 && dx * dx + (2 * y - 19) * (2 * y - 19) >= 8 * 8 && dx * dx + dy * dy <= 12 * 12;
    return 0xFF000000u | (eye || mouth ? Px(kFaceBrown) : Px(kFaceYellow));
  };
  auto clear = [](int, int) { return 0u; };
  return imagetest::IconFile({{20, 20, 0, 1, 32, imagetest::IconImage(32, 20, 20, {}, face, clear)}}).Data();
}
std::vector<std::uint8_t> SquareIco() {
  auto blue = [](int, int) { return Px(kSquareBlue); };
  auto clear = [](int, int) { return 0u; };
  return imagetest::IconFile({{16, 16, 0, 1, 32, imagetest::IconImage(32, 16, 16, {}, blue, clear)}}).Data();
}

// Icons by resource number: none, the grey copy or a second icon for the idle look (PNG of the
// three, idle and under the mouse); a number that names no icon, or names a broken one, is 1 and
// leaves the button with no icons, nothing leaked.
TEST_F(SkinButtonTest, LoadIconsTakesTheProgramsIconsByNumber) {
  const std::vector<std::uint8_t> face = FaceIco(), square = SquareIco();
  const std::vector<std::uint8_t> broken(face.begin(), face.begin() + 40);
  const platform::EmbeddedResource table[] = {{"GROUP_ICON", 152, face.data(), face.size()},
                                              {"GROUP_ICON", 153, square.data(), square.size()},
                                              {"GROUP_ICON", 154, broken.data(), broken.size()}};
  platform::ScopedResources scope(table, 3);
  CSkinButton one, grey, two;
  Make(one, "", 0, CRect(10, 10, 50, 40), 1);
  Make(grey, "", 0, CRect(60, 10, 100, 40), 2);
  Make(two, "", 0, CRect(110, 10, 150, 40), 3);
  EXPECT_EQ(one.LoadIcons(152, 0), CSkinButton::BTNST_OK);
  EXPECT_EQ(grey.LoadIcons(152, CSkinButton::kGreyCopyOfOverIconId), CSkinButton::BTNST_OK);
  EXPECT_EQ(two.LoadIcons(152, 153), CSkinButton::BTNST_OK);
  EXPECT_EQ(one.GetIcon(1), nullptr);
  Pump();
  const CRect faceBox(10, 5, 30, 25);  // (40 - 20) / 2, (30 - 20) / 2
  EXPECT_EQ(BoxOf(one, Px(kFaceYellow)), faceBox);
  EXPECT_EQ(PixelAt(one, 16, 11), Px(kFaceBrown));  // an eye
  EXPECT_EQ(PixelAt(one, 10, 5), Px(kIdleBack));    // outside the face
  EXPECT_EQ(BoxOf(grey, Px(kFaceYellow)), CRect());
  EXPECT_EQ(BoxOf(grey, 0xFFC6C6C6u), faceBox);  // 0.299 * 255 + 0.587 * 200 + 0.114 * 40 = 198
  EXPECT_EQ(BoxOf(two, Px(kSquareBlue)), CRect(12, 7, 28, 23));
  EXPECT_EQ(BoxOf(two, Px(kFaceYellow)), CRect());
  EXPECT_TRUE(widgets_test::SavePicture(m_host, "skin_button_icons_idle.png"));
  for (CSkinButton* button : {&one, &grey, &two}) {
    const POINT p = InHost(*button, 20, 15);
    Play(In::MouseMove(p.x, p.y));
    EXPECT_EQ(BoxOf(*button, Px(kFaceYellow)), faceBox) << button->GetDlgCtrlID();
    if (button == &two) {
      EXPECT_TRUE(widgets_test::SavePicture(m_host, "skin_button_icons_over.png"));
    }
  }
  Play(In::MouseMove(300, 100));

  struct Bad {
    int over, idle;
  };
  for (const Bad& bad : {Bad{999, 0}, Bad{152, 999}, Bad{154, 0}, Bad{152, 154}, Bad{0, 0}}) {
    ASSERT_EQ(two.LoadIcons(152, 153), CSkinButton::BTNST_OK);
    const HICON held = two.GetIcon(0);
    EXPECT_EQ(two.LoadIcons(bad.over, bad.idle), CSkinButton::BTNST_INVALIDRESOURCE)
        << bad.over << " " << bad.idle;
    EXPECT_EQ(two.GetIcon(0), nullptr);
    EXPECT_EQ(two.GetIcon(1), nullptr);
    EXPECT_FALSE(IconExists(held));
    Pump();
    EXPECT_EQ(BoxOf(two, Px(kSquareBlue)), CRect()) << "no stale icon drawn";
  }
}

TEST_F(SkinButtonTest, HoverSetsWithOneRepaintAndTheMouseLeavingClearsIt) {
  CountingButton button;
  Make(button, "看", 0, CRect(10, 10, 50, 40), 1);
  Pump();
  const int draws = button.m_draws;
  const POINT p = InHost(button, 5, 5);
  Play(In::MouseMove(p.x, p.y));
  Play(In::MouseMove(p.x + 3, p.y + 3));  // moving on over it changes nothing
  EXPECT_TRUE(button.IsHovering());
  EXPECT_EQ(button.m_draws, draws + 1);
  EXPECT_EQ(PixelAt(button, 1, 1), Px(kOverBack));
  Play(In::MouseMove(300, 100));  // out: the tracked WM_MOUSELEAVE cancels the hover
  EXPECT_FALSE(button.IsHovering());
  EXPECT_EQ(PixelAt(button, 1, 1), Px(kIdleBack));
  // A press held from elsewhere does not start a hover.
  Play(In::ButtonDown(1, 300, 100));
  In move = In::MouseMove(p.x, p.y);
  Play(move);
  EXPECT_FALSE(button.IsHovering());
  Play(In::ButtonUp(1, p.x, p.y));
  // Focus loss and cancel mode end it as well.
  Play(In::MouseMove(p.x, p.y));
  ASSERT_TRUE(button.IsHovering());
  button.SendMessage(WM_CANCELMODE);
  EXPECT_FALSE(button.IsHovering());
}

// Every way the mouse or the focus leaves a hovered button ends the hover look; activating the
// window again does not (WM_ACTIVATE: 0 inactive, 1 active).
TEST_F(SkinButtonTest, EveryWayOutOfAHoveredButtonEndsTheHover) {
  struct Case {
    const char* name;
    std::function<void(CSkinButton&, POINT)> leave;
    bool stillHovering;
  };
  const Case cases[] = {
      {"pressed and dragged off",
       [this](CSkinButton&, POINT p) {
         Play(In::ButtonDown(1, p.x, p.y));
         Play(In::MouseMove(300, 100));
         Play(In::ButtonUp(1, 300, 100));
       },
       false},
      {"focus lost", [](CSkinButton& b, POINT) { b.SendMessage(WM_KILLFOCUS); }, false},
      {"disabled", [](CSkinButton& b, POINT) { b.EnableWindow(FALSE); }, false},
      {"window deactivated", [](CSkinButton& b, POINT) { b.SendMessage(WM_ACTIVATE, 0); }, false},
      {"window activated", [](CSkinButton& b, POINT) { b.SendMessage(WM_ACTIVATE, 1); }, true},
  };
  for (const Case& c : cases) {
    CSkinButton button;
    Make(button, "离", 0, CRect(10, 10, 50, 40), 1);
    Pump();
    const POINT p = InHost(button, 5, 5);
    Play(In::MouseMove(p.x, p.y));
    ASSERT_TRUE(button.IsHovering()) << c.name;
    c.leave(button, p);
    Pump();
    EXPECT_EQ(button.IsHovering() != FALSE, c.stillHovering) << c.name;
    EXPECT_EQ(PixelAt(button, 1, 1) == Px(kOverBack), c.stillHovering) << c.name;  // the hover look
    button.DestroyWindow();
    Play(In::MouseMove(300, 100));
  }
}

TEST_F(SkinButtonTest, ADoubleClickCountsAsTwoClicks) {
  CSkinButton button;
  Make(button, "双", 0, CRect(10, 10, 50, 40), 7);
  const POINT p = InHost(button, 20, 15);
  Play(In::MouseMove(p.x, p.y));
  Play(In::ButtonDown(1, p.x, p.y));
  Play(In::ButtonUp(1, p.x, p.y));
  Play(In::ButtonDown(1, p.x, p.y, 2));
  Play(In::ButtonUp(1, p.x, p.y));
  EXPECT_EQ(m_host.m_clicks, (std::vector<int>{7, 7}));
  EXPECT_EQ(CWnd::GetFocus(), &button);  // a click takes the focus
}

TEST_F(SkinButtonTest, AClickedCheckBoxTogglesItsCheckAndStillTellsTheParent) {
  CSkinButton check;
  Make(check, "记住", BS_AUTOCHECKBOX, CRect(10, 10, 80, 40), 9);
  const POINT p = InHost(check, 20, 15);
  Play(In::MouseMove(p.x, p.y));
  Play(In::ButtonDown(1, p.x, p.y));
  Play(In::ButtonUp(1, p.x, p.y));
  EXPECT_EQ(check.GetCheck(), 1);
  Play(In::ButtonDown(1, p.x, p.y));
  Play(In::ButtonUp(1, p.x, p.y));
  EXPECT_EQ(check.GetCheck(), 0);
  EXPECT_EQ(m_host.m_clicks, (std::vector<int>{9, 9}));
}

TEST_F(SkinButtonTest, DisablingMovesTheFocusOnEvenWhenTheButtonDidNotHaveIt) {
  CSkinButton a, b, c;
  Make(a, "甲", 0, CRect(0, 0, 40, 20), 1);
  Make(b, "乙", 0, CRect(50, 0, 90, 20), 2);
  Make(c, "丙", 0, CRect(100, 0, 140, 20), 3);
  c.SetFocus();
  a.EnableWindow(FALSE);
  EXPECT_EQ(CWnd::GetFocus(), &b);
  // With no other tab item the parent takes it.
  b.EnableWindow(FALSE);
  c.EnableWindow(FALSE);
  EXPECT_EQ(CWnd::GetFocus(), &m_host);
}

TEST_F(SkinButtonTest, ASystemColourChangeDropsTheCallersColours) {
  CSkinButton button;
  Make(button, "", 0, CRect(0, 0, 40, 20), 1);
  ASSERT_EQ(button.GetColor(CSkinButton::BTNST_COLOR_BK_OUT), kIdleBack);
  button.SendMessage(WM_SYSCOLORCHANGE);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(button.GetColor(i), GetSysColor(i % 2 == 0 ? COLOR_BTNFACE : COLOR_BTNTEXT)) << i;
}

TEST_F(SkinButtonTest, TheTooltipIsMadeOnFirstNeedAndShowsOnlyWhenActive) {
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  CSkinButton button;
  Make(button, "", 0, CRect(10, 10, 50, 40), 1);
  button.SetTooltipText(nullptr);
  EXPECT_EQ(button.GetTooltip(), nullptr);
  // The first message from the queue makes it, inactive, 400 pixels wide at most.
  const POINT p = InHost(button, 20, 15);
  Play(In::MouseMove(p.x, p.y));
  CToolTipCtrl* tip = button.GetTooltip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->SetMaxTipWidth(400), 400);
  EXPECT_EQ(tip->GetToolCount(), 0);
  button.SetTooltipText("保存设置", FALSE);
  EXPECT_EQ(tip->GetToolCount(), 1);
  EXPECT_EQ(tip->GetText(&button, 1), "保存设置");
  Play(In::MouseMove(p.x + 1, p.y));
  clock.Advance(platform::kTooltipDelayMs + 10);
  Pump();
  EXPECT_FALSE(tip->IsWindowVisible());  // inactive
  button.SetTooltipText("保存", TRUE);
  EXPECT_EQ(tip->GetToolCount(), 1);
  EXPECT_EQ(tip->GetText(&button, 1), "保存");
  Play(In::MouseMove(300, 100));
  Play(In::MouseMove(p.x, p.y));
  clock.Advance(platform::kTooltipDelayMs + 10);
  Pump();
  EXPECT_TRUE(tip->IsWindowVisible());
}

// A 16 x 16 disc icon: a coloured ball with a light spot, for the picture.
HICON MakeDiscIcon(COLORREF color) {
  platform::Surface s(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int dx = x - 8, dy = y - 8, sx = x - 5, sy = y - 5;
      if (dx * dx + dy * dy >= 56) continue;
      const bool spot = sx * sx + sy * sy < 5;
      s.SetPixel(x, y, spot ? 0xFFFFFFFFu : platform::ColorToPixel(color));
    }
  return platform::CreateIconFromSurface(s);
}

// The looks side by side on a face-coloured parent, saved as skin_buttons.png: idle with icon and
// text, hovered, pressed, focused, disabled (embossed text, greyed icon), a checked check box and
// an icon alone.
TEST_F(SkinButtonTest, TheLooksOfTheStates) {
  class FaceHost : public Host {
   public:
    BOOL OnEraseBkgnd(CDC* dc) override {
      CRect r;
      GetClientRect(&r);
      dc->FillSolidRect(&r, GetSysColor(COLOR_3DFACE));
      return TRUE;
    }
  } host;
  m_host.ShowWindow(SW_HIDE);  // the mouse must find this one
  ASSERT_TRUE(host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 408, 56), nullptr, 0));
  CSkinButton idle, hover, pressed, focused, disabled, checked, iconOnly;
  const char* texts[] = {"开始", "悬停", "按下", "焦点", "禁用", "勾选", ""};
  CSkinButton* buttons[] = {&idle, &hover, &pressed, &focused, &disabled, &checked, &iconOnly};
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(buttons[i]->Create(texts[i],
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 5 ? BS_AUTOCHECKBOX : 0),
                                   CRect(6 + i * 57, 12, 59 + i * 57, 44), &host, 10 + i));
    buttons[i]->SetColor(CSkinButton::BTNST_COLOR_BK_IN, kOverBack, FALSE);
    buttons[i]->SetColor(CSkinButton::BTNST_COLOR_BK_FOCUS, kFocusBack, FALSE);
    buttons[i]->SetColor(CSkinButton::BTNST_COLOR_FG_IN, kTextIn, FALSE);
    buttons[i]->SetColor(CSkinButton::BTNST_COLOR_FG_OUT, kTextOut, FALSE);
    buttons[i]->SetIcons(MakeDiscIcon(RGB(40, 130, 90)),
                         i == 6 ? nullptr : CSkinButton::GreyCopyOfOverIcon());
  }
  checked.SetCheck(1);
  disabled.EnableWindow(FALSE);
  focused.SetFocus();
  pressed.SendMessage(BM_SETSTATE, TRUE);  // held down without the mouse
  Pump();
  POINT p{20, 10};
  hover.ClientToScreen(&p);
  host.ScreenToClient(&p);
  EXPECT_TRUE(platform::InjectInput(host, In::MouseMove(p.x, p.y)));
  Pump();
  EXPECT_TRUE(hover.IsHovering());
  EXPECT_EQ(PixelAt(idle, 1, 1), Px(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(PixelAt(hover, 1, 1), Px(kOverBack));
  EXPECT_EQ(PixelAt(pressed, 1, 1), Px(kOverBack));
  EXPECT_EQ(PixelAt(focused, 1, 1), Px(kFocusBack));
  EXPECT_EQ(PixelAt(checked, 1, 1), Px(kOverBack));
  // The text takes the "in" colour under the mouse and pressed, the "out" colour otherwise.
  struct TextCase {
    const char* name;
    CSkinButton* button;
    bool in;
  };
  const TextCase textCases[] = {{"idle", &idle, false}, {"hover", &hover, true}, {"pressed", &pressed, true}};
  for (const TextCase& t : textCases) {
    EXPECT_EQ(BoxOf(*t.button, Px(kTextIn)).IsRectEmpty(), !t.in) << t.name;
    EXPECT_EQ(BoxOf(*t.button, Px(kTextOut)).IsRectEmpty(), t.in) << t.name;
  }
  // Disabled: the text embossed, drawn in the shadow colour over the highlight.
  EXPECT_FALSE(BoxOf(disabled, Px(GetSysColor(COLOR_BTNSHADOW))).IsRectEmpty());
  EXPECT_FALSE(BoxOf(disabled, Px(GetSysColor(COLOR_3DHILIGHT))).IsRectEmpty());
  EXPECT_TRUE(widgets_test::SavePicture(host, "skin_buttons.png"));
  host.DestroyWindow();
}

// Setters asked to repaint show their change on a shown button without anything else happening:
// a colour, an offset colour, icons taken away, a check set by message.
TEST_F(SkinButtonTest, ChangesAskedToRepaintShowAtOnce) {
  CSkinButton button, check;
  Make(button, "", 0, CRect(10, 10, 50, 40), 1);
  Make(check, "", BS_AUTOCHECKBOX, CRect(60, 10, 100, 40), 2);
  button.SetIcons(MakeIcon(), nullptr);
  Pump();
  ASSERT_EQ(PixelAt(button, 1, 1), Px(kIdleBack));
  ASSERT_EQ(BoxOf(button, Px(kIconColor)), CRect(12, 7, 28, 23));
  button.SetColor(CSkinButton::BTNST_COLOR_BK_OUT, RGB(40, 160, 90));
  Pump();
  EXPECT_EQ(PixelAt(button, 1, 1), Px(RGB(40, 160, 90)));
  button.OffsetColor(CSkinButton::BTNST_COLOR_BK_OUT, -40);
  Pump();
  EXPECT_EQ(PixelAt(button, 1, 1), Px(RGB(0, 120, 50)));
  button.SetIcons(nullptr, nullptr);
  Pump();
  EXPECT_EQ(BoxOf(button, Px(kIconColor)), CRect());
  check.SendMessage(BM_SETCHECK, BST_CHECKED);
  Pump();
  EXPECT_EQ(PixelAt(check, 1, 1), Px(kOverBack));  // the checked look
}

// Enabling a button leaves the focus where it is; only disabling moves it on.
TEST_F(SkinButtonTest, EnablingLeavesTheFocusWhereItIs) {
  CSkinButton a, b, c;
  Make(a, "甲", 0, CRect(0, 0, 40, 20), 1);
  Make(b, "乙", 0, CRect(50, 0, 90, 20), 2);
  Make(c, "丙", 0, CRect(100, 0, 140, 20), 3);
  a.EnableWindow(FALSE);
  c.SetFocus();
  a.EnableWindow(TRUE);
  EXPECT_EQ(CWnd::GetFocus(), &c);
}

// A check box shows its over icon only while checked (pressed), not because the mouse is over it;
// its caption does not move when checked.
TEST_F(SkinButtonTest, ACheckBoxShowsItsOverIconOnlyWhenChecked) {
  CSkinButton check;
  Make(check, "", BS_AUTOCHECKBOX, CRect(10, 10, 50, 40), 1);
  ASSERT_EQ(check.SetIcons(MakeIcon(), CSkinButton::GreyCopyOfOverIcon()), 0);
  const POINT p = InHost(check, 20, 15);
  Play(In::MouseMove(p.x, p.y));
  ASSERT_TRUE(check.IsHovering());
  EXPECT_EQ(BoxOf(check, Px(kIconColor)), CRect());
  EXPECT_EQ(BoxOf(check, 0xFF8C8C8Cu), CRect(12, 7, 28, 23));
  check.SetCheck(1);
  Pump();
  EXPECT_EQ(BoxOf(check, Px(kIconColor)), CRect(12, 7, 28, 23));

  CSkinButton texted;
  Make(texted, "记住", BS_AUTOCHECKBOX, CRect(60, 10, 140, 40), 2);
  Pump();
  const CRect unchecked = TextBox(texted, 0);
  ASSERT_FALSE(unchecked.IsRectEmpty());
  texted.SetCheck(1);
  Pump();
  EXPECT_EQ(TextBox(texted, 0), unchecked);
}

// Beside an icon the text is centred in what remains right of the icon and its 3-pixel margin:
// exactly where a button of that remaining width with no icon puts it.
TEST_F(SkinButtonTest, TextBesideAnIconSitsAsInAButtonOfTheRemainingWidth) {
  CSkinButton withIcon, remainder;
  Make(withIcon, "保存", 0, CRect(10, 10, 110, 40), 1);
  Make(remainder, "保存", 0, CRect(150, 10, 231, 40), 2);  // 100 - 3 - 16 wide
  withIcon.SetIcons(MakeIcon(), nullptr);
  Pump();
  CRect text = TextBox(withIcon, 19);
  ASSERT_FALSE(text.IsRectEmpty());
  text.OffsetRect(-19, 0);
  EXPECT_EQ(text, TextBox(remainder, 0));
}

// An icon that is not square is centred by its own width and height.
TEST_F(SkinButtonTest, AWideIconIsCentredByItsWidthAndHeight) {
  platform::Surface wide(24, 12);
  wide.Fill(platform::ColorToPixel(kIconColor));
  CSkinButton button;
  Make(button, "", 0, CRect(10, 10, 50, 40), 1);
  ASSERT_EQ(button.SetIcons(platform::CreateIconFromSurface(wide), nullptr), 0);
  Pump();
  EXPECT_EQ(BoxOf(button, Px(kIconColor)), CRect(8, 9, 32, 21));  // (40 - 24) / 2, (30 - 12) / 2
}

// Disabled: the icon is drawn disabled, not in its colours; the text embossed: the shadow colour
// at the text's own place, the highlight one pixel right and down under it.
TEST_F(SkinButtonTest, ADisabledButtonGreysItsIconAndEmbossesItsText) {
  constexpr COLORREF kBack = RGB(200, 210, 220);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_3DHILIGHT);
  CSkinButton icon, text, twin;
  Make(icon, "", 0, CRect(10, 10, 50, 40), 1);
  Make(text, "禁用", 0, CRect(60, 10, 140, 40), 2);
  Make(twin, "禁用", 0, CRect(150, 10, 230, 40), 3);  // enabled, its text in the shadow colour
  for (CSkinButton* b : {&icon, &text, &twin}) b->SetColor(CSkinButton::BTNST_COLOR_BK_OUT, kBack, FALSE);
  twin.SetColor(CSkinButton::BTNST_COLOR_FG_OUT, shadow, FALSE);
  icon.SetIcons(MakeIcon(), nullptr);
  Pump();
  ASSERT_EQ(BoxOf(icon, Px(kIconColor)), CRect(12, 7, 28, 23));
  icon.EnableWindow(FALSE);
  text.EnableWindow(FALSE);
  Pump();
  EXPECT_EQ(BoxOf(icon, Px(kIconColor)), CRect());
  const CRect place = BoxOf(twin, Px(shadow));
  ASSERT_FALSE(place.IsRectEmpty());
  EXPECT_EQ(BoxOf(text, Px(shadow)), place);
  const CRect raised = BoxOf(text, Px(light));
  ASSERT_FALSE(raised.IsRectEmpty());
  EXPECT_EQ(raised.right, place.right + 1);
  EXPECT_EQ(raised.bottom, place.bottom + 1);
  EXPECT_TRUE(widgets_test::SavePicture(m_host, "skin_button_disabled.png"));
}

// A pressed push button shows its text one pixel right and down.
TEST_F(SkinButtonTest, APressedPushButtonMovesItsTextByOnePixel) {
  CSkinButton push;
  Make(push, "按下", 0, CRect(10, 10, 90, 40), 1);
  Pump();
  const CRect idle = TextBox(push, 0);
  ASSERT_FALSE(idle.IsRectEmpty());
  push.SendMessage(BM_SETSTATE, TRUE);
  Pump();
  CRect moved = idle;
  moved.OffsetRect(1, 1);
  EXPECT_EQ(TextBox(push, 0), moved);
}

}  // namespace
