// Garbled game notices, for a client that must survive any server: ids from the game's notice
// table, each record at least as long as its notice must be (so it reaches the handlers), its
// words from a seeded generator that favours the values handlers trip on: chairs outside the
// table, tile codes of no kind, -1, counts past their lists, wall indexes past the wall. The same
// seed gives the same notices on every run and every machine.
#pragma once

#include <cstdint>
#include <vector>

struct GarbledNotice {
  std::int32_t id = 0;
  std::vector<std::uint8_t> data;
};

// count notices (at least 2): a round start first and a round end last, so a client that took
// them is between rounds again, and garbled notices of every kind between them.
std::vector<GarbledNotice> GarbleNotices(std::uint32_t seed, int count);
