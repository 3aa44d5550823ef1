// The script compiler: a script block in, its compiled text out. Statements become one-line
// statements ("       " + statement + ";\r\n"); conditions, loops and expressions are lowered to
// stack statements (传出, 运算, 函数, 传入) and the pseudo-statements %WhileStart%, %ForStart%,
// %ForBeGin% and %ForIF%. Expressions go through a shunting-yard conversion in fixed buffers that
// the host owns, so one host compiles one expression at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/script/script_value.h"

// One entry of the operator stack or the output queue: the token and its kind (-1 operand, 0
// punctuation, plain word or function without arguments, 2 operator, n > 0 a function's argument
// count); function tells a function name from an operator or a plain word.
struct ScriptToken {
  ScriptValue token;
  int kind = 0;
  bool function = false;
};

// The expression compiler's buffers. An expression that needs more entries than they hold is
// rejected instead of overrunning them.
struct ScriptExpressionState {
  static constexpr int kOperatorLimit = 40;
  static constexpr int kOutputLimit = 60;
  static constexpr int kOperandLimit = 60;
  ScriptToken operators[kOperatorLimit];
  ScriptToken output[kOutputLimit];
  ScriptValue operands[kOperandLimit];
  int operatorCount = 0;
  int outputCount = 0;
  int operandCount = 0;
  bool overflow = false;

  void Reset() {
    operatorCount = outputCount = operandCount = 0;
    overflow = false;
  }
};

// What the compiler needs of the script host: its expression buffers and its error report (a
// message box text).
class ScriptCompileHost {
 public:
  virtual ScriptExpressionState& GetExpressionState() = 0;
  virtual void ReportError(const std::string& text) = 0;

 protected:
  ~ScriptCompileHost() = default;
};

enum class ScriptTokenClass {
  kEnd,
  kEmpty,
  kOperator,
  kPunctuation,
  kPlainWord,
  kFunction,
  kOperand,
  kUnclosed
};

struct ScriptExpressionToken {
  ScriptValue token;
  int kind = 0;
  ScriptTokenClass tokenClass = ScriptTokenClass::kEnd;
  std::size_t start = 0;  // where the token begins in the text (after blanks)
};

// The next token of an expression; *consumed is the bytes read. A function name consumes its '('
// and counts its arguments; one whose '(' never closes is kUnclosed. A lone '=' or '!' gives
// kEmpty (nothing read).
ScriptExpressionToken NextExpressionToken(std::string_view text, std::size_t* consumed);

// The statement lines of an expression that ends with ';': SVT_STRING, empty when tokenizing
// stopped on an empty token; an empty SVT_UNSET value when an operator or function lacks operands,
// a call never closes, or the buffers would overflow.
ScriptValue CompileExpression(ScriptCompileHost& host, std::string_view expression);

// One clause "name = expression": its code and the line 传入 name;. An empty SVT_UNSET value when
// the name is too long; an empty text for a blank clause.
ScriptValue CompileAssignment(ScriptCompileHost& host, std::string_view clause);

// The compiled text of one script block (comments already removed), or an empty SVT_UNSET value
// when the block cannot be compiled (reported through the host). Reader messages go to the day log.
ScriptValue CompileScriptBlock(ScriptCompileHost& host, std::string_view block);

// Appends one compiled line: seven blanks, the statement, ";" and CR LF.
void AppendScriptLine(std::string* out, std::string_view statement);
