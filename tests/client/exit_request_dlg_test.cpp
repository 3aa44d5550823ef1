/*
 * Drives the exit request dialog through its real modal loop and checks its captions, layout,
 * typed input and answers. Each test passes a lambda to the fixture's Run, which opens the dialog
 * and hands the lambda the live window. The dialog reads its settings and request count from the
 * fixture's game options, and its two callbacks append to vectors. Tests set the option words
 * before Run and compare the vectors and the modal result afterwards.
 */
#include "client/exit_request_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/game_options.h"
#include "client/utilities.h"
#include "platform/base/clock.h"
#include "tests/client/dialog_test_support.h"
#include "tests/support/test_output.h"

namespace clienttest {
namespace {

class ExitRequestDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryDisplay();
    Pump();
  }
  void TearDown() override { platform::SetModalDialogHook(nullptr); }
  // The chair must stay 2: the tests reach this chair's request count as word 1249 + 2 of the
  // start block and as GetExitRequests(2).
  CExitRequestDlg::Context Context() {
    CExitRequestDlg::Context c;
    c.gameData = &m_options;
    c.chair = 2;
    c.userName = "小明";
    c.sendExitAsk = [this](const std::string& reason) {
      m_sent.push_back(reason);
      return FALSE;  // the dialog does not look at the result
    };
    c.appendChatLine = [this](const std::string& line) { m_chat.push_back(line); };
    return c;
  }
  // The hook has to be set before DoModal, which blocks until the dialog ends. It refers to this
  // call's locals, so each Run replaces it and TearDown clears it.
  INT_PTR Run(const std::function<void(CExitRequestDlg&, HWND)>& inside) {
    CExitRequestDlg dialog(Context());
    platform::SetModalDialogHook([&](UINT id, HWND hwnd) {
      EXPECT_EQ(id, IDD_EXIT_REQUEST);
      inside(dialog, hwnd);
    });
    return dialog.DoModal();
  }
  CQuboGameOptions m_options;
  std::vector<std::string> m_sent;
  std::vector<std::string> m_chat;
  platform::FakeClock m_clock;
  // Declared after m_clock because it takes that clock's address; being destroyed first, it never
  // outlives the clock.
  platform::ScopedTimeSource m_time{&m_clock};
};

TEST_F(ExitRequestDlgTest, TheAskButtonCountsDownTwoRequestsThenIsDisabled) {
  struct Case {
    int sentBefore;
    const char* caption;
    bool enabled;
  };
  // The caption shows 2 minus the requests already sent, held at 0: one sent gives 1, and three
  // sent still gives 0 rather than -1. The button is disabled from the second request on.
  const Case cases[] = {{0, "请求退出(2)", true},
                        {1, "请求退出(1)", true},
                        {2, "请求退出(0)", false},
                        {3, "请求退出(0)", false}};
  for (const Case& c : cases) {
    m_options.GetStartBlock()[1249 + 2] = c.sentBefore;
    Run([&](CExitRequestDlg& dialog, HWND hwnd) {
      EXPECT_EQ(ItemText(hwnd, IDC_EXIT_ASK), c.caption);
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(hwnd, IDC_EXIT_ASK)) != FALSE, c.enabled);
      dialog.EndDialog(IDCANCEL);
    });
  }
}

TEST_F(ExitRequestDlgTest, AskingSendsTheReasonCountsItWritesTheChatLineAndStays) {
  const INT_PTR answer = Run([&](CExitRequestDlg&, HWND hwnd) {
    SetFocus(GetDlgItem(hwnd, IDC_EXIT_REASON));
    Type(hwnd, "家里有事");
    Pump();
    platform::PressDialogControl(hwnd, IDC_EXIT_ASK);
  });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(m_sent, std::vector<std::string>{"家里有事"});
  EXPECT_EQ(m_options.GetExitRequests(2), 1);
  // The chat line carries only the user's name; the reason goes to sendExitAsk alone.
  EXPECT_EQ(m_chat, std::vector<std::string>{" <c=2906200>小明请求退出 \r\n"});
  // The other answers: forcing and staying.
  EXPECT_EQ(Run([](CExitRequestDlg&, HWND hwnd) { platform::PressDialogControl(hwnd, IDOK); }), IDOK);
  EXPECT_EQ(Run([](CExitRequestDlg&, HWND hwnd) { platform::PressDialogControl(hwnd, IDCANCEL); }), IDCANCEL);
  // Still 1 after two more dialogs on the same options: forcing and staying do not count as
  // requests.
  EXPECT_EQ(m_options.GetExitRequests(2), 1);
}

TEST_F(ExitRequestDlgTest, TheReasonBoxTakesThirtyChineseCharacters) {
  Run([&](CExitRequestDlg& dialog, HWND hwnd) {
    SetFocus(GetDlgItem(hwnd, IDC_EXIT_REASON));
    std::string many;
    for (int i = 0; i < 35; ++i) many += "字";
    Type(hwnd, many.c_str());
    Pump();
    // 35 characters are typed and 30 kept; at 3 UTF-8 bytes each that is 90 bytes, not 105.
    EXPECT_EQ(ItemText(hwnd, IDC_EXIT_REASON).size(), 90u);
    dialog.EndDialog(IDCANCEL);
  });
}

TEST_F(ExitRequestDlgTest, WithoutForcingThereIsNoForceButtonAndEnterDoesNothing) {
  // Word 22 set to 1 takes forcing away. The two remaining buttons then move: ask from 18 to 52
  // and cancel from 217 to 177, in unscaled units.
  m_options.GetStartBlock()[22] = 1;
  const INT_PTR answer = Run([&](CExitRequestDlg& dialog, HWND hwnd) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwnd, IDOK)));
    const RECT ask = ItemRect(hwnd, IDC_EXIT_ASK), cancel = ItemRect(hwnd, IDCANCEL);
    EXPECT_EQ(ask.left, ScaleDpiX(52));
    EXPECT_EQ(ask.top, ScaleDpiY(123));
    EXPECT_EQ(cancel.left, ScaleDpiX(177));
    EXPECT_EQ(RectWidth(cancel), ScaleDpiX(80));
    for (const int focus : {IDC_EXIT_REASON, IDC_EXIT_ASK, IDCANCEL}) {
      SetFocus(GetDlgItem(hwnd, focus));
      Key(hwnd, VK_RETURN);
      Key(hwnd, VK_RETURN, false);
      Pump();
      EXPECT_TRUE(dialog.IsModal()) << focus;
    }
    dialog.OnOK();  // the force road itself refuses too
    Pump();
    EXPECT_TRUE(IsWindow(hwnd));
    // No button gives 77, so getting it back proves that neither Enter nor OnOK had already ended
    // the dialog.
    dialog.EndDialog(77);
  });
  EXPECT_EQ(answer, 77);
  EXPECT_TRUE(m_sent.empty());
}

TEST_F(ExitRequestDlgTest, TheDialogLooksRight) {
  Run([&](CExitRequestDlg& dialog, HWND hwnd) {
    const RECT ask = ItemRect(hwnd, IDC_EXIT_ASK), force = ItemRect(hwnd, IDOK),
               cancel = ItemRect(hwnd, IDCANCEL);
    EXPECT_EQ(ask.left, ScaleDpiX(18));
    EXPECT_EQ(force.left, ScaleDpiX(121));
    EXPECT_EQ(cancel.left, ScaleDpiX(217));
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_LE(cancel.right, client.right) << "the buttons lie inside the dialog";
    EXPECT_LE(cancel.bottom, client.bottom);
    SetFocus(GetDlgItem(hwnd, IDC_EXIT_REASON));
    Type(hwnd, "网络不好");
    Pump();
    const platform::Surface* s = platform::GetWindowSurface(hwnd);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("exit_request_dialog.png")));
    dialog.EndDialog(IDCANCEL);
  });
}

}  // namespace
}  // namespace clienttest
