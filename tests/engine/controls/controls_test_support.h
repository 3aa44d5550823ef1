// Shared pieces of the control tests: a game object on a 320 x 120 screen with the control
// classes installed and sounds recorded, a bar picture in the resource manager, Apply runs on the
// fake clock, and the screen rendered to a PNG a person can open.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/controls/game_controls.h"
#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/screen.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/support/test_output.h"

namespace controlstest {

inline constexpr std::uint32_t kEndColour = 0x8B5A2B;   // the bar's ends
inline constexpr std::uint32_t kTileColour = 0xD2A45C;  // its tiles

// Each of red, green and blue of pixel lies within tolerance of rgb's; the pixel is printed when
// not.
inline testing::AssertionResult Near(std::uint32_t pixel, std::uint32_t rgb, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((rgb >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance)
      return testing::AssertionFailure()
             << std::hex << "pixel 0x" << (pixel & 0xFFFFFF) << " is not near 0x" << rgb;
  }
  return testing::AssertionSuccess();
}

class ControlsTest : public enginetest::LoggedTest {
 protected:
  void SetUp() override {
    InstallGameControls();
    game.Init();
    game.InitScreen(nullptr, 320, 120);
    input = game.GetMouseInput();
    game.Engine().GetSound().SetSystemForTest(SoundObject::System{
        [this](const char* sound, HMODULE, DWORD) {
          sounds.push_back(static_cast<int>(reinterpret_cast<std::uintptr_t>(sound)));
          return TRUE;
        },
        [](const char*, UINT) { return TRUE; }, [](const char*, char*, UINT) { return MCIERROR{0}; }});
    m_clock.SetTicks(10000);
    game.Engine().RunApplies();  // the engine clock's first reading
  }
  void TearDown() override {
    game.Cleanup();
    if (m_targetDc) DeleteDC(m_targetDc);
    if (m_target) DeleteObject(m_target);
    if (m_bar) ResourceManager::Instance().ReleaseResource(m_bar);
  }

  // A 66 x 30 picture: a left end of 12, a right end of 14 and a tile of 40, side by side.
  UINT BarPicture() {
    if (m_bar) return m_bar;
    platform::Surface bar(66, 30);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 66; ++x) {
        const bool rim = y == 0 || y == 29 || x == 26 || x == 65;
        const std::uint32_t colour = x < 26 ? kEndColour : rim ? 0x5C3A1A : kTileColour;
        bar.Row(y)[x] = 0xFF000000 | colour;
      }
    }
    const std::string path = m_dir.File("bar.png");
    platform::SaveSurfacePng(bar, path);
    m_bar = ResourceManager::Instance().RegisterResource(path.c_str(), "bar", ".imge", true, 0);
    return m_bar;
  }

  // n Apply runs, 40 ms apart on the fake clock; commands they queue are carried out.
  void RunApplies(int n) {
    EngineCore& core = game.Engine();
    for (int i = 0; i < n; ++i) {
      m_clock.Advance(40);
      core.RunApplies();
      game.PumpCallbacks();
    }
  }

  // The whole screen composed and written to test-output/<name>.
  const platform::Surface& Render(const std::string& name) {
    // Canvases are drawn by the painter the engine core installs on its screen.
    Screen* screen = game.Engine().GetScreen();
    if (!m_targetDc) {
      m_targetDc = CreateCompatibleDC(nullptr);
      m_target = CreateCompatibleBitmap(m_targetDc, 320, 120);
    }
    HGDIOBJ old = SelectObject(m_targetDc, m_target);
    screen->InvalidateAll();
    screen->Render(0, m_targetDc);
    SelectObject(m_targetDc, old);
    platform::SaveSurfacePng(m_target->surface, testsupport::TestOutputFile(name));
    return m_target->surface;
  }

  enginetest::RecordingGame game;
  MouseInput* input = nullptr;
  std::vector<int> sounds;

 private:
  UINT m_bar = 0;
  HDC m_targetDc = nullptr;
  HBITMAP m_target = nullptr;
};

}  // namespace controlstest
