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
#include "platform/base/profile.h"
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

// The dialect button's road through the application: the seat helper's folders move to the
// dialect sets and back, the choice is kept in the game ini, and a player of no voice kind keeps
// the bare sound folder.
TEST_F(SoundRoadsTest, TheDialectSwitchMovesTheSeatsVoicesAndIsKept) {
  CQuboSeatHelper* seats = m_app.GetSeatHelper();
  seats->SetPlayerCount(4);
  seats->LoadSeatPlayers([](int chair, SeatPlayer* out) {
    out->voiceKind = chair == 1 ? 0 : chair == 3 ? 5 : 1;
    return true;
  });
  const std::string sound = platform::ProgramDir() + "sound/";
  ASSERT_EQ(seats->GetSeat(3).voiceFolder, sound + "00/");
  const auto fangyan = [this] {
    char text[8] = {};
    GetPrivateProfileStringA("GAMESET", "fangyan", "", text, sizeof text, m_app.GetGameIniPath().c_str());
    return std::string(text);
  };
  CQuboGame* game = m_app.GetGame();
  game->ToggleDialect();
  EXPECT_EQ(seats->GetDialect(), 1);
  EXPECT_EQ(seats->GetSeat(3).voiceFolder, sound + "01/");
  EXPECT_EQ(seats->GetSeat(2).voiceFolder, sound + "11/");
  EXPECT_EQ(seats->GetSeat(1).voiceFolder, sound);
  EXPECT_EQ(fangyan(), "1");
  game->ToggleDialect();
  EXPECT_EQ(seats->GetDialect(), 0);
  EXPECT_EQ(seats->GetSeat(3).voiceFolder, sound + "00/");
  EXPECT_EQ(seats->GetSeat(2).voiceFolder, sound + "10/");
  EXPECT_EQ(fangyan(), "0");
  // The next start reads the choice back.
  game->ToggleDialect();
  EXPECT_EQ(CQuboSeatHelper(m_app.GetGameIniPath()).GetDialect(), 1);
}

// The seats' voices reach the sound layer as files of their seat's folder, unless the user chose
// silence: then neither a voice nor an effect does.
TEST_F(SoundRoadsTest, SeatVoicesAndEffectsFollowTheSilenceSetting) {
  CQuboGame* game = m_app.GetGame();
  game->SetCore(&game->Engine());  // on its own engine, without a table view
  CMJGameHost* host = GetMJGameHost();
  const std::string folder = host->GetSeatVoiceFolder(3);
  ASSERT_FALSE(folder.empty());
  testsupport::SoundRecord record;
  m_app.SetGameSettings(0, 0, 1);
  game->PlayActionSound(3, "hu0");
  game->PlaySoundRes(29100, 1);
  const std::vector<platform::SoundRequest> heard = record.Requests();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].file, folder + "hu0.wav");
  EXPECT_EQ(record.PlayedIds(), std::vector<int>{29100});
  record.Clear();
  m_app.SetGameSettings(1, 0, 1);
  game->PlayActionSound(3, "hu0");
  game->PlayTileSound(3, 0);
  game->PlaySoundRes(29100, 1);
  EXPECT_TRUE(record.Requests().empty());
  game->SetCore(nullptr);
}

}  // namespace
