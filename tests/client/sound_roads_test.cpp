// The sounds of the client's roads, read from the sound layer's record: the exit request dialog's
// chime (29015) before the dialog shows, the countdown box's (29014) when the penalty question
// comes instead, and the game's effects through the application unless the user chose silence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/countdown_box.h"
#include "client/exit_request_dlg.h"
#include "client/main_frame.h"
#include "client/qubo_app.h"
#include "mjgame/game_host.h"
#include "tests/client/dialog_test_support.h"
#include "tests/support/sound_record.h"
#include "tests/support/temp_dir.h"

namespace {

class SoundRoadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clienttest::UseMemoryDisplay();
    m_app.SetCommandLine("\"7|h|3|4660|0|102|2|1|0\"");  // a player at chair 1
    ASSERT_TRUE(m_app.ParseCommandLine());
    ASSERT_EQ(m_app.GetChairId(), 1);
  }
  void TearDown() override {
    platform::SetModalDialogHook(nullptr);
    platform::ShutdownAudio();
  }

  testsupport::TempProgramDir m_dir;
  CQuboApp m_app;
};

// The close question: with fewer than two exit requests sent the exit dialog asks, and its chime
// has played by the time it shows; with two the penalty box asks with its own sound.
TEST_F(SoundRoadsTest, TheExitQuestionChimesBeforeItsDialogShows) {
  struct Case {
    int requestsSent;
    UINT dialog;
    std::vector<int> sounds;
  };
  const Case cases[] = {{0, IDD_EXIT_REQUEST, {SND_EXIT_DIALOG}},
                        {1, IDD_EXIT_REQUEST, {SND_EXIT_DIALOG}},
                        {2, IDD_COUNTDOWN_BOX, {SND_MSGBOX}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requestsSent);
    PlaySoundA(nullptr, nullptr, 0);  // a sound still playing would hold back the next (no-stop)
    CQuboGameOptions* options = m_app.GetGameData();  // the count only grows: the cases go up
    while (options->GetExitRequests(m_app.GetChairId()) < c.requestsSent)
      options->AddExitRequest(m_app.GetChairId());
    testsupport::SoundRecord record;
    std::vector<UINT> shown;
    std::vector<int> soundsWhenShown;
    platform::SetModalDialogHook([&](UINT id, HWND dialog) {
      shown.push_back(id);
      soundsWhenShown = record.PlayedIds();
      platform::PressDialogControl(dialog, IDCANCEL);
    });
    CMainFrame frame;
    EXPECT_EQ(frame.ConfirmExit(), 0) << "cancelled: the player stays";
    EXPECT_EQ(shown, std::vector<UINT>{c.dialog});
    EXPECT_EQ(soundsWhenShown, c.sounds);
    EXPECT_EQ(record.PlayedIds(), c.sounds) << "nothing more once answered";
  }
}

// The table's effects go through the application: played unless the user chose silence, which
// the exit dialog's chime does not follow.
TEST_F(SoundRoadsTest, GameEffectsFollowTheSilenceSettingAndTheExitChimeDoesNot) {
  CMJGameHost* host = GetMJGameHost();
  ASSERT_NE(host, nullptr);
  testsupport::SoundRecord record;
  m_app.SetGameSettings(0, 0, 1);
  host->PlaySoundRes(29100, SND_ASYNC);
  EXPECT_EQ(record.PlayedIds(), std::vector<int>{29100});
  record.Clear();
  m_app.SetGameSettings(1, 0, 1);
  host->PlaySoundRes(29100, SND_ASYNC);
  EXPECT_TRUE(record.Requests().empty());
  PlaySoundA(nullptr, nullptr, 0);
  record.Clear();
  platform::SetModalDialogHook([](UINT, HWND dialog) { platform::PressDialogControl(dialog, IDCANCEL); });
  CMainFrame frame;
  frame.ConfirmExit();
  EXPECT_EQ(record.PlayedIds(), std::vector<int>{SND_EXIT_DIALOG});
}

}  // namespace
