// The shell: programs started without our descriptors and reaped, web addresses opened with the
// browser command and nothing else, command lines split, the adapters read from a sysfs folder
// the test builds. The browser command is always a script of the test: no browser opens.
#include "platform/shell/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/verbose_run.h"

namespace {

// A shell script in dir, made executable; it writes its arguments (or more) to `marker`.
std::string Script(const testsupport::TempDir& dir, const std::string& name, const std::string& body) {
  dir.Write(name, "#!/bin/sh\n" + body + "\n");
  chmod(dir.File(name).c_str(), 0755);
  return dir.File(name);
}

TEST(Shell, AStartedProgramGetsItsArgumentsNoneOfOurDescriptorsAndIsReaped) {
  testsupport::TempDir dir;
  const std::string script = Script(dir, "run.sh",
                                    "echo \"$#:$1:$2\" > \"$3.tmp\"\n"
                                    "ls /proc/$$/fd | tr '\\n' ' ' >> \"$3.tmp\"\n"
                                    "mv \"$3.tmp\" \"$3\"");
  // A descriptor of ours that a careless start would hand on (no close-on-exec). It is moved to
  // a high number: the shell moves its script's descriptor to the first free one from 10, which
  // a low descriptor of ours, once rightly closed in the child, would free for it.
  const int opened = open(dir.File("ours").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(opened, 3);
  const int ours = fcntl(opened, F_DUPFD, 200);
  close(opened);
  ASSERT_GE(ours, 200);
  auto shell = platform::CreatePosixShell();
  const int pid = shell->StartProcess(script, {"a b", "&;|$x", dir.File("marker")});
  close(ours);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(platform::WaitForProcessEnd(pid, 10000));
  const std::string marker = dir.Read("marker");
  EXPECT_EQ(marker.substr(0, marker.find('\n')), "3:a b:&;|$x");
  // The shell reading the script has its own descriptor for it; ours is not there.
  const std::string fds = " " + marker.substr(marker.find('\n') + 1);
  EXPECT_EQ(fds.find(" " + std::to_string(ours) + " "), std::string::npos) << fds;
  // Reaped: no child of ours is left, not even a zombie.
  errno = 0;
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  EXPECT_EQ(shell->StartProcess(dir.File("no-such-program"), {}), 0);
  EXPECT_EQ(shell->StartProcess("", {}), 0);
  EXPECT_FALSE(platform::WaitForProcessEnd(0, 10));
}

TEST(Shell, WebAddressesOpenWithTheBrowserCommandAndNothingElseOpens) {
  testsupport::TempDir dir;
  const std::string browser =
      Script(dir, "browser.sh", "printf '%s|' \"$@\" > \"" + dir.File("opened") + "\"");
  platform::SetBrowserCommand("\"" + browser + "\" --new-window");
  auto shell = platform::CreatePosixShell();
  for (const char* refused :
       {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/", "http://", "", "HTTPX://a"})
    EXPECT_FALSE(shell->OpenWebAddress(refused)) << refused;
  EXPECT_TRUE(dir.Read("opened").empty());
  // Blanks, ampersands and quotes in the address reach the browser as one word.
  EXPECT_TRUE(shell->OpenWebAddress("HTTPS://example.test/a b?x=1&y='2';$(id)"));
  ASSERT_TRUE(platform::WaitForStartedProcesses(10000));
  EXPECT_EQ(dir.Read("opened"), "--new-window|HTTPS://example.test/a b?x=1&y='2';$(id)|");
  platform::SetBrowserCommand("");
  EXPECT_FALSE(platform::GetBrowserCommand().empty());
}

// No browser on the machine: the caller tells the player where the page is, so why the browser
// could not start is printed only on a verbose run (QUBO_VERBOSE set, and not to "0"). A program
// that cannot start says so in any run.
TEST(Shell, ABrowserThatCannotStartIsNamedOnlyOnAVerboseRun) {
  testsupport::TempDir dir;
  platform::SetBrowserCommand(dir.File("no-such-browser"));
  auto shell = platform::CreatePosixShell();
  const struct {
    const char* verbose;  // QUBO_VERBOSE, or null for unset
    bool printed;
  } cases[] = {{nullptr, false}, {"0", false}, {"", false}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verbose ? c.verbose : "(unset)");
    const testsupport::ScopedVerbose verbose(c.verbose);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(shell->OpenWebAddress("http://example.test/rules.htm"));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    if (c.printed) {
      EXPECT_EQ(printed.rfind("shell: cannot start " + dir.File("no-such-browser") + ": ", 0), 0u) << printed;
    } else {
      EXPECT_EQ(printed, "");
    }
  }
  platform::SetBrowserCommand("");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(shell->StartProcess(dir.File("no-such-program"), {}), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("shell: cannot start"), std::string::npos);
}

TEST(Shell, TheRecordingShellRecordsAndStartsNothing) {
  auto previous = platform::SetShell(std::make_unique<platform::RecordingShell>());
  auto& fake = static_cast<platform::RecordingShell&>(platform::GetShell());
  EXPECT_EQ(platform::GetShell().StartProcess("/bin/hall", {"x"}), 4242);
  EXPECT_TRUE(platform::GetShell().OpenWebAddress("http://a/"));
  EXPECT_FALSE(platform::GetShell().OpenWebAddress("file:///a"));
  ASSERT_EQ(fake.starts.size(), 1u);
  EXPECT_EQ(fake.starts[0].program, "/bin/hall");
  EXPECT_EQ(fake.starts[0].arguments, std::vector<std::string>{"x"});
  EXPECT_EQ(fake.addresses, (std::vector<std::string>{"http://a/", "file:///a"}));
  platform::SetShell(std::move(previous));
}

TEST(Shell, CommandLinesSplitAtBlanksWithQuotesGrouping) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a  b\tc", {"a", "b", "c"}},
      {"\"1|host|2|3|4|5|6|7|0|1|麻将 桌|31150\"", {"1|host|2|3|4|5|6|7|0|1|麻将 桌|31150"}},
      {"/path/prog \"a b\" c\"d e\"f", {"/path/prog", "a b", "cd ef"}},
      {"x \"\" y", {"x", "", "y"}},
      {"\"unclosed quote", {"unclosed quote"}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.line), c.words) << c.line;
}

TEST(Shell, AdaptersComeFromTheSysfsFolderPhysicalOnesFirst) {
  testsupport::TempDir sys;
  auto adapter = [&](const std::string& name, const char* type, const char* address, bool physical) {
    sys.Write(name + "/type", std::string(type) + "\n");
    sys.Write(name + "/address", std::string(address) + "\n");
    if (physical) sys.Write(name + "/device/uevent", "");
  };
  adapter("wlan0", "1", "00:11:22:33:44:55", true);
  adapter("eth0", "1", "a0:b1:c2:d3:e4:f5", true);
  adapter("br0", "1", "02:00:00:00:00:01", false);
  adapter("lo", "772", "00:00:00:00:00:00", false);
  adapter("tun0", "65534", "", false);
  adapter("bad0", "1", "zz:11", true);
  sys.Write("notes.txt", "not an interface");
  std::vector<platform::NetworkAdapter> list;
  ASSERT_TRUE(platform::ListNetworkAdapters(&list, sys.Path()));
  std::vector<std::string> names;
  for (const auto& a : list) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"bad0", "eth0", "wlan0", "br0", "lo", "tun0"}));
  EXPECT_EQ(list[1].address, (std::vector<std::uint8_t>{0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5}));
  EXPECT_TRUE(list[1].ethernet && list[1].physical && !list[1].loopback);
  EXPECT_TRUE(list[0].address.empty());  // a broken address is no address
  EXPECT_TRUE(list[3].ethernet && !list[3].physical);
  EXPECT_TRUE(list[4].loopback && !list[4].ethernet);
  EXPECT_FALSE(list[5].ethernet);
  EXPECT_FALSE(platform::ListNetworkAdapters(&list, sys.File("missing")));
}

TEST(Shell, TheSystemFolderIsTheOneSetAndIsMade) {
  testsupport::TempDir dir;
  platform::SetSystemDirectory(dir.File("sys/folder"));
  EXPECT_EQ(platform::GetSystemDirectory(), dir.File("sys/folder/"));
  struct stat info {};
  EXPECT_EQ(stat(dir.File("sys/folder").c_str(), &info), 0);
  platform::SetSystemDirectory("");
  EXPECT_NE(platform::GetSystemDirectory(), dir.File("sys/folder/"));
}

}  // namespace
