/*
 * Checks which bytes CMJConnection puts on the wire for its game operations, and how it turns the
 * reply into a return value, a copied block, a code and a log entry. Each test sets how the game
 * server behind the fixture will answer, makes the call on conn_, then looks at the arrived
 * request and at what app_ recorded. The answer must be set first, because a call that awaits a
 * reply holds the test's thread until it has one or gives up. A table covers the ordinary answers;
 * the later tests cover block copying, count limits and failed connections.
 */
#include "net/client/mj_connection.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/net/client/fake_app.h"

namespace clienttest {
namespace {

// A request record as the game builds it: the head, then recognisable words; a discard record
// carries its tile count in word 25.
Bytes GameRecord(std::int32_t discardCount = 3) {
  // The fill gives neighbouring bytes different values, so a shifted copy shows up in a
  // comparison; it wraps to 0 at index 255.
  Bytes r(DISCARD_REQUEST_BYTES);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i + 1);
  // Word 25 starts at byte 100. It is written after the fill, which would otherwise leave the byte
  // values 101 to 104 there, a huge count.
  platform::ByteWriter(r.data() + 100, 4).I32(discardCount);
  return r;
}

// Every game request: what goes on the wire, whether a reply is awaited, what is logged with the
// game, and what the operation answers for code 10 and for code 1010.
TEST_F(ConnectionTest, GameRequestTable) {
  struct Case {
    const char* what;
    std::int32_t id;
    std::size_t bytes;  // 0: built here, compared below
    bool replyWanted;
    // 0 means that nothing may be logged for the request.
    std::int32_t logged;
    // Operations that answer a BOOL have 1 or 0 here, those that answer the code have RC_OK or
    // RC_FAILED. Equal values mean that the server's answer does not alter the result:
    // DiscardLogged awaits a reply and still gives 1 for both.
    std::int32_t onOk, onOther;
    std::function<std::int32_t(CMJConnection&, const Bytes&)> call;
  };
  // The capturing lambdas hold text, block and code by reference, so these must outlive the cases.
  std::string text;
  std::uint8_t block[64];
  std::int32_t code = 0;
  const std::vector<Case> cases = {
      {"ask look-on", REQ_ASK_LOOKON, 0, false, 0, 1, 1, [](auto& c, auto&) { return c.AskLookOn(); }},
      {"look-on permit", REQ_LOOKON_PERMIT, 0, false, 0, 1, 1,
       [](auto& c, auto&) { return c.SetLookOnAllowed(4242, TRUE); }},
      {"discard", REQ_DISCARD, 116, false, 0, 1, 1,
       [&](auto& c, auto& r) { return c.Discard(text, r.data()); }},
      {"discard logged", REQ_DISCARD, 116, true, NTF_DISCARD, 1, 1,
       [&](auto& c, auto& r) { return c.DiscardLogged(text, r.data()); }},
      {"discard for code", REQ_DISCARD, 116, true, 0, RC_OK, RC_FAILED,
       [&](auto& c, auto& r) { return c.DiscardForCode(text, r.data()); }},
      {"draw", REQ_DRAW, 96, true, NTF_DRAW, 1, 0,
       [&](auto& c, auto& r) { return c.Draw(text, r.data(), block); }},
      {"draw, no reply", REQ_DRAW, 96, false, 0, 1, 1,
       [&](auto& c, auto& r) { return c.DrawNoReply(text, r.data()); }},
      {"pass", REQ_PASS, 40, false, 0, 1, 1, [&](auto& c, auto& r) { return c.Pass(text, r.data()); }},
      {"claim pung", REQ_CLAIM_PUNG, 64, false, 0, 1, 1,
       [&](auto& c, auto& r) { return c.ClaimPung(text, r.data()); }},
      {"claim kong", REQ_CLAIM_KONG, 64, true, 0, 1, 0,
       [&](auto& c, auto& r) { return c.ClaimKong(text, r.data(), block); }},
      {"claim chow", REQ_CLAIM_CHOW, 64, false, 0, 1, 1,
       [&](auto& c, auto& r) { return c.ClaimChow(text, r.data()); }},
      {"pung", REQ_PUNG, 64, true, NTF_PUNG, 1, 0,
       [&](auto& c, auto& r) { return c.Pung(text, r.data(), code); }},
      {"chow", REQ_CHOW, 64, true, NTF_CHOW, 1, 0,
       [&](auto& c, auto& r) { return c.Chow(text, r.data(), code); }},
      {"exposed kong", REQ_KONG_EXPOSED, 64, true, 0, 1, 0,
       [&](auto& c, auto& r) { return c.SendClaimRequest(text, REQ_KONG_EXPOSED, r.data(), block, code); }},
      {"concealed kong", REQ_KONG_CONCEALED, 64, true, 0, 1, 0,
       [&](auto& c, auto& r) { return c.SendClaimRequest(text, REQ_KONG_CONCEALED, r.data(), block, code); }},
      {"added kong", REQ_KONG_ADDED, 64, true, 0, 1, 0,
       [&](auto& c, auto& r) { return c.SendClaimRequest(text, REQ_KONG_ADDED, r.data(), block, code); }},
      {"flower", REQ_FLOWER, 44, true, NTF_FLOWER, 1, 0,
       [&](auto& c, auto& r) { return c.Flower(text, r.data(), block); }},
      {"win", REQ_WIN, 48, true, REQ_WIN, RC_OK, RC_FAILED,
       [&](auto& c, auto& r) { return c.Win(text, r.data()); }},
      {"clock expired", REQ_CLOCK_EXPIRED, 0, false, 0, 1, 1,
       [](auto& c, auto&) { return c.ClockExpired(); }},
      {"player state", REQ_PLAYER_STATE, 0, false, 0, 1, 1,
       [](auto& c, auto&) { return c.SendPlayerState(8); }},
      {"229505", REQ_229505, 0, false, 0, 1, 1, [](auto& c, auto&) { return c.Send229505(); }},
  };
  // Eight words, 32 bytes: four filled ones, then zeros. Player state puts its 8 in the fifth word
  // and keeps that length, while the look-on permit adds 4242 and 1 after the four and comes to 40
  // bytes.
  const Bytes headOnly = Words({5001, 12, 3, 2, 0, 0, 0, 0});
  const std::map<std::int32_t, Bytes> built = {
      {REQ_ASK_LOOKON, headOnly},
      {REQ_LOOKON_PERMIT, Words({5001, 12, 3, 2, 4242, 1, 0, 0, 0, 0})},
      {REQ_CLOCK_EXPIRED, headOnly},
      {REQ_PLAYER_STATE, Words({5001, 12, 3, 2, 8, 0, 0, 0})},
      {REQ_229505, headOnly}};
  Connect();
  // The default count of 3 gives the 116 bytes of the discard rows: 104 up to the end of word 25,
  // then 3 * 4.
  const Bytes record = GameRecord();
  const Bytes reply = Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  for (const Case& c : cases) {
    for (const std::int32_t answer : {RC_OK, RC_FAILED}) {
      Answer(c.id, answer, reply);
      // Emptied before each call, so that the checks below see this call's entries alone.
      app_.game.logged.clear();
      std::memset(block, 0xCC, sizeof block);
      const std::int32_t result = c.call(conn_, record);
      EXPECT_EQ(result, answer == RC_OK ? c.onOk : c.onOther) << c.what << " answered " << answer;
      const GameServerRequest r = Seen();
      EXPECT_EQ(r.code, c.id) << c.what;
      EXPECT_EQ(r.replyWanted, c.replyWanted) << c.what;
      if (c.bytes) {
        EXPECT_EQ(r.data, Bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(c.bytes)))
            << c.what;
      } else {
        // at() throws for an id without an entry, so a new row with bytes 0 needs one in built.
        EXPECT_EQ(r.data, built.at(c.id)) << c.what;
      }
      if (c.logged) {
        // A row with a log id expects its one entry for RC_FAILED too. ASSERT stops the test
        // before logged[0] could be read from an empty list.
        ASSERT_EQ(app_.game.logged.size(), 1u) << c.what;
        EXPECT_EQ(app_.game.logged[0].first, c.logged);
        // The entry holds 64 bytes of the record whatever length was sent: flower sends 44, draw
        // 96.
        EXPECT_EQ(app_.game.logged[0].second, Bytes(record.begin(), record.begin() + 64));
      } else {
        EXPECT_TRUE(app_.game.logged.empty()) << c.what;
      }
      if (!c.replyWanted) {
        // No reply came back for it: make sure the next exchange is not answered by a stale one.
        GameServerRequest none;
        EXPECT_FALSE(server_->WaitRequest(none, 0));
      }
    }
  }
  // RC_FAILED is still a reply, so it must not count as a network failure.
  EXPECT_EQ(app_.networkErrors, 0);
}

TEST_F(ConnectionTest, ReplyBlocksAreCopiedOnlyOnOk) {
  Connect();
  std::string text;
  const Bytes record = GameRecord();
  std::uint8_t block[48];
  std::int32_t code = 0;
  // Thirteen words come back for a block of twelve (48 bytes); copying the last one would write
  // past the array.
  Answer(REQ_CLAIM_KONG, RC_OK, Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  ASSERT_TRUE(conn_.ClaimKong(text, record.data(), block));
  EXPECT_EQ(Bytes(block, block + 48), Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // This block is 32 bytes: the two words fill 8 and the other 24 become zero.
  Answer(REQ_KONG_CONCEALED, RC_OK, Words({7, 7}));
  std::memset(block, 0xCC, sizeof block);
  ASSERT_TRUE(conn_.SendClaimRequest(text, REQ_KONG_CONCEALED, record.data(), block, code));
  EXPECT_EQ(code, RC_OK);
  Bytes expected = Words({7, 7});
  expected.resize(32, 0);
  EXPECT_EQ(Bytes(block, block + 32), expected) << "a short reply is completed with zeros";
  EXPECT_EQ(block[32], 0xCC) << "nothing beyond the block";
  // A refused kong still hands its code to the caller, but leaves the block as it was.
  Answer(REQ_KONG_ADDED, RC_FAILED, Words({9}));
  std::memset(block, 0xCC, sizeof block);
  EXPECT_FALSE(conn_.SendClaimRequest(text, REQ_KONG_ADDED, record.data(), block, code));
  EXPECT_EQ(code, RC_FAILED);
  EXPECT_EQ(block[0], 0xCC);
}

TEST_F(ConnectionTest, DrawWithNoTileMarksTheBlock) {
  Connect();
  std::string text;
  std::uint8_t block[32];
  std::memset(block, 0x11, sizeof block);
  // 5 and 6 differ from the fill and from -1, so a plain copy of the reply would show.
  Answer(REQ_DRAW, RC_NO_TILE, Words({5, 6}));
  EXPECT_FALSE(conn_.Draw(text, GameRecord().data(), block));
  EXPECT_EQ(platform::ByteReader(block + 4, 4).I32(), -1);
  EXPECT_EQ(block[0], 0x11) << "nothing else is copied";
  EXPECT_EQ(block[8], 0x11);
  ASSERT_EQ(app_.game.logged.size(), 1u);
  EXPECT_EQ(app_.game.logged[0].first, NTF_DRAW);
  // Win passes the server's code through unchanged, where Draw turns it into FALSE and a mark in
  // the block.
  Answer(REQ_WIN, RC_NO_TILE);
  EXPECT_EQ(conn_.Win(text, GameRecord().data()), RC_NO_TILE);
  EXPECT_EQ(app_.game.logged.back().first, REQ_WIN);
}

TEST_F(ConnectionTest, DiscardCountOutsideTheRecordIsNotSent) {
  Connect();
  std::string text;
  // -1 and 65 lie just outside the accepted counts, 0 to 64.
  for (std::int32_t count : {-1, 65, 1000}) {
    const Bytes record = GameRecord(count);
    EXPECT_FALSE(conn_.Discard(text, record.data())) << count;
    EXPECT_FALSE(conn_.DiscardLogged(text, record.data())) << count;
    EXPECT_EQ(conn_.DiscardForCode(text, record.data()), RC_SEND_FAILED) << count;
  }
  GameServerRequest none;
  EXPECT_FALSE(server_->WaitRequest(none, 200));
  // Both limits are sent: 104 + 4 * 64 = 360 bytes for 64, and 104 alone for 0.
  ASSERT_TRUE(conn_.Discard(text, GameRecord(64).data()));
  EXPECT_EQ(Seen().data.size(), 104u + 4 * 64);
  ASSERT_TRUE(conn_.Discard(text, GameRecord(0).data()));
  EXPECT_EQ(Seen().data.size(), 104u);
  // A refused count is no network failure, although DiscardForCode gives the same RC_SEND_FAILED
  // as on a closed connection, where the failure is counted.
  EXPECT_EQ(app_.networkErrors, 0);
}

// A game request that waited and got nothing starts the network-failure road once; one that
// wanted no reply reports success even on a closed connection.
TEST_F(ConnectionTest, NetworkErrorOnceForAFailedWaitingGameRequest) {
  Connect();
  Silent(REQ_PUNG);
  std::string text;
  std::int32_t code = 4321;
  EXPECT_FALSE(conn_.Pung(text, GameRecord().data(), code));
  EXPECT_EQ(app_.networkErrors, 1);
  EXPECT_EQ(code, 4321) << "a pung that failed leaves the code alone";
  // An unanswered pung is not logged, while one answered with RC_FAILED is, as the table shows.
  EXPECT_TRUE(app_.game.logged.empty());
  Silent(REQ_CHOW);
  EXPECT_FALSE(conn_.Chow(text, GameRecord().data(), code));
  EXPECT_EQ(code, RC_TIMEOUT) << "a chow writes the code on every road";
  // The count rises once for each failed request, not once for the connection.
  EXPECT_EQ(app_.networkErrors, 2);

  conn_.Close();
  // ClaimPung awaits no reply, so its TRUE does not tell the caller that the request was sent.
  EXPECT_TRUE(conn_.ClaimPung(text, GameRecord().data()));
  EXPECT_EQ(app_.networkErrors, 2) << "no reply wanted: nothing shown";
  EXPECT_EQ(conn_.DiscardForCode(text, GameRecord().data()), RC_SEND_FAILED);
  EXPECT_EQ(app_.networkErrors, 3);
  // Room requests never take the game road.
  EXPECT_FALSE(conn_.LeaveTable());
  EXPECT_EQ(app_.networkErrors, 3);
}

}  // namespace
}  // namespace clienttest
