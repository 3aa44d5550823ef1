/*
 * Generates notices from a seed and checks that equal seeds repeat the sequence, that it runs from
 * round start to round end, and that its notices pass the game's own length check.
 */
#include "tools/notice_garbler.h"

#include <gtest/gtest.h>

#include <set>

#include "net/base/game_notices.h"

namespace {

TEST(NoticeGarbler, ASeedGivesTheSameNoticesEachAtLeastItsMinimumBetweenARoundStartAndEnd) {
  const std::vector<GarbledNotice> notices = GarbleNotices(7, 300);
  ASSERT_EQ(notices.size(), 300u);
  EXPECT_EQ(notices.front().id, NTF_ROUND_START);
  EXPECT_EQ(notices.back().id, NTF_ROUND_END);
  std::set<std::int32_t> kinds;
  for (const GarbledNotice& n : notices) {
    SCOPED_TRACE(n.id);
    ASSERT_NE(FindGameNotice(n.id), nullptr);
    EXPECT_TRUE(CheckGameNoticeLength(n.id, n.data.data(), n.data.size()));
    EXPECT_EQ(n.data.size() % 4, 0u);
    kinds.insert(n.id);
  }
  // Each id was found in the table above, so equal counts leave no kind out.
  EXPECT_EQ(kinds.size(), GameNoticeTable().size()) << "every kind of notice among 300";

  const std::vector<GarbledNotice> again = GarbleNotices(7, 300);
  const std::vector<GarbledNotice> other = GarbleNotices(8, 300);
  bool differs = false;
  for (std::size_t i = 0; i < notices.size(); ++i) {
    EXPECT_EQ(again[i].id, notices[i].id);
    EXPECT_EQ(again[i].data, notices[i].data);
    // One differing notice is enough, since two seeds may agree in some places.
    differs = differs || other[i].data != notices[i].data;
  }
  EXPECT_TRUE(differs) << "another seed, other notices";
  EXPECT_EQ(GarbleNotices(1, 0).size(), 2u) << "at least the round's start and end";
}

}  // namespace
