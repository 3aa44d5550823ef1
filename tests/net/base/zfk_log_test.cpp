/*
 * Writes log lines through the fixture's fake clock and temporary folder, then compares the file
 * byte for byte. The fixed time makes every stamp predictable, and the tests cover line ends,
 * flags, the change of day, the length limit and concurrent writers.
 */
#include "net/base/zfk_log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "tests/support/log_capture.h"

namespace {

using ZfkLogTest = testsupport::NetLogTest;

TEST_F(ZfkLogTest, LineHasDateTimeTextAndOneCrLf) {
  ZfkLogWrite("abc %d", 7);
  ZfkLogWrite("ends with its own line end\r\n");
  ZfkLogWrite("ends with a bare newline\n");
  EXPECT_EQ(LogText(),
            "2026/12/10  05:04:03  abc 7\r\n"
            "2026/12/10  05:04:03  ends with its own line end\r\n"
            "2026/12/10  05:04:03  ends with a bare newline\r\n");
}

TEST_F(ZfkLogTest, FlagsChooseLineEndAndFile) {
  // Without the line-end flag the second stamp follows "a" directly, and a newline in the text
  // stays as it was given.
  ZfkLogInit(nullptr, ZFK_LOG_FILE);  // no CR LF added
  ZfkLogWrite("a");
  ZfkLogWrite("b\n");
  EXPECT_EQ(LogText(), "2026/12/10  05:04:03  a2026/12/10  05:04:03  b\n");

  ZfkLogInit(nullptr, ZFK_LOG_CRLF);  // no file
  ZfkLogWrite("lost");
  // Starting the log again has not emptied the file written earlier.
  EXPECT_EQ(LogText(), "2026/12/10  05:04:03  a2026/12/10  05:04:03  b\n");
}

TEST_F(ZfkLogTest, NewDayStartsANewFile) {
  ZfkLogWrite("before");
  // 05:04:03 plus 19 hours is 00:04:03 on the next day, so the file must be chosen at each write,
  // not once at the start.
  clock_.Advance(19 * 3600 * 1000);  // 2026-12-11 00:04:03
  ZfkLogWrite("after");
  EXPECT_EQ(LogText(), "2026/12/10  05:04:03  before\r\n");
  EXPECT_EQ(dir_.Read("Net20261211.log"), "2026/12/11  00:04:03  after\r\n");
}

TEST_F(ZfkLogTest, LongMessageIsCutAtACharacterBoundary) {
  // Each of these characters takes three bytes in UTF-8. The one that does not fit is dropped
  // whole, since part of it would leave invalid text.
  std::string text(4093, 'x');
  text += "中文";  // the cut falls inside the first Chinese character
  ZfkLogWrite("%s", text.c_str());
  const std::string expected = "2026/12/10  05:04:03  " + std::string(4093, 'x') + "\r\n";
  EXPECT_EQ(LogText(), expected);
}

TEST_F(ZfkLogTest, LinesFromManyThreadsNeverInterleave) {
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Letter and length both depend on the thread: thread 2 writes 200 times 'c'. A mixed or
      // shortened line therefore can't match.
      const std::string body(100 + t * 50, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) ZfkLogWrite("%d %s", t, body.c_str());
    });
  }
  for (auto& th : threads) th.join();

  const std::string text = LogText();
  int count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(pos, end - pos);
    const std::string prefix = "2026/12/10  05:04:03  ";
    ASSERT_EQ(line.substr(0, prefix.size()), prefix);
    const int t = line[prefix.size()] - '0';
    // Skips the thread's digit and the space after it; one digit is enough because there are only
    // eight threads.
    ASSERT_EQ(line.substr(prefix.size() + 2), std::string(100 + t * 50, static_cast<char>('a' + t)));
    ++count;
    pos = end + 2;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
