#include "engine/script/script_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "tests/engine/script/script_test_support.h"

namespace {

using scripttest::Repeat;

// A text in a heap block of exactly its size, without a terminating zero: a reader that looks
// past its end is caught by the address sanitizer.
class ExactText {
 public:
  explicit ExactText(const std::string& text) : m_size(text.size()), m_bytes(new char[text.size()]) {
    std::memcpy(m_bytes.get(), text.data(), text.size());
  }
  std::string_view View() const { return {m_bytes.get(), m_size}; }

 private:
  std::size_t m_size;
  std::unique_ptr<char[]> m_bytes;
};

TEST(ScriptTextTest, WidthCountsGbkBytes) {
  EXPECT_EQ(ScriptTextWidth("ab"), 2u);
  EXPECT_EQ(ScriptTextWidth("脚本"), 4u);
  EXPECT_EQ(ScriptTextWidth("聖x"), 3u);
  EXPECT_EQ(ScriptTextWidth("\xF0\x9F\x98\x80"), 2u);  // any other character counts 2
}

TEST(ScriptTextTest, SplitStatementReadsTheFirstWord) {
  const struct {
    const char* text;
    const char* word;
    std::size_t consumed;
  } cases[] = {
      {"  跳出;x", "跳出", 9},     // the ';' after the word is consumed
      {"\r\n传入 a;", "传入", 9},  // blanks before, one blank after
      {"如果(a)", "如果", 6},      // '(' is not consumed
      {"{ x", "{", 1},             // a brace is a word by itself, nothing after it consumed
      {" };", "}", 2},
      {"当{", "当", 3},
      {"  ;", "", 2},  // a stray ';': the empty word
      {"abcdefghijklmnop;", "abcdefghijklmnop", 17},
      {"abcdefghijklmnopq;", "", 0},  // over 16: nothing consumed, no message
      {"一二三四五六七八 ", "一二三四五六七八", 25},
      {"一二三四五六七八九 ", "", 0},
  };
  for (const auto& c : cases) {
    const ExactText text(c.text);
    std::size_t consumed = 99;
    EXPECT_EQ(SplitStatement(text.View(), &consumed).Text(), c.word) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
}

TEST(ScriptTextTest, AWordOver16IsEatenToTheRestThatFits) {
  // Where eating one character at a time stops: at the first character after which the rest of
  // the word is no wider than 16, or at a '}' inside it. Blanks before the word are eaten too; a stray continuation byte
  // (width 0) leaves the word as wide as it was.
  const struct {
    const char* text;
    std::size_t eaten;
  } cases[] = {
      {"abcdefghijklmnop;", 0},                // 16: not over
      {"abcdefghijklmnopq;", 1},               // 17
      {"abcdefghijklmnopqrstu x", 5},          // 21: the rest is fghijklmnopqrstu
      {"  abcdefghijklmnopq(", 3},             // the blanks, then one
      {"一二三四五六七八九十;", 6},            // 20 wide: two characters of 3 bytes
      {"a一二三四五六七八", 1},                // 17: the rest is 16
      {"一二三四五六七八a", 3},                // 17: the rest is 15
      {"\200abcdefghijklmnopq", 2},            // a stray byte 0x80, then one
      {"abcdefghijklmnopqrstuvwxyz{abc", 10},  // '{' ends the word
      {"ab}cdefghijklmnopqrstu", 2},           // '}' is a word by itself
      {"abcdefghijklmnop}qrstuvwxyz", 11},     // the rest fits before the '}' is reached
  };
  for (const auto& c : cases) {
    const ExactText text(c.text);
    std::size_t consumed = 99, scanned = 0;
    SplitStatementView(text.View(), &consumed, &scanned);
    EXPECT_EQ(EatWideWord(text.View(), scanned), c.eaten) << c.text;
    // The same place as one character a statement: refused until the rest fits.
    std::size_t p = 0;
    std::string_view rest = text.View();
    while (SplitStatementView(rest, &consumed, &scanned).empty() && scanned > consumed) {
      const std::size_t step = std::max<std::size_t>(1, ScriptCharLength(rest));
      p += step;
      rest.remove_prefix(step);
    }
    EXPECT_EQ(p, c.eaten) << c.text;
  }
}

TEST(ScriptTextTest, ReadersStopAtTheirLimits) {
  struct Case {
    std::string text;
    int reader;  // 0 name, 1 condition, 2 prefix, 3 suffix
    bool ok;
    std::string part;
  };
  const std::string n32 = Repeat("n", 32), n33 = Repeat("n", 33);
  const std::string c16 = Repeat("名", 16), c17 = Repeat("名", 17);
  const std::string p256 = Repeat("p", 256), p257 = Repeat("p", 257);
  const std::string s1024 = Repeat("s", 1024), s1025 = Repeat("s", 1025);
  const Case cases[] = {
      {" " + n32 + "(a)", 0, true, n32},     {" " + n33 + "(a)", 0, false, ""},
      {c16 + "(a)", 0, true, c16},           {c17 + "(a)", 0, false, ""},
      {"(" + s1024 + ")", 1, true, s1024},   {"(" + s1025 + ")", 1, false, ""},
      {" " + p256 + " = 1;", 2, true, p256}, {" " + p257 + " = 1;", 2, false, ""},
      {s1024 + ";", 3, true, s1024},         {s1025 + ";", 3, false, ""},
  };
  const char* messages[] = {"函数名超长:", "条件超长:", "前缀超长:", "后缀超长:"};
  for (const Case& c : cases) {
    const ExactText text(c.text);
    std::size_t consumed = 0;
    std::string error;
    ScriptValue part;
    switch (c.reader) {
      case 0:
        part = CheckFunctionNameLength(text.View(), &consumed, &error);
        break;
      case 1:
        part = CheckConditionLength(text.View(), &consumed, &error);
        break;
      case 2:
        part = CheckPrefixLength(text.View(), &consumed, &error);
        break;
      default:
        part = CheckSuffixLength(text.View(), &consumed, &error);
        break;
    }
    EXPECT_EQ(part.IsUnset(), !c.ok) << c.reader << " " << c.text.size();
    EXPECT_EQ(part.Text(), c.part) << c.reader << " " << c.text.size();
    // The message carries the text from the reading position.
    EXPECT_EQ(error, c.ok ? "" : messages[c.reader] + c.text) << c.reader << " " << c.text.size();
  }
}

TEST(ScriptTextTest, ReadersConsumeWhatTheyRead) {
  std::size_t consumed = 0;
  std::string error;
  EXPECT_EQ(CheckPrefixLength("  x y = 1;", &consumed, &error).Text(), "x y");
  EXPECT_EQ(consumed, 7u);
  EXPECT_EQ(CheckPrefixLength(" x ", &consumed, &error).Text(), "x");  // to the end
  EXPECT_EQ(consumed, 3u);
  EXPECT_EQ(CheckSuffixLength(" \"a;b\" ;c", &consumed, &error).Text(), "\"a;b\"");
  EXPECT_EQ(consumed, 8u);
  EXPECT_EQ(CheckConditionLength(" (a(b)c) {", &consumed, &error).Text(), "a(b)c");
  EXPECT_EQ(consumed, 8u);
  EXPECT_EQ(CheckFunctionNameLength("  Fade(x)", &consumed, &error).Text(), "Fade");
  EXPECT_EQ(consumed, 6u);
  EXPECT_TRUE(error.empty());
}

TEST(ScriptTextTest, AConditionWithoutItsParenthesesReadsNothingPastTheText) {
  for (const char* text : {" a {", "(a(b) {", "("}) {
    const ExactText bounded(text);
    std::size_t consumed = 9;
    std::string error;
    const ScriptValue part = CheckConditionLength(bounded.View(), &consumed, &error);
    EXPECT_TRUE(part.IsUnset()) << text;
    EXPECT_EQ(consumed, 0u) << text;
    EXPECT_EQ(error, std::string("条件超长:") + text);
  }
}

TEST(ScriptTextTest, HasAssignmentSeesOnlyAPlainEquals) {
  const struct {
    const char* text;
    bool assigns;
  } cases[] = {{"x = a != b;", true},   {"a != b;", false},     {"a == b;", false}, {"a >= b;", false},
               {"a <= b;", false},      {"f(\"a=b\");", false}, {"x=1", true},      {"a; x = 1;", false},
               {"\"a;\" x = 1;", true}, {"= 5;", true}};
  for (const auto& c : cases) EXPECT_EQ(HasAssignment(c.text), c.assigns) << c.text;
}

TEST(ScriptTextTest, CountListItems) {
  const struct {
    const char* text;
    int count;
  } cases[] = {{"", 0},     {"  ", 0},   {"a,", 1},         {"a,,b", 3},     {"\"x,y\"", 1},
               {"\"\"", 1}, {"a, b", 2}, {"g(x, y), z", 2}, {"a + b, c", 2}, {",", 1}};
  for (const auto& c : cases) EXPECT_EQ(CountListItems(c.text), c.count) << c.text;
}

TEST(ScriptTextTest, BlocksAndComments) {
  const std::string text = "x 脚本开始 a();脚本结束; y 脚本开始 b(); 脚本结束 ;z";
  std::size_t position = 0;
  EXPECT_EQ(SplitScriptBlocks(text, &position).Text(), "脚本开始 a();脚本结束;");
  EXPECT_EQ(SplitScriptBlocks(text, &position).Text(), "脚本开始 b(); 脚本结束 ;");
  const std::size_t end = position;
  EXPECT_TRUE(SplitScriptBlocks(text, &position).IsUnset());
  EXPECT_EQ(position, end);
  position = 0;
  EXPECT_TRUE(SplitScriptBlocks("脚本开始 a(); 脚本结束", &position).IsUnset());  // no ';' after the end
  EXPECT_EQ(position, 0u);

  std::string source = "a; // one\nb = \"x//y\";\r\nc; //";
  StripScriptComments(&source);
  // A "//" inside quotes starts a comment too.
  EXPECT_EQ(source, "a; b = \"xc; ");
  std::string plain = "no comment";
  StripScriptComments(&plain);
  EXPECT_EQ(plain, "no comment");
}

}  // namespace
