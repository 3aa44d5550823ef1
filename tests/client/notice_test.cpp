#include "client/notice.h"

#include <gtest/gtest.h>

#include <string>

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
