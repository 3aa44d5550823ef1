// Dialogs from templates written in code and the controls in them, on the memory display: modal
// loops with timers on a fake clock, nested modals, the end of all of a thread's modals, Enter
// and Esc, the test hook, message boxes answered by a click, modeless dialogs and Tab, control
// notifications, typing, and the pixels.
#include "platform/controls/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/display/display.h"
#include "tests/support/test_output.h"

namespace {

constexpr UINT kTickDialog = 5101;
constexpr UINT kNestedDialog = 5102;
constexpr UINT kFormDialog = 5103;
constexpr UINT kLookDialog = 5104;
constexpr int IDC_NAME = 1001;
constexpr int IDC_CHECK = 1002;
constexpr int IDC_LABEL = 1003;
constexpr int IDC_OWNER = 1004;

std::vector<std::string>* g_log = nullptr;
void Log(const std::string& line) {
  if (g_log) g_log->push_back(line);
}

platform::DialogItem Item(const char* cls, const char* text, int id, DWORD style, int x, int y, int cx,
                          int cy) {
  platform::DialogItem item;
  item.className = cls;
  item.text = text;
  item.id = id;
  item.style = style | WS_VISIBLE;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  return item;
}

void RegisterTemplates() {
  platform::DialogTemplate tick;
  tick.id = kTickDialog;
  tick.caption = "计时";
  tick.cx = 120;
  tick.cy = 50;
  tick.items = {Item(WC_BUTTON, "确定", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 30, 40, 14),
                Item(WC_BUTTON, "取消", IDCANCEL, WS_TABSTOP, 60, 30, 40, 14)};
  platform::RegisterDialogTemplate(tick);
  platform::DialogTemplate nested = tick;
  nested.id = kNestedDialog;
  nested.caption = "里面";
  platform::RegisterDialogTemplate(nested);

  platform::DialogTemplate form;
  form.id = kFormDialog;
  form.caption = "表单";
  form.cx = 160;
  form.cy = 90;
  form.items = {Item(WC_STATIC, "名字:", IDC_LABEL, SS_NOTIFY, 8, 10, 30, 10),
                Item(WC_EDIT, "", IDC_NAME, WS_TABSTOP, 40, 8, 110, 14),
                Item(WC_BUTTON, "记住我", IDC_CHECK, WS_TABSTOP | BS_AUTOCHECKBOX, 40, 28, 80, 12),
                Item(WC_BUTTON, "", IDC_OWNER, WS_TABSTOP | BS_OWNERDRAW, 8, 46, 30, 14),
                Item(WC_BUTTON, "确定", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 50, 68, 45, 14),
                Item(WC_BUTTON, "取消", IDCANCEL, WS_TABSTOP, 105, 68, 45, 14)};
  platform::RegisterDialogTemplate(form);

  platform::DialogTemplate look = form;
  look.id = kLookDialog;
  look.caption = "外观";
  look.items = {Item(WC_STATIC, "名字:", IDC_LABEL, 0, 8, 10, 30, 10),
                Item(WC_EDIT, "", IDC_NAME, WS_TABSTOP, 40, 8, 110, 14),
                Item(WC_BUTTON, "记住我", IDC_CHECK, WS_TABSTOP | BS_AUTOCHECKBOX, 40, 28, 80, 12),
                Item(WC_BUTTON, "确定", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 50, 68, 45, 14),
                Item(WC_BUTTON, "取消", IDCANCEL, WS_TABSTOP, 105, 68, 45, 14)};
  platform::RegisterDialogTemplate(look);
}

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (AfxPreTranslateMessage(&m)) continue;
    DispatchMessage(&m);
  }
}

// Clicks at the centre of a control, through the display's input road.
void ClickControl(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  HWND top = GetTopLevelWindow(control);
  RECT topRect;
  GetWindowRect(top, &topRect);
  platform::DisplayInput in;
  in.x = (r.left + r.right) / 2 - topRect.left;
  in.y = (r.top + r.bottom) / 2 - topRect.top;
  in.button = 1;
  in.kind = platform::DisplayInput::Kind::kMouseMove;
  platform::DeliverDisplayInput(top, in);
  in.kind = platform::DisplayInput::Kind::kButtonDown;
  platform::DeliverDisplayInput(top, in);
  in.kind = platform::DisplayInput::Kind::kButtonUp;
  platform::DeliverDisplayInput(top, in);
}

void Key(HWND top, UINT key, bool down = true) {
  platform::DisplayInput in;
  in.kind = down ? platform::DisplayInput::Kind::kKeyDown : platform::DisplayInput::Kind::kKeyUp;
  in.virtualKey = key;
  platform::DeliverDisplayInput(top, in);
}

void Type(HWND top, const char* text) {
  platform::DisplayInput in;
  in.kind = platform::DisplayInput::Kind::kText;
  in.text = text;
  platform::DeliverDisplayInput(top, in);
}

class ControlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::RegisterControls();
    RegisterTemplates();
  }
  void SetUp() override {
    g_log = &m_log;
    Pump();
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    platform::SetModalDialogsEnded(FALSE);
    g_log = nullptr;
  }
  std::vector<std::string> m_log;
};

// Ends itself on its third timer tick; on the first it runs a nested modal dialog that ends on
// its own first tick. Each tick moves the fake clock on, so the next one is due at once.
class TickDialog : public CDialog {
 public:
  TickDialog(platform::FakeClock* clock, UINT id, CWnd* parent = nullptr)
      : CDialog(id, parent), m_clock(clock) {}
  BOOL OnInitDialog() override {
    SetTimer(1, 100);
    return TRUE;
  }
  void OnTimer(UINT_PTR) override {
    ++m_ticks;
    Log(std::string(m_templateId == kTickDialog ? "outer" : "inner") + ":tick" + std::to_string(m_ticks));
    m_clock->Advance(100);
    if (m_templateId == kNestedDialog) {
      EndDialog(70);
      return;
    }
    if (m_ticks == 1) {
      TickDialog nested(m_clock, kNestedDialog, this);
      m_nestedResult = static_cast<int>(nested.DoModal());
      Log("nested:" + std::to_string(m_nestedResult));
    }
    if (m_ticks == 3) EndDialog(30 + m_ticks);
  }
  int m_ticks = 0;
  int m_nestedResult = 0;

 private:
  platform::FakeClock* m_clock;
};

class Owner : public CWnd {
 public:
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (message != WM_USER + 7) return FALSE;
    Log("owner:posted" + std::to_string(wParam) + (IsWindowEnabled() ? "" : " while disabled"));
    *result = 0;
    return TRUE;
  }
};

TEST_F(ControlsTest, AModalDialogEndsOnItsThirdTickWithANestedModalInside) {
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
  // The first tick comes when the hook moves the clock past the timer.
  std::vector<UINT> hooked;
  platform::SetModalDialogHook([&](UINT id, HWND dialog) {
    hooked.push_back(id);
    EXPECT_TRUE(IsWindowVisible(dialog));
    if (id == kTickDialog) owner.PostMessage(WM_USER + 7, 1);  // keeps flowing in the loop
    clock.Advance(100);
  });
  TickDialog dialog(&clock, kTickDialog, &owner);
  EXPECT_EQ(dialog.DoModal(), 33);
  EXPECT_EQ(dialog.m_ticks, 3);
  EXPECT_EQ(dialog.m_nestedResult, 70);
  EXPECT_EQ(hooked, (std::vector<UINT>{kTickDialog, kNestedDialog}));
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  // The owner's posted message came during the loop, while it was disabled; the nested box ran
  // inside the first tick, and the outer timer kept ticking inside the nested loop.
  ASSERT_GE(m_log.size(), 5u);
  EXPECT_EQ(m_log.front(), "owner:posted1 while disabled");
  EXPECT_EQ(m_log[1], "outer:tick1");
  const auto nested = std::find(m_log.begin(), m_log.end(), "nested:70");
  ASSERT_NE(nested, m_log.end());
  EXPECT_NE(std::find(m_log.begin(), nested, "inner:tick1"), nested);
  EXPECT_EQ(m_log.back(), "outer:tick3");
}

// Ending the thread's modal dialogs from a message dispatched inside the nested loop ends that
// loop and the outer one, each as cancelled; a dialog started afterwards answers IDCANCEL at once
// without being made, until the dialogs are let run again.
TEST_F(ControlsTest, EndingTheThreadsModalDialogsCancelsTheRunningOnesAndLaterOnesUntilAllowed) {
  class Ender : public CWnd {
   public:
    BOOL OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
      if (message != WM_USER + 9) return FALSE;
      Log("end all");
      platform::SetModalDialogsEnded(TRUE);
      *result = 0;
      return TRUE;
    }
  } ender;
  ASSERT_TRUE(ender.CreateEx(0, nullptr, "ender", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  std::vector<UINT> hooked;
  platform::SetModalDialogHook([&](UINT id, HWND) {
    hooked.push_back(id);
    if (id == kNestedDialog && hooked.size() == 2) {
      ender.PostMessage(WM_USER + 9);  // comes before the nested dialog's own first tick
      return;
    }
    clock.Advance(100);
  });
  TickDialog dialog(&clock, kTickDialog);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.m_nestedResult, IDCANCEL);
  EXPECT_EQ(dialog.m_ticks, 1);
  EXPECT_EQ(m_log, (std::vector<std::string>{"outer:tick1", "end all", "nested:2"}));
  EXPECT_EQ(dialog.m_hWnd, nullptr);

  TickDialog later(&clock, kTickDialog);
  EXPECT_EQ(later.DoModal(), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDCANCEL);
  EXPECT_EQ(hooked, (std::vector<UINT>{kTickDialog, kNestedDialog}));

  platform::SetModalDialogsEnded(FALSE);
  m_log.clear();
  TickDialog again(&clock, kTickDialog);
  EXPECT_EQ(again.DoModal(), 33);
  EXPECT_EQ(again.m_nestedResult, 70);
}

TEST_F(ControlsTest, EnterPressesTheDefaultButtonAndEscCancels) {
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    INT_PTR want;
  } const cases[] = {
      {"enter in the edit", [](HWND d) { Key(d, VK_RETURN); }, IDOK},
      {"escape", [](HWND d) { Key(d, VK_ESCAPE); }, IDCANCEL},
      {"enter on the focused cancel button",
       [](HWND d) {
         SetFocus(GetDlgItem(d, IDCANCEL));
         Key(d, VK_RETURN);
       },
       IDCANCEL},
      {"the hook presses a control by id", [](HWND d) { platform::PressDialogControl(d, IDCANCEL); },
       IDCANCEL},
      {"a click on 确定", [](HWND d) { ClickControl(GetDlgItem(d, IDOK)); }, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SetModalDialogHook([&](UINT id, HWND dialog) {
      if (id == kFormDialog) c.act(dialog);
    });
    CDialog dialog(kFormDialog);
    EXPECT_EQ(dialog.DoModal(), c.want);
  }
}

TEST_F(ControlsTest, ADialogEndedTwiceKeepsTheFirstResultAndIsSafeAfterItsWindowIsGone) {
  class Twice : public CDialog {
   public:
    Twice() : CDialog(kTickDialog) {}
    BOOL OnInitDialog() override {
      EndDialog(5);
      EndDialog(6);
      return TRUE;
    }
  } dialog;
  EXPECT_EQ(dialog.DoModal(), 5);
  dialog.EndDialog(7);  // its window is gone: nothing happens
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(ControlsTest, AMessageBoxIsADialogAnsweredByAClickOnItsButton) {
  struct Case {
    UINT type;
    int press;
    int want;
  } const cases[] = {{MB_OK, IDOK, IDOK},
                     {MB_OKCANCEL, IDCANCEL, IDCANCEL},
                     {MB_YESNO, IDNO, IDNO},
                     {MB_YESNOCANCEL, IDYES, IDYES}};
  for (const Case& c : cases) {
    std::string caption, pressedText;
    platform::SetModalDialogHook([&](UINT id, HWND box) {
      EXPECT_EQ(id, 0u);  // message boxes have no template of their own
      caption = platform::GetWindowTextString(box);
      pressedText = platform::GetWindowTextString(GetDlgItem(box, c.press));
      ClickControl(GetDlgItem(box, c.press));
    });
    EXPECT_EQ(MessageBox(nullptr, "网络连接中断，请重新登录大厅", "提示", c.type), c.want);
    EXPECT_EQ(caption, "提示");
  }
  // Esc leaves a box with only 确定 as IDOK, and a yes/no box not at all.
  int escapes = 0;
  platform::SetModalDialogHook([&](UINT, HWND box) {
    Key(box, VK_ESCAPE);
    if (++escapes == 2) PostMessage(box, WM_KEYDOWN, VK_RETURN, 1);  // then 是, the default
  });
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK), IDOK);
  escapes = 1;
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDYES);
  // A scripted answer still comes first.
  platform::SetMessageBoxHandler([](const platform::MessageBoxCall&) { return IDNO; });
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK), IDNO);
  platform::SetMessageBoxHandler(nullptr);
}

// A form with every control, recording the notifications it gets.
class FormDialog : public CDialog {
 public:
  FormDialog() : CDialog(kFormDialog) {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    Log("command" + std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam)));
    return CDialog::OnCommand(wParam, lParam);
  }
  void OnDrawItem(int id, DRAWITEMSTRUCT* item) override {
    m_states.push_back(item->itemState);
    CDC dc;
    dc.Attach(item->hDC);
    dc.FillSolidRect(&item->rcItem, (item->itemState & ODS_SELECTED) ? RGB(200, 0, 0) : RGB(0, 150, 0));
    (void)id;
  }
  std::vector<UINT> m_states;
};

TEST_F(ControlsTest, AModelessDialogFromItsTemplateWithTabAndControlNotifications) {
  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
  FormDialog form;
  ASSERT_TRUE(form.Create(kFormDialog, &owner));
  EXPECT_FALSE(form.IsWindowVisible());  // the template does not say WS_VISIBLE
  form.ShowWindow(SW_SHOW);
  Pump();
  HWND dlg = form.m_hWnd;
  // The first tab stop has the focus; Tab and Shift+Tab go round.
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NAME));
  Key(dlg, VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_CHECK));
  Key(dlg, VK_SHIFT);  // the key state is the display's now: released only after the Tab is taken
  Key(dlg, VK_TAB);
  Pump();
  Key(dlg, VK_SHIFT, false);
  Pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NAME));

  m_log.clear();
  ClickControl(GetDlgItem(dlg, IDC_CHECK));
  Pump();
  EXPECT_EQ(form.SendDlgItemMessage(IDC_CHECK, BM_GETCHECK), BST_CHECKED);
  ClickControl(GetDlgItem(dlg, IDC_LABEL));  // SS_NOTIFY
  Pump();
  // The edit lost the focus to the check box; the static takes none.
  EXPECT_EQ(m_log, (std::vector<std::string>{"command1001/512", "command1002/0", "command1003/0"}));

  // An owner-drawn button is drawn by its parent with its state.
  m_log.clear();
  HWND owned = GetDlgItem(dlg, IDC_OWNER);
  RECT r, top;
  GetWindowRect(owned, &r);
  GetWindowRect(dlg, &top);
  platform::DisplayInput in;
  in.x = (r.left + r.right) / 2 - top.left;
  in.y = (r.top + r.bottom) / 2 - top.top;
  in.button = 1;
  in.kind = platform::DisplayInput::Kind::kButtonDown;
  platform::DeliverDisplayInput(dlg, in);
  Pump();
  ASSERT_FALSE(form.m_states.empty());
  EXPECT_TRUE(form.m_states.back() & ODS_SELECTED);
  EXPECT_TRUE(form.m_states.back() & ODS_FOCUS);
  in.kind = platform::DisplayInput::Kind::kButtonUp;
  platform::DeliverDisplayInput(dlg, in);
  Pump();
  EXPECT_FALSE(form.m_states.back() & ODS_SELECTED);
  EXPECT_EQ(m_log, (std::vector<std::string>{"command1004/0"}));

  // EndDialog hides a modeless dialog; it stays made.
  form.EndDialog(IDOK);
  EXPECT_FALSE(form.IsWindowVisible());
  EXPECT_TRUE(IsWindow(dlg));
}

TEST_F(ControlsTest, TypingIntoTheEditThroughTextAndKeys) {
  FormDialog form;
  ASSERT_TRUE(form.Create(kFormDialog));
  form.ShowWindow(SW_SHOW);
  HWND dlg = form.m_hWnd;
  HWND edit = GetDlgItem(dlg, IDC_NAME);
  SetFocus(edit);
  m_log.clear();
  Type(dlg, "中文");
  Type(dlg, "ab");
  Pump();
  EXPECT_EQ(platform::GetWindowTextString(edit), "中文ab");
  EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "command1001/768"), 4);  // EN_CHANGE per character
  // Left twice, Backspace: the second Chinese character goes.
  Key(dlg, VK_LEFT);
  Key(dlg, VK_LEFT);
  Key(dlg, VK_BACK);
  Pump();
  EXPECT_EQ(platform::GetWindowTextString(edit), "中ab");
  // Select all, copy, End, paste: the program's own clipboard.
  Key(dlg, VK_CONTROL);
  Key(dlg, 'A');
  Key(dlg, 'C');
  Pump();
  Key(dlg, VK_CONTROL, false);
  Key(dlg, VK_END);
  Key(dlg, VK_CONTROL);
  Key(dlg, 'V');
  Pump();
  Key(dlg, VK_CONTROL, false);
  Pump();
  EXPECT_EQ(platform::GetWindowTextString(edit), "中ab中ab");
  // Shift+Home selects to the start; Delete removes it; a limit cuts at a character.
  CEdit wrapped;
  ASSERT_TRUE(wrapped.Attach(edit));
  wrapped.SetLimitText(4);
  wrapped.SetSel(0, -1);
  wrapped.ReplaceSel("一二");
  EXPECT_EQ(platform::GetWindowTextString(edit), "一");  // "二" would pass 4 bytes
  int start = -1, end = -1;
  wrapped.GetSel(start, end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 3);
  wrapped.Detach();
  form.DestroyWindow();
}

TEST_F(ControlsTest, ATooltipShowsItsToolTextAfterTheMouseRests) {
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 60), nullptr, 0));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&owner));
  const RECT area{0, 0, 50, 30};
  ASSERT_TRUE(tip.AddTool(&owner, "Help", &area, 1));
  EXPECT_EQ(tip.GetToolCount(), 1);
  EXPECT_EQ(tip.GetText(&owner, 1), "Help");
  MSG move{};
  move.hwnd = owner;
  move.message = WM_MOUSEMOVE;
  move.lParam = MAKELPARAM(10, 10);
  tip.RelayEvent(&move);
  Pump();
  EXPECT_FALSE(tip.IsWindowVisible());
  clock.Advance(platform::kTooltipDelayMs);
  Pump();
  EXPECT_TRUE(tip.IsWindowVisible());
  EXPECT_EQ(tip.GetWindowText(), "Help");
  MSG press = move;
  press.message = WM_LBUTTONDOWN;
  tip.RelayEvent(&press);
  EXPECT_FALSE(tip.IsWindowVisible());
}

// The tip of a tool the pointer rests on at the screen's edges and corners stands wholly on the
// screen and off the pointer: below it, or above it where the screen has no room below.
TEST_F(ControlsTest, ATooltipStaysWhollyOnTheScreenAndOffThePointer) {
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(screen), nullptr, 0));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&owner));
  ASSERT_TRUE(tip.AddTool(&owner, "打哈欠 and a text that takes some room", &screen, 1));
  const struct {
    const char* name;
    POINT at;
  } cases[] = {{"middle", {500, 300}},
               {"top left", {0, 0}},
               {"right edge", {screen.right - 1, 300}},
               {"bottom edge", {500, screen.bottom - 1}},
               {"just above the bottom", {500, screen.bottom - 30}},
               {"bottom right", {screen.right - 1, screen.bottom - 1}},
               {"left of the bottom", {0, screen.bottom - 5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetCursorPos(c.at.x, c.at.y));
    MSG move{};
    move.hwnd = owner;
    move.message = WM_MOUSEMOVE;
    move.lParam = MAKELPARAM(c.at.x, c.at.y);
    tip.RelayEvent(&move);
    clock.Advance(platform::kTooltipDelayMs);
    Pump();
    ASSERT_TRUE(tip.IsWindowVisible());
    RECT r;
    tip.GetWindowRect(&r);
    EXPECT_GT(RectWidth(r), 40);
    RECT inside;
    IntersectRect(&inside, &r, &screen);
    EXPECT_TRUE(EqualRect(&inside, &r)) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    EXPECT_FALSE(PtInRect(&r, c.at));
    MSG leave = move;
    leave.message = WM_MOUSELEAVE;
    tip.RelayEvent(&leave);
    ASSERT_FALSE(tip.IsWindowVisible());
  }
}

// A tool whose window stops showing takes its tip with it at once, however it stops: its pop-up
// hidden (a pop-up of tools hidden by a click on one of them relays nothing more), the tool's own
// window hidden or destroyed. A tip never comes up for a tool that does not show. While the tip
// shows, no timer runs: the program stays asleep however long the pointer rests.
TEST_F(ControlsTest, ATooltipGoesWhenItsToolsWindowIsHidden) {
  enum class Way { kPopupHidden, kToolHidden, kToolDestroyed };
  const struct {
    const char* name;
    Way way;
  } cases[] = {{"the pop-up hidden", Way::kPopupHidden},
               {"the tool's window hidden", Way::kToolHidden},
               {"the tool's window destroyed", Way::kToolDestroyed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FakeClock clock;
    platform::ScopedTimeSource time(&clock);
    Owner owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(100, 100, 340, 148), nullptr, 0));
    CWnd face;
    ASSERT_TRUE(face.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 24, 24), &owner, 7));
    CWnd other;  // a window beside the tool that hides and shows while the tip shows
    ASSERT_TRUE(other.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(30, 0, 54, 24), &owner, 8));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&face));
    const RECT cell{0, 0, 24, 24};
    ASSERT_TRUE(tip.AddTool(&face, "吐", &cell, 1));
    MSG move{};
    move.hwnd = face;
    move.message = WM_MOUSEMOVE;
    move.lParam = MAKELPARAM(5, 5);
    ASSERT_TRUE(SetCursorPos(105, 105));
    tip.RelayEvent(&move);
    clock.Advance(platform::kTooltipDelayMs);
    Pump();
    ASSERT_TRUE(tip.IsWindowVisible());
    other.ShowWindow(SW_HIDE);
    other.ShowWindow(SW_SHOW);
    clock.Advance(60 * 1000);
    MSG due;
    EXPECT_FALSE(PeekMessage(&due, tip.m_hWnd, WM_TIMER, WM_TIMER, PM_NOREMOVE))
        << "a timer while the tip shows";
    Pump();
    ASSERT_TRUE(tip.IsWindowVisible()) << "the tip stays while its tool shows";
    switch (c.way) {
      case Way::kPopupHidden:
        owner.ShowWindow(SW_HIDE);
        break;
      case Way::kToolHidden:
        face.ShowWindow(SW_HIDE);
        break;
      case Way::kToolDestroyed:
        face.DestroyWindow();
        break;
    }
    EXPECT_FALSE(tip.IsWindowVisible());
    if (c.way != Way::kPopupHidden) continue;
    // Resting on the hidden tool again shows nothing.
    tip.RelayEvent(&move);
    clock.Advance(platform::kTooltipDelayMs);
    Pump();
    EXPECT_FALSE(tip.IsWindowVisible());
    owner.ShowWindow(SW_SHOW);
    MSG away = move;
    away.lParam = MAKELPARAM(100, 30);
    tip.RelayEvent(&away);
    tip.RelayEvent(&move);
    clock.Advance(platform::kTooltipDelayMs);
    Pump();
    EXPECT_TRUE(tip.IsWindowVisible());
  }
}

// A button the way the client's panes make one: subclassed from a dialog control, made
// owner-drawn in PreSubclassWindow, drawing itself through the reflected WM_DRAWITEM, and taking
// its own BN_CLICKED before the parent sees it.
class OwnDrawnButton : public CButton {
 public:
  void PreSubclassWindow() override {
    m_wasDefault = (GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
  }
  void DrawItem(DRAWITEMSTRUCT* item) override {
    m_states.push_back(item->itemState);
    CDC dc;
    dc.Attach(item->hDC);
    dc.FillSolidRect(&item->rcItem, (item->itemState & ODS_SELECTED) ? RGB(214, 0, 0) : RGB(0, 120, 0));
    dc.Detach();
  }
  BOOL OnReflectedCommand(UINT code) override {
    Log("button:reflected" + std::to_string(code));
    return FALSE;  // the parent still hears of it
  }
  bool m_wasDefault = false;
  std::vector<UINT> m_states;
};

class DataDialog : public CDialog {
 public:
  DataDialog() : CDialog(kFormDialog) {}
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Check(dx, IDC_CHECK, m_remember);
    DDX_Text(dx, IDC_NAME, m_name);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    Log("dialog:command" + std::to_string(LOWORD(wParam)));
    return CDialog::OnCommand(wParam, lParam);
  }
  OwnDrawnButton m_ok;
  int m_remember = 1;
  std::string m_name = "张三";
};

TEST_F(ControlsTest, DataExchangeBindsControlsAndAnOwnerDrawnButtonDrawsItselfByReflection) {
  DataDialog dialog;
  platform::SetModalDialogHook([&](UINT, HWND dlg) {
    // Set from the members by OnInitDialog.
    EXPECT_EQ(SendDlgItemMessage(dlg, IDC_CHECK, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(platform::GetWindowTextString(GetDlgItem(dlg, IDC_NAME)), "张三");
    EXPECT_EQ(CWnd::FromHandlePermanent(GetDlgItem(dlg, IDOK)), &dialog.m_ok);
    SendDlgItemMessage(dlg, IDC_CHECK, BM_SETCHECK, BST_UNCHECKED, 0);
    SetWindowText(GetDlgItem(dlg, IDC_NAME), "李四");
    // Pressed and painted, then released: the parent draws each state through the button.
    HWND ok = GetDlgItem(dlg, IDOK);
    UpdateWindow(dlg);
    SendMessage(ok, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    UpdateWindow(ok);
    SendMessage(ok, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.m_ok.m_wasDefault);
  EXPECT_EQ(dialog.m_remember, 0);  // taken back by OnOK
  EXPECT_EQ(dialog.m_name, "李四");
  ASSERT_FALSE(dialog.m_ok.m_states.empty());
  EXPECT_TRUE(std::any_of(dialog.m_ok.m_states.begin(), dialog.m_ok.m_states.end(),
                          [](UINT s) { return (s & ODS_SELECTED) != 0; }));
  const auto reflected = std::find(m_log.begin(), m_log.end(), "button:reflected0");
  ASSERT_NE(reflected, m_log.end());
  EXPECT_NE(std::find(reflected, m_log.end(), "dialog:command1"), m_log.end());
}

TEST_F(ControlsTest, AGreyedCloseBoxIgnoresTheDisplaysCloseAndAStaticShowsItsIcon) {
  platform::SetModalDialogHook([&](UINT, HWND box) {
    platform::DisplayInput close;
    close.kind = platform::DisplayInput::Kind::kClose;
    platform::DeliverDisplayInput(box, close);  // a yes/no box cannot be closed
    PostMessage(box, WM_KEYDOWN, VK_RETURN, 1);
  });
  EXPECT_EQ(MessageBox(nullptr, "继续吗？", "提问", MB_YESNO), IDYES);
  platform::SetModalDialogHook([&](UINT, HWND box) {
    platform::DisplayInput close;
    close.kind = platform::DisplayInput::Kind::kClose;
    platform::DeliverDisplayInput(box, close);
  });
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OKCANCEL), IDCANCEL);
  platform::SetModalDialogHook(nullptr);

  Owner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 40), nullptr, 0));
  platform::Surface disc(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      disc.SetPixel(x, y, (x - 8) * (x - 8) + (y - 8) * (y - 8) < 36 ? 0xFF0000FFu : 0u);
  HICON icon = platform::CreateIconFromSurface(disc);
  CStatic picture;
  ASSERT_TRUE(picture.Create("", SS_ICON | WS_VISIBLE, CRect(4, 4, 36, 36), &owner, 77));
  EXPECT_EQ(picture.SetIcon(icon), nullptr);
  EXPECT_EQ(picture.GetIcon(), icon);
  Pump();
  const platform::Surface* s = platform::GetWindowSurface(owner);
  EXPECT_EQ(s->Pixel(4 + 8, 4 + 8), 0xFF0000FFu);
  EXPECT_EQ(s->Pixel(4 + 1, 4 + 1), platform::ColorToPixel(GetSysColor(COLOR_3DFACE)));
  picture.DestroyWindow();
  DestroyIcon(icon);
}

// The look: a dialog with a static, an edit holding "中文ab", a check box and two buttons, the
// default one and a focused one.
TEST_F(ControlsTest, TheDialogLooksRight) {
  CDialog dialog(kLookDialog);
  ASSERT_TRUE(dialog.Create(kLookDialog));
  HWND dlg = dialog.m_hWnd;
  SetWindowText(GetDlgItem(dlg, IDC_NAME), "中文ab");
  dialog.SendDlgItemMessage(IDC_CHECK, BM_SETCHECK, BST_CHECKED);
  dialog.ShowWindow(SW_SHOW);
  SetFocus(GetDlgItem(dlg, IDCANCEL));
  Pump();
  const platform::Surface* s = platform::GetWindowSurface(dlg);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("controls_dialog.png")));
  // The face colour around the controls, white inside the edit, the default button's blue frame.
  EXPECT_EQ(s->Pixel(2, 2), platform::ColorToPixel(GetSysColor(COLOR_3DFACE)));
  RECT edit, ok, dlgRect;
  GetWindowRect(dlg, &dlgRect);
  GetWindowRect(GetDlgItem(dlg, IDC_NAME), &edit);
  GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
  OffsetRect(&edit, -dlgRect.left, -dlgRect.top);
  OffsetRect(&ok, -dlgRect.left, -dlgRect.top);
  EXPECT_EQ(s->Pixel(edit.right - 4, edit.bottom - 3), 0xFFFFFFFFu);
  EXPECT_EQ(s->Pixel(ok.left + 1, (ok.top + ok.bottom) / 2), 0xFF0078D7u);
  // Dark pixels of the text inside the edit.
  int dark = 0;
  for (int y = edit.top + 2; y < edit.bottom - 2; ++y)
    for (int x = edit.left + 2; x < edit.right - 2; ++x) dark += (s->Pixel(x, y) & 0xFF) < 0x60;
  EXPECT_GT(dark, 20);
  dialog.DestroyWindow();
}

}  // namespace
