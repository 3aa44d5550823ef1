// The seeds of fuzz_table_notices, made from the test table: the round of
// scripts/play.d/round.table played whole by a client that draws, discards what it drew and so
// passes every offer, its notices as one input for each table class; and one input per notice
// kind, the round's start and deal before it; and the faults the fuzzer found, named after the
// field they break. The committed corpus must be what the table plays now; QUBO_WRITE_SEEDS=1
// writes it afresh. (A fault the fuzzer found by a sequence too long to write out by hand keeps
// the fuzzer's own input in the corpus, named the same way: own_pung_during_the_dice,
// own_pung_after_own_exposed_kong.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/table_notice_input.h"
#include "net/base/game_notices.h"
#include "net/base/game_requests.h"
#include "net/client/game_ids.h"
#include "net/zfk/zfk_socket.h"
#include "tools/game_server.h"
#include "tools/test_table.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kKey[128] = {9, 8, 7};
constexpr int kOwn = 1;  // the script's own chair
const std::filesystem::path kCorpus = std::filesystem::path(QUBO_SOURCE_DIR) / "fuzz/corpus/table_notices";

std::int32_t Word(const Bytes& b, std::size_t i) {
  if (b.size() < 4 * (i + 1)) return -1;
  std::uint32_t w = 0;
  for (int k = 3; k >= 0; --k) w = (w << 8) | b[4 * i + static_cast<std::size_t>(k)];
  return static_cast<std::int32_t>(w);
}

GameReqHead Head() { return {1001 + kOwn, 12, 3, kOwn}; }

// The client's side of the connection: requests and their replies, nothing else.
class SeedClient {
 public:
  explicit SeedClient(int port) : m_socket(kKey, 128, 0x100, 0, TRUE, 4000) {
    m_connected = m_socket.StartNew("127.0.0.1", port, 5, nullptr, m_queue, FALSE, ZFK_GREETING,
                                    ZFK_GREETING_LENGTH, 0);
  }
  bool Connected() const { return m_connected; }
  // The reply's code and data; code 0 when none came within 5 s.
  std::pair<std::int32_t, Bytes> Request(std::int32_t id, const Bytes& data, bool wait = true) {
    ZfkSource source;
    source.replyWanted = wait ? 1 : 0;
    ZfkMessage message;
    message.code = id;
    message.length = static_cast<std::int32_t>(data.size());
    message.data = const_cast<std::uint8_t*>(data.data());
    ZfkMessage reply;
    BOOL timedOut = FALSE;
    std::pair<std::int32_t, Bytes> out{0, {}};
    if (m_socket.SendRequest(source, message, wait ? &reply : nullptr, &timedOut, 5000) && wait) {
      out.first = reply.code;
      if (reply.length > 0) out.second.assign(reply.data, reply.data + reply.length);
      ZfkFreeMessageData(&reply);
    }
    return out;
  }

 private:
  std::shared_ptr<CZfkThreadQueue> m_queue = std::make_shared<CZfkThreadQueue>();
  CZfkSocket m_socket;
  bool m_connected = false;
};

Bytes HeadBytes(std::size_t size = 32) {
  Bytes b(size);
  WriteGameReqHead(Head(), b.data(), b.size());
  return b;
}

Bytes DrawBytes() {
  DrawRequestRecord rec;
  rec.head = Head();
  rec.ownChair = kOwn;
  Bytes b(DRAW_REQUEST_BYTES);
  WriteDrawRequest(rec, b.data(), b.size());
  return b;
}

Bytes DiscardBytes(int tile) {
  DiscardRequestRecord rec;
  rec.head = Head();
  rec.ownChair = kOwn;
  rec.ownDiscard = 1;
  rec.count = 1;
  rec.tiles[0] = tile;
  Bytes b(DiscardRequestLength(1));
  WriteDiscardRequest(rec, b.data(), b.size());
  return b;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The round's notices of the game's notice table, in the order the table pushed them.
std::vector<TableEvent> PlayRoundTable() {
  const std::string text = ReadFile(std::filesystem::path(QUBO_SOURCE_DIR) / "scripts/play.d/round.table");
  TableScript script;
  TableScriptError error;
  EXPECT_TRUE(ParseTableScript(text, script, error)) << error.line << ": " << error.message;
  EXPECT_EQ(script.ownChair, kOwn);
  CTestGameServer::Options options;
  options.key = kKey;
  CTestGameServer server(options);
  EXPECT_TRUE(server.Start());
  CTestTable table(server, script);
  SeedClient client(server.Port());
  EXPECT_TRUE(client.Connected());
  EXPECT_EQ(client.Request(REQ_VERSION_CHECK, Bytes(8)).first, RC_OK);
  EXPECT_EQ(client.Request(REQ_ENTER_TABLE, HeadBytes(64)).first, RC_ENTER_OK);
  const int before = table.RequestsHandled();
  client.Request(REQ_READY, HeadBytes(), false);
  EXPECT_TRUE(table.WaitRequestsHandled(before + 1, 5000));
  for (int turn = 0; turn < 200 && !table.RoundOver(); ++turn) {
    table.RunToClientDecision();
    if (table.RoundOver() || !table.WaitingOnClient()) continue;
    // The own draw (a pass of an open offer too), then the drawn tile discarded.
    const auto draw = client.Request(REQ_DRAW, DrawBytes());
    if (draw.first != RC_OK) break;
    client.Request(REQ_DISCARD, DiscardBytes(Word(draw.second, 1)));
  }
  EXPECT_TRUE(table.RoundOver());
  std::vector<TableEvent> notices;
  for (const TableEvent& e : table.Events())
    if (e.kind == TableEvent::Kind::kNotice && tablefuzz::NoticeIndex(e.id) >= 0) notices.push_back(e);
  return notices;
}

template <class R>
Bytes Record(const R& rec, std::size_t (*write)(const R&, void*, std::size_t)) {
  Bytes out(4096);
  out.resize(write(rec, out.data(), out.size()));
  return out;
}

// A three-tile meld by chair from fromChair (the claimed tile first), no fourth tile, no
// replacement.
MeldNotice ThreeTileMeld(int chair, int fromChair, int claimed, int second, int third) {
  MeldNotice m{};
  m.chair = chair;
  m.fromChair = fromChair;
  m.tiles[0] = claimed;
  m.tiles[1] = second;
  m.tiles[2] = third;
  m.tiles[3] = -1;
  m.replacement = m.replacementWall = -1;
  return m;
}

// A notice of each kind as a sane server sends it at chair 1's table (chair 2 the banker).
std::map<std::int32_t, Bytes> OneOfEachKind(const std::vector<TableEvent>& round) {
  std::map<std::int32_t, Bytes> kinds;
  for (const TableEvent& e : round) kinds.emplace(e.id, e.data);
  MeldNotice meld = ThreeTileMeld(3, 2, 40, 41, 42);
  kinds.emplace(NTF_PUNG, Record(meld, WriteMeldNotice));
  MeldNotice chow = meld;
  chow.tiles[0] = 45;
  chow.tiles[1] = 46;
  chow.tiles[2] = 47;
  kinds.emplace(NTF_CHOW, Record(chow, WriteMeldNotice));
  MeldNotice kong = meld;
  kong.tiles[3] = 43;
  kong.replacement = 100;
  kong.replacementWall = 135;
  kinds.emplace(NTF_KONG_EXPOSED, Record(kong, WriteMeldNotice));
  kong.fromChair = 3;
  kinds.emplace(NTF_KONG_FROM_HAND, Record(kong, WriteMeldNotice));
  kinds.emplace(NTF_KONG_ON_PUNG, Record(kong, WriteMeldNotice));
  kinds.emplace(NTF_PUNG_ANNOUNCE, Record(ActionNotice{3}, WriteActionNotice));
  kinds.emplace(NTF_CHOW_ANNOUNCE, Record(ActionNotice{3}, WriteActionNotice));
  kinds.emplace(NTF_FLOWER, Record(FlowerNotice{3, 136, 60, 134}, WriteFlowerNotice));
  WinChanceNotice chance{};
  chance.kongChair = 3;
  chance.ownerChair = 3;
  chance.tile = 43;
  chance.kongForm = 2;
  chance.claimFlags[kOwn] = 0x8;
  kinds.emplace(NTF_WIN_CHANCE, Record(chance, WriteWinChance));
  kinds.emplace(NTF_TURN_TIMEOUT, Bytes(GameNoticeMinLength(NTF_TURN_TIMEOUT, nullptr, 0), 0));
  kinds.emplace(NTF_LOOKON_PERMISSION,
                Record(LookOnPermissionNotice{kOwn, 1001 + kOwn, 0}, WriteLookOnPermission));
  kinds.emplace(NTF_PLAYER_STATE, Record(PlayerStateNotice{3, PLAYER_STATE_GONE, -1}, WritePlayerState));
  return kinds;
}

// Word w of a record set to v (the record grown to hold it).
Bytes WithWord(Bytes record, std::size_t w, std::int32_t v) {
  if (record.size() < 4 * (w + 1)) record.resize(4 * (w + 1), 0);
  for (int b = 0; b < 4; ++b)
    record[4 * w + static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b));
  return record;
}

// The faults the fuzzer found, each a seed named after the field it breaks: the round's start and
// deal, then the broken notice, on either table class; and the own draw's bad replies.
std::map<std::string, Bytes> FaultSeeds(const std::map<std::int32_t, Bytes>& kinds) {
  struct Fault {
    const char* name;
    std::int32_t id;
    Bytes record;
  };
  const Bytes& end = kinds.at(NTF_ROUND_END);
  Bytes badHands = end;
  for (std::size_t i = 0; i < 4 * 32; i += 5) badHands = WithWord(badHands, RE_HANDS + i, i % 2 ? 999 : -7);
  badHands = WithWord(WithWord(badHands, RE_WINNER_MARKS + kOwn, 1), RE_WIN_TILE, 4242);
  MeldNotice meld = ThreeTileMeld(3, 2, 600, 41, 42);
  MeldNotice kong = meld;
  kong.tiles[0] = 40;
  kong.tiles[3] = 9999;
  kong.replacement = 100;
  kong.replacementWall = 135;
  MeldNotice ownKong = kong;
  ownKong.chair = kOwn;
  ownKong.fromChair = kOwn;
  ownKong.tiles[3] = 43;
  ownKong.replacement = 7777;
  MeldNotice noTilePung = meld;
  noTilePung.tiles[0] = 40;
  noTilePung.tiles[1] = -1;
  MeldNotice noTileKong = kong;
  noTileKong.tiles[3] = 43;
  noTileKong.tiles[2] = -1;
  DealHandNotice deal{};
  deal.chair = kOwn;
  deal.count = 13;
  for (int i = 0; i < 13; ++i) deal.codes[i] = i == 5 ? 300 : 4 * i;
  const Bytes& start = kinds.at(NTF_ROUND_START);
  const Fault faults[] = {
      {"round_end_hand_codes_of_no_tile", NTF_ROUND_END, badHands},
      {"tile_drawn_tile_of_no_kind", NTF_DRAW, Record(TileDrawnNotice{kOwn, 999, 60}, WriteTileDrawn)},
      {"discard_tile_of_no_kind", NTF_DISCARD, WithWord(kinds.at(NTF_DISCARD), 21, 777)},
      {"flower_of_no_kind", NTF_FLOWER, Record(FlowerNotice{3, 5000, -1, -1}, WriteFlowerNotice)},
      {"pung_tile_of_no_kind", NTF_PUNG, Record(meld, WriteMeldNotice)},
      {"exposed_kong_fourth_tile_of_no_kind", NTF_KONG_EXPOSED, Record(kong, WriteMeldNotice)},
      {"kong_from_hand_replacement_of_no_kind", NTF_KONG_FROM_HAND, Record(ownKong, WriteMeldNotice)},
      {"deal_code_of_no_kind", NTF_DEAL_HAND, Record(deal, WriteDealHand)},
      {"pung_tile_of_none", NTF_PUNG, Record(noTilePung, WriteMeldNotice)},
      {"exposed_kong_tile_of_none", NTF_KONG_EXPOSED, Record(noTileKong, WriteMeldNotice)},
      {"round_start_wall_start_largest", NTF_ROUND_START, WithWord(start, RS_WALL_START, INT32_MAX)},
      {"round_start_wild_indicator_of_no_kind", NTF_ROUND_START,
       WithWord(WithWord(start, RS_WILD_INDICATOR_INDEX, 10), RS_WILD_INDICATOR_TILE, 5555)},
  };
  std::map<std::string, Bytes> seeds;
  for (const Fault& f : faults)
    for (const std::uint8_t setup : {std::uint8_t{kOwn}, std::uint8_t{kOwn | tablefuzz::kSetupGdiTable}}) {
      Bytes input{setup};
      tablefuzz::AddNoticeStep(input, NTF_ROUND_START, kinds.at(NTF_ROUND_START));
      tablefuzz::AddNoticeStep(input, NTF_DEAL_HAND, kinds.at(NTF_DEAL_HAND));
      tablefuzz::AddAdvanceStep(input, 120);
      tablefuzz::AddNoticeStep(input, f.id, f.record);
      tablefuzz::AddAdvanceStep(input, 20);
      seeds[std::string(f.name) + (setup & tablefuzz::kSetupGdiTable ? "_gdi" : "")] = input;
    }

  // The own draw's reply with values no server should send: the seat before the own one
  // discards, a reply is queued, then the own seat passes the discard (which draws) and its clock
  // runs out (which draws too).
  DiscardNotice before{};
  before.chair = 2;  // the chair that plays just before the own one
  before.tile = 40;
  constexpr std::uint8_t kOk = 0, kFailed = 0xFF, kPassButton = 5;
  const struct {
    const char* name;
    std::uint8_t pick;
    std::vector<std::int32_t> words;
  } replies[] = {
      {"own_draw_reply_tile_of_no_kind", kOk, {0, 999, 60, 0, 0, 0, 0, 0}},
      {"own_draw_reply_tile_of_none", kOk, {0, -1, 60, 0, 0, 0, 0, 0}},
      {"own_draw_reply_wall_index_outside", kOk, {0, 44, 99999, 0, 0, 0, 0, 0}},
      {"own_draw_reply_negative_tile_and_wall", kOk, {0, -7, -2, -1, 0, 0, 0, 0}},
      {"own_draw_reply_cut_short", kOk, {0}},
      {"own_draw_reply_every_win_flag", kOk, {0, 44, 60, -1, 0, 0, 0, 0}},
      {"own_draw_exchange_failed", kFailed, {}},
  };
  for (const auto& r : replies)
    for (const std::uint8_t setup : {std::uint8_t{kOwn}, std::uint8_t{kOwn | tablefuzz::kSetupGdiTable}}) {
      Bytes input{setup};
      tablefuzz::AddNoticeStep(input, NTF_ROUND_START, kinds.at(NTF_ROUND_START));
      tablefuzz::AddNoticeStep(input, NTF_DEAL_HAND, kinds.at(NTF_DEAL_HAND));
      tablefuzz::AddAdvanceStep(input, 120);
      tablefuzz::AddNoticeStep(input, NTF_DISCARD, Record(before, WriteDiscardNotice));
      tablefuzz::AddReplyStep(input, r.pick, r.words);
      tablefuzz::AddReplyStep(input, r.pick, r.words);
      tablefuzz::AddButtonStep(input, kPassButton);
      tablefuzz::AddAdvanceStep(input, 255);
      seeds[std::string(r.name) + (setup & tablefuzz::kSetupGdiTable ? "_gdi" : "")] = input;
    }

  // A draw by chair 3 at a table of three players: no such chair, so no seat (it took the empty
  // seat opposite, where the clock then pointed).
  for (const std::uint8_t setup :
       {std::uint8_t{kOwn | tablefuzz::kSetupThreePlayers},
        std::uint8_t{kOwn | tablefuzz::kSetupThreePlayers | tablefuzz::kSetupGdiTable}}) {
    Bytes input{setup};
    tablefuzz::AddNoticeStep(input, NTF_ROUND_START, kinds.at(NTF_ROUND_START));
    tablefuzz::AddNoticeStep(input, NTF_DEAL_HAND, kinds.at(NTF_DEAL_HAND));
    tablefuzz::AddAdvanceStep(input, 120);
    tablefuzz::AddNoticeStep(input, NTF_DRAW, Record(TileDrawnNotice{3, 44, 60}, WriteTileDrawn));
    tablefuzz::AddAdvanceStep(input, 20);
    seeds[std::string("tile_drawn_chair_past_three_players") +
          (setup & tablefuzz::kSetupGdiTable ? "_gdi" : "")] = input;
  }

  // The own pung and exposed kong taken of a discard whose offer names a claim the own hand
  // cannot make (no tiles of its kind): the server answers yes to a claim that names no tile.
  DiscardNotice offered = before;
  offered.claimFlags[kOwn] = 0x2F;
  constexpr std::uint8_t kPungButton = 1, kKongButton = 2;
  const struct {
    const char* name;
    std::uint8_t button;
  } claims[] = {{"own_pung_claim_tiles_of_none", kPungButton},
                {"own_exposed_kong_claim_tiles_of_none", kKongButton}};
  for (const auto& c : claims)
    for (const std::uint8_t setup : {std::uint8_t{kOwn}, std::uint8_t{kOwn | tablefuzz::kSetupGdiTable}}) {
      Bytes input{setup};
      tablefuzz::AddNoticeStep(input, NTF_ROUND_START, kinds.at(NTF_ROUND_START));
      tablefuzz::AddNoticeStep(input, NTF_DEAL_HAND, kinds.at(NTF_DEAL_HAND));
      tablefuzz::AddAdvanceStep(input, 120);
      tablefuzz::AddNoticeStep(input, NTF_DISCARD, Record(offered, WriteDiscardNotice));
      tablefuzz::AddButtonStep(input, c.button);
      tablefuzz::AddAdvanceStep(input, 40);
      seeds[std::string(c.name) + (setup & tablefuzz::kSetupGdiTable ? "_gdi" : "")] = input;
    }

  // The own pung pressed again after the server said yes, and yes again, a tile discarded between
  // the presses: each later answer names the two tiles the first laid, which the hand holds no
  // longer, and the third group was laid over the tiles still standing. The hand holds a pair of
  // the discard's kind; a draw follows, and a discard that sorts the drawn tile into the hand.
  DealHandNotice pairDeal{};
  pairDeal.chair = kOwn;
  pairDeal.count = 13;
  const int pairHand[13] = {49, 58, 1, 2, 3, 5, 6, 7, 10, 11, 12, 19, 20};
  for (int i = 0; i < 13; ++i) pairDeal.codes[i] = pairHand[i];
  for (const std::uint8_t setup : {std::uint8_t{kOwn}, std::uint8_t{kOwn | tablefuzz::kSetupGdiTable}}) {
    Bytes input{setup};
    tablefuzz::AddNoticeStep(input, NTF_ROUND_START, kinds.at(NTF_ROUND_START));
    tablefuzz::AddNoticeStep(input, NTF_DEAL_HAND, Record(pairDeal, WriteDealHand));
    tablefuzz::AddAdvanceStep(input, 120);
    tablefuzz::AddNoticeStep(input, NTF_DISCARD, Record(offered, WriteDiscardNotice));
    for (int press = 0; press < 3; ++press) {
      tablefuzz::AddButtonStep(input, kPungButton);
      tablefuzz::AddAdvanceStep(input, 2);
      tablefuzz::AddClickTileStep(input, 1);
      tablefuzz::AddAdvanceStep(input, 40);
    }
    tablefuzz::AddNoticeStep(input, NTF_DRAW, Record(TileDrawnNotice{kOwn, 44, 60}, WriteTileDrawn));
    tablefuzz::AddAdvanceStep(input, 2);
    tablefuzz::AddClickTileStep(input, 1);
    tablefuzz::AddAdvanceStep(input, 40);
    seeds[std::string("own_pung_repeated_over_hand_tiles") +
          (setup & tablefuzz::kSetupGdiTable ? "_gdi" : "")] = input;
  }

  // A pung claimed by a seat that holds a drawn tile (the own seat, face up, after the server drew
  // for it): the row held fifteen.
  for (const std::uint8_t setup : {std::uint8_t{kOwn}, std::uint8_t{kOwn | tablefuzz::kSetupGdiTable}}) {
    Bytes input{setup};
    tablefuzz::AddNoticeStep(input, NTF_ROUND_START, kinds.at(NTF_ROUND_START));
    tablefuzz::AddNoticeStep(input, NTF_DEAL_HAND, Record(pairDeal, WriteDealHand));
    tablefuzz::AddAdvanceStep(input, 120);
    tablefuzz::AddNoticeStep(input, NTF_DRAW, Record(TileDrawnNotice{kOwn, 44, 60}, WriteTileDrawn));
    MeldNotice pung = ThreeTileMeld(kOwn, 2, 40, 49, 58);
    tablefuzz::AddNoticeStep(input, NTF_PUNG, Record(pung, WriteMeldNotice));
    tablefuzz::AddAdvanceStep(input, 20);
    seeds[std::string("pung_by_seat_holding_drawn_tile") + (setup & tablefuzz::kSetupGdiTable ? "_gdi" : "")] =
        input;
  }

  // A kong of the hand for the own seat of tiles its hand does not hold: laid beside the thirteen
  // with a replacement drawn, seventeen in all.
  for (const std::uint8_t setup : {std::uint8_t{kOwn}, std::uint8_t{kOwn | tablefuzz::kSetupGdiTable}}) {
    Bytes input{setup};
    tablefuzz::AddNoticeStep(input, NTF_ROUND_START, kinds.at(NTF_ROUND_START));
    tablefuzz::AddNoticeStep(input, NTF_DEAL_HAND, kinds.at(NTF_DEAL_HAND));
    tablefuzz::AddAdvanceStep(input, 120);
    MeldNotice kong{};
    kong.chair = kong.fromChair = kOwn;
    kong.tiles[0] = kong.tiles[2] = 1;
    kong.tiles[1] = kong.tiles[3] = 2;
    kong.replacement = 0;
    kong.replacementWall = 100;
    tablefuzz::AddNoticeStep(input, NTF_KONG_FROM_HAND, Record(kong, WriteMeldNotice));
    tablefuzz::AddAdvanceStep(input, 20);
    seeds[std::string("own_kong_of_the_hand_of_tiles_not_held") +
          (setup & tablefuzz::kSetupGdiTable ? "_gdi" : "")] = input;
  }

  // Another seat's pung before any deal: its hidden hand held no tile, and a tile to discard
  // came out of nothing beside the group.
  MeldNotice hiddenPung = ThreeTileMeld(2, 3, 60, 61, 62);
  for (const std::uint8_t setup : {std::uint8_t{kOwn}, std::uint8_t{kOwn | tablefuzz::kSetupGdiTable}}) {
    Bytes input{setup};
    tablefuzz::AddNoticeStep(input, NTF_PUNG, Record(hiddenPung, WriteMeldNotice));
    tablefuzz::AddAdvanceStep(input, 20);
    seeds[std::string("pung_by_hidden_hand_before_its_deal") + (setup & tablefuzz::kSetupGdiTable ? "_gdi" : "")] =
        input;
  }

  // A round end that lists fourteen tiles for a seat with a pung laid: laid down, they could run
  // over the group's records and show seventeen tiles (the pung laid before any deal, out of a
  // hidden hand of none). Then a flower the laid-down hand does not hold: its replacement joined
  // the hand beside it.
  RoundEndRecord ending{};
  EXPECT_TRUE(ParseRoundEnd(kinds.at(NTF_ROUND_END).data(), kinds.at(NTF_ROUND_END).size(), &ending));
  for (int k = 0; k < NOTICE_CODE_LIST; ++k)
    ending.head[RE_HANDS + NOTICE_CODE_LIST * 2 + k] = k < 14 ? 4 * k : -1;
  ending.head[RE_WINNER_MARKS + 2] = 0;
  Bytes endRecord(ROUND_END_HEAD_BYTES + ROUND_END_ENTRIES * ROUND_END_ENTRY_BYTES);
  endRecord.resize(WriteRoundEnd(ending, endRecord.data(), endRecord.size()));
  for (const std::uint8_t setup : {std::uint8_t{kOwn}, std::uint8_t{kOwn | tablefuzz::kSetupGdiTable}}) {
    Bytes input{setup};
    tablefuzz::AddNoticeStep(input, NTF_ROUND_START, kinds.at(NTF_ROUND_START));
    tablefuzz::AddNoticeStep(input, NTF_DEAL_HAND, Record(pairDeal, WriteDealHand));
    tablefuzz::AddAdvanceStep(input, 120);
    tablefuzz::AddNoticeStep(input, NTF_PUNG, Record(hiddenPung, WriteMeldNotice));
    tablefuzz::AddNoticeStep(input, NTF_ROUND_END, endRecord);
    tablefuzz::AddNoticeStep(input, NTF_FLOWER, Record(FlowerNotice{2, 137, 60, 31}, WriteFlowerNotice));
    tablefuzz::AddAdvanceStep(input, 20);
    seeds[std::string("round_end_hand_past_its_groups") + (setup & tablefuzz::kSetupGdiTable ? "_gdi" : "")] =
        input;
    Bytes beforeDeal{setup};
    tablefuzz::AddNoticeStep(beforeDeal, NTF_PUNG, Record(hiddenPung, WriteMeldNotice));
    tablefuzz::AddNoticeStep(beforeDeal, NTF_ROUND_END, endRecord);
    tablefuzz::AddNoticeStep(beforeDeal, NTF_FLOWER, Record(FlowerNotice{2, 137, 60, 31}, WriteFlowerNotice));
    tablefuzz::AddAdvanceStep(beforeDeal, 20);
    seeds[std::string("pung_before_deal_then_round_end_and_flower_not_held") +
          (setup & tablefuzz::kSetupGdiTable ? "_gdi" : "")] = beforeDeal;
  }
  return seeds;
}

// A notice's short name for its seed file.
std::string KindName(std::int32_t id) {
  const GameNoticeLength* n = FindGameNotice(id);
  std::string name = n ? n->name : std::to_string(id);
  for (char& c : name)
    if (c == ' ' || c == '-') c = '_';
  return name;
}

TEST(TableNoticeSeeds, TheCorpusHoldsTheWholeRoundAndOneNoticeOfEachKind) {
  const std::vector<TableEvent> round = PlayRoundTable();
  ASSERT_FALSE(round.empty());
  ASSERT_EQ(round.front().id, NTF_ROUND_START);
  ASSERT_EQ(round.back().id, NTF_ROUND_END);

  std::map<std::string, Bytes> seeds;
  // The whole round, a second of the clock after each notice; the general class, whose inputs end
  // sooner, its notices one after the other.
  Bytes whole{kOwn}, gdi{kOwn | tablefuzz::kSetupGdiTable};
  for (const TableEvent& e : round) {
    tablefuzz::AddNoticeStep(whole, e.id, e.data);
    tablefuzz::AddAdvanceStep(whole, 20);
    tablefuzz::AddNoticeStep(gdi, e.id, e.data);
  }
  seeds["round_table_whole"] = whole;
  seeds["round_table_gdi"] = gdi;
  // One of each kind after the round's start and deal.
  const std::map<std::int32_t, Bytes> kinds = OneOfEachKind(round);
  ASSERT_EQ(static_cast<int>(kinds.size()), tablefuzz::NoticeKinds());
  for (const auto& [id, record] : kinds) {
    Bytes input{kOwn};
    tablefuzz::AddNoticeStep(input, NTF_ROUND_START, kinds.at(NTF_ROUND_START));
    tablefuzz::AddNoticeStep(input, NTF_DEAL_HAND, kinds.at(NTF_DEAL_HAND));
    tablefuzz::AddAdvanceStep(input, 120);
    tablefuzz::AddNoticeStep(input, id, record);
    tablefuzz::AddAdvanceStep(input, 20);
    seeds["kind_" + KindName(id)] = input;
  }

  seeds.merge(FaultSeeds(kinds));

  const char* write = std::getenv("QUBO_WRITE_SEEDS");
  for (const auto& [name, input] : seeds) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = kCorpus / name;
    if (write && *write == '1') {
      std::filesystem::create_directories(kCorpus);
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    const std::string committed = ReadFile(file);
    EXPECT_EQ(committed, std::string(input.begin(), input.end()))
        << "the committed seed differs from what the table plays now (QUBO_WRITE_SEEDS=1 writes it)";
  }
}

}  // namespace
