/*
 * Turns the hall's bytes into records and back, and keeps the state of one table from them.
 * HallEncipher and HallDecipher convert payloads with the one key table below, and the Read and
 * Write pairs translate plain bytes field by field in wire order. ReadHallRoomData checks a whole
 * room record before HallTable::StoreRoomData spreads it over the seat and look-on slots, which
 * the lookups at the end then search. Player texts stay GBK inside the records and become UTF-8 in
 * Name and Label. The hall's command line is parsed and formatted apart from that state.
 */
#include "net/client/hall_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "net/base/zfk_log.h"
#include "net/base/zfk_util.h"
#include "net/zfk/zfk_codec.h"
#include "platform/base/byte_reader.h"
#include "platform/base/text.h"

// A project constant: the hall holds the same table.
const std::uint8_t kHallKeyTable[HALL_KEY_BYTES] = {
    0xBF, 0xD2, 0x5E, 0xBD, 0xBD, 0xB4, 0x6B, 0x5E, 0xF3, 0x42, 0x32, 0x77, 0xEA, 0x5C, 0xF1, 0xEF,
    0xB1, 0x79, 0xD4, 0xE5, 0xE6, 0x7E, 0x4A, 0x88, 0x7D, 0x13, 0x23, 0x5C, 0x16, 0xDA, 0x38, 0x9E,
    0x39, 0x7F, 0x7F, 0xFD, 0xC6, 0x5B, 0x02, 0xB1, 0x7B, 0x39, 0xF0, 0x8C, 0xCF, 0xC8, 0x15, 0xDC,
    0xBC, 0xEB, 0x9D, 0xB1, 0x42, 0x8F, 0x30, 0xCC, 0x32, 0xD5, 0x3B, 0xFD, 0x75, 0x29, 0x5A, 0x14,
    0xC0, 0xFA, 0x3A, 0x36, 0xC7, 0xCF, 0x64, 0xAE, 0x04, 0x3D, 0xB1, 0x60, 0x8D, 0x4F, 0xD8, 0x8C,
    0xB7, 0x02, 0x8E, 0xA7, 0xCE, 0x55, 0x07, 0x94, 0xD5, 0xC0, 0x17, 0xB9, 0xD8, 0x3E, 0xCD, 0x02,
    0x44, 0x92, 0xBF, 0xBA, 0x28, 0x52, 0xA2, 0x17, 0x57, 0x61, 0xC6, 0xDB, 0x31, 0x5E, 0xA8, 0x5E,
    0x45, 0x43, 0xF6, 0x7E, 0x1E, 0x61, 0xCE, 0xCC, 0x0A, 0x83, 0x9A, 0x9E, 0x68, 0xE5, 0xF9, 0x5E,
};

namespace {

constexpr std::uint32_t kEncipher = 0x101;
constexpr std::uint32_t kDecipher = 0x102;

// The bytes of a GBK text field up to its NUL (or the field's end).
std::string ReadField(platform::ByteReader& in, std::size_t size) {
  std::string field(size, '\0');
  // The whole field is consumed even when its text is short, so the next read starts at the right
  // offset. Bytes behind the NUL are dropped and do not come back when the record is written
  // again.
  in.Bytes(field.data(), size);
  const std::size_t end = field.find('\0');
  if (end != std::string::npos) field.resize(end);
  return field;
}

// A GBK text into a field of `size` bytes: cut at a character so the NUL fits, the rest zeros.
void WriteField(platform::ByteWriter& out, const std::string& gbk, std::size_t size) {
  std::vector<std::uint8_t> field(size, 0);
  // The limit is size - 1, so size must be at least 1. A 32-byte name that arrived without a NUL
  // is read in full but written back with at most 31 bytes.
  const std::size_t n = platform::GbkPrefixLength(gbk, size - 1);
  std::memcpy(field.data(), gbk.data(), n);
  out.Bytes(field.data(), size);
}

std::string LabelOf(const std::string& name, const std::string& nick) {
  if (nick.empty()) return name;
  return name + "[" + nick + "]";
}

// A command-line field as atoi reads it.
std::int32_t Number(const char* field) { return static_cast<std::int32_t>(std::atoi(field)); }

// The longest prefix of a command-line text (of unknown encoding) within `chars` bytes, cut at a
// character of UTF-8 or GBK, whichever the text is.
std::string CutText(const std::string& text, std::size_t chars) {
  // The test looks at the whole text before the cut. Plain ASCII passes as UTF-8 and loses only
  // what exceeds the limit.
  const std::size_t n = platform::IsValidUtf8(text) ? platform::Utf8PrefixLength(text, chars)
                                                    : platform::GbkPrefixLength(text, chars);
  return text.substr(0, n);
}

}  // namespace

// Returns an empty vector both for empty input and for a failed transform, so a caller that sends
// empty payloads cannot tell the two apart.
std::vector<std::uint8_t> HallEncipher(const std::uint8_t* data, std::size_t n) {
  // Rounds up to whole 16-byte blocks: 36 bytes give 51 / 16 * 16 = 48, while 32 stay 32. The
  // length goes in as the room available and comes back as the bytes produced.
  std::vector<std::uint8_t> out((n + 15) / 16 * 16);
  std::size_t length = out.size();
  if (n == 0 ||
      !CZfkEncryptor::Transform(kHallKeyTable, HALL_KEY_BITS, data, n, out.data(), length, kEncipher)) {
    return {};
  }
  out.resize(length);
  return out;
}

// On failure plain keeps its former content. On success it has the full n bytes, block padding
// included, which is why the record readers below accept more bytes than they need.
bool HallDecipher(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& plain) {
  // The hall pads every payload to whole blocks; anything else is not one of its records.
  if (n == 0 || n % 16 != 0 || data == nullptr) return false;
  std::vector<std::uint8_t> out(n);
  std::size_t length = n;
  if (!CZfkEncryptor::Transform(kHallKeyTable, HALL_KEY_BITS, data, n, out.data(), length, kDecipher) ||
      length != n) {
    return false;
  }
  plain.swap(out);
  return true;
}

// Takes no length: the caller must have checked that PLAYER_RECORD_BYTES can be read, as
// ReadHallPlayer and ReadHallRoomData do. The order of the statements is the wire layout and must
// match Write.
PlayerRecord PlayerRecord::Read(const std::uint8_t* bytes) {
  platform::ByteReader in(bytes, PLAYER_RECORD_BYTES);
  PlayerRecord r;
  r.userId = in.I32();
  r.flags = in.I32();
  for (auto& w : r.words2) w = in.I32();
  r.userName = ReadField(in, 32);
  r.nickname = ReadField(in, 16);
  r.voiceKind = in.I32();
  r.portrait = in.I32();
  r.word19 = in.I32();
  r.silver = in.I32();
  // The number in such names is the index of the 32-bit word in the record. After word 21 the
  // 16-byte level name takes words 22 to 25 and score to draws take 26 to 32, so words33 starts at
  // 33.
  r.word21 = in.I32();
  r.levelName = ReadField(in, 16);
  r.score = in.I32();
  r.experience = in.I32();
  r.disconnects = in.I32();
  r.netSpeed = in.I32();
  r.wins = in.I32();
  r.losses = in.I32();
  r.draws = in.I32();
  for (auto& w : r.words33) w = in.I32();
  r.chair = in.I32();
  r.lookOn = in.I32();
  for (auto& w : r.words38) w = in.I32();
  r.friendMark = in.I32();
  r.unwelcomeMark = in.I32();
  r.knownMark = in.I32();
  for (auto& w : r.words43) w = in.I32();
  r.watchingText = ReadField(in, 128);
  return r;
}

// The target must have room for PLAYER_RECORD_BYTES. A field added or moved here needs the same
// change in Read, or all later fields shift.
void PlayerRecord::Write(std::uint8_t* bytes) const {
  platform::ByteWriter out(bytes, PLAYER_RECORD_BYTES);
  out.I32(userId);
  out.I32(flags);
  for (auto w : words2) out.I32(w);
  WriteField(out, userName, 32);
  WriteField(out, nickname, 16);
  out.I32(voiceKind);
  out.I32(portrait);
  out.I32(word19);
  out.I32(silver);
  out.I32(word21);
  WriteField(out, levelName, 16);
  out.I32(score);
  out.I32(experience);
  out.I32(disconnects);
  out.I32(netSpeed);
  out.I32(wins);
  out.I32(losses);
  out.I32(draws);
  for (auto w : words33) out.I32(w);
  out.I32(chair);
  out.I32(lookOn);
  for (auto w : words38) out.I32(w);
  out.I32(friendMark);
  out.I32(unwelcomeMark);
  out.I32(knownMark);
  for (auto w : words43) out.I32(w);
  WriteField(out, watchingText, 128);
}

// Goes through the wire form, so an index here is the word's place in the record and the text
// fields appear as words too.
std::array<std::int32_t, 80> PlayerRecord::Words() const {
  std::uint8_t bytes[PLAYER_RECORD_BYTES];
  Write(bytes);
  std::array<std::int32_t, 80> words{};
  platform::ByteReader in(bytes, sizeof bytes);
  for (auto& w : words) w = in.I32();
  return words;
}

std::string PlayerRecord::Name() const { return platform::GbkToUtf8(userName); }

std::string PlayerRecord::Label() const { return LabelOf(Name(), platform::GbkToUtf8(nickname)); }

std::string PlayerRecord::Gbk(const std::string& utf8) { return platform::Utf8ToGbk(utf8); }

// Returns the number of fields found. Below 9 out is left untouched; from 9 on it is replaced as a
// whole, so callers must test the count before using it.
int ParseHallCommandLine(const std::string& text, HallCommandLine& out) {
  std::string line = text;
  // A quoted line loses its first and its last character, whatever the last one is.
  if (!line.empty() && line[0] == '"')
    line = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
  // The splitter gets a writable copy ending in a NUL. The field pointers are used only while this
  // buffer lives; the parsed texts are copies.
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  char* fields[30] = {};
  char* rest = nullptr;
  const int count = SplitFieldList(buffer.data(), fields, 30, &rest);
  if (count < 9) return count;
  HallCommandLine parsed;
  parsed.gameId = Number(fields[0]);
  parsed.host = CutText(fields[1], HALL_HOST_CHARS);
  parsed.roomId = Number(fields[2]);
  // Read as unsigned because a window value may exceed 2147483647, the most that atoi can return.
  parsed.hallWindow = static_cast<std::uint32_t>(std::strtoul(fields[3], nullptr, 10));
  parsed.field4 = Number(fields[4]);
  parsed.userId = Number(fields[5]);
  parsed.table = Number(fields[6]);
  parsed.chair = Number(fields[7]);
  parsed.lookOn = Number(fields[8]);
  // Field 9 is skipped on purpose of the layout: the title is field 10 and the port field 11. A
  // line of 9 or 10 fields is valid and gets neither.
  if (count > 10) parsed.title = CutText(fields[10], HALL_TITLE_CHARS);
  parsed.port = count > 11 ? Number(fields[11]) : 0;
  // A missing port, a port of 0 and a text that does not start with a number all end up as the
  // default port.
  if (parsed.port == 0) parsed.port = HALL_DEFAULT_PORT;
  out = parsed;
  return count;
}

// Writes twelve fields, 0 to 11, in the order ParseHallCommandLine expects; field9 fills the
// position the parser ignores. Host and title go in unchanged, so a '|' inside them would shift
// the fields behind it.
std::string FormatHallCommandLine(const HallCommandLine& l, std::int32_t field9) {
  return "\"" + std::to_string(l.gameId) + "|" + l.host + "|" + std::to_string(l.roomId) + "|" +
         std::to_string(l.hallWindow) + "|" + std::to_string(l.field4) + "|" + std::to_string(l.userId) +
         "|" + std::to_string(l.table) + "|" + std::to_string(l.chair) + "|" + std::to_string(l.lookOn) +
         "|" + std::to_string(field9) + "|" + l.title + "|" + std::to_string(l.port) + "\"";
}

namespace {
// The texts lie inside the array of words, so the block is first written back to bytes and the
// field is read from there. Offset and size are not checked here; the callers pass fixed ones.
std::string RoomText(const HallRoomData& d, std::size_t offset, std::size_t size) {
  std::uint8_t bytes[HALL_ROOM_BLOCK_WORDS * 4];
  platform::ByteWriter out(bytes, sizeof bytes);
  for (auto w : d.room) out.I32(w);
  return platform::ReadGbkField(reinterpret_cast<const char*>(bytes + offset), size);
}
}  // namespace

// The four text fields follow each other without a gap: 20 + 64 = 84, 84 + 64 = 148, 148 + 64 =
// 212, and the last ends at 212 + 68 = 280.
std::string HallRoomData::AreaName() const { return RoomText(*this, 20, 64); }
std::string HallRoomData::AdvertHost() const { return RoomText(*this, 84, 64); }
std::string HallRoomData::NoticeHost() const { return RoomText(*this, 148, 64); }
std::string HallRoomData::RoomName() const { return RoomText(*this, 212, 68); }

void HallRoomData::SetRoomText(std::size_t offset, std::size_t size, const std::string& utf8) {
  std::uint8_t bytes[HALL_ROOM_BLOCK_WORDS * 4];
  platform::ByteWriter out(bytes, sizeof bytes);
  for (auto w : room) out.I32(w);
  // A field that would reach past the block is refused before anything is written, and room stays
  // as it was.
  if (offset + size > sizeof bytes) return;
  platform::WriteGbkField(utf8, reinterpret_cast<char*>(bytes + offset), size);
  platform::ByteReader in(bytes, sizeof bytes);
  for (auto& w : room) w = in.I32();
}

// Does not enforce the limits on players and lookers-on; ReadHallRoomData refuses a record that
// exceeds them.
std::vector<std::uint8_t> HallRoomData::Write() const {
  std::vector<std::uint8_t> bytes(HALL_ROOM_HEAD_BYTES +
                                  PLAYER_RECORD_BYTES * (players.size() + lookers.size()));
  platform::ByteWriter out(bytes.data(), HALL_ROOM_HEAD_BYTES);
  for (auto w : room) out.I32(w);
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::int32_t w = table[i];
    // Words 2 and 3 are the counts the reader relies on. They are taken from the vectors, so
    // whatever table holds there cannot disagree with the records that follow.
    if (i == 2) w = static_cast<std::int32_t>(players.size());
    if (i == 3) w = static_cast<std::int32_t>(lookers.size());
    out.I32(w);
  }
  std::uint8_t* at = bytes.data() + HALL_ROOM_HEAD_BYTES;
  for (const auto& p : players) {
    p.Write(at);
    at += PLAYER_RECORD_BYTES;
  }
  for (const auto& p : lookers) {
    p.Write(at);
    at += PLAYER_RECORD_BYTES;
  }
  return bytes;
}

// Fills out only when the whole record has passed; otherwise out is unchanged and error says why.
// Bytes beyond the announced records are ignored, which lets block padding through.
bool ReadHallRoomData(const std::uint8_t* data, std::size_t n, HallRoomData& out, std::string& error) {
  if (data == nullptr || n < HALL_ROOM_HEAD_BYTES) {
    error = "room data shorter than their blocks: " + std::to_string(n) + " bytes";
    return false;
  }
  platform::ByteReader in(data, n);
  HallRoomData d;
  for (auto& w : d.room) w = in.I32();
  for (auto& w : d.table) w = in.I32();
  // The counts come from the hall unchecked: a table has 8 chairs and 64 look-on slots, and the
  // records they announce must all be there.
  const std::int32_t players = d.table[2], lookers = d.table[3];
  if (players < 0 || static_cast<std::size_t>(players) > HALL_TABLE_PLAYERS) {
    error = "room data announce " + std::to_string(players) + " table players (at most 8)";
    return false;
  }
  if (lookers < 0 || static_cast<std::size_t>(lookers) > HALL_LOOKERS) {
    error = "room data announce " + std::to_string(lookers) + " lookers-on (at most 64)";
    return false;
  }
  // Computed only after both counts passed their range checks, so the sum is at most 72 and
  // neither a negative count nor an overflow can make it too small.
  const std::size_t need =
      HALL_ROOM_HEAD_BYTES + PLAYER_RECORD_BYTES * static_cast<std::size_t>(players + lookers);
  if (n < need) {
    error = "room data of " + std::to_string(n) + " bytes, " + std::to_string(need) + " needed";
    return false;
  }
  // Player records come first and the lookers-on follow directly, with no gap for unused chairs or
  // slots.
  const std::uint8_t* at = data + HALL_ROOM_HEAD_BYTES;
  for (std::int32_t i = 0; i < players; ++i, at += PLAYER_RECORD_BYTES)
    d.players.push_back(PlayerRecord::Read(at));
  for (std::int32_t i = 0; i < lookers; ++i, at += PLAYER_RECORD_BYTES)
    d.lookers.push_back(PlayerRecord::Read(at));
  out = std::move(d);
  return true;
}

bool HallTableUser::Read(const std::uint8_t* data, std::size_t n, HallTableUser& out) {
  if (data == nullptr || n < HALL_TABLE_USER_BYTES) return false;
  platform::ByteReader in(data, n);
  out.hallWindow = in.U32();
  out.userId = in.I32();
  out.table = in.I32();
  out.value = in.I32();
  return true;
}

std::array<std::uint8_t, HALL_TABLE_USER_BYTES> HallTableUser::Write() const {
  std::array<std::uint8_t, HALL_TABLE_USER_BYTES> bytes{};
  platform::ByteWriter out(bytes.data(), bytes.size());
  out.U32(hallWindow);
  out.I32(userId);
  out.I32(table);
  out.I32(value);
  return bytes;
}

bool ReadHallPlayer(const std::uint8_t* data, std::size_t n, PlayerRecord& out) {
  if (data == nullptr || n < PLAYER_RECORD_BYTES) return false;
  out = PlayerRecord::Read(data);
  return true;
}

// Nine words in a fixed order that Read repeats. The minor version mark comes last, behind the
// game id, and not beside the major one.
std::array<std::uint8_t, HALL_CLOSED_RECORD_BYTES> HallGameClosedRecord::Write() const {
  std::array<std::uint8_t, HALL_CLOSED_RECORD_BYTES> bytes{};
  platform::ByteWriter out(bytes.data(), bytes.size());
  out.U32(mainWindow);
  out.I32(userId);
  out.I32(table);
  out.I32(chair);
  out.I32(serverNewerMajor);
  out.I32(lookOn);
  out.I32(disconnectClock);
  out.I32(gameId);
  out.I32(serverNewerMinor);
  return bytes;
}

bool HallGameClosedRecord::Read(const std::uint8_t* data, std::size_t n, HallGameClosedRecord& out) {
  if (data == nullptr || n < HALL_CLOSED_RECORD_BYTES) return false;
  platform::ByteReader in(data, n);
  out.mainWindow = in.U32();
  out.userId = in.I32();
  out.table = in.I32();
  out.chair = in.I32();
  out.serverNewerMajor = in.I32();
  out.lookOn = in.I32();
  out.disconnectClock = in.I32();
  out.gameId = in.I32();
  out.serverNewerMinor = in.I32();
  return true;
}

// Returns -1 when the record is refused and the old table kept, 0 when it is stored but a seat or
// the own player does not match, and 1 when all agrees.
int HallTable::StoreRoomData(const std::uint8_t* data, std::size_t n, std::int32_t ownUserId,
                             std::int32_t ownChair, std::int32_t ownLookOn) {
  HallRoomData d;
  std::string error;
  if (!ReadHallRoomData(data, n, d, error)) {
    ZfkLogWrite("hall room data refused: %s", error.c_str());
    return -1;
  }
  // The record replaces the table as a whole: nothing of an earlier one stays in the slots.
  m_players.fill(PlayerRecord{});
  m_lookers.fill(PlayerRecord{});
  // The copies rely on ReadHallRoomData having capped both counts at the table's limits.
  std::copy(d.players.begin(), d.players.end(), m_players.begin());
  std::copy(d.lookers.begin(), d.lookers.end(), m_lookers.begin());
  bool ok = true;
  for (std::size_t i = 0; i < d.players.size(); ++i) {
    // Seats are later looked up by slot index, so record i must carry chair i. Two players with
    // chairs 0 and 2 fail, because slot 1 then holds chair 2.
    if (d.players[i].chair != static_cast<std::int32_t>(i)) ok = false;
  }
  // The slots are the one place for player records; m_data keeps just the word blocks.
  d.players.clear();
  d.lookers.clear();
  m_data = std::move(d);
  // The data stay stored when a check fails; the caller waits for the hall's next record.
  const PlayerRecord* own = FindPlayer(ownUserId);
  if (!own || own->lookOn != ownLookOn || own->chair != ownChair) ok = false;
  return ok ? 1 : 0;
}

// Returns the slot taken, or -1 when none is free. When a user holds two slots, the searches below
// find the lower one.
int HallTable::AddLooker(const PlayerRecord& record) {
  // A user already there takes a new slot as well: the hall's own bookkeeping is followed.
  for (std::size_t i = 0; i < m_lookers.size(); ++i) {
    if (m_lookers[i].userId == 0) {
      m_lookers[i] = record;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Seats are searched before look-on slots, so for a user present in both the seat record counts.
// The pointer leads into the table's own slots, whose content the next StoreRoomData replaces.
const PlayerRecord* HallTable::FindPlayer(std::int32_t userId) const {
  if (userId == 0) return nullptr;  // 0 marks free slots, never a user
  for (const auto& p : m_players) {
    if (p.userId == userId) return &p;
  }
  for (const auto& p : m_lookers) {
    if (p.userId == userId) return &p;
  }
  return nullptr;
}

PlayerRecord* HallTable::FindLooker(std::int32_t userId) {
  if (userId == 0) return nullptr;  // 0 marks free slots
  for (auto& p : m_lookers) {
    if (p.userId == userId) return &p;
  }
  return nullptr;
}

bool HallTable::UpdatePlayerValues(std::int32_t userId, std::int32_t silver, std::int32_t score,
                                   std::int32_t word21, const std::string& levelName) {
  PlayerRecord* p = FindPlayer(userId);
  if (!p) return false;
  p->silver = silver;
  p->score = score;
  p->word21 = word21;
  // A record without a level name leaves the player's level as it was.
  if (levelName.empty()) return true;
  char field[16];
  platform::WriteGbkField(levelName, field, sizeof field);
  // The level name is cut to the 16-byte wire field and stored as GBK, as Read would deliver it.
  // The bounded length keeps the read inside the field.
  p->levelName.assign(field, strnlen(field, sizeof field));
  return true;
}

// Gives the chair in the user's record, for a looker-on as well. Unknown users get -1, since 0 is
// a real chair.
std::int32_t HallTable::GetPlayerChair(std::int32_t userId) const {
  const PlayerRecord* p = FindPlayer(userId);
  return p ? p->chair : -1;
}

bool HallTable::IsLookerOnOnly(std::int32_t userId) const {
  const PlayerRecord* p = FindPlayer(userId);
  // FindPlayer prefers seats, so a pointer outside the seat array means the user has no seat. An
  // unknown user gives false.
  return p && (p < m_players.data() || p >= m_players.data() + m_players.size());
}

// Searches in the opposite order to FindPlayer: a look-on record decides alone, even when it says
// no and the user also has a seat.
bool HallTable::IsChatHighlighted(std::int32_t userId) const {
  if (userId == 0) return false;
  for (const auto& p : m_lookers) {
    if (p.userId == userId) return p.ChatHighlighted();
  }
  const PlayerRecord* p = FindPlayer(userId);
  return p && p->ChatHighlighted();
}

std::string HallTable::GetUserLabel(std::int32_t userId) const {
  const PlayerRecord* p = FindPlayer(userId);
  return p ? p->Label() : std::string();
}

// Uses the slot index, not the record's chair field; the two agree when StoreRoomData's seat check
// passed. A chair out of range gives 0, the same as a free seat.
std::int32_t HallTable::GetChairUserId(int chair) const {
  if (chair < 0 || chair >= static_cast<int>(HALL_TABLE_PLAYERS)) return 0;
  return m_players[static_cast<std::size_t>(chair)].userId;
}

std::string HallTable::GetChairPlayerName(int chair) const {
  if (chair < 0 || chair >= static_cast<int>(HALL_TABLE_PLAYERS)) return {};
  return m_players[static_cast<std::size_t>(chair)].Name();
}

std::string HallTable::GetChairPlayerLabel(int chair) const {
  if (chair < 0 || chair >= static_cast<int>(HALL_TABLE_PLAYERS)) return {};
  return m_players[static_cast<std::size_t>(chair)].Label();
}
