// The message catalogue of the game server link: request ids, the notification ids the
// connection logs under, and the result codes. One header that the connection and the game use.
#pragma once

#include <cstdint>

#include "net/base/game_notices.h"

// Room requests.
inline constexpr std::int32_t REQ_ENTER_TABLE = 200110;
inline constexpr std::int32_t REQ_VERSION_CHECK = 201001;
inline constexpr std::int32_t REQ_KEEPALIVE = 201020;
inline constexpr std::int32_t REQ_SEAT_USER = 201120;
inline constexpr std::int32_t REQ_LEAVE_TABLE = 201130;
inline constexpr std::int32_t REQ_RESUME = 201140;
inline constexpr std::int32_t REQ_READY = 201160;
inline constexpr std::int32_t REQ_201180 = 201180;
inline constexpr std::int32_t REQ_CALL_USER = 201200;
inline constexpr std::int32_t REQ_CHAT = 201210;

// Requests above this id are game requests.
inline constexpr std::int32_t REQ_GAME_FIRST = 220001;

// Game requests.
inline constexpr std::int32_t REQ_ASK_LOOKON = 221050;
inline constexpr std::int32_t REQ_LOOKON_PERMIT = 221052;
inline constexpr std::int32_t REQ_DISCARD = 221080;
inline constexpr std::int32_t REQ_DRAW = 229000;
inline constexpr std::int32_t REQ_PASS = 229005;
inline constexpr std::int32_t REQ_CLAIM_PUNG = 229010;
inline constexpr std::int32_t REQ_CLAIM_KONG = 229015;
inline constexpr std::int32_t REQ_CLAIM_CHOW = 229020;
inline constexpr std::int32_t REQ_PUNG = 229025;
inline constexpr std::int32_t REQ_CHOW = 229030;
inline constexpr std::int32_t REQ_KONG_EXPOSED = 229045;
// The kong made of four tiles of the own hand (the game's REQ_KONG_FROM_HAND).
inline constexpr std::int32_t REQ_KONG_CONCEALED = 229047;
// The kong made by adding the fourth tile onto an exposed pung (the game's REQ_KONG_ON_PUNG).
inline constexpr std::int32_t REQ_KONG_ADDED = 229049;
inline constexpr std::int32_t REQ_FLOWER = 229060;
inline constexpr std::int32_t REQ_WIN = 229080;
inline constexpr std::int32_t REQ_CLOCK_EXPIRED = 229405;
inline constexpr std::int32_t REQ_PLAYER_STATE = 229500;
inline constexpr std::int32_t REQ_229505 = 229505;

// The notification ids (under which successful game requests are logged with the game too) are
// those of net/base/game_notices.h.

// Result codes.
inline constexpr std::int32_t RC_OK = 10;
inline constexpr std::int32_t RC_NOT_EXIST = 1000;
inline constexpr std::int32_t RC_EXISTS = 1001;
inline constexpr std::int32_t RC_FAILED = 1010;
inline constexpr std::int32_t RC_TIMEOUT = 1030;
inline constexpr std::int32_t RC_DISCONNECTED = 1031;
inline constexpr std::int32_t RC_UNSUPPORTED = 10000;
inline constexpr std::int32_t RC_SEND_FAILED = 10100;
inline constexpr std::int32_t RC_NO_TILE = 229101;
// The server holds a claim open until the other seats have answered.
inline constexpr std::int32_t RC_PENDING = 210050;
// The discard is not taken; the tile stays in the hand.
inline constexpr std::int32_t RC_DISCARD_REFUSED = 229450;
inline constexpr std::int32_t RC_ENTER_OK = 200500;
inline constexpr std::int32_t RC_AUTH_FAILED = 210008;
inline constexpr std::int32_t RC_LOOKON_NOT_READY = 210010;
inline constexpr std::int32_t RC_LOOKON_FULL = 210020;
inline constexpr std::int32_t RC_LEAVE_OK = 210030;
inline constexpr std::int32_t RC_ENTER_FAILED = 210060;
inline constexpr std::int32_t RC_ENTER_FAILED_2 = 210070;
