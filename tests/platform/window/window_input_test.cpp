// The input road with the memory display: what a display reports for a top-level window lands
// as posted messages of the right window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/window/window.h"

namespace {

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

struct Posted {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  friend bool operator==(const Posted&, const Posted&) = default;
};

std::ostream& operator<<(std::ostream& out, const Posted& p) {
  return out << "{" << p.hwnd << ", 0x" << std::hex << p.message << std::dec << ", " << p.wParam << ", " << p.lParam
             << "}";
}

class WindowInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    WNDCLASS wc;
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = "InputPlain";
    RegisterClass(&wc);
  }
  void SetUp() override {
    top = CreateWindowEx(0, "InputPlain", "top", WS_OVERLAPPEDWINDOW, 100, 50, 200, 100, nullptr, nullptr, nullptr,
                         nullptr);
    child = CreateWindowEx(0, "InputPlain", "", WS_CHILD | WS_VISIBLE, 120, 20, 60, 40, top, nullptr, nullptr,
                           nullptr);
    hidden = CreateWindowEx(0, "InputPlain", "", WS_CHILD, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    SetFocus(nullptr);
    ReleaseCapture();
    DestroyWindow(top);
  }
  // The posted messages now waiting, in order (the top window stays hidden, so none paints).
  static std::vector<Posted> Take() {
    std::vector<Posted> out;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_PAINT)
      out.push_back({msg.hwnd, msg.message, msg.wParam, msg.lParam});
    return out;
  }
  static platform::DisplayInput Mouse(platform::DisplayInput::Kind kind, int x, int y, int button = 0,
                                      int clicks = 1) {
    platform::DisplayInput in;
    in.kind = kind;
    in.x = x;
    in.y = y;
    in.button = button;
    in.clicks = clicks;
    return in;
  }

  HWND top = nullptr, child = nullptr, hidden = nullptr;
};

using Kind = platform::DisplayInput::Kind;

TEST_F(WindowInputTest, MouseGoesToTheVisibleWindowUnderThePointOrToTheCapture) {
  struct Case {
    const char* what;
    platform::DisplayInput input;
    bool captured;
    Posted expected;
  };
  const Case cases[] = {
      {"move over the top window", Mouse(Kind::kMouseMove, 10, 60), false, {top, WM_MOUSEMOVE, 0, MAKELPARAM(10, 60)}},
      {"press over the child (a hidden child is passed over)", Mouse(Kind::kButtonDown, 130, 30, 1), false,
       {child, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10)}},
      {"second press of a double click", Mouse(Kind::kButtonDown, 130, 30, 1, 2), false,
       {child, WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 10)}},
      {"right release", Mouse(Kind::kButtonUp, 5, 5, 3), false, {top, WM_RBUTTONUP, 0, MAKELPARAM(5, 5)}},
      {"middle press", Mouse(Kind::kButtonDown, 5, 5, 2), false, {top, WM_MBUTTONDOWN, 0, MAKELPARAM(5, 5)}},
      {"captured: the child has it, in its own coordinates", Mouse(Kind::kButtonUp, 5, 5, 1), true,
       {child, WM_LBUTTONUP, 0, MAKELPARAM(-115, -15)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.captured) SetCapture(child);
    platform::DeliverDisplayInput(top, c.input);
    EXPECT_EQ(Take(), std::vector<Posted>{c.expected});
    ReleaseCapture();
  }
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p, (POINT{105, 55}));  // the latest mouse position on the screen
}

TEST_F(WindowInputTest, KeysWheelAndTextGoToTheFocusWindowInsideElseToTheTopWindow) {
  platform::DisplayInput key;
  key.kind = Kind::kKeyDown;
  key.virtualKey = 0x25;
  platform::DeliverDisplayInput(top, key);
  EXPECT_EQ(Take(), (std::vector<Posted>{{top, WM_KEYDOWN, 0x25, 1}}));

  SetFocus(child);
  Take();
  platform::DisplayInput text;
  text.kind = Kind::kText;
  text.text = "a中\xE4\xB8";  // a broken last character becomes U+FFFD
  platform::DeliverDisplayInput(top, text);
  platform::DisplayInput wheel = Mouse(Kind::kWheel, 10, 10);
  wheel.wheel = -1;
  platform::DeliverDisplayInput(top, wheel);
  EXPECT_EQ(Take(), (std::vector<Posted>{{child, WM_CHAR, 'a', 1},
                                         {child, WM_CHAR, 0x4E2D, 1},
                                         {child, WM_CHAR, 0xFFFD, 1},
                                         {child, WM_MOUSEWHEEL, MAKELONG(0, static_cast<WORD>(-120)),
                                          MAKELPARAM(110, 60)}}));
}

TEST_F(WindowInputTest, CloseFocusAndLeaveReachTheTopWindowAndUnknownWindowsAreIgnored) {
  platform::DisplayInput in;
  in.kind = Kind::kClose;
  platform::DeliverDisplayInput(top, in);
  in.kind = Kind::kFocusGained;
  platform::DeliverDisplayInput(top, in);
  EXPECT_EQ(GetFocus(), top);
  in.kind = Kind::kMouseLeave;
  platform::DeliverDisplayInput(top, in);
  in.kind = Kind::kFocusLost;
  platform::DeliverDisplayInput(top, in);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(Take(), (std::vector<Posted>{{top, WM_CLOSE, 0, 0},
                                         {top, WM_SETFOCUS, 0, 0},
                                         {top, WM_MOUSELEAVE, 0, 0},
                                         {top, WM_KILLFOCUS, 0, 0}}));
  // A child or a window that is gone takes no input from a display.
  platform::DeliverDisplayInput(child, Mouse(Kind::kMouseMove, 1, 1));
  platform::DeliverDisplayInput(reinterpret_cast<HWND>(0x7FFFFFF0), Mouse(Kind::kMouseMove, 1, 1));
  EXPECT_EQ(Take(), std::vector<Posted>{});
}

}  // namespace
