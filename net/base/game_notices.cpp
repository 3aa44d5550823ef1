/*
 * Turns the game notices between flat runs of 32-bit words and typed records, in both directions.
 * A table gives each notice id its smallest length, and the parsers check a notice against it
 * before they read a word. They write the caller's record as their last step, so a refused notice
 * leaves it untouched. The writers put the same fields at the same word positions, fill the words
 * without a field with 0, and return the bytes written or 0. A change to a position therefore has
 * to be made in the parser and the writer together.
 */
#include "net/base/game_notices.h"

#include <cstring>
#include <iterator>

#include "net/base/zfk_log.h"
#include "platform/base/byte_reader.h"

namespace {

// One entry per notice id. The fixed part of each is the bytes up to the last word the client
// reads; a deal holds its count's codes, a round end as many result entries as came.
constexpr GameNoticeLength kNotices[] = {
    {NTF_ROUND_START, "round start", ROUND_START_BYTES, -1, 0, 0, false},
    {NTF_ROUND_END, "round end", ROUND_END_HEAD_BYTES, RE_RESULT_COUNT, ROUND_END_ENTRY_BYTES,
     ROUND_END_ENTRIES, false},
    {NTF_DEAL_HAND, "deal", 12, 2, 4, NOTICE_CODE_LIST, true},
    {NTF_DRAW, "tile drawn", TILE_DRAWN_BYTES, -1, 0, 0, false},
    {NTF_DISCARD, "discard", DISCARD_NOTICE_BYTES, -1, 0, 0, false},
    {NTF_TURN_TIMEOUT, "turn time-out", 0, -1, 0, 0, false},
    {NTF_FLOWER, "flower", FLOWER_NOTICE_BYTES, -1, 0, 0, false},
    {NTF_PUNG, "pung", MELD_NOTICE_BYTES, -1, 0, 0, false},
    {NTF_CHOW, "chow", MELD_NOTICE_BYTES, -1, 0, 0, false},
    {NTF_KONG_EXPOSED, "exposed kong", MELD_NOTICE_BYTES, -1, 0, 0, false},
    {NTF_KONG_FROM_HAND, "kong from hand", MELD_NOTICE_BYTES, -1, 0, 0, false},
    {NTF_KONG_ON_PUNG, "kong on pung", MELD_NOTICE_BYTES, -1, 0, 0, false},
    {NTF_PUNG_ANNOUNCE, "pung announced", ACTION_NOTICE_BYTES, -1, 0, 0, false},
    {NTF_CHOW_ANNOUNCE, "chow announced", ACTION_NOTICE_BYTES, -1, 0, 0, false},
    {NTF_WIN_CHANCE, "win chance", WIN_CHANCE_BYTES, -1, 0, 0, false},
    {NTF_LOOKON_PERMISSION, "look-on permission", LOOKON_PERMISSION_BYTES, -1, 0, 0, false},
    {NTF_PLAYER_STATE, "player state", PLAYER_STATE_BYTES, -1, 0, 0, false},
};

// The count word of a notice when the bytes hold it, else 0.
std::int32_t CountWord(const GameNoticeLength& n, const void* data, std::size_t length) {
  // Needs a count word of 0 or more, because a negative one would turn into a huge skip;
  // GameNoticeMinLength rules that out first. For a deal the count is word 2, so 8 bytes are
  // skipped.
  platform::ByteReader r(data, length);
  r.Skip(4 * static_cast<std::size_t>(n.countWord));
  const std::int32_t count = r.I32();
  return r.Ok() ? count : 0;
}

// Does not look at the reader's state. Callers read a whole run and test the reader once at the
// end, before using the words.
void Words(platform::ByteReader& r, std::int32_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = r.I32();
}
void Words(platform::ByteWriter& w, const std::int32_t* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) w.I32(values[i]);
}

// The first n words of a notice whose length the table accepts; false (logged) otherwise.
bool ReadWords(std::int32_t id, const void* data, std::size_t length, std::int32_t* words, std::size_t n) {
  // The length check covers the fixed part of the notice, so n should not go beyond it; a larger n
  // can still fail at the reader's own test below.
  if (!CheckGameNoticeLength(id, data, length)) return false;
  platform::ByteReader r(data, length);
  Words(r, words, n);
  return r.Ok();
}

// Writes n words; their bytes, or 0 (nothing written) when out is null or smaller.
std::size_t WriteWords(const std::int32_t* words, std::size_t n, void* out, std::size_t capacity) {
  // Tested before the writer exists, so that a buffer that is too small is left as it was instead
  // of half filled.
  if (!out || capacity < 4 * n) return 0;
  platform::ByteWriter w(out, capacity);
  Words(w, words, n);
  return w.Ok() ? 4 * n : 0;
}

// These five ids share one word layout, which is why one parser and one writer serve them all.
bool IsMeldNotice(std::int32_t id) {
  return id == NTF_PUNG || id == NTF_CHOW || id == NTF_KONG_EXPOSED || id == NTF_KONG_FROM_HAND ||
         id == NTF_KONG_ON_PUNG;
}

}  // namespace

std::span<const GameNoticeLength> GameNoticeTable() { return kNotices; }

// The result points into the static table, so it stays valid for the whole run and must not be
// freed. An unknown id gives null.
const GameNoticeLength* FindGameNotice(std::int32_t id) {
  for (const GameNoticeLength& n : kNotices)
    if (n.id == id) return &n;
  return nullptr;
}

// Brings a count from outside into 0 to limit, so it can size a loop or an array: with a limit of
// 32, -3 becomes 0, 13 stays 13 and 40 becomes 32.
int CutNoticeCount(std::int32_t count, int limit) {
  if (count < 0) return 0;
  return count > limit ? limit : static_cast<int>(count);
}

// The result 0 has two meanings, an unknown id or a notice without a fixed part such as the turn
// time-out, so callers that care must look the id up themselves.
std::size_t GameNoticeMinLength(std::int32_t id, const void* data, std::size_t length) {
  const GameNoticeLength* n = FindGameNotice(id);
  if (!n) return 0;
  // A round end stops here although it has a count word: its entries are not required, and
  // ParseRoundEnd takes those that came.
  if (n->countWord < 0 || !n->entriesRequired) return n->fixedBytes;
  // A deal naming 13 codes needs 12 + 4 * 13 = 64 bytes; one naming 40 is cut to 32 and needs 140.
  // If the notice is too short to hold the count, the count is 0 and the fixed 12 bytes are still
  // demanded.
  const int count = CutNoticeCount(CountWord(*n, data, length), n->maxCount);
  return n->fixedBytes + n->entryBytes * static_cast<std::size_t>(count);
}

bool CheckGameNoticeLength(std::int32_t id, const void* data, std::size_t length) {
  // Null data counts as zero bytes, whatever length says. Only a notice whose minimum is 0 passes
  // that way.
  const std::size_t have = data ? length : 0;
  const GameNoticeLength* n = FindGameNotice(id);
  if (!n) {
    ZfkLogWrite("game notice %d refused: not a game notice (%zu bytes)", static_cast<int>(id), have);
    return false;
  }
  const std::size_t need = GameNoticeMinLength(id, data, have);
  // Longer notices are accepted, and the parsers leave the extra bytes unread.
  if (have >= need) return true;
  ZfkLogWrite("game notice %d (%s) refused: %zu bytes, needs %zu", static_cast<int>(id), n->name, have, need);
  return false;
}

// Word positions here must match those in ParseMeldNotice. Words 0 to 2, 9 and 12 to 15 have no
// field and stay 0.
void MeldNoticeWords(const MeldNotice& notice, std::int32_t out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = 0;
  out[3] = notice.chair;
  out[4] = notice.fromChair;
  for (int i = 0; i < 4; ++i) out[5 + i] = notice.tiles[i];
  out[10] = notice.replacement;
  out[11] = notice.replacementWall;
}

// --- Parsers -----------------------------------------------------------------------------------

bool ParseRoundStart(const void* data, std::size_t length, RoundStartRecord* out) {
  if (!out || !CheckGameNoticeLength(NTF_ROUND_START, data, length)) return false;
  platform::ByteReader r(data, length);
  RoundStartRecord rec;
  // The reads follow the order of the words in the notice, and WriteRoundStart repeats the same
  // order; moving one line shifts each field after it.
  Words(r, rec.state, ROUND_START_STATE_WORDS);
  Words(r, rec.chairWords, NOTICE_CHAIRS);
  Words(r, rec.startList, NOTICE_CODE_LIST);
  for (auto& list : rec.flowers) Words(r, list, NOTICE_FLOWER_LIST);
  Words(r, rec.flowerCounts, NOTICE_CHAIRS);
  // One test is enough for all the reads above, since the record is still local at this point.
  if (r.Failed()) return false;
  *out = rec;
  return true;
}

bool ParseRoundEnd(const void* data, std::size_t length, RoundEndRecord* out) {
  if (!out || !CheckGameNoticeLength(NTF_ROUND_END, data, length)) return false;
  platform::ByteReader r(data, length);
  RoundEndRecord rec{};
  Words(r, rec.head, ROUND_END_HEAD_WORDS);
  if (r.Failed()) return false;
  // The count comes from the server: at most the four entries there is room for, and no more
  // than the notice holds.
  const std::int32_t named = rec.head[RE_RESULT_COUNT];
  // Integer division counts whole entries, so a partly received last entry is dropped.
  const std::size_t present = r.Remaining() / ROUND_END_ENTRY_BYTES;
  int n = CutNoticeCount(named, ROUND_END_ENTRIES);
  // Second limit: if 6 entries are named and 3 are present, the count is first cut to 4 and then
  // to 3.
  if (static_cast<std::size_t>(n) > present) n = static_cast<int>(present);
  if (n != named)
    ZfkLogWrite("game notice %d names %d result entries, %d taken", static_cast<int>(NTF_ROUND_END),
                static_cast<int>(named), n);
  // The count word in the head is replaced as well, so that the head and resultCount agree for
  // whoever reads either one.
  rec.head[RE_RESULT_COUNT] = n;
  rec.resultCount = n;
  for (int i = 0; i < n; ++i) r.Bytes(rec.results[i], ROUND_END_ENTRY_BYTES);
  if (r.Failed()) return false;
  *out = rec;
  return true;
}

bool ParseDealHand(const void* data, std::size_t length, DealHandNotice* out) {
  std::int32_t w[3 + NOTICE_CODE_LIST];
  // Only the three leading words are read here. The length check behind this call has already
  // allowed for the codes, using the same cut count as below.
  if (!out || !ReadWords(NTF_DEAL_HAND, data, length, w, 3)) return false;
  DealHandNotice rec;
  rec.chair = w[1];
  // The hand list holds 32 codes; the table made sure the ones taken are there.
  rec.count = CutNoticeCount(w[2], NOTICE_CODE_LIST);
  if (rec.count != w[2])
    ZfkLogWrite("game notice %d names %d codes, %d taken", static_cast<int>(NTF_DEAL_HAND),
                static_cast<int>(w[2]), static_cast<int>(rec.count));
  // A second reader starts over and skips the three words already taken, to stand at the first
  // code.
  platform::ByteReader r(data, length);
  r.Skip(12);
  // Slots past the count are set to -1 without touching the reader. With 13 codes, slots 0 to 12
  // are read and the rest get -1.
  for (int i = 0; i < NOTICE_CODE_LIST; ++i) rec.codes[i] = i < rec.count ? r.I32() : -1;
  if (r.Failed()) return false;
  *out = rec;
  return true;
}

bool ParseTileDrawn(const void* data, std::size_t length, TileDrawnNotice* out) {
  std::int32_t w[TILE_DRAWN_BYTES / 4];
  if (!out || !ReadWords(NTF_DRAW, data, length, w, std::size(w))) return false;
  *out = {w[0], w[1], w[2]};
  return true;
}

bool ParseDiscardNotice(const void* data, std::size_t length, DiscardNotice* out) {
  // The whole fixed part is read, though only words 1, 6 to 9 and 21 are kept.
  std::int32_t w[DISCARD_NOTICE_BYTES / 4];
  if (!out || !ReadWords(NTF_DISCARD, data, length, w, std::size(w))) return false;
  *out = {w[1], {w[6], w[7], w[8], w[9]}, w[21]};
  return true;
}

bool ParseFlowerNotice(const void* data, std::size_t length, FlowerNotice* out) {
  std::int32_t w[FLOWER_NOTICE_BYTES / 4];
  if (!out || !ReadWords(NTF_FLOWER, data, length, w, std::size(w))) return false;
  *out = {w[3], w[4], w[5], w[6]};
  return true;
}

bool ParseMeldNotice(std::int32_t id, const void* data, std::size_t length, MeldNotice* out) {
  // The table knows other ids too, so the length check alone would let a notice of another layout
  // through to the meld positions.
  if (!IsMeldNotice(id)) {
    ZfkLogWrite("game notice %d refused: not a meld", static_cast<int>(id));
    return false;
  }
  std::int32_t w[MELD_NOTICE_BYTES / 4];
  if (!out || !ReadWords(id, data, length, w, std::size(w))) return false;
  *out = {w[3], w[4], {w[5], w[6], w[7], w[8]}, w[10], w[11]};
  return true;
}

bool ParseActionNotice(std::int32_t id, const void* data, std::size_t length, ActionNotice* out) {
  // Same guard as for melds: both announcements carry the chair in word 3, which other notices
  // need not do.
  if (id != NTF_PUNG_ANNOUNCE && id != NTF_CHOW_ANNOUNCE) {
    ZfkLogWrite("game notice %d refused: not an announcement", static_cast<int>(id));
    return false;
  }
  std::int32_t w[ACTION_NOTICE_BYTES / 4];
  if (!out || !ReadWords(id, data, length, w, std::size(w))) return false;
  *out = {w[3]};
  return true;
}

bool ParseWinChance(const void* data, std::size_t length, WinChanceNotice* out) {
  // All eight words from 0 to 7 are used here; unlike several other notices, this one has no
  // unused words in front.
  std::int32_t w[WIN_CHANCE_BYTES / 4];
  if (!out || !ReadWords(NTF_WIN_CHANCE, data, length, w, std::size(w))) return false;
  *out = {w[0], w[1], w[2], w[3], {w[4], w[5], w[6], w[7]}};
  return true;
}

bool ParseLookOnPermission(const void* data, std::size_t length, LookOnPermissionNotice* out) {
  std::int32_t w[LOOKON_PERMISSION_BYTES / 4];
  if (!out || !ReadWords(NTF_LOOKON_PERMISSION, data, length, w, std::size(w))) return false;
  *out = {w[3], w[4], w[5]};
  return true;
}

bool ParsePlayerState(const void* data, std::size_t length, PlayerStateNotice* out) {
  std::int32_t w[PLAYER_STATE_BYTES / 4];
  // Words 5 and 6 are skipped: the payer is in word 7, and WritePlayerState leaves the same gap.
  if (!out || !ReadWords(NTF_PLAYER_STATE, data, length, w, std::size(w))) return false;
  *out = {w[3], w[4], w[7]};
  return true;
}

// --- Writers -----------------------------------------------------------------------------------

std::size_t WriteRoundStart(const RoundStartRecord& rec, void* out, std::size_t capacity) {
  // The size is tested up front, so a short buffer is refused before the first word is written.
  if (!out || capacity < ROUND_START_BYTES) return 0;
  platform::ByteWriter w(out, capacity);
  Words(w, rec.state, ROUND_START_STATE_WORDS);
  Words(w, rec.chairWords, NOTICE_CHAIRS);
  Words(w, rec.startList, NOTICE_CODE_LIST);
  for (const auto& list : rec.flowers) Words(w, list, NOTICE_FLOWER_LIST);
  Words(w, rec.flowerCounts, NOTICE_CHAIRS);
  return w.Ok() ? ROUND_START_BYTES : 0;
}

std::size_t WriteRoundEnd(const RoundEndRecord& rec, void* out, std::size_t capacity) {
  // The size, the count word and the entry loop all use this cut count, so they cannot disagree
  // even if the record's own count is out of range.
  const int n = CutNoticeCount(rec.resultCount, ROUND_END_ENTRIES);
  const std::size_t bytes = ROUND_END_HEAD_BYTES + ROUND_END_ENTRY_BYTES * static_cast<std::size_t>(n);
  if (!out || capacity < bytes) return 0;
  platform::ByteWriter w(out, capacity);
  // The head's stored count is ignored in favour of n, which comes from resultCount.
  for (int i = 0; i < ROUND_END_HEAD_WORDS; ++i) w.I32(i == RE_RESULT_COUNT ? n : rec.head[i]);
  for (int i = 0; i < n; ++i) w.Bytes(rec.results[i], ROUND_END_ENTRY_BYTES);
  return w.Ok() ? bytes : 0;
}

std::size_t WriteDealHand(const DealHandNotice& rec, void* out, std::size_t capacity) {
  const int n = CutNoticeCount(rec.count, NOTICE_CODE_LIST);
  // Words not listed start as 0. With 13 codes, 16 words or 64 bytes go out, exactly the minimum
  // the length check asks for on the way back in.
  std::int32_t w[3 + NOTICE_CODE_LIST] = {0, rec.chair, n};
  for (int i = 0; i < n; ++i) w[3 + i] = rec.codes[i];
  return WriteWords(w, 3 + static_cast<std::size_t>(n), out, capacity);
}

std::size_t WriteTileDrawn(const TileDrawnNotice& rec, void* out, std::size_t capacity) {
  const std::int32_t w[] = {rec.chair, rec.tile, rec.wallIndex};
  return WriteWords(w, std::size(w), out, capacity);
}

std::size_t WriteDiscardNotice(const DiscardNotice& rec, void* out, std::size_t capacity) {
  // Zeroed first, because most of these words have no field in the record and would otherwise send
  // stack contents.
  std::int32_t w[DISCARD_NOTICE_BYTES / 4] = {};
  w[1] = rec.chair;
  for (int c = 0; c < NOTICE_CHAIRS; ++c) w[6 + c] = rec.claimFlags[c];
  w[21] = rec.tile;
  return WriteWords(w, std::size(w), out, capacity);
}

std::size_t WriteFlowerNotice(const FlowerNotice& rec, void* out, std::size_t capacity) {
  const std::int32_t w[] = {0, 0, 0, rec.chair, rec.flower, rec.replacement, rec.replacementWall};
  return WriteWords(w, std::size(w), out, capacity);
}

std::size_t WriteMeldNotice(const MeldNotice& rec, void* out, std::size_t capacity) {
  std::int32_t w[16];
  MeldNoticeWords(rec, w);
  // The array holds the full 16 words that MeldNoticeWords fills, but only the notice's own length
  // is sent.
  return WriteWords(w, MELD_NOTICE_BYTES / 4, out, capacity);
}

std::size_t WriteActionNotice(const ActionNotice& rec, void* out, std::size_t capacity) {
  const std::int32_t w[] = {0, 0, 0, rec.chair};
  return WriteWords(w, std::size(w), out, capacity);
}

std::size_t WriteWinChance(const WinChanceNotice& rec, void* out, std::size_t capacity) {
  const std::int32_t w[] = {rec.kongChair,     rec.ownerChair,    rec.tile,          rec.kongForm,
                            rec.claimFlags[0], rec.claimFlags[1], rec.claimFlags[2], rec.claimFlags[3]};
  return WriteWords(w, std::size(w), out, capacity);
}

std::size_t WriteLookOnPermission(const LookOnPermissionNotice& rec, void* out, std::size_t capacity) {
  const std::int32_t w[] = {0, 0, 0, rec.chair, rec.lookOnUser, rec.permission};
  return WriteWords(w, std::size(w), out, capacity);
}

std::size_t WritePlayerState(const PlayerStateNotice& rec, void* out, std::size_t capacity) {
  // The zeros hold places: three in front and two before the payer keep chair at word 3 and payer
  // at word 7, where the parser looks.
  const std::int32_t w[] = {0, 0, 0, rec.chair, rec.kind, 0, 0, rec.payer};
  return WriteWords(w, std::size(w), out, capacity);
}
