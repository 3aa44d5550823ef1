// The panes' web views: Navigate2's POST data and fields, "app:" links stopped for OnAppCmd (by
// navigation and by a click on the painted link), other addresses passing, the view put in a
// placeholder's place, and the plain window handling of WM_MOUSEACTIVATE and WM_DESTROY.
#include "widgets/html_ctrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/shell/shell.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using widgets_test::Pump;

constexpr UINT kForm = 6107;
constexpr int IDC_PLACEHOLDER = 135;

// Writes down what reaches OnAppCmd.
class AppCmdCtrl : public CHtmlCtrl {
 public:
  // Holds what follows the "app:" prefix, in order of arrival. A bare "app:" leaves an empty
  // string here, so the number of entries counts the calls too.
  std::vector<std::string> commands;

 protected:
  void OnAppCmd(const std::string& command) override { commands.push_back(command); }
};

class HtmlCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::DialogTemplate form;
    form.id = kForm;
    form.style = WS_POPUP | WS_VISIBLE;
    form.cx = 160;
    form.cy = 80;
    platform::DialogItem placeholder;
    placeholder.className = WC_STATIC;
    placeholder.id = IDC_PLACEHOLDER;
    placeholder.style = WS_VISIBLE;
    placeholder.x = 8;
    placeholder.y = 12;
    placeholder.cx = 140;
    placeholder.cy = 60;
    form.items = {placeholder};
    // The template must be registered before Create, which finds the form by its id.
    platform::RegisterDialogTemplate(form);
    ASSERT_TRUE(m_form.Create(kForm, nullptr));
    // SetShell hands back the shell it replaces. It is kept so that TearDown can restore it for
    // later tests.
    m_previousShell = platform::SetShell(std::make_unique<platform::RecordingShell>());
  }
  void TearDown() override {
    m_form.DestroyWindow();
    platform::SetShell(std::move(m_previousShell));
  }
  // The cast is unchecked: it holds only between SetUp and TearDown, while the recording shell is
  // installed.
  platform::RecordingShell& Shell() { return static_cast<platform::RecordingShell&>(platform::GetShell()); }

  CDialog m_form{kForm};
  AppCmdCtrl m_ctrl;  // after the form: destroyed first, its window already gone with the form
  std::unique_ptr<platform::Shell> m_previousShell;
};

TEST_F(HtmlCtrlTest, CreateFromStaticTakesThePlaceholdersPlaceAndIdOrMakesNothing) {
  HWND placeholder = ::GetDlgItem(m_form.m_hWnd, IDC_PLACEHOLDER);
  ASSERT_NE(placeholder, nullptr);
  CRect expected;
  ::GetWindowRect(placeholder, &expected);
  // GetWindowRect gives screen coordinates. Both rectangles are turned into the form's client
  // coordinates before they are compared.
  m_form.ScreenToClient(&expected);
  // No item has id 999, so the call fails, makes no window and leaves the real placeholder alone
  // for the second try.
  EXPECT_FALSE(m_ctrl.CreateFromStatic(999, &m_form));
  EXPECT_EQ(m_ctrl.m_hWnd, nullptr);
  EXPECT_TRUE(IsWindow(placeholder));
  ASSERT_TRUE(m_ctrl.CreateFromStatic(IDC_PLACEHOLDER, &m_form));
  EXPECT_FALSE(IsWindow(placeholder)) << "the placeholder is gone";
  EXPECT_EQ(::GetDlgItem(m_form.m_hWnd, IDC_PLACEHOLDER), m_ctrl.m_hWnd);
  CRect rect;
  m_ctrl.GetWindowRect(&rect);
  m_form.ScreenToClient(&rect);
  EXPECT_EQ(rect, expected);
  EXPECT_TRUE(m_ctrl.GetStyle() & WS_VISIBLE);
  // AppCmdCtrl declares no runtime class of its own, so the name reported is that of its base.
  EXPECT_STREQ(m_ctrl.GetRuntimeClass()->m_lpszClassName, "CHtmlCtrl");
  EXPECT_STREQ(RUNTIME_CLASS(CFixHtmlView)->m_lpszClassName, "CFixHtmlView");
}

TEST_F(HtmlCtrlTest, Navigate2PacksPostDataByLengthOrUpToTheFirstNul) {
  ASSERT_TRUE(m_ctrl.CreateFromStatic(IDC_PLACEHOLDER, &m_form));
  // Eight characters with a NUL in the middle, then the literal's own terminator. Length 0 stops
  // at the first NUL and sends 3 bytes, 8 sends the NUL and "junk" as well, and 2 cuts the text
  // short.
  static const char kPost[] = "a=1\0junk";
  struct Case {
    DWORD length;
    std::vector<std::uint8_t> sent;
  } const cases[] = {{0, {'a', '=', '1'}}, {8, {'a', '=', '1', 0, 'j', 'u', 'n', 'k'}}, {2, {'a', '='}}};
  for (const Case& c : cases) {
    m_ctrl.Navigate2("http://ads.example/p", 2, "main", "Content-Type: x\r\n", kPost, c.length);
    const platform::WebNavigation& n = m_ctrl.GetLastNavigation();
    EXPECT_EQ(n.postData, c.sent) << c.length;
    EXPECT_EQ(n.url, "http://ads.example/p");
    EXPECT_EQ(n.flags, 2u);
    EXPECT_EQ(n.target, "main");
    EXPECT_EQ(n.headers, "Content-Type: x\r\n");
  }
  // A null address is still a navigation, to an empty address. It also clears the POST data of the
  // call before, and it makes the count 3 + 1 = 4.
  m_ctrl.Navigate2(nullptr);
  EXPECT_EQ(m_ctrl.GetLocationURL(), "");
  EXPECT_TRUE(m_ctrl.GetLastNavigation().postData.empty());
  EXPECT_EQ(m_ctrl.GetNavigationCount(), 4);
}

TEST_F(HtmlCtrlTest, AppLinksGoToOnAppCmdAndAreCancelledOthersPass) {
  ASSERT_TRUE(m_ctrl.CreateFromStatic(IDC_PLACEHOLDER, &m_form));
  m_ctrl.Navigate2("http://x/y");
  EXPECT_EQ(m_ctrl.GetLocationURL(), "http://x/y");
  m_ctrl.Navigate2("APP:close");
  m_ctrl.Navigate2("app:");
  m_ctrl.Navigate2("ap");
  EXPECT_EQ(m_ctrl.commands, (std::vector<std::string>{"close", ""}));
  EXPECT_EQ(m_ctrl.GetLocationURL(), "ap") << "three letters are no app link";
  EXPECT_EQ(m_ctrl.GetNavigationCount(), 2);
  // Navigating the view itself opens nothing through the shell; a followed link does, as the next
  // test shows.
  EXPECT_TRUE(Shell().addresses.empty());
}

// A click on a painted link whose address is an "app:" one: the control's hook stops it.
class AppPageCtrl : public AppCmdCtrl {
 protected:
  void OnBeforeNavigate2(const std::string& url, DWORD flags, const std::string& target,
                         const std::vector<std::uint8_t>& postData, const std::string& headers,
                         BOOL* cancel) override {
    if (!shown) return;  // the page itself is let in, so its link is painted
    AppCmdCtrl::OnBeforeNavigate2(url, flags, target, postData, headers, cancel);
  }

 public:
  // Set by the test once the page is in; from then on the "app:" check applies.
  bool shown = false;
};

TEST_F(HtmlCtrlTest, AClickedAppLinkIsStoppedAndAClickedWebLinkOpens) {
  AppPageCtrl ctrl;
  ASSERT_TRUE(ctrl.CreateFromStatic(IDC_PLACEHOLDER, &m_form));
  // With shown still false the hook returns early, so this address becomes the page instead of a
  // command.
  ctrl.Navigate2("App:rules");
  ctrl.shown = true;
  // Lets the page paint, so there is a link to follow.
  Pump();
  // Following the link goes through the hook again, now with the check on. It yields the command
  // "rules", and nothing reaches the shell.
  EXPECT_FALSE(ctrl.FollowLink());
  EXPECT_EQ(ctrl.commands, std::vector<std::string>{"rules"});
  EXPECT_TRUE(Shell().addresses.empty());
  ctrl.Navigate2("https://x/rules");
  EXPECT_TRUE(ctrl.FollowLink());
  EXPECT_EQ(Shell().addresses, std::vector<std::string>{"https://x/rules"});
  // The control is a local and goes before the form does, so its window is ended here while the
  // object is still whole.
  ctrl.DestroyWindow();
}

TEST_F(HtmlCtrlTest, MouseActivationAndDestructionTakeThePlainWindowHandling) {
  auto* frame = new CFrameWnd;  // frames delete themselves with their window
  ASSERT_TRUE(frame->CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  auto* plain = new CFixHtmlView;
  ASSERT_TRUE(plain->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 90, 90), frame, 1, nullptr));
  AppCmdCtrl ctrl;
  ASSERT_TRUE(
      ctrl.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(100, 0, 190, 90), frame, 2, nullptr));
  const auto frameWindow = reinterpret_cast<WPARAM>(frame->m_hWnd);
  // The view base answers this message by making itself the frame's active view. This first send
  // sets the state that the control must leave unchanged.
  plain->SendMessage(WM_MOUSEACTIVATE, frameWindow, 0);
  EXPECT_EQ(frame->GetActiveView(), plain);
  ctrl.SendMessage(WM_MOUSEACTIVATE, frameWindow, 0);
  EXPECT_EQ(frame->GetActiveView(), plain) << "the control does not become the frame's view";
  // Destroyed, the control stays the caller's object (a view would delete itself).
  ASSERT_TRUE(ctrl.DestroyWindow());
  EXPECT_EQ(ctrl.m_hWnd, nullptr);
  // The object still takes a navigation and remembers its address without a window.
  ctrl.Navigate2("http://x/after");
  EXPECT_EQ(ctrl.GetLocationURL(), "http://x/after");
  frame->DestroyWindow();
}

}  // namespace
