#include "platform/base/rect.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Rect, IntersectAndUnionTable) {
  struct Case {
    RECT a, b;
    BOOL intersects;
    RECT intersection, uni;
  };
  const RECT empty{};
  for (const Case& c : std::vector<Case>{
           {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
           {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, empty, {0, 0, 20, 10}},  // edges touch only
           {{0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {2, 2, 4, 4}, {0, 0, 10, 10}},
           {{0, 0, 10, 10}, {5, 5, 5, 9}, FALSE, empty, {0, 0, 10, 10}},  // empty b is ignored
           {{3, 3, 3, 3}, {5, 5, 5, 5}, FALSE, empty, empty},
           {{-20, 4, -2, 9}, {-30, -8, -25, 6}, FALSE, empty, {-30, -8, -2, 9}},  // apart, left of 0
       }) {
    RECT r{1, 1, 1, 1};
    EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.intersects);
    EXPECT_EQ(r, c.intersection);
    UnionRect(&r, &c.a, &c.b);
    EXPECT_EQ(r, c.uni);
    // The inline union agrees wherever its second rectangle has an area, either way round.
    if (!IsRectEmpty(&c.b)) {
      EXPECT_EQ(UnionWithArea(c.a, c.b), c.uni);
    }
    if (!IsRectEmpty(&c.a)) {
      EXPECT_EQ(UnionWithArea(c.b, c.a), c.uni);
    }
  }
}

TEST(Rect, PointsAndMoves) {
  RECT r;
  SetRect(&r, 0, 0, 4, 3);
  EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
  EXPECT_FALSE(PtInRect(&r, POINT{4, 0}));  // right and bottom are outside
  EXPECT_FALSE(PtInRect(&r, POINT{0, 3}));
  OffsetRect(&r, 10, 20);
  EXPECT_EQ(r, (RECT{10, 20, 14, 23}));
  InflateRect(&r, 1, 2);
  EXPECT_EQ(r, (RECT{9, 18, 15, 25}));
  EXPECT_EQ(RectWidth(r), 6);
  EXPECT_FALSE(IsRectEmpty(&r));
  SetRectEmpty(&r);
  EXPECT_TRUE(IsRectEmpty(&r));
  // Moves beyond the int range stop at its ends instead of wrapping round.
  RECT far{0, 0, 0x7FFFFFF0, 0x7FFFFFF0};
  OffsetRect(&far, 100, 100);
  EXPECT_EQ(far, (RECT{100, 100, 0x7FFFFFFF, 0x7FFFFFFF}));
  InflateRect(&far, 0x7FFFFFFF, 0);
  EXPECT_EQ(far.left, static_cast<LONG>(100 - 0x7FFFFFFF));
  EXPECT_EQ(far.right, 0x7FFFFFFF);
  EXPECT_TRUE(IntersectRect(&r, &r, &r) == FALSE);
}
