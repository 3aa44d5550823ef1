/*
 * Turns script source into compiled statement lines, working on text alone. CompileScriptBlock
 * walks the block by byte position, chooses a branch by the leading word and hands expressions,
 * with a ";" added, to CompileExpression. There NextExpressionToken cuts the tokens, PushOperator
 * and Emit arrange them as a postfix queue in the host's buffers, and GenerateCode writes the
 * queue out. A finished expression leaves its result on the run time's value stack, so assignments
 * and conditions follow it with a 传入 line that names where the result goes.
 */
#include "engine/script/script_compiler.h"

#include <cstring>

#include "engine/base/day_log.h"
#include "engine/script/script_text.h"

namespace {

using namespace script_words;

constexpr std::string_view kIndent = "       ";

// Tested before the single characters, so ">=" is one token and not ">" followed by a lone "=",
// which would stop the tokenizing.
bool IsTwoByteOperator(std::string_view t) {
  return t == "==" || t == "&&" || t == "||" || t == ">=" || t == "<=" || t == "!=";
}

// strchr also finds the terminating zero of its list, so without the first test a zero byte would
// count as an operator.
bool IsOneByteOperator(char c) { return c != '\0' && std::strchr("+-*/%&|><", c) != nullptr; }

// Precedence rank of a token, on the stack and incoming alike.
int Rank(const std::string& t) {
  if (t.empty() || t == ";" || t == "(") return 0;
  if (t == ",") return 1;
  // Both share a rank and PushOperator pops equal ranks, so a || b && c groups from the left, as
  // (a || b) && c.
  if (t == "&&" || t == "||") return 2;
  if (t == "&" || t == "|") return 3;
  if (t == ">" || t == "<" || t == "==" || t == ">=" || t == "<=" || t == "!=") return 4;
  if (t == "+" || t == "-") return 5;
  if (t == "*" || t == "/" || t == "%") return 10;
  // Function names and plain words rank above the operators, so a function goes out before the
  // operator that follows its closing parenthesis is stacked.
  return 15;
}

// A '-' is unary at the start of the text or after an operator character, '(' or ','.
bool IsUnaryMinusPosition(std::string_view text, std::size_t at) {
  while (at > 0 && IsBlankChar(text[at - 1])) --at;
  if (at == 0) return true;
  const char c = text[at - 1];
  // The '=' covers the second byte of ==, >=, <= and !=, so the minus in a == -1 is unary.
  return std::strchr("+*-/%><&|=!(,", c) != nullptr;
}

// A full queue drops the entry and sets overflow, which stays set until Reset; CompileExpression
// checks it after each token and gives up.
void Emit(ScriptExpressionState& s, const ScriptToken& entry) {
  if (s.outputCount >= ScriptExpressionState::kOutputLimit) {
    s.overflow = true;
    return;
  }
  s.output[s.outputCount++] = entry;
}

// The shunting-yard step. In a*2+b; the '+' (5) finds '*' (10) stacked and sends it out first,
// then ';' flushes the '+', which queues a 2 * b +. Equal ranks pop too, so a-b-c means (a-b)-c.
void PushOperator(ScriptCompileHost& host, ScriptExpressionState& s, const ScriptToken& entry) {
  const std::string& token = entry.token.Text();
  if (token == ")") {
    // Sends out what was stacked inside the parentheses. The "(" is then dropped, while a function
    // name beneath it waits for a later token to pop it.
    while (s.operatorCount > 0 && s.operators[s.operatorCount - 1].token.Text() != "(")
      Emit(s, s.operators[--s.operatorCount]);
    if (s.operatorCount == 0)
      host.ReportError("运算格式括号不匹配!");  // and go on as if it matched
    else
      --s.operatorCount;
    return;
  }
  if (token != "(") {
    const int level = Rank(token);
    while (s.operatorCount > 0) {
      const ScriptToken& top = s.operators[s.operatorCount - 1];
      // The separate test for "(" matters when ';' comes in: both rank 0, so comparing ranks alone
      // would pop an open parenthesis into the queue.
      if (top.token.Text() == "(" || Rank(top.token.Text()) < level) break;
      Emit(s, top);
      --s.operatorCount;
    }
    // A comma just finishes the argument before it: in f(a+1,b) it sends out the '+', stops at the
    // "(" and is not stacked itself.
    if (token == ",") return;
  }
  if (s.operatorCount >= ScriptExpressionState::kOperatorLimit) {
    s.overflow = true;
    return;
  }
  s.operators[s.operatorCount++] = entry;
}

// The first of 缓存0 to 缓存4 not on the operand stack; empty when all five are in use.
ScriptValue AllocScriptTemp(const ScriptExpressionState& s) {
  // A temporary is in use while its name is among the operands. In (a+b)*(c+d) the first sum goes
  // to 缓存0, which is still waiting when the second is done, so that one gets 缓存1.
  for (char digit = '0'; digit <= '4'; ++digit) {
    const std::string name = std::string("缓存") + digit;
    bool used = false;
    for (int i = 0; i < s.operandCount && !used; ++i) used = s.operands[i].Text() == name;
    if (!used) return ScriptValue::String(name);
  }
  return ScriptValue();
}

// Goes from the deeper operand to the top, which keeps source order: a-b gives a,b.
std::string JoinOperands(const ScriptExpressionState& s, int from) {
  std::string text;
  for (int i = from; i < s.operandCount; ++i) {
    if (i > from) text += ',';
    text += s.operands[i].Text();
  }
  return text;
}

// Phase 2: the statement lines of the postfix queue.
ScriptValue GenerateCode(ScriptExpressionState& s) {
  // For the queue a 2 * b + the lines are 传出 a,2; 运算 *; 传入 缓存0; 传出 缓存0,b; 运算 +; and the sum stays
  // on the value stack.
  std::string code;
  for (int e = 0; e < s.outputCount; ++e) {
    const ScriptToken& entry = s.output[e];
    const std::string& token = entry.token.Text();
    if (entry.kind == -1) {
      if (s.operandCount >= ScriptExpressionState::kOperandLimit) return ScriptValue();
      s.operands[s.operandCount++] = entry.token;
    } else if (entry.kind > 0) {
      // Too few operands, as in "a+;", reject the expression and discard the lines written so far.
      if (s.operandCount < entry.kind) return ScriptValue();
      const int from = s.operandCount - entry.kind;
      AppendScriptLine(&code, std::string(kPushOut) + ' ' + JoinOperands(s, from));
      // Lowered before a temporary is chosen, so one that was just consumed can take the new
      // result.
      s.operandCount = from;
      AppendScriptLine(&code, std::string(entry.function ? kFunction : kOperate) + ' ' + token);
      // A result needs a name when entries follow or operands wait beneath it. Otherwise it stays
      // on the value stack for the caller's 传入.
      if (e + 1 < s.outputCount || s.operandCount > 0) {
        // With all five temporaries in use the line reads "传入 ;" and binds nothing; the empty
        // operand still counts (a sixth computed argument arrives empty): kept as the language has it.
        const ScriptValue temp = AllocScriptTemp(s);
        AppendScriptLine(&code, std::string(kTakeIn) + ' ' + temp.Text());
        s.operands[s.operandCount++] = temp;
      }
    } else if (entry.function) {
      // A call without arguments is no operand: its results stay on the value stack, so f() + 1
      // lacks an operand and gives no code (kept as the language has it).
      AppendScriptLine(&code, std::string(kFunction) + ' ' + token);
    } else if (IsPlainScriptWord(token)) {
      AppendScriptLine(&code, token);
    }
  }
  // Operands that no operator took: a lone b becomes 传出 b; and for a,b+1 the sum is first put in
  // 缓存0, giving 传出 a,缓存0; in source order.
  if (s.operandCount > 0) AppendScriptLine(&code, std::string(kPushOut) + ' ' + JoinOperands(s, 0));
  return ScriptValue::String(code);
}

// Reader messages left in the compile error text go to the day log.
void LogReaderMessage(std::string* error) {
  if (error->empty()) return;
  // Passed as an argument and not as the format, so a percent sign in the message is printed as it
  // stands.
  GameLog("%s", error->c_str());
  error->clear();
}

// The name is read first but written last: a = b + 1 gives 传出 b,1; 运算 +; 传入 a;.
ScriptValue CompileClause(ScriptCompileHost& host, std::string_view clause, std::string* error) {
  std::size_t used = 0;
  const ScriptValue name = CheckPrefixLength(clause, &used, error);
  if (name.IsUnset()) return ScriptValue();
  // A blank clause, such as an empty step in a for header, gives no code, not even the 传入 line.
  if (name.Text().empty() && used >= clause.size()) return ScriptValue::String("");
  std::size_t rest = 0;
  const ScriptValue expression = CheckSuffixLength(clause.substr(used), &rest, error);
  std::string code = CompileExpression(host, expression.Text() + ";").Text();
  AppendScriptLine(&code, std::string(kTakeIn) + ' ' + name.Text());
  return ScriptValue::String(code);
}

// Words that already belong to the compiled form; a block may use such statements directly, and
// they are carried over instead of being parsed as expressions.
bool IsCopiedWord(const std::string& w) {
  static constexpr std::string_view kWords[] = {kInterpreter, kTakeIn,   kPushOut, kVariable,
                                                kGlobal,      kFunction, kJump,    kLabel,
                                                kOperate,     kReturn,   kMatch};
  for (const std::string_view word : kWords)
    if (word == w) return true;
  return false;
}

// A condition's code and the two lines that test it.
void CompileCondition(ScriptCompileHost& host, const ScriptValue& condition, std::string_view test,
                      std::string* out) {
  *out += CompileExpression(host, condition.Text() + ";").Text();
  // Moves the result off the value stack into the temporary that the next line tests.
  AppendScriptLine(out, std::string(kTakeIn) + ' ' + std::string(kTemp0));
  AppendScriptLine(out, std::string(test) + ' ' + std::string(kTemp0));
}

}  // namespace

void AppendScriptLine(std::string* out, std::string_view statement) {
  out->append(kIndent);
  out->append(statement);
  out->append(";\r\n");
}

ScriptExpressionToken NextExpressionToken(std::string_view text, std::size_t* consumed) {
  ScriptExpressionToken t;
  std::size_t i = 0;
  while (i < text.size() && IsBlankChar(text[i])) ++i;
  // Kept apart from the consumed count because the unary minus check needs the position of the
  // token itself.
  t.start = i;
  *consumed = i;
  if (i >= text.size()) return t;  // kEnd
  if (i + 1 < text.size() && IsTwoByteOperator(text.substr(i, 2))) {
    t.token = ScriptValue::String(text.substr(i, 2));
    t.kind = 2;
    t.tokenClass = ScriptTokenClass::kOperator;
    *consumed = i + 2;
    return t;
  }
  const char c = text[i];
  if (IsOneByteOperator(c) || c == ';' || c == '(' || c == ')' || c == ',') {
    t.token = ScriptValue::String(text.substr(i, 1));
    t.kind = IsOneByteOperator(c) ? 2 : 0;
    t.tokenClass = IsOneByteOperator(c) ? ScriptTokenClass::kOperator : ScriptTokenClass::kPunctuation;
    *consumed = i + 1;
    return t;
  }
  std::size_t j = i;
  // Separators between quotes belong to the word, so a quoted a+b is one operand. A quote that
  // never closes runs the word to the end of the text.
  bool quoted = false;
  for (; j < text.size(); ++j) {
    if (text[j] == '"') {
      quoted = !quoted;
    } else if (!quoted && std::strchr("+-*/%()&|=><!; ,", text[j]) != nullptr) {
      break;
    }
  }
  const std::string_view word = text.substr(i, j - i);
  t.token = ScriptValue::String(word);
  if (word.empty()) {
    t.tokenClass = ScriptTokenClass::kEmpty;
    return t;
  }
  *consumed = j;
  // Asked before the search for "(", so a plain word followed by a parenthesis is not taken for a
  // function.
  if (IsPlainScriptWord(word)) {
    t.tokenClass = ScriptTokenClass::kPlainWord;
    return t;
  }
  std::size_t k = j;
  while (k < text.size() && IsBlankChar(text[k])) ++k;
  if (k < text.size() && text[k] == '(') {
    const std::string_view inside = text.substr(k + 1);
    const std::size_t close = FindClosingParenthesis(inside);
    if (close == std::string_view::npos) {
      t.tokenClass = ScriptTokenClass::kUnclosed;
      return t;
    }
    // f(a,b) gives 2. The arguments are just counted here; later calls read them as tokens, since
    // reading resumes right after the "(".
    t.kind = CountListItems(inside.substr(0, close));
    t.tokenClass = ScriptTokenClass::kFunction;
    *consumed = k + 1;
    return t;
  }
  t.kind = -1;
  t.tokenClass = ScriptTokenClass::kOperand;
  return t;
}

ScriptValue CompileExpression(ScriptCompileHost& host, std::string_view expression) {
  ScriptExpressionState& s = host.GetExpressionState();
  s.Reset();
  std::size_t pos = 0;
  // A token that does not return below consumes at least one byte, so the loop ends.
  for (;;) {
    std::size_t used = 0;
    const ScriptExpressionToken t = NextExpressionToken(expression.substr(pos), &used);
    const std::size_t start = pos + t.start;
    pos += used;
    switch (t.tokenClass) {
      case ScriptTokenClass::kEnd:
        // Operators still stacked here are not sent out, which is why callers end the text with
        // ";".
        return s.overflow ? ScriptValue() : GenerateCode(s);
      case ScriptTokenClass::kEmpty:
        return ScriptValue::String("");
      case ScriptTokenClass::kUnclosed:
        return ScriptValue();
      case ScriptTokenClass::kOperator:
      case ScriptTokenClass::kPlainWord:
        // A unary minus becomes a subtraction from zero: -a+b queues 0 a - b +.
        if (t.token.Text() == "-" && IsUnaryMinusPosition(expression, start))
          Emit(s, ScriptToken{ScriptValue::String("0"), -1, false});
        PushOperator(host, s, ScriptToken{t.token, t.kind, false});
        break;
      case ScriptTokenClass::kPunctuation:
        PushOperator(host, s, ScriptToken{t.token, 0, false});
        break;
      case ScriptTokenClass::kFunction:
        PushOperator(host, s, ScriptToken{t.token, t.kind, true});
        // The tokenizer consumed the "(" with the name, so it is stacked here for the commas and
        // the ")" to stop at.
        PushOperator(host, s, ScriptToken{ScriptValue::String("("), 0, false});
        break;
      case ScriptTokenClass::kOperand:
        Emit(s, ScriptToken{t.token, -1, false});
        break;
    }
    if (s.overflow) return ScriptValue();
  }
}

ScriptValue CompileAssignment(ScriptCompileHost& host, std::string_view clause) {
  std::string error;
  ScriptValue code = CompileClause(host, clause, &error);
  LogReaderMessage(&error);
  return code;
}

ScriptValue CompileScriptBlock(ScriptCompileHost& host, std::string_view block) {
  std::string out, error;
  std::size_t pos = 0;
  while (pos < block.size()) {
    std::size_t start = pos;
    while (start < block.size() && IsBlankChar(block[start])) ++start;
    if (start >= block.size()) break;
    std::size_t used = 0;
    const ScriptValue wordValue = SplitStatement(block.substr(pos), &used);
    const std::string& word = wordValue.Text();
    const std::size_t afterWord = pos + used;

    if (word == kBegin || word == kEnd || IsCopiedWord(word)) {
      // A ';' inside quotes does not end the statement; without a closing ';' the rest of the
      // block is copied.
      const std::size_t end = FindScriptCharOutsideQuotes(block, ';', start);
      const std::string_view statement =
          block.substr(start, end < block.size() ? end + 1 - start : end - start);
      if (word == kVariable || word == kGlobal) {
        // Without '=' before its ';' the run time would take the next statement as the value.
        const std::size_t stop = statement.find_first_of("=;");
        // Whichever of the two characters comes first decides: x=1; passes, while x; rejects the
        // whole block.
        if (stop == std::string_view::npos || statement[stop] != '=') {
          host.ReportError(std::string("变量缺少'=':").append(statement));
          return ScriptValue();
        }
      }
      if (word != kBegin && word != kEnd) out += kIndent;
      out += statement;
      out += "\r\n";
      pos = end < block.size() ? end + 1 : block.size();
    } else if (!word.empty() && IsPlainScriptWord(word)) {
      AppendScriptLine(&out, word);
      pos = afterWord;
    } else if (word == kIf || word == kElseIf) {
      std::size_t read = 0;
      const ScriptValue condition = CheckConditionLength(block.substr(afterWord), &read, &error);
      LogReaderMessage(&error);
      CompileCondition(host, condition, word, &out);
      pos = afterWord + read;
    } else if (word == kElse) {
      AppendScriptLine(&out, kElse);
      pos = afterWord;
    } else if (word == kWhile || word == kFor) {
      std::size_t read = 0;
      const ScriptValue header = CheckConditionLength(block.substr(afterWord), &read, &error);
      LogReaderMessage(&error);
      if (word == kWhile) {
        // The marker precedes the condition's code, so that code lies between the marker and the
        // test.
        AppendScriptLine(&out, kWhileStart);
        CompileCondition(host, header, kWhile, &out);
      } else {
        const std::string_view h = header.Text();
        // For i=0;i<3;i=i+1 the separators are at 3 and 7, giving init "i=0;", cond "i<3" and step
        // "i=i+1". A missing separator leaves the later parts empty.
        const std::size_t s1 = FindScriptCharOutsideQuotes(h, ';', 0);
        const std::size_t s2 = s1 < h.size() ? FindScriptCharOutsideQuotes(h, ';', s1 + 1) : h.size();
        const std::string_view init = h.substr(0, s1 < h.size() ? s1 + 1 : s1);
        const std::string_view cond = s1 < h.size() ? h.substr(s1 + 1, s2 - s1 - 1) : "";
        const std::string_view step = s2 < h.size() ? h.substr(s2 + 1) : "";
        out += CompileClause(host, init, &error).Text();
        LogReaderMessage(&error);
        // The step is written ahead of the condition, between the %ForStart% and %ForBeGin%
        // markers, although the source has it last.
        AppendScriptLine(&out, kForStart);
        out += CompileClause(host, step, &error).Text();
        LogReaderMessage(&error);
        AppendScriptLine(&out, kForBegin);
        CompileCondition(host, ScriptValue::String(cond), kForIf, &out);
      }
      // The loop's "{" is not emitted. Without one the rest of the block is dropped (kept as the
      // language has it).
      const std::size_t brace = FindScriptCharOutsideQuotes(block, '{', afterWord + read);
      if (brace >= block.size()) break;
      pos = brace + 1;
    } else {
      // An expression statement, with or without a target.
      const std::string_view statement = block.substr(start);
      std::size_t expressionStart = start;
      ScriptValue target;
      if (HasAssignment(statement)) {
        std::size_t read = 0;
        target = CheckPrefixLength(statement, &read, &error);
        // A target that is too long abandons the whole block, including the lines already
        // compiled.
        if (target.IsUnset()) {
          host.ReportError(error);
          return ScriptValue();
        }
        expressionStart = start + read;
      }
      std::size_t read = 0;
      const ScriptValue expression = CheckSuffixLength(block.substr(expressionStart), &read, &error);
      LogReaderMessage(&error);
      out += CompileExpression(host, expression.Text() + ";").Text();
      // x = f(a); ends with 传入 x;. A bare f(a); has no such line, and its results stay on the
      // value stack.
      if (!target.Text().empty()) AppendScriptLine(&out, std::string(kTakeIn) + ' ' + target.Text());
      pos = expressionStart + read;
    }
  }
  return ScriptValue::String(out);
}
