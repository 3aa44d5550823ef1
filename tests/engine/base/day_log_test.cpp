/*
 * Checks the exact text and file name GameLog produces, the cap on a message, an unwritable folder
 * and two threads sharing one file; a last test covers EngineClock. The fixture sets a temporary
 * program folder and a fake clock at 2011-12-03 09:05:07, so that log files read back from the
 * folder can be compared letter by letter.
 */
#include "engine/base/day_log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/base/engine_clock.h"
#include "net/base/zfk_log.h"
#include "platform/base/clock.h"
#include "platform/base/path.h"
#include "tests/support/temp_dir.h"

namespace {

class DayLogTest : public ::testing::Test {
 protected:
  void SetUp() override { clock_.SetLocalTime(2011, 12, 3, 9, 5, 7); }

  testsupport::TempProgramDir dir_;
  platform::FakeClock clock_;
  // Holds the address of clock_, so it is declared after it: members are destroyed in reverse
  // order, and this scope ends before its clock does.
  platform::ScopedTimeSource time_{&clock_};
};

TEST_F(DayLogTest, LineFormat) {
  GameLog("abc");
  GameLog("文件%s 打开失败!", "x.pps");
  // A message that already ends in \r\n gets no second line end.
  GameLog("own line end\r\n");
  EXPECT_EQ(dir_.Read("Game20111203.log"),
            "2011/12/03     09:05:07      abc\r\n"
            "2011/12/03     09:05:07      文件x.pps 打开失败!\r\n"
            "2011/12/03     09:05:07      own line end\r\n");
}

TEST_F(DayLogTest, LongMessageIsBounded) {
  const std::string text(5000, 'y');
  GameLog("%s", text.c_str());
  // The cap counts the message alone: 1023 of the 5000 letters stay, and the time prefix and line
  // end come on top.
  EXPECT_EQ(dir_.Read("Game20111203.log"), "2011/12/03     09:05:07      " + std::string(1023, 'y') + "\r\n");
}

TEST_F(DayLogTest, UnwritableFolderLosesTheLineQuietly) {
  {
    platform::ScopedProgramDir nowhere(dir_.File("missing-folder"));
    GameLog("lost");
  }
  // No folder is made for the log, and no file lands anywhere else.
  EXPECT_FALSE(platform::PathExists(dir_.File("missing-folder")));
  EXPECT_TRUE(platform::ListDirectory(dir_.Path()).empty());
}

// The network log, named "Game" as the application names it, writes the same file from its
// worker threads while the UI thread writes the day log: whole lines only.
TEST_F(DayLogTest, SharesTheFileWithTheNetworkLogLineByLine) {
  ZfkLogInit("Game", 0xA001D);
  constexpr int kLines = 300;
  std::thread net([] {
    for (int i = 0; i < kLines; ++i) ZfkLogWrite("net %d", i);
  });
  for (int i = 0; i < kLines; ++i) GameLog("engine %d", i);
  net.join();

  const std::string text = dir_.Read("Game20111203.log");
  int engine = 0, network = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(pos, end - pos);
    // The two logs put different blanks around the time, so each start tells its writer. A line
    // with neither start fails at once; one swallowed inside another shows in the counts after the
    // loop.
    if (line.rfind("2011/12/03     09:05:07      engine ", 0) == 0) {
      ++engine;
    } else if (line.rfind("2011/12/03  09:05:07  net ", 0) == 0) {
      ++network;
    } else {
      FAIL() << "broken line: " << line;
    }
    pos = end + 2;
  }
  EXPECT_EQ(engine, kLines);
  EXPECT_EQ(network, kLines);
}

TEST(EngineClock, RemembersTheLastReading) {
  platform::FakeClock fake;
  platform::ScopedTimeSource scope(&fake);
  fake.SetTicks(1000);
  EngineClock clock;
  EXPECT_EQ(clock.Update(), 1000u);
  fake.Advance(30);
  // Now() repeats the reading stored by Update(): still 1000, though the fake clock already stands
  // at 1030.
  EXPECT_EQ(clock.Now(), 1000u);
  EXPECT_EQ(clock.Update(), 1030u);
  EXPECT_EQ(EngineClock::IsTickCountMode(), 1);
}

}  // namespace
