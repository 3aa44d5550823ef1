#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/script/script_instance.h"
#include "engine/script/script_text.h"
#include "platform/base/text.h"
#include "tests/engine/script/script_runner.h"

namespace {

using scripttest::Lines;
using scripttest::ScriptRunner;

TEST(ScriptStatementsTest, ProgramsRunToTheirLocals) {
  const struct {
    const char* body;
    const char* params;
    const char* arguments;
    std::map<std::string, std::string> locals;
  } cases[] = {
      {"i = 0; 当 (i < 3) { i = i + 1; }", "", "", {{"i", "3"}}},
      {"s = 0; 从 (i = 0; i < 3; i = i + 1) { s = s + i; }", "", "", {{"s", "3"}, {"i", "3"}}},
      {"如果 (a) { r = 1; } 否则 { r = 2; }", "a", "1", {{"r", "1"}}},
      {"如果 (a) { r = 1; } 否则 { r = 2; }", "a", "0", {{"r", "2"}}},
      {"如果 (a) { r = 1; } 否则 { r = 2; } 或者 (b) { d = 1; }", "a, b", "1,1", {{"r", "1"}, {"d", "1"}}},
      {"如果 (a) { r = 1; } 或者 (b) { d = 1; }", "a, b", "0,0", {{"r", "(none)"}, {"d", "(none)"}}},
      {"或者 (b) { d = 1; }", "b", "1", {{"d", "1"}}},
      // 跳出 from a 如果 inside a loop.
      {"i = 0; 当 (i < 10) { i = i + 1; 如果 (i == 2) { 跳出; } } x = 1;", "", "", {{"i", "2"}, {"x", "1"}}},
      {"从 (i = 0; i < 10; i = i + 1) { 如果 (i > 3) { 跳出; } } x = i;", "", "", {{"x", "4"}}},
      // A loop that ends by its own condition with a 如果 block inside: the block's end does not
      // end the loop, and the loop's end goes on after it.
      {"i = 0; 当 (i < 3) { 如果 (i == 1) { y = 1; } i = i + 1; } x = 1;",
       "",
       "",
       {{"i", "3"}, {"y", "1"}, {"x", "1"}}},
      // Back to a passed label; a jump to a label not yet passed does nothing.
      {"n = 0; 标记 top; n = n + 1; 如果 (n < 3) { 跳转 top; }", "", "", {{"n", "3"}}},
      {"跳转 later; x = 1; 标记 later; y = 2;", "", "", {{"x", "1"}, {"y", "2"}}},
      // A plain substring: x = 1 finds 标记 10 first.
      {"x = 1; 匹配 x; 标记 10; r = 10; 返回; 标记 1; r = 1; 返回; 匹配完毕; r = 0;", "", "", {{"r", "10"}}},
      {"x = 7; 匹配 x; 标记 1; r = 1; 返回; 匹配完毕; r = 0;", "", "", {{"r", "0"}}},
      {"传出 10,9; 运算 <; 传入 r; 字符; 传出 10,9; 运算 <; 传入 s;",
       "",
       "",
       {{"r", "FALSE"}, {"s", "TRUE"}}},
      {"传出 10,9; 运算 >; 传入 r; 字符; 传出 10,9; 运算 >; 传入 s;", "", "", {{"r", "TRUE"}, {"s", "TRUE"}}},
      {"传出 10,9; 运算 <=; 传入 r; 传出 9,9; 运算 <=; 传入 s;", "", "", {{"r", "FALSE"}, {"s", "TRUE"}}},
      {"变量 x = 7; 传出 x, \"a,b\", 5; 传入 p, q, r;", "", "", {{"p", "7"}, {"q", "a,b"}, {"r", "5"}}},
      {"传出 x, \"a,b\", 5; 传入 p, q, r;", "", "", {{"p", "x"}, {"q", "a,b"}, {"r", "5"}}},
      {"a = 7 / 0; b = 7 % 0; c = 7 % 3; d = -7 % 3;",
       "",
       "",
       {{"a", "0"}, {"b", "0"}, {"c", "1"}, {"d", "-1"}}},
      {"传出 -2147483648,-1; 运算 %; 传入 m; 传出 -2147483648,-1; 运算 /; 传入 q;",
       "",
       "",
       {{"m", "0"}, {"q", "-2147483648"}}},
      {"a = 1.5 + 2; b = \"x\" + 1; c = 6 & 3; d = 6 | 3; e = 1 && 0; f = 0 || 2; g = 2 != 2;",
       "",
       "",
       {{"a", "3.500000"},
        {"b", "x1"},
        {"c", "2"},
        {"d", "7"},
        {"e", "FALSE"},
        {"f", "TRUE"},
        {"g", "FALSE"}}},
      {"小数; a = 1 + 2; 整数; b = 2.9 + 1; 句柄; c = 0 - 1; 默认类型; d = 1 + 1.5;",
       "",
       "",
       {{"a", "3.000000"}, {"b", "3"}, {"c", "-1"}, {"d", "2"}}},
      // 变量 keeps its text as written.
      {"变量 v = 1 + 2; 变量 w = \"q\";", "", "", {{"v", "1 + 2"}, {"w", "\"q\""}}},
      {"解释器 0.9; 并行; 并行;", "", "", {}},
  };
  // With QUBO_SCRIPT_RUN_CORPUS naming a folder, the compiled programs are written there: the seeds
  // of fuzz_script_run.
  const char* corpus = std::getenv("QUBO_SCRIPT_RUN_CORPUS");
  int index = 0;
  for (const auto& c : cases) {
    ScriptRunner run;
    ASSERT_TRUE(run.Compile(ScriptRunner::Source(c.body, c.params))) << c.body;
    if (corpus)
      std::ofstream(std::string(corpus) + "/program-" + std::to_string(index++)) << run.instance.Text();
    EXPECT_EQ(run.Run(c.arguments), SCRIPT_FINISHED) << c.body << " " << run.instance.GetErrorText();
    for (const auto& [name, value] : c.locals) EXPECT_EQ(run.Local(name), value) << c.body << ": " << name;
    EXPECT_EQ(run.instance.GetBlockDepth(), 0) << c.body;
  }
}

TEST(ScriptStatementsTest, InterpreterParallelAndFunctionNames) {
  ScriptRunner run;
  ASSERT_TRUE(run.Compile(ScriptRunner::Source("解释器 0.5; 并行; 并行; f = g; 函数 @f; 函数 h;")));
  EXPECT_EQ(run.Run(), SCRIPT_CALL);
  EXPECT_EQ(run.instance.GetFunctionName(), "g");
  EXPECT_EQ(run.instance.GetVersion(), 0.5);
  EXPECT_EQ(run.instance.GetParallelCount(), 2u);
  EXPECT_EQ(run.Run(), SCRIPT_CALL);  // the host answers; the script goes on
  EXPECT_EQ(run.instance.GetFunctionName(), "h");
  EXPECT_EQ(run.Run(), SCRIPT_FINISHED);
  EXPECT_EQ(run.instance.GetStatus(), 0);  // 脚本结束 leaves 0
}

TEST(ScriptStatementsTest, AGbkSourceSkipsABlockNamingSheng) {
  // 聖 is C2 7D in GBK: a '}' to a byte scan of the file's own bytes.
  const std::string gbk =
      platform::Utf8ToGbk(ScriptRunner::Source("如果 (a) { 聖 = 1; x = 2; } r = 3;", "a"));
  ASSERT_NE(gbk.find("\xC2\x7D"), std::string::npos);
  ScriptRunner run;
  ASSERT_TRUE(run.Compile(platform::DecodeTextFile(gbk)));
  EXPECT_EQ(run.Run("0"), SCRIPT_FINISHED);
  EXPECT_EQ(run.Local("聖"), "(none)");
  EXPECT_EQ(run.Local("x"), "(none)");
  EXPECT_EQ(run.Local("r"), "3");
}

TEST(ScriptStatementsTest, ErrorsStopTheScriptWithTheirTexts) {
  const struct {
    const char* body;
    const char* params;
    const char* arguments;
    std::string error;  // the error text starts with this
  } cases[] = {
      {"{ { { { { { { { { { { { { } } } } } } } } } } } } }", "", "", "段落嵌套过多!"},
      {"x = 1; }", "", "", "右括号匹配错误!少了一个左括号,大哥!"},
      {"否则 { x = 1; }", "", "", "Else语法错误，缺乏前置条件\r\n       {;"},
      {"全局变量 g = 1; 全局变量 g = 2;", "", "", "脚本t全局变量g重复定义!"},
      {"解释器 2.0;", "", "", "脚本版本号过高,请换用更高级的脚本解释器!"},
      {"x = 1; 匹配 x; 标记 1; 返回;", "", "", "匹配错误，没有正确的结束语."},
      {"x = 1; 匹配 x; 标记 1; 匹配完毕;", "", "", "脚本调用了一个无法识别的符号:匹配完毕!"},
      {"传出 ,; 传入 y; 匹配 y;", "", "", "匹配语句不能匹配空."},
      {"传出 1; 运算 +;", "", "", "运算传入参数不能小于2,+;\r\n脚本结束;"},
      {"传出 1,2; 运算 ^;", "", "", "无法匹配的运算操作符^!"},
      {"传出 1,2,3; 传入 a,,b;", "", "", "传入：接受参数名不能为空!"},
      {"", "a, b", "1", "t:GetParamValue错误,传入参数不足!"},
  };
  for (const auto& c : cases) {
    ScriptRunner run;
    ASSERT_TRUE(run.Compile(ScriptRunner::Source(c.body, c.params))) << c.body;
    EXPECT_EQ(run.Run(c.arguments), SCRIPT_ERROR) << c.body;
    EXPECT_EQ(run.instance.GetErrorText().rfind(c.error, 0), 0u)
        << c.body << ": " << run.instance.GetErrorText();
  }
}

TEST(ScriptStatementsTest, ALoopThatKeepsJoiningTextsStopsAtTheLongestText) {
  // Each loop reaches the longest text exactly (1 + 15 * 4369 and 2 ^ 16 bytes); the join after
  // that fails with the run time's message for a run cut short.
  const char* cases[] = {
      "s = \"s\"; 当 (1) { s = s + \"0123456789abcde\"; }",
      "s = \"s\"; 当 (1) { s = s + s; }",
      "字符; s = \"s\"; 当 (1) { s = s * \"0123456789abcde\"; }",
  };
  for (const char* body : cases) {
    ScriptRunner run;
    ASSERT_TRUE(run.Compile(ScriptRunner::Source(body))) << body;
    EXPECT_EQ(run.Run(), SCRIPT_ERROR) << body;
    EXPECT_EQ(run.instance.GetErrorText(), ScriptInterruptedText("t")) << body;
    EXPECT_EQ(run.Local("s").size(), kScriptValueTextLimit) << body;
  }
}

TEST(ScriptStatementsTest, AGlobalIsSharedAndASecondRunThatDefinesItFails) {
  ScriptRunner first;
  // Globals are read by name (匹配, 如果, 函数 @), not by 传出.
  ASSERT_TRUE(first.Compile(ScriptRunner::Source("全局变量 g = 5; 匹配 g; 标记 5; x = 5; 返回; 匹配完毕;")));
  EXPECT_EQ(first.Run(), SCRIPT_FINISHED);
  EXPECT_EQ(first.Local("x"), "5");
  EXPECT_EQ(first.globals.at("g").Text(), "5");
  // A second instance over the same globals reads it, and fails when it defines it again.
  ScriptInstance second(first.instance);
  ASSERT_TRUE(second.Load(ScriptValue::String(std::string(first.instance.Text()))));
  EXPECT_EQ(second.GetVariable("g").Text(), "5");
  int status = SCRIPT_NEXT;
  while (status == SCRIPT_NEXT) status = second.ExecuteStatement();
  EXPECT_EQ(status, SCRIPT_ERROR);
  EXPECT_EQ(second.GetErrorText(), "脚本t全局变量g重复定义!");
}

std::string HandMade(std::initializer_list<const char*> statements) {
  return "脚本开始 t();\r\n" + Lines(statements);
}

TEST(ScriptStatementsTest, HandMadeTextNeverReadsOutsideItself) {
  const struct {
    std::string text;
    int status;
    std::string error;
  } cases[] = {
      // An over-long word is eaten one character at a time, then reported.
      {HandMade({"abcdefghijklmnopqrstu"}), SCRIPT_ERROR, "脚本调用了一个无法识别的符号:fghijklmnopqrstu!"},
      {HandMade({"一二三四五六七八九十"}), SCRIPT_ERROR, "脚本调用了一个无法识别的符号:三四五六七八九十!"},
      // A jump at or past the end, or before the start, finishes the script.
      {HandMade({"变量 p = 99999", "跳转 p", "变量 x = 1"}), SCRIPT_FINISHED, ""},
      {HandMade({"变量 p = -5", "跳转 p", "变量 x = 1"}), SCRIPT_FINISHED, ""},
      {HandMade({"%ForStart%", "传出 1"}), SCRIPT_ERROR, "条件句括号匹配错误!\r\n       传出 1;\r\n"},
      {HandMade({"传出 0", "传入 c", "如果 c", "{", "变量 x = 1"}), SCRIPT_ERROR, "条件句括号匹配错误!"},
      {HandMade({"传出 TRUE", "否则", "{", "变量 x = 1"}), SCRIPT_ERROR, "条件句Else括号匹配错误!"},
      {HandMade({"%WhileStart%", "传出 0", "传入 c", "当 c", "变量 x = 1"}), SCRIPT_ERROR,
       "While条件句括号匹配错误!"},
      {HandMade({"%WhileStart%", "传出 0", "传入 c", "%ForIF% c", "变量 x = 1"}), SCRIPT_ERROR,
       "条件句括号匹配错误!"},
      {HandMade({"{", "跳出", "变量 x = 1"}), SCRIPT_ERROR, "跳出失败!"},
      {HandMade({"{", "跳出", "}", "}"}), SCRIPT_ERROR, "跳出失败!"},  // no loop to leave
      {HandMade({"跳出", "变量 y = 1"}), SCRIPT_FINISHED, ""},         // outside any block: nothing
      {"", SCRIPT_FINISHED, "脚本名为空!"},
      {"\"{", SCRIPT_ERROR, "脚本调用了一个无法识别的符号:\"!"},
  };
  for (const auto& c : cases) {
    ScriptRunner run;
    run.LoadCompiled(c.text);
    EXPECT_EQ(run.Run(), c.status) << c.text;
    EXPECT_EQ(run.instance.GetErrorText(), c.error) << c.text;
    EXPECT_EQ(run.Local("x"), "(none)") << c.text;
  }
}

TEST(ScriptStatementsTest, APushOutRunAgainPushesWhatItsNamesHoldThen) {
  // Each pass binds y and x to what was pushed: the names become locals after the first pass and
  // swap their values on every pass after it.
  ScriptRunner run;
  run.LoadCompiled(HandMade({"%WhileStart%", "传出 x, y, \"q\"", "传入 y, x", "}"}));
  const std::vector<std::vector<std::string>> pushed = {
      {"x", "y", "q"}, {"y", "x", "q"}, {"x", "y", "q"}, {"y", "x", "q"}};
  for (const std::vector<std::string>& expected : pushed) {
    ASSERT_EQ(run.instance.ExecuteStatement(), SCRIPT_NEXT);  // %WhileStart% the first time, else }
    if (run.instance.GetBlockDepth() == 0) {
      ASSERT_EQ(run.instance.ExecuteStatement(), SCRIPT_NEXT);
    }
    ASSERT_EQ(run.instance.ExecuteStatement(), SCRIPT_NEXT);  // 传出
    std::vector<std::string> values;
    for (int i = 0; i < run.instance.GetValueCount(); ++i) values.push_back(run.instance.GetValue(i).Text());
    EXPECT_EQ(values, expected);
    ASSERT_EQ(run.instance.ExecuteStatement(), SCRIPT_NEXT);  // 传入
  }
}

// Compiled text: the statements before, then a loop whose first statement is 并行 (so its passes
// can be counted) around the body.
std::string LoopText(const std::vector<std::string>& before, const std::vector<std::string>& body) {
  std::string text = HandMade({});
  for (const std::string& s : before) AppendScriptLine(&text, s);
  AppendScriptLine(&text, "%WhileStart%");
  AppendScriptLine(&text, "并行");
  for (const std::string& s : body) AppendScriptLine(&text, s);
  AppendScriptLine(&text, "}");
  return text;
}

TEST(ScriptStatementsTest, EveryStatementIsChargedForWhatItReads) {
  // Scripts whose statements read much, and the least work each must be charged: a loop for three
  // whole passes, a script without a loop to its end. A statement that reads names or bytes without
  // counting them lets a run bounded by its work read without bound.
  constexpr int kPasses = 3;
  std::string names, bound;
  for (int i = 0; i < 300; ++i) {
    names += i ? ",s" : "s";
    bound += (i ? ",v" : "v") + std::to_string(i);
  }
  const std::string ones(kScriptValueTextLimit, '1');
  const std::string digits(kScriptTextLimit - 24, '1');  // a value a suffix can hold, read as true
  // Statements never run: a block skipped or the rest of a loop left, read to find its end.
  std::vector<std::string> filler;
  std::size_t fillerBytes = 0;
  for (int i = 0; i < 20; ++i) {
    filler.push_back("变量 x" + std::to_string(i) + " = " + std::string(100, 'x'));
    fillerBytes += filler.back().size();
  }
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b, std::vector<std::string> c) {
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
  };
  const struct {
    const char* name;
    std::string text;
    std::uint64_t least;
  } cases[] = {
      {"300 names pushed", LoopText({}, {"传出 " + names}), kPasses * 300},
      {"300 names bound", LoopText({}, {"传出 " + names, "传入 " + bound}), kPasses * (600 + bound.size())},
      {"two longest texts compared",
       LoopText({}, {"传出 \"" + ones + "\",\"" + ones + "\"", "运算 ==", "传入 r"}),
       kPasses * 2 * ones.size()},
      {"a block skipped", LoopText({}, with({"传出 0", "传入 c", "如果 c", "{"}, filler, {"}"})),
       kPasses * fillerBytes},
      {"the rest of a loop left by 跳出", LoopText({}, with({"%WhileStart%", "跳出"}, filler, {"}"})),
       kPasses * fillerBytes},
      {"a condition's long value", LoopText({"变量 x = " + digits}, {"当 x"}), kPasses * digits.size()},
      // Failing binds, which end the script: the names bound and the bytes scanned up to there.
      {"a name past the values", HandMade({("传出 " + names).c_str(), ("传入 " + bound + ",w").c_str()}),
       bound.size()},
      {"an empty name after many", HandMade({("传出 " + names).c_str(), ("传入 " + bound + ",,w").c_str()}),
       bound.size()},
      // A word over 16, read to its end before it is refused; one with a '}' that closes the loop.
      {"a word of 2000", HandMade({std::string(2000, 'a').c_str()}), 2000},
      {"a word of 2000 with a '}' in it", LoopText({}, {"x}" + std::string(2000, 'a')}), kPasses * 2000},
  };
  for (const auto& c : cases) {
    ScriptRunner run;
    ASSERT_TRUE(run.LoadCompiled(c.text)) << c.name;
    int status = SCRIPT_NEXT;
    for (int i = 0; i < 100000 && status == SCRIPT_NEXT && run.instance.GetParallelCount() <= kPasses; ++i)
      status = run.instance.ExecuteStatement();
    EXPECT_TRUE(status == SCRIPT_NEXT ? run.instance.GetParallelCount() == kPasses + 1
                                      : status == SCRIPT_ERROR)
        << c.name << ": " << status << " " << run.instance.GetErrorText();
    EXPECT_GE(run.instance.GetWork(), c.least) << c.name;
  }
}

TEST(ScriptStatementsTest, AWordOver16IsReadOnce) {
  // However long, the word is read once on its way to the error at the rest that fits: a text of
  // one long word ends in a few statements, not one a character.
  ScriptRunner run;
  ASSERT_TRUE(run.LoadCompiled(HandMade({(std::string(200000, 'a') + "bcdefghijklmnopq").c_str()})));
  EXPECT_EQ(run.Run("", 4), SCRIPT_ERROR);
  EXPECT_EQ(run.instance.GetErrorText(), "脚本调用了一个无法识别的符号:bcdefghijklmnopq!");
}

TEST(ScriptStatementsTest, AFinishedOrSuspendedInstanceStaysSo) {
  ScriptRunner run;
  ASSERT_TRUE(run.Compile(ScriptRunner::Source("x = 1;")));
  run.instance.SetStatus(SCRIPT_SUSPENDED);
  EXPECT_EQ(run.instance.ExecuteStatement(), SCRIPT_SUSPENDED);
  EXPECT_EQ(run.instance.GetReadPosition(), 0u);
  run.instance.SetStatus(0);
  EXPECT_EQ(run.Run(), SCRIPT_FINISHED);
  EXPECT_EQ(run.instance.GetReadPosition(), 0u);  // 脚本结束 rewinds
  EXPECT_EQ(run.instance.GetStatus(), 0);
}

TEST(ScriptInstanceTest, ValuesVariablesAndBlocks) {
  ScriptInstance instance;
  ScriptVariables globals{{"g", ScriptValue::String("global")}, {"both", ScriptValue::String("global")}};
  instance.SetGlobals(&globals);
  instance.SetVariable("both", ScriptValue(3));
  EXPECT_EQ(instance.GetVariable("both").Text(), "3");
  EXPECT_EQ(instance.GetVariable("g").Text(), "global");
  EXPECT_EQ(instance.GetVariable("nothing").Text(), "nothing");
  EXPECT_EQ(instance.GetVariable("nothing").GetType(), SVT_STRING);

  const struct {
    const char* text;
    std::vector<std::string> items;
  } splits[] = {
      {"", {}},
      {"a", {"a"}},
      {" a , b ,c ", {"a", "b", "c "}},  // blanks after the last item stay
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a"}},
      {"\"x,y\",z", {"\"x,y\"", "z"}},
  };
  for (const auto& s : splits) {
    instance.ClearValues();
    EXPECT_EQ(instance.SplitScriptArgs(s.text), static_cast<int>(s.items.size())) << s.text;
    for (std::size_t i = 0; i < s.items.size(); ++i)
      EXPECT_EQ(instance.GetValue(static_cast<int>(i)).Text(), s.items[i]);
  }
  instance.ClearValues();
  instance.SplitScriptArgs("a,b");
  EXPECT_EQ(instance.AddResult(ScriptValue(1.5)), 1);
  EXPECT_EQ(instance.JoinValues(), "a,b,1.500000");
  EXPECT_TRUE(instance.GetValue(3).IsUnset());
  EXPECT_TRUE(instance.GetValue(-1).IsUnset());
  EXPECT_EQ(instance.PopValue().Text(), "1.500000");
  EXPECT_EQ(instance.GetParamValue(1, "p"), 1);
  EXPECT_EQ(instance.GetVariable("p").Text(), "b");
  EXPECT_EQ(instance.GetValueCount(), 2);  // values are not removed
  EXPECT_EQ(instance.GetParamValue(2, "q"), 0);

  for (int i = 0; i < ScriptInstance::kBlockLimit; ++i) EXPECT_EQ(instance.PushBlock(0), 1);
  EXPECT_EQ(instance.PushBlock(0), 0);
  EXPECT_EQ(instance.GetErrorText(), "段落嵌套过多!");
}

TEST(ScriptInstanceTest, ACopyHasItsOwnText) {
  ScriptRunner run;
  ASSERT_TRUE(run.Compile(ScriptRunner::Source("x = 1;", "a, b")));
  EXPECT_EQ(run.instance.GetDeclaredParamCount(), 2);
  const ScriptInstance copy(run.instance);
  EXPECT_EQ(copy.Text(), run.instance.Text());
  EXPECT_NE(copy.Text().data(), run.instance.Text().data());
  EXPECT_EQ(copy.GetName(), "t");
  EXPECT_EQ(copy.GetDeclaredParamCount(), 2);
}

}  // namespace
