// Image lists: pieces cut from a bitmap, transparency from a mask colour or a mask bitmap, icons
// scaled in and extracted again, indexes out of range, and handles that no longer exist.
#include "platform/controls/image_list.h"

#include <gtest/gtest.h>

#include "platform/window/icon.h"

namespace {

constexpr COLORREF kRed = RGB(220, 30, 40), kWhite = RGB(255, 255, 255), kBack = RGB(10, 90, 160);

// A w x h bitmap: red with a white square in the middle of each 8-wide piece.
HBITMAP MakeBitmap(int w, int h) {
  HBITMAP b = CreateCompatibleBitmap(nullptr, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool white = x % 8 >= 2 && x % 8 < 6 && y >= 2 && y < 6;
      b->surface.SetPixel(x, y, platform::ColorToPixel(white ? kWhite : kRed));
    }
  return b;
}

// A memory DC over a 16 x 16 picture filled with the background colour.
struct Canvas {
  Canvas() : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(nullptr, 16, 16)) {
    bitmap->surface.Fill(platform::ColorToPixel(kBack));
    SelectObject(dc, bitmap);
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  COLORREF At(int x, int y) const { return platform::PixelToColor(bitmap->surface.Pixel(x, y)); }
  HDC dc;
  HBITMAP bitmap;
};

TEST(ImageList, ABitmapAddedWithWhiteAsMaskColourDrawsNoWhite) {
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 2, 1);
  HBITMAP b = MakeBitmap(16, 8);
  EXPECT_EQ(ImageList_AddMasked(list, b, kWhite), 0);  // two pieces: 0 and 1
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  Canvas canvas;
  ASSERT_TRUE(ImageList_Draw(list, 1, canvas.dc, 4, 4, ILD_TRANSPARENT));
  EXPECT_EQ(canvas.At(4, 4), kRed);
  EXPECT_EQ(canvas.At(4 + 3, 4 + 3), kBack);  // the white middle stays clear
  EXPECT_EQ(canvas.At(0, 0), kBack);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_NE(canvas.At(x, y), kWhite) << x << "," << y;

  // Without ILC_MASK the same bitmap is drawn whole.
  HIMAGELIST plain = ImageList_Create(8, 8, ILC_COLOR32, 1, 1);
  EXPECT_EQ(ImageList_AddMasked(plain, b, kWhite), 0);
  Canvas second;
  ImageList_Draw(plain, 0, second.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(second.At(3, 3), kWhite);
  // A mask bitmap: white where transparent.
  HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);
  mask->surface.SetPixel(0, 0, 0xFFFFFFFFu);
  EXPECT_EQ(ImageList_Add(list, b, mask), 2);
  Canvas third;
  ImageList_Draw(list, 2, third.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(third.At(0, 0), kBack);
  EXPECT_EQ(third.At(1, 0), kRed);
  DeleteObject(mask);
  DeleteObject(b);
  ImageList_Destroy(plain);
  ImageList_Destroy(list);
}

TEST(ImageList, AnExtractedIconAddedAgainDrawsAlike) {
  CImageList list;
  ASSERT_TRUE(list.Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1));
  CBitmap b;
  b.Attach(MakeBitmap(8, 8));
  ASSERT_EQ(list.Add(&b, kWhite), 0);
  HICON icon = list.ExtractIcon(0);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(list.Add(icon), 1);
  DestroyIcon(icon);
  Canvas a, c;
  CDC da, dc2;
  da.Attach(a.dc);
  dc2.Attach(c.dc);
  list.Draw(&da, 0, POINT{3, 5}, ILD_TRANSPARENT);
  list.Draw(&dc2, 1, POINT{3, 5}, ILD_TRANSPARENT);
  da.Detach();
  dc2.Detach();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(a.At(x, y), c.At(x, y)) << x << "," << y;
}

TEST(ImageList, IconsAreScaledToTheListsSize) {
  platform::Surface big(32, 32);
  big.Fill(platform::ColorToPixel(kRed));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) big.SetPixel(x, y, 0u);  // the top half transparent
  HICON icon = platform::CreateIconFromSurface(big);
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
  Canvas canvas;
  ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(canvas.At(5, 3), kBack);
  EXPECT_EQ(canvas.At(5, 12), kRed);
  DestroyIcon(icon);
  ImageList_Destroy(list);
}

TEST(ImageList, IndexesOutOfRangeAndDestroyedListsGiveNothing) {
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
  HBITMAP b = MakeBitmap(8, 8);
  ImageList_AddMasked(list, b, kWhite);
  Canvas canvas;
  for (int index : {1, 5, -1, -7}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(ImageList_Draw(list, index, canvas.dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(ImageList_GetIcon(list, index, ILD_NORMAL), nullptr);
  }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(canvas.At(x, y), kBack);
  EXPECT_FALSE(ImageList_Remove(list, 3));
  EXPECT_EQ(ImageList_ReplaceIcon(list, 4, nullptr), -1);
  // A bitmap narrower than one picture adds nothing.
  HBITMAP narrow = MakeBitmap(5, 8);
  EXPECT_EQ(ImageList_Add(list, narrow, nullptr), -1);
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_EQ(ImageList_Create(0, 8, ILC_COLOR32, 1, 1), nullptr);
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_GetImageCount(list), -1);
  EXPECT_EQ(ImageList_AddMasked(list, b, kWhite), -1);
  DeleteObject(narrow);
  DeleteObject(b);
}

}  // namespace
