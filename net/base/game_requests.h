// The game request records the client sends to the game server and the table rules read: the
// 16-byte request head and the claim, win, pass, flower, draw and discard records. On the wire every record
// is a run of signed 32-bit little-endian words (word n at byte 4n). In memory the records are plain structs
// whose sizes are those of the wire; bytes are turned into a record only through the parse helpers below,
// which check the length and decode word by word, and back through the write helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/base/byte_reader.h"

// {user id, room id, table number, chair number}: the first four words of every game request.
struct GameReqHead {
  std::int32_t userId = 0;
  std::int32_t roomId = 0;
  std::int32_t tableId = 0;
  std::int32_t chairId = 0;  // the acting chair
};
static_assert(sizeof(GameReqHead) == 16);

// Pung, chow and kong claims and declarations (64 bytes).
struct ClaimRequestRecord {
  GameReqHead head;
  std::int32_t fromChair = -1;                    // word 4: owner of the claimed tile (discarder)
  std::int32_t tile = -1;                         // word 5: the tile claimed or declared
  std::int32_t handTiles[3] = {-1, -1, -1};       // words 6-8: the own tiles of the meld
  std::int32_t kind = 0;                          // word 9: the form of a kong claim (1 discard, 2 added)
  std::int32_t reserved[6] = {0, 0, 0, 0, 0, 0};  // words 10-15
};
static_assert(sizeof(ClaimRequestRecord) == 64);

// The win request (48 bytes).
struct WinRequestRecord {
  GameReqHead head;
  std::int32_t fromChair = -1;  // word 4: owner of the winning tile (the own chair when self-drawn)
  std::int32_t tile = -1;       // word 5: the winning tile
  std::int32_t situation = 0;   // word 6: 1 on a discard, 2 self-drawn, 4 robbing a kong
  std::int32_t kongForm = 0;    // word 7: with 4, 1 = kong made on a discard, 2 = added kong
  std::int32_t reserved[4] = {0, 0, 0, 0};  // words 8-11
};
static_assert(sizeof(WinRequestRecord) == 48);

// The flower declaration (44 bytes).
struct FlowerRequestRecord {
  GameReqHead head;
  std::int32_t tile = -1;                         // word 4: the flower tile
  std::int32_t reserved[6] = {0, 0, 0, 0, 0, 0};  // words 5-10
};
static_assert(sizeof(FlowerRequestRecord) == 44);

// The pass (40 bytes): the claim given up.
struct PassRequestRecord {
  GameReqHead head;
  std::int32_t fromChair = -1;              // word 4: owner of the offered tile
  std::int32_t tile = -1;                   // word 5: the offered tile
  std::int32_t reserved[4] = {0, 0, 0, 0};  // words 6-9
};
static_assert(sizeof(PassRequestRecord) == 40);

// The draw (96 bytes): the head names the seat that draws, words 5-7 the client that sends, so a
// seat whose player left can be played by another client.
struct DrawRequestRecord {
  GameReqHead head;
  std::int32_t zero = 0;           // word 4
  std::int32_t ownTable = 0;       // word 5
  std::int32_t ownChair = 0;       // word 6
  std::int32_t ownUser = 0;        // word 7
  std::int32_t reserved[16] = {};  // words 8-23
};
static_assert(sizeof(DrawRequestRecord) == 96);

// The discard request: a 360-byte buffer of which 104 + 4 x count bytes are sent.
inline constexpr int DISCARD_MAX_TILES = 64;
inline constexpr std::size_t DISCARD_MACHINE_ID_BYTES = 48;
struct DiscardRequestRecord {
  GameReqHead head;
  std::int32_t automatic = 0;                     // word 4: 1 for the automatic discard
  std::int32_t ownTable = 0;                      // word 5
  std::int32_t ownChair = 0;                      // word 6
  std::int32_t ownUser = 0;                       // word 7
  char machineId[DISCARD_MACHINE_ID_BYTES] = {};  // bytes 32-79, zero-terminated
  std::int32_t ownDiscard = 0;                    // word 20: 1 for the own discards
  std::int32_t reserved[4] = {0, 0, 0, 0};        // words 21-24
  std::int32_t count = 0;                         // word 25: tile codes that follow
  std::int32_t tiles[DISCARD_MAX_TILES] = {};     // words 26-89
};
static_assert(sizeof(DiscardRequestRecord) == 360);

inline constexpr std::size_t GAME_REQ_HEAD_BYTES = sizeof(GameReqHead);
inline constexpr std::size_t CLAIM_REQUEST_BYTES = sizeof(ClaimRequestRecord);
inline constexpr std::size_t WIN_REQUEST_BYTES = sizeof(WinRequestRecord);
inline constexpr std::size_t FLOWER_REQUEST_BYTES = sizeof(FlowerRequestRecord);
inline constexpr std::size_t PASS_REQUEST_BYTES = sizeof(PassRequestRecord);
inline constexpr std::size_t DRAW_REQUEST_BYTES = sizeof(DrawRequestRecord);
inline constexpr std::size_t DISCARD_REQUEST_BYTES = sizeof(DiscardRequestRecord);
inline constexpr std::size_t DISCARD_REQUEST_HEAD_BYTES = 104;  // everything before the tile codes

namespace game_requests_detail {

// Words and the request head through the bounded reader and writer: a record is read whole and
// checked once at its end.
inline void Words(platform::ByteReader& r, std::int32_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = r.I32();
}
inline GameReqHead Head(platform::ByteReader& r) {
  GameReqHead h;
  h.userId = r.I32();
  h.roomId = r.I32();
  h.tableId = r.I32();
  h.chairId = r.I32();
  return h;
}
inline void Words(platform::ByteWriter& w, const std::int32_t* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) w.I32(values[i]);
}
inline void Head(platform::ByteWriter& w, const GameReqHead& h) {
  w.I32(h.userId);
  w.I32(h.roomId);
  w.I32(h.tableId);
  w.I32(h.chairId);
}

}  // namespace game_requests_detail

// Parsers: false (and *out untouched) when data is null or shorter than the record; bytes beyond
// the record are not read. Each reads the record whole through the bounded reader and checks once.
inline bool ParseGameReqHead(const void* data, std::size_t length, GameReqHead* out) {
  if (!out) return false;
  platform::ByteReader r(data, length);
  const GameReqHead head = game_requests_detail::Head(r);
  if (r.Failed()) return false;
  *out = head;
  return true;
}

inline bool ParseClaimRequest(const void* data, std::size_t length, ClaimRequestRecord* out) {
  if (!out) return false;
  platform::ByteReader r(data, length);
  ClaimRequestRecord rec;
  rec.head = game_requests_detail::Head(r);
  rec.fromChair = r.I32();
  rec.tile = r.I32();
  game_requests_detail::Words(r, rec.handTiles, 3);
  rec.kind = r.I32();
  game_requests_detail::Words(r, rec.reserved, 6);
  if (r.Failed()) return false;
  *out = rec;
  return true;
}

inline bool ParseWinRequest(const void* data, std::size_t length, WinRequestRecord* out) {
  if (!out) return false;
  platform::ByteReader r(data, length);
  WinRequestRecord rec;
  rec.head = game_requests_detail::Head(r);
  rec.fromChair = r.I32();
  rec.tile = r.I32();
  rec.situation = r.I32();
  rec.kongForm = r.I32();
  game_requests_detail::Words(r, rec.reserved, 4);
  if (r.Failed()) return false;
  *out = rec;
  return true;
}

inline bool ParseFlowerRequest(const void* data, std::size_t length, FlowerRequestRecord* out) {
  if (!out) return false;
  platform::ByteReader r(data, length);
  FlowerRequestRecord rec;
  rec.head = game_requests_detail::Head(r);
  rec.tile = r.I32();
  game_requests_detail::Words(r, rec.reserved, 6);
  if (r.Failed()) return false;
  *out = rec;
  return true;
}

inline bool ParsePassRequest(const void* data, std::size_t length, PassRequestRecord* out) {
  if (!out) return false;
  platform::ByteReader r(data, length);
  PassRequestRecord rec;
  rec.head = game_requests_detail::Head(r);
  rec.fromChair = r.I32();
  rec.tile = r.I32();
  game_requests_detail::Words(r, rec.reserved, 4);
  if (r.Failed()) return false;
  *out = rec;
  return true;
}

inline bool ParseDrawRequest(const void* data, std::size_t length, DrawRequestRecord* out) {
  if (!out) return false;
  platform::ByteReader r(data, length);
  DrawRequestRecord rec;
  rec.head = game_requests_detail::Head(r);
  rec.zero = r.I32();
  rec.ownTable = r.I32();
  rec.ownChair = r.I32();
  rec.ownUser = r.I32();
  game_requests_detail::Words(r, rec.reserved, 16);
  if (r.Failed()) return false;
  *out = rec;
  return true;
}

// The bytes a discard record sends: 104 + 4 x count, or 0 when the count is outside 0-64.
inline std::size_t DiscardRequestLength(std::int32_t count) {
  if (count < 0 || count > DISCARD_MAX_TILES) return 0;
  return DISCARD_REQUEST_HEAD_BYTES + 4 * static_cast<std::size_t>(count);
}

// A discard of any length from 104 bytes: the count must lie in 0-64 and its tile codes must be
// present; the unsent tile places are -1.
inline bool ParseDiscardRequest(const void* data, std::size_t length, DiscardRequestRecord* out) {
  if (!out) return false;
  platform::ByteReader r(data, length);
  DiscardRequestRecord rec;
  rec.head = game_requests_detail::Head(r);
  rec.automatic = r.I32();
  rec.ownTable = r.I32();
  rec.ownChair = r.I32();
  rec.ownUser = r.I32();
  r.Bytes(rec.machineId, DISCARD_MACHINE_ID_BYTES);
  rec.machineId[DISCARD_MACHINE_ID_BYTES - 1] = '\0';
  rec.ownDiscard = r.I32();
  game_requests_detail::Words(r, rec.reserved, 4);
  rec.count = r.I32();
  if (r.Failed() || DiscardRequestLength(rec.count) == 0) return false;
  for (std::int32_t& t : rec.tiles) t = -1;
  game_requests_detail::Words(r, rec.tiles, static_cast<std::size_t>(rec.count));
  if (r.Failed()) return false;
  *out = rec;
  return true;
}

// Writers: the bytes written, or 0 (nothing written) when out is null or smaller than the record.
inline std::size_t WriteGameReqHead(const GameReqHead& head, void* out, std::size_t capacity) {
  if (!out || capacity < GAME_REQ_HEAD_BYTES) return 0;
  platform::ByteWriter w(out, capacity);
  game_requests_detail::Head(w, head);
  return w.Ok() ? GAME_REQ_HEAD_BYTES : 0;
}

inline std::size_t WriteClaimRequest(const ClaimRequestRecord& rec, void* out, std::size_t capacity) {
  if (!out || capacity < CLAIM_REQUEST_BYTES) return 0;
  platform::ByteWriter w(out, capacity);
  game_requests_detail::Head(w, rec.head);
  w.I32(rec.fromChair);
  w.I32(rec.tile);
  game_requests_detail::Words(w, rec.handTiles, 3);
  w.I32(rec.kind);
  game_requests_detail::Words(w, rec.reserved, 6);
  return w.Ok() ? CLAIM_REQUEST_BYTES : 0;
}

inline std::size_t WriteWinRequest(const WinRequestRecord& rec, void* out, std::size_t capacity) {
  if (!out || capacity < WIN_REQUEST_BYTES) return 0;
  platform::ByteWriter w(out, capacity);
  game_requests_detail::Head(w, rec.head);
  w.I32(rec.fromChair);
  w.I32(rec.tile);
  w.I32(rec.situation);
  w.I32(rec.kongForm);
  game_requests_detail::Words(w, rec.reserved, 4);
  return w.Ok() ? WIN_REQUEST_BYTES : 0;
}

inline std::size_t WriteFlowerRequest(const FlowerRequestRecord& rec, void* out, std::size_t capacity) {
  if (!out || capacity < FLOWER_REQUEST_BYTES) return 0;
  platform::ByteWriter w(out, capacity);
  game_requests_detail::Head(w, rec.head);
  w.I32(rec.tile);
  game_requests_detail::Words(w, rec.reserved, 6);
  return w.Ok() ? FLOWER_REQUEST_BYTES : 0;
}

inline std::size_t WritePassRequest(const PassRequestRecord& rec, void* out, std::size_t capacity) {
  if (!out || capacity < PASS_REQUEST_BYTES) return 0;
  platform::ByteWriter w(out, capacity);
  game_requests_detail::Head(w, rec.head);
  w.I32(rec.fromChair);
  w.I32(rec.tile);
  game_requests_detail::Words(w, rec.reserved, 4);
  return w.Ok() ? PASS_REQUEST_BYTES : 0;
}

inline std::size_t WriteDrawRequest(const DrawRequestRecord& rec, void* out, std::size_t capacity) {
  if (!out || capacity < DRAW_REQUEST_BYTES) return 0;
  platform::ByteWriter w(out, capacity);
  game_requests_detail::Head(w, rec.head);
  w.I32(rec.zero);
  w.I32(rec.ownTable);
  w.I32(rec.ownChair);
  w.I32(rec.ownUser);
  game_requests_detail::Words(w, rec.reserved, 16);
  return w.Ok() ? DRAW_REQUEST_BYTES : 0;
}

// Writes the sent part of a discard (104 + 4 x count bytes); 0 for a count outside 0-64.
inline std::size_t WriteDiscardRequest(const DiscardRequestRecord& rec, void* out, std::size_t capacity) {
  const std::size_t length = DiscardRequestLength(rec.count);
  if (!out || length == 0 || capacity < length) return 0;
  platform::ByteWriter w(out, capacity);
  game_requests_detail::Head(w, rec.head);
  w.I32(rec.automatic);
  w.I32(rec.ownTable);
  w.I32(rec.ownChair);
  w.I32(rec.ownUser);
  w.Bytes(rec.machineId, DISCARD_MACHINE_ID_BYTES);
  w.I32(rec.ownDiscard);
  game_requests_detail::Words(w, rec.reserved, 4);
  w.I32(rec.count);
  game_requests_detail::Words(w, rec.tiles, static_cast<std::size_t>(rec.count));
  return w.Ok() ? length : 0;
}
