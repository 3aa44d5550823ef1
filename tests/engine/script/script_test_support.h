// Pieces of the script language's tests: a compile host that keeps its reports, and the compiled
// form written as a list of statements.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/script/script_compiler.h"

namespace scripttest {

class TestCompileHost : public ScriptCompileHost {
 public:
  ScriptExpressionState& GetExpressionState() override { return state; }
  void ReportError(const std::string& text) override { reports.push_back(text); }

  ScriptExpressionState state;
  std::vector<std::string> reports;
};

// Indented compiled lines: seven blanks, the statement, ";" and CR LF each.
inline std::string Lines(std::initializer_list<const char*> statements) {
  std::string out;
  for (const char* s : statements) AppendScriptLine(&out, s);
  return out;
}

// The piece written n times over.
inline std::string Repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

}  // namespace scripttest
