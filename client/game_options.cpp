#include "client/game_options.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kStartListWord = 1217;
constexpr int kChairStartWord = 1213;
constexpr int kExitRequestWord = 1249;
constexpr int kResultCountWord = 181;
constexpr int kWinnerMarkWord = 165;
constexpr int kEndHandWord = 212;

// Word i of a record of little-endian 32-bit words (the caller checked it is there).
std::int32_t RecordWord(const void* record, int i) {
  const auto* b = static_cast<const std::uint8_t*>(record) + static_cast<std::size_t>(i) * 4;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                   static_cast<std::uint32_t>(b[2]) << 16 |
                                   static_cast<std::uint32_t>(b[3]) << 24);
}

void CopyWords(std::int32_t* to, const void* record, int first, int count) {
  for (int i = 0; i < count; ++i) to[i] = RecordWord(record, first + i);
}

// The number of values of a list of 32 before its first -1.
int ListLength(const std::int32_t* list) {
  int n = 0;
  while (n < MJ_CODE_LIST_WORDS && list[n] != -1) ++n;
  return n;
}

}  // namespace

CQuboGameOptions::CQuboGameOptions() {
  std::memset(m_start, 0, sizeof m_start);
  std::memset(m_end, 0, sizeof m_end);
  std::memset(m_results, 0, sizeof m_results);
}

std::int32_t* CQuboGameOptions::StoreRoundStart(const void* record, std::size_t bytes) {
  // Every word taken below lies in 0..232: a shorter record would be read past its end.
  if (!record || bytes < static_cast<std::size_t>(kRoundStartWords) * 4) {
    std::fprintf(stderr, "game options: round-start record of %zu bytes refused (needs %d)\n", bytes,
                 kRoundStartWords * 4);
    return nullptr;
  }
  CopyWords(m_start, record, 0, 49);
  CopyWords(m_start + 1057, record, 85, 144);
  CopyWords(m_start + 1201, record, 229, 4);
  CopyWords(m_start + kChairStartWord, record, 49, 4);
  CopyWords(m_start + kStartListWord, record, 53, MJ_CODE_LIST_WORDS);
  return m_start + 1201;
}

int CQuboGameOptions::StoreRoundEnd(const void* record, std::size_t bytes) {
  const std::size_t fixed = static_cast<std::size_t>(MJ_END_BLOCK_WORDS) * 4;
  if (!record || bytes < fixed) {
    std::fprintf(stderr, "game options: round-end record of %zu bytes refused (needs %zu)\n", bytes, fixed);
    return 0;
  }
  CopyWords(m_end, record, 0, MJ_END_BLOCK_WORDS);
  // The count comes from the server: at most the four entries there is room for, and no more
  // than the record holds.
  const std::size_t present = (bytes - fixed) / MJ_RESULT_ENTRY_BYTES;
  int n = m_end[kResultCountWord];
  if (n < 0) n = 0;
  if (n > MJ_RESULT_ENTRIES) n = MJ_RESULT_ENTRIES;
  if (static_cast<std::size_t>(n) > present) n = static_cast<int>(present);
  if (n != m_end[kResultCountWord])
    std::fprintf(stderr, "game options: round end names %d result entries, %d kept\n",
                 m_end[kResultCountWord], n);
  m_end[kResultCountWord] = n;
  std::memset(m_results, 0, sizeof m_results);
  std::memcpy(m_results, static_cast<const std::uint8_t*>(record) + fixed,
              static_cast<std::size_t>(n) * MJ_RESULT_ENTRY_BYTES);
  return n;
}

int CQuboGameOptions::GetStartList(std::int32_t* out) {
  if (out) std::memcpy(out, m_start + kStartListWord, MJ_CODE_LIST_WORDS * 4);
  return ListLength(m_start + kStartListWord);
}

int CQuboGameOptions::GetRoundEndHand(int i, std::int32_t* out) {
  if (i < 0 || i > 3) return 0;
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
      winners += names && names[i] ? names[i] : "";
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
  if (chair >= 0 && chair <= 3) ++m_start[kExitRequestWord + chair];
}
