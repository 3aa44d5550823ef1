/*
 * Checks the record that CQuboServerClient sends to ask for an exit with a reason. The fixture
 * connects qubo_ to the test server it inherits from ConnectionTest. The test then sends reasons
 * around the length limit and compares the bytes that arrive.
 */
#include "net/client/qubo_server_client.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/text.h"
#include "tests/net/client/fake_app.h"

namespace clienttest {
namespace {

class QuboServerClientTest : public ConnectionTest {
 protected:
  void SetUp() override {
    // Runs first because Connect below needs server_.
    ConnectionTest::SetUp();
    qubo_.SetupCodecKey();
    qubo_.SetCommThreadId(queue_);
    qubo_.SetReplyWaitForTests(5000);
    BOOL proxyFailed = TRUE;
    ASSERT_TRUE(qubo_.Connect("", "127.0.0.1", server_->Port(), &proxyFailed));
  }
  void TearDown() override {
    qubo_.Close();
    ConnectionTest::TearDown();
  }
  CQuboServerClient qubo_;
};

// The reason goes as GBK in its 64-byte field: at most 60 bytes, cut at a character, NUL-ended and
// zero after; the request head before it; no reply awaited.
TEST_F(QuboServerClientTest, TheExitReasonIsSixtyBytesOfGbkAtMostCutAtACharacter) {
  std::string thirtyOne;
  // Each character takes 3 bytes in UTF-8 and 2 in GBK: 31 make 62 GBK bytes, and the first 90
  // UTF-8 bytes hold 30, which make 60.
  for (int i = 0; i < 31; ++i) thirtyOne += "退";
  struct Case {
    const char* name;
    std::string reason;
    std::size_t gbkBytes;
  };
  // After a leading "a", 29 characters end at byte 59; the next would need bytes 60 and 61, so it
  // is dropped whole.
  const Case cases[] = {
      {"short", "家里有事", 8},
      {"empty", "", 0},
      {"thirty characters fill the limit", thirtyOne.substr(0, 90), 60},
      {"the thirty-first is cut", thirtyOne, 60},
      {"a half character at the limit is dropped", "a" + thirtyOne, 59},
      {"sixty-one ASCII", std::string(61, 'x'), 60},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(qubo_.SendExitAsk(c.reason)) << c.name;
    const GameServerRequest r = Seen();
    EXPECT_EQ(r.code, REQ_EXIT_ASK) << c.name;
    EXPECT_FALSE(r.replyWanted) << c.name;
    ASSERT_EQ(r.data.size(), EXIT_ASK_RECORD_BYTES) << c.name;
    EXPECT_EQ(r.data[0] | r.data[1] << 8, app_.userId & 0xFFFF) << c.name;
    EXPECT_EQ(r.data[4], 12) << c.name;  // room
    EXPECT_EQ(r.data[8], 3) << c.name;   // table
    EXPECT_EQ(r.data[12], 2) << c.name;  // chair
    const char* field = reinterpret_cast<const char*>(r.data.data() + 16);
    // strnlen stays inside the field even if the NUL is missing.
    const std::string sent(field, strnlen(field, EXIT_REASON_FIELD_BYTES));
    EXPECT_EQ(sent.size(), c.gbkBytes) << c.name;
    EXPECT_EQ(sent, platform::Utf8ToGbk(c.reason).substr(0, c.gbkBytes)) << c.name;
    // Starts at the terminator, so the NUL is checked along with the padding.
    for (std::size_t i = 16 + sent.size(); i < EXIT_ASK_RECORD_BYTES; ++i)
      EXPECT_EQ(r.data[i], 0) << c.name << " at " << i;
  }
}

}  // namespace
}  // namespace clienttest
