// A script record: a compiled definition, or a running instance made as a copy of one (with its
// own copy of the text). It executes one compiled statement at a time on its value stack, its
// local variables, the host's global variables and its block stack.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/script/script_value.h"

// Results of statements, functions and runs.
enum ScriptStatus : int {
  SCRIPT_FINISHED = 10000,
  SCRIPT_NEXT = 10500,
  SCRIPT_WAIT = 11000,
  SCRIPT_CALL = 12000,
  SCRIPT_ERROR = 13000,
  SCRIPT_SUSPENDED = 14000,
  SCRIPT_NOT_HANDLED = 15000,
};

// An engine command queued when the instance finishes: {command, argument, target}.
struct ScriptCompletion {
  std::uint32_t command = 0;
  std::uint32_t argument = 0;
  std::uint32_t target = 0;
};

// The run time's text for a script whose run was cut short (a call too deep, a text too long).
std::string ScriptInterruptedText(std::string_view script);

// Variables by name, in byte order of the names.
using ScriptVariables = std::map<std::string, ScriptValue, std::less<>>;

// The items of one 传出 statement as read from the text: each a local variable's value (a local's
// value lives in its map node as long as the instance's locals are not cleared) or a value of its
// own. Good while no local has been added since it was read, as an item could then name it.
struct PushOutList {
  struct Item {
    const ScriptValue* local = nullptr;
    ScriptValue value;
  };
  std::vector<Item> items;
  std::size_t localCount = 0;  // the locals there were when it was read
  std::uint32_t next = 0;      // the read position after the statement
};

class ScriptInstance {
 public:
  static constexpr int kBlockLimit = 12;

  ScriptInstance() = default;
  ScriptInstance(const ScriptInstance& other);
  ScriptInstance& operator=(const ScriptInstance&) = delete;

  // Takes the compiled text (resetting a record that held one), version 1.0, position and
  // status 0, then parses the header. True when the header parsed.
  bool Load(const ScriptValue& compiled);
  // The name after 脚本开始 and the count of the parameter names in its parentheses.
  bool ParseHeader();

  // Executes the statement at the read position; a ScriptStatus.
  int ExecuteStatement();
  // The work done since Load (a copy starts at 0): one unit a statement, one a name bound or
  // value pushed or split, one a character read, copied, compared or scanned. A run bounded by
  // this ends in bounded time whatever its statements hold.
  std::uint64_t GetWork() const { return m_work; }

  // Value stack.
  void PushValue(const ScriptValue& value) { m_values.push_back(value); }
  void PushValue(ScriptValue&& value) { m_values.push_back(std::move(value)); }
  ScriptValue PopValue();
  int GetValueCount() const { return static_cast<int>(m_values.size()); }
  // A copy, or an empty SVT_UNSET value outside the stack.
  ScriptValue GetValue(int index) const;
  const ScriptValue* ValueAt(int index) const;
  void ClearValues() { m_values.clear(); }
  int AddResult(const ScriptValue& value) {
    m_values.push_back(value);
    return 1;
  }
  // The texts of all values joined with ",", and the length that join has.
  std::string JoinValues() const;
  std::size_t JoinedLength() const;
  // Pushes the comma-separated items of text (commas inside quotes do not split, quotes stay) as
  // SVT_STRING values; the new value count.
  int SplitScriptArgs(std::string_view text);

  // Variables.
  int SetVariable(std::string_view name, const ScriptValue& value);
  // The local, else the global, else the name's own text.
  ScriptValue GetVariable(std::string_view name) const;
  // The local, else the global, of that name; null for neither.
  const ScriptValue* FindVariable(std::string_view name) const;
  const ScriptVariables& GetLocals() const { return m_locals; }
  // Binds value index of the stack (from the bottom) to the local name; 0 with the error text
  // when there is no such value.
  int GetParamValue(int index, std::string_view name);
  void SetGlobals(ScriptVariables* globals) { m_globals = globals; }

  // Block stack: 0 for a plain block, the loop start for a loop.
  int PushBlock(std::uint32_t entry);
  int GetBlockDepth() const { return m_blockDepth; }

  std::string GetName() const { return m_name.GetText(); }
  std::string GetErrorText() const { return m_errorText.GetText(); }
  void SetErrorText(std::string_view text) { m_errorText = ScriptValue::String(text); }
  std::string GetFunctionName() const { return m_functionName.GetText(); }

  std::string_view Text() const { return m_source.Text(); }
  std::uint32_t GetReadPosition() const { return m_readPosition; }
  int GetStatus() const { return m_status; }
  void SetStatus(int status) { m_status = status; }
  std::uint32_t GetId() const { return m_id; }
  void SetId(std::uint32_t id) { m_id = id; }
  std::uint32_t GetAwaitedId() const { return m_awaitedId; }
  void SetAwaitedId(std::uint32_t id) { m_awaitedId = id; }
  ScriptInstance* GetCaller() const { return m_caller; }
  void SetCaller(ScriptInstance* caller) { m_caller = caller; }
  std::uint32_t GetParallelCount() const { return m_parallelCount; }
  void SetParallelCount(std::uint32_t count) { m_parallelCount = count; }
  int GetDeclaredParamCount() const { return m_paramCount; }
  double GetVersion() const { return m_version; }
  int GetDefaultType() const { return m_defaultType; }
  const ScriptCompletion* GetCompletion() const { return m_completion.get(); }
  void SetCompletion(const ScriptCompletion& completion) {
    m_completion = std::make_unique<ScriptCompletion>(completion);
  }

 private:
  // The statements (script_statements.cpp); each answers a ScriptStatus.
  int Fail(std::string_view text);
  std::string_view Rest() const;
  std::string_view ReadPrefix();
  std::string_view ReadSuffix(bool* ok = nullptr);
  int StatementVariable();
  int StatementGlobal();
  int StatementTakeIn();
  int StatementPushOut();
  int StatementFunction();
  int StatementJump();
  int StatementLabel();
  int StatementOperate();
  int StatementBegin();
  int StatementEnd();
  int StatementInterpreter();
  int StatementMatch();
  int StatementIf();
  int StatementElse();
  int StatementWhileStart();
  int StatementWhile();
  int StatementBreak();
  int StatementForStart();
  int StatementForBegin();
  int StatementForIf();
  int StatementOpen();
  int StatementClose();
  int StatementParallel();
  // 默认类型, 整数, 句柄, 小数, 字符: how 运算 types its operands (0 inferred, 1 integer, 2 unsigned,
  // 3 double, 4 string).
  template <int kType>
  int StatementType() {
    m_defaultType = kType;
    return SCRIPT_NEXT;
  }
  int StatementEmpty();
  // Binds the names of a list (up to ';' or ')') from position to the value stack, then moves the
  // read position past the next ';'.
  int BindNames(std::size_t position);
  // Reads the items of the 传出 statement at the read position into list.
  void ReadPushOutList(PushOutList* list);
  void Charge(std::size_t units) { m_work += units; }
  // Skips the block that follows (its "{" to its "}"); fails with message at the end of the text.
  int SkipBlock(const char* message);
  // Leaves the innermost loop past its closing "}"; fails with message at the end of the text.
  int LeaveLoop(const char* message);
  // A tested statement: true goes on, false skips the block or leaves the loop.
  int TestCondition(bool loop, const char* message);

  std::unique_ptr<ScriptCompletion> m_completion;
  std::uint32_t m_parallelCount = 0;
  std::uint8_t m_paramCount = 0;
  ScriptValue m_source;
  ScriptInstance* m_caller = nullptr;
  ScriptValue m_name;
  ScriptValue m_errorText;
  double m_version = 0.0;
  std::uint32_t m_readPosition = 0;
  int m_status = 0;
  std::uint32_t m_id = 0;
  std::uint32_t m_awaitedId = 0;
  int m_defaultType = 0;
  std::uint32_t m_blocks[kBlockLimit] = {};
  std::uint8_t m_blockDepth = 0;
  ScriptValue m_functionName;
  std::vector<ScriptValue> m_values;
  ScriptVariables m_locals;
  ScriptVariables* m_globals = nullptr;
  std::uint64_t m_work = 0;
  // The items of each 传出 statement run so far, by its position: a loop pushes them again
  // without reading the text, looking names up or making their texts anew.
  std::unordered_map<std::uint32_t, PushOutList> m_pushOuts;
};
