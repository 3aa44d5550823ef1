// The input road with the memory display: input played into a window through its display
// (`InjectInput`) lands as posted messages of the right window, with the flags, key details and
// mouse-leave requests a person's input gives; the window manager's geometry is followed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/window/window.h"

namespace {

struct Posted {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  friend bool operator==(const Posted&, const Posted&) = default;
};

std::ostream& operator<<(std::ostream& out, const Posted& p) {
  return out << "{" << p.hwnd << ", 0x" << std::hex << p.message << ", 0x" << p.wParam << ", 0x" << p.lParam
             << std::dec << "}";
}

// What the windows' procedures were called with (paint and the sizes of creation left out).
std::vector<Posted> g_called;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOVE || message == WM_SIZE) g_called.push_back({hwnd, message, wParam, lParam});
  return DefWindowProc(hwnd, message, wParam, lParam);
}

using Kind = platform::DisplayInput::Kind;
using In = platform::DisplayInput;

class WindowInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    WNDCLASS wc;
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = "InputPlain";
    RegisterClass(&wc);
  }
  void SetUp() override {
    top = CreateWindowEx(0, "InputPlain", "top", WS_OVERLAPPEDWINDOW, 100, 50, 200, 100, nullptr, nullptr,
                         nullptr, nullptr);
    child = CreateWindowEx(0, "InputPlain", "", WS_CHILD | WS_VISIBLE, 120, 20, 60, 40, top, nullptr, nullptr,
                           nullptr);
    hidden = CreateWindowEx(0, "InputPlain", "", WS_CHILD, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
    g_called.clear();
  }
  void TearDown() override {
    SetFocus(nullptr);
    ReleaseCapture();
    platform::InjectInput(top, In::MouseLeave());
    DestroyWindow(top);
    Take();
  }
  // The posted messages now waiting, in order (the top window stays hidden, so none paints).
  static std::vector<Posted> Take() {
    std::vector<Posted> out;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message != WM_PAINT)
      out.push_back({msg.hwnd, msg.message, msg.wParam, msg.lParam});
    return out;
  }
  // Plays `input` into hwnd and gives what it posted.
  static std::vector<Posted> Play(HWND hwnd, const In& input) {
    EXPECT_TRUE(platform::InjectInput(hwnd, input));
    return Take();
  }
  static bool Track(HWND hwnd, DWORD flags = TME_LEAVE) {
    TRACKMOUSEEVENT request;
    request.dwFlags = flags;
    request.hwndTrack = hwnd;
    return TrackMouseEvent(&request) != FALSE;
  }

  HWND top = nullptr, child = nullptr, hidden = nullptr;
};

TEST_F(WindowInputTest, MouseGoesToTheVisibleWindowUnderThePointOrToTheCaptureWithTheButtonsHeld) {
  struct Case {
    const char* what;
    HWND into;  // the window whose client coordinates the input has
    In input;
    bool captured;
    Posted expected;
  };
  const Case cases[] = {
      {"move over the top window",
       top,
       In::MouseMove(10, 60),
       false,
       {top, WM_MOUSEMOVE, 0, MAKELPARAM(10, 60)}},
      {"press over the child (a hidden child is passed over)",
       top,
       In::ButtonDown(1, 130, 30),
       false,
       {child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)}},
      {"a move with the button held",
       top,
       In::MouseMove(131, 30),
       false,
       {child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(11, 10)}},
      {"release", top, In::ButtonUp(1, 131, 30), false, {child, WM_LBUTTONUP, 0, MAKELPARAM(11, 10)}},
      {"second press of a double click, played in the child's coordinates",
       child,
       In::ButtonDown(1, 10, 10, 2),
       false,
       {child, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10)}},
      {"right press while the left is held",
       top,
       In::ButtonDown(3, 5, 5),
       false,
       {top, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(5, 5)}},
      {"right release", top, In::ButtonUp(3, 5, 5), false, {top, WM_RBUTTONUP, MK_LBUTTON, MAKELPARAM(5, 5)}},
      {"middle press",
       top,
       In::ButtonDown(2, 5, 5),
       false,
       {top, WM_MBUTTONDOWN, MK_LBUTTON | MK_MBUTTON, MAKELPARAM(5, 5)}},
      {"middle release",
       top,
       In::ButtonUp(2, 5, 5),
       false,
       {top, WM_MBUTTONUP, MK_LBUTTON, MAKELPARAM(5, 5)}},
      {"captured: the child has it, in its own coordinates",
       top,
       In::ButtonUp(1, 5, 5),
       true,
       {child, WM_LBUTTONUP, 0, MAKELPARAM(-115, -15)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.captured) SetCapture(child);
    EXPECT_EQ(Play(c.into, c.input), std::vector<Posted>{c.expected});
    ReleaseCapture();
  }
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p, (POINT{105, 55}));  // the latest mouse position on the screen
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
}

// A capture held by a window of another top-level window (a dropped list, a pop-up) takes the mouse
// input given to this one, in its own coordinates, so a press elsewhere can close it.
TEST_F(WindowInputTest, ACaptureInAnotherTopLevelWindowTakesTheInputInItsOwnCoordinates) {
  HWND popup =
      CreateWindowEx(0, "InputPlain", "", WS_POPUP, 300, 200, 50, 40, top, nullptr, nullptr, nullptr);
  ASSERT_NE(popup, nullptr);
  Take();
  SetCapture(popup);
  const Posted pressed{popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(105 - 300, 55 - 200)};
  EXPECT_EQ(Play(top, In::ButtonDown(1, 5, 5)), std::vector<Posted>{pressed});
  ReleaseCapture();
  const Posted released{top, WM_LBUTTONUP, 0, MAKELPARAM(5, 5)};
  EXPECT_EQ(Play(top, In::ButtonUp(1, 5, 5)), std::vector<Posted>{released});
  DestroyWindow(popup);
}

TEST_F(WindowInputTest, KeysCarryScanCodeExtendedAltPreviousStateAndTransitionAndAltMakesSystemKeys) {
  struct Step {
    In input;
    UINT message;
    DWORD lParam;
  };
  const Step steps[] = {
      {In::KeyDown('A'), WM_KEYDOWN, 0x001E0001},
      {In::KeyDown('A', true), WM_KEYDOWN, 0x401E0001},  // the keyboard repeats it
      {In::KeyDown('A'), WM_KEYDOWN, 0x401E0001},        // down again without an up: it was down
      {In::KeyUp('A'), WM_KEYUP, 0xC01E0001},
      {In::KeyDown(VK_LEFT), WM_KEYDOWN, 0x014B0001},  // an extended key
      {In::KeyUp(VK_LEFT), WM_KEYUP, 0xC14B0001},
      {In::KeyDown('5'), WM_KEYDOWN, 0x00060001},
      {In::KeyUp('5'), WM_KEYUP, 0xC0060001},
      {In::KeyDown(VK_F1 + 11), WM_KEYDOWN, 0x00580001},  // F12
      {In::KeyUp(VK_F1 + 11), WM_KEYUP, 0xC0580001},
      {In::KeyDown(VK_MENU), WM_SYSKEYDOWN, 0x20380001},
      {In::KeyDown('X'), WM_SYSKEYDOWN, 0x202D0001},
      {In::KeyUp('X'), WM_SYSKEYUP, 0xE02D0001},
      {In::KeyUp(VK_MENU), WM_SYSKEYUP, 0xC0380001},
      {In::KeyDown(VK_F10), WM_SYSKEYDOWN, 0x00440001},
      {In::KeyUp(VK_F10), WM_SYSKEYUP, 0xC0440001},
      {In::KeyDown(VK_CONTROL), WM_KEYDOWN, 0x001D0001},
      {In::KeyDown(VK_MENU), WM_KEYDOWN, 0x20380001},  // Ctrl+Alt: plain keys
      {In::KeyUp(VK_MENU), WM_KEYUP, 0xC0380001},
      {In::KeyUp(VK_CONTROL), WM_KEYUP, 0xC01D0001},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "key 0x" << std::hex << step.input.virtualKey);
    EXPECT_EQ(
        Play(top, step.input),
        (std::vector<Posted>{{top, step.message, step.input.virtualKey, static_cast<LPARAM>(step.lParam)}}));
  }
  // A display that knows Alt is held (pressed before the window had the keyboard) says so.
  In altX = In::KeyDown('X');
  altX.alt = true;
  EXPECT_EQ(Play(top, altX), (std::vector<Posted>{{top, WM_SYSKEYDOWN, 'X', 0x202D0001}}));
  Play(top, In::KeyUp('X'));
}

TEST_F(WindowInputTest, KeyStateFollowsTheKeysAndIsForgottenWhenTheKeyboardGoesElsewhere) {
  const short toggledBefore = GetKeyState(VK_SHIFT) & 1;
  Play(top, In::KeyDown(VK_SHIFT));
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_NE(GetKeyState(VK_SHIFT) & 1, toggledBefore);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  // Shift held: mouse messages say so.
  EXPECT_EQ(Play(top, In::MouseMove(1, 1)),
            (std::vector<Posted>{{top, WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(1, 1)}}));
  Play(top, In::KeyUp(VK_SHIFT));
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);

  Play(top, In::KeyDown(VK_CONTROL));
  Play(top, In::Focus(true));
  Play(top, In::Focus(false));
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  // Its release, seen later, is a plain release.
  EXPECT_EQ(Play(top, In::KeyUp(VK_CONTROL)), (std::vector<Posted>{{top, WM_KEYUP, VK_CONTROL, 0xC01D0001}}));
}

TEST_F(WindowInputTest, WheelAndTextGoToTheFocusWindowInsideElseToTheTopWindow) {
  EXPECT_EQ(Play(top, In::Text("b")), (std::vector<Posted>{{top, WM_CHAR, 'b', 1}}));
  SetFocus(child);
  Take();
  // A broken last character becomes U+FFFD.
  EXPECT_EQ(Play(top, In::Text("a中\xE4\xB8")),
            (std::vector<Posted>{
                {child, WM_CHAR, 'a', 1}, {child, WM_CHAR, 0x4E2D, 1}, {child, WM_CHAR, 0xFFFD, 1}}));
  // The wheel: 120 a step with the buttons held in the low word, screen coordinates.
  Play(top, In::ButtonDown(3, 10, 10));
  EXPECT_EQ(Play(top, In::Wheel(-1, 10, 10)),
            (std::vector<Posted>{
                {child, WM_MOUSEWHEEL, MAKELONG(MK_RBUTTON, static_cast<WORD>(-120)), MAKELPARAM(110, 60)}}));
  Play(top, In::ButtonUp(3, 10, 10));
}

TEST_F(WindowInputTest, MouseLeaveComesOncePerRequestWhenThePointerLeavesTheWindowsOwnArea) {
  struct Step {
    const char* what;
    HWND track;  // asked for before the input (TME_LEAVE), null for none
    In input;
    std::vector<Posted> expected;
  };
  const In overChild = In::MouseMove(130, 30), overTop = In::MouseMove(10, 10);
  const std::vector<Step> steps = {
      {"nothing asked: leaving the window says nothing", nullptr, In::MouseLeave(), {}},
      {"the pointer comes over the child",
       nullptr,
       overChild,
       {{child, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)}}},
      {"asked twice while over it, moving inside it",
       child,
       In::MouseMove(131, 31),
       {{child, WM_MOUSEMOVE, 0, MAKELPARAM(11, 11)}}},
      {"", child, overTop, {{child, WM_MOUSELEAVE, 0, 0}, {top, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)}}},
      {"the request was used up", nullptr, overChild, {{child, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)}}},
      {"the parent is left for a child", nullptr, overTop, {{top, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)}}},
      {"", top, overChild, {{top, WM_MOUSELEAVE, 0, 0}, {child, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10)}}},
      {"off the program's windows", child, In::MouseLeave(), {{child, WM_MOUSELEAVE, 0, 0}}},
      {"back over the child",
       nullptr,
       In::MouseMove(140, 30),
       {{child, WM_MOUSEMOVE, 0, MAKELPARAM(20, 10)}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.track) {
      EXPECT_TRUE(Track(step.track));
      if (step.track == child) {
        EXPECT_TRUE(Track(step.track));  // asking again changes nothing
      }
    }
    EXPECT_EQ(Play(top, step.input), step.expected);
  }
  // Asked while the pointer is elsewhere: at once.
  EXPECT_TRUE(Track(top));
  EXPECT_EQ(Take(), (std::vector<Posted>{{top, WM_MOUSELEAVE, 0, 0}}));

  // A request can be asked after and dropped; a window that is gone asks nothing.
  EXPECT_TRUE(Track(child));
  TRACKMOUSEEVENT query;
  query.dwFlags = TME_QUERY;
  query.hwndTrack = child;
  EXPECT_TRUE(TrackMouseEvent(&query));
  EXPECT_EQ(query.dwFlags, TME_LEAVE);
  EXPECT_TRUE(Track(child, TME_LEAVE | TME_CANCEL));
  EXPECT_EQ(Play(top, In::MouseLeave()), std::vector<Posted>{});
  EXPECT_FALSE(Track(reinterpret_cast<HWND>(0x7FFFFFF0)));
  TRACKMOUSEEVENT wrongSize;
  wrongSize.cbSize = 4;
  wrongSize.dwFlags = TME_LEAVE;
  wrongSize.hwndTrack = child;
  EXPECT_FALSE(TrackMouseEvent(&wrongSize));
  Play(top, overChild);
  Track(child);
  DestroyWindow(child);
  EXPECT_EQ(Play(top, In::MouseLeave()), std::vector<Posted>{});
}

TEST_F(WindowInputTest, TheWindowFollowsTheGeometryTheWindowManagerGivesOnItsOwnThread) {
  ShowWindow(top, SW_SHOW);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  g_called.clear();
  // Two in a row before the thread looks: only the latest is taken, as one change.
  EXPECT_TRUE(platform::InjectInput(top, In::Geometry(300, 200, 320, 240)));
  EXPECT_TRUE(platform::InjectInput(top, In::Geometry(310, 210, 330, 250)));
  RECT rect;
  GetWindowRect(top, &rect);
  EXPECT_EQ(rect, (RECT{100, 50, 300, 150}));  // nothing changes before the thread takes it
  bool painted = false;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(msg.hwnd, &ps);
      painted = painted || (msg.hwnd == top && ps.rcPaint == RECT{0, 0, 330, 250});
      EndPaint(msg.hwnd, &ps);
      continue;
    }
    DispatchMessage(&msg);
  }
  EXPECT_EQ(g_called, (std::vector<Posted>{{top, WM_MOVE, 0, MAKELPARAM(310, 210)},
                                           {top, WM_SIZE, SIZE_RESTORED, MAKELPARAM(330, 250)}}));
  GetWindowRect(top, &rect);
  EXPECT_EQ(rect, (RECT{310, 210, 640, 460}));
  const platform::Surface* surface = platform::GetWindowSurface(top);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->Width(), 330);
  EXPECT_EQ(surface->Height(), 250);
  EXPECT_TRUE(painted);  // the whole new area is painted again

  // Only a move: WM_MOVE alone; the same place again: nothing.
  g_called.clear();
  platform::InjectInput(top, In::Geometry(0, 0, 330, 250));
  platform::InjectInput(child, In::Geometry(0, 0, 330, 250));  // a child's geometry is its top window's
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message != WM_PAINT) DispatchMessage(&msg);
  EXPECT_EQ(g_called, (std::vector<Posted>{{top, WM_MOVE, 0, MAKELPARAM(0, 0)}}));
}

TEST_F(WindowInputTest, CloseFocusAndUnknownWindows) {
  EXPECT_EQ(Play(top, In::Close()), (std::vector<Posted>{{top, WM_CLOSE, 0, 0}}));
  EXPECT_EQ(Play(top, In::Focus(true)), (std::vector<Posted>{{top, WM_SETFOCUS, 0, 0}}));
  EXPECT_EQ(GetFocus(), top);
  EXPECT_EQ(Play(top, In::Focus(false)), (std::vector<Posted>{{top, WM_KILLFOCUS, 0, 0}}));
  EXPECT_EQ(GetFocus(), nullptr);
  // A child or a window that is gone takes no input straight from a display; nothing can be
  // played into a window that does not exist.
  platform::DeliverDisplayInput(child, In::MouseMove(1, 1));
  platform::DeliverDisplayInput(reinterpret_cast<HWND>(0x7FFFFFF0), In::MouseMove(1, 1));
  EXPECT_FALSE(platform::InjectInput(reinterpret_cast<HWND>(0x7FFFFFF0), In::MouseMove(1, 1)));
  EXPECT_EQ(Take(), std::vector<Posted>{});
}

TEST_F(WindowInputTest, CursorsMadeFromPicturesAreShownAndFreed) {
  platform::Surface picture(16, 16);
  picture.Fill(0xFF00A0FF);
  HCURSOR made = platform::CreateCursorFromPicture(picture, 3, 4);
  ASSERT_NE(made, nullptr);
  SetCursor(made);
  const int shown = platform::GetDisplay()->CurrentCursor();
  EXPECT_GE(shown, platform::kFirstPictureCursor);
  HCURSOR second = platform::CreateCursorFromPicture(picture, 0, 0);
  ASSERT_NE(second, nullptr);
  SetCursor(second);
  EXPECT_NE(platform::GetDisplay()->CurrentCursor(), shown);
  SetCursor(made);
  EXPECT_EQ(platform::GetDisplay()->CurrentCursor(), shown);
  // Freed while shown: the arrow; set again: the arrow.
  EXPECT_TRUE(DestroyCursor(made));
  EXPECT_EQ(platform::GetDisplay()->CurrentCursor(), 32512);
  SetCursor(second);
  SetCursor(made);
  EXPECT_EQ(platform::GetDisplay()->CurrentCursor(), 32512);
  EXPECT_TRUE(DestroyCursor(second));
  // System cursors are shared: freeing one keeps it.
  HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  EXPECT_TRUE(DestroyCursor(hand));
  SetCursor(hand);
  EXPECT_EQ(platform::GetDisplay()->CurrentCursor(), 32649);
  EXPECT_FALSE(DestroyCursor(nullptr));
  // No cursor from an empty picture or a hot spot outside it.
  EXPECT_EQ(platform::CreateCursorFromPicture(platform::Surface(), 0, 0), nullptr);
  EXPECT_EQ(platform::CreateCursorFromPicture(picture, 16, 0), nullptr);
  EXPECT_EQ(platform::CreateCursorFromPicture(picture, 0, -1), nullptr);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));

  EXPECT_TRUE(platform::SetWindowIcon(child, picture));  // the top window's icon
  EXPECT_FALSE(platform::SetWindowIcon(top, platform::Surface()));
  EXPECT_FALSE(platform::SetWindowIcon(reinterpret_cast<HWND>(0x7FFFFFF0), picture));
}

}  // namespace
