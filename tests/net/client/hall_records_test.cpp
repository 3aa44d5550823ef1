/*
 * Checks the data the hall and the game client exchange: the command line that starts the client,
 * the enciphered room data, the player and table records, and the record sent back when the game
 * closes. Room builds one valid table that most of the record tests start from and then alter. Its
 * way through the code is Write, HallEncipher, HallDecipher and StoreRoomData, after which
 * HallTable answers lookups by chair and by user id. Names are held as GBK in the records and
 * compared as UTF-8 once read out. Records are checked at byte level, since both programs must
 * agree on the positions.
 */
#include "net/client/hall_records.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/byte_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the names as UTF-8 and stores them as GBK, the form the records carry; fields not named
// here keep their defaults.
PlayerRecord Player(std::int32_t userId, std::int32_t chair, std::int32_t lookOn, const std::string& name,
                    const std::string& nick = "") {
  PlayerRecord p;
  p.userId = userId;
  p.chair = chair;
  p.lookOn = lookOn;
  p.userName = PlayerRecord::Gbk(name);
  p.nickname = PlayerRecord::Gbk(nick);
  return p;
}

// A table of four with one looker-on; the own user sits at chair 2.
HallRoomData Room() {
  HallRoomData d;
  d.room[3] = 77;
  d.room[4] = 0x4000;
  d.room[73] = 7300;
  d.SetRoomText(20, 64, "东风区");
  d.SetRoomText(84, 64, "ads.example.org");
  d.SetRoomText(212, 68, "新手房");
  d.table[0] = 5;
  // The chair of each player equals its position in the list, as StoreRoomData requires. The
  // counts are not set here; Write puts them into the table words.
  d.players = {Player(101, 0, 0, "东"), Player(102, 1, 0, "南", "小南"), Player(103, 2, 0, "西"),
               Player(104, 3, 0, "北")};
  d.lookers = {Player(201, 1, 1, "看客")};
  return d;
}

// The parser returns the number of fields it found. Nine are enough; the title and the port are
// optional, and a port that is absent or 0 becomes 31150. Quotes around the whole line are
// dropped.
TEST(HallCommandLine, FieldsAndLimits) {
  struct Case {
    const char* what;
    std::string text;
    int count;
    int port;
    std::string title;
  } cases[] = {
      {"quoted, 9 fields", "\"3|game.example.org|12|4660|9|103|5|2|0\"", 9, 31150, ""},
      {"12 fields, port 0", "\"3|game.example.org|12|4660|9|103|5|2|0|1|东风|0\"", 12, 31150, "东风"},
      {"12 fields, a port", "3|game.example.org|12|4660|9|103|5|2|0|1|t|4000", 12, 4000, "t"},
      {"unquoted, 11 fields", "3|game.example.org|12|4660|9|103|5|2|0|1|title", 11, 31150, "title"},
  };
  for (const Case& c : cases) {
    HallCommandLine line;
    ASSERT_EQ(ParseHallCommandLine(c.text, line), c.count) << c.what;
    EXPECT_EQ(line.gameId, 3) << c.what;
    EXPECT_EQ(line.host, "game.example.org") << c.what;
    EXPECT_EQ(line.roomId, 12) << c.what;
    EXPECT_EQ(line.hallWindow, 4660u) << c.what;
    EXPECT_EQ(line.field4, 9) << c.what;
    EXPECT_EQ(line.userId, 103) << c.what;
    EXPECT_EQ(line.table, 5) << c.what;
    EXPECT_EQ(line.chair, 2) << c.what;
    EXPECT_EQ(line.port, c.port) << c.what;
    EXPECT_EQ(line.title, c.title) << c.what;
  }
  HallCommandLine untouched;
  untouched.userId = 55;
  // Below nine fields the count is still returned but the caller's structure is left alone. An
  // empty text counts as one field.
  EXPECT_EQ(ParseHallCommandLine("\"3|h|12|4660|9|103|5|2\"", untouched), 8) << "8 fields: the caller asks";
  EXPECT_EQ(untouched.userId, 55) << "nothing stored";
  EXPECT_EQ(ParseHallCommandLine("", untouched), 1);

  HallCommandLine cut;
  // Both texts are longer than their limits, 31 bytes for the host and 127 for the title. They are
  // cut, and the fields after them are still read.
  const std::string host(40, 'h');
  const std::string title(200, 't');
  ASSERT_EQ(ParseHallCommandLine("1|" + host + "|1|1|1|1|1|1|0|1|" + title + "|0", cut), 12);
  EXPECT_EQ(cut.host, std::string(31, 'h'));
  EXPECT_EQ(cut.title, std::string(127, 't'));
  // A cut never splits a character.
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += "东";  // 3 bytes each in UTF-8
  // 20 characters are 60 bytes. The limit of 31 would end inside the eleventh, so ten characters,
  // 30 bytes, remain.
  ASSERT_EQ(ParseHallCommandLine("1|" + wide + "|1|1|1|1|1|1|0", cut), 9);
  EXPECT_EQ(cut.host.size(), 30u);

  // What the hall writes, the client reads back.
  HallCommandLine line;
  line.gameId = 3;
  line.host = "127.0.0.1";
  // Needs more than 16 bits, so a window handle shortened on the way would not come back equal.
  line.hallWindow = 0x9000001;
  line.userId = 103;
  line.table = 5;
  line.chair = 2;
  line.title = "桌";
  line.port = 4321;
  HallCommandLine back;
  ASSERT_EQ(ParseHallCommandLine(FormatHallCommandLine(line, 1), back), 12);
  EXPECT_EQ(back.hallWindow, 0x9000001u);
  EXPECT_EQ(back.port, 4321);
  EXPECT_EQ(back.title, "桌");
}

TEST(HallRecords, PlayerRecordFieldsAndBytes) {
  PlayerRecord p = Player(7, 3, 1, "张三", "小张");
  p.flags = 0x1000;
  p.words2 = {1, 2, 3};
  p.portrait = 18;
  p.silver = 1234;
  p.word21 = 21;
  p.levelName = PlayerRecord::Gbk("级别");
  p.wins = 9;
  p.friendMark = 1;
  p.knownMark = 1;
  p.words43 = {4, 5, 6, 7, 8};
  p.watchingText = PlayerRecord::Gbk("李四");
  // Filled with 0xEE so that a byte Write leaves out can be told from one it sets to zero.
  Bytes bytes(PLAYER_RECORD_BYTES, 0xEE);
  p.Write(bytes.data());
  platform::ByteReader in(bytes.data(), bytes.size());
  EXPECT_EQ(in.I32(), 7);
  EXPECT_EQ(in.I32(), 0x1000);
  // The positions the whole client reads.
  const auto word = [&](std::size_t i) { return platform::ByteReader(bytes.data() + 4 * i, 4).I32(); };
  EXPECT_EQ(word(18), 18);
  EXPECT_EQ(word(20), 1234);
  EXPECT_EQ(word(21), 21);
  EXPECT_EQ(word(30), 9);
  EXPECT_EQ(word(36), 3);
  EXPECT_EQ(word(37), 1);
  EXPECT_EQ(word(40), 1);
  EXPECT_EQ(word(42), 1);
  EXPECT_EQ(word(47), 8);
  // The name follows five words, so it starts at byte 20 and its 32 bytes end at 51. The watching
  // text follows word 47, at byte 192, and runs to the record's end at 319.
  EXPECT_EQ(std::memcmp(bytes.data() + 20, "\xD5\xC5\xC8\xFD\0", 5), 0) << "GBK name, NUL, zeros";
  EXPECT_EQ(bytes[51], 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 192, "\xC0\xEE\xCB\xC4\0", 5), 0);
  EXPECT_EQ(bytes[319], 0);
  const PlayerRecord back = PlayerRecord::Read(bytes.data());
  // This buffer starts as zeros and the first as 0xEE, so equal results also prove that Write sets
  // all 320 bytes itself.
  Bytes again(PLAYER_RECORD_BYTES);
  back.Write(again.data());
  EXPECT_EQ(again, bytes) << "read and written field by field, nothing lost";
  EXPECT_EQ(back.Label(), "张三[小张]");
  EXPECT_EQ(Player(1, 0, 0, "name").Label(), "name") << "no brackets without a nickname";
  EXPECT_EQ(back.Words()[36], 3);

  // A name longer than its 32 bytes is cut at a character and keeps its NUL.
  PlayerRecord longName = Player(1, 0, 0, std::string(20, 'a') + "东东东东东东");
  longName.Write(bytes.data());
  EXPECT_EQ(bytes[51], 0);
  EXPECT_EQ(PlayerRecord::Read(bytes.data()).userName.size(), 30u) << "20 + 5 two-byte characters";
}

TEST(HallRecords, CipherPadsAndRefusesOtherLengths) {
  const Bytes plain = Room().Write();
  // A fixed part of 620 bytes and five records of 320 make 2220. Since 320 is a multiple of 16 and
  // 620 leaves 12 over, the remainder is 12 for any number of records, and the cipher adds 4 bytes
  // to reach 2224.
  ASSERT_EQ(plain.size(), 620u + 320u * 5);
  ASSERT_NE(plain.size() % 16, 0u) << "room data are never whole blocks";
  const Bytes sent = HallEncipher(plain.data(), plain.size());
  ASSERT_EQ(sent.size(), (plain.size() + 15) / 16 * 16);
  Bytes back;
  ASSERT_TRUE(HallDecipher(sent.data(), sent.size(), back));
  ASSERT_EQ(back.size(), sent.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
  EXPECT_TRUE(std::all_of(back.begin() + static_cast<std::ptrdiff_t>(plain.size()), back.end(),
                          [](std::uint8_t b) { return b == 0; }))
      << "padded with zeros";
  // Nothing, less than a block, and one byte short of whole blocks: each is refused before the
  // output is touched, so the 9 stays.
  for (std::size_t n : {std::size_t{0}, std::size_t{15}, sent.size() - 1}) {
    Bytes out = {9};
    EXPECT_FALSE(HallDecipher(sent.data(), n, out)) << n;
    EXPECT_EQ(out, Bytes{9}) << n;
  }
}

TEST(HallRecords, ShortAndOversizedRecordsAreRefused) {
  const Bytes player(PLAYER_RECORD_BYTES - 1, 1);
  PlayerRecord p;
  EXPECT_FALSE(ReadHallPlayer(player.data(), player.size(), p)) << "kinds 4 and 7 under 320 bytes";
  const Bytes user(15, 1);
  HallTableUser u;
  EXPECT_FALSE(HallTableUser::Read(user.data(), user.size(), u)) << "kind 6 under 16 bytes";
  HallTableUser table{0x1234, 55, 5, 3};
  const auto bytes = table.Write();
  ASSERT_TRUE(HallTableUser::Read(bytes.data(), bytes.size(), u));
  EXPECT_EQ(u.hallWindow, 0x1234u);
  EXPECT_EQ(u.value, 3);

  struct Case {
    const char* what;
    std::int32_t n, m;
    std::size_t cut;
  } cases[] = {{"n = 9", 9, 0, 0}, {"m = 65", 0, 65, 0}, {"n = -1", -1, 0, 0}, {"short payload", 4, 1, 1}};
  for (const Case& c : cases) {
    HallRoomData d = Room();
    Bytes raw = d.Write();
    // The table words start at byte 444 of the room data; words 2 and 3 count the players and the
    // lookers-on. They are patched after Write so that the counts no longer match the records that
    // follow. Nine players, 65 lookers-on and a negative count are refused, as are correct counts
    // with the last byte cut off.
    platform::ByteWriter(raw.data() + 444 + 8, 8).I32(c.n);
    platform::ByteWriter(raw.data() + 444 + 12, 4).I32(c.m);
    raw.resize(raw.size() - c.cut);
    HallTable t;
    // Valid data go in first, so finding user 104 at chair 3 afterwards proves that the refused
    // record changed nothing.
    ASSERT_EQ(t.StoreRoomData(Room().Write().data(), Room().Write().size(), 103, 2, 0), 1) << c.what;
    EXPECT_EQ(t.StoreRoomData(raw.data(), raw.size(), 103, 2, 0), -1) << c.what;
    EXPECT_EQ(t.GetChairUserId(3), 104) << c.what << ": nothing stored";
  }
  HallRoomData out;
  std::string error;
  EXPECT_FALSE(ReadHallRoomData(nullptr, 0, out, error));
  EXPECT_FALSE(error.empty());
}

// StoreRoomData has three results: 1 when the data are stored and agree with the own user, chair
// and look-on state, 0 when they are stored but a check fails, and -1, tested above, when they
// cannot be read and nothing is stored.
TEST(HallTable, StoreRoomDataChecks) {
  struct Case {
    const char* what;
    std::int32_t ownUser, ownChair, ownLookOn;
    int badChairOf;  // table record whose chair is wrong, -1 none
    int result;
  } cases[] = {
      {"valid", 103, 2, 0, -1, 1},
      {"record 1 at chair 2", 103, 2, 0, 1, 0},
      {"own look-on 0 against 1", 103, 2, 1, -1, 0},
      {"own chair differs", 103, 1, 0, -1, 0},
      {"own user missing", 999, 2, 0, -1, 0},
      {"own looker-on", 201, 1, 1, -1, 1},
  };
  for (const Case& c : cases) {
    HallRoomData d = Room();
    // Player record 1 now claims chair 2. The lookup for chair 1 below still finds user 102,
    // because it goes by the record's position and not by its chair field.
    if (c.badChairOf >= 0) d.players[static_cast<std::size_t>(c.badChairOf)].chair = 2;
    const Bytes raw = d.Write();
    HallTable t;
    EXPECT_EQ(t.StoreRoomData(raw.data(), raw.size(), c.ownUser, c.ownChair, c.ownLookOn), c.result)
        << c.what;
    // Failing checks leave the data stored.
    EXPECT_EQ(t.GetChairUserId(1), 102) << c.what;
    EXPECT_EQ(t.Table()[2], 4) << c.what;
    EXPECT_EQ(t.Room()[73], 7300) << c.what;
    EXPECT_EQ(t.Data().RoomName(), "新手房") << c.what;
  }
  // A padded record stores exactly what the hall wrote.
  const Bytes raw = Room().Write();
  const Bytes sent = HallEncipher(raw.data(), raw.size());
  Bytes plain;
  // The deciphered text is 2224 bytes for 2220 of data; StoreRoomData must accept the four padding
  // bytes at the end.
  ASSERT_TRUE(HallDecipher(sent.data(), sent.size(), plain));
  HallTable t;
  ASSERT_EQ(t.StoreRoomData(plain.data(), plain.size(), 103, 2, 0), 1);
  HallRoomData stored = t.Data();
  // The table keeps a fixed number of slots. The lists are trimmed to the four players and one
  // looker-on in use, or Write would count the free slots too.
  stored.players.assign(t.Players().begin(), t.Players().begin() + 4);
  stored.lookers.assign(t.Lookers().begin(), t.Lookers().begin() + 1);
  EXPECT_EQ(stored.Write(), raw) << "exactly what the hall wrote";
  EXPECT_EQ(t.Lookers()[1].userId, 0);
  EXPECT_EQ(t.Data().AreaName(), "东风区");
  EXPECT_EQ(t.Data().AdvertHost(), "ads.example.org");
}

TEST(HallTable, NewRoomDataLeaveNoStaleRecords) {
  HallTable t;
  const Bytes first = Room().Write();
  ASSERT_EQ(t.StoreRoomData(first.data(), first.size(), 103, 2, 0), 1);
  // Added after the room data came, so the test covers a record that entered by the other way as
  // well.
  ASSERT_GE(t.AddLooker(Player(202, 0, 1, "又一个")), 0);
  HallRoomData smaller = Room();
  // One player fewer and no lookers-on: players 104, 201 and 202 would all still be found if the
  // new data only overwrote the slots they fill.
  smaller.players.resize(3);
  smaller.lookers.clear();
  const Bytes second = smaller.Write();
  ASSERT_EQ(t.StoreRoomData(second.data(), second.size(), 103, 2, 0), 1);
  EXPECT_EQ(t.GetChairUserId(3), 0);
  EXPECT_EQ(t.FindPlayer(104), nullptr);
  EXPECT_EQ(t.FindPlayer(201), nullptr);
  EXPECT_EQ(t.FindPlayer(202), nullptr);
}

TEST(HallTable, LookupsAndLookers) {
  HallTable t;
  HallRoomData d = Room();
  d.players[1].flags = 0;
  // User 102 now has two records that disagree: chair 1 with flags 0 at the table, chair 3 with
  // flags 0x1000 as looker-on. Each answer below therefore shows which of the two was used.
  PlayerRecord alsoLooking = Player(102, 3, 1, "南");
  alsoLooking.flags = 0x1000;
  d.lookers.push_back(alsoLooking);
  const Bytes raw = d.Write();
  ASSERT_EQ(t.StoreRoomData(raw.data(), raw.size(), 103, 2, 0), 1);
  // Table records first: a user in both lists is answered from the table record...
  EXPECT_EQ(t.GetPlayerChair(102), 1);
  EXPECT_FALSE(t.IsLookerOnOnly(102));
  EXPECT_TRUE(t.IsLookerOnOnly(201));
  // ...except the chat highlight, which the look-on record decides.
  EXPECT_TRUE(t.IsChatHighlighted(102));
  EXPECT_FALSE(t.IsChatHighlighted(101));
  EXPECT_FALSE(t.IsChatHighlighted(999));
  EXPECT_EQ(t.GetUserLabel(102), "南[小南]");
  EXPECT_EQ(t.GetUserLabel(999), "");
  EXPECT_EQ(t.GetPlayerChair(999), -1);
  // User id 0 marks free slots and is never found.
  EXPECT_EQ(t.FindPlayer(0), nullptr);
  EXPECT_FALSE(t.IsChatHighlighted(0));
  // A chair outside 0 to 7 gives 0 or an empty text, so callers need not check the number first.
  for (int chair : {-1, 8, 100}) {
    EXPECT_EQ(t.GetChairUserId(chair), 0) << chair;
    EXPECT_EQ(t.GetChairPlayerName(chair), "") << chair;
    EXPECT_EQ(t.GetChairPlayerLabel(chair), "") << chair;
  }
  EXPECT_EQ(t.GetChairPlayerName(0), "东");
  EXPECT_EQ(t.GetChairPlayerLabel(1), "南[小南]");

  // Kind 4 takes the first free slot; a repeated user takes a new one; a full table drops it.
  EXPECT_EQ(t.AddLooker(Player(301, 0, 1, "a")), 2);
  EXPECT_EQ(t.AddLooker(Player(301, 0, 1, "a")), 3);
  int last = 3;
  // Slots 4 to 63 are free, so the first 60 of these 64 calls succeed and the last four return -1.
  // Taking the maximum keeps the highest slot given out, 63.
  for (int i = 0; i < 64; ++i) last = std::max(last, t.AddLooker(Player(400 + i, 0, 1, "b")));
  EXPECT_EQ(last, 63);
  EXPECT_EQ(t.AddLooker(Player(999, 0, 1, "c")), -1);
  EXPECT_EQ(t.FindPlayer(999), nullptr);
}

TEST(HallRecords, ClosedRecordBytes) {
  HallGameClosedRecord r;
  r.mainWindow = 0x10002;
  r.userId = 103;
  r.table = 5;
  r.chair = 2;
  r.serverNewerMajor = 18;
  r.lookOn = 1;
  r.gameId = 3;
  r.serverNewerMinor = 4;
  EXPECT_EQ(r.Kind(), HALL_CD_GAME_CLOSED);
  // Only the first nine words, 36 bytes, carry values in this record; the other 152 bytes must be
  // zero.
  Bytes expected(188, 0);
  const std::int32_t words[] = {0x10002, 103, 5, 2, 18, 1, 0, 3, 4};
  for (std::size_t i = 0; i < 9; ++i) platform::ByteWriter(expected.data() + 4 * i, 4).I32(words[i]);
  const auto bytes = r.Write();
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
  // A disconnect clock other than 0 changes the kind under which the record is sent, so Kind must
  // be asked after the fields are filled in.
  r.disconnectClock = 30;
  EXPECT_EQ(r.Kind(), HALL_CD_GAME_CLOSED_ALT);
  HallGameClosedRecord back;
  const auto again = r.Write();
  ASSERT_TRUE(HallGameClosedRecord::Read(again.data(), again.size(), back));
  EXPECT_EQ(back.disconnectClock, 30);
  // One byte below the full 188 is refused.
  EXPECT_FALSE(HallGameClosedRecord::Read(again.data(), 187, back));
}

}  // namespace
