#include "client/notice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/path.h"
#include "platform/base/text.h"
#include "platform/window/framework.h"
#include "tests/client/dialog_test_support.h"
#include "tests/support/temp_dir.h"
#include "tools/http_peer/http_peer.h"

namespace clienttest {
namespace {

class NoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryDisplay();
    ASSERT_TRUE(m_peer.Start());
    ASSERT_TRUE(m_window.CreateEx(0, nullptr, "notice", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(m_peer.Port()); }
  void Serve(HttpPeerReply reply) { m_peer.SetReply("//notify/game/7.txt", std::move(reply)); }
  void Serve(const std::string& body) {
    HttpPeerReply reply;
    reply.body = body;
    Serve(reply);
  }
  // Waits for the job's UM_NOTICE_READY (the thread always posts it while the window lives).
  NoticeJob* WaitReady() {
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
      if (m.message == UM_NOTICE_READY && m.hwnd == m_window.m_hWnd)
        return reinterpret_cast<NoticeJob*>(m.wParam);
      DispatchMessage(&m);
    }
    return nullptr;
  }
  // One download to its end: whether the job was done, and the text taken from it.
  bool Fetch(CNoticeDownloads& downloads, std::string& text) {
    EXPECT_TRUE(downloads.Start(m_window, Host(), "/notify/game/7.txt", m_dir.File("3_7.txt")));
    NoticeJob* job = WaitReady();
    EXPECT_NE(job, nullptr);
    const bool done = job && job->done;
    EXPECT_TRUE(downloads.TakeReady(job, text));
    EXPECT_EQ(downloads.Count(), 0u);
    EXPECT_FALSE(platform::PathExists(m_dir.File("3_7.txt"))) << "the file is gone once taken";
    return done;
  }
  testsupport::TempDir m_dir;
  CHttpPeer m_peer;
  CWnd m_window;
};

TEST_F(NoticeTest, ANoticeWithTheMarkInAnyCaseIsTakenAndItsFileDeleted) {
  CNoticeDownloads downloads;
  Serve("<NoTiFy>hello");
  std::string text;
  EXPECT_TRUE(Fetch(downloads, text));
  EXPECT_EQ(text, "<NoTiFy>hello");
  const auto requests = m_peer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "//notify/game/7.txt");
  // A notice in GBK becomes UTF-8.
  Serve(platform::Utf8ToGbk("<notify>今晚八点维护"));
  EXPECT_TRUE(Fetch(downloads, text));
  EXPECT_EQ(text, "<notify>今晚八点维护");
}

TEST_F(NoticeTest, TextsWithoutTheMarkAndFailedDownloadsGiveNothing) {
  struct Case {
    const char* name;
    HttpPeerReply reply;
  };
  HttpPeerReply junk;
  junk.body = "junk";
  HttpPeerReply shortMark;
  shortMark.body = "<noti";
  HttpPeerReply midBody;
  midBody.body = "<notify>" + std::string(5000, 'x');
  midBody.closeAfterBodyBytes = 2000;
  HttpPeerReply tooLarge;
  tooLarge.body = "<notify>" + std::string(NOTICE_MAX_BYTES, 'x');
  HttpPeerReply missing;
  missing.status = 404;
  missing.body = "<notify>not this";
  const Case cases[] = {{"junk", junk},
                        {"shorter than the mark", shortMark},
                        {"closed mid-body", midBody},
                        {"over 64 KiB", tooLarge},
                        {"404", missing}};
  CNoticeDownloads downloads;
  for (const Case& c : cases) {
    Serve(c.reply);
    std::string text = "stale";
    EXPECT_FALSE(Fetch(downloads, text)) << c.name;
    EXPECT_EQ(text, "") << c.name;
  }
}

// The download's cap is 64 KiB even when the caller allows more: a notice of exactly the cap is
// taken whole, one byte more gives nothing.
TEST_F(NoticeTest, TheDownloadCapHoldsToTheByteWhateverTheCallerAllows) {
  platform::HttpGetOptions options;
  options.maxBodyBytes = 1024 * 1024;
  CNoticeDownloads downloads(options);
  const std::string atTheCap = "<notify>" + std::string(NOTICE_MAX_BYTES - 8, 'c');
  Serve(atTheCap);
  std::string text;
  EXPECT_TRUE(Fetch(downloads, text));
  EXPECT_EQ(text, atTheCap);
  Serve(atTheCap + "c");
  EXPECT_FALSE(Fetch(downloads, text));
  EXPECT_EQ(text, "");
}

// The file a download wrote, grown past the cap before it is read, is cut at the last whole
// character within the cap, in the encoding its kept part is written in.
TEST_F(NoticeTest, AFileGrownPastTheCapIsCutAtACharacter) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
  };
  const std::string mark = "<notify>";
  const auto repeat = [](const std::string& piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  // "维" is 3 bytes in UTF-8: after the 8-byte mark the 21843rd spans the cap (bytes 65534-65536).
  const std::size_t utf8Whole = (NOTICE_MAX_BYTES - mark.size()) / 3;
  const std::string utf8 = mark + repeat("维", utf8Whole + 10);
  // "今" is 2 bytes in GBK (no UTF-8); after "<notify>x" they start at odd offsets, so one spans
  // the cap.
  const std::size_t gbkWhole = (NOTICE_MAX_BYTES - mark.size() - 1) / 2;
  const std::string gbk = mark + "x" + platform::Utf8ToGbk(repeat("今", gbkWhole + 10));
  const Case cases[] = {
      {"UTF-8", utf8, mark + repeat("维", utf8Whole)},
      {"GBK", gbk, mark + "x" + repeat("今", gbkWhole)},
      // Bytes past the cap that are no UTF-8 do not make the kept UTF-8 part GBK.
      {"UTF-8, then bytes that are none", utf8 + "\xFF\xFE", mark + repeat("维", utf8Whole)},
  };
  CNoticeDownloads downloads;
  Serve("<notify>short");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(downloads.Start(m_window, Host(), "/notify/game/7.txt", m_dir.File("3_7.txt")));
    NoticeJob* job = WaitReady();
    ASSERT_TRUE(job && job->done);
    ASSERT_TRUE(platform::WriteFileAtomic(m_dir.File("3_7.txt"), c.file));
    std::string text;
    EXPECT_TRUE(downloads.TakeReady(job, text));
    EXPECT_EQ(text.size(), c.text.size());
    EXPECT_TRUE(text == c.text);
  }
}

// The file is read no further than one byte past the cap: a file that does not end (a pipe whose
// writer keeps it open) is taken at once instead of holding the window's thread.
TEST_F(NoticeTest, TheNoticeFileIsReadNoFurtherThanTheCap) {
  CNoticeDownloads downloads;
  Serve("<notify>short");
  const std::string file = m_dir.File("3_7.txt");
  ASSERT_TRUE(downloads.Start(m_window, Host(), "/notify/game/7.txt", file));
  NoticeJob* job = WaitReady();
  ASSERT_TRUE(job && job->done);
  ASSERT_TRUE(platform::RemoveFile(file));
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  // Opened for reading and writing the pipe opens at once, and its buffer takes everything.
  const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_GE(fcntl(fd, F_SETPIPE_SZ, 256 * 1024), static_cast<int>(NOTICE_MAX_BYTES + 4096));
  const std::string bytes = "<notify>" + std::string(NOTICE_MAX_BYTES + 4096, 'p');
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // A watchdog ends the pipe after a bounded wait, so a reader that waits for its end fails the
  // test instead of hanging it.
  std::mutex lock;
  std::condition_variable taken;
  bool done = false, endedByWatchdog = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!taken.wait_for(hold, std::chrono::seconds(10), [&] { return done; })) endedByWatchdog = true;
    close(fd);
  });
  std::string text;
  EXPECT_TRUE(downloads.TakeReady(job, text));
  {
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_FALSE(endedByWatchdog) << "the reader waited for the end of the file";
    done = true;
  }
  taken.notify_all();
  watchdog.join();
  EXPECT_TRUE(text == bytes.substr(0, NOTICE_MAX_BYTES)) << text.size();
}

TEST_F(NoticeTest, OneDownloadAtATimeAndAStalledOneIsEndedBeforeItsJobIsFreed) {
  HttpPeerReply stall;
  stall.stall = true;
  Serve(stall);
  platform::HttpGetOptions options;
  options.readTimeoutMs = 600000;  // only the cancel can end it
  {
    CNoticeDownloads downloads(options);
    ASSERT_TRUE(downloads.Start(m_window, Host(), "/notify/game/7.txt", m_dir.File("3_7.txt")));
    EXPECT_FALSE(downloads.Start(m_window, Host(), "/notify/game/7.txt", m_dir.File("3_7.txt")));
    ASSERT_TRUE(m_peer.WaitForRequests(1, 5000));
    EXPECT_EQ(downloads.Count(), 1u);
    NoticeJob stranger;
    std::string text;
    EXPECT_FALSE(downloads.TakeReady(&stranger, text));
  }  // the list ends the stalled download and joins its thread before freeing the job
  EXPECT_EQ(m_peer.Requests().size(), 1u);
  EXPECT_FALSE(platform::PathExists(m_dir.File("3_7.txt")));
}

}  // namespace
}  // namespace clienttest
