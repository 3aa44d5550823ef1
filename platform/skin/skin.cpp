// The skin library over a skin folder: its skin.ini and the pictures beside it.
#include "platform/skin/skin.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "image/dib_image.h"
#include "platform/base/path.h"
#include "platform/base/profile.h"
#include "platform/base/text.h"

namespace {

struct LoadedSkin {
  std::string ini;     // full path of skin.ini
  std::string folder;  // its folder, with the trailing '/'
  // Pictures asked for so far, by lower-case name; null remembers a name that has none, so
  // its log line is written once.
  std::map<std::string, HBITMAP> pictures;
};

struct SkinLibrary {
  std::mutex lock;
  // Sees every call when a test installs it; the library itself keeps no record of its calls.
  platform::SkinCallHook hook;
  std::unique_ptr<LoadedSkin> skin;
  // Bitmaps that could not be freed yet because a DC still held them; tried again later.
  std::vector<HBITMAP> retired;
};

SkinLibrary& Library() {
  static SkinLibrary library;
  return library;
}

void LogLine(const std::string& line) { std::fprintf(stderr, "skin: %s\n", line.c_str()); }

std::string Handle(const void* handle) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
  return text;
}

std::string Text(const char* text) { return text != nullptr ? text : "(null)"; }

// The call to the hook, its arguments made only when there is one (the view calls the library at
// every paint).
template <typename Args>
void Record(SkinLibrary& lib, int number, const char* name, Args&& args) {
  if (lib.hook) lib.hook(platform::SkinCall{number, name, args()});
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Frees what can be freed of the retired bitmaps; the rest stay for the next try.
void FreeRetired(SkinLibrary& lib) {
  std::vector<HBITMAP> still;
  for (HBITMAP bitmap : lib.retired) {
    if (!DeleteObject(bitmap)) still.push_back(bitmap);
  }
  lib.retired.swap(still);
}

// Frees the pictures of a skin that is no longer loaded, and any left from before.
void Retire(SkinLibrary& lib, std::unique_ptr<LoadedSkin> skin) {
  if (skin) {
    for (auto& [name, bitmap] : skin->pictures) {
      if (bitmap != nullptr) lib.retired.push_back(bitmap);
    }
  }
  FreeRetired(lib);
  if (skin && !lib.retired.empty()) {
    LogLine(std::to_string(lib.retired.size()) + " picture(s) of an old skin are still selected into a DC");
  }
}

std::unique_ptr<LoadedSkin> OpenSkin(const char* iniPath) {
  if (iniPath == nullptr || iniPath[0] == 0) {
    LogLine("no skin.ini given");
    return nullptr;
  }
  std::string ini = platform::ResolvePath(iniPath);
  if (!platform::IsFile(ini)) {
    LogLine("the skin file " + ini + " does not exist or is a folder");
    return nullptr;
  }
  auto skin = std::make_unique<LoadedSkin>();
  skin->folder = platform::SplitPathParts(ini).dir;
  skin->ini = std::move(ini);
  return skin;
}

// A picture file as a 32-bit bitmap, rows top to bottom; null when it cannot be read.
HBITMAP LoadPicture(const std::string& file) {
  std::optional<std::string> bytes = platform::ReadFileBytes(file);
  if (!bytes || bytes->empty()) {
    LogLine("cannot read the picture " + file);
    return nullptr;
  }
  CDibImage image;
  if (!image.Decode(reinterpret_cast<BYTE*>(bytes->data()), static_cast<DWORD>(bytes->size()), 0)) {
    LogLine("the picture " + file + " is not readable: " + Text(image.LastErrorText()));
    return nullptr;
  }
  const DWORD width = image.GetWidth();
  const DWORD height = image.GetHeight();
  if (width > static_cast<DWORD>(platform::Surface::kMaxSide) ||
      height > static_cast<DWORD>(platform::Surface::kMaxSide)) {
    LogLine("the picture " + file + " is too large");
    return nullptr;
  }
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, static_cast<int>(width), static_cast<int>(height));
  if (bitmap == nullptr) return nullptr;
  for (DWORD y = 0; y < height; ++y) {
    std::uint32_t* row = bitmap->surface.Row(static_cast<int>(y));
    const auto dibRow = static_cast<std::int32_t>(height - 1 - y);  // the picture's rows run bottom-up
    for (DWORD x = 0; x < width; ++x) {
      const DibColor c = image.PixelColorAt(static_cast<std::int32_t>(x), dibRow);
      row[x] = 0xFF000000u | (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
    }
  }
  return bitmap;
}

}  // namespace

BOOL SkinLoad(const char* iniPath, int flags) {
  SkinLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.lock);
  Record(lib, 3, "SkinLoad", [&] { return Text(iniPath) + ", " + std::to_string(flags); });
  Retire(lib, std::move(lib.skin));
  lib.skin = OpenSkin(iniPath);
  return lib.skin ? TRUE : FALSE;
}

BOOL SkinSwitch(const char* iniPath, int flags) {
  SkinLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.lock);
  Record(lib, 5, "SkinSwitch", [&] { return Text(iniPath) + ", " + std::to_string(flags); });
  std::unique_ptr<LoadedSkin> next = OpenSkin(iniPath);
  if (!next) return FALSE;
  std::unique_ptr<LoadedSkin> old = std::move(lib.skin);
  lib.skin = std::move(next);
  Retire(lib, std::move(old));  // the switch has finished: the old pictures go now
  return TRUE;
}

BOOL SkinUnload() {
  SkinLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.lock);
  Record(lib, 2, "SkinUnload", [] { return std::string(); });
  Retire(lib, std::move(lib.skin));
  return TRUE;
}

BOOL SkinMainWindowCreated(HWND window, DWORD flags) {
  SkinLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.lock);
  Record(lib, 12, "SkinMainWindowCreated", [&] { return Handle(window) + ", " + std::to_string(flags); });
  return window != nullptr ? TRUE : FALSE;
}

BOOL SkinWindowHiding(HWND window) {
  SkinLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.lock);
  Record(lib, 39, "SkinWindowHiding", [&] { return Handle(window); });
  return window != nullptr ? TRUE : FALSE;
}

BOOL SkinOwnerDrawButton(HWND button, DWORD flags) {
  SkinLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.lock);
  Record(lib, 37, "SkinOwnerDrawButton", [&] { return Handle(button) + ", " + std::to_string(flags); });
  return button != nullptr ? TRUE : FALSE;
}

HBITMAP skinppGetBitmapRes(const char* name) {
  SkinLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.lock);
  Record(lib, 0, "skinppGetBitmapRes", [&] { return Text(name); });
  if (!lib.skin || name == nullptr || name[0] == 0) return nullptr;
  const std::string key = Lower(name);
  auto found = lib.skin->pictures.find(key);
  if (found != lib.skin->pictures.end()) return found->second;

  HBITMAP bitmap = nullptr;
  const std::string file = platform::ReadProfileString("BitmapResource", name, "", lib.skin->ini);
  if (file.empty()) {
    LogLine(std::string("the skin has no picture ") + name);
  } else {
    bitmap = LoadPicture(platform::ResolvePath(lib.skin->folder + platform::ToSlashes(file)));
  }
  lib.skin->pictures.emplace(key, bitmap);
  return bitmap;
}

BOOL skinppSetBackgroundDC(HWND window, HDC dc) {
  SkinLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.lock);
  Record(lib, 0, "skinppSetBackgroundDC", [&] { return Handle(window) + ", " + Handle(dc); });
  return window != nullptr ? TRUE : FALSE;
}

BOOL skinppSetDialogEraseBkgnd(HWND dialog, BOOL erase) {
  SkinLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.lock);
  Record(lib, 0, "skinppSetDialogEraseBkgnd", [&] { return Handle(dialog) + ", " + std::to_string(erase); });
  return dialog != nullptr ? TRUE : FALSE;
}

namespace platform {

void SetSkinCallHook(SkinCallHook hook) {
  SkinLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.lock);
  lib.hook = std::move(hook);
}

std::string LoadedSkinIni() {
  SkinLibrary& lib = Library();
  std::lock_guard<std::mutex> guard(lib.lock);
  return lib.skin ? lib.skin->ini : std::string();
}

}  // namespace platform
