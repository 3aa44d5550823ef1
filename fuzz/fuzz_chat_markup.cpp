// Chat lines in the chat markup, as other players' chat and the server's notices bring them, into
// the chat log: tags, pictures, links and addresses laid out, scrolled and painted. No input may
// crash, hang or leak. The trailing byte chooses the link switch (bit 0), address detection
// (bit 1), the maximum size (bits 2-3) and the log's width (bits 4-7); the glyphs come from the
// fake rasterizer so large sizes stay fast.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/display/display.h"
#include "platform/gdi/glyphs.h"
#include "tests/support/bmp_file.h"
#include "widgets/chat_rich_edit.h"

namespace {

struct Log {
  Log() {
    platform::UseGlyphRasterizer(platform::MakeFakeRasterizer());
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qubo_fuzz_chat_markup";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "1.bmp", std::ios::binary)
        << testsupport::Bmp24(20, 20, [](int x, int) { return x < 10 ? 0xF0C030u : 0x60A0F0u; });
    host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 120), nullptr, 0);
    log.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, CRect(0, 0, 320, 120), &host, 1005);
    log.SetDefaultFont();
    log.SetFacePath(dir.string() + "/");
    log.SetEventMask(ENM_LINK);
  }
  CWnd host;
  CChatRichEdit log;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Log* const fixture = new Log;  // kept for the whole run, as the pane keeps its log
  CChatRichEdit& log = fixture->log;
  std::uint8_t options = 0x35;
  if (size >= 1) options = data[--size];
  static constexpr int kMaxSizes[] = {300, 2000, 3000, -100};
  log.EnableLinks(options & 1);
  log.EnableAutoUrlDetect((options & 2) ? TRUE : FALSE);
  log.SetMaxSize(kMaxSizes[(options >> 2) & 3]);
  log.MoveWindow(0, 0, 16 + 20 * (options >> 4), 120);
  log.SetWindowText("");

  const std::string text(reinterpret_cast<const char*>(data), size);
  log.AppendMarkup(text.c_str());
  log.AppendMarkup(text.c_str());  // a second time after itself, as the log grows
  log.UpdateWindow();
  const long length = log.GetTextLength();
  for (long i = 0; i <= length; i += 7) {
    const CPoint p = log.PosFromChar(i);
    ::SendMessage(log, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x + 1, p.y + 1));
    ::SendMessage(log, WM_LBUTTONUP, 0, MAKELPARAM(p.x + 1, p.y + 1));
  }
  log.LineScroll(-3);
  log.SendMessage(WM_VSCROLL, SB_TOP, 0);
  log.UpdateWindow();
  return 0;
}
