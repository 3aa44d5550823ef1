/*
 * Keeps the latest round data in fixed word blocks and answers queries from them. Each store call
 * parses a server record into a local copy first and touches the members only when that succeeds.
 * The getters read the blocks by word offset, so they give zeros until a record or a caller
 * holding a block pointer fills them.
 */
#include "client/game_options.h"

#include <cstdio>
#include <cstring>

#include "net/base/game_notices.h"
#include "net/base/zfk_util.h"

namespace {

constexpr int kStartListWord = 1217;
constexpr int kChairStartWord = 1213;
constexpr int kExitRequestWord = 1249;
constexpr int kWinnerMarkWord = 165;
constexpr int kEndHandWord = 212;

// The number of values of a list of 32 before its first -1.
int ListLength(const std::int32_t* list) {
  int n = 0;
  while (n < MJ_CODE_LIST_WORDS && list[n] != -1) ++n;
  // The bound is tested before the read, so a full list without -1 gives 32 and nothing past it is
  // read. A list starting 5, 9, -1 gives 2.
  return n;
}

}  // namespace

CQuboGameOptions::CQuboGameOptions() {
  std::memset(m_start, 0, sizeof m_start);
  std::memset(m_end, 0, sizeof m_end);
  std::memset(m_results, 0, sizeof m_results);
}

std::int32_t* CQuboGameOptions::StoreRoundStart(const void* record, std::size_t bytes) {
  // The parser refuses a record shorter than the 233 words taken below.
  RoundStartRecord rec;
  if (!ParseRoundStart(record, bytes, &rec)) return nullptr;
  std::memcpy(m_start, rec.state, sizeof rec.state);
  std::memcpy(m_start + 1057, rec.flowers, sizeof rec.flowers);
  std::memcpy(m_start + 1201, rec.flowerCounts, sizeof rec.flowerCounts);
  std::memcpy(m_start + kChairStartWord, rec.chairWords, sizeof rec.chairWords);
  // Words outside the copied ranges keep their values; the exit request counts, from word 1249,
  // start right after this list and survive.
  std::memcpy(m_start + kStartListWord, rec.startList, sizeof rec.startList);
  return m_start + 1201;
}

int CQuboGameOptions::StoreRoundEnd(const void* record, std::size_t bytes) {
  // The parser cuts the result count to 0..4 and to the entries the record holds.
  RoundEndRecord rec;
  if (!ParseRoundEnd(record, bytes, &rec)) return 0;
  std::memcpy(m_end, rec.head, sizeof m_end);
  // Clearing comes first: after a round with three entries, a round with one would otherwise leave
  // entries 1 and 2 from the old round.
  std::memset(m_results, 0, sizeof m_results);
  std::memcpy(m_results, rec.results, static_cast<std::size_t>(rec.resultCount) * MJ_RESULT_ENTRY_BYTES);
  return rec.resultCount;
}

int CQuboGameOptions::GetStartList(std::int32_t* out) {
  if (out) std::memcpy(out, m_start + kStartListWord, MJ_CODE_LIST_WORDS * 4);
  return ListLength(m_start + kStartListWord);
}

int CQuboGameOptions::GetRoundEndHand(int i, std::int32_t* out) {
  if (i < 0 || i > 3) return 0;
  // The four hands lie back to back, so chair 2 starts at word 212 + 32 * 2 = 276.
  const std::int32_t* list = m_end + kEndHandWord + MJ_CODE_LIST_WORDS * i;
  if (out) std::memcpy(out, list, MJ_CODE_LIST_WORDS * 4);
  return ListLength(list);
}

int CQuboGameOptions::GetChairStartWord(int i) { return i >= 0 && i <= 3 ? m_start[kChairStartWord + i] : 0; }

std::string CQuboGameOptions::GetRoundResultText(const char* const names[4]) {
  char line[512];
  if (IsDrawnRound()) {
    std::snprintf(line, sizeof line, "【第%d局】流局。<>\r\n", GetRoundNumber());
    return line;
  }
  std::string winners;
  for (int i = 0; i < 4; ++i)
    if (m_end[kWinnerMarkWord + i] > 0) {
      if (!winners.empty()) winners += ",";
      // A null array or a null name adds empty text, so callers may pass either.
      winners += ChatMarkupText(names && names[i] ? names[i] : "");
    }
  std::snprintf(line, sizeof line, "【第%d局】胡：<c=255>%s <>\r\n", GetRoundNumber(), winners.c_str());
  return line;
}

const std::uint8_t* CQuboGameOptions::GetResultEntry(int i) const {
  return i >= 0 && i < MJ_RESULT_ENTRIES ? m_results[i] : nullptr;
}

int CQuboGameOptions::GetExitRequests(int chair) const {
  return chair >= 0 && chair <= 3 ? m_start[kExitRequestWord + chair] : 0;
}

void CQuboGameOptions::AddExitRequest(int chair) {
  // The count lives in the start block itself, so whoever overwrites that part of the block
  // through GetStartBlock also replaces the count.
  if (chair >= 0 && chair <= 3) ++m_start[kExitRequestWord + chair];
}
