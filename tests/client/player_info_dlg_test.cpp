// The player details dialog on its own: the value table of a record (the rates as one table of
// cases, the 64-bit sum of games, the wealth title, the marks), the portrait file or icon 151,
// and "关闭" and Esc hiding it without its end.
#include "client/player_info_dlg.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>

#include "client/qubo_app.h"
#include "client/utilities.h"
#include "mjgame/mj_table_game.h"
#include "platform/base/profile.h"
#include "platform/resources/resources.h"
#include "platform/shell/shell.h"
#include "tests/client/dialog_test_support.h"
#include "tests/support/sound_record.h"
#include "tests/support/temp_dir.h"

namespace {

using clienttest::Pump;

// Both rates are divided by wins + losses + draws; disconnects are not added to that sum. With 3
// won, 1 lost and 1 disconnect the sum is 4, giving 1/4 = 25.00% and 3/4 = 75.00%. A sum of zero
// takes fixed texts, and its "100%" has no decimals, unlike the computed "100.00%".
TEST(PlayerInfoRates, Table) {
  struct Case {
    const char* name;
    std::int32_t wins, losses, draws, disconnects;
    const char *disconnectRate, *winRate;
  } const cases[] = {
      // Kept as the hall shows it: a player without games has won them all.
      {"no games", 0, 0, 0, 0, "0.00%", "100%"},
      {"no games but disconnects", 0, 0, 0, 3, "0.00%", "100%"},
      {"three won, one lost, one disconnect", 3, 1, 0, 1, "25.00%", "75.00%"},
      {"draws count as games", 1, 1, 2, 2, "50.00%", "25.00%"},
      // The sum passes 32 bits: taken in 64, no overflow and no negative rate.
      {"counts past 32 bits", INT_MAX, 1, 0, 0, "0.00%", "100.00%"},
      {"every count at its largest", INT_MAX, INT_MAX, INT_MAX, INT_MAX, "33.33%", "33.33%"},
  };
  for (const Case& c : cases) {
    // Adds the case's name to any failure message below, since all cases share the same two
    // checks.
    SCOPED_TRACE(c.name);
    PlayerRecord r;
    r.wins = c.wins;
    r.losses = c.losses;
    r.draws = c.draws;
    r.disconnects = c.disconnects;
    EXPECT_EQ(DisconnectRateText(r), c.disconnectRate);
    EXPECT_EQ(WinRateText(r), c.winRate);
  }
}

// Gives each test a real dialog window owned by a plain popup main window, with an application
// object behind it. The display is in memory and the system directory is a temporary one, so the
// install record is written there.
class PlayerInfoDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clienttest::UseMemoryDisplay();
    // Must come before the profile write below, which builds its path from GetSystemDirectory().
    platform::SetSystemDirectory(m_dir.Path() + "system/");
    // The install record names a hall program in the build's hall folder, where the portraits are.
    WritePrivateProfileStringA("SYSTEM", "ExePath", (std::string(QUBO_HALL_DIR) + "qubo_hall").c_str(),
                               (platform::GetSystemDirectory() + "kbrt.ini").c_str());
    m_app = std::make_unique<CQuboApp>();
    ASSERT_TRUE(
        m_main.CreateEx(0, nullptr, "Qubo", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
    m_app->m_pMainWnd = &m_main;
    m_dialog = new CPlayerInfoDlg;  // deletes itself with its window
    ASSERT_TRUE(m_dialog->Create(IDD_PLAYER_INFO, &m_main));
    // The handle is kept apart from the pointer: once the window is destroyed the dialog object is
    // deleted, and only the handle can still be tested.
    m_window = m_dialog->m_hWnd;
  }
  void TearDown() override {
    // Asks by handle, because m_dialog would dangle if a test had already ended the window. The
    // dialog goes before its owner m_main.
    if (::IsWindow(m_window)) ::DestroyWindow(m_window);
    // m_main is a member of the fixture, not of the application, so the application lets go of it
    // before the window and then the application itself are ended.
    m_app->m_pMainWnd = nullptr;
    m_main.DestroyWindow();
    m_app.reset();
    platform::SetSystemDirectory("");
  }
  std::string Text(int id) { return clienttest::ItemText(m_window, id); }

  testsupport::TempProgramDir m_dir;
  std::unique_ptr<CQuboApp> m_app;
  CWnd m_main;
  CPlayerInfoDlg* m_dialog = nullptr;
  HWND m_window = nullptr;
};

// The base record that the tests vary. Its 3 wins, 1 loss and 1 disconnect give the 25.00% and
// 75.00% expected below; draws and the marks keep their defaults, which show as "0" and empty
// texts.
PlayerRecord Someone() {
  PlayerRecord r;
  r.userId = 104;
  r.userName = PlayerRecord::Gbk("北");
  r.nickname = PlayerRecord::Gbk("北风");
  r.levelName = PlayerRecord::Gbk("高手");
  r.portrait = 3;
  r.silver = 1000;
  r.score = 120;
  r.experience = 77;
  r.netSpeed = 35;
  r.wins = 3;
  r.losses = 1;
  r.disconnects = 1;
  return r;
}

// Each case changes a fresh copy of the base record and lists just the controls it is about. One
// dialog takes all the records in turn, so a later case also shows that SetPlayer overwrites the
// earlier texts.
TEST_F(PlayerInfoDlgTest, TheValueTableOfARecord) {
  struct Case {
    const char* name;
    void (*change)(PlayerRecord&);
    std::map<int, std::string> texts;
  } const cases[] = {
      {"a player",
       [](PlayerRecord&) {},
       {{IDC_INFO_USER_NAME, "北"},
        {IDC_INFO_NICKNAME, "北风"},
        {IDC_INFO_WEALTH, GetWealthTitle(1000)},
        {IDC_INFO_SILVER, "1000两"},
        {IDC_INFO_LEVEL, "高手"},
        {IDC_INFO_SCORE, "120"},
        {IDC_INFO_EXPERIENCE, "77"},
        {IDC_INFO_DISCONNECT_RATE, "25.00%"},
        {IDC_INFO_NET_SPEED, "35"},
        {IDC_INFO_WINS, "3"},
        {IDC_INFO_LOSSES, "1"},
        {IDC_INFO_DRAWS, "0"},
        {IDC_INFO_WIN_RATE, "75.00%"},
        {IDC_INFO_FRIEND, ""},
        {IDC_INFO_UNWELCOME, ""},
        {IDC_INFO_WATCHING, ""}}},
      {"no games",
       [](PlayerRecord& r) { r.wins = r.losses = r.draws = r.disconnects = 0; },
       {{IDC_INFO_DISCONNECT_RATE, "0.00%"}, {IDC_INFO_WIN_RATE, "100%"}}},
      {"counts past 32 bits",
       [](PlayerRecord& r) {
         // 2147483647 + 1 is one more than a signed 32-bit sum can hold. The true rate is just
         // under 100 and rounds to "100.00%".
         r.wins = INT_MAX;
         r.losses = 1;
         r.disconnects = 0;
       },
       {{IDC_INFO_WINS, "2147483647"}, {IDC_INFO_WIN_RATE, "100.00%"}}},
      {"the richest",
       [](PlayerRecord& r) { r.silver = 26214400; },
       {{IDC_INFO_WEALTH, "世界首富"}, {IDC_INFO_SILVER, "26214400两"}}},
      {"marks",
       [](PlayerRecord& r) {
         r.friendMark = 1;
         // A value other than 1 gives the same "是" as the friend mark's 1, so the text does not
         // depend on the mark being exactly 1.
         r.unwelcomeMark = 7;
         r.watchingText = PlayerRecord::Gbk("南");
       },
       {{IDC_INFO_FRIEND, "是"}, {IDC_INFO_UNWELCOME, "是"}, {IDC_INFO_WATCHING, "南"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRecord r = Someone();
    c.change(r);
    m_dialog->SetPlayer(r);
    EXPECT_EQ(m_dialog->GetPlayer().userId, 104);
    for (const auto& [id, text] : c.texts) EXPECT_EQ(Text(id), text) << "control " << id;
  }
}

TEST_F(PlayerInfoDlgTest, ThePortraitFileElseIcon151OneAtATime) {
  m_dialog->SetPlayer(Someone());
  ASSERT_EQ(m_dialog->GetAvatarList().GetImageCount(), 1);
  // Extracted before the next SetPlayer, which replaces the picture in the list. The extracted
  // icon is a separate one that the test has to destroy.
  HICON fromFile = m_dialog->GetAvatarList().ExtractIcon(0);
  PlayerRecord without = Someone();
  without.portrait = 9999;  // no such file
  m_dialog->SetPlayer(without);
  // Still one image after a second player: the new portrait takes the old one's place instead of
  // being appended, so index 0 is the current player's.
  ASSERT_EQ(m_dialog->GetAvatarList().GetImageCount(), 1);
  HICON fallback = m_dialog->GetAvatarList().ExtractIcon(0);
  // The list's picture of icon 151, made the same way.
  CImageList reference;
  // The expected icon goes through an image list as well, so that both sides of the pixel
  // comparison have had the same conversion.
  ASSERT_TRUE(reference.Create(32, 32, ILC_COLORDDB | ILC_MASK, 1, 1));
  auto icon151 =
      static_cast<HICON>(LoadImage(nullptr, MAKEINTRESOURCEA(151), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_NE(icon151, nullptr);
  reference.Add(icon151);
  HICON expected = reference.ExtractIcon(0);
  // Flattens an icon's surface row by row into one vector; an icon without a surface gives an
  // empty vector.
  auto pixels = [](HICON icon) {
    const platform::Surface* s = platform::GetIconSurface(icon);
    std::vector<std::uint32_t> out;
    for (int y = 0; s && y < s->Height(); ++y) out.insert(out.end(), s->Row(y), s->Row(y) + s->Width());
    return out;
  };
  EXPECT_EQ(pixels(fallback), pixels(expected));
  // Shows that the file's portrait was really used for the first player. It would also fail if no
  // icon had given any pixels, a case in which the equality above would hold between empty
  // vectors.
  EXPECT_NE(pixels(fromFile), pixels(expected));
  for (HICON i : {fromFile, fallback, icon151, expected}) DestroyIcon(i);
}

// Both ways of closing must leave the window alive, since destroying it would delete the dialog
// and the next player could not be shown in it.
TEST_F(PlayerInfoDlgTest, CloseAndEscOnlyHideIt) {
  testsupport::SoundRecord sounds;
  m_dialog->SetPlayer(Someone());
  m_dialog->ShowWindow(SW_SHOW);
  platform::PressDialogControl(m_window, IDC_INFO_CLOSE);
  Pump();
  EXPECT_FALSE(::IsWindowVisible(m_window));
  EXPECT_TRUE(::IsWindow(m_window));
  // Checked before Esc is tried, so the single click sound belongs to the close button alone.
  EXPECT_EQ(sounds.RequestedIds(), std::vector<int>{SND_CLICK});
  // The button has hidden the dialog, so it is shown again; otherwise the visibility check after
  // Esc would pass without Esc doing anything.
  m_dialog->ShowWindow(SW_SHOW);
  clienttest::Key(m_window, VK_ESCAPE);
  Pump();
  EXPECT_FALSE(::IsWindowVisible(m_window));
  EXPECT_TRUE(::IsWindow(m_window));
}

}  // namespace
