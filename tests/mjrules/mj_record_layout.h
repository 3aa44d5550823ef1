// Word positions of the Mahjong rule table's records, written down from their layouts (not taken
// from the code under test), for the record reader.
#pragma once

namespace mjtest::mjlayout {

// The table-state record (10716 bytes): this layer's words follow the deal table's 5764 bytes.
inline constexpr int STATE_BYTES = 10716;
inline constexpr int STATE_OWN = 5764 / 4;  // ClaimTimeoutSecs
inline constexpr int STATE_AUX = STATE_OWN + 1;
inline constexpr int STATE_PATTERNS = STATE_OWN + 2;
inline constexpr int STATE_PATTERNS2 = STATE_OWN + 3;
inline constexpr int STATE_MARKED = STATE_OWN + 6;
inline constexpr int STATE_BANKER_RUN = STATE_OWN + 7;
inline constexpr int STATE_SECOND_WILD = STATE_OWN + 8;
inline constexpr int STATE_HEAD_DRAWN = STATE_OWN + 9;
inline constexpr int STATE_TAIL_DRAWN = STATE_OWN + 10;
inline constexpr int STATE_HEAD_POSITION = STATE_OWN + 11;
inline constexpr int STATE_CLAIM_OPTIONS = STATE_OWN + 12;
inline constexpr int STATE_CLAIM_FLAGS = STATE_OWN + 16;
inline constexpr int STATE_KONG_TILE = STATE_OWN + 20;
inline constexpr int STATE_WILD_DISCARDS = STATE_OWN + 23;
inline constexpr int STATE_WILD_CHAIR = STATE_OWN + 27;
inline constexpr int STATE_REPLACEMENT_RUN = STATE_OWN + 29;
inline constexpr int STATE_PUNGS_TAKEN = STATE_OWN + 30;
inline constexpr int STATE_CHOWS_TAKEN = STATE_OWN + 46;
inline constexpr int STATE_KONGS_TAKEN = STATE_OWN + 62;
inline constexpr int STATE_MELDS = STATE_OWN + 78;
// Inside the meld block: per meld list 4 x 6 entries of 7 words, then 4 counts.
inline constexpr int MELD_LIST_WORDS = 4 * 6 * 7 + 4;
inline constexpr int MELD_DISCARDS = 5 * MELD_LIST_WORDS;
inline constexpr int MELD_FLOWERS = MELD_DISCARDS + 4 * 36 + 4;
inline constexpr int MELD_BLOCK_WORDS = MELD_FLOWERS + 4 * 36 + 4;
inline constexpr int STATE_TAIL_ZEROS = STATE_MELDS + MELD_BLOCK_WORDS;  // four words left 0

// The result record (832 bytes): this layer's words follow the deal table's 580 bytes.
inline constexpr int RESULT_BYTES = 832;
inline constexpr int RESULT_OWN = 580 / 4;
inline constexpr int RESULT_EXPOSED_KONGS = RESULT_OWN;
inline constexpr int RESULT_CONCEALED_KONGS = RESULT_OWN + 4;
inline constexpr int RESULT_ADDED_KONGS = RESULT_OWN + 8;
inline constexpr int RESULT_FLOWERS = RESULT_OWN + 12;
inline constexpr int RESULT_WIN_SCORES = RESULT_OWN + 16;
inline constexpr int RESULT_WON = RESULT_OWN + 20;
inline constexpr int RESULT_WIN_FROM = RESULT_OWN + 24;
inline constexpr int RESULT_FIRST_WINNER = RESULT_OWN + 25;
inline constexpr int RESULT_WIN_TILE = RESULT_OWN + 26;
inline constexpr int RESULT_BANKER_RUN = RESULT_OWN + 27;
inline constexpr int RESULT_NEXT_BANKER = RESULT_OWN + 28;
inline constexpr int RESULT_PAYER = RESULT_OWN + 29;
inline constexpr int RESULT_WINNER_COUNT = RESULT_OWN + 30;

// The 41-word table summary.
inline constexpr int SUMMARY_WORDS = 41;
inline constexpr int SUM_GAMES = 8;
inline constexpr int SUM_BANKER = 11;
inline constexpr int SUM_BANKER_RUN = 12;
inline constexpr int SUM_CURRENT = 13;
inline constexpr int SUM_STATE = 14;
inline constexpr int SUM_WIN = 15;
inline constexpr int SUM_TURN_LIMIT = 18;
inline constexpr int SUM_PARAM18 = 19;
inline constexpr int SUM_PARAM17 = 20;
inline constexpr int SUM_DICE = 23;
inline constexpr int SUM_CHOW_ALLOWED = 28;
inline constexpr int SUM_WALL_POSITION = 32;
inline constexpr int SUM_WILD_POSITION = 33;
inline constexpr int SUM_WILD_TILE = 34;
inline constexpr int SUM_TILE_AT_WILD = 36;
inline constexpr int SUM_CLAIM_TIMEOUT = 39;
inline constexpr int SUM_LAST = 40;

}  // namespace mjtest::mjlayout
