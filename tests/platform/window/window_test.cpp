#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/display/display.h"
#include "platform/thread/sync.h"
#include "platform/window/idle.h"
#include "tests/support/temp_dir.h"

namespace {

// Every message a test window gets, in order.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
thread_local std::vector<Seen>* t_seen = nullptr;
constexpr UINT UM_ANSWER = WM_USER + 1;
bool g_refuseCreate = false;
POINT g_minimum{0, 0};  // what a test window answers to WM_GETMINMAXINFO

LRESULT RecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (t_seen) t_seen->push_back(Seen{hwnd, message, wParam, lParam});
  switch (message) {
    case WM_CREATE:
      return g_refuseCreate ? -1 : 0;
    case UM_ANSWER:
      return static_cast<LRESULT>(wParam * 2);
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = g_minimum;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
      FillRect(dc, &ps.rcPaint, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    WNDCLASS wc;
    wc.lpfnWndProc = &RecorderProc;
    wc.lpszClassName = "TestRecorder";
    RegisterClass(&wc);
  }
  void SetUp() override {
    t_seen = &m_seen;
    g_refuseCreate = false;
    g_minimum = POINT{0, 0};
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    m_seen.clear();
  }
  void TearDown() override {
    for (HWND h : m_windows) DestroyWindow(h);
    t_seen = nullptr;
  }
  HWND Make(int w = 40, int h = 30, HWND parent = nullptr, DWORD style = 0) {
    HWND hwnd = CreateWindowEx(0, "TestRecorder", "t", style | (parent ? WS_CHILD : 0), 0, 0, w, h, parent,
                               nullptr, nullptr, nullptr);
    if (hwnd && !parent) m_windows.push_back(hwnd);
    return hwnd;
  }
  std::vector<UINT> Messages(HWND hwnd) const {
    std::vector<UINT> out;
    for (const Seen& s : m_seen)
      if (s.hwnd == hwnd) out.push_back(s.message);
    return out;
  }
  std::vector<Seen> m_seen;
  std::vector<HWND> m_windows;
};

TEST_F(WindowTest, CreationSendsCreateThenSizeAndARefusalGivesNoWindow) {
  EXPECT_FALSE(RegisterClass(nullptr));
  WNDCLASS again;
  again.lpfnWndProc = &RecorderProc;
  again.lpszClassName = "TestRecorder";
  EXPECT_FALSE(RegisterClass(&again));
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);

  HWND hwnd = Make(40, 30);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(Messages(hwnd), (std::vector<UINT>{WM_CREATE, WM_SIZE}));
  EXPECT_EQ(m_seen[1].lParam, MAKELPARAM(40, 30));
  RECT r;
  GetClientRect(hwnd, &r);
  EXPECT_EQ(r, (RECT{0, 0, 40, 30}));

  g_refuseCreate = true;
  m_seen.clear();
  HWND refused = CreateWindowEx(0, "TestRecorder", "", 0, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(refused, nullptr);
  ASSERT_EQ(m_seen.size(), 3u);
  EXPECT_EQ(m_seen[1].message, WM_DESTROY);
  EXPECT_EQ(m_seen[2].message, WM_NCDESTROY);
  EXPECT_FALSE(IsWindow(m_seen[0].hwnd));
}

TEST_F(WindowTest, DestroyReachesParentThenChildrenAndForgetsThem) {
  HWND parent = Make(50, 50);
  HWND child = Make(10, 10, parent);
  HWND grandchild = Make(5, 5, child);
  m_seen.clear();
  ASSERT_TRUE(DestroyWindow(parent));
  m_windows.clear();
  // WM_DESTROY parent first, then WM_NCDESTROY children first.
  ASSERT_EQ(m_seen.size(), 6u);
  EXPECT_EQ(m_seen[0].hwnd, parent);
  EXPECT_EQ(m_seen[1].hwnd, child);
  EXPECT_EQ(m_seen[2].hwnd, grandchild);
  EXPECT_EQ(m_seen[3].hwnd, grandchild);
  EXPECT_EQ(m_seen[3].message, WM_NCDESTROY);
  EXPECT_EQ(m_seen[5].hwnd, parent);
  EXPECT_EQ(m_seen[5].message, WM_NCDESTROY);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(DestroyWindow(parent));
  EXPECT_EQ(SendMessage(child, UM_ANSWER, 1, 0), 0);
  EXPECT_FALSE(PostMessage(child, UM_ANSWER, 1, 0));
}

// A top-level window made with another as its parent is owned by it: it and its children go when
// the owner goes (an owned dialog left open would otherwise outlive its frame); a window of its own
// stays.
TEST_F(WindowTest, DestroyTakesTheOwnedWindowsWithTheOwner) {
  HWND owner = Make(50, 50);
  HWND view = Make(20, 20, owner);
  HWND dialog = CreateWindowEx(0, "TestRecorder", "d", 0, 0, 0, 30, 30, view, nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetParent(dialog), nullptr) << "top-level, owned by the view's frame";
  HWND item = Make(5, 5, dialog);
  HWND other = Make(10, 10);
  m_seen.clear();
  ASSERT_TRUE(DestroyWindow(owner));
  m_windows = {other};
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(item));
  EXPECT_TRUE(IsWindow(other));
  for (HWND h : {owner, view, dialog, item}) {
    EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY})) << h;
  }
}

TEST_F(WindowTest, PostedMessagesComeInOrderBeforeQuit) {
  HWND hwnd = Make();
  PostMessage(hwnd, WM_USER + 10, 1, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 11, 2, 0);
  PostQuitMessage(7);
  PostMessage(hwnd, WM_USER + 12, 3, 0);
  MSG m;
  std::vector<UINT> got;
  while (GetMessage(&m, nullptr, 0, 0)) got.push_back(m.message);
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 10, WM_USER + 11, WM_USER + 12}));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage) {
  HWND a = Make();
  HWND b = Make();
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(b, WM_USER + 5, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, b);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, a);
  EXPECT_EQ(DispatchMessage(&m), 0);
  EXPECT_EQ(Messages(a).back(), WM_USER + 1u);
}

TEST_F(WindowTest, AParentFilterTakesItsChildrensMessagesOnly) {
  HWND parent = Make(50, 50);
  HWND child = Make(10, 10, parent);
  HWND grandchild = Make(5, 5, child);
  HWND other = Make();
  PostMessage(other, WM_USER + 1, 0, 0);
  PostMessage(grandchild, WM_USER + 2, 0, 0);
  PostMessage(child, WM_USER + 3, 0, 0);
  MSG m;
  std::vector<HWND> got;
  while (PeekMessage(&m, parent, 0, 0, PM_REMOVE)) got.push_back(m.hwnd);
  EXPECT_EQ(got, (std::vector<HWND>{grandchild, child}));
  EXPECT_FALSE(PeekMessage(&m, child, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, other);
}

// WM_QUIT belongs to no window: only an unfiltered get or peek takes it.
TEST_F(WindowTest, AWindowFilterNeverTakesTheQuitMessage) {
  HWND hwnd = Make();
  PostQuitMessage(5);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, hwnd, 0, 0, PM_REMOVE));
  // The filtered GetMessage must wait for the window's message. The other thread's send is
  // answered inside GetMessage, which looks at its queue again before the post can come: a
  // filter that took WM_QUIT would return it there.
  CThread other([&] {
    SendMessage(hwnd, UM_ANSWER, 1, 0);
    PostMessage(hwnd, WM_USER + 40, 0, 0);
  });
  const BOOL got = GetMessage(&m, hwnd, 0, 0);
  other.Join();
  EXPECT_TRUE(got);
  EXPECT_EQ(m.message, WM_USER + 40);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 5u);
}

TEST_F(WindowTest, PeekingWithoutRemovingLeavesATimerDue) {
  platform::FakeClock clock;
  clock.SetTicks(2000);
  platform::ScopedTimeSource scope(&clock);
  HWND hwnd = Make();
  SetTimer(hwnd, 3, 100, nullptr);
  clock.Advance(100);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  clock.Advance(50);  // still due: the look did not start a new period
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));  // taking it did
  clock.Advance(100);
  EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  KillTimer(hwnd, 3);
}

TEST_F(WindowTest, ATimerLongerThanTheLongestRunsAtTheLongestInsteadOfAtOnce) {
  platform::FakeClock clock;
  clock.SetTicks(1000);
  platform::ScopedTimeSource scope(&clock);
  HWND hwnd = Make();
  for (UINT elapse : {0x80000000u, 0xFFFFFFFFu}) {
    SetTimer(hwnd, 4, elapse, nullptr);
    MSG m;
    clock.Advance(10);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << elapse;
    clock.Advance(USER_TIMER_MAXIMUM - 11);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << elapse;
    clock.Advance(1);  // the longest period has passed
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << elapse;
    EXPECT_EQ(m.wParam, 4u);
    KillTimer(hwnd, 4);
  }
}

TEST_F(WindowTest, SendAcrossThreadsRunsOnTheOwnerThreadAndReturnsItsResult) {
  HWND hwnd = Make();
  const DWORD owner = GetCurrentThreadId();
  std::atomic<LRESULT> answer{-1};
  std::atomic<bool> sent{false};
  CThread other([&] {
    answer = SendMessage(hwnd, UM_ANSWER, 21, 0);
    sent = true;
    PostThreadMessage(owner, WM_USER + 99, 0, 0);  // wakes the owner's GetMessage
  });
  // The owner handles the sent message while it waits for its own messages.
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) && m.message != WM_USER + 99) DispatchMessage(&m);
  other.Join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(answer, 42);
  ASSERT_FALSE(m_seen.empty());
  EXPECT_EQ(Messages(hwnd).back(), UM_ANSWER);  // recorded on this thread's list
}

TEST_F(WindowTest, PostsFromAnotherThreadArriveInTheirOrder) {
  HWND hwnd = Make();
  CThread other([&] {
    for (int i = 0; i < 200; ++i) PostMessage(hwnd, WM_USER + 20, static_cast<WPARAM>(i), 0);
    PostMessage(hwnd, WM_USER + 21, 0, 0);
  });
  MSG m;
  std::vector<WPARAM> got;
  while (GetMessage(&m, nullptr, 0, 0) && m.message != WM_USER + 21) {
    EXPECT_EQ(m.hwnd, hwnd);
    got.push_back(m.wParam);
  }
  other.Join();
  ASSERT_EQ(got.size(), 200u);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i);
}

TEST_F(WindowTest, SendTimeoutGivesUpWhenTheOwnerDoesNotListen) {
  HWND hwnd = Make();
  std::atomic<LRESULT> ok{-1};
  CThread other([&] {
    DWORD_PTR result = 123;
    ok = SendMessageTimeout(hwnd, UM_ANSWER, 1, 0, SMTO_NORMAL, 50, &result);
  });
  other.Join();  // this thread never pumps: the sender must come back by itself
  EXPECT_EQ(ok, 0);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));  // nothing left behind
  EXPECT_TRUE(Messages(hwnd).back() != UM_ANSWER);
}

TEST_F(WindowTest, SendToAThreadThatEndsIsAnsweredWithZero) {
  std::atomic<HWND> hwnd{nullptr};
  std::atomic<bool> senderWaited{false};
  CEvent made(true);
  CThread owner([&] {
    hwnd = CreateWindowEx(0, "TestRecorder", "", 0, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    made.Set();
    // End only once the message is queued and unanswered: the thread's end must answer it.
    senderWaited = platform::WaitForSentMessage(5000);
  });
  ASSERT_EQ(made.Wait(5000), WAIT_OBJECT_0);
  std::atomic<LRESULT> answer{-1};
  CThread sender([&] { answer = SendMessage(hwnd, UM_ANSWER, 5, 0); });
  owner.Join();
  sender.Join();
  EXPECT_TRUE(senderWaited);
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(PostMessage(hwnd, UM_ANSWER, 0, 0));
}

TEST_F(WindowTest, CallsFromAnotherThreadRunTheProcedureOnTheOwnerThreadAndWakeIt) {
  // The owner sits in GetMessage while another thread acts on its window: the procedure's
  // messages are recorded only on the owner thread's list, and a window made invalid gets its
  // WM_PAINT without any other wake-up.
  constexpr UINT kDone = WM_USER + 97, kGiveUp = WM_USER + 98;
  struct Case {
    const char* name;
    std::function<void(HWND, HWND)> prepare;  // on the owner thread
    std::function<void(HWND, HWND)> act;      // on the other thread
    bool untilPaint;                          // else until the other thread is done
    std::vector<UINT> wantA;
  };
  auto shownAndValid = [](HWND a, HWND) {
    ShowWindow(a, SW_SHOW);
    ValidateRect(a, nullptr);
  };
  const Case cases[] = {
      {"show",
       [](HWND, HWND) {},
       [](HWND a, HWND) { ShowWindow(a, SW_SHOW); },
       true,
       {WM_SHOWWINDOW, WM_PAINT, WM_ERASEBKGND}},
      {"move and size",
       shownAndValid,
       [](HWND a, HWND) { MoveWindow(a, 1, 2, 60, 50, TRUE); },
       true,
       {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE, WM_PAINT, WM_ERASEBKGND}},
      {"move only",
       shownAndValid,
       [](HWND a, HWND) { MoveWindow(a, 3, 4, 40, 30, TRUE); },
       true,
       {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_PAINT, WM_ERASEBKGND}},
      {"update",
       [](HWND a, HWND) { ShowWindow(a, SW_SHOW); },
       [](HWND a, HWND) { UpdateWindow(a); },
       false,
       {WM_PAINT, WM_ERASEBKGND}},
      {"focus",
       [](HWND, HWND) {},
       [](HWND a, HWND b) {
         SetFocus(a);
         SetFocus(b);
       },
       false,
       {WM_SETFOCUS, WM_KILLFOCUS}},
      {"capture",
       [](HWND, HWND) {},
       [](HWND a, HWND b) {
         SetCapture(a);
         SetCapture(b);
         ReleaseCapture();
       },
       false,
       {WM_CAPTURECHANGED}},
  };
  const DWORD owner = GetCurrentThreadId();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND a = Make(40, 30);
    HWND b = Make(10, 10);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    c.prepare(a, b);
    m_seen.clear();
    CEvent painted(true);
    CThread other([&] {
      c.act(a, b);
      // Nothing posted before the paint: it must come by itself. Bounded: an owner that is never
      // woken is told to give up, and the test fails.
      if (c.untilPaint && painted.Wait(5000) != WAIT_OBJECT_0) PostThreadMessage(owner, kGiveUp, 0, 0);
      PostThreadMessage(owner, kDone, 0, 0);
    });
    bool gaveUp = false;
    while (c.untilPaint && GetMessage(&m, nullptr, 0, 0)) {
      if (m.message == kGiveUp) {
        gaveUp = true;
        break;
      }
      DispatchMessage(&m);
      if (m.message == WM_PAINT && m.hwnd == a) break;
    }
    painted.Set();
    // Then answer what the other thread still sends until it is done; no WM_PAINT is taken here.
    while (GetMessage(&m, nullptr, kDone, kDone) && m.message != kDone) {
    }
    other.Join();
    EXPECT_FALSE(gaveUp);
    // A message sent during the wait may be answered before or after the paint.
    std::vector<UINT> got = Messages(a), want = c.wantA;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
}

std::atomic<int> g_timerProcCalls{0};
void CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_timerProcCalls; }

TEST_F(WindowTest, OnlyALiveTimerOfTheThreadHasItsProcedureCalled) {
  platform::FakeClock clock;
  clock.SetTicks(5000);
  platform::ScopedTimeSource scope(&clock);
  HWND hwnd = Make();
  ASSERT_EQ(SetTimer(hwnd, 5, 10, &CountingTimerProc), 5u);
  const UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, &CountingTimerProc);
  clock.Advance(10);
  MSG windowTick{}, threadTick{};
  ASSERT_TRUE(PeekMessage(&windowTick, hwnd, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&threadTick, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(threadTick.hwnd, nullptr);
  const LPARAM proc = reinterpret_cast<LPARAM>(&CountingTimerProc);
  auto posted = [](HWND h, WPARAM id, LPARAM l) {
    MSG m{};
    m.hwnd = h;
    m.message = WM_TIMER;
    m.wParam = id;
    m.lParam = l;
    return m;
  };
  struct Case {
    const char* name;
    MSG msg;
    bool procCalled;
    bool windowGetsIt;
  };
  const Case cases[] = {
      {"window timer", windowTick, true, false},
      {"thread timer", threadTick, true, false},
      {"posted with a made-up address", posted(hwnd, 1, 0x41414141), false, true},
      {"posted with the procedure but another id", posted(hwnd, 6, proc), false, true},
      {"posted to no window with a made-up address", posted(nullptr, threadTimer, 0x41414141), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_seen.clear();
    const int before = g_timerProcCalls;
    DispatchMessage(&c.msg);
    EXPECT_EQ(g_timerProcCalls - before, c.procCalled ? 1 : 0);
    ASSERT_EQ(Messages(hwnd).size(), c.windowGetsIt ? 1u : 0u);
    if (c.windowGetsIt) {
      EXPECT_EQ(m_seen[0].lParam, c.msg.lParam);
    }
  }
  // A tick taken before its timer was killed reaches the window, not the procedure.
  KillTimer(hwnd, 5);
  m_seen.clear();
  const int before = g_timerProcCalls;
  DispatchMessage(&windowTick);
  EXPECT_EQ(g_timerProcCalls, before);
  EXPECT_EQ(Messages(hwnd), (std::vector<UINT>{WM_TIMER}));
  KillTimer(nullptr, threadTimer);
}

// A fake clock that counts how often it is read and tells when that passes a limit.
class CountingClock final : public platform::TimeSource {
 public:
  std::uint64_t TickMs() override {
    if (++m_reads == kLimit) busy.Set();
    return m_clock.TickMs();
  }
  SYSTEMTIME LocalTime() override { return m_clock.LocalTime(); }
  void Advance(std::uint64_t ms) { m_clock.Advance(ms); }
  void ResetReads() { m_reads = 0; }
  int Reads() const { return m_reads; }
  static constexpr int kLimit = 30;
  CEvent busy{true};

 private:
  platform::FakeClock m_clock;
  std::atomic<int> m_reads{0};
};

TEST_F(WindowTest, AFilteredWaitIsNotShortenedByTimersTheFilterLeaves) {
  // A due thread timer that a window filter never takes must not turn GetMessage into polling:
  // until the posted message comes, the clock is read only a few times.
  CountingClock clock;
  platform::ScopedTimeSource scope(&clock);
  HWND hwnd = Make();
  const UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, nullptr);
  clock.Advance(50);
  clock.ResetReads();
  CThread waker([&] {
    // A polling owner reads the clock about once a millisecond and trips the limit at once.
    clock.busy.Wait(300);
    PostMessage(hwnd, WM_USER + 30, 0, 0);
  });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, hwnd, 0, 0));
  waker.Join();
  EXPECT_EQ(m.message, WM_USER + 30);
  EXPECT_FALSE(clock.busy.IsSet()) << clock.Reads() << " clock reads while waiting";
  // The thread's timer is still there for an unfiltered wait.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, threadTimer);
  KillTimer(nullptr, threadTimer);
}

// A thread's idle functions run only when its queue holds nothing to take, once per look, and
// what they post is taken at once: by PeekMessage, and by GetMessage without waiting.
TEST_F(WindowTest, IdleFunctionsRunWhenTheQueueIsEmptyAndWhatTheyPostIsTakenAtOnce) {
  struct State {
    HWND hwnd = nullptr;
    int calls = 0;
    int posts = 0;
  } state;
  state.hwnd = Make();
  const platform::IdleFunction idle = [](void* context) {
    auto* s = static_cast<State*>(context);
    ++s->calls;
    if (s->posts <= 0) return;
    --s->posts;
    PostMessage(s->hwnd, WM_USER + 40, 0, 0);
  };
  platform::AddIdleFunction(idle, &state);
  platform::AddIdleFunction(idle, &state);  // the same pair is kept once
  MSG m;
  state.posts = 1;
  PostMessage(state.hwnd, WM_USER + 41, 0, 0);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 41u);
  EXPECT_EQ(state.calls, 0) << "a message was there";
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 40u);
  EXPECT_EQ(state.calls, 1);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(state.calls, 2);
  // A filter that takes nothing there still lets them run; what they post waits for its taker.
  state.posts = 1;
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  state.posts = 0;
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 40u);
  state.posts = 1;
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));  // would wait for ever without the idle function
  EXPECT_EQ(m.message, WM_USER + 40u);

  platform::RemoveIdleFunction(idle, &state);
  const int calls = state.calls;
  state.posts = 1;
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(state.calls, calls);
}

TEST_F(WindowTest, TimersFollowTheClockAndIdZeroIsATimer) {
  platform::FakeClock clock;
  clock.SetTicks(1000);
  platform::ScopedTimeSource scope(&clock);
  HWND hwnd = Make();
  EXPECT_EQ(SetTimer(hwnd, 0, 1, nullptr), 1u);  // 1 ms runs at the 10 ms minimum
  EXPECT_EQ(SetTimer(hwnd, 7, 100, nullptr), 7u);
  EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(1), 1, 100, nullptr), 0u);
  MSG m;
  clock.Advance(9);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  clock.Advance(1);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.hwnd, hwnd);
  EXPECT_EQ(m.wParam, 0u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));  // one WM_TIMER per due time
  clock.Advance(95);                                        // t = 105: both due, one message each
  std::vector<WPARAM> ids;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) ids.push_back(m.wParam);
  EXPECT_EQ(ids, (std::vector<WPARAM>{0, 7}));
  EXPECT_TRUE(KillTimer(hwnd, 0));
  EXPECT_FALSE(KillTimer(hwnd, 0));
  clock.Advance(100);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);
  DispatchMessage(&m);
  EXPECT_EQ(Messages(hwnd).back(), WM_TIMER);
  // A thread timer gets a fresh id and no window; a destroyed window's timers stop.
  UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, nullptr);
  EXPECT_NE(threadTimer, 0u);
  DestroyWindow(hwnd);
  clock.Advance(200);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, threadTimer);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  KillTimer(nullptr, threadTimer);
}

TEST_F(WindowTest, InvalidationBringsOnePaintOfTheUnitedAreaForVisibleWindows) {
  HWND hwnd = Make(40, 30);
  MSG m;
  RECT a{1, 1, 5, 5}, b{10, 2, 12, 8};
  InvalidateRect(hwnd, &a, FALSE);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));  // hidden: no paint yet
  ShowWindow(hwnd, SW_SHOW);
  ValidateRect(hwnd, nullptr);
  InvalidateRect(hwnd, &a, FALSE);
  InvalidateRect(hwnd, &b, FALSE);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_EQ(update, (RECT{1, 1, 12, 8}));
  const int presents = platform::GetWindowPresentCount(hwnd);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  DispatchMessage(&m);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(platform::GetWindowPresentCount(hwnd), presents + 1);
  const platform::Surface* s = platform::GetWindowSurface(hwnd);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Pixel(1, 1), 0xFF0080FFu);
  EXPECT_EQ(s->Pixel(11, 7), 0xFF0080FFu);
  EXPECT_EQ(s->Pixel(12, 8), 0u);
  EXPECT_EQ(s->Pixel(0, 0), 0u);
}

// An area invalidated while its window cannot be seen is kept without a paint, also after a search
// for paints found none, and painted once the window holding it is shown: for a child of this
// thread inside the shown window, and for one that another thread made, lying outside the shown
// window's client area (so the showing does not invalidate it again).
TEST_F(WindowTest, AnAreaKeptWhileHiddenIsPaintedOnceTheWindowHoldingItIsShown) {
  HWND top = Make(20, 20);  // hidden
  HWND near = CreateWindowEx(0, "TestRecorder", "", WS_CHILD | WS_VISIBLE, 5, 6, 4, 3, top, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(near, nullptr);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  InvalidateRect(near, nullptr, FALSE);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "hidden: kept, not painted";

  std::mutex mutex;
  std::condition_variable changed;
  enum Stage { kStarting, kKept, kShown, kDone } stage = kStarting;
  auto await = [&](Stage wanted) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return stage >= wanted; });
  };
  auto reach = [&](Stage next) {
    std::lock_guard lock(mutex);
    stage = next;
    changed.notify_all();
  };
  bool keptBeforeShow = false, paintedAfterShow = false;
  CThread other([&] {
    HWND far = CreateWindowEx(0, "TestRecorder", "", WS_CHILD | WS_VISIBLE, 30, 30, 4, 3, top, nullptr,
                              nullptr, nullptr);
    MSG own;
    while (PeekMessage(&own, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&own);
    InvalidateRect(far, nullptr, FALSE);
    keptBeforeShow = far && !PeekMessage(&own, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE);
    reach(kKept);
    if (await(kShown)) {
      paintedAfterShow = PeekMessage(&own, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE) && own.hwnd == far;
      if (paintedAfterShow) DispatchMessage(&own);
    }
    DestroyWindow(far);
    reach(kDone);
  });
  ASSERT_TRUE(await(kKept));
  ShowWindow(top, SW_SHOW);
  m_seen.clear();
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  const std::vector<UINT> nearSaw = Messages(near);
  EXPECT_EQ(std::count(nearSaw.begin(), nearSaw.end(), static_cast<UINT>(WM_PAINT)), 1);
  reach(kShown);
  EXPECT_TRUE(await(kDone));
  other.Join();
  EXPECT_TRUE(keptBeforeShow) << "another thread's hidden child is kept too";
  EXPECT_TRUE(paintedAfterShow) << "and painted on its own thread once the window holding it shows";
}

TEST_F(WindowTest, ChildPaintsIntoItsTopLevelSurfaceAtItsPlace) {
  testsupport::TempDir dir;
  HWND top = Make(20, 20);
  HWND child = CreateWindowEx(0, "TestRecorder", "", WS_CHILD | WS_VISIBLE, 5, 6, 4, 3, top, nullptr, nullptr,
                              nullptr);
  ShowWindow(top, SW_SHOW);
  ValidateRect(top, nullptr);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  const platform::Surface* s = platform::GetWindowSurface(child);
  ASSERT_EQ(s, platform::GetWindowSurface(top));
  EXPECT_EQ(s->Pixel(5, 6), 0xFF0080FFu);
  EXPECT_EQ(s->Pixel(8, 8), 0xFF0080FFu);
  EXPECT_EQ(s->Pixel(9, 8), 0u);
  EXPECT_EQ(s->Pixel(4, 6), 0u);
  RECT wr;
  GetWindowRect(child, &wr);
  EXPECT_EQ(wr, (RECT{5, 6, 9, 9}));
  EXPECT_TRUE(platform::SaveSurfacePng(*s, dir.File("child.png")));
}

TEST_F(WindowTest, ResizeSendsSizeAndResizesTheSurface) {
  HWND hwnd = Make(10, 10);
  m_seen.clear();
  MoveWindow(hwnd, 3, 4, 25, 15, FALSE);
  ASSERT_EQ(Messages(hwnd), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  EXPECT_EQ(m_seen[3].lParam, MAKELPARAM(25, 15));
  EXPECT_EQ(platform::GetWindowSurface(hwnd)->Width(), 25);
  MoveWindow(hwnd, 0, 0, 25, 15, FALSE);  // only moved: no WM_SIZE
  EXPECT_EQ(Messages(hwnd).back(), static_cast<UINT>(WM_MOVE));
}

// A top-level window with a sizing border is asked its smallest size whenever it is sized or
// shown, and never made smaller; a fixed window and a child are laid out as asked.
TEST_F(WindowTest, ASizableWindowIsNeverMadeSmallerThanItsSmallestSize) {
  g_minimum = POINT{30, 20};
  HWND sizable = Make(40, 30, nullptr, WS_THICKFRAME);
  HWND fixed = Make(40, 30);
  HWND child = Make(40, 30, sizable, WS_THICKFRAME);
  m_seen.clear();
  struct Case {
    int cx, cy;
    RECT expected;
  };
  for (const Case& c : {Case{10, 10, RECT{0, 0, 30, 20}}, Case{10, 25, RECT{0, 0, 30, 25}},
                        Case{35, 5, RECT{0, 0, 35, 20}}, Case{50, 40, RECT{0, 0, 50, 40}}}) {
    SetWindowPos(sizable, nullptr, 0, 0, c.cx, c.cy, SWP_NOZORDER | SWP_NOMOVE);
    RECT r;
    GetClientRect(sizable, &r);
    EXPECT_EQ(r, c.expected) << c.cx << " x " << c.cy;
    EXPECT_EQ(platform::GetWindowSurface(sizable)->Width(), c.expected.right);
    for (HWND other : {fixed, child}) {
      MoveWindow(other, 0, 0, c.cx, c.cy, FALSE);
      GetClientRect(other, &r);
      EXPECT_EQ(r, (RECT{0, 0, c.cx, c.cy})) << c.cx << " x " << c.cy;
    }
  }
  // The show asks before the window is shown.
  std::vector<UINT> asked = Messages(fixed);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), WM_GETMINMAXINFO), 0);
  asked = Messages(child);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), WM_GETMINMAXINFO), 0);
  m_seen.clear();
  MoveWindow(sizable, 5, 5, 50, 40, FALSE);
  ShowWindow(sizable, SW_SHOW);
  asked = Messages(sizable);
  const auto shown = std::find(asked.begin(), asked.end(), WM_SHOWWINDOW);
  EXPECT_NE(std::find(asked.begin(), shown, WM_GETMINMAXINFO), shown) << "asked before the show";
}

TEST_F(WindowTest, FocusAndCaptureTellTheWindowsConcerned) {
  HWND a = Make();
  HWND b = Make();
  m_seen.clear();
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(Messages(a), (std::vector<UINT>{WM_SETFOCUS, WM_KILLFOCUS}));
  EXPECT_EQ(Messages(b), (std::vector<UINT>{WM_SETFOCUS}));
  SetCapture(a);
  EXPECT_EQ(GetCapture(), a);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Messages(a).back(), WM_CAPTURECHANGED);
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, CursorsAreStableHandles) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
  EXPECT_NE(LoadCursor(nullptr, IDC_HAND), arrow);
  EXPECT_EQ(LoadCursor(nullptr, reinterpret_cast<const char*>(1)), nullptr);
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(nullptr), arrow);
  SetCursorPos(12, 34);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p, (POINT{12, 34}));
}

TEST_F(WindowTest, MessageBoxTakesTheScriptedAnswer) {
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDYES);
  std::vector<platform::MessageBoxCall> calls;
  platform::SetMessageBoxHandler([&](const platform::MessageBoxCall& call) {
    calls.push_back(call);
    return IDNO;
  });
  EXPECT_EQ(MessageBox(nullptr, "文本", "错误", MB_OK | MB_ICONERROR), IDNO);
  platform::SetMessageBoxHandler(nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, "文本");
  EXPECT_EQ(calls[0].caption, "错误");
  EXPECT_EQ(calls[0].type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK), IDOK);
}

}  // namespace
