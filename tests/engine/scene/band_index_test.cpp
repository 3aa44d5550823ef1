#include "engine/scene/band_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::vector<std::size_t> Candidates(const BandIndex& index, const RECT& area) {
  std::vector<std::size_t> found;
  index.ForEachCandidate(area, [&](std::size_t i) { found.push_back(i); });
  return found;
}

// A small change far from most boxes names only the boxes of its bands, and boxes reaching past
// the screen or of no size are still found where they meet an area.
TEST(BandIndex, AnAreaNamesTheBoxesOfItsBandsAndThoseOfNoSize) {
  BandIndex index;
  index.Reset(1024, 768);
  index.Insert(0, RECT{10, 10, 42, 42});       // top left
  index.Insert(1, RECT{900, 700, 932, 732});   // bottom right
  index.Insert(2, RECT{-40, 300, 20, 340});    // past the left edge
  index.Insert(3, RECT{500, 500, 500, 560});   // no width: tested by its edges alone
  index.Insert(1, RECT{1000, -30, 1100, 10});  // past the top right corner; the others move up
  EXPECT_EQ(Candidates(index, RECT{0, 0, 30, 30}), (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(Candidates(index, RECT{910, 710, 920, 720}), (std::vector<std::size_t>{2, 4}));
  EXPECT_EQ(Candidates(index, RECT{-100, 310, -90, 320}), (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(Candidates(index, RECT{1050, -20, 1060, -10}), (std::vector<std::size_t>{1, 4}));
  index.Erase(0);
  index.Update(0, RECT{1000, -30, 1100, 10}, RECT{10, 10, 42, 42});  // the place past the top right
  EXPECT_EQ(Candidates(index, RECT{0, 0, 30, 30}), (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(index.Size(), 4u);
}

// Random places taken, freed and moved, more than one word's worth: after each step the
// candidates of random areas come in ascending order and hold every place whose box meets the
// area, as a plain list of the boxes says; at the end they are those of a fresh index.
TEST(BandIndex, CandidatesHoldEveryMeetingBoxThroughRandomChanges) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto box = [&] {
      const int x = pick(-100, 420), y = pick(-100, 340);
      return RECT{x, y, x + pick(-5, 150), y + pick(-5, 150)};
    };
    const int width = pick(0, 400), height = pick(0, 300);
    BandIndex index;
    index.Reset(width, height);
    std::vector<RECT> boxes;
    for (int step = 0; step < 400; ++step) {
      const int what = boxes.empty() ? 0 : pick(0, 5);
      if (what <= 2) {
        const std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(boxes.size())));
        const RECT b = box();
        boxes.insert(boxes.begin() + static_cast<std::ptrdiff_t>(at), b);
        index.Insert(at, b);
      } else {
        const std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(boxes.size()) - 1));
        if (what == 3) {
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(at));
          index.Erase(at);
        } else {
          const RECT moved = box();
          index.Update(at, boxes[at], moved);
          boxes[at] = moved;
        }
      }
      ASSERT_EQ(index.Size(), boxes.size());
      for (int probe = 0; probe < 4; ++probe) {
        const int x = pick(-120, 460), y = pick(-120, 380);
        const RECT area{x, y, x + pick(1, 120), y + pick(1, 120)};
        const std::vector<std::size_t> found = Candidates(index, area);
        ASSERT_TRUE(std::is_sorted(found.begin(), found.end())) << "seed " << seed << " step " << step;
        ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
          if (Overlaps(boxes[i], area)) {
            ASSERT_TRUE(std::binary_search(found.begin(), found.end(), i))
                << "seed " << seed << " step " << step << ": place " << i << " missing";
          }
        }
        for (std::size_t i : found) ASSERT_LT(i, boxes.size());
      }
    }
    // No bit of a box that left its place stays behind: an index made afresh from the same boxes
    // names the same places for every area.
    BandIndex fresh;
    fresh.Reset(width, height);
    for (std::size_t i = 0; i < boxes.size(); ++i) fresh.Insert(i, boxes[i]);
    for (int y = -120; y < 380; y += 37)
      for (int x = -120; x < 460; x += 41) {
        const RECT area{x, y, x + 30, y + 20};
        ASSERT_EQ(Candidates(index, area), Candidates(fresh, area))
            << "seed " << seed << " at " << x << "," << y;
      }
  }
}

}  // namespace
