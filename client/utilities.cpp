/*
 * Gathers the client's helpers for machine identity, sounds, titles, text measuring and DPI
 * scaling. The machine id is built from the adapter addresses, with the install record as its
 * fallback and store. The adapter folder is shared state behind a mutex; the DPI factors are
 * atomics filled on first use and emptied by ResetDpiFactors.
 */
#include "client/utilities.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "net/base/zfk_util.h"
#include "platform/base/profile.h"
#include "platform/display/display.h"
#include "platform/resources/resources.h"
#include "platform/shell/shell.h"
#include "platform/sound/sound.h"

namespace {

constexpr int kAddressBytes = 128;

std::mutex g_settingsMutex;
std::string g_networkClassFolder;

// The display's DPI as the two factors use it (0 until first asked).
std::atomic<int> g_dpiX{0};
std::atomic<int> g_dpiY{0};

int DisplayDpi() {
  platform::DisplayBackend* display = platform::GetDisplay();
  const int dpi = display ? display->GetDpi() : 96;
  return dpi > 0 ? dpi : 96;
}

// The product is formed in 64 bits so that a large value cannot overflow before the division. At
// 120 DPI, 10 becomes 12 and -5 becomes -6 (from -6.25).
int Scale(int value, int dpi) { return static_cast<int>(static_cast<long long>(value) * dpi / 96); }

}  // namespace

std::string GetInstallRecordPath() { return platform::GetSystemDirectory() + "kbrt.ini"; }

std::string GetPlatformExePath() {
  char path[261] = {};
  GetPrivateProfileStringA("SYSTEM", "ExePath", "", path, sizeof path, GetInstallRecordPath().c_str());
  return path;
}

void SetNetworkClassFolder(std::string folder) {
  std::lock_guard lock(g_settingsMutex);
  g_networkClassFolder = std::move(folder);
}

int CollectEthernetAddresses(unsigned char out[128]) {
  std::string root;
  {
    // The lock covers only the copy of the folder name, so the adapters are listed without holding
    // it.
    std::lock_guard lock(g_settingsMutex);
    root = g_networkClassFolder.empty() ? "/sys/class/net" : g_networkClassFolder;
  }
  std::vector<platform::NetworkAdapter> adapters;
  if (!platform::ListNetworkAdapters(&adapters, root)) return -1;
  int count = 0;
  std::size_t used = 0;
  for (const platform::NetworkAdapter& adapter : adapters) {
    if (!adapter.ethernet || adapter.address.empty()) continue;
    // The buffer holds what fits: an address that would run past its end ends the list.
    if (used + adapter.address.size() > kAddressBytes) break;
    std::memcpy(out + used, adapter.address.data(), adapter.address.size());
    used += adapter.address.size();
    ++count;
  }
  return count;
}

void GetMachineUniqueId(char out[32]) {
  std::memset(out, 0, 32);
  unsigned char addresses[kAddressBytes] = {};
  const std::string record = GetInstallRecordPath();
  // Both 0 (no adapter) and -1 (list unreadable) lead to the stored id.
  if (CollectEthernetAddresses(addresses) > 0) {
    std::string hex;
    // The whole zeroed buffer is converted, not just the filled part: one six-byte address alone
    // would give too few characters for the 31 copied next. The last byte of out stays the NUL set
    // above.
    BytesToHex(addresses, sizeof addresses, hex);
    std::memcpy(out, hex.data(), 31);
  } else {
    GetPrivateProfileStringA("SYSTEM", "UniqueID", "", out, 32, record.c_str());
  }
  TrimSpaces(out);
  if (FillRandomIdIfEmpty(out, 32)) WritePrivateProfileStringA("SYSTEM", "UniqueID", out, record.c_str());
}

BOOL PlaySoundResourceEx(int id, UINT flags) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), "sound");
  if (!found) return FALSE;
  // SND_MEMORY makes the call take the pointer as the sound itself, not as a name. With SND_ASYNC
  // it may still be read after the return, so the bytes must stay in place.
  const void* bytes = LockResource(LoadResource(nullptr, found));
  if (!bytes) return FALSE;
  return sndPlaySoundA(static_cast<const char*>(bytes), flags | SND_NODEFAULT | SND_MEMORY);
}

BOOL PlaySoundResource(int id) { return PlaySoundResourceEx(id, SND_ASYNC | SND_NOSTOP); }

std::string GetWealthTitle(int amount) {
  // The bounds are 100 x 2^k, k = 18 down to 0.
  static const char* const kTitles[19] = {"世界首富", "超级大富豪", "超级富豪", "大富豪", "富豪",
                                          "董事长",   "副董事长",   "董事",     "总裁",   "副总裁",
                                          "总经理",   "副总经理",   "经理",     "副经理", "主管",
                                          "副主管",   "正式工",     "合同工",   "临时工"};
  if (amount < 0) return "负债";
  // The highest bound that fits wins: 250 passes 100 << 1 but not 100 << 2, so k is 1 and the
  // title is kTitles[17], "合同工". Amounts from 0 to 99 reach no bound.
  for (int k = 18; k >= 0; --k)
    if (amount >= (100 << k)) return kTitles[18 - k];
  return "待业";
}

SIZE FitTextToWidth(HDC dc, HFONT font, const char* text) {
  SIZE size{0, 0};
  if (!dc || !text) return size;
  // Without a font, the one already selected in the DC is measured and nothing needs putting back.
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
  if (previous) SelectObject(dc, previous);
  return size;
}

std::string IntToString(int number) { return std::to_string(number); }

int ScaleDpiX(int value) {
  if (g_dpiX == 0) g_dpiX = DisplayDpi();
  return Scale(value, g_dpiX);
}

int ScaleDpiY(int value) {
  if (g_dpiY == 0) g_dpiY = DisplayDpi();
  return Scale(value, g_dpiY);
}

void ResetDpiFactors() {
  g_dpiX = 0;
  g_dpiY = 0;
}

BOOL MoveWindowDpi(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // Read directly, past the cached factors, so a changed DPI counts without ResetDpiFactors.
  // Position and size are truncated separately: at 144 DPI, x 1 and width 1 both stay 1, so the
  // right edge is 2, not 3.
  const int dpi = DisplayDpi();
  return MoveWindow(hwnd, Scale(x, dpi), Scale(y, dpi), Scale(width, dpi), Scale(height, dpi), repaint);
}


