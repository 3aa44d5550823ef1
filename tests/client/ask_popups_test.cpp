// The two questions on their own, over a main window of 1024 x 738 on a 1024 x 768 screen at
// 96 DPI, with a recording pane as their target: where they rise (the exit question 215 x 125 at
// left 799, bottom 728; the look-on question 160 x 80), their sound, labels, reason and avatars
// (the portrait file, else bitmap 162), the answers posted once, a question left unanswered, and
// both fully up (PNGs written).
#include "client/ask_popups.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/player_view.h"
#include "client/qubo_app.h"
#include "client/utilities.h"
#include "mjgame/mj_table_game.h"
#include "platform/base/clock.h"
#include "platform/base/profile.h"
#include "platform/display/display.h"
#include "platform/display/memory/memory_display.h"
#include "platform/resources/resources.h"
#include "platform/shell/shell.h"
#include "tests/client/dialog_test_support.h"
#include "tests/support/sound_record.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_output.h"

namespace {

using clienttest::Pump;

constexpr std::int32_t kZhang = 101, kLi = 102, kWang = 201;

// The pane the answers go to: it keeps every answer posted to it.
class RecordingPane : public CWnd {
 public:
  struct Answer {
    UINT message;
    WPARAM user;
    LPARAM agree;
    bool operator==(const Answer&) const = default;
  };
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message != UM_EXIT_ANSWER && message != UM_LOOKON_PERMIT)
      return CWnd::OnMessage(message, wParam, lParam, result);
    answers.push_back({message, wParam, lParam});
    *result = 0;
    return TRUE;
  }
  std::vector<Answer> answers;
};

// A fresh copy of bitmap 162.
HGDIOBJ DefaultAvatar() {
  return static_cast<HBITMAP>(
      LoadImage(nullptr, MAKEINTRESOURCEA(IDB_DEFAULT_AVATAR), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

// The pixels of a bitmap, row after row.
std::vector<std::uint32_t> Pixels(HBITMAP bitmap) {
  std::vector<std::uint32_t> out;
  if (!bitmap) return out;
  const platform::Surface& s = bitmap->surface;
  for (int y = 0; y < s.Height(); ++y) out.insert(out.end(), s.Row(y), s.Row(y) + s.Width());
  return out;
}

class AskPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clienttest::UseMemoryDisplay();
    ASSERT_TRUE(platform::SetMemoryDisplayScreen(platform::GetDisplay(), 1024, 768, 32));
    ResetDpiFactors();
    platform::SetSystemDirectory(m_dir.Path() + "system/");
    // The install record names a hall program in the build's hall folder, where the portraits are.
    WritePrivateProfileStringA("SYSTEM", "ExePath", (std::string(QUBO_HALL_DIR) + "qubo_hall").c_str(),
                               (platform::GetSystemDirectory() + "kbrt.ini").c_str());
    m_app = std::make_unique<CQuboApp>();
    HallRoomData room;
    const char* names[] = {"张三", "李四"};
    for (int c = 0; c < 2; ++c) {
      PlayerRecord p;
      p.userId = 101 + c;
      p.chair = c;
      p.userName = PlayerRecord::Gbk(names[c]);
      p.portrait = 3 + c;
      room.players.push_back(p);
    }
    PlayerRecord looker;
    looker.userId = kWang;
    looker.chair = 1;
    looker.lookOn = 1;
    looker.userName = PlayerRecord::Gbk("王五");
    looker.portrait = 9999;  // no such file
    room.lookers.push_back(looker);
    const auto bytes = room.Write();
    ASSERT_GE(m_app->StoreRoomData(bytes.data(), bytes.size()), 0);
    ASSERT_TRUE(
        m_main.CreateEx(0, nullptr, "Qubo", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 738), nullptr, 0));
    m_app->m_pMainWnd = &m_main;
    ASSERT_TRUE(m_pane.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(800, 0, 1024, 300), &m_main, 1));
    Pump();
  }
  void TearDown() override {
    // What a test left rising is taken down (each deletes itself).
    while (CPopupNotifyDlg::GetOpenCount() > 0 && !m_popups.empty()) {
      if (::IsWindow(m_popups.back())) ::DestroyWindow(m_popups.back());
      m_popups.pop_back();
    }
    m_app->m_pMainWnd = nullptr;
    m_main.DestroyWindow();
    m_app.reset();
    platform::SetSystemDirectory("");
  }
  // The window of a question just asked (kept to take it down at the end).
  HWND Asked(CAskPopup* popup) {
    if (!popup) return nullptr;
    m_popups.push_back(popup->m_hWnd);
    return popup->m_hWnd;
  }
  void Tick(int ms = CPopupNotifyDlg::kSlideMs) {
    m_clock.Advance(ms);
    Pump();
  }
  void RiseFully() {
    for (int i = 0; i < 40; ++i) Tick();
  }
  static CRect WindowRect(HWND hwnd) {
    CRect r;
    ::GetWindowRect(hwnd, &r);
    return r;
  }
  static HBITMAP Avatar(HWND dialog, int id) {
    return reinterpret_cast<HBITMAP>(SendDlgItemMessage(dialog, id, STM_GETIMAGE, IMAGE_BITMAP, 0));
  }

  testsupport::TempProgramDir m_dir;
  platform::FakeClock m_clock;
  platform::ScopedTimeSource m_time{&m_clock};
  std::unique_ptr<CQuboApp> m_app;
  CWnd m_main;
  RecordingPane m_pane;
  std::vector<HWND> m_popups;
};

TEST_F(AskPopupTest, TheExitQuestionRisesInTheMainWindowsCornerAndAgreesOnce) {
  testsupport::SoundRecord sounds;
  const HWND popup = Asked(ShowExitAskPopup(m_pane.m_hWnd, kZhang, "家里有事"));
  EXPECT_EQ(sounds.RequestedIds(), std::vector<int>{SND_EXIT_DIALOG});
  ASSERT_NE(popup, nullptr);
  auto* dialog = dynamic_cast<CExitAskDlg*>(CWnd::FromHandlePermanent(popup));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetShowTime(), 30000);
  EXPECT_EQ(dialog->GetStartColor(), ASK_POPUP_COLOR);
  EXPECT_EQ(dialog->GetEndColor(), ASK_POPUP_COLOR);
  RiseFully();
  EXPECT_EQ(WindowRect(popup), CRect(799, 728 - 125, 799 + 215, 728));
  EXPECT_EQ(clienttest::ItemText(popup, IDC_EXIT_ASK_NAME), "张三");
  EXPECT_EQ(clienttest::ItemText(popup, IDC_EXIT_ASK_REASON), "家里有事");
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(popup, IDC_EXIT_ASK_REASON)));
  // The portrait file of 张三 (number 3), not the default avatar.
  CBitmap fallback;
  ASSERT_TRUE(fallback.Attach(DefaultAvatar()));
  const HBITMAP shown = Avatar(popup, IDC_EXIT_ASK_AVATAR);
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(Pixels(shown), Pixels(fallback));
  auto portrait = static_cast<HBITMAP>(
      LoadImage(nullptr, (m_app->GetPortraitDir() + "3_0.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  EXPECT_EQ(Pixels(shown), Pixels(portrait));
  ::DeleteObject(portrait);
  // The answers are black links that turn white; the name is white and no link.
  auto* agree =
      dynamic_cast<CHyperLinkStatic*>(CWnd::FromHandlePermanent(::GetDlgItem(popup, IDC_EXIT_ASK_AGREE)));
  auto* name =
      dynamic_cast<CHyperLinkStatic*>(CWnd::FromHandlePermanent(::GetDlgItem(popup, IDC_EXIT_ASK_NAME)));
  ASSERT_NE(agree, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(agree->GetLinkColor(), RGB(0, 0, 0));
  EXPECT_EQ(agree->GetHoverColor(), RGB(255, 255, 255));
  EXPECT_EQ(name->GetLinkColor(), RGB(255, 255, 255));
  EXPECT_EQ(name->GetHoverColor(), RGB(255, 255, 255));
  EXPECT_EQ(name->GetLinkCursor(), nullptr);
  EXPECT_TRUE(platform::SaveSurfacePng(*platform::GetWindowSurface(popup),
                                       testsupport::TestOutputFile("exit_ask_popup.png")));
  // "同意": the click sound, the answer posted, the pop-up sliding away; a second click while it
  // goes answers nothing more.
  sounds.Clear();
  platform::PressDialogControl(popup, IDC_EXIT_ASK_AGREE);
  Pump();
  EXPECT_EQ(sounds.RequestedIds(), std::vector<int>{SND_CLICK});
  EXPECT_EQ(dialog->GetDirection(), CPopupNotifyDlg::kSlidingDown);
  platform::PressDialogControl(popup, IDC_EXIT_ASK_REFUSE);
  Pump();
  EXPECT_EQ(m_pane.answers, (std::vector<RecordingPane::Answer>{{UM_EXIT_ANSWER, kZhang, 1}}));
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_FALSE(::IsWindow(popup));
  EXPECT_EQ(CPopupNotifyDlg::GetOpenCount(), 0);
}

TEST_F(AskPopupTest, TheLookOnQuestionShowsTheDefaultAvatarAndRefuses) {
  const HWND popup = Asked(ShowLookOnAskPopup(m_pane.m_hWnd, kWang));
  ASSERT_NE(popup, nullptr);
  RiseFully();
  EXPECT_EQ(WindowRect(popup), CRect(1024 - 160 - 10, 728 - 80, 1024 - 10, 728));
  EXPECT_EQ(clienttest::ItemText(popup, IDC_LOOKON_ASK_NAME), "王五");
  CBitmap fallback;
  ASSERT_TRUE(fallback.Attach(DefaultAvatar()));
  EXPECT_EQ(fallback.GetSize().cx, 32);
  EXPECT_EQ(Pixels(Avatar(popup, IDC_LOOKON_ASK_AVATAR)), Pixels(fallback))
      << "a missing portrait: bitmap 162";
  EXPECT_TRUE(platform::SaveSurfacePng(*platform::GetWindowSurface(popup),
                                       testsupport::TestOutputFile("lookon_ask_popup.png")));
  platform::PressDialogControl(popup, IDC_LOOKON_ASK_REFUSE);
  Pump();
  EXPECT_EQ(m_pane.answers, (std::vector<RecordingPane::Answer>{{UM_LOOKON_PERMIT, kWang, 0}}));
}

TEST_F(AskPopupTest, AQuestionLeftUnansweredSlidesAwayAfterThirtySecondsAndPostsNothing) {
  const HWND look = Asked(ShowLookOnAskPopup(m_pane.m_hWnd, kWang));
  const HWND exit = Asked(ShowExitAskPopup(m_pane.m_hWnd, kLi, ""));
  ASSERT_NE(look, nullptr);
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(CPopupNotifyDlg::GetOpenCount(), 2);
  RiseFully();
  Tick(30000);
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_FALSE(::IsWindow(look));
  EXPECT_FALSE(::IsWindow(exit));
  EXPECT_TRUE(m_pane.answers.empty());
}

}  // namespace
