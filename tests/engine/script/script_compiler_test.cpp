/*
 * Checks the script compiler from its smallest unit up: single tokens, then expressions,
 * assignment clauses and whole blocks. Source text goes in, and the stack statements that come out
 * are compared as exact text, with one statement to a line. Failure has two forms that must stay
 * apart: an unset value, or a set value whose text is empty or lacks some code. The test host
 * collects the messages the compiler reports, so the tests also pin which inputs are reported and
 * which pass without a report.
 */
#include "engine/script/script_compiler.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/script/script_text.h"
#include "platform/base/clock.h"
#include "tests/engine/script/script_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using scripttest::Lines;
using scripttest::Repeat;
using scripttest::TestCompileHost;

// Operands are pushed with 传出, 运算 applies an operator to them, and 传入 stores an inner result in a
// numbered temporary until it is pushed again. For "a + b * c;" the product comes first and goes
// to 缓存0, then a and 缓存0 are pushed for the sum. The outermost result is left unbound, for the
// statement around the expression to take. A temporary is free again once pushed, so "a - b - c;"
// needs only 缓存0.
TEST(ScriptExpressionTest, ExpressionsCompileToStackStatements) {
  const struct {
    const char* expression;
    std::string code;
  } cases[] = {
      {"a + b * c;", Lines({"传出 b,c", "运算 *", "传入 缓存0", "传出 a,缓存0", "运算 +"})},
      {"f(g(x), y);", Lines({"传出 x", "函数 g", "传入 缓存0", "传出 缓存0,y", "函数 f"})},
      {"-1;", Lines({"传出 0,1", "运算 -"})},
      {"a * -b;", Lines({"传出 a,0", "运算 *", "传入 缓存0", "传出 缓存0,b", "运算 -"})},
      {"a / f(x);", Lines({"传出 x", "函数 f", "传入 缓存0", "传出 a,缓存0", "运算 /"})},
      {"a % f(x);", Lines({"传出 x", "函数 f", "传入 缓存0", "传出 a,缓存0", "运算 %"})},
      {"a == b & c;", Lines({"传出 a,b", "运算 ==", "传入 缓存0", "传出 缓存0,c", "运算 &"})},
      {"a && b || c;", Lines({"传出 a,b", "运算 &&", "传入 缓存0", "传出 缓存0,c", "运算 ||"})},
      {"a - b - c;", Lines({"传出 a,b", "运算 -", "传入 缓存0", "传出 缓存0,c", "运算 -"})},
      {"a <= b != c >= d;", Lines({"传出 a,b", "运算 <=", "传入 缓存0", "传出 缓存0,c",
                                   "运算 !=", "传入 缓存0", "传出 缓存0,d", "运算 >="})},
      {"(a + b) * c;", Lines({"传出 a,b", "运算 +", "传入 缓存0", "传出 缓存0,c", "运算 *"})},
      {"\"x, y\" + z;", Lines({"传出 \"x, y\",z", "运算 +"})},
      {"a;", Lines({"传出 a"})},
      {"f();", Lines({"函数 f"})},
      {"跳出;", Lines({"跳出"})},
      {"(a + b;", Lines({"传出 a,b", "运算 +"})},  // an unclosed "(" ...
      {"a + (b;", Lines({"传出 a,b"})},            // ... drops the operators before it
      {"f(a+b, c+d, e+f, g+h, i+j, k+l);",
       // No temporary is left for the sixth sum: "传入 ;" binds nothing and the call gets five values
       // and an empty one (kept as the language has it).
       Lines({"传出 a,b",
              "运算 +",
              "传入 缓存0",
              "传出 c,d",
              "运算 +",
              "传入 缓存1",
              "传出 e,f",
              "运算 +",
              "传入 缓存2",
              "传出 g,h",
              "运算 +",
              "传入 缓存3",
              "传出 i,j",
              "运算 +",
              "传入 缓存4",
              "传出 k,l",
              "运算 +",
              "传入 ",
              "传出 缓存0,缓存1,缓存2,缓存3,缓存4,",
              "函数 f"})},
      {";", ""},
  };
  for (const auto& c : cases) {
    TestCompileHost host;
    const ScriptValue code = CompileExpression(host, c.expression);
    // The type has to be checked as well as the text: an unset value also reads as "", so for ";"
    // the text alone could not tell valid empty code from a failure.
    EXPECT_EQ(code.GetType(), SVT_STRING) << c.expression;
    EXPECT_EQ(code.Text(), c.code) << c.expression;
    EXPECT_TRUE(host.reports.empty()) << c.expression;
  }
}

// Both kinds of failure read as an empty text, so the unset flag is what separates them: "a + ;"
// gives an unset value, while "a = b;" gives a set but empty one.
TEST(ScriptExpressionTest, BadExpressionsGiveNoCode) {
  std::string args;
  // Builds 61 names, a0 to a60, with a comma before each but the first. The parentheses are needed
  // because + binds tighter than ?:.
  for (int i = 0; i < 61; ++i) args += (i ? ",a" : "a") + std::to_string(i);
  const struct {
    std::string expression;
    bool unset;  // else an empty text
  } cases[] = {
      {"f() + 1;", true},  // the call without arguments is no operand (kept as the language has it)
      {"a + ;", true},
      {"f(a;", true},  // a call that never closes
      {"=;", false},   // tokenizing stops on an empty token
      {"a = b;", false},
      {"!a;", false},
      {Repeat("(", 100) + "a" + Repeat(")", 100) + ";", true},  // more than 40 pending operators
      {"f(" + args + ");", true},                               // more than 60 output entries
  };
  for (const auto& c : cases) {
    TestCompileHost host;
    const ScriptValue code = CompileExpression(host, c.expression);
    EXPECT_EQ(code.IsUnset(), c.unset) << c.expression;
    EXPECT_EQ(code.Text(), "") << c.expression;
  }
  // 60 arguments still fit.
  std::string sixty;
  // Builds 59 names, a0 to a58, for a call that must still compile.
  for (int i = 0; i < 59; ++i) sixty += (i ? ",a" : "a") + std::to_string(i);
  TestCompileHost host;
  EXPECT_FALSE(CompileExpression(host, "f(" + sixty + ");").IsUnset());
  // An open "(" counts as a pending operator until its ")" arrives, so 40 nested ones are the most
  // that compile, and the next line fails with 41.
  EXPECT_FALSE(CompileExpression(host, Repeat("(", 40) + "a" + Repeat(")", 40) + ";").IsUnset());
  EXPECT_TRUE(CompileExpression(host, Repeat("(", 41) + "a" + Repeat(")", 41) + ";").IsUnset());
}

// The stray ")" costs only a report: "a + b);" still gives the full code of a + b. One host serves
// both calls, so its list ends with one message from each.
TEST(ScriptExpressionTest, AnUnmatchedClosingParenthesisIsReportedAndIgnored) {
  TestCompileHost host;
  EXPECT_EQ(CompileExpression(host, ")").Text(), "");
  EXPECT_EQ(CompileExpression(host, "a + b);").Text(), Lines({"传出 a,b", "运算 +"}));
  EXPECT_EQ(host.reports, (std::vector<std::string>{"运算格式括号不匹配!", "运算格式括号不匹配!"}));
}

TEST(ScriptExpressionTest, TokensAndTheirKinds) {
  const struct {
    const char* text;
    const char* token;
    // The operand count for an operator and the argument count for a function, as in 2 for "f (a,
    // b)"; an operand has -1.
    int kind;
    ScriptTokenClass tokenClass;
    // Bytes read from the start of the text, leading blanks included: " >=x" takes 3. A function's
    // token also takes its "(", so "f (a, b)" takes 3 as well, and 并行 takes 6 because each
    // character is three bytes in UTF-8.
    std::size_t consumed;
  } cases[] = {
      {" >=x", ">=", 2, ScriptTokenClass::kOperator, 3},
      {"|x", "|", 2, ScriptTokenClass::kOperator, 1},
      {",", ",", 0, ScriptTokenClass::kPunctuation, 1},
      {"name+", "name", -1, ScriptTokenClass::kOperand, 4},
      {"\"a b(c\")", "\"a b(c\"", -1, ScriptTokenClass::kOperand, 7},
      {"f (a, b)", "f", 2, ScriptTokenClass::kFunction, 3},
      {"f()", "f", 0, ScriptTokenClass::kFunction, 2},
      {"并行;", "并行", 0, ScriptTokenClass::kPlainWord, 6},
      {"=", "", 0, ScriptTokenClass::kEmpty, 0},
      {"  ", "", 0, ScriptTokenClass::kEnd, 2},
      {"f(a", "f", 0, ScriptTokenClass::kUnclosed, 1},
  };
  for (const auto& c : cases) {
    // No case expects 99, so a call that left the count unwritten would fail the comparison below.
    std::size_t consumed = 99;
    const ScriptExpressionToken t = NextExpressionToken(c.text, &consumed);
    EXPECT_EQ(t.token.Text(), c.token) << c.text;
    EXPECT_EQ(t.tokenClass, c.tokenClass) << c.text;
    // For an unclosed call only the token and its class are compared; the kind and count in that
    // row of the table are not checked.
    if (t.tokenClass != ScriptTokenClass::kUnclosed) {
      EXPECT_EQ(t.kind, c.kind) << c.text;
      EXPECT_EQ(consumed, c.consumed) << c.text;
    }
  }
}

// The body sits on its own line between header and end. The over-long target test spells out this
// exact ending in the report it expects, so a change here must be made there too.
std::string Block(const std::string& body) { return "脚本开始 t();\r\n" + body + "\r\n脚本结束;"; }
std::string Compiled(const std::string& lines) { return "脚本开始 t();\r\n" + lines + "脚本结束;\r\n"; }

// A 从 loop is laid out in a different order from its source: the start clause, %ForStart%, the
// step, %ForBeGin%, the condition, %ForIF% and then the body. So i = i + 1 stands before i < 3 in
// the compiled text. The loops write no "{" line, only the closing "}", whereas 如果, 否则 and 或者
// write both.
TEST(ScriptBlockTest, StatementsCompileToTheirLines) {
  const struct {
    std::string body;
    std::string compiled;
  } cases[] = {
      {"当 (i < 3) { i = i + 1; }", Lines({"%WhileStart%", "传出 i,3", "运算 <", "传入 缓存0", "当 缓存0",
                                           "传出 i,1", "运算 +", "传入 i", "}"})},
      {"s = 0; 从 (i = 0; i < 3; i = i + 1) { s = s + i; }",
       Lines({"传出 0", "传入 s", "传出 0", "传入 i", "%ForStart%", "传出 i,1", "运算 +", "传入 i",
              "%ForBeGin%", "传出 i,3", "运算 <", "传入 缓存0", "%ForIF% 缓存0", "传出 s,i", "运算 +",
              "传入 s", "}"})},
      {"如果 (a) { r = 1; } 否则 { r = 2; } 或者(b){d = 1;}",
       Lines({"传出 a", "传入 缓存0", "如果 缓存0", "{", "传出 1", "传入 r", "}", "否则", "{", "传出 2",
              "传入 r", "}", "传出 b", "传入 缓存0", "或者 缓存0", "{", "传出 1", "传入 d", "}"})},
      // Copied statements keep their text: values in them are not evaluated.
      {"变量 x = 1 + 2;\r\n全局变量 g = \"a;b\";  函数 f; 传出 x, \"a,b\", 5;",
       Lines({"变量 x = 1 + 2", "全局变量 g = \"a;b\"", "函数 f", "传出 x, \"a,b\", 5"})},
      {"并行 ; 整数; 跳出;默认类型", Lines({"并行", "整数", "跳出", "默认类型"})},
      {"x = a != b; a != b;", Lines({"传出 a,b", "运算 !=", "传入 x", "传出 a,b", "运算 !="})},
      {"x = f(); = 5;", Lines({"函数 f", "传入 x", "传出 5"})},
      {"x = f() + 1;", Lines({"传入 x"})},  // no expression code, the statement's own line stays
      {";;", ""},
      // A word over 16 starts an expression statement.
      {"abcdefghijklmnopq = 1;", Lines({"传出 1", "传入 abcdefghijklmnopq"})},
      // No "{" after the loop header: the rest of the block is dropped (kept as the language has it).
      {"当 (a) x = 1; y = 2;", Lines({"%WhileStart%", "传出 a", "传入 缓存0", "当 缓存0"})},
  };
  for (const auto& c : cases) {
    TestCompileHost host;
    const ScriptValue compiled = CompileScriptBlock(host, Block(c.body));
    EXPECT_EQ(compiled.GetType(), SVT_STRING) << c.body;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It picks out the loop without "{", where the end line is dropped with the rest of the block
    // and must not be expected.
    const bool dropsTheEnd = c.body.rfind("当 (a) x", 0) == 0;
    EXPECT_EQ(compiled.Text(), dropsTheEnd ? "脚本开始 t();\r\n" + c.compiled : Compiled(c.compiled))
        << c.body;
    EXPECT_TRUE(host.reports.empty()) << c.body;
  }
}

// The limits are inclusive: 256 bytes for a target and 1024 for a value. One byte more has
// different results: a long target makes the whole block unset, while a long value or condition
// keeps the statement's other lines.
TEST(ScriptBlockTest, TargetsAndValuesAtTheirLimits) {
  testsupport::TempProgramDir dir;
  platform::FakeClock clock;
  platform::ScopedTimeSource time(&clock);
  // The day log takes its name from the local date, so the clock is fixed before anything
  // compiles; the file name read below must match it.
  clock.SetLocalTime(2026, 3, 4, 10, 0, 0);
  TestCompileHost host;
  const std::string p256 = Repeat("p", 256), p257 = Repeat("p", 257);
  EXPECT_EQ(CompileScriptBlock(host, Block(p256 + " = 1;")).Text(),
            Compiled(Lines({"传出 1", ("传入 " + p256).c_str()})));
  EXPECT_TRUE(host.reports.empty());
  // An over-long target fails the block, reported with the text from the target on.
  const std::string rest = p257 + " = 1;\r\n脚本结束;";
  EXPECT_TRUE(CompileScriptBlock(host, Block(p257 + " = 1;")).IsUnset());
  EXPECT_EQ(host.reports, (std::vector<std::string>{"前缀超长:" + rest}));
  // An over-long value or condition only loses its code.
  host.reports.clear();
  const std::string s1024 = Repeat("s", 1024), s1025 = Repeat("s", 1025);
  EXPECT_EQ(CompileScriptBlock(host, Block("x = " + s1024 + ";")).Text(),
            Compiled(Lines({("传出 " + s1024).c_str(), "传入 x"})));
  EXPECT_EQ(CompileScriptBlock(host, Block("x = " + s1025 + ";")).Text(), Compiled(Lines({"传入 x"})));
  // Only the condition's own code is missing. The binding to 缓存0 and the 如果 that tests it are
  // still written.
  EXPECT_EQ(CompileScriptBlock(host, Block("如果 (" + s1025 + ") {}")).Text(),
            Compiled(Lines({"传入 缓存0", "如果 缓存0", "{", "}"})));
  EXPECT_TRUE(host.reports.empty());
  // Not silent: the readers' messages go to the day log (cut there at 1023 bytes).
  const std::string log = dir.Read("Game20260304.log");
  // Looks for 500 of the 1025 characters, since the cut at 1023 bytes means the whole value can't
  // be in the line.
  EXPECT_NE(log.find("后缀超长: " + Repeat("s", 500)), std::string::npos);
  EXPECT_NE(log.find("条件超长:(" + Repeat("s", 500)), std::string::npos);
}

// The report quotes the faulty statement up to its ";" and not the y = 1 after it, yet the whole
// block is unset, so the valid statement gives no code either.
TEST(ScriptBlockTest, AVariableWithoutEqualsFailsTheBlock) {
  for (const char* statement : {"变量 x;", "全局变量 g;"}) {
    TestCompileHost host;
    EXPECT_TRUE(CompileScriptBlock(host, Block(std::string(statement) + " y = 1;")).IsUnset()) << statement;
    EXPECT_EQ(host.reports, (std::vector<std::string>{std::string("变量缺少'=':") + statement}));
  }
}

// A clause compiles its value first and its binding last, and the closing ";" is optional. The
// results are the same lines that i = 0 and i = i + 1 give in the header of a 从 loop. A blank
// clause gives empty text, and the target limit of 256 holds here too.
TEST(ScriptBlockTest, AssignmentClauses) {
  TestCompileHost host;
  EXPECT_EQ(CompileAssignment(host, "i = i + 1").Text(), Lines({"传出 i,1", "运算 +", "传入 i"}));
  EXPECT_EQ(CompileAssignment(host, " i = 0;").Text(), Lines({"传出 0", "传入 i"}));
  EXPECT_EQ(CompileAssignment(host, "  ").Text(), "");
  EXPECT_TRUE(CompileAssignment(host, Repeat("p", 257) + " = 0").IsUnset());
}

}  // namespace
