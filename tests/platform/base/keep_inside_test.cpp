#include "platform/base/keep_inside.h"

#include <gtest/gtest.h>

namespace {

TEST(KeepBoxInside, TheCornerMovesBackInsideTheBounds) {
  const struct {
    const char* name;
    POINT want;
    SIZE size;
    RECT bounds;
    POINT corner;
  } cases[] = {
      {"inside: where it wants", {100, 50}, {40, 20}, {0, 0, 800, 600}, {100, 50}},
      {"touching the right and bottom edges", {760, 580}, {40, 20}, {0, 0, 800, 600}, {760, 580}},
      {"past the right edge", {790, 50}, {40, 20}, {0, 0, 800, 600}, {760, 50}},
      {"past the bottom edge", {100, 590}, {40, 20}, {0, 0, 800, 600}, {100, 580}},
      {"past the left and top edges", {-30, -5}, {40, 20}, {0, 0, 800, 600}, {0, 0}},
      // Larger than the bounds: the left and top edges show, the rest runs past the right and bottom.
      {"wider and higher than the bounds", {500, 400}, {900, 700}, {0, 0, 800, 600}, {0, 0}},
      {"wider and higher, wanting left of the bounds", {-50, -50}, {900, 700}, {0, 0, 800, 600}, {0, 0}},
      {"wider only", {300, 100}, {900, 20}, {0, 0, 800, 600}, {0, 100}},
      {"higher only", {100, 300}, {40, 700}, {0, 0, 800, 600}, {100, 0}},
      // Bounds away from the origin, as a second screen left of and above the first.
      {"bounds left of and above the origin", {-100, -10}, {300, 50}, {-1024, -768, 0, 0}, {-300, -50}},
      {"larger than bounds away from the origin", {-100, -10}, {2000, 50}, {-1024, -768, 0, 0}, {-1024, -50}},
  };
  for (const auto& c : cases) {
    const POINT corner = KeepBoxInside(c.want, c.size, c.bounds);
    EXPECT_EQ(corner.x, c.corner.x) << c.name;
    EXPECT_EQ(corner.y, c.corner.y) << c.name;
  }
}

}  // namespace
