// The skinned splitter: its metrics, and the five looks of borders and bars read back as pixels
// from a 2 x 2 splitter on the memory display (mode 2 with bitmaps saved as PNG).
#include "widgets/skin_splitter.h"

#include <gtest/gtest.h>

#include "tests/widgets/widgets_test_support.h"

namespace {

using widgets_test::PixelAt;
using widgets_test::Pump;
using widgets_test::Px;

constexpr COLORREF kPaneColor = RGB(255, 255, 255);

class WhitePane : public CView {
  DECLARE_DYNCREATE(WhitePane)
 public:
  void OnDraw(CDC* dc) override {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, kPaneColor);
  }
};
IMPLEMENT_DYNCREATE(WhitePane, CView)

// A bitmap of w x h whose pixel (x, y) is pick(x, y).
template <typename Pick>
HBITMAP MakeBitmap(int w, int h, Pick pick) {
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, w, h);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(dc, x, y, pick(x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

// A 2 x 2 splitter over a 200 x 120 frame: columns 120 and the rest, rows 60 and the rest.
class SkinSplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 120), nullptr, 0));
    ASSERT_TRUE(m_splitter.CreateStatic(&m_frame, 2, 2));
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        ASSERT_TRUE(m_splitter.CreateView(r, c, RUNTIME_CLASS(WhitePane), CSize(120, 60), nullptr));
    Pump();
  }
  void TearDown() override {
    m_frame.DestroyWindow();
    for (HBITMAP b : m_bitmaps) DeleteObject(b);
  }
  void Mode(int mode) {
    m_splitter.SetDrawMode(mode);
    Pump();
  }
  std::uint32_t At(int x, int y) { return PixelAt(m_splitter, x, y); }

  CWnd m_frame;
  CSkinSplitterWnd m_splitter;
  std::vector<HBITMAP> m_bitmaps;
};

TEST_F(SkinSplitterTest, BarsAndGapsAreFivePixelsAndPanesSitInsideOnePixelBorders) {
  EXPECT_EQ(m_splitter.GetCellRect(0, 0), (RECT{0, 0, 120, 60}));
  EXPECT_EQ(m_splitter.GetCellRect(1, 1), (RECT{125, 65, 200, 120}));
  const std::vector<RECT> bars = m_splitter.GetBarRects();
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0], (RECT{120, 0, 125, 120}));
  EXPECT_EQ(bars[1], (RECT{0, 60, 200, 65}));
  CRect pane;
  m_splitter.GetPane(1, 1)->GetWindowRect(&pane);
  m_splitter.ScreenToClient(&pane);
  EXPECT_EQ(pane, CRect(126, 66, 199, 119));
}

TEST_F(SkinSplitterTest, FramedModesDrawTheirBordersAndBars) {
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_3DHILIGHT),
                 grey = GetSysColor(COLOR_GRAYTEXT), face = GetSysColor(COLOR_3DFACE),
                 bar = m_splitter.GetBarColor();
  EXPECT_EQ(bar, shadow);
  struct Case {
    int mode;
    COLORREF borderTopLeft, borderBottomRight;
    COLORREF barLeft, barMiddle, barRight;  // across the vertical bar
  } const cases[] = {
      {0, shadow, light, light, face, shadow},
      {1, grey, light, bar, bar, bar},
      {4, bar, bar, bar, bar, bar},
      // The bitmap looks without bitmaps: no border (the face colour shows), the framework's bar.
      {2, face, face, light, face, shadow},
      {3, face, face, light, face, shadow},
      // Back to the first look after the others.
      {0, shadow, light, light, face, shadow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    Mode(c.mode);
    EXPECT_EQ(At(0, 30), Px(c.borderTopLeft));        // cell (0, 0): left border
    EXPECT_EQ(At(60, 0), Px(c.borderTopLeft));        // top border
    EXPECT_EQ(At(119, 30), Px(c.borderBottomRight));  // right border
    EXPECT_EQ(At(60, 59), Px(c.borderBottomRight));   // bottom border
    EXPECT_EQ(At(120, 30), Px(c.barLeft));
    EXPECT_EQ(At(122, 30), Px(c.barMiddle));
    EXPECT_EQ(At(124, 30), Px(c.barRight));
    EXPECT_EQ(At(60, 30), Px(kPaneColor));
  }
}

TEST_F(SkinSplitterTest, BitmapModeTilesTheVerticalBitmapOnTallBarsAndTheHorizontalOnWide) {
  const COLORREF a = RGB(180, 40, 40), b = RGB(240, 200, 60), c = RGB(30, 90, 160), d = RGB(120, 200, 230);
  HBITMAP vertical = MakeBitmap(5, 2, [&](int, int y) { return y == 0 ? a : b; });
  HBITMAP horizontal = MakeBitmap(2, 5, [&](int x, int) { return x == 0 ? c : d; });
  m_bitmaps = {vertical, horizontal};
  m_splitter.SetBarBitmaps(vertical, horizontal);
  Mode(2);
  for (int y = 0; y < 60; ++y) EXPECT_EQ(At(122, y), Px(y % 2 == 0 ? a : b)) << "y " << y;
  for (int x = 0; x < 120; ++x) EXPECT_EQ(At(x, 62), Px(x % 2 == 0 ? c : d)) << "x " << x;
  EXPECT_EQ(At(0, 30), Px(GetSysColor(COLOR_3DFACE)));  // no border in this look
  EXPECT_TRUE(widgets_test::SavePicture(m_splitter, "skin_splitter.png"));
  // The bitmaps stay the caller's: the splitter never deletes them.
  m_splitter.SetBarBitmaps(nullptr, nullptr);
  Pump();
  EXPECT_EQ(At(122, 30), Px(GetSysColor(COLOR_3DFACE)));
  EXPECT_TRUE(DeleteObject(vertical));
  EXPECT_TRUE(DeleteObject(horizontal));
  m_bitmaps.clear();
}

TEST_F(SkinSplitterTest, ModesOutsideTheFiveAreIgnored) {
  Mode(4);
  m_splitter.SetDrawMode(5);
  m_splitter.SetDrawMode(-1);
  EXPECT_EQ(m_splitter.GetDrawMode(), 4);
}

// The bitmap look takes the vertical bars' bitmap for a bar at least as high as wide (a square
// one too), the horizontal bars' otherwise.
TEST(SkinSplitterParts, TheBarBitmapFollowsTheBarsShape) {
  const COLORREF v = RGB(200, 30, 30), h = RGB(30, 30, 200);
  HBITMAP vertical = MakeBitmap(2, 2, [&](int, int) { return v; });
  HBITMAP horizontal = MakeBitmap(2, 2, [&](int, int) { return h; });
  CSkinSplitterWnd splitter;
  splitter.SetDrawMode(CSkinSplitterWnd::kBitmapBars);
  splitter.SetBarBitmaps(vertical, horizontal);
  struct Case {
    int width, height;
    COLORREF want;
  } const cases[] = {{5, 40, v}, {5, 5, v}, {5, 4, h}, {40, 5, h}};
  for (const Case& c : cases) {
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(nullptr, 48, 48);
    HGDIOBJ old = SelectObject(mem, target);
    CDC dc;
    dc.Attach(mem);
    splitter.OnDrawSplitter(&dc, CSplitterWnd::splitBar, RECT{0, 0, c.width, c.height});
    EXPECT_EQ(GetPixel(mem, 1, 1), c.want) << c.width << " x " << c.height;
    EXPECT_EQ(GetPixel(mem, c.width - 1, c.height - 1), c.want) << c.width << " x " << c.height;
    dc.Detach();
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(target);
  }
  DeleteObject(vertical);
  DeleteObject(horizontal);
}

// Boxes and intersections have the framework look in every mode: the same pixels as the plain
// splitter draws.
TEST(SkinSplitterParts, BoxesAndIntersectionsAreAlwaysPlain) {
  auto draw = [](CSplitterWnd& splitter, CSplitterWnd::ESplitType type) {
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 12, 12);
    HGDIOBJ old = SelectObject(mem, bitmap);
    CDC dc;
    dc.Attach(mem);
    splitter.OnDrawSplitter(&dc, type, RECT{1, 1, 11, 11});
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) pixels.push_back(GetPixel(mem, x, y));
    dc.Detach();
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bitmap);
    return pixels;
  };
  CSplitterWnd plain;
  HBITMAP bars = MakeBitmap(3, 3, [](int, int) { return RGB(255, 0, 255); });
  for (int mode = 0; mode <= 4; ++mode) {
    CSkinSplitterWnd skinned;
    skinned.SetDrawMode(mode);
    skinned.SetBarBitmaps(bars, bars);
    for (auto type : {CSplitterWnd::splitBox, CSplitterWnd::splitIntersection})
      EXPECT_EQ(draw(skinned, type), draw(plain, type)) << "mode " << mode << " part " << type;
  }
  DeleteObject(bars);
}

}  // namespace
