#include "tools/notice_garbler.h"

#include <algorithm>

#include "net/base/game_notices.h"

namespace {

// splitmix64: fixed arithmetic, so a seed means the same notices everywhere.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t Next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

  // A word as a broken server might send it.
  std::int32_t Word() {
    switch (Below(9)) {
      case 0:
        return Below(4);  // a chair of the table
      case 1:
        return Below(136);  // a tile of the game
      case 2:
        return -1;
      case 3:
        return Below(16) - 6;  // small, negative ones among them
      case 4:
        return 136 + Below(80);  // past the game's tiles: flowers, no tile at all, the back
      case 5:
        return 200;
      case 6:
        return static_cast<std::int32_t>(Next() << 16 ^ Next());
      case 7:
        return Below(4) + 4;  // a chair past the table
      default:
        return Below(200);  // an index or a count
    }
  }

 private:
  std::uint64_t m_state;
};

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t word, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int b = 0; b < 4; ++b)
    bytes[4 * word + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
}

GarbledNotice Garble(Generator& g, std::int32_t id) {
  GarbledNotice n;
  n.id = id;
  // Words enough for the notice's fixed part and a few more; a count word may ask for more, which
  // the length then grows to.
  std::size_t words = GameNoticeMinLength(id, nullptr, 0) / 4 + static_cast<std::size_t>(g.Below(4));
  n.data.assign(4 * words, 0);
  for (std::size_t w = 0; w < words; ++w) PutWord(n.data, w, g.Word());
  for (;;) {
    const std::size_t least = GameNoticeMinLength(id, n.data.data(), n.data.size());
    if (n.data.size() >= least) break;
    const std::size_t from = n.data.size() / 4;
    n.data.resize((least + 3) / 4 * 4, 0);
    for (std::size_t w = from; w < n.data.size() / 4; ++w) PutWord(n.data, w, g.Word());
  }
  return n;
}

}  // namespace

std::vector<GarbledNotice> GarbleNotices(std::uint32_t seed, int count) {
  Generator g(seed);
  std::vector<GarbledNotice> out;
  const int n = std::max(count, 2);
  out.push_back(Garble(g, NTF_ROUND_START));
  const std::span<const GameNoticeLength> table = GameNoticeTable();
  for (int i = 1; i + 1 < n; ++i)
    out.push_back(Garble(g, table[static_cast<std::size_t>(g.Below(static_cast<int>(table.size())))].id));
  out.push_back(Garble(g, NTF_ROUND_END));
  return out;
}
