/*
 * Starts a default game on the harness window, checks that the game's screen and the presented
 * picture both have the view's size, and saves one frame as PNG.
 */
#include "tests/mjgame/table_harness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(TableHarness, StartsTheVariantOnTheViewAndSavesAFrame) {
  mjtest::TableHarness<> table;
  table.Start();
  EXPECT_TRUE(table.viewHost.Started());
  EXPECT_EQ(table.game.IsScreenReady(), 1);
  EXPECT_EQ(table.game.GetDeviceWidth(), mjtest::kTableWidth);
  EXPECT_EQ(table.game.GetDeviceHeight(), mjtest::kTableHeight);
  const std::string path = table.SaveFrame("table-harness-empty");
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(table.Picture().Width(), mjtest::kTableWidth);
  EXPECT_EQ(table.Picture().Height(), mjtest::kTableHeight);
  // Ends the view while its window and game still exist; the harness's destructor does not make
  // this call itself.
  table.viewHost.OnDestroy();
}

}  // namespace
