/*
 * Drives the countdown message box through real modal runs and checks its answers, texts, keys,
 * layout and painted pixels. Each test configures a box and opens it. A modal dialog hook then
 * receives the window, inspects it and feeds it ticks, keys or a close, and the value the modal
 * call returns is the answer under test. Time stands still unless a test advances the fake clock,
 * so a box counts down only by ticks sent by hand or by that clock.
 */
#include "client/countdown_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/system_icons.h"
#include "platform/base/clock.h"
#include "tests/client/dialog_test_support.h"
#include "tests/support/test_output.h"

namespace clienttest {
namespace {

class CountdownBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryDisplay();
    Pump();
  }
  // The hook captures its caller's locals by reference, so it must not stay installed once the
  // test has ended.
  void TearDown() override { platform::SetModalDialogHook(nullptr); }
  // Runs a box; `inside` sees its window once it is up.
  INT_PTR Run(CCountdownMsgBox& box, const std::function<void(HWND)>& inside) {
    // DoModal returns only after the hook has run and the box has ended, so the references
    // captured here stay valid for as long as they are used.
    platform::SetModalDialogHook([&](UINT id, HWND dialog) {
      EXPECT_EQ(id, IDD_COUNTDOWN_BOX);
      inside(dialog);
    });
    return box.DoModal();
  }
  // The box's one-second ticks, n of them (the fake clock keeps real ones away).
  static void Tick(HWND box, int n) {
    // SendMessage handles each tick before it returns. The tick that answers can destroy the
    // window, hence the IsWindow check before each send.
    for (int i = 0; i < n && IsWindow(box); ++i) SendMessage(box, WM_TIMER, 1, 0);
  }
  // Declared before m_time, which holds its address: members are destroyed in reverse order, so
  // the clock outlives its use as the time source.
  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_time{&m_clock};
};

TEST_F(CountdownBoxTest, EachKindAnswersByItselfAtZeroWithItsIconAndButtons) {
  struct Case {
    UINT kind;
    INT_PTR answer;
    bool cancelEnabled;
    HICON icon;
  };
  // Kinds that include MB_OKCANCEL (1), such as 33 = 32 + 1 and 65 = 64 + 1, enable Cancel and
  // answer IDCANCEL at zero; the others answer IDOK with Cancel disabled.
  const Case cases[] = {
      {0, IDOK, false, GetSystemIcon(SystemIcon::kInformation)},
      {16, IDOK, false, GetSystemIcon(SystemIcon::kError)},
      {48, IDOK, false, GetSystemIcon(SystemIcon::kWarning)},
      {33, IDCANCEL, true, GetSystemIcon(SystemIcon::kQuestion)},
      {65, IDCANCEL, true, GetSystemIcon(SystemIcon::kInformation)},
      {MB_OKCANCEL, IDCANCEL, true, nullptr},  // other kinds show no icon
  };
  for (const Case& c : cases) {
    CCountdownMsgBox box;
    box.SetMessage("请等待");
    box.SetSeconds(3);
    box.SetIconKind(c.kind);
    std::string afterOneTick;
    const INT_PTR answer = Run(box, [&](HWND dialog) {
      EXPECT_EQ(ItemText(dialog, IDC_COUNTDOWN_SECONDS), "3");
      EXPECT_EQ(ItemText(dialog, IDC_COUNTDOWN_MESSAGE), "请等待");
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)) != FALSE, c.cancelEnabled) << c.kind;
      EXPECT_EQ(reinterpret_cast<HICON>(SendDlgItemMessage(dialog, IDC_COUNTDOWN_ICON, STM_GETICON, 0, 0)),
                c.icon)
          << c.kind;
      Tick(dialog, 1);
      afterOneTick = ItemText(dialog, IDC_COUNTDOWN_SECONDS);
      // From 3 seconds, the first tick leaves 2 and these two bring it to 0, where the box
      // answers.
      Tick(dialog, 2);
      // 99 is neither IDOK nor IDCANCEL, so a box that missed its answer fails the comparison
      // below instead of staying open.
      if (IsWindow(dialog) && box.IsModal()) box.EndDialog(99);  // it should have answered
    });
    EXPECT_EQ(answer, c.answer) << c.kind;
    EXPECT_EQ(afterOneTick, "2");
    EXPECT_EQ(box.GetSeconds(), 0);
  }
}

TEST_F(CountdownBoxTest, ABoxOfZeroOrFewerSecondsAnswersAtItsFirstTick) {
  for (const int seconds : {1, 0, -5}) {
    CCountdownMsgBox box;
    box.SetSeconds(seconds);
    box.SetIconKind(16);
    const INT_PTR answer = Run(box, [&](HWND dialog) {
      Tick(dialog, 1);
      if (box.IsModal()) box.EndDialog(99);
    });
    EXPECT_EQ(answer, IDOK) << seconds;
  }
}

// Counts the ticks until the box answers: a box of N seconds shows N, N-1, ..., 1 and answers at
// its Nth tick (N seconds after it opened); one of 0 or fewer answers at its first.
TEST_F(CountdownBoxTest, ABoxOfNSecondsAnswersAtItsNthTick) {
  // Notes the tick at which the box answers, then lets the base class end it. Ticks count from 1,
  // so answeredAt 0 means no answer yet, and only the first answer is kept.
  struct CountingBox : CCountdownMsgBox {
    int tick = 0, answeredAt = 0;
    void OnOK() override {
      if (!answeredAt) answeredAt = tick;
      CCountdownMsgBox::OnOK();
    }
    void OnCancel() override {
      if (!answeredAt) answeredAt = tick;
      CCountdownMsgBox::OnCancel();
    }
  };
  struct Case {
    int seconds;
    UINT kind;
    int answeredAt;
    INT_PTR answer;
    const char* shownBeforeTheAnswer;  // the count on the box just before it answers
  };
  const Case cases[] = {
      {1, 16, 1, IDOK, "1"},       {2, 33, 2, IDCANCEL, "1"}, {3, 0, 3, IDOK, "1"},
      {5, 65, 5, IDCANCEL, "1"},   {15, 48, 15, IDOK, "1"},   {0, 16, 1, IDOK, "0"},
      {-5, 33, 1, IDCANCEL, "-5"},
  };
  for (const Case& c : cases) {
    CountingBox box;
    box.SetSeconds(c.seconds);
    box.SetIconKind(c.kind);
    std::vector<std::string> shown;
    const INT_PTR answer = Run(box, [&](HWND dialog) {
      shown.push_back(ItemText(dialog, IDC_COUNTDOWN_SECONDS));
      // The bound of 30 lies above the longest case, 15 ticks, so the loop ends even if no answer
      // comes.
      while (!box.answeredAt && box.tick < 30) {
        // Counted before the send, because OnOK or OnCancel runs inside it and must read the
        // number of the tick in progress.
        ++box.tick;
        SendMessage(dialog, WM_TIMER, 1, 0);
        // The answering tick adds no entry: 3 seconds gives "3", "2", "1", three entries for an
        // answer at tick 3, while -5 gives just "-5".
        if (!box.answeredAt) shown.push_back(ItemText(dialog, IDC_COUNTDOWN_SECONDS));
      }
      if (box.IsModal() && !box.answeredAt) box.EndDialog(99);
    });
    EXPECT_EQ(box.answeredAt, c.answeredAt) << c.seconds;
    EXPECT_EQ(answer, c.answer) << c.seconds;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.shownBeforeTheAnswer) << c.seconds;
    EXPECT_EQ(shown.front(), std::to_string(c.seconds)) << c.seconds;
    EXPECT_EQ(static_cast<int>(shown.size()), c.answeredAt) << c.seconds;  // one count a tick
  }
}

TEST_F(CountdownBoxTest, TheTimerTicksOnceASecond) {
  CCountdownMsgBox box;
  box.SetSeconds(2);
  box.SetIconKind(33);
  const INT_PTR answer = Run(box, [&](HWND) {
    // One millisecond short of the second must leave the count at 2; the next millisecond makes it
    // 1. Pump delivers the timer message that falls due.
    m_clock.Advance(999);
    Pump();
    EXPECT_EQ(box.GetSeconds(), 2);
    m_clock.Advance(1);
    Pump();
    EXPECT_EQ(box.GetSeconds(), 1);
    // Not pumped here: the modal loop picks this tick up after the hook returns, which shows that
    // the loop itself serves the timer.
    m_clock.Advance(1000);  // the loop takes the last tick
  });
  EXPECT_EQ(answer, IDCANCEL);
}

TEST_F(CountdownBoxTest, EnterAndSpaceAnswerOkWhereverTheFocusIs) {
  for (const UINT key : {VK_SPACE, VK_RETURN}) {
    CCountdownMsgBox box;
    box.SetIconKind(33);
    const INT_PTR answer = Run(box, [&](HWND dialog) {
      // With the focus on Cancel, a key that merely pressed the focused button would give
      // IDCANCEL, so IDOK shows that the box handles the key itself.
      SetFocus(GetDlgItem(dialog, IDCANCEL));
      Key(dialog, key);
      Key(dialog, key, false);
    });
    EXPECT_EQ(answer, IDOK) << key;
  }
  // The close box of a box that only informs does nothing; of a question it cancels.
  CCountdownMsgBox inform;
  inform.SetIconKind(0);
  EXPECT_EQ(Run(inform,
                [&](HWND dialog) {
                  SendMessage(dialog, WM_CLOSE, 0, 0);
                  // Getting 55 back proves that WM_CLOSE left the box running; had it closed the
                  // box, another value would come back.
                  if (inform.IsModal()) inform.EndDialog(55);
                }),
            55);
}

TEST_F(CountdownBoxTest, OptionsMoveTheControlsAndShowCountdownBoxGivesTheSecondsBack) {
  CCountdownMsgBox plain;
  RECT okPlain{}, messagePlain{}, boxPlain{};
  // Measures a box without options, the baseline for the offsets checked below.
  Run(plain, [&](HWND dialog) {
    okPlain = ItemRect(dialog, IDOK);
    messagePlain = ItemRect(dialog, IDC_COUNTDOWN_MESSAGE);
    GetWindowRect(dialog, &boxPlain);
    plain.EndDialog(IDOK);
  });
  CCountdownMsgBox box;
  box.SetExtraHeight(30);
  box.SetExtraWidth(40);
  box.SetSingleButton(TRUE);
  box.SetFocusOk(TRUE);
  box.SetButtonTexts("好", "");
  Run(box, [&](HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    EXPECT_EQ(RectWidth(r), RectWidth(boxPlain) + 40);
    EXPECT_EQ(RectHeight(r), RectHeight(boxPlain) + 30);
    const RECT message = ItemRect(dialog, IDC_COUNTDOWN_MESSAGE);
    EXPECT_EQ(RectWidth(message), RectWidth(messagePlain) + 40);
    EXPECT_EQ(RectHeight(message), RectHeight(messagePlain) + 30);
    const RECT ok = ItemRect(dialog, IDOK);
    EXPECT_EQ(ok.top, okPlain.top + 30);
    // ItemRect is relative to the dialog's corner, so the lone OK button is centred when its left
    // edge is half the leftover width.
    EXPECT_EQ(ok.left, (RectWidth(r) - RectWidth(ok)) / 2);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDCANCEL)));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
    EXPECT_EQ(ItemText(dialog, IDOK), "好");
    EXPECT_EQ(ItemText(dialog, IDCANCEL), "取消");
    box.EndDialog(IDOK);
  });

  int seconds = 5;
  // ShowCountdownBox creates its own box, so Run cannot be used and the hook is set directly.
  platform::SetModalDialogHook([&](UINT, HWND dialog) {
    EXPECT_EQ(ItemText(dialog, IDOK), "是");
    EXPECT_EQ(ItemText(dialog, IDCANCEL), "否");
    Tick(dialog, 2);
    platform::PressDialogControl(dialog, IDOK);
  });
  EXPECT_EQ(ShowCountdownBox("继续吗？", "是", "否", seconds, 33), IDOK);
  // Opened with 5 and ticked twice before OK is pressed, so the caller's variable comes back as 3.
  EXPECT_EQ(seconds, 3);
  platform::SetModalDialogHook([&](UINT, HWND dialog) {
    EXPECT_EQ(ItemText(dialog, IDOK), "确定");
    Tick(dialog, 1);
  });
  EXPECT_EQ(ShowTimedMessage("好了", 1, 48), IDOK);
}

TEST_F(CountdownBoxTest, TheDisconnectBoxLooksRight) {
  CCountdownMsgBox box;
  box.SetMessage("断线了！请尽快重入房间续玩。\r\n您的位置【东区_新手房】。");
  box.SetButtonTexts("确定", "取消");
  box.SetSeconds(15);
  box.SetIconKind(16);
  box.SetMessageColor(RGB(160, 0, 0));
  Run(box, [&](HWND dialog) {
    Tick(dialog, 3);
    // Lets pending paint messages run, so that the surface shows the state after the three ticks
    // (15 - 3 = 12).
    Pump();
    const platform::Surface* s = platform::GetWindowSurface(dialog);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("countdown_box.png")));
    // The error sign's red in the icon's middle band, the seconds left, the message in its colour.
    const RECT icon = ItemRect(dialog, IDC_COUNTDOWN_ICON);
    const std::uint32_t red = s->Pixel(icon.left + 6, icon.top + 16);
    EXPECT_GT((red >> 16) & 0xFF, 150u);
    EXPECT_LT((red >> 8) & 0xFF, 120u);
    EXPECT_EQ(ItemText(dialog, IDC_COUNTDOWN_SECONDS), "12");
    const RECT message = ItemRect(dialog, IDC_COUNTDOWN_MESSAGE);
    // Looks for one pixel of exactly the message colour. RGB(160, 0, 0) keeps red in the low byte,
    // while the surface holds it in bits 16 to 23, hence 0xA00000 (160 = 0xA0); the mask drops the
    // top byte.
    bool messageInk = false;
    for (int y = message.top; y < message.bottom && !messageInk; ++y)
      for (int x = message.left; x < message.right && !messageInk; ++x)
        messageInk = (s->Pixel(x, y) & 0xFFFFFF) == 0xA00000;
    EXPECT_TRUE(messageInk);
    box.EndDialog(IDOK);
  });
}

}  // namespace
}  // namespace clienttest
