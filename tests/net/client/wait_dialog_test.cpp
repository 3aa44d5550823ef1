#include "net/client/wait_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/clock.h"
#include "platform/display/display.h"
#include "platform/window/work_area.h"
#include "tests/net/client/fake_app.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"
#include "tools/skin_gen/skin_gen.h"

namespace clienttest {
namespace {

using platform::ColorToPixel;

class SkinApp : public FakeApp {
 public:
  std::string GetSkinPath() const override { return skinPath; }
  std::string skinPath;
};

// Takes every message of this thread that is there now (paints, due timers).
void PumpAll() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (AfxPreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// The dialog lives on the test's own thread here, so its pixels are read between messages and
// its timers run on the fake clock.
class WaitDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { previous_ = platform::SetDisplay(platform::CreateDisplayBackend("memory")); }
  static void TearDownTestSuite() { platform::SetDisplay(std::move(previous_)); }
  void SetUp() override {
    SetGameApp(&app_);
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, "", 0, RECT{}, nullptr, 0));
  }
  void TearDown() override {
    dialog_.reset();
    owner_.DestroyWindow();
    SetGameApp(nullptr);
  }

  CWaitDlg& Make(const std::string& skinPath) {
    app_.skinPath = skinPath;
    dialog_ = std::make_unique<CWaitDlg>();
    EXPECT_TRUE(dialog_->Create(&owner_));
    PumpAll();
    return *dialog_;
  }
  // A rectangle of a control in the dialog's pixels.
  RECT ItemRect(int id) const {
    RECT item, dialog;
    GetWindowRect(GetDlgItem(dialog_->m_hWnd, id), &item);
    GetWindowRect(dialog_->m_hWnd, &dialog);
    OffsetRect(&item, -dialog.left, -dialog.top);
    return item;
  }
  const platform::Surface& Pixels() const { return *platform::GetWindowSurface(dialog_->m_hWnd); }
  // What the background should be at (x, y): the skin picture stretched over the client area, or
  // the 3-D face colour.
  std::uint32_t ExpectedBackground(int x, int y) {
    RECT client;
    dialog_->GetClientRect(&client);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap canvas;
    canvas.Attach(CreateCompatibleBitmap(nullptr, RectWidth(client), RectHeight(client)));
    HGDIOBJ old = dc.SelectObject(&canvas);
    dialog_->DrawBackground(&dc, client);
    const std::uint32_t pixel = ColorToPixel(dc.GetPixel(x, y));
    dc.SelectObject(old);
    return pixel;
  }

  static std::unique_ptr<platform::DisplayBackend> previous_;
  platform::FakeClock clock_;
  platform::ScopedTimeSource time_{&clock_};
  testsupport::TempProgramDir dir_;  // the day log goes here too
  SkinApp app_;
  CWnd owner_;
  std::unique_ptr<CWaitDlg> dialog_;
};
std::unique_ptr<platform::DisplayBackend> WaitDialogTest::previous_;

// Skins with and without the picture and the colours: the background is the stretched picture or
// the face colour, also under the text (which has no background of its own), and the bar's band
// (its fourth stripe) and end colours are the skin's or the defaults.
TEST_F(WaitDialogTest, SkinsGiveThePictureAndTheBarColours) {
  std::string error;
  ASSERT_TRUE(skingen::WriteDefaultSkin(dir_.File("skin1"), &error)) << error;
  dir_.Write("plain.ini", "[SKIN]\nName=plain\n");
  dir_.Write("missing.ini", "[BitmapResource]\nCommDlgBK=none.bmp\n");
  dir_.Write("colours.ini", "[CommColors]\nWaitBarfg=200 10 10\nWaitBarbg=250 250 240\n");
  const struct Case {
    const char* what;
    std::string path;
    bool picture;
    COLORREF band, back;
    const char* png;
  } cases[] = {
      {"no skin", "", false, RGB(46, 70, 26), RGB(115, 148, 66), "wait_dialog_plain.png"},
      {"a skin without the picture and colours", dir_.File("plain.ini"), false, RGB(46, 70, 26),
       RGB(115, 148, 66), nullptr},
      {"a picture file that is missing", dir_.File("missing.ini"), false, RGB(46, 70, 26), RGB(115, 148, 66),
       nullptr},
      {"colours only", dir_.File("colours.ini"), false, RGB(200, 10, 10), RGB(250, 250, 240), nullptr},
      {"the default skin", dir_.File("skin1/skin.ini"), true, RGB(24, 110, 80), RGB(222, 236, 226),
       "wait_dialog_skin.png"},
      {"a path too long to carry", dir_.Path() + std::string(300, 'x') + ".ini", false, RGB(46, 70, 26),
       RGB(115, 148, 66), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWaitDlg& dialog = Make(c.path);
    dialog.ShowText("正在连接游戏服务器，请稍候...", 0);
    PumpAll();
    EXPECT_EQ(dialog.GetBackground() != nullptr, c.picture);
    EXPECT_EQ(dialog.GetBar().GetBandColor(), c.band);
    EXPECT_EQ(dialog.GetBar().GetBackgroundColor(), c.back);

    const platform::Surface& pixels = Pixels();
    const std::uint32_t face = ColorToPixel(GetSysColor(COLOR_3DFACE));
    for (const POINT p : {POINT{1, 1}, POINT{pixels.Width() - 2, 3}, POINT{3, pixels.Height() - 2}}) {
      EXPECT_EQ(pixels.Pixel(p.x, p.y), ExpectedBackground(p.x, p.y)) << p.x << "," << p.y;
      if (!c.picture) {
        EXPECT_EQ(pixels.Pixel(p.x, p.y), face);
      }
    }
    const RECT text = ItemRect(IDC_WAIT_TEXT);
    EXPECT_EQ(pixels.Pixel(text.left, text.top), ExpectedBackground(text.left, text.top)) << "under the text";
    int inked = 0;
    for (int y = text.top; y < text.bottom; ++y)
      for (int x = text.left; x < text.right; ++x)
        inked += pixels.Pixel(x, y) == ColorToPixel(GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_GT(inked, 50) << "the text is drawn";

    const RECT bar = ItemRect(IDC_WAIT_BAR);
    const int sixth = RectWidth(bar) / CSkinStatic::kStripes;
    const int middle = (bar.top + bar.bottom) / 2;
    EXPECT_EQ(pixels.Pixel(bar.left + 3 * sixth + sixth / 2, middle), ColorToPixel(c.band)) << "stripe 3";
    for (int i = 0; i < CSkinStatic::kStripes; ++i)
      EXPECT_EQ(pixels.Pixel(bar.left + i * sixth + sixth / 2, middle),
                ColorToPixel(dialog.GetBar().GetStripeColor(i)))
          << "stripe " << i;
    if (c.png) {
      EXPECT_TRUE(platform::SaveSurfacePng(pixels, testsupport::TestOutputFile(c.png)));
    }
  }
}

// A text shown for 3 s hides after 3 s of the tick count; one shown with 0 stays, also when a
// text shown for a time before it would have hidden it by now.
TEST_F(WaitDialogTest, ATextShownForSecondsHidesOnTime) {
  CWaitDlg& dialog = Make("");
  dialog.ShowText("请稍候", 3);
  PumpAll();
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_EQ(dialog.GetDlgItemText(IDC_WAIT_TEXT), "请稍候");
  clock_.Advance(2999);
  PumpAll();
  EXPECT_TRUE(dialog.IsWindowVisible());
  clock_.Advance(1);
  PumpAll();
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_EQ(dialog.GetHideTimer(), 0u);

  dialog.ShowText("一直显示", 0);
  clock_.Advance(600000);
  PumpAll();
  EXPECT_TRUE(dialog.IsWindowVisible());

  dialog.ShowText("三秒", 3);
  dialog.ShowText("留下", 0);
  clock_.Advance(5000);
  PumpAll();
  EXPECT_TRUE(dialog.IsWindowVisible()) << "the earlier text's time no longer hides the later one";
  EXPECT_EQ(dialog.GetDlgItemText(IDC_WAIT_TEXT), "留下");

  dialog.ShowText("再三秒", 3);  // a new time replaces the old one
  clock_.Advance(2000);
  dialog.ShowText("又三秒", 3);
  clock_.Advance(2000);
  PumpAll();
  EXPECT_TRUE(dialog.IsWindowVisible());
  clock_.Advance(1000);
  PumpAll();
  EXPECT_FALSE(dialog.IsWindowVisible());
}

// Made before the main window and owned by its thread's hidden window (as the communication
// thread makes it), the dialog appears in the middle of the application's main window when that
// is shown, else in the middle of the work area; never centred on the hidden window's corner.
TEST_F(WaitDialogTest, TheDialogAppearsInTheMiddleOfTheWindowItServes) {
  CWaitDlg& dialog = Make("");
  const auto centre = [](HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  RECT work;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  dialog.ShowText("正在打开", 0);
  EXPECT_NEAR(centre(dialog.m_hWnd).x, (work.left + work.right) / 2, 1);
  EXPECT_NEAR(centre(dialog.m_hWnd).y, (work.top + work.bottom) / 2, 1);
  dialog.ShowWindow(SW_HIDE);

  CWinApp app;
  app.m_nThreadID = GetCurrentThreadId();
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, RECT{100, 50, 700, 450}, nullptr, 0));
  SetMainWindow(main.m_hWnd);
  main.ShowWindow(SW_SHOW);
  dialog.ShowText("正在打开", 0);
  EXPECT_NEAR(centre(dialog.m_hWnd).x, 400, 1);
  EXPECT_NEAR(centre(dialog.m_hWnd).y, 250, 1);
  // Shown already: a new text leaves it where it is.
  main.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  dialog.ShowText("还在打开", 0);
  EXPECT_NEAR(centre(dialog.m_hWnd).x, 400, 1);
  SetMainWindow(nullptr);
  main.DestroyWindow();
}

// The bar moves one stripe a tick (200 ms) while the dialog is shown and rests while it is hidden.
TEST_F(WaitDialogTest, TheBarMovesOnlyWhileShown) {
  CWaitDlg& dialog = Make("");
  dialog.ShowText("请稍候", 0);
  PumpAll();
  const COLORREF before = dialog.GetBar().GetStripeColor(3);
  clock_.Advance(WAIT_BAR_INTERVAL_MS);
  PumpAll();
  EXPECT_EQ(dialog.GetBar().GetStripeColor(4), before) << "one stripe to the right";
  const RECT bar = ItemRect(IDC_WAIT_BAR);
  const int sixth = RectWidth(bar) / CSkinStatic::kStripes;
  EXPECT_EQ(Pixels().Pixel(bar.left + 4 * sixth + sixth / 2, (bar.top + bar.bottom) / 2),
            ColorToPixel(before));

  dialog.ShowWindow(SW_HIDE);
  PumpAll();
  const COLORREF resting = dialog.GetBar().GetStripeColor(0);
  clock_.Advance(10 * WAIT_BAR_INTERVAL_MS);
  PumpAll();
  EXPECT_EQ(dialog.GetBar().GetStripeColor(0), resting);
}

// A new skin replaces the picture of the old one; destroying the dialog frees it and ends the
// hiding time.
TEST_F(WaitDialogTest, SkinSwitchAndDestroyFreeThePicture) {
  std::string error;
  ASSERT_TRUE(skingen::WriteDefaultSkin(dir_.File("skin1"), &error)) << error;
  ASSERT_TRUE(skingen::WriteDefaultSkin(dir_.File("skin2"), &error)) << error;
  CWaitDlg& dialog = Make(dir_.File("skin1/skin.ini"));
  ASSERT_NE(dialog.GetBackground(), nullptr);
  const std::string second = dir_.File("skin2/skin.ini");
  char* text = new char[WAIT_SKIN_PATH_MAX + 1]{};
  second.copy(text, second.size());
  dialog.SendMessage(UM_SKIN, reinterpret_cast<WPARAM>(text), 0);
  EXPECT_EQ(dialog.GetSkinPath(), second);
  EXPECT_NE(dialog.GetBackground(), nullptr);
  dialog.ShowText("三秒", 3);
  dialog.DestroyWindow();
  EXPECT_EQ(dialog.GetBackground(), nullptr);
  EXPECT_EQ(dialog.GetHideTimer(), 0u);
}

// The skin path travels in a 260-byte text: 259 bytes are taken whole, one more is refused whole
// (the default look), never cut into another file's name.
TEST_F(WaitDialogTest, ASkinPathOfTheLongestLengthIsTakenAndOneMoreRefused) {
  const struct {
    std::size_t length;
    bool taken;
  } cases[] = {{WAIT_SKIN_PATH_MAX - 1, true}, {WAIT_SKIN_PATH_MAX, true}, {WAIT_SKIN_PATH_MAX + 1, false}};
  for (const auto& c : cases) {
    const std::string path = dir_.Path() + std::string(c.length - dir_.Path().size(), 'k');
    ASSERT_EQ(path.size(), c.length);
    CWaitDlg& dialog = Make(path);
    EXPECT_EQ(dialog.GetSkinPath(), c.taken ? path : std::string()) << c.length;
  }
}

// A time longer than a timer runs (0x7FFFFFFF ms, about 24.8 days) is held at that longest time:
// it never wraps round into a time that hides the text at once.
TEST_F(WaitDialogTest, AVeryLongTimeNeverWrapsIntoAShortOne) {
  for (int seconds : {2147483, 2147484, 4294968, 0x7FFFFFFF}) {
    CWaitDlg& dialog = Make("");
    dialog.ShowText("请稍候", seconds);
    PumpAll();
    clock_.Advance(3600 * 1000);
    PumpAll();
    EXPECT_TRUE(dialog.IsWindowVisible()) << seconds;
  }
}

}  // namespace
}  // namespace clienttest
