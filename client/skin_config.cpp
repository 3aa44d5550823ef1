/*
 * Finds the skin to use, remembers the choice in the game ini and answers questions about the
 * selected skin by reading its skin.ini anew at each call. Load settles the path, lists the
 * installed skins and then hands the path to the skin library. The selected path is the shared
 * state: when it is empty, no skin is selected, and sizes and colours fall back to the callers'
 * defaults. The list is keyed by index for the menu and holds full paths, which are compared with
 * the selected one regardless of ASCII case.
 */
#include "client/skin_config.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "client/utilities.h"
#include "platform/base/path.h"
#include "platform/base/profile.h"
#include "platform/skin/skin.h"
#include "platform/window/icon.h"

namespace {

// Case-blind comparison of ASCII letters; other bytes (UTF-8 included) compare as they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool EqualNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many characters from b
  // as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Compared as unsigned, so that bytes of 0x80 and above, as in UTF-8 names, sort after ASCII
    // whether or not char is signed.
    return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
  });
}

// Spaces and tabs inside the text stay; text of nothing but blanks becomes empty.
std::string TrimBlanks(std::string text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The size counts the closing null, so 260 leaves room for 259 bytes of value; a longer one is
// cut.
std::string ReadString(const char* section, const char* key, const char* defaultValue, DWORD size,
                       const std::string& file) {
  std::vector<char> buffer(size);
  GetPrivateProfileStringA(section, key, defaultValue, buffer.data(), size, file.c_str());
  return TrimBlanks(buffer.data());
}

std::string SkinsFolder() { return platform::ProgramDir() + "skins/"; }

}  // namespace

CSkinConfig::CSkinConfig(std::string gameIniPath) : m_gameIniPath(std::move(gameIniPath)) {}

std::string CSkinConfig::GetGameIniPath() const {
  return m_gameIniPath.empty() ? platform::ProgramDir() + "Qubo.ini" : m_gameIniPath;
}

BOOL CSkinConfig::Load() {
  const std::string stored = ReadString("SKIN", "Path", "", 260, GetGameIniPath());
  // Only a file is a skin: a stored folder, or a file gone since, falls back to skins/skin1.
  if (!stored.empty() && platform::IsFile(stored)) {
    // The stored choice is used without writing it back; the fallback below goes through
    // SetSkinPath and so becomes the stored choice.
    m_skinPath = platform::ResolvePath(stored);
  } else {
    const std::string fallback = SkinsFolder() + "skin1/skin.ini";
    if (platform::IsFile(fallback)) {
      SetSkinPath(platform::ResolvePath(fallback));
    } else {
      // Silent when nothing was stored.
      if (!stored.empty())
        std::fprintf(stderr, "skin: neither %s nor %s is a skin\n", stored.c_str(), fallback.c_str());
      m_skinPath.clear();
    }
  }
  // Runs before the early return, so the list of skins is filled even when none could be selected.
  ScanSkins();
  if (m_skinPath.empty()) return 0;
  return SkinLoad(m_skinPath.c_str(), 1);
}

void CSkinConfig::Unload() {
  if (m_skinPath.empty()) return;
  SkinUnload();
  // Clears the member directly instead of calling SetSkinPath, so the ini keeps the choice for the
  // next Load.
  m_skinPath.clear();
}

void CSkinConfig::ScanSkins() {
  std::vector<std::string> folders;
  const std::string skins = SkinsFolder();
  for (const std::string& name : platform::ListDirectory(skins)) {
    if (platform::IsDirectory(skins + name) && platform::IsFile(skins + name + "/skin.ini"))
      folders.push_back(name);
  }
  // Sorted before the cut below, so the skins kept are the first by name. Names that differ just
  // in case keep the order in which they were listed.
  std::stable_sort(folders.begin(), folders.end(), LessNoCase);
  if (folders.size() > static_cast<std::size_t>(kMaxSkins)) {
    std::fprintf(stderr, "skin: %zu skins installed, the first %d listed\n", folders.size(), kMaxSkins);
    folders.resize(kMaxSkins);
  }
  m_skins.clear();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Resolved in the same way as the path Load selects, so that the two can match when compared
    // as text.
    m_skins[static_cast<int>(i)] = platform::ResolvePath(skins + folders[i] + "/skin.ini");
  }
}

void CSkinConfig::SetSkinPath(const std::string& path) {
  m_skinPath = path;
  // A failed write is just logged: the new skin stays selected in memory, but the ini does not
  // record it.
  if (!WritePrivateProfileStringA("SKIN", "Path", path.c_str(), GetGameIniPath().c_str())) {
    std::fprintf(stderr, "skin: cannot write the skin path to %s\n", GetGameIniPath().c_str());
  }
}

BOOL CSkinConfig::HasSkin() const { return m_skinPath.empty() ? FALSE : TRUE; }

BOOL CSkinConfig::IsCurrentSkin(const std::string& path) const {
  return EqualNoCase(path, m_skinPath) ? TRUE : FALSE;
}

// A selected skin.ini outside the list, such as one beyond the first 64 or in another folder,
// gives -1.
int CSkinConfig::GetCurrentSkinIndex() const {
  for (const auto& [index, path] : m_skins) {
    if (EqualNoCase(path, m_skinPath)) return index;
  }
  return -1;
}

std::string CSkinConfig::GetSelectedSkinPath() const { return m_skinPath; }

std::string CSkinConfig::GetSkinFolder() const {
  return m_skinPath.empty() ? std::string() : platform::SplitPathParts(m_skinPath).dir;
}

// With a skin selected, a missing key gives the bare folder path, so an empty result is no test
// for a missing picture.
std::string CSkinConfig::GetJpgResource(const char* key) const {
  return GetSkinFolder() + ReadString("JPGResource", key, "", 259, m_skinPath);
}

std::string CSkinConfig::GetBitmapResource(const char* key) const {
  return GetSkinFolder() + ReadString("BitmapResource", key, "", 259, m_skinPath);
}

// Reads the given skin.ini, not the selected one, so skins that are not in use can be named too.
std::string CSkinConfig::GetSkinName(const std::string& iniPath) const {
  return ReadString("SKIN", "Name", "方案", 256, iniPath);
}

COLORREF CSkinConfig::GetColor(const char* section, const char* key, COLORREF defaultColor) const {
  if (m_skinPath.empty()) return defaultColor;
  const std::string value = ReadString(section, key, "", 259, m_skinPath);
  return ParseRgbColor(value.c_str(), defaultColor);  // an empty value gives the default
}

int CSkinConfig::GetSkinInt(const char* section, const char* key, int defaultValue) const {
  if (m_skinPath.empty()) return defaultValue;
  // The profile call returns an unsigned number; the cast brings negative values back.
  return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, m_skinPath.c_str()));
}

int CSkinConfig::GetDlgBarBkLeftWidth() const { return GetSkinInt("BitmapResource", "DlgBarBKLeftWidth", 0); }
int CSkinConfig::GetAdvertLeft() const { return GetSkinInt("DLGBAR", "AdvertLeft", 3); }
int CSkinConfig::GetAdvertTop() const { return GetSkinInt("DLGBAR", "AdvertTop", 3); }
int CSkinConfig::GetButtonWidth() const { return GetSkinInt("DLGBAR", "BTNWidth", 0); }
int CSkinConfig::GetButtonHeight() const { return GetSkinInt("DLGBAR", "BTNHeight", 0); }
int CSkinConfig::GetSplitterWidth() const { return GetSkinInt("SPLITTER", "VerWidth", 8); }
int CSkinConfig::GetSplitterHeight() const { return GetSkinInt("SPLITTER", "HorHeight", 6); }

// COLORREF holds blue in the high byte and red in the low one: the default 0xC8D0D4 is red 212,
// green 208, blue 200.
void CSkinConfig::GetFrameColors(COLORREF colors[4]) const {
  colors[0] = GetColor("FRAMECOLOR", "LeftIn", 0);
  colors[1] = GetColor("FRAMECOLOR", "LeftOut", 0x808080);
  colors[2] = GetColor("FRAMECOLOR", "RightIn", 0xC8D0D4);
  colors[3] = GetColor("FRAMECOLOR", "RightOut", 0xFFFFFF);
}

HICON CSkinConfig::LoadSkinIcon(const std::string& iniPath) const {
  const std::string icon = platform::SplitPathParts(iniPath).dir + "skin.ico";
  // Width and height 0 without LR_DEFAULTSIZE load the icon at the size it has in the file.
  return static_cast<HICON>(LoadImage(nullptr, icon.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
}

CQuboSkin::~CQuboSkin() = default;
