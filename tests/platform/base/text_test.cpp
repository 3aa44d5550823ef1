#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {
std::string Fmt(size_t max, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatV(max, format, args);
  va_end(args);
  return s;
}
}  // namespace

TEST(Text, GbkRoundTrip) {
  const std::string utf8 = "你好, Qubo 麻将";
  const std::string gbk = Utf8ToGbk(utf8);
  EXPECT_EQ(gbk, "\xC4\xE3\xBA\xC3, Qubo \xC2\xE9\xBD\xAB");
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

TEST(Text, BadBytesBecomeQuestionMarksAndUnfinishedTailsDrop) {
  EXPECT_EQ(GbkToUtf8("a\xC4"), "a");  // lead byte without its trail byte
  EXPECT_EQ(GbkToUtf8("a\xFF"
                      "b"),
            "a?b");                        // not a GBK byte
  EXPECT_EQ(Utf8ToGbk("a\xE4\xB8"), "a");  // unfinished UTF-8 character
  EXPECT_EQ(Utf8ToGbk("x😀y"), "x?y");      // no GBK form
}

TEST(Text, Utf8Validity) {
  struct Case {
    const char* text;
    bool valid;
  };
  for (const Case& c : std::vector<Case>{{"", true},
                                         {"plain", true},
                                         {"中文", true},
                                         {"\xC4\xE3", false},
                                         {"\xC0\xAF", false},          // overlong '/'
                                         {"\xED\xA0\x80", false},      // surrogate
                                         {"\xF4\x90\x80\x80", false},  // past U+10FFFF
                                         {"\xE4\xB8", false}}) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
  }
}

TEST(Text, PrefixesNeverSplitACharacter) {
  EXPECT_EQ(Utf8PrefixLength("ab中", 4), 2u);
  EXPECT_EQ(Utf8PrefixLength("ab中", 5), 5u);
  EXPECT_EQ(Utf8PrefixLength("ab中", 100), 5u);
  const std::string gbk =
      "a\xC4\xE3"
      "b";
  EXPECT_EQ(GbkPrefixLength(gbk, 2), 1u);
  EXPECT_EQ(GbkPrefixLength(gbk, 3), 3u);
  EXPECT_EQ(GbkPrefixLength(gbk, 10), 4u);
}

TEST(Text, FixedGbkFields) {
  char field[6];
  std::memset(field, 'x', sizeof field);
  EXPECT_FALSE(WriteGbkField("ab你好", field, sizeof field));  // 6 GBK bytes do not fit with the NUL
  EXPECT_EQ(std::string(field, sizeof field), std::string("ab\xC4\xE3\0\0", 6));
  EXPECT_EQ(ReadGbkField(field, sizeof field), "ab你");

  EXPECT_TRUE(WriteGbkField("ok", field, sizeof field));
  EXPECT_EQ(ReadGbkField(field, sizeof field), "ok");
  // A field with no NUL is read to its end.
  const char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(ReadGbkField(full, sizeof full), "abcd");
}

TEST(Text, FilesAreUtf8OrGbk) {
  EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBFname=值"), "name=值");
  EXPECT_EQ(DecodeTextFile(Utf8ToGbk("name=李四")), "name=李四");
  // A GBK text that also happens to be valid UTF-8 is taken as UTF-8: the bytes alone cannot tell.
  EXPECT_EQ(DecodeTextFile("\xD6\xB5"), "\xD6\xB5");
}

TEST(Text, FormatIsBounded) {
  EXPECT_EQ(Fmt(16, "%d-%s", 5, "x"), "5-x");
  EXPECT_EQ(Fmt(6, "%s", "abcdefgh"), "abcde");
  EXPECT_EQ(Fmt(6, "%s", "abcd中"), "abcd");
  EXPECT_EQ(Fmt(0, "%s", "x"), "");
  EXPECT_EQ(StripLineEnd("a\r\n\r\n"), "a");
  EXPECT_EQ(StripLineEnd("a\rb"), "a\rb");
}
