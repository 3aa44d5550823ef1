// The application object: the hall's command line, room data, lookups, settings, addresses, and
// the hall link through the test hall (records in, ready and closed records out).
#include "client/game_app_base.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/base/clock.h"
#include "platform/base/profile.h"
#include "platform/hall/hall_channel.h"
#include "platform/shell/shell.h"
#include "platform/thread/sync.h"
#include "tests/client/app_test_support.h"
#include "tests/support/temp_dir.h"
#include "tools/test_hall/test_hall.h"

namespace {

using apptest::Player;
using apptest::Seen;
using apptest::TestApp;

// Each test gets a fresh application whose outside contacts are redirected: hall endpoints and the
// system directory go under a temporary folder, and message boxes go to a recorder instead of the
// screen.
class GameAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record behind Seen() is reached through a function and outlives a single fixture, so it
    // is cleared first; otherwise exact counts such as roomData == 1 would depend on the tests run
    // before.
    Seen().Clear();
    // Path() is joined without a separator, so it has to end in one.
    platform::SetHallEndpointDir(dir_.Path() + "halls");
    platform::SetSystemDirectory(dir_.Path() + "system/");
    // The handler captures this and reads boxAnswer_ at the moment of the call, so a test may
    // change the answer between two boxes. TearDown must remove the handler before the fixture
    // dies.
    platform::SetMessageBoxHandler([this](const platform::MessageBoxCall& call) {
      boxes_.push_back(call.text);
      return boxAnswer_;
    });
    // Built after the redirections, so that even what the constructor looks up stays inside the
    // temporary folder.
    app_ = std::make_unique<TestApp>();
  }
  void TearDown() override {
    // Teardown runs backwards: the application goes while its redirections still stand. Parsing a
    // command line registers the hall window as a remote one, and that registration is dropped
    // next so it cannot reach the following test.
    app_.reset();
    platform::ForgetRemoteWindows();
    platform::SetMessageBoxHandler(nullptr);
    platform::SetSystemDirectory("");
    platform::SetHallEndpointDir("");
  }
  // Parses a command line of the given fields joined by '|', quoted when asked.
  BOOL Parse(const std::string& fields, bool quoted = true) {
    app_->SetCommandLine(quoted ? "\"" + fields + "\"" : fields);
    return app_->ParseCommandLine();
  }
  // Passes on the result of StoreRoomData: 1 for data stored and accepted, 0 for data stored but
  // in conflict with the command line, -1 for a record refused outright with nothing stored.
  int Store(const HallRoomData& data) {
    const auto bytes = data.Write();
    return app_->StoreRoomData(bytes.data(), bytes.size());
  }

  testsupport::TempProgramDir dir_;
  std::unique_ptr<TestApp> app_;
  std::vector<std::string> boxes_;
  // No is the default answer, so a box a test did not expect does not lead to a hall start.
  int boxAnswer_ = IDNO;
};

TEST_F(GameAppTest, BeforeTheCommandLineEveryLookupAnswersAsForAnAbsentUser) {
  EXPECT_EQ(app_->GetTableId(), -1);
  EXPECT_EQ(app_->GetChairId(), -1);
  EXPECT_EQ(app_->FindPlayer(0), nullptr);  // free look-on slots are never a user's
  EXPECT_EQ(app_->GetPlayerChair(5), -1);
  EXPECT_EQ(app_->GetUserName(5), "");
  EXPECT_EQ(app_->GetVersionMajor(), 17);
  EXPECT_EQ(app_->GetGameName(), "Qubo");
  EXPECT_EQ(GetQuboApp(), app_.get());
  EXPECT_EQ(GetGameApp(), app_.get());
}

// The fields run game id, host, room, hall window, flag word, user, table, chair, then a ninth
// that must be present; the longer form adds three, of which the eleventh is the title and the
// twelfth the port. A missing port or a port of 0 gives 31150, while 4000 is taken as it stands. A
// 40-character host is cut to 31 without disturbing the fields after it.
TEST_F(GameAppTest, TheCommandLineFieldsAndTheirLimits) {
  struct Case {
    const char* what;
    std::string line;
    bool quoted;
    int port;
    std::string host, title;
  } cases[] = {
      {"quoted, 9 fields", "7|10.0.0.1|3|4660|99|5001|2|1|0", true, 31150, "10.0.0.1", ""},
      {"12 fields, port 0", "7|h|3|4660|99|5001|2|1|0|1|桌子|0", true, 31150, "h", "桌子"},
      {"12 fields, a port", "7|h|3|4660|99|5001|2|1|0|1|t|4000", true, 4000, "h", "t"},
      {"unquoted", "7|h|3|4660|99|5001|2|1|0", false, 31150, "h", ""},
      {"a 40-byte host", "7|" + std::string(40, 'a') + "|3|4660|99|5001|2|1|0", true, 31150,
       std::string(31, 'a'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning alone would construct the new application while the old one still existed and
    // destroy the old one afterwards. Resetting first keeps their lifetimes apart.
    app_.reset();
    app_ = std::make_unique<TestApp>();
    // Set beforehand so that the later check for FALSE proves that parsing clears the flag, not
    // merely that it starts out clear.
    app_->SetGameRunning(TRUE);
    ASSERT_TRUE(Parse(c.line, c.quoted));
    EXPECT_EQ(app_->GetGameId(), 7);
    EXPECT_EQ(app_->GetServerHost(), c.host);
    EXPECT_EQ(app_->GetRoomId(), 3);
    EXPECT_EQ(app_->GetHallWindow(), reinterpret_cast<HWND>(4660));
    EXPECT_EQ(app_->GetFlagWord(), 99);
    EXPECT_EQ(app_->GetUserId(), 5001);
    EXPECT_EQ(app_->GetTableId(), 2);
    EXPECT_EQ(app_->GetChairId(), 1);
    EXPECT_FALSE(app_->IsLookOn());
    EXPECT_FALSE(app_->IsGameRunning());
    EXPECT_EQ(app_->GetServerPort(), c.port);
    EXPECT_EQ(app_->GetWindowTitle(), c.title);
    EXPECT_TRUE(platform::IsRemoteWindow(app_->GetHallWindow()));
  }
  EXPECT_TRUE(boxes_.empty());
}

// Eight fields are one short of the shortest accepted line. Parsing fails whichever button is
// chosen, because starting the hall does not make this command line usable; the answer decides
// just whether hallStarts goes up.
TEST_F(GameAppTest, EightFieldsAskWhetherToStartTheHall) {
  const std::string eight = "7|h|3|4660|99|5001|2|1";
  boxAnswer_ = IDNO;
  EXPECT_FALSE(Parse(eight));
  EXPECT_EQ(app_->hallStarts, 0);
  boxAnswer_ = IDYES;
  EXPECT_FALSE(Parse(eight));
  EXPECT_EQ(app_->hallStarts, 1);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "该程序必须从游戏大厅中启动,是否启动游戏大厅？");
  EXPECT_EQ(app_->GetUserId(), 0);  // nothing kept
  app_->SetCommandLine("");
  EXPECT_FALSE(app_->ParseCommandLine());
}

TEST_F(GameAppTest, RoomDataAreCheckedAgainstTheCommandLineAndKeptEvenWhenRefused) {
  ASSERT_TRUE(Parse("7|h|3|4660|0|102|2|1|0"));  // user 102 at chair 1
  const HallRoomData valid = apptest::Table();
  EXPECT_EQ(Store(valid), 1);
  EXPECT_EQ(app_->GetTablePlayerCount(), 4);
  EXPECT_EQ(app_->GetRoomWord73(), 730);
  EXPECT_EQ(app_->GetRoomWord79(), 790);
  EXPECT_EQ(app_->GetAreaName(), "东区");
  EXPECT_EQ(app_->GetRoomName(), "一号房");
  EXPECT_TRUE(app_->IsExitForbidden());
  // FindPlayer points at the words of the stored record, and the first of them is the user id.
  EXPECT_EQ(app_->FindPlayer(102)[0], 102);

  // The record of user 102 is untouched, so the refusal comes from the first record alone, which
  // names chair 2. Chair 0 still answers 999 afterwards, which shows that the chair lookup goes by
  // position in the list and not by the chair field.
  HallRoomData wrongChair = valid;
  wrongChair.players[0].chair = 2;
  wrongChair.players[0].userId = 999;
  EXPECT_EQ(Store(wrongChair), 0);
  EXPECT_EQ(app_->GetChairUserId(0), 999);  // kept

  HallRoomData lookOn = valid;
  lookOn.players[1].lookOn = 1;  // the record says look-on, the command line does not
  EXPECT_EQ(Store(lookOn), 0);
  // User 102 of the command line is now nowhere at the table. The data are refused but stored, and
  // the 555 left at chair 1 is what the checks on oversized and cut records rely on.
  HallRoomData missing = valid;
  missing.players[1].userId = 555;
  EXPECT_EQ(Store(missing), 0);

  // Nine players are too many, and the same bytes cut to 619 are refused as well. This record
  // holds 102 at chair 1, so finding 555 there afterwards proves that neither attempt overwrote
  // the store.
  HallRoomData tooMany = valid;
  tooMany.players.resize(9);
  const auto bytes = tooMany.Write();
  EXPECT_EQ(app_->StoreRoomData(bytes.data(), bytes.size()), -1);
  EXPECT_EQ(app_->StoreRoomData(bytes.data(), 619), -1);
  EXPECT_EQ(app_->GetChairUserId(1), 555);  // the refused records stored nothing

  HallRoomData two = valid;  // fewer players: no stale records stay
  two.players.resize(2);
  two.lookers.clear();
  EXPECT_EQ(Store(two), 1);
  // Chair 2 held a user in the earlier data and must now read as empty, as must the dropped looker
  // 201. Chair numbers outside the table, 8 and -1, give the same empty answers instead of an
  // error.
  EXPECT_EQ(app_->GetChairUserId(2), 0);
  EXPECT_EQ(app_->FindPlayer(201), nullptr);
  EXPECT_EQ(app_->GetChairUserId(8), 0);
  EXPECT_EQ(app_->GetChairPlayerName(-1), "");
}

TEST_F(GameAppTest, LookupsTakeTheTableFirstButHighlightFromTheLookOnRecord) {
  ASSERT_TRUE(Parse("7|h|3|4660|0|102|2|1|0"));
  HallRoomData data = apptest::Table();
  // User 103 gets two records that disagree, so each answer reveals its source. The table record
  // has chair 2, the name 西 and the highlight bit 0x1000; the look-on record has chair 0, the name
  // 西二 and no bit. Chair and name must follow the first, highlighting the second.
  data.players[2].flags = 0x1000;
  data.players[2].friendMark = 1;
  data.players[2].portrait = 12;
  PlayerRecord alsoWatching = Player(103, 0, 1, "西二");  // the same user in the look-on list
  alsoWatching.flags = 0;
  data.lookers.push_back(alsoWatching);
  data.lookers[0].flags = 0x1000;
  data.lookers[0].unwelcomeMark = 1;
  ASSERT_EQ(Store(data), 1);
  EXPECT_EQ(app_->GetPlayerChair(103), 2);  // the table record answers
  EXPECT_EQ(app_->GetUserName(103), "西");
  EXPECT_TRUE(app_->IsFriend(103));
  EXPECT_EQ(app_->GetPlayerPortrait(103), 12);
  EXPECT_FALSE(app_->IsLookerOnOnly(103));
  EXPECT_FALSE(app_->IsChatHighlighted(103));  // the look-on record's bit
  EXPECT_TRUE(app_->IsLookerOnOnly(201));
  EXPECT_TRUE(app_->IsChatHighlighted(201));
  EXPECT_TRUE(app_->IsUnwelcome(201));
  EXPECT_EQ(app_->GetPlayerChair(201), 1);
  // A label is the bare name, or the name with a second one in brackets where the record has it.
  // An unknown user gives an empty label.
  EXPECT_EQ(app_->GetUserLabel(101), "东");
  EXPECT_EQ(app_->GetUserLabel(102), "南[小南]");
  EXPECT_EQ(app_->GetChairPlayerLabel(1), "南[小南]");
  EXPECT_EQ(app_->GetUserLabel(777), "");
}

TEST_F(GameAppTest, GameSettingsDefaultSaveAndReadBack) {
  app_->LoadGameSettings();
  EXPECT_EQ(app_->GetQuickCatch(), 1);
  EXPECT_EQ(app_->GetSilence(), 0);
  EXPECT_EQ(app_->GetRejectKanPaiAsk(), 0);
  EXPECT_TRUE(app_->IsQuickCatch());
  // The third argument is quick catch. Silence and quick catch both end up opposite to their
  // defaults, so values read back cannot be mistaken for defaults.
  app_->SetGameSettings(1, 1, 0);
  app_->SaveGameSettings();
  const std::string ini = dir_.File("Qubo.ini");
  // The fallback is an empty string, so a key that was not written fails the comparison instead of
  // passing by chance.
  EXPECT_EQ(platform::ReadProfileString("GAMESET", "Silence", "", ini), "1");
  EXPECT_EQ(platform::ReadProfileString("GAMESET", "QuickCatch", "", ini), "0");
  // A second application has none of the first one's settings in memory, so what it reports after
  // loading must have come from the file.
  TestApp other;
  other.LoadGameSettings();
  EXPECT_TRUE(other.IsSilent());
  EXPECT_TRUE(other.IsRejectLookOnAsk());
  EXPECT_FALSE(other.IsQuickCatch());
}

// The seat words and the view kind reach the seat helper and the game options alike, and the
// game object's own copies of words 1-3, each from the shared layer's own step (a game's
// application adds nothing to it).
TEST_F(GameAppTest, SeatWordsReachEveryCopy) {
  CGameAppBase& base = *app_;
  // The qualified calls bypass virtual dispatch and run the shared layer's own versions, even if
  // the application class overrides them.
  base.CGameAppBase::SetPlayerCount(3);
  base.CGameAppBase::SetSeatMapWord2(3);
  base.CGameAppBase::SetSeatMapWord3(2);
  app_->SetTableViewKind(1);
  const CSeatMap* maps[] = {app_->GetSeatHelper(), app_->GetGameData()};
  for (const CSeatMap* map : maps) {
    EXPECT_EQ(map->GetPlayerCount(), 3);
    EXPECT_EQ(map->GetWord2(), 3);
    EXPECT_EQ(map->GetWord3(), 2);
    EXPECT_EQ(map->GetTableViewKind(), 1);
  }
  const CQuboGame* game = app_->GetGame();
  EXPECT_EQ(game->GetPlayerCount(), 3);
  EXPECT_EQ(game->GetSeatCount(), 3);
  EXPECT_EQ(game->GetSeatWord3(), 2);
  EXPECT_EQ(app_->GetTableViewKind(), 1);
}

TEST_F(GameAppTest, PathsAndWebAddresses) {
  ASSERT_TRUE(Parse("7|h|3|4660|0|102|2|1|0"));
  ASSERT_EQ(Store(apptest::Table()), 1);
  EXPECT_EQ(app_->GetGameIniPath(), dir_.File("Qubo.ini"));
  EXPECT_EQ(app_->GetAdvertUrl(), "http://ads.example/advert/window/7/kw.htm");
  // A value of blanks counts as no value, so the default address stays. A real entry replaces it,
  // with the blanks around it trimmed.
  WritePrivateProfileStringA("ADVERT", "WWW3", "   ", app_->GetGameIniPath().c_str());
  EXPECT_EQ(app_->GetAdvertUrl(), "http://ads.example/advert/window/7/kw.htm");  // blanks only
  WritePrivateProfileStringA("ADVERT", "WWW3", " http://mine.example/a.htm ", app_->GetGameIniPath().c_str());
  EXPECT_EQ(app_->GetAdvertUrl(), "http://mine.example/a.htm");
  EXPECT_EQ(app_->GetSkinPageUrl(), std::string(PLATFORM_WEB_ADDRESS) + "skin/Qubo/");
  EXPECT_EQ(app_->GetRulesPageUrl(), std::string(PLATFORM_WEB_ADDRESS) + "rules/Qubo.html");
  EXPECT_EQ(app_->GetTempDir(), dir_.File("temp/"));
  EXPECT_TRUE(platform::IsDirectory(dir_.File("temp")));
  // Without an install record the hall's files are the program folder's, not the working
  // directory's.
  for (const char* record : {"", "[SYSTEM]\r\nExePath=Hall.exe\r\n"}) {
    // The same application object must answer differently once this file is rewritten, so the hall
    // folder cannot be cached from an earlier call. An empty record and an ExePath without a
    // folder both fall back to the program folder.
    dir_.Write("system/kbrt.ini", record);
    EXPECT_EQ(app_->GetHallDir(), dir_.File("")) << record;
    EXPECT_EQ(app_->GetPortraitDir(), dir_.File("Share/Image/portrait/"));
    EXPECT_EQ(app_->GetUserDataFile(), dir_.File("temp/102.dat"));
  }
  // The hall's folder comes from the platform's install record.
  dir_.Write("system/kbrt.ini", "[SYSTEM]\r\nExePath=C:\\Dadi\\Hall.exe\r\n");
  // The file name is cut off and backslashes become slashes: C:\Dadi\Hall.exe gives C:/Dadi/. The
  // portrait, settings and user data paths are then built on that folder.
  EXPECT_EQ(app_->GetHallDir(), "C:/Dadi/");
  EXPECT_EQ(app_->GetHallIniPath(), "C:/Dadi/DadiZero.ini");
  EXPECT_EQ(app_->GetPortraitDir(), "C:/Dadi/Share/Image/portrait/");
  EXPECT_EQ(app_->GetUserDataFile(), "C:/Dadi/temp/102.dat");
}

// --- Through the test hall ------------------------------------------------------------------

class HallLinkTest : public GameAppTest {
 protected:
  void SetUp() override {
    // The base setup must come first, since it sets the endpoint directory before the test hall
    // starts.
    GameAppTest::SetUp();
    ASSERT_TRUE(hall_.Start());
    HallCommandLine line = apptest::TableFiveLine();
    app_->SetCommandLine(hall_.CommandLine(line));
    ASSERT_TRUE(app_->ParseCommandLine());
    frame_ = new apptest::CTestFrame;
    ASSERT_TRUE(
        frame_->CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
  }
  void TearDown() override {
    // The pointer is still null if an assertion stopped SetUp early, as TearDown runs even then.
    if (frame_) frame_->DestroyWindow();  // the frame frees itself
    GameAppTest::TearDown();
  }
  // Runs this thread's loop until the condition holds (at most 5 s).
  template <class F>
  bool PumpUntil(F done) {
    // 250 rounds of 20 ms make up the 5 s. The condition is asked once more at the end, so a state
    // reached during the last wait still counts.
    for (int i = 0; i < 250 && !done(); ++i) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      if (!done()) wake_.Wait(20);
    }
    return done();
  }
  // What the hall does on a thread of its own, while this thread (the marked one) runs its loop
  // and so answers what the hall sends.
  template <class F>
  bool HallDoes(F action) {
    std::atomic<bool> finished{false};
    bool ok = false;
    // The action runs on another thread because a send from the hall waits for an answer that this
    // thread's loop must give. The lambda holds references to locals, so Join has to come before
    // the return, and it also makes reading ok free of a race.
    CThread hall;
    hall.Start([&] {
      ok = action();
      finished = true;
    });
    PumpUntil([&] { return finished.load(); });
    hall.Join();
    return ok;
  }

  // As a member of the derived class, the hall is destroyed after TearDown but before dir_ in the
  // base, so the folder for its endpoints outlives it.
  CTestHall hall_;
  apptest::CTestFrame* frame_ = nullptr;
  CEvent wake_{false};
};

TEST_F(HallLinkTest, RoomDataSentFromInsideTheReadyAnswerArriveAndStoreExactly) {
  const HallRoomData data = apptest::Table();
  hall_.SendRoomDataOnReady(data);
  app_->AnnounceReady(frame_->m_hWnd);
  // The hall sent its room data while we waited for its answer: they are stored already.
  EXPECT_EQ(app_->GetHallTable().Data().room, data.room);
  EXPECT_EQ(app_->GetChairUserId(3), 104);
  EXPECT_EQ(app_->GetUserLabel(201), "看客");
  ASSERT_TRUE(PumpUntil([] { return Seen().roomData == 1; }));  // table entry starts
  platform::HallMessage ready;
  ASSERT_TRUE(hall_.WaitMessage(ready, 5000));
  EXPECT_EQ(ready.message, HALL_MSG_GAME_READY);
  EXPECT_EQ(ready.wParam, reinterpret_cast<std::uintptr_t>(frame_->m_hWnd));
  EXPECT_EQ(ready.lParam, 5);
  EXPECT_EQ(hall_.ClientWindow(), reinterpret_cast<std::uintptr_t>(frame_->m_hWnd));
}

TEST_F(HallLinkTest, TheOtherKindsReachTheFrameAndBadRecordsStoreNothing) {
  hall_.SendRoomDataOnReady(apptest::Table());
  app_->AnnounceReady(frame_->m_hWnd);
  LRESULT result = 0;
  ASSERT_TRUE(HallDoes([&] { return hall_.SendLooker(Player(202, 3, 1, "新客"), &result); }));
  EXPECT_EQ(result, TRUE);
  EXPECT_EQ(app_->GetPlayerChair(202), 3);
  HallTableUser user;
  user.hallWindow = hall_.WindowId();
  user.userId = 103;
  user.table = 5;
  user.value = 2;
  // The two copies differ from the good record in one field each, table or hall window, so each
  // filter is tested by itself.
  HallTableUser otherTable = user;
  otherTable.table = 6;
  HallTableUser otherHall = user;
  otherHall.hallWindow = 1234;
  ASSERT_TRUE(HallDoes([&] {
    return hall_.SendTableUser(user) && hall_.SendTableUser(otherTable) && hall_.SendTableUser(otherHall) &&
           hall_.SendDetails(Player(104, 3, 0, "北"));
  }));
  // A record that is no whole number of cipher blocks is refused; so are unknown kinds.
  ASSERT_TRUE(HallDoes(
      [&] { return hall_.SendCopyData(HALL_CD_ROOM_DATA, std::vector<std::uint8_t>(620), true, &result); }));
  // TRUE here means that the kind of record is known, not that it was stored; user 101 still at
  // chair 0 shows that the bad record changed nothing. The unknown kind 9 is answered FALSE.
  EXPECT_EQ(result, TRUE);
  EXPECT_EQ(app_->GetChairUserId(0), 101);
  ASSERT_TRUE(HallDoes([&] { return hall_.SendCopyData(9, std::vector<std::uint8_t>(16), false, &result); }));
  EXPECT_EQ(result, FALSE);
  ASSERT_TRUE(PumpUntil([] {
    std::lock_guard g(Seen().lock);
    return Seen().details.size() == 1;
  }));
  // Locked only after the wait has ended, because the waiting condition takes the same lock on
  // this thread.
  std::lock_guard g(Seen().lock);
  ASSERT_EQ(Seen().lookers.size(), 1u);
  EXPECT_EQ(Seen().lookers[0].userId, 202);
  ASSERT_EQ(Seen().tableUsers.size(), 1u);  // only the one for our table from our hall
  EXPECT_EQ(Seen().tableUsers[0].userId, 103);
  EXPECT_EQ(Seen().details[0].Name(), "北");
}

TEST_F(HallLinkTest, TheClosedRecordByteForByte) {
  app_->NotifyHall(frame_->m_hWnd);
  HallGameClosedRecord record;
  platform::HallMessage raw;
  ASSERT_TRUE(apptest::NextClosedRecord(hall_, record, &raw));
  EXPECT_EQ(raw.dwData, HALL_CD_GAME_CLOSED);
  EXPECT_EQ(raw.wParam, reinterpret_cast<std::uintptr_t>(frame_->m_hWnd));
  // Starts as zeros, so bytes beyond the nine words are expected to be zero, and the vector
  // comparison checks the length too. The words are window, user 102, table 5, chair 1, three
  // zeros, game 7 and a zero; user 102 thus sits at byte offset 4.
  std::array<std::uint8_t, HALL_CLOSED_RECORD_BYTES> expected{};
  const std::int32_t words[] = {
      static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(frame_->m_hWnd)), 102, 5, 1, 0, 0, 0, 7, 0};
  for (std::size_t i = 0; i < 9; ++i) std::memcpy(&expected[4 * i], &words[i], 4);
  EXPECT_EQ(raw.data, std::vector<std::uint8_t>(expected.begin(), expected.end()));
  // A disconnect clock other than 0 switches the record to the alternative kind and travels inside
  // it. A null window is sent as 0.
  app_->SetDisconnectClock(4);  // the connection was lost while a game ran
  app_->NotifyHall(nullptr);
  ASSERT_TRUE(apptest::NextClosedRecord(hall_, record, &raw));
  EXPECT_EQ(raw.dwData, HALL_CD_GAME_CLOSED_ALT);
  EXPECT_EQ(record.disconnectClock, 4);
  EXPECT_EQ(record.mainWindow, 0u);
}

TEST_F(HallLinkTest, ASilentHallTimesOutAfterFiveSecondsOfFakeTime) {
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  // The hall window must be alive here, since without a hall NotifyHall skips the send and there
  // would be no timeout to measure.
  ASSERT_TRUE(IsWindow(app_->GetHallWindow()));
  hall_.SetSilent(true);
  CEvent started{true};
  // This event has to stay set after a successful wait: the loop below ends on one such wait, and
  // the final Wait(0) asks again.
  CEvent done{true};
  CThread closer;
  closer.Start([&] {
    started.Set();
    app_->NotifyHall(nullptr);
    done.Set();
  });
  ASSERT_EQ(started.Wait(5000), WAIT_OBJECT_0);
  clock.Advance(4990);
  // The fake clock stands still during this wait, so the 200 ms are real time, given to a sender
  // that might wrongly stop early at 4990.
  EXPECT_EQ(done.Wait(200), WAIT_TIMEOUT);  // still waiting for the hall
  // The send began at tick 0 (or, had the thread been slow, a little later): it gives up once
  // 5000 ms have passed since.
  for (int step = 0; step < 1000 && done.Wait(30) == WAIT_TIMEOUT; ++step) clock.Advance(10);
  EXPECT_EQ(done.Wait(0), WAIT_OBJECT_0);
  closer.Join();
}

TEST_F(HallLinkTest, AVanishedHallIsNoWindow) {
  ASSERT_TRUE(IsWindow(app_->GetHallWindow()));
  hall_.Vanish();
  EXPECT_TRUE(PumpUntil([this] { return !IsWindow(app_->GetHallWindow()); }));
  // Neither this call nor the next has a result to check; the test passes if both return although
  // the hall is gone.
  app_->NotifyHall(nullptr);  // skipped without a hall
  app_->AnnounceReady(frame_->m_hWnd);
}

}  // namespace
