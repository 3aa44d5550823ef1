// The script language's words and text readers. Script text is UTF-8 inside; the limits of the
// readers count width, 1 for a byte below 0x80 and 2 for any other character (what the text
// takes in the game's own GBK encoding). Every reader takes the text from its reading position to
// an explicit end and reads nothing beyond it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/script/script_value.h"

// Keywords of the source and of the compiled form.
namespace script_words {
inline constexpr std::string_view kBegin = "脚本开始";
inline constexpr std::string_view kEnd = "脚本结束";
inline constexpr std::string_view kInterpreter = "解释器";
inline constexpr std::string_view kTakeIn = "传入";
inline constexpr std::string_view kPushOut = "传出";
inline constexpr std::string_view kVariable = "变量";
inline constexpr std::string_view kGlobal = "全局变量";
inline constexpr std::string_view kFunction = "函数";
inline constexpr std::string_view kJump = "跳转";
inline constexpr std::string_view kLabel = "标记";
inline constexpr std::string_view kOperate = "运算";
inline constexpr std::string_view kReturn = "返回";
inline constexpr std::string_view kMatch = "匹配";
inline constexpr std::string_view kParallel = "并行";
inline constexpr std::string_view kInteger = "整数";
inline constexpr std::string_view kDouble = "小数";
inline constexpr std::string_view kHandle = "句柄";
inline constexpr std::string_view kString = "字符";
inline constexpr std::string_view kDefaultType = "默认类型";
inline constexpr std::string_view kMatchEnd = "匹配完毕";
inline constexpr std::string_view kBreak = "跳出";
inline constexpr std::string_view kIf = "如果";
inline constexpr std::string_view kElseIf = "或者";
inline constexpr std::string_view kElse = "否则";
inline constexpr std::string_view kWhile = "当";
inline constexpr std::string_view kFor = "从";
inline constexpr std::string_view kWhileStart = "%WhileStart%";
inline constexpr std::string_view kForStart = "%ForStart%";
inline constexpr std::string_view kForBegin = "%ForBeGin%";
inline constexpr std::string_view kForIf = "%ForIF%";
inline constexpr std::string_view kTemp0 = "缓存0";
}  // namespace script_words

// Limits of the readers, in width.
inline constexpr std::size_t kScriptWordLimit = 16;
inline constexpr std::size_t kScriptNameLimit = 32;
inline constexpr std::size_t kScriptPrefixLimit = 256;
inline constexpr std::size_t kScriptTextLimit = 1024;

// Width of a text: 1 per byte below 0x80, 2 per other character.
std::size_t ScriptTextWidth(std::string_view text);
// Bytes of the character starting at text[0] (1 for an ASCII or a stray byte), at most text's size.
std::size_t ScriptCharLength(std::string_view text);

// Blank: space, CR, LF. Delimiter: space, ';', ',', '(', ')', '=' (and the end of the text).
inline bool IsBlankChar(char c) { return c == ' ' || c == '\r' || c == '\n'; }
inline bool IsDelimiterChar(char c) {
  return c == ' ' || c == ';' || c == ',' || c == '(' || c == ')' || c == '=' || c == '\0';
}
// The words that stand alone: 并行 整数 小数 句柄 字符 默认类型 匹配完毕 { } 跳出.
bool IsPlainScriptWord(std::string_view word);

// The readers: each returns the part read (SVT_STRING, or an empty SVT_UNSET value on failure),
// sets *consumed to the bytes read from text and, on overflow, writes its message (with the text
// from the reading position) into *error.
//
// The first word of a statement, after blanks; a leading "{" or "}" is a word by itself. One
// blank or ';' right after a word is consumed too. A word over 16 gives an empty word and
// consumes nothing, without a message.
ScriptValue SplitStatement(std::string_view text, std::size_t* consumed);
// A script name after blanks, up to a blank, ';', ',', '(', ')', '=' or the end: "函数名超长:%s".
ScriptValue CheckFunctionNameLength(std::string_view text, std::size_t* consumed, std::string* error);
// The text inside the first pair of parentheses, nesting counted: "条件超长:%s", also when the
// '(' or its ')' is missing (then nothing is consumed).
ScriptValue CheckConditionLength(std::string_view text, std::size_t* consumed, std::string* error);
// The text before '=' or ';' (consumed) or the end, trimmed: "前缀超长:%s".
ScriptValue CheckPrefixLength(std::string_view text, std::size_t* consumed, std::string* error);
// The text before the first ';' outside quotes (consumed) or the end, trimmed: "后缀超长:%s".
ScriptValue CheckSuffixLength(std::string_view text, std::size_t* consumed, std::string* error);

// The same readers as views into text, for the run time's statements: no copy is made. A part
// over its limit gives false, an empty part and the message. SplitStatementView also sets
// *scanned (when given) to the bytes it looked at: to the end of the word, a refused one's too.
std::string_view SplitStatementView(std::string_view text, std::size_t* consumed,
                                    std::size_t* scanned = nullptr);
// Where the run time, eating a word over 16 one character at a time from the start of text (blanks
// before the word included), first reads a word: the rest of the word once it is no wider than 16,
// or a '}' inside it, a word by itself. The bytes eaten; wordEnd is the end of the word
// (SplitStatementView's *scanned); 0 when the word is not over 16.
std::size_t EatWideWord(std::string_view text, std::size_t wordEnd);
bool ReadPrefixView(std::string_view text, std::size_t* consumed, std::string_view* part, std::string* error);
bool ReadSuffixView(std::string_view text, std::size_t* consumed, std::string_view* part, std::string* error);

// The first ch at or after start outside double quotes, or text.size().
std::size_t FindScriptCharOutsideQuotes(std::string_view text, char ch, std::size_t start);
// Whether the statement assigns: a '=' outside quotes before the first ';' outside quotes that
// is not part of "==", ">=", "<=" or "!=".
bool HasAssignment(std::string_view statement);
// Items of a comma list, commas counted outside quotes and parentheses: each comma ends an item,
// and the last stretch counts when it holds a byte outside quotes and parentheses that is neither
// blank nor delimiter, or a closing quote ("" 0, "a," 1, "a,,b" 3).
int CountListItems(std::string_view text);
// The parenthesis closing the '(' just before text (nesting counted, quotes respected), as an
// index into text; npos when it never closes.
std::size_t FindClosingParenthesis(std::string_view text);

// The next block, from 脚本开始 to the first ';' after the 脚本结束 that follows it; the position
// moves past it. An empty SVT_UNSET value, the position kept, when there is none.
ScriptValue SplitScriptBlocks(std::string_view text, std::size_t* position);
// Removes every "//" with the rest of its line, its line feed included, in one pass. Double quotes
// are not considered: a "//" inside a quoted text starts a comment too (kept as the language has
// it).
void StripScriptComments(std::string* text);
