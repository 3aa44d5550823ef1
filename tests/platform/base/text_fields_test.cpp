#include "platform/base/text_fields.h"

#include <gtest/gtest.h>

#include "platform/base/types.h"

TEST(TextFields, Blanks) {
  char blanks[] = "   ";
  EXPECT_STREQ(TrimSpaces(blanks), "");
  char inner[] = "  a b  ";
  EXPECT_STREQ(TrimSpaces(inner), "a b");
  char tab[] = "\ta ";
  EXPECT_STREQ(TrimSpaces(tab), "\ta");  // blanks only
  EXPECT_EQ(TrimSpaces(std::string("  x ")), "x");
  EXPECT_EQ(TrimSpaces(std::string("   ")), "");
}

// Colours as skins write them: red, green and blue as decimals separated by blanks.
TEST(TextFields, ColourTexts) {
  EXPECT_EQ(ParseRgbColor("255 0 0", 7), 0x0000FFu);
  EXPECT_EQ(ParseRgbColor("", 7), 7u);
  EXPECT_EQ(ParseRgbColor(nullptr, 7), 7u);
  EXPECT_EQ(ParseRgbColor("12", 7), RGB(12, 12, 12));  // a missing part repeats the one before
  EXPECT_EQ(ParseRgbColor("1   2  3", 7), RGB(1, 2, 3));
  EXPECT_EQ(ParseRgbColor("300 -1 x", 7), RGB(44, 255, 0));
  EXPECT_EQ(ParseRgbColor("10 20", 7), RGB(10, 20, 20));
}
