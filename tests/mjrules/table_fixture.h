// Small helpers for the table tests: users, a reader of record words by byte offset, and a clock.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "mjrules/game_table.h"

namespace mjtest {

inline std::unique_ptr<CTableUser> MakeUser(int id, int score = 0, int deposit = 0, int lookOn = 0) {
  auto u = std::make_unique<CTableUser>();
  u->userId = id;
  u->score = score;
  u->deposit = deposit;
  u->lookOn = lookOn;
  return u;
}

// Seats users 101, 102, ... on every chair.
inline void SeatAll(CGameTable& t, int score = 0, int deposit = 0) {
  for (int c = 0; c < t.ChairCount(); ++c) t.AddUser(MakeUser(101 + c, score, deposit), c);
}

// Reads a record the way its layout is written down: 32-bit words at byte offsets.
class RecordReader {
 public:
  explicit RecordReader(const std::vector<std::int32_t>& words) : m_words(words) {}
  std::int32_t At(int byteOffset) const { return m_words.at(static_cast<std::size_t>(byteOffset / 4)); }
  std::int32_t Word(int index) const { return m_words.at(static_cast<std::size_t>(index)); }
  std::vector<std::int32_t> Words(int index, int n) const {
    return std::vector<std::int32_t>(m_words.begin() + index, m_words.begin() + index + n);
  }
  std::string Text(int index, int bytes) const {
    const char* p = reinterpret_cast<const char*>(m_words.data() + index);
    return std::string(p, strnlen(p, static_cast<std::size_t>(bytes)));
  }

 private:
  const std::vector<std::int32_t>& m_words;
};

}  // namespace mjtest
