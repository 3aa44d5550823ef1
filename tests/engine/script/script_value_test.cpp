/*
 * Checks how a script value is converted, calculated with, compared, appended to and searched. The
 * value is a text with a type and a flag beside it: arithmetic picks its rule by the left
 * operand's type, then reads the numbers it needs out of the texts. The larger tests are tables
 * whose loop runs the operation and compares the outcome with the row. The numeric locale is state
 * of the whole process, so the test that changes it puts it back.
 */
#include "engine/script/script_value.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

namespace {

// Sets type and flag after the text is stored, so the two may disagree on purpose: Typed("3",
// SVT_STRING) holds digits but calculates as a string.
ScriptValue Typed(const char* text, std::uint8_t type, std::uint8_t flag = 0) {
  ScriptValue v = ScriptValue::String(text);
  v.SetType(type, flag);
  return v;
}

TEST(ScriptValueTest, InferTypeReadsTheTextAlone) {
  const struct {
    const char* text;
    std::uint8_t type;
  } cases[] = {{"", SVT_INTEGER},    {"-12", SVT_INTEGER},  {"-", SVT_INTEGER},  {"+", SVT_INTEGER},
               {"3.14", SVT_DOUBLE}, {"1.2.3", SVT_DOUBLE}, {".5", SVT_DOUBLE},  {"12a", SVT_STRING},
               {"1-2", SVT_STRING},  {"-x", SVT_STRING},    {"1e5", SVT_STRING}, {"TRUE", SVT_STRING},
               {"5-", SVT_STRING}};
  for (const auto& c : cases) {
    ScriptValue v = Typed(c.text, SVT_UNSET, 7);
    v.InferType();
    EXPECT_EQ(v.GetType(), c.type) << c.text;
    EXPECT_EQ(v.GetFlag(), 7) << c.text;  // the flag stays
  }
}

TEST(ScriptValueTest, ConversionsReadLeadingNumbers) {
  const struct {
    const char* text;
    int integer;
    double real;
    int boolean;
  } cases[] = {
      {"1.9", 1, 1.9, 1},
      {" -12x", -12, -12.0, -12},
      {"TRUE", 0, 0.0, 1},
      {"FALSE", 0, 0.0, 0},
      {"true", 0, 0.0, 0},  // case-sensitive
      {"7", 7, 7.0, 7},
      {"", 0, 0.0, 0},
      {"99999999999", std::numeric_limits<int>::max(), 99999999999.0, std::numeric_limits<int>::max()},
      {"-99999999999", std::numeric_limits<int>::min(), -99999999999.0, std::numeric_limits<int>::min()},
      {"-2147483648", std::numeric_limits<int>::min(), -2147483648.0, std::numeric_limits<int>::min()},
      {"2.5e2x", 2, 250.0, 2},
      {"inf", 0, 0.0, 0},
      {"0x10", 0, 0.0, 0},
  };
  for (const auto& c : cases) {
    const ScriptValue v = ScriptValue::String(c.text);
    EXPECT_EQ(v.ToInt(), c.integer) << c.text;
    EXPECT_DOUBLE_EQ(v.ToDouble(), c.real) << c.text;
    EXPECT_EQ(v.ToBool(), c.boolean) << c.text;
  }
}

TEST(ScriptValueTest, NumbersAreWrittenWithoutTheLocale) {
  EXPECT_EQ(ScriptValue(-5).Text(), "-5");
  EXPECT_EQ(ScriptValue(-5).GetType(), SVT_INTEGER);
  EXPECT_EQ(ScriptValue(4000000000u).Text(), "4000000000");
  EXPECT_EQ(ScriptValue(4000000000u).GetType(), SVT_UNSIGNED);
  EXPECT_EQ(ScriptValue(true).Text(), "TRUE");
  EXPECT_EQ(ScriptValue(false, 3).GetFlag(), 3);
  // A text over 19 characters is written whole.
  EXPECT_EQ(ScriptValue(1e15).Text(), "1000000000000000.000000");
  EXPECT_EQ(ScriptValue(-1.5).Text(), "-1.500000");
  // A null locale only asks for the current one. The returned string may be overwritten by the
  // next setlocale call, so it is copied before the locale changes.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  // Null means the locale is not installed, and then this part is skipped. German writes a decimal
  // comma, so locale-bound formatting would give "1,500000".
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    EXPECT_EQ(ScriptValue(1.5).Text(), "1.500000");
    EXPECT_DOUBLE_EQ(ScriptValue::String("2.25").ToDouble(), 2.25);
    std::setlocale(LC_NUMERIC, saved.c_str());
  }
}

// An integer left operand reads the right one as an integer: 1 + 2.5 is 3. A string appends for
// '+' and '*'; for '-' it yields the right text if the left contains it, else stays as it was. An
// unset left operand comes back unchanged from '/'. The flag comes from the left for integers and
// from the right for doubles, and a string '-' that finds its text clears it.
TEST(ScriptValueTest, ArithmeticFollowsTheLeftType) {
  const struct {
    ScriptValue left;
    char op;
    ScriptValue right;
    const char* text;
    std::uint8_t type;
    std::uint8_t flag;
  } cases[] = {
      {Typed("3", SVT_INTEGER, 1), '+', Typed("4", SVT_STRING, 2), "7", SVT_INTEGER, 1},
      {Typed("3", SVT_STRING, 1), '+', Typed("4", SVT_INTEGER, 2), "34", SVT_STRING, 1},
      {Typed("3", SVT_STRING, 1), '*', Typed("4", SVT_INTEGER, 2), "34", SVT_STRING, 1},
      {Typed("1.5", SVT_DOUBLE, 1), '+', Typed("2", SVT_INTEGER, 2), "3.500000", SVT_DOUBLE, 2},
      {Typed("1", SVT_INTEGER), '+', Typed("2.5", SVT_DOUBLE), "3", SVT_INTEGER, 0},
      {Typed("TRUE", SVT_BOOLEAN, 4), '+', Typed("2", SVT_INTEGER), "2", SVT_INTEGER, 4},
      {Typed("abc", SVT_STRING, 3), '-', Typed("b", SVT_STRING, 5), "b", SVT_STRING, 0},
      {Typed("abc", SVT_STRING, 3), '-', Typed("x", SVT_STRING, 5), "abc", SVT_STRING, 3},
      {Typed("abc", SVT_UNSET, 3), '/', Typed("x", SVT_STRING, 5), "abc", SVT_UNSET, 3},
      {Typed("7", SVT_INTEGER), '/', Typed("2", SVT_INTEGER), "3", SVT_INTEGER, 0},
      {Typed("-7", SVT_INTEGER), '/', Typed("2", SVT_INTEGER), "-3", SVT_INTEGER, 0},
      // 32-bit wrapping, never undefined; a divisor reading 0 gives 0.
      {Typed("2147483647", SVT_INTEGER), '+', Typed("1", SVT_INTEGER), "-2147483648", SVT_INTEGER, 0},
      {Typed("-2147483648", SVT_INTEGER), '-', Typed("1", SVT_INTEGER), "2147483647", SVT_INTEGER, 0},
      {Typed("65536", SVT_INTEGER), '*', Typed("65536", SVT_INTEGER), "0", SVT_INTEGER, 0},
      {Typed("7", SVT_INTEGER), '/', Typed("x", SVT_STRING), "0", SVT_INTEGER, 0},
      {Typed("-2147483648", SVT_INTEGER), '/', Typed("-1", SVT_INTEGER), "-2147483648", SVT_INTEGER, 0},
      {Typed("1", SVT_DOUBLE), '/', Typed("4", SVT_INTEGER), "0.250000", SVT_DOUBLE, 0},
  };
  for (const auto& c : cases) {
    const std::string leftText = c.left.Text();
    ScriptValue r;
    switch (c.op) {
      case '+':
        r = c.left + c.right;
        break;
      case '-':
        r = c.left - c.right;
        break;
      case '*':
        r = c.left * c.right;
        break;
      default:
        r = c.left / c.right;
        break;
    }
    EXPECT_EQ(r.Text(), c.text) << c.left.Text() << c.op << c.right.Text();
    EXPECT_EQ(r.GetType(), c.type) << c.left.Text() << c.op << c.right.Text();
    EXPECT_EQ(r.GetFlag(), c.flag) << c.left.Text() << c.op << c.right.Text();
    if (c.op == '+') {
      // A left value given up to the sum gives the same; the copy it shared its text with keeps it.
      ScriptValue left = c.left;
      const ScriptValue moved = std::move(left) + c.right;
      EXPECT_EQ(moved.Text(), c.text) << c.left.Text() << c.op << c.right.Text();
      EXPECT_EQ(moved.GetType(), c.type) << c.left.Text() << c.op << c.right.Text();
      EXPECT_EQ(moved.GetFlag(), c.flag) << c.left.Text() << c.op << c.right.Text();
    }
    // The row's operand is const, so its text could change only through a copy that shares it,
    // such as the one given up above.
    EXPECT_EQ(c.left.Text(), leftText);
  }
  const ScriptValue mixed = "ab" + Typed("1", SVT_INTEGER, 9);
  EXPECT_EQ(mixed.Text(), "ab1");
  EXPECT_EQ(mixed.GetType(), SVT_STRING);
  EXPECT_EQ(mixed.GetFlag(), 0);
}

TEST(ScriptValueTest, ComparisonsFollowTheLeftType) {
  EXPECT_TRUE(Typed("10", SVT_STRING) < Typed("9", SVT_INTEGER));   // byte order
  EXPECT_FALSE(Typed("10", SVT_INTEGER) < Typed("9", SVT_STRING));  // numbers
  EXPECT_TRUE(Typed("10", SVT_INTEGER) >= Typed("9", SVT_STRING));
  EXPECT_TRUE(Typed("1.5", SVT_DOUBLE) < Typed("1.75", SVT_STRING));
  EXPECT_TRUE(Typed("ab", SVT_STRING) < Typed("abc", SVT_STRING));       // a prefix sorts first
  // 0xC3 is 195 as an unsigned byte and sorts after 'z' (122); as a signed char it would be
  // negative and sort before it.
  EXPECT_TRUE(Typed("\xC3\xA9", SVT_STRING) >= Typed("z", SVT_STRING));  // unsigned bytes
  // Booleans are an integer kind and both texts read 0: every boolean equals every other.
  EXPECT_TRUE(ScriptValue(true) == ScriptValue(false));
  EXPECT_FALSE(ScriptValue(true) != ScriptValue(false));
  EXPECT_TRUE(Typed("7", SVT_INTEGER) == Typed("7abc", SVT_STRING));
  EXPECT_FALSE(Typed("7", SVT_INTEGER) == "7abc");  // plain strings compare texts
  EXPECT_TRUE(Typed("7", SVT_INTEGER) != "07");
  EXPECT_TRUE(Typed("2.5", SVT_STRING) > 2.4);
}

// Appending joins texts even for numbers: "y" += 12 gives "y12", not a sum. The value takes over
// the type of what was appended last, and from another ScriptValue its flag too.
TEST(ScriptValueTest, AssignmentsAndAppends) {
  ScriptValue v(5, 6);
  v = std::string("x");  // an engine string keeps the flag
  EXPECT_EQ(v.GetType(), SVT_STRING);
  EXPECT_EQ(v.GetFlag(), 6);
  v = "y";  // a plain string clears it
  EXPECT_EQ(v.GetFlag(), 0);
  v += 12;
  EXPECT_EQ(v.Text(), "y12");
  EXPECT_EQ(v.GetType(), SVT_INTEGER);
  v += 0.5;
  EXPECT_EQ(v.Text(), "y120.500000");
  EXPECT_EQ(v.GetType(), SVT_DOUBLE);
  v += 3u;
  EXPECT_EQ(v.GetType(), SVT_UNSIGNED);
  v += Typed("z", SVT_BOOLEAN, 2);
  EXPECT_EQ(v.Text(), "y120.5000003z");
  EXPECT_EQ(v.GetType(), SVT_BOOLEAN);
  EXPECT_EQ(v.GetFlag(), 2);
  v.ClearType();
  EXPECT_TRUE(v.IsUnset());
  EXPECT_EQ(v.GetFlag(), 2);
  EXPECT_EQ(v.CharAt(0), 'y');
  EXPECT_EQ(v.CharAt(v.Text().size()), '\0');
}

TEST(ScriptValueTest, CopiesKeepTheirTextWhenOneOfThemChanges) {
  const ScriptValue original = ScriptValue::String("ab");
  ScriptValue appended = original, doubled = original, assigned = original, number = original;
  appended += std::string("c");
  // Source and target are one object here, so the text must be read in full before it grows.
  doubled += doubled;
  assigned = "z";
  number += 5;
  ScriptValue joined = original;
  // The right operand refers to the object whose text is being given up on the left; the sum must
  // still see "ab" there.
  joined = std::move(joined) + joined;
  EXPECT_EQ(original.Text(), "ab");
  EXPECT_EQ(appended.Text(), "abc");
  EXPECT_EQ(doubled.Text(), "abab");
  EXPECT_EQ(assigned.Text(), "z");
  EXPECT_EQ(number.Text(), "ab5");
  EXPECT_EQ(joined.Text(), "abab");
  EXPECT_EQ(ScriptValue().Text(), "");
}

// In a";"b;c the quoted ';' is at 2 and the free one at 5. With no match the result is the text's
// length, or the start position if that lies further on: a start of 9 in "abc" returns 9. Callers
// must therefore compare the result with the length before they use it as an index.
TEST(ScriptValueTest, FindOutsideQuotesSkipsQuotedStretches) {
  const ScriptValue v = ScriptValue::String("a\";\"b;c");
  EXPECT_EQ(v.FindOutsideQuotes(';', 0), 5u);
  EXPECT_EQ(v.FindOutsideQuotes(';', 6), v.Text().size());
  EXPECT_EQ(ScriptValue::String("abc").FindOutsideQuotes(';', 0), 3u);
  EXPECT_EQ(ScriptValue::String("abc").FindOutsideQuotes(';', 3), 3u);
  EXPECT_EQ(ScriptValue::String("abc").FindOutsideQuotes(';', 9), 9u);
}

}  // namespace
