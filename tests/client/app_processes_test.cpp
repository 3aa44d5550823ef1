// The application's process starts through the recording shell (nothing starts, no browser
// opens): the hall from the install record, the program again with its exact command line, and
// a web address opened on a thread of its own that reports back with UM_BROWSER_DONE.
#include "client/app_processes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/utilities.h"
#include "platform/display/display.h"
#include "platform/shell/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// Swaps the process-wide shell for a recording one and points the system directory at an empty
// temporary folder, so each test starts without an install record and reads what would have been
// started from Shell().
class AppProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = platform::SetShell(std::make_unique<platform::RecordingShell>());
    platform::SetSystemDirectory(system.Path());
  }
  void TearDown() override {
    platform::SetShell(std::move(previous));
    platform::SetSystemDirectory("");
  }
  // The downcast holds only between SetUp and TearDown, while the recording shell is the installed
  // one.
  static platform::RecordingShell& Shell() {
    return static_cast<platform::RecordingShell&>(platform::GetShell());
  }

  std::unique_ptr<platform::Shell> previous;
  testsupport::TempDir system;
};

// Fills the fields with distinct values so that a swapped pair shows in the joined line; lookOn
// starts at 1 so that its clearing can be seen.
LaunchState SampleState() {
  LaunchState s;
  s.gameId = 7;
  s.serverHost = "10.0.0.5";
  s.roomId = 12;
  s.hallWindow = 0x1234;
  s.field4 = 3;
  s.userId = 88001;
  s.table = 4;
  s.chair = 2;
  s.lookOn = 1;
  s.windowTitle = "麻将 一区";
  s.serverPort = 31150;
  return s;
}

TEST_F(AppProcessesTest, TheProgramStartsAgainWithItsFieldsLookOnClearedAndField9Set) {
  LaunchState state = SampleState();
  // The window handle is written in decimal, 0x1234 as 4660. Counting from 0, field 8 is the
  // look-on flag, already 0 although the state holds 1, and field 9 is 1.
  EXPECT_EQ(FormatRelaunchCommandLine(state), "\"7|10.0.0.5|12|4660|3|88001|4|2|0|1|麻将 一区|31150\"");
  ASSERT_TRUE(RelaunchSelf(state));
  EXPECT_EQ(state.gameRunning, 1);
  EXPECT_EQ(state.lookOn, 0);
  ASSERT_EQ(Shell().starts.size(), 1u);
  EXPECT_EQ(Shell().starts[0].program, platform::GetProgramFile());
  EXPECT_FALSE(Shell().starts[0].program.empty());
  // The quoted line is one word for the program started.
  EXPECT_EQ(Shell().starts[0].arguments,
            std::vector<std::string>{"7|10.0.0.5|12|4660|3|88001|4|2|0|1|麻将 一区|31150"});

  // The arguments are split at blanks outside quotes, so the quoted a b stays one word and loses
  // its quotes.
  ASSERT_TRUE(RelaunchWithArgs(state, "-x \"a b\""));
  EXPECT_EQ(Shell().starts[1].arguments, (std::vector<std::string>{"-x", "a b"}));
  // A start result of 0 stands for a failed start, which the relaunch must hand on as false.
  Shell().startResult = 0;
  EXPECT_FALSE(RelaunchSelf(state));
}

TEST_F(AppProcessesTest, TheHallIsTheInstallRecordsProgram) {
  EXPECT_FALSE(StartHall());  // no record: nothing to start
  EXPECT_TRUE(Shell().starts.empty());
  system.Write("kbrt.ini", "[SYSTEM]\nExePath=/opt/hall/DadiZero\n");
  ASSERT_TRUE(StartHall());
  ASSERT_EQ(Shell().starts.size(), 1u);
  EXPECT_EQ(Shell().starts[0].program, "/opt/hall/DadiZero");
  EXPECT_TRUE(Shell().starts[0].arguments.empty());
}

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(AppProcessesTest, AWebAddressOpensOnItsOwnThreadAndTheWindowGetsTheJob) {
  platform::SetDisplay(platform::CreateDisplayBackend("memory"));
  WNDCLASS wc;
  wc.lpfnWndProc = &PlainProc;
  wc.lpszClassName = "BrowserJobWindow";
  RegisterClass(&wc);
  HWND frame =
      CreateWindowEx(0, "BrowserJobWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::vector<std::pair<std::string, int>> waitTexts;
  auto wait = [&](const std::string& text, int seconds) { waitTexts.emplace_back(text, seconds); };

  const std::string address = "https://www.example.test/rules/Qubo.html?from=client&x=1";
  ASSERT_TRUE(OpenInBrowser(address.c_str(), frame, wait));
  // The timer ends the wait after 10 s if the job never arrives; without it GetMessage could block
  // forever.
  const UINT_PTR guard = SetTimer(nullptr, 0, 10000, nullptr);
  MSG msg;
  BrowserJob* job = nullptr;
  while (!job && GetMessage(&msg, nullptr, 0, 0)) {
    if (msg.message == WM_TIMER && msg.wParam == guard) break;
    // The message is taken straight from the queue and not dispatched, so the job pointer it
    // carries belongs to this loop.
    if (msg.message == UM_BROWSER_DONE && msg.hwnd == frame) job = reinterpret_cast<BrowserJob*>(msg.wParam);
  }
  KillTimer(nullptr, guard);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->window, frame);
  EXPECT_EQ(std::string(job->url), address);
  delete job;  // the receiver frees it
  EXPECT_EQ(Shell().addresses, std::vector<std::string>{address});
  ASSERT_EQ(waitTexts.size(), 1u);
  // The wait text keeps the first 32 bytes of the address, up to the Q of Qubo.html, and adds
  // three dots; 20 is the number of seconds.
  EXPECT_EQ(waitTexts[0], std::make_pair(std::string("正在打开https://www.example.test/rules/Q..."), 20));

  // Refused before anything starts: other schemes, and addresses that do not fit the job.
  const std::string tooLong = "http://a/" + std::string(251, 'b');  // 260 bytes
  for (const std::string& refused : {std::string("file:///etc/passwd"), std::string("iexplore.exe"), tooLong})
    EXPECT_FALSE(OpenInBrowser(refused.c_str(), frame, wait)) << refused.substr(0, 20);
  EXPECT_FALSE(OpenInBrowser(nullptr, frame, wait));
  // One byte shorter than the refused address, 259 bytes still fit, which leaves room for the
  // closing NUL in 260.
  EXPECT_TRUE(
      OpenInBrowser(tooLong.substr(0, 259).c_str(), nullptr, wait));  // no window: the job frees itself
  // Waits for the job's thread to finish before TearDown replaces the shell.
  ASSERT_TRUE(WaitForBrowserJobs(10000));
  // The second text comes from the 259-byte address; the four refused calls added none.
  EXPECT_EQ(waitTexts.size(), 2u);
  DestroyWindow(frame);
}

}  // namespace
