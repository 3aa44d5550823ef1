// The game notifications the server sends to every client of a table: their ids, one record type
// per notice, a parser and a writer per record, the table of the bytes each notice must hold, and
// the byte offsets of the table snapshot the running game is rebuilt from. Shared by the client,
// the game and the test peers. On the wire every notice is a run of signed 32-bit little-endian
// words (word n at byte 4n); the records keep the words the client reads, and writers put zeros in
// the others. A parser refuses a notice shorter than its minimum (one line in the network log with
// the id and the length) and leaves *out untouched, so no handler runs on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Notification ids.
inline constexpr std::int32_t NTF_ROUND_START = 211040;
inline constexpr std::int32_t NTF_ROUND_END = 211080;
inline constexpr std::int32_t NTF_DEAL_HAND = 221200;
inline constexpr std::int32_t NTF_LOOKON_PERMISSION = 221160;
inline constexpr std::int32_t NTF_DISCARD = 221170;
inline constexpr std::int32_t NTF_DRAW = 229160;
inline constexpr std::int32_t NTF_TURN_TIMEOUT = 229165;
inline constexpr std::int32_t NTF_PUNG_ANNOUNCE = 229170;
inline constexpr std::int32_t NTF_CHOW_ANNOUNCE = 229175;
inline constexpr std::int32_t NTF_WIN_CHANCE = 229180;
inline constexpr std::int32_t NTF_PUNG = 229185;
inline constexpr std::int32_t NTF_CHOW = 229190;
inline constexpr std::int32_t NTF_KONG_EXPOSED = 229195;
inline constexpr std::int32_t NTF_KONG_FROM_HAND = 229197;
inline constexpr std::int32_t NTF_KONG_ON_PUNG = 229199;
inline constexpr std::int32_t NTF_FLOWER = 229210;
inline constexpr std::int32_t NTF_PLAYER_STATE = 229500;

inline constexpr int NOTICE_CHAIRS = 4;
inline constexpr int NOTICE_CODE_LIST = 32;    // code lists: 32 codes, -1 after the last
inline constexpr int NOTICE_FLOWER_LIST = 36;  // flowers per chair
inline constexpr int ROUND_START_STATE_WORDS = 49;
inline constexpr int ROUND_END_HEAD_WORDS = 413;
inline constexpr int ROUND_END_ENTRIES = 4;
inline constexpr std::size_t ROUND_END_ENTRY_BYTES = 176;

// --- Minimum lengths -----------------------------------------------------------------------------

// What a notice of one id must hold: fixedBytes, and for a notice with a count, entryBytes for each
// of the count's entries (the count read from countWord and cut to 0..maxCount). A deal must hold
// the codes it names; a round end's result entries are cut to those present, so only its fixed
// part is required.
struct GameNoticeLength {
  std::int32_t id;
  const char* name;
  std::size_t fixedBytes;
  int countWord;  // -1: no count
  std::size_t entryBytes;
  int maxCount;
  bool entriesRequired;
};

// The table: every game notice once (what test peers and fuzzers pick ids from).
std::span<const GameNoticeLength> GameNoticeTable();
// The table's entry for an id; null when the id is not a game notice.
const GameNoticeLength* FindGameNotice(std::int32_t id);
// The bytes a notice of that id must hold, given what came (a count that cannot be read yet
// counts 0); 0 for an id that is not a game notice.
std::size_t GameNoticeMinLength(std::int32_t id, const void* data, std::size_t length);
// True when data holds a whole notice of that id. Otherwise false, with one line in the network
// log naming the id and the length (also for an id that is not a game notice).
bool CheckGameNoticeLength(std::int32_t id, const void* data, std::size_t length);
// A count word cut to 0..limit (a negative count takes none).
int CutNoticeCount(std::int32_t count, int limit);

// --- Records ---------------------------------------------------------------------------------------

// 211040, 932 bytes. The game data keeps it whole; words 0-48 are read through its getters (the
// indexes below name the ones the game reads).
struct RoundStartRecord {
  std::int32_t state[ROUND_START_STATE_WORDS];              // words 0-48
  std::int32_t chairWords[NOTICE_CHAIRS];                   // words 49-52
  std::int32_t startList[NOTICE_CODE_LIST];                 // words 53-84
  std::int32_t flowers[NOTICE_CHAIRS][NOTICE_FLOWER_LIST];  // words 85-228, chair 0 first
  std::int32_t flowerCounts[NOTICE_CHAIRS];                 // words 229-232
};
inline constexpr std::size_t ROUND_START_BYTES = 932;
static_assert(sizeof(RoundStartRecord) == ROUND_START_BYTES);
enum RoundStartWord : int {
  RS_ROUND_NUMBER = 8,
  RS_SILVER_PER_FAN = 9,
  RS_POINTS_PER_FAN = 10,
  RS_BANKER = 11,
  RS_CURRENT_CHAIR = 13,
  RS_OPTIONS = 14,
  RS_TURN_CLAIM_FLAGS = 15,
  RS_TURN_SECONDS = 18,
  RS_SILVER_STAKE = 21,
  RS_DICE = 23,  // 23-26
  RS_FULL_CLAIM_WAIT = 27,
  RS_CHOW_ALLOWED = 28,
  RS_CONCEALED_KONG_FACE = 29,
  RS_WILD_SORT = 30,
  RS_SPECIAL_SORT = 31,
  RS_WALL_START = 32,
  RS_WILD_INDICATOR_INDEX = 33,
  RS_WILD_TILE = 34,
  RS_WILD_TILE_2 = 35,
  RS_WILD_INDICATOR_TILE = 36,
  RS_TAIL_COUNT = 37,
  RS_FRONT_INDEX = 38,
  RS_CLAIM_SECONDS = 39,
  RS_AUTO_DELAY_SECONDS = 40,
};

// 211080: a head of 413 words and resultCount entries of 176 bytes. resultCount is word 181 cut
// to 0..4 and to the entries present; the parser writes it back into head[RE_RESULT_COUNT].
struct RoundEndRecord {
  std::int32_t head[ROUND_END_HEAD_WORDS];
  int resultCount;
  std::uint8_t results[ROUND_END_ENTRIES][ROUND_END_ENTRY_BYTES];
};
inline constexpr std::size_t ROUND_END_HEAD_BYTES = 1652;
enum RoundEndWord : int {
  RE_FLAGS = 0,
  RE_CHAIR_COUNT = 2,
  RE_SCORE_BEFORE = 40,   // 40-43
  RE_SILVER_BEFORE = 48,  // 48-51
  RE_SCORE_CHANGE = 72,   // 72-75
  RE_SILVER_CHANGE = 80,  // 80-83
  RE_TABLE_WORD_21 = 96,  // 96-99
  RE_LEVEL_NAMES = 104,   // 104-119: 16 bytes per chair
  RE_WINNER_MARKS = 165,  // 165-168
  RE_DISCARDER = 169,
  RE_WINNER = 170,
  RE_WIN_TILE = 171,
  RE_NO_SOUND = 175,
  RE_RESULT_COUNT = 181,
  RE_HANDS = 212,  // 212-339: 32 codes per chair
};

// 221200: the hand dealt to one chair. count is word 2 cut to 0..32; codes after it are -1.
struct DealHandNotice {
  std::int32_t chair;                    // word 1
  std::int32_t count;                    // word 2
  std::int32_t codes[NOTICE_CODE_LIST];  // words 3..3+count-1
};

// 229160.
struct TileDrawnNotice {
  std::int32_t chair;      // word 0
  std::int32_t tile;       // word 1
  std::int32_t wallIndex;  // word 2
};
inline constexpr std::size_t TILE_DRAWN_BYTES = 12;

// 221170.
struct DiscardNotice {
  std::int32_t chair;                      // word 1
  std::int32_t claimFlags[NOTICE_CHAIRS];  // words 6-9, chairs 0-3
  std::int32_t tile;                       // word 21
};
inline constexpr std::size_t DISCARD_NOTICE_BYTES = 88;

// 229210.
struct FlowerNotice {
  std::int32_t chair;            // word 3
  std::int32_t flower;           // word 4
  std::int32_t replacement;      // word 5, -1 none
  std::int32_t replacementWall;  // word 6
};
inline constexpr std::size_t FLOWER_NOTICE_BYTES = 28;

// 229185 pung, 229190 chow, 229195 exposed kong, 229197 kong of four own tiles, 229199 kong onto
// the chair's own pung.
struct MeldNotice {
  std::int32_t chair;            // word 3: the chair that melds
  std::int32_t fromChair;        // word 4: the chair whose discard is taken
  std::int32_t tiles[4];         // words 5-8 (8 is -1 for a pung or a chow)
  std::int32_t replacement;      // word 10: the tile a kong draws
  std::int32_t replacementWall;  // word 11
};
inline constexpr std::size_t MELD_NOTICE_BYTES = 48;
// The 16-word meld message the meld families read: zeros but words 3-8, 10 and 11.
void MeldNoticeWords(const MeldNotice& notice, std::int32_t out[16]);

// 229170 pung announced, 229175 chow announced.
struct ActionNotice {
  std::int32_t chair;  // word 3
};
inline constexpr std::size_t ACTION_NOTICE_BYTES = 16;

// 229180.
struct WinChanceNotice {
  std::int32_t kongChair;                  // word 0
  std::int32_t ownerChair;                 // word 1
  std::int32_t tile;                       // word 2
  std::int32_t kongForm;                   // word 3
  std::int32_t claimFlags[NOTICE_CHAIRS];  // words 4-7
};
inline constexpr std::size_t WIN_CHANCE_BYTES = 32;

// 221160.
struct LookOnPermissionNotice {
  std::int32_t chair;       // word 3: the watched chair
  std::int32_t lookOnUser;  // word 4
  std::int32_t permission;  // word 5, 0 = withdrawn
};
inline constexpr std::size_t LOOKON_PERMISSION_BYTES = 24;

// 229500.
struct PlayerStateNotice {
  std::int32_t chair;  // word 3
  std::int32_t kind;   // word 4: 1 back, 2 and 7 gone off line, 8 bonus silver
  std::int32_t payer;  // word 7 (kind 8): the chair that pays, -1 all the others
};
inline constexpr std::size_t PLAYER_STATE_BYTES = 32;
// Its kinds.
inline constexpr std::int32_t PLAYER_STATE_BACK = 1;
inline constexpr std::int32_t PLAYER_STATE_GONE = 2;
inline constexpr std::int32_t PLAYER_STATE_GONE_TOO = 7;
inline constexpr std::int32_t PLAYER_STATE_BONUS_SILVER = 8;

// --- Parsers: false (logged, *out untouched) for a notice shorter than its minimum ---------------

bool ParseRoundStart(const void* data, std::size_t length, RoundStartRecord* out);
bool ParseRoundEnd(const void* data, std::size_t length, RoundEndRecord* out);
bool ParseDealHand(const void* data, std::size_t length, DealHandNotice* out);
bool ParseTileDrawn(const void* data, std::size_t length, TileDrawnNotice* out);
bool ParseDiscardNotice(const void* data, std::size_t length, DiscardNotice* out);
bool ParseFlowerNotice(const void* data, std::size_t length, FlowerNotice* out);
// id: which of the five meld notices (for the log line).
bool ParseMeldNotice(std::int32_t id, const void* data, std::size_t length, MeldNotice* out);
// id: 229170 or 229175.
bool ParseActionNotice(std::int32_t id, const void* data, std::size_t length, ActionNotice* out);
bool ParseWinChance(const void* data, std::size_t length, WinChanceNotice* out);
bool ParseLookOnPermission(const void* data, std::size_t length, LookOnPermissionNotice* out);
bool ParsePlayerState(const void* data, std::size_t length, PlayerStateNotice* out);

// --- Writers: the bytes written (the minimum length), or 0 when out is null or too small ---------

std::size_t WriteRoundStart(const RoundStartRecord& rec, void* out, std::size_t capacity);
// The head and the first resultCount (cut to 0..4) entries; word 181 carries that count.
std::size_t WriteRoundEnd(const RoundEndRecord& rec, void* out, std::size_t capacity);
// 12 + 4 x count bytes (count cut to 0..32).
std::size_t WriteDealHand(const DealHandNotice& rec, void* out, std::size_t capacity);
std::size_t WriteTileDrawn(const TileDrawnNotice& rec, void* out, std::size_t capacity);
std::size_t WriteDiscardNotice(const DiscardNotice& rec, void* out, std::size_t capacity);
std::size_t WriteFlowerNotice(const FlowerNotice& rec, void* out, std::size_t capacity);
std::size_t WriteMeldNotice(const MeldNotice& rec, void* out, std::size_t capacity);
std::size_t WriteActionNotice(const ActionNotice& rec, void* out, std::size_t capacity);
std::size_t WriteWinChance(const WinChanceNotice& rec, void* out, std::size_t capacity);
std::size_t WriteLookOnPermission(const LookOnPermissionNotice& rec, void* out, std::size_t capacity);
std::size_t WritePlayerState(const PlayerStateNotice& rec, void* out, std::size_t capacity);

// --- The table snapshot ----------------------------------------------------------------------------

// The open tiles of a running game, in the game data from start-block word 49: per chair 0-3 five
// meld lists (entries of 7 words e0..e6, at most 6 a chair), the discards and the flowers (36
// codes a chair, -1 ends a list), each list with one count word per chair. Byte offsets from the
// snapshot's start.
struct TableSnapshotList {
  std::size_t first;       // entry 0 of chair 0
  std::size_t counts;      // count of chair 0; chair c's at counts + 4 c
  std::size_t chairBytes;  // from one chair's entries to the next's
  std::size_t entryBytes;
  int maxEntries;
};
inline constexpr int SNAPSHOT_MELD_WORDS = 7;
inline constexpr TableSnapshotList SNAPSHOT_PUNGS{0, 672, 168, 28, 6};
inline constexpr TableSnapshotList SNAPSHOT_CHOWS{688, 1360, 168, 28, 6};
inline constexpr TableSnapshotList SNAPSHOT_EXPOSED_KONGS{1376, 2048, 168, 28, 6};
inline constexpr TableSnapshotList SNAPSHOT_CONCEALED_KONGS{2064, 2736, 168, 28, 6};
inline constexpr TableSnapshotList SNAPSHOT_ADDED_KONGS{2752, 3424, 168, 28, 6};
inline constexpr TableSnapshotList SNAPSHOT_DISCARDS{3440, 4016, 144, 4, 36};
inline constexpr TableSnapshotList SNAPSHOT_FLOWERS{4032, 4608, 144, 4, 36};
inline constexpr std::size_t TABLE_SNAPSHOT_BYTES = 4624;

constexpr std::size_t SnapshotEntryOffset(const TableSnapshotList& list, int chair, int entry) {
  return list.first + list.chairBytes * static_cast<std::size_t>(chair) +
         list.entryBytes * static_cast<std::size_t>(entry);
}
constexpr std::size_t SnapshotCountOffset(const TableSnapshotList& list, int chair) {
  return list.counts + 4 * static_cast<std::size_t>(chair);
}
