// The interface a display backend implements: a top-level window's surface and the backend
// that makes them. display.h chooses among the backends; each backend includes only this.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/types.h"
#include "platform/gdi/surface.h"

namespace platform {

// Input that a display gives a top-level window, in the window's client coordinates.
struct DisplayInput {
  enum class Kind {
    kMouseMove,
    kButtonDown,  // clicks = 2 for the second press of a double click
    kButtonUp,
    kWheel,  // wheel: steps, positive away from the user
    kKeyDown,
    kKeyUp,
    kText,  // text: UTF-8, typed or from an input method
    kClose,
    kFocusGained,
    kFocusLost,
    kMouseLeave,
    kGeometry,  // the window manager moved or sized the window: x, y on the screen, width, height
  };
  Kind kind = Kind::kMouseMove;
  int x = 0;
  int y = 0;
  int button = 0;  // 1 left, 2 middle, 3 right
  int clicks = 1;
  int wheel = 0;
  int width = 0;
  int height = 0;
  UINT virtualKey = 0;    // the key's VK_ code
  UINT scanCode = 0;      // the key's PC scan code; 0: the usual one of virtualKey
  bool extended = false;  // a key of the extended set (right Ctrl or Alt, keypad Enter, ...)
  bool repeat = false;    // a key-down that the keyboard repeats while the key is held
  bool alt = false;       // Alt was held (the display's own knowledge, beside the keys it saw)
  std::string text;

  // The input a person gives, one builder per kind (what tests and input tables play).
  static DisplayInput MouseMove(int x, int y);
  static DisplayInput ButtonDown(int button, int x, int y, int clicks = 1);
  static DisplayInput ButtonUp(int button, int x, int y);
  static DisplayInput Wheel(int steps, int x, int y);
  static DisplayInput KeyDown(UINT virtualKey, bool repeat = false);
  static DisplayInput KeyUp(UINT virtualKey);
  static DisplayInput Text(std::string text);
  static DisplayInput Close();
  static DisplayInput Focus(bool gained);
  static DisplayInput MouseLeave();
  static DisplayInput Geometry(int x, int y, int width, int height);
};

// Where a display window delivers its input; may be called on a thread of the display's own.
using DisplayInputSink = std::function<void(const DisplayInput&)>;

class DisplayWindow;

// How the window manager treats a new top-level window (what X calls its window type and hints).
struct DisplayWindowKind {
  enum class Role {
    kMain,   // an application window of its own, in the task list
    kOwned,  // a dialog of its owner: kept above it and given the focus when it opens
    kPopup,  // a tooltip, menu, list or picker: no frame, never activated, above every window
  };
  Role role = Role::kMain;
  bool caption = true;                   // a title bar and frame (else none at all)
  bool sizable = true;                   // a sizing border the person can drag
  const DisplayWindow* owner = nullptr;  // the window it belongs to (kOwned, kPopup), if any
};

// One top-level window as the display sees it.
class DisplayWindow {
 public:
  virtual ~DisplayWindow() = default;
  // The picture the window paints into; its size follows SetSize.
  virtual Surface& GetSurface() = 0;
  // Called when the window's client size changes; the surface is cleared to the new size.
  virtual void SetSize(int width, int height) = 0;
  // Called when the window moves on the screen; nothing to do for an off-screen backend.
  virtual void SetPosition(int /*x*/, int /*y*/) {}
  // Called when the window is shown or hidden.
  virtual void SetVisible(bool /*visible*/) {}
  enum class ShowState { kNormal, kMaximized, kMinimized };
  // Called when the window is shown maximised, minimised or restored.
  virtual void SetShowState(ShowState /*state*/) {}
  // The window's title (UTF-8).
  virtual void SetTitle(const std::string& /*title*/) {}
  // The smallest client size the person may size the window to (0, 0: no bound).
  virtual void SetMinimumSize(int /*width*/, int /*height*/) {}
  // Where the window's input goes; a backend without input never calls it.
  virtual void SetInputSink(DisplayInputSink /*sink*/) {}
  // Hands `input` to the input sink as if the person had given it, in order with what the
  // display itself reports (the memory backend: at once, on the calling thread).
  virtual void Inject(const DisplayInput& input) = 0;
  // The window manager gave the window this client size: only the surface follows (cleared),
  // nothing is asked of the screen.
  virtual void FollowSize(int width, int height) = 0;
  // The picture shown for the window in the task bar and its title (alpha kept).
  virtual void SetIcon(const Surface& /*picture*/) {}
  // Called when the window is enabled or disabled (a modal dialog of its own disables it): a press
  // on a disabled window activates its dialog instead.
  virtual void SetEnabled(bool /*enabled*/) {}
  // Brings the shown window to the front, the windows it owns above it, and gives it the keyboard
  // (a window disabled by a dialog of its own: that dialog); a window manager is asked to do it.
  virtual void Activate() {}
  // Called after painting with the rectangles that changed: the backend shows them.
  virtual void Present(const RECT* rects, int count) = 0;
  // How many times Present was called (what a test waits for).
  virtual int PresentCount() const = 0;
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  virtual const char* Name() const = 0;
  // A surface for a new top-level window of the given client size and kind; null when the backend
  // cannot make one (the window then has no picture, and drawing into it goes nowhere).
  virtual std::unique_ptr<DisplayWindow> CreateWindow(int x, int y, int width, int height,
                                                      const DisplayWindowKind& kind = {}) = 0;
  // The size of the screen the windows live on.
  virtual SIZE GetScreenSize() const = 0;
  // The screen's pixels per inch (96 when the display does not know).
  virtual int GetDpi() const { return 96; }
  // The screen's bits per pixel (what the desktop's DC reports; 32 when the display does not say).
  virtual int GetBitsPerPixel() const { return 32; }
  // Shows the cursor of that number over the program's windows: a system cursor (32512 arrow,
  // 32513 I-beam, 32514 wait, 32515 cross, 32646 size, 32648 no, 32649 hand) or one made by
  // CreatePictureCursor; 0 hides it.
  virtual void SetSystemCursor(int /*id*/) {}
  // A cursor made from a picture (alpha kept) with its hot spot; its number is above 0xFFFF.
  // 0 when none can be made (an empty picture, a hot spot outside it).
  virtual int CreatePictureCursor(const Surface& /*picture*/, int /*hotX*/, int /*hotY*/) { return 0; }
  // Frees a cursor of CreatePictureCursor; the arrow is shown when it was the one shown.
  virtual void DestroyPictureCursor(int /*id*/) {}
  // The number of the cursor shown now (0 hidden or never set).
  virtual int CurrentCursor() const { return 0; }
  // A picture of the whole screen as it is shown now (the screenshot); false when the display
  // cannot read its screen.
  virtual bool CaptureScreen(Surface* /*out*/) { return false; }
  // Copies the block `area` of the screen as it is shown now into `into`, the block's corner at
  // `at` (the caller sees that the block fits there); only the part of the block that lies on
  // the screen is written. False when the display cannot read its screen. This one reads the
  // whole screen with CaptureScreen and copies the block out of it.
  virtual bool CaptureScreenArea(const RECT& area, Surface* into, POINT at);
};

// The part of the screen's block `area` that lies on a screen of `screen`'s size and, copied into
// `into` with the block's corner at `at`, inside `into`; empty when there is none.
RECT ScreenBlockInside(const RECT& area, SIZE screen, const Surface& into, POINT at);

// The first number CreatePictureCursor gives (system cursors are below it).
inline constexpr int kFirstPictureCursor = 0x10000;

// Writes the surface as an 8-bit RGB PNG (alpha is left out: window pictures are opaque).
// False when the surface is empty or the file cannot be written.
bool SaveSurfacePng(const Surface& surface, const std::string& path);

}  // namespace platform
