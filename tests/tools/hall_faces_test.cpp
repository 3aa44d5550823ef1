// The chat faces the hall art generator draws, read back as the face picker reads them: every face
// a 20 x 20 picture on white with a name in face.ini, no two alike, the face button's icon 152
// embedded in the program, and a sheet of all of them through an image list with their names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/base/profile.h"
#include "platform/controls/image_list.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/gdi.h"
#include "platform/resources/resources.h"
#include "platform/window/icon.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace {

constexpr int kSize = 20;
constexpr COLORREF kWhite = RGB(255, 255, 255);

std::string FaceFolder() { return std::string(QUBO_HALL_DIR) + "Share/Image/face/"; }

// The face's pixels as COLORREFs, row by row; empty when it does not load as 20 x 20.
std::vector<COLORREF> LoadFace(int n) {
  const std::string path = FaceFolder() + std::to_string(n) + ".bmp";
  auto bitmap = static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!bitmap) return {};
  std::vector<COLORREF> pixels;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const platform::Surface* s = platform::GetDCSurface(dc);
  if (s && s->Width() == kSize && s->Height() == kSize)
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return pixels;
}

int FaceCount() {
  int n = 0;
  while (platform::IsFile(FaceFolder() + std::to_string(n + 1) + ".bmp")) ++n;
  return n;
}

std::string Remark(int n) {
  char text[255] = {};
  GetPrivateProfileStringA("Remark", std::to_string(n).c_str(), "", text, sizeof text,
                           (FaceFolder() + "face.ini").c_str());
  return text;
}

TEST(HallFacesTest, FortyOrMoreRoundFacesOnWhiteEachNamedAndNoTwoAlike) {
  const int count = FaceCount();
  ASSERT_GE(count, 40);
  std::vector<std::vector<COLORREF>> all;
  std::vector<std::string> names;
  for (int n = 1; n <= count; ++n) {
    SCOPED_TRACE(n);
    all.push_back(LoadFace(n));
    ASSERT_EQ(all.back().size(), static_cast<std::size_t>(kSize * kSize));
    const std::vector<COLORREF>& face = all.back();
    // White outside the circle (the mask), the face's colour inside, nothing white in its middle.
    EXPECT_EQ(face[0], kWhite);
    EXPECT_EQ(face[kSize - 1], kWhite);
    EXPECT_EQ(face[(kSize - 1) * kSize], kWhite);
    EXPECT_NE(face[10 * kSize + 2], kWhite) << "the left of the face";
    EXPECT_NE(face[10 * kSize + 17], kWhite) << "the right of the face";
    int white = 0;
    for (COLORREF c : face) white += c == kWhite;
    EXPECT_GT(white, 40);
    EXPECT_LT(white, kSize * kSize / 2);
    names.push_back(Remark(n));
    EXPECT_FALSE(names.back().empty());
    EXPECT_NE(names.back().front() & 0x80, 0) << "a Chinese name: " << names.back();
  }
  EXPECT_EQ(names[0], "微笑");
  // Every two faces differ in a few clear pixels: eyes, mouth, marks or colour.
  for (std::size_t a = 0; a < all.size(); ++a) {
    for (std::size_t b = a + 1; b < all.size(); ++b) {
      int differ = 0;
      for (int i = 0; i < kSize * kSize; ++i) {
        const COLORREF x = all[a][i], y = all[b][i];
        differ += std::abs(GetRValue(x) - GetRValue(y)) + std::abs(GetGValue(x) - GetGValue(y)) +
                      std::abs(GetBValue(x) - GetBValue(y)) >
                  90;
      }
      EXPECT_GE(differ, 4) << a + 1 << " and " << b + 1 << " (" << names[a] << ", " << names[b] << ")";
      EXPECT_NE(names[a], names[b]);
    }
  }
}

TEST(HallFacesTest, TheFaceButtonIconIsEmbeddedAsIcon152) {
  auto icon = static_cast<HICON>(
      LoadImage(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(152), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_NE(icon, nullptr);
  const platform::Surface* s = platform::GetIconSurface(icon);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Width(), 16) << "small enough for the 20-pixel button";
  EXPECT_EQ(s->Height(), 16);
  EXPECT_EQ(s->Pixel(0, 0) >> 24, 0u) << "clear around the face";
  EXPECT_EQ(s->Pixel(8, 12) >> 24, 255u) << "the face";
  DestroyIcon(icon);
}

// The faces through an image list with white as the mask, as the picker lists them, on a grey
// that shows the mask's edge, each also four times enlarged with its name: the sheet a person
// looks at.
TEST(HallFacesTest, ContactSheetThroughAnImageList) {
  const int count = FaceCount();
  ASSERT_GT(count, 0);
  HIMAGELIST list = ImageList_Create(kSize, kSize, ILC_COLOR24 | ILC_MASK, 50, 1);
  ASSERT_NE(list, nullptr);
  for (int n = 1; n <= count; ++n) {
    auto bitmap = static_cast<HBITMAP>(LoadImage(nullptr, (FaceFolder() + std::to_string(n) + ".bmp").c_str(),
                                                 IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(bitmap, nullptr) << n;
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, kWhite), n - 1);
    DeleteObject(bitmap);
  }
  constexpr int kCols = 8, kCellW = 4 * kSize + 40, kCellH = 4 * kSize + 44;
  const COLORREF grey = RGB(200, 204, 210);
  platform::Surface sheet(kCols * kCellW + 10, (count + kCols - 1) / kCols * kCellH + 10);
  sheet.Fill(platform::ColorToPixel(grey));
  HDC dc = platform::CreateSurfaceDC(&sheet, POINT{0, 0}, RECT{0, 0, sheet.Width(), sheet.Height()});
  platform::Surface one(kSize, kSize);
  HDC oneDc = platform::CreateSurfaceDC(&one, POINT{0, 0}, RECT{0, 0, kSize, kSize});
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < count; ++i) {
    const int x = 10 + (i % kCols) * kCellW, y = 10 + (i / kCols) * kCellH;
    one.Fill(platform::ColorToPixel(grey));
    ASSERT_TRUE(ImageList_Draw(list, i, oneDc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(GetPixel(oneDc, 0, 0), grey) << "white is clear";
    StretchBlt(dc, x, y, 4 * kSize, 4 * kSize, oneDc, 0, 0, kSize, kSize, SRCCOPY);
    ImageList_Draw(list, i, dc, x, y + 4 * kSize + 4, ILD_TRANSPARENT);
    const std::string label = std::to_string(i + 1) + " " + Remark(i + 1);
    TextOut(dc, x + kSize + 4, y + 4 * kSize + 8, label.c_str(), static_cast<int>(label.size()));
  }
  DeleteDC(oneDc);
  DeleteDC(dc);
  ImageList_Destroy(list);
  ASSERT_TRUE(platform::SaveSurfacePng(sheet, testsupport::TestOutputFile("hall_faces.png")));
}

TEST(HallFacesTest, ASecondRunWritesTheSameFaces) {
  if (!QUBO_RERUN_GENERATORS)
    GTEST_SKIP() << "a second run of the generator is compared in the build without sanitizers";
  const testsupport::TempDir scratch;  // its own folder: runs of this test side by side each write one
  const std::string dir = scratch.Path();
  const std::string command = std::string("'") + QUBO_ART_PYTHON + "' '" + QUBO_HALL_ART_SCRIPT + "' '" +
                              dir + "' --face-icon '" + dir + "152.ico'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const std::string name : {"1.bmp", "20.bmp", "40.bmp", "face.ini"}) {
    const auto built = platform::ReadFileBytes(FaceFolder() + name);
    ASSERT_TRUE(built.has_value()) << name;
    EXPECT_EQ(platform::ReadFileBytes(dir + "Share/Image/face/" + name), built) << name;
  }
  EXPECT_EQ(platform::ReadFileBytes(dir + "152.ico"), platform::ReadFileBytes(QUBO_FACE_ICON));
}

}  // namespace
