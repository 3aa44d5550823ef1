/*
 * Runs the engine's small helpers on known inputs and compares exact results: program paths and
 * whole-file reads, text and name splitting, lower-casing in mixed encodings, array growth, point
 * rotation and segment crossing. Several tests walk a table of cases, so a new rule usually means
 * a new row. The file test needs a temporary program folder and a fake clock, because a failed
 * read leaves a dated line in the day log. The second growth test passes in its own recording
 * allocator to follow the blocks.
 */
#include "engine/base/engine_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "tests/support/temp_dir.h"

TEST(EngineUtil, ProgramPathsAndWholeFiles) {
  testsupport::TempProgramDir dir;
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  clock.SetLocalTime(2020, 2, 29, 1, 2, 3);
  // The explicit length 5 keeps the zero byte and the 'x' after it; a read that stopped at a zero
  // would report 3.
  dir.Write("Data/Table.pps", std::string("pps\0x", 5));

  EXPECT_EQ(GetProgramDir(), dir.Path());
  EXPECT_EQ(GetProgramPath("Data\\Table.pps"), dir.File("Data/Table.pps"));
  // Lookups ignore case, and a folder counts as existing: "data" finds the folder Data.
  EXPECT_EQ(ProgramFileExists("data"), 1);
  EXPECT_EQ(ProgramFileExists("data/table.pps"), 1);
  EXPECT_EQ(ProgramFileExists("nothing"), 0);

  size_t size = 99;
  auto data = ReadWholeFile("data\\table.pps", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 5u);
  // Six bytes are compared for a size of 5: the buffer has a zero after the data that the size
  // does not count.
  EXPECT_EQ(std::string(data.get(), 6), std::string("pps\0x\0", 6));

  // An empty name fails without a log line: the log compared below holds just the one for
  // missing.pps. The size, 5 from the read above, has to be back at 0 after the failures.
  EXPECT_EQ(ReadWholeFile("", &size), nullptr);
  EXPECT_EQ(ReadWholeFile("missing.pps", &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(dir.Read("Game20200229.log"), "2020/02/29     01:02:03      文件missing.pps 打开失败!\r\n");
}

TEST(EngineUtil, ExtensionAndTitle) {
  EXPECT_EQ(GetFileExtension("res\\table\\tile.PNG"), ".PNG");
  EXPECT_EQ(GetFileTitle("res\\table\\tile.PNG"), "tile");
  EXPECT_EQ(GetFileExtension("noext"), "");
  // The dot in b.c belongs to a folder, so it does not cut the title.
  EXPECT_EQ(GetFileTitle("a/b.c/d"), "d");
}

TEST(EngineUtil, ToLowerAsciiTable) {
  struct Case {
    std::string in, out;
  };
  // In UTF-8 中 is E4 B8 AD. Paired up as GBK, AD would take the 'A' behind it as its trail byte
  // and leave it upper case, so pairing bytes alone cannot pass both the GBK and the UTF-8 rows.
  for (const Case& c : std::vector<Case>{
           {"ABC.Pps", "abc.pps"},
           {"AB\xC4\xE3", "ab\xC4\xE3"},  // GBK character left alone
           {"\xC4"
            "A"
            "B",
            "\xC4"
            "Ab"},                // GBK trail byte that looks like 'A'
           {"中A文B", "中a文b"},  // UTF-8: every ASCII letter
           {"X\xC4", "x\xC4"},    // lead byte just before the terminator
       }) {
    std::vector<char> buf(c.in.begin(), c.in.end());
    buf.push_back('\0');
    buf.push_back('Q');  // past the terminator: must stay as it is
    ToLowerAscii(buf.data());
    EXPECT_EQ(std::string(buf.data()), c.out);
    EXPECT_EQ(buf.back(), 'Q');
  }
  ToLowerAscii(nullptr);
}

TEST(EngineUtil, StripQuotesAndSplitComma) {
  // The result runs from the first quote to the last, so inner quotes stay; with fewer than two
  // quotes the whole text comes back.
  EXPECT_EQ(StripQuotes("say \"hi\" now"), "hi");
  EXPECT_EQ(StripQuotes("\"a\"b\"c\""), "a\"b\"c");
  EXPECT_EQ(StripQuotes("one \" only"), "one \" only");
  EXPECT_EQ(StripQuotes("none"), "none");

  struct Case {
    const char* text;
    std::vector<std::string> parts;
  };
  // A comma ends a part, and nothing after the last comma adds no part: "1,,2," gives three and
  // "," gives one empty part.
  for (const Case& c : std::vector<Case>{{"1,,2,", {"1", "", "2"}},
                                         {"", {}},
                                         {"a", {"a"}},
                                         {",a", {"", "a"}},
                                         {",", {""}},
                                         {"a,b,c", {"a", "b", "c"}}}) {
    std::vector<std::string> out{"kept"};
    // New parts are appended, and the result is the vector's whole size: for "1,,2," it is 4, the
    // entry already there plus three.
    EXPECT_EQ(SplitComma(c.text, out), static_cast<int>(c.parts.size() + 1)) << c.text;
    out.erase(out.begin());
    EXPECT_EQ(out, c.parts) << c.text;
  }
  EXPECT_EQ(AtoI("42x"), 42);
  EXPECT_EQ(AtoI(nullptr), 0);
}

TEST(EngineUtil, GrowArray) {
  int count = 3;
  auto* a = static_cast<int*>(std::malloc(3 * sizeof(int)));
  a[0] = 1, a[1] = 2, a[2] = 3;
  // A step of 0 doubles the count, 3 to 6, while the step of 2 below adds just that, 6 to 8. New
  // items are zero. The old pointer must not be used after success, so the result replaces it.
  a = static_cast<int*>(GrowArray(a, sizeof(int), &count, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(std::vector<int>(a, a + 6), (std::vector<int>{1, 2, 3, 0, 0, 0}));
  a = static_cast<int*>(GrowArray(a, sizeof(int), &count, 2));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(a[2], 3);
  EXPECT_EQ(a[7], 0);

  // A size beyond reach fails and leaves the array and count alone.
  int huge = 0x7FFFFFF0;
  // The count claims far more items than the 8 in the block, so the call has to fail before
  // copying. Doubled, it would pass the int limit of 0x7FFFFFFF.
  EXPECT_EQ(GrowArray(a, sizeof(int), &huge, 0), nullptr);
  EXPECT_EQ(huge, 0x7FFFFFF0);
  std::free(a);

  int zero = 0;
  // A null array with count 0 is a valid start: the step alone gives the size.
  void* fresh = GrowArray(nullptr, 4, &zero, 5);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(zero, 5);
  std::free(fresh);
}

namespace {
// Make and Release are plain functions with no state of their own, so their record is kept here,
// and a test clears both lists before it counts.
std::vector<void*> g_made, g_released;
void* Make(std::size_t bytes) {
  g_made.push_back(std::calloc(1, bytes));
  return g_made.back();
}
void Release(void* block) {
  g_released.push_back(block);
  std::free(block);
}
}  // namespace

// What happens to the old block is seen through the allocator's own functions, in every build:
// it goes back exactly once when the array grows, and stays when growing fails.
TEST(EngineUtil, GrowArrayGivesTheOldBlockBackOnceOnSuccessOnly) {
  g_made.clear();
  g_released.clear();
  int count = 2;
  // Made through Make so that Release may free it; it is the first of the two blocks counted at
  // the end, the grown one being the second.
  void* old = Make(2 * sizeof(int));
  void* grown = GrowArrayWith(old, sizeof(int), &count, 0, &Make, &Release);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(g_released, (std::vector<void*>{old}));
  int huge = 0x7FFFFFF0;
  EXPECT_EQ(GrowArrayWith(grown, sizeof(int), &huge, 0, &Make, &Release), nullptr);
  EXPECT_EQ(g_released.size(), 1u);  // the array is still the caller's
  EXPECT_EQ(g_made.size(), 2u);      // and nothing was made for the failed attempt
  Release(grown);
}

TEST(EngineUtil, RotatePointTable) {
  struct Case {
    int x, y, cx, cy;
    double angle;
    bool inverse;
    POINT expected;
  };
  // Y grows downwards. Rounding applies to the offset from the centre, not to the final
  // coordinate: in the last row the offset -1 turns into -0.5 and -0.866, both round to -1, and
  // the point is (99, 99). Rounding 99.5 itself would give 100.
  for (const Case& c : std::vector<Case>{
           {110, 100, 100, 100, 90, false, {100, 110}},  // right of the centre turns to below it
           {110, 100, 100, 100, 90, true, {100, 90}},
           {110, 100, 100, 100, 0, false, {110, 100}},
           {110, 100, 100, 100, 180, false, {90, 100}},
           {103, 100, 100, 100, 45, false, {102, 102}},  // 2.12 each way rounds to 2
           {101, 100, 100, 100, 60, false, {101, 101}},  // 0.5 and 0.866 round away from zero
           {99, 100, 100, 100, 60, false, {99, 99}},
       }) {
    const POINT p = RotatePoint(c.x, c.y, c.cx, c.cy, c.angle, c.inverse);
    EXPECT_EQ(p, c.expected) << c.x << "," << c.y << " by " << c.angle << (c.inverse ? " inverse" : "");
  }
  double fx, fy;
  RotatePointF(110, 100, 100, 100, 90, false, &fx, &fy);
  // At 90 degrees x hangs on the cosine, where an angle error e moves it by about 10e, but y on
  // the sine, which is flat there and moves by about 5e². Hence the wider tolerance for x.
  EXPECT_NEAR(fx, 100, 1e-4);
  EXPECT_NEAR(fy, 110, 1e-9);
}

TEST(EngineUtil, SegmentsCrossTable) {
  struct Case {
    double x1, y1, x2, y2, x3, y3, x4, y4;
    int result;
  };
  // The result is 1 when the segments cross inside both, 2 when they touch at an end and 0 when
  // they do not meet. The output point may be null.
  for (const Case& c : std::vector<Case>{
           {0, 0, 10, 10, 0, 10, 10, 0, 1},
           {0, 0, 10, 0, 5, 0, 5, 10, 2},   // an end on the other segment
           {0, 0, 10, 0, 10, 0, 20, 5, 2},  // ends meet
           {0, 0, 10, 0, 11, 0, 20, 0, 0},  // on one line, apart
           {0, 0, 10, 0, 5, 1, 5, 10, 0},   // would cross beyond the end
           {0, 0, 10, 0, 0, 1, 10, 1, 0},   // parallel
       }) {
    EXPECT_EQ(SegmentsCross(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, nullptr), c.result)
        << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " / " << c.x3 << "," << c.y3 << "-" << c.x4
        << "," << c.y4;
  }
  PointF at;
  // The point is read only after a result of 1 is certain, hence ASSERT here.
  ASSERT_EQ(SegmentsCross(0, 0, 10, 10, 0, 10, 10, 0, &at), 1);
  EXPECT_DOUBLE_EQ(at.x, 5);
  EXPECT_DOUBLE_EQ(at.y, 5);
}
