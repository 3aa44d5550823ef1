// The hall's side of the link: the records the hall and the client exchange by WM_COPYDATA (read
// and written field by field, texts GBK within their fields), the command line the hall starts
// the client with, the hall key and its cipher, and the table the client keeps of the hall's room
// data. The client and the test hall share them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/types.h"

// WM_COPYDATA kinds (dwData) and window messages of the link.
inline constexpr std::uint32_t HALL_CD_ROOM_DATA = 1;
inline constexpr std::uint32_t HALL_CD_GAME_CLOSED = 2;
inline constexpr std::uint32_t HALL_CD_LOOKER_ENTER = 4;
inline constexpr std::uint32_t HALL_CD_GAME_CLOSED_ALT = 5;
inline constexpr std::uint32_t HALL_CD_TABLE_USER = 6;
inline constexpr std::uint32_t HALL_CD_SHOW_DETAILS = 7;
inline constexpr UINT HALL_MSG_GAME_READY = 0x9105;
inline constexpr UINT HALL_MSG_FORWARD = 0x9107;
inline constexpr UINT HALL_MSG_SHOW_USER = 0x9108;
// How long the ready and closed messages wait for the hall.
inline constexpr UINT HALL_SEND_TIMEOUT_MS = 5000;

inline constexpr int HALL_DEFAULT_PORT = 31150;
inline constexpr std::size_t PLAYER_RECORD_BYTES = 320;
inline constexpr std::size_t HALL_ROOM_BLOCK_WORDS = 111;
inline constexpr std::size_t HALL_TABLE_BLOCK_WORDS = 44;
inline constexpr std::size_t HALL_ROOM_HEAD_BYTES =
    (HALL_ROOM_BLOCK_WORDS + HALL_TABLE_BLOCK_WORDS) * 4;  // 620
inline constexpr std::size_t HALL_TABLE_PLAYERS = 8;
inline constexpr std::size_t HALL_LOOKERS = 64;
inline constexpr std::size_t HALL_TABLE_USER_BYTES = 16;
inline constexpr std::size_t HALL_CLOSED_RECORD_BYTES = 188;
inline constexpr std::size_t HALL_KEY_BYTES = 128;
inline constexpr int HALL_KEY_BITS = 128;
// The host and title of the command line, cut to what their members hold.
inline constexpr std::size_t HALL_HOST_CHARS = 31;
inline constexpr std::size_t HALL_TITLE_CHARS = 127;

// The key material shared with the hall (AES-128 takes its first 16 bytes).
extern const std::uint8_t kHallKeyTable[HALL_KEY_BYTES];

// Hall payloads are enciphered in whole 16-byte blocks. Enciphering pads the record with zeros to
// the next multiple of 16. Deciphering refuses a length that is no multiple of 16 (or 0): false,
// nothing written; the caller reads from the result only the bytes its record needs.
std::vector<std::uint8_t> HallEncipher(const std::uint8_t* data, std::size_t n);
bool HallDecipher(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& plain);

// One player or looker-on, 320 bytes. Texts keep their GBK bytes (up to the field's NUL); the
// accessors give UTF-8. Words the client does not read are kept, so a record writes back as read.
struct PlayerRecord {
  std::int32_t userId = 0;  // 0: a free look-on slot
  std::int32_t flags = 0;   // 0x1000: chat lines highlighted
  std::array<std::int32_t, 3> words2 = {};
  std::string userName;  // 32 bytes
  std::string nickname;  // 16 bytes
  std::int32_t voiceKind = 0;
  std::int32_t portrait = 0;
  std::int32_t word19 = 0;
  std::int32_t silver = 0;
  std::int32_t word21 = 0;
  std::string levelName;  // 16 bytes
  std::int32_t score = 0;
  std::int32_t experience = 0;
  std::int32_t disconnects = 0;
  std::int32_t netSpeed = 0;
  std::int32_t wins = 0;
  std::int32_t losses = 0;
  std::int32_t draws = 0;
  std::array<std::int32_t, 3> words33 = {};
  std::int32_t chair = 0;   // sat at, or watched by a looker-on
  std::int32_t lookOn = 0;  // non-zero for a looker-on
  std::array<std::int32_t, 2> words38 = {};
  std::int32_t friendMark = 0;
  std::int32_t unwelcomeMark = 0;
  std::int32_t knownMark = 0;
  std::array<std::int32_t, 5> words43 = {};
  std::string watchingText;  // 128 bytes

  static constexpr std::uint32_t kChatHighlight = 0x1000;

  // Reads 320 bytes (the caller checked there are that many).
  static PlayerRecord Read(const std::uint8_t* bytes);
  // Writes 320 bytes; texts longer than their fields are cut at a character, with their NUL.
  void Write(std::uint8_t* bytes) const;
  // The record as the 80 words the enter-table request copies.
  std::array<std::int32_t, 80> Words() const;

  std::string Name() const;  // UTF-8
  // "name" or "name[nick]" (UTF-8).
  std::string Label() const;
  bool ChatHighlighted() const { return (static_cast<std::uint32_t>(flags) & kChatHighlight) != 0; }
  // Sets a UTF-8 text into a GBK field member (tests, the test hall).
  static std::string Gbk(const std::string& utf8);
};

// The hall's command line: fields separated by '|', the whole optionally in double quotes.
struct HallCommandLine {
  std::int32_t gameId = 0;
  std::string host;  // at most 31 bytes (cut at a character)
  std::int32_t roomId = 0;
  std::uint32_t hallWindow = 0;
  std::int32_t field4 = 0;  // the one opaque word the hall passes
  std::int32_t userId = 0;
  std::int32_t table = -1;
  std::int32_t chair = -1;
  std::int32_t lookOn = 0;
  std::string title;  // field 10, at most 127 bytes
  std::int32_t port = HALL_DEFAULT_PORT;
};

// Parses the arguments after the program name as one text. The number of fields it found: under
// 9 nothing is stored (the caller asks whether to start the hall). A port of 0 or none is 31150.
int ParseHallCommandLine(const std::string& text, HallCommandLine& out);
// The command line as the hall writes it, quoted, with all 12 fields (field 9 as given).
std::string FormatHallCommandLine(const HallCommandLine& line, std::int32_t field9 = 0);

// The room and table blocks and the players of a kind-1 record.
struct HallRoomData {
  std::array<std::int32_t, HALL_ROOM_BLOCK_WORDS> room = {};
  std::array<std::int32_t, HALL_TABLE_BLOCK_WORDS> table = {};
  std::vector<PlayerRecord> players;  // n = table word 2
  std::vector<PlayerRecord> lookers;  // m = table word 3

  // Room block texts (UTF-8): area name (bytes 20-83), advert host (84-147), notice host
  // (148-211), room name (212-279).
  std::string AreaName() const;
  std::string AdvertHost() const;
  std::string NoticeHost() const;
  std::string RoomName() const;
  void SetRoomText(std::size_t offset, std::size_t size, const std::string& utf8);
  // The record as the hall sends it before enciphering (620 + 320 x (n + m) bytes); the table
  // block's words 2 and 3 are written from the two lists.
  std::vector<std::uint8_t> Write() const;
};

// Reads a deciphered kind-1 record. Refused (false, with a reason; nothing read into out) when n
// is above 8, m above 64, or fewer bytes came than 620 + 320 x (n + m). Bytes beyond are padding.
bool ReadHallRoomData(const std::uint8_t* data, std::size_t n, HallRoomData& out, std::string& error);

// Kind 6, 16 bytes.
struct HallTableUser {
  std::uint32_t hallWindow = 0;
  std::int32_t userId = 0;
  std::int32_t table = 0;
  std::int32_t value = 0;  // the chair it concerns
  static bool Read(const std::uint8_t* data, std::size_t n, HallTableUser& out);
  std::array<std::uint8_t, HALL_TABLE_USER_BYTES> Write() const;
};
// Kinds 4 and 7: one player record; under 320 bytes refused.
bool ReadHallPlayer(const std::uint8_t* data, std::size_t n, PlayerRecord& out);

// The closed record, 188 bytes (47 words, the rest 0).
struct HallGameClosedRecord {
  std::uint32_t mainWindow = 0;
  std::int32_t userId = 0;
  std::int32_t table = 0;
  std::int32_t chair = 0;
  std::int32_t serverNewerMajor = 0;
  std::int32_t lookOn = 0;
  std::int32_t disconnectClock = 0;
  std::int32_t gameId = 0;
  std::int32_t serverNewerMinor = 0;
  // dwData: 5 when the connection was lost in a running game (disconnect clock set), else 2.
  std::uint32_t Kind() const { return disconnectClock != 0 ? HALL_CD_GAME_CLOSED_ALT : HALL_CD_GAME_CLOSED; }
  std::array<std::uint8_t, HALL_CLOSED_RECORD_BYTES> Write() const;
  static bool Read(const std::uint8_t* data, std::size_t n, HallGameClosedRecord& out);
};

// What the client keeps of the hall's table: the blocks, 8 table slots in chair order and 64
// look-on slots (user id 0 = free). Every lookup by user id walks the table slots, then the
// look-on slots, and stops at the first match; user id 0 is never found.
class HallTable {
 public:
  // Stores a deciphered kind-1 record. -1: refused (see ReadHallRoomData), nothing stored. Else
  // the record replaces everything (slots beyond the new n and m are emptied) and the result is
  // 1 when every table record i sits at chair i and the own user's record exists with the given
  // look-on flag and chair, 0 otherwise. The data stay stored when a check fails: the client
  // then waits for the next record.
  int StoreRoomData(const std::uint8_t* data, std::size_t n, std::int32_t ownUserId, std::int32_t ownChair,
                    std::int32_t ownLookOn);
  // Kind 4: the record takes the first free look-on slot; -1 when all 64 are taken. A user who is
  // there already takes a new slot too, as the hall's own table does.
  int AddLooker(const PlayerRecord& record);

  const PlayerRecord* FindPlayer(std::int32_t userId) const;
  PlayerRecord* FindPlayer(std::int32_t userId) {
    return const_cast<PlayerRecord*>(static_cast<const HallTable*>(this)->FindPlayer(userId));
  }
  // The user's look-on record only (a seated player's record is never given); null when none.
  PlayerRecord* FindLooker(std::int32_t userId);
  // The player-scores notice's values into the record FindPlayer finds: silver, score, word 21
  // and the level name (UTF-8, into its 16-byte field cut at a character and NUL-ended; an empty
  // one keeps the level the record has). False, nothing changed, when the user has no record.
  bool UpdatePlayerValues(std::int32_t userId, std::int32_t silver, std::int32_t score, std::int32_t word21,
                          const std::string& levelName);
  std::int32_t GetPlayerChair(std::int32_t userId) const;  // -1 when absent
  bool IsLookerOnOnly(std::int32_t userId) const;
  // The look-on record's bit when the user has one, else the table record's.
  bool IsChatHighlighted(std::int32_t userId) const;
  std::string GetUserLabel(std::int32_t userId) const;
  // Chairs outside 0-7 give 0 and "".
  std::int32_t GetChairUserId(int chair) const;
  std::string GetChairPlayerName(int chair) const;
  std::string GetChairPlayerLabel(int chair) const;

  const std::array<std::int32_t, HALL_ROOM_BLOCK_WORDS>& Room() const { return m_data.room; }
  const std::array<std::int32_t, HALL_TABLE_BLOCK_WORDS>& Table() const { return m_data.table; }
  const HallRoomData& Data() const { return m_data; }
  const std::array<PlayerRecord, HALL_TABLE_PLAYERS>& Players() const { return m_players; }
  const std::array<PlayerRecord, HALL_LOOKERS>& Lookers() const { return m_lookers; }

 private:
  HallRoomData m_data;  // the blocks (its lists are not kept: the slots are)
  std::array<PlayerRecord, HALL_TABLE_PLAYERS> m_players = {};
  std::array<PlayerRecord, HALL_LOOKERS> m_lookers = {};
};
