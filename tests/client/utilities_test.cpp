// The client's small utilities: titles, colour texts, trimming, DPI scaling, text extents,
// sound resources, and the machine id over an adapter folder and an install record that the
// tests build.
#include "client/utilities.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/display/display.h"
#include "platform/display/memory/memory_display.h"
#include "platform/shell/shell.h"
#include "platform/sound/sound.h"
#include "tests/support/temp_dir.h"

namespace {

// Each amount takes the title of the highest bound it reaches, and the bound itself counts. The
// pairs on either side of a bound catch an off-by-one: 199 still has the title of 100, while 200
// has the next. Everything below 0, down to INT_MIN, shares one title.
TEST(ClientUtilities, WealthTitlesByTheFirstBoundTheAmountReaches) {
  const std::pair<int, const char*> cases[] = {
      {100, "临时工"},       {99, "待业"},
      {0, "待业"},           {-1, "负债"},
      {INT_MIN, "负债"},     {200, "合同工"},
      {199, "临时工"},       {26214400, "世界首富"},
      {INT_MAX, "世界首富"}, {26214399, "超级大富豪"},
      {51200, "副总裁"},     {12800, "副总经理"},
  };
  for (const auto& [amount, title] : cases) EXPECT_EQ(GetWealthTitle(amount), title) << amount;
}

TEST(ClientUtilities, IntToString) { EXPECT_EQ(IntToString(-5), "-5"); }

TEST(ClientUtilities, DpiScalingFollowsTheDisplayTruncatingTowardZero) {
  // The display and the scaling factors outlive this test, so the old display is kept for the end
  // and the factors are reset both before and after. Otherwise a later test could still scale for
  // 120 DPI.
  auto previous = platform::SetDisplay(platform::CreateDisplayBackend("memory"));
  ResetDpiFactors();
  EXPECT_EQ(ScaleDpiX(215), 215);  // 96 DPI unless set
  ASSERT_TRUE(platform::SetMemoryDisplayDpi(platform::GetDisplay(), 120));
  EXPECT_EQ(ScaleDpiX(215), 215);  // the factor is kept once taken
  ResetDpiFactors();
  // 215 * 120 / 96 is 268.75, cut to 268. The negative value gives -268, where rounding down would
  // give -269.
  EXPECT_EQ(ScaleDpiX(215), 268);
  EXPECT_EQ(ScaleDpiY(215), 268);
  EXPECT_EQ(ScaleDpiX(-215), -268);

  WNDCLASS wc;
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); };
  wc.lpszClassName = "DpiWindow";
  RegisterClass(&wc);
  HWND hwnd = CreateWindowEx(0, "DpiWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Position and size are both scaled by 1.25: the corner 8, 16 becomes 10, 20 and the size 96 x
  // 48 becomes 120 x 60, so the right and bottom edges are 130 and 80.
  ASSERT_TRUE(MoveWindowDpi(hwnd, 8, 16, 96, 48, FALSE));
  RECT rect;
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(rect, (RECT{10, 20, 130, 80}));
  DestroyWindow(hwnd);
  ResetDpiFactors();
  platform::SetDisplay(std::move(previous));
}

TEST(ClientUtilities, TextExtentWithAFontLeavesTheDcsFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT big = CreateFont(-32, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "宋体");
  SIZE plain{}, measured{}, after{};
  GetTextExtentPoint32(dc, "中文ab", static_cast<int>(std::strlen("中文ab")), &plain);
  measured = FitTextToWidth(dc, big, "中文ab");
  // The same text is measured again through the DC alone. If the big font were still selected,
  // this width would differ from the first one.
  GetTextExtentPoint32(dc, "中文ab", static_cast<int>(std::strlen("中文ab")), &after);
  EXPECT_GT(measured.cx, plain.cx);
  EXPECT_GE(measured.cy, 32);
  EXPECT_EQ(after.cx, plain.cx);
  EXPECT_EQ(FitTextToWidth(dc, big, nullptr).cx, 0);
  DeleteDC(dc);
  DeleteObject(big);
}

TEST(ClientUtilities, SoundResourcesPlayAndUnknownOnesDoNot) {
  EXPECT_TRUE(PlaySoundResourceEx(29000, SND_ASYNC));
  EXPECT_FALSE(PlaySoundResource(1));
}

// An adapter folder and an install record of the test's own.
class MachineIdTest : public ::testing::Test {
 protected:
  // Both folders are process-wide settings. TearDown clears them before the temporary folders,
  // which are members, are destroyed.
  void SetUp() override {
    platform::SetSystemDirectory(system.Path());
    SetNetworkClassFolder(net.Path());
  }
  void TearDown() override {
    platform::SetSystemDirectory("");
    SetNetworkClassFolder("");
  }
  // Lays out one adapter as Linux does under /sys/class/net, each value ending in a newline. Type
  // 1 is Ethernet and 772 is loopback.
  void Adapter(const std::string& name, const char* type, const std::string& address) {
    net.Write(name + "/type", std::string(type) + "\n");
    net.Write(name + "/address", address + "\n");
    net.Write(name + "/device/uevent", "");
  }
  static std::string Id() {
    char id[32];
    // Filled with a non-zero byte so that a terminator found below must have been written by the
    // call.
    std::memset(id, 'x', sizeof id);
    GetMachineUniqueId(id);
    EXPECT_EQ(std::memchr(id, '\0', sizeof id) != nullptr, true);
    return id;
  }
  testsupport::TempDir system, net;
};

TEST_F(MachineIdTest, OneAdapterGivesItsAddressAndTheRecordIsNotWritten) {
  Adapter("eth0", "1", "00:11:22:33:44:55");
  Adapter("lo", "772", "00:00:00:00:00:00");
  // Six address bytes give 12 hex digits, and 19 zeros pad them to 31 characters, which with the
  // terminator fill the 32-byte buffer.
  EXPECT_EQ(Id(), "001122334455" + std::string(19, '0'));
  EXPECT_TRUE(system.Read("kbrt.ini").empty());
}

TEST_F(MachineIdTest, WithoutAdaptersTheStoredIdTrimmedElseANewOneKeptForNextTime) {
  system.Write("kbrt.ini", "[SYSTEM]\nUniqueID=\" abc \"\nExePath=/opt/hall/hall\n");
  EXPECT_EQ(Id(), "abc");
  EXPECT_EQ(GetPlatformExePath(), "/opt/hall/hall");

  system.Write("kbrt.ini", "[SYSTEM]\nExePath=/opt/hall/hall\n");
  const std::string made = Id();
  ASSERT_EQ(made.size(), 30u);
  EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), std::string::npos);
  // A second call returning the same id shows it came from the record. The checks after it show
  // that the write kept the other entry.
  EXPECT_EQ(Id(), made);  // stored and read back
  EXPECT_NE(system.Read("kbrt.ini").find("UniqueID=" + made), std::string::npos);
  EXPECT_NE(system.Read("kbrt.ini").find("ExePath=/opt/hall/hall"), std::string::npos);
}

TEST_F(MachineIdTest, AnUnreadableAdapterListCountsAsNone) {
  SetNetworkClassFolder(net.File("missing"));
  unsigned char out[128] = {};
  // -1 tells a folder that can't be read from a count of adapters, yet the id still falls back to
  // the stored one.
  EXPECT_EQ(CollectEthernetAddresses(out), -1);
  system.Write("kbrt.ini", "[SYSTEM]\nUniqueID=stored\n");
  EXPECT_EQ(Id(), "stored");
}

TEST_F(MachineIdTest, FortyAdaptersFillTheBufferWithoutRunningPastIt) {
  // The two-digit names sort in number order, and the last address byte equals the index.
  for (int i = 0; i < 40; ++i) {
    char address[18];
    std::snprintf(address, sizeof address, "02:00:00:00:00:%02x", i);
    Adapter("eth" + std::string(i < 10 ? "0" : "") + std::to_string(i), "1", address);
  }
  // Guard bytes after the 128: a write past the end would change them (and the sanitizer
  // build would stop it).
  unsigned char buffer[128 + 16];
  std::memset(buffer, 0xEE, sizeof buffer);
  std::memset(buffer, 0, 128);
  EXPECT_EQ(CollectEthernetAddresses(buffer), 21);  // 21 x 6 = 126 bytes fit
  // The 21st address starts at 20 * 6 = 120 and ends at 125 with its index, 20.
  EXPECT_EQ(buffer[120], 0x02);
  EXPECT_EQ(buffer[125], 20);
  for (int i = 128; i < 144; ++i) EXPECT_EQ(buffer[i], 0xEE);
  EXPECT_EQ(Id().size(), 31u);
}

}  // namespace
