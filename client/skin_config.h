// The skin settings: which skin is selected (kept in the game ini, [SKIN] Path), which skins are
// installed (the folders of the program's skins folder that hold a skin.ini), and the selected
// skin's sizes, colours and picture files as the windows ask for them, and the skins menu.
// Loading and unloading go through the skin library (platform/skin). Paths are compared without
// regard to case.
#pragma once

#include <map>
#include <string>

#include "platform/base/types.h"
#include "platform/window/icon.h"
#include "widgets/icon_menu.h"

// The skins menu's commands: more skins (the skins page), and skin i of the list as 20001 + i.
inline constexpr UINT ID_SKIN_MORE = 20000;
inline constexpr UINT ID_SKIN_FIRST = 20001;

class CSkinConfig {
 public:
  // `gameIniPath`: the game ini that keeps the selected skin; empty means "Qubo.ini" in the
  // program's folder.
  explicit CSkinConfig(std::string gameIniPath = {});
  virtual ~CSkinConfig() = default;
  CSkinConfig(const CSkinConfig&) = delete;
  CSkinConfig& operator=(const CSkinConfig&) = delete;

  // Selects the stored skin (or skins/skin1 when the stored one is not a file), lists the
  // installed skins and has the library load the selected one: the library's answer, or 0 with
  // no library call when no skin is there.
  virtual BOOL Load();
  // With a skin selected: the library unloads it and none is selected. Otherwise nothing.
  virtual void Unload();
  // Lists the installed skins afresh: at most kMaxSkins, by folder name without regard to case,
  // so a skin's index (and its menu id 20001 + index) does not hang on the file system's order.
  virtual void ScanSkins();
  // Selects the skin and writes its path to the game ini at once.
  virtual void SetSkinPath(const std::string& path);
  virtual BOOL HasSkin() const;
  virtual BOOL IsCurrentSkin(const std::string& path) const;
  // The index of the selected skin in the list, or -1.
  virtual int GetCurrentSkinIndex() const;
  // The skins menu (menu 131's first pop-up) at the screen point, right-aligned, for `owner`:
  // the listed skins by ascending index (ID_SKIN_FIRST + index, the selected one checked), a
  // separator when there are skins, then "更多皮肤..." (ID_SKIN_MORE). The command chosen, 0 when
  // the menu was dismissed.
  virtual int TrackSkinMenu(int x, int y, CWnd* owner);
  virtual std::string GetSelectedSkinPath() const;
  // The selected skin's folder with its trailing '/'; "" when none is selected.
  virtual std::string GetSkinFolder() const;
  // The skin folder followed by the [JPGResource] or [BitmapResource] value of the key.
  virtual std::string GetJpgResource(const char* key) const;
  virtual std::string GetBitmapResource(const char* key) const;
  // [SKIN] Name of that skin.ini (up to 255 bytes), "方案" when it has none.
  virtual std::string GetSkinName(const std::string& iniPath) const;
  // The icon "skin.ico" beside that skin.ini (the caller destroys it); null when it is missing.
  virtual HICON LoadSkinIcon(const std::string& iniPath) const;
  // A colour "r g b" of the selected skin.ini; an empty or missing value gives `defaultColor`.
  virtual COLORREF GetColor(const char* section, const char* key, COLORREF defaultColor) const;
  virtual int GetDlgBarBkLeftWidth() const;
  virtual int GetAdvertLeft() const;
  virtual int GetAdvertTop() const;
  virtual int GetButtonWidth() const;
  virtual int GetButtonHeight() const;
  virtual int GetSplitterWidth() const;
  virtual int GetSplitterHeight() const;
  // [FRAMECOLOR] LeftIn, LeftOut, RightIn and RightOut, in that order.
  virtual void GetFrameColors(COLORREF colors[4]) const;

  // The installed skins: index -> full path of the skin's skin.ini.
  const std::map<int, std::string>& GetSkinList() const { return m_skins; }
  std::string GetGameIniPath() const;
  // The skin.ini chosen in the menu that the main frame switches to next ("" when none).
  void SetPendingSkin(std::string path) { m_pendingSkin = std::move(path); }
  const std::string& GetPendingSkin() const { return m_pendingSkin; }

  // The skin menu gives ids 20001 to 20064 to the skins.
  static constexpr int kMaxSkins = 64;

 private:
  int GetSkinInt(const char* section, const char* key, int defaultValue) const;

  CIconMenu m_menu;
  std::string m_gameIniPath;
  std::string m_skinPath;
  std::map<int, std::string> m_skins;
  std::string m_pendingSkin;
};

// The application's skin settings; the same as CSkinConfig but for its destructor.
class CQuboSkin : public CSkinConfig {
 public:
  using CSkinConfig::CSkinConfig;
  ~CQuboSkin() override;
};
