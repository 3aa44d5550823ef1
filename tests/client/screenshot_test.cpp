// The screenshot writer on the memory display: the JPEG it writes (read back with the image
// library's decoder and walked marker by marker), 16-bit screens, the depths it leaves alone,
// and the files it cannot write: a missing folder, a full device, a file-size limit.
#include "client/screenshot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "image/dib_image.h"
#include "platform/base/path.h"
#include "platform/display/display.h"
#include "platform/display/memory/memory_display.h"
#include "platform/window/window.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_output.h"

namespace {

// The JPEG standard's example tables (natural order) that libjpeg scales by the quality.
constexpr std::array<int, 64> kLuminance = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                              24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// The natural position of each coefficient in the order a DQT segment lists them.
constexpr std::array<int, 64> kZigZag = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A table at quality 75 (scale 50 %), as it stands in the file.
std::vector<int> AtQuality75(const std::array<int, 64>& table) {
  std::vector<int> out;
  for (int natural : kZigZag) out.push_back(std::clamp((table[natural] * 50 + 50) / 100, 1, 255));
  return out;
}

// What the marker segments before the scan say.
struct JpegLayout {
  bool jfif = false;
  bool baseline = false;  // a baseline frame header and no other kind
  std::vector<std::vector<int>> tables{4};
};

JpegLayout ReadLayout(const std::string& bytes) {
  JpegLayout layout;
  auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return layout;
  bool otherFrame = false;
  std::size_t i = 2;
  while (i + 4 <= bytes.size() && at(i) == 0xFF && at(i + 1) != 0xDA) {
    const int marker = at(i + 1);
    const std::size_t length = static_cast<std::size_t>(at(i + 2)) << 8 | at(i + 3);
    if (length < 2 || i + 2 + length > bytes.size()) break;
    const std::string segment = bytes.substr(i + 4, length - 2);
    if (marker == 0xE0 && segment.compare(0, 5, std::string("JFIF\0", 5)) == 0) layout.jfif = true;
    if (marker == 0xC0) layout.baseline = true;
    if (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      otherFrame = true;
    for (std::size_t p = 0; marker == 0xDB && p + 65 <= segment.size(); p += 65) {
      const int id = static_cast<std::uint8_t>(segment[p]) & 3;
      layout.tables[id].clear();
      for (int k = 0; k < 64; ++k) layout.tables[id].push_back(static_cast<std::uint8_t>(segment[p + 1 + k]));
    }
    i += 2 + length;
  }
  layout.baseline = layout.baseline && !otherFrame;
  return layout;
}

// A picture of the file decoded by the image library, or an invalid one.
std::unique_ptr<CDibImage> Decode(std::string bytes) {
  auto image = std::make_unique<CDibImage>();
  image->Decode(reinterpret_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), DIBIMAGE_FORMAT_JPG);
  return image;
}

// Noise compresses badly: a picture of it makes a file of several kilobytes.
std::vector<BYTE> Noise(int width, int height) {
  std::vector<BYTE> rgb(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t seed = 12345;
  for (BYTE& b : rgb) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<BYTE>(seed >> 24);
  }
  return rgb;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

class ScreenShotTest : public testsupport::NetLogTest {
 protected:
  void SetUp() override {
    NetLogTest::SetUp();
    m_previous = platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::SetMessageBoxHandler([this](const platform::MessageBoxCall& call) {
      m_boxes.push_back(call);
      return IDOK;
    });
  }
  void TearDown() override {
    platform::SetMessageBoxHandler(nullptr);
    m_windows.clear();
    platform::SetDisplay(std::move(m_previous));
  }
  // A shown window of the memory screen, all of one colour (0xRRGGBB).
  void ShowWindowOf(int x, int y, int width, int height, std::uint32_t colour) {
    auto window = platform::GetDisplay()->CreateWindow(x, y, width, height);
    window->GetSurface().Fill(0xFF000000u | colour);
    window->SetVisible(true);
    m_windows.push_back(std::move(window));
  }
  void SetScreen(int width, int height, int depth) {
    ASSERT_TRUE(platform::SetMemoryDisplayScreen(platform::GetDisplay(), width, height, depth));
  }

  std::unique_ptr<platform::DisplayBackend> m_previous;
  std::vector<std::unique_ptr<platform::DisplayWindow>> m_windows;
  std::vector<platform::MessageBoxCall> m_boxes;
};

TEST_F(ScreenShotTest, AThirtyTwoBitScreenBecomesABaselineJfifOfQuality75) {
  SetScreen(64, 48, 32);
  ShowWindowOf(0, 16, 64, 32, 0x1030E0);  // blue: the lower part of the screen
  ShowWindowOf(0, 0, 64, 24, 0xE02010);   // red, made later, so it lies over the blue one
  const std::string path = dir_.File("shot.jpg");
  ASSERT_EQ(CScreenShot(path.c_str(), 75), 1);
  const std::string bytes = dir_.Read("shot.jpg");
  platform::WriteFileAtomic(testsupport::TestOutputFile("screenshot_64x48.jpg"), bytes);
  std::unique_ptr<CDibImage> image = Decode(bytes);
  ASSERT_TRUE(image->IsValid()) << image->LastErrorText();
  ASSERT_EQ(image->GetWidth(), 64u);
  ASSERT_EQ(image->GetHeight(), 48u);
  // Rows of the decoded picture count from its bottom.
  auto reddish = [](DibColor c) { return c.red > 180 && c.green < 90 && c.blue < 90; };
  auto bluish = [](DibColor c) { return c.blue > 180 && c.red < 90 && c.green < 110; };
  for (int x : {0, 31, 63}) {
    EXPECT_TRUE(reddish(image->GetPixelColor(x, 47, false))) << "top row at " << x;
    EXPECT_TRUE(reddish(image->GetPixelColor(x, 47 - 20, false))) << "the overlap shows the upper window";
    EXPECT_TRUE(bluish(image->GetPixelColor(x, 47 - 30, false))) << "below the red window at " << x;
    EXPECT_TRUE(bluish(image->GetPixelColor(x, 0, false))) << "bottom row at " << x;
  }
  const JpegLayout layout = ReadLayout(bytes);
  EXPECT_TRUE(layout.jfif);
  EXPECT_TRUE(layout.baseline);
  EXPECT_EQ(layout.tables[0], AtQuality75(kLuminance));
  EXPECT_EQ(layout.tables[1], AtQuality75(kChrominance));
  EXPECT_TRUE(m_boxes.empty());
}

// Four grey blocks of one whole 16 x 16 coding unit each, so that quality 100 keeps them within
// one step: 5-bit channels of 31, 1 (from 15: the low bits go), 0 and 30.
TEST_F(ScreenShotTest, ASixteenBitScreenExpandsItsFiveBitChannels) {
  SetScreen(64, 16, 16);
  const std::uint32_t greys[] = {0xFFFFFF, 0x0F0F0F, 0x000000, 0xF0F0F0};
  for (int i = 0; i < 4; ++i) ShowWindowOf(i * 16, 0, 16, 16, greys[i]);
  const std::string path = dir_.File("shot16.jpg");
  ASSERT_EQ(CScreenShot(path.c_str(), 100), 1);
  std::unique_ptr<CDibImage> image = Decode(dir_.Read("shot16.jpg"));
  ASSERT_TRUE(image->IsValid()) << image->LastErrorText();
  ASSERT_EQ(image->GetWidth(), 64u);
  const int want[] = {255, 16, 0, 248};
  for (int i = 0; i < 4; ++i) {
    const DibColor c = image->GetPixelColor(i * 16 + 8, 8, false);
    EXPECT_NEAR(c.red, want[i], 1) << "block " << i;
    EXPECT_NEAR(c.green, want[i], 1) << "block " << i;
    EXPECT_NEAR(c.blue, want[i], 1) << "block " << i;
  }
}

// The screen is read and written a strip of rows at a time, a 32-bit screen's rows as they are:
// the file must hold exactly what WriteJpegFile makes of the screen's red, green, blue rows, for a
// height that is no whole number of strips and both depths.
TEST_F(ScreenShotTest, TheFileIsWhatWriteJpegFileMakesOfTheScreensRows) {
  // A 5-bit channel as the writer widens it.
  auto widen = [](std::uint32_t c8) {
    const std::uint32_t c5 = c8 >> 3;
    return c5 == 0 ? 0u : c5 == 31 ? 255u : 8 * (c5 + 1);
  };
  for (int depth : {32, 16}) {
    SCOPED_TRACE(depth);
    m_windows.clear();
    const int width = 41, height = 37;
    SetScreen(width, height, depth);
    ShowWindowOf(0, 0, width, height, 0);
    const std::vector<BYTE> noise = Noise(width, height);
    std::vector<BYTE> rgb(noise.size());  // bottom row first
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const BYTE* in = &noise[(static_cast<std::size_t>(y) * width + x) * 3];
        m_windows.back()->GetSurface().SetPixel(x, y, 0xFF000000u | in[0] << 16 | in[1] << 8 | in[2]);
        BYTE* out = &rgb[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
        for (int c = 0; c < 3; ++c) out[c] = static_cast<BYTE>(depth == 32 ? in[c] : widen(in[c]));
      }
    ASSERT_EQ(CScreenShot(dir_.File("screen.jpg").c_str(), 75), 1);
    ASSERT_EQ(WriteJpegFile(dir_.File("rows.jpg").c_str(), rgb.data(), width, height, 75), 1);
    const std::string shot = dir_.Read("screen.jpg");
    EXPECT_GT(shot.size(), 1000u);
    EXPECT_TRUE(shot == dir_.Read("rows.jpg"));
  }
}

TEST_F(ScreenShotTest, OtherDepthsWriteNothingAndSayNothing) {
  for (int depth : {8, 24}) {
    SetScreen(64, 48, depth);
    ShowWindowOf(0, 0, 64, 48, 0x808080);
    const std::string path = dir_.File("shot" + std::to_string(depth) + ".jpg");
    EXPECT_EQ(CScreenShot(path.c_str(), 75), 0) << depth;
    EXPECT_FALSE(Exists(path)) << depth;
  }
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(LogText(), "");
}

TEST_F(ScreenShotTest, AFileThatCannotBeOpenedIsToldInABox) {
  const std::vector<BYTE> rgb = Noise(8, 8);
  const std::string path = dir_.File("temp/missing.jpg");  // no such folder
  EXPECT_EQ(WriteJpegFile(path.c_str(), rgb.data(), 8, 8, 75), 0);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "JpegFile :\nCan't open " + path + "\n");
  EXPECT_EQ(m_boxes[0].type, static_cast<UINT>(MB_OK));
  EXPECT_FALSE(Exists(path));
  // A null picture or one without pixels: 0, without a box and without a file.
  EXPECT_EQ(WriteJpegFile(dir_.File("null.jpg").c_str(), nullptr, 8, 8, 75), 0);
  EXPECT_EQ(WriteJpegFile(dir_.File("empty.jpg").c_str(), rgb.data(), 0, 8, 75), 0);
  EXPECT_EQ(WriteJpegFile(dir_.File("empty.jpg").c_str(), rgb.data(), 8, -1, 75), 0);
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_FALSE(Exists(dir_.File("null.jpg")));
  EXPECT_FALSE(Exists(dir_.File("empty.jpg")));
}

// libjpeg's error on a full disk comes back as 0, with a log line; the process goes on, and the
// device is not taken for a partial file to remove.
TEST_F(ScreenShotTest, AFullDeviceAnswersZeroAndTheProcessGoesOn) {
  struct stat device {};
  if (stat("/dev/full", &device) != 0) GTEST_SKIP() << "no /dev/full here";
  const std::vector<BYTE> rgb = Noise(64, 48);
  EXPECT_EQ(WriteJpegFile("/dev/full", rgb.data(), 64, 48, 75), 0);
  SetScreen(64, 48, 32);
  ShowWindowOf(0, 0, 64, 48, 0x406080);
  EXPECT_EQ(CScreenShot("/dev/full", 75), 0);
  struct stat after {};
  ASSERT_EQ(stat("/dev/full", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode)) << "the device is still there";
  EXPECT_NE(LogText().find("screenshot /dev/full not written"), std::string::npos) << LogText();
  EXPECT_TRUE(m_boxes.empty());
}

// Under a file-size limit of 1 KiB a file of several kilobytes fails part-way: 0, and the partial
// file is gone. The limit is set in a copy of the process, so the test's own files are not bound.
TEST_F(ScreenShotTest, AFileCutShortByTheSizeLimitIsRemoved) {
  const std::string path = dir_.File("limited.jpg");
  const int result = testsupport::RunInChildProcess(
      [&path] {
        const rlimit limit{1024, 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
        signal(SIGXFSZ, SIG_IGN);
        const std::vector<BYTE> rgb = Noise(64, 64);
        const int written = WriteJpegFile(path.c_str(), rgb.data(), 64, 64, 75);
        return written * 2 + (Exists(path) ? 1 : 0);
      },
      30000);
  EXPECT_EQ(result, 0) << "written x 2 + a file left";
  EXPECT_FALSE(Exists(path));
  // Without the limit the same picture is written, and is larger than it.
  const std::vector<BYTE> rgb = Noise(64, 64);
  ASSERT_EQ(WriteJpegFile(path.c_str(), rgb.data(), 64, 64, 75), 1);
  EXPECT_GT(dir_.Read("limited.jpg").size(), 1024u);
}

}  // namespace
