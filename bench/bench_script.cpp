// The script run time's statement speed: a compiled counting loop (8 statements a round) against
// the same loop in plain C++.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/script/script_compiler.h"
#include "engine/script/script_instance.h"

namespace {

// Supplies what compiling needs: one expression state that lives as long as the host. Reported
// errors are dropped, so the benchmark judges the script by the final value of i alone.
class BenchHost : public ScriptCompileHost {
 public:
  ScriptExpressionState& GetExpressionState() override { return m_state; }
  void ReportError(const std::string&) override {}

 private:
  ScriptExpressionState m_state;
};

void BM_ScriptLoop(benchmark::State& state) {
  // Kept as text because it is both spliced into the script's source and compared with the text of
  // i afterwards.
  const std::string limit = std::to_string(state.range(0));
  BenchHost host;
  ScriptInstance definition;
  definition.Load(CompileScriptBlock(
      host, "脚本开始 loop();\r\ni = 0;\r\n当 (i < " + limit + ") { i = i + 1; }\r\n脚本结束;"));
  // Outlives the instances, which are handed its address; the same globals serve all rounds.
  ScriptVariables globals;
  std::int64_t statements = 0;
  for (auto _ : state) {
    // Compiling stays outside the timing, but building an instance from the definition is timed in
    // each round.
    ScriptInstance instance(definition);
    instance.SetGlobals(&globals);
    int status = SCRIPT_NEXT;
    while (status == SCRIPT_NEXT) {
      status = instance.ExecuteStatement();
      // The call that ends the script is counted too.
      ++statements;
    }
    if (instance.GetVariable("i").Text() != limit) state.SkipWithError("the loop did not count to its end");
  }
  // The total over all rounds, which kIsRate divides by the measured time to give statements per
  // second.
  state.counters["statements"] =
      benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptLoop)->Arg(125000)->Unit(benchmark::kMillisecond);

void BM_ScriptLoopReference(benchmark::State& state) {
  const int limit = static_cast<int>(state.range(0));
  for (auto _ : state) {
    int i = 0;
    while (i < limit) {
      benchmark::DoNotOptimize(i);  // the counter stays in memory, as the script's does
      i = i + 1;
    }
  }
}
BENCHMARK(BM_ScriptLoopReference)->Arg(125000)->Unit(benchmark::kMillisecond);

}  // namespace
