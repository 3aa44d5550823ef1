// Appending one marked-up chat line with a face picture to the chat log (laid out, scrolled to
// the bottom and painted on the memory display): to a log of 10,000 lines against the same append
// to a log of 100 lines. The log never removes text, so a long evening must not slow it: the
// ratio of the two is the figure. Each append is taken out again outside the timing, so the logs
// keep their lengths.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/display/display.h"
#include "tests/support/bmp_file.h"
#include "widgets/chat_rich_edit.h"

namespace {

// A 20 x 20 24-bit face picture in a folder of its own; the folder with its separator.
std::string FaceFolder() {
  static const std::string folder = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qubo_bench_chat_log";
    std::filesystem::create_directories(dir);
    const std::string bmp = testsupport::Bmp24(20, 20, [](int, int) { return 0xF0C030u; });
    std::ofstream(dir / "5.bmp", std::ios::binary) << bmp;
    return dir.string() + "/";
  }();
  return folder;
}

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

void AppendTo(benchmark::State& state) {
  static const bool displayReady = (platform::SetDisplay(platform::CreateDisplayBackend("memory")), true);
  (void)displayReady;
  CWnd host;
  host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 200), nullptr, 0);
  CChatRichEdit log;
  log.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, CRect(0, 0, 320, 200), &host, 1005);
  log.SetReadOnly(TRUE);
  log.SetDefaultFont();
  log.SetFacePath(FaceFolder());
  for (int i = 0; i < state.range(0); ++i)
    log.AppendMarkup(("<c=2906200> 第" + std::to_string(i) + "行 <c=8421440>张三说: 大家好\r\n").c_str());
  Pump();
  const char* line = " 王五说: <c=8421440>开始吧，快点出牌<><z=5>\r\n";
  for (auto _ : state) {
    const long before = log.GetTextLength();
    log.AppendMarkup(line);
    Pump();
    state.PauseTiming();
    log.SetReadOnly(FALSE);
    log.SetSel(before, -1);
    log.Clear();
    log.SetReadOnly(TRUE);
    state.ResumeTiming();
  }
  host.DestroyWindow();
}

void BM_AppendLine(benchmark::State& state) { AppendTo(state); }
void BM_AppendLineReference(benchmark::State& state) { AppendTo(state); }

BENCHMARK(BM_AppendLine)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendLineReference)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
