// The skins menu of the skin settings: menu 131's pop-up with the listed skins above "更多皮肤...".
#include <cstdio>

#include "client/menus.h"
#include "client/skin_config.h"

namespace {

// The item of menu 131 that the skins and the menu's own "更多皮肤..." take the place of.
constexpr UINT kTemplateMoreItem = 32781;

}  // namespace

int CSkinConfig::TrackSkinMenu(int x, int y, CWnd* owner) {
  if (!m_menu.LoadMenu(IDR_SKIN_MENU)) {
    std::fprintf(stderr, "skin: menu %u is not registered\n", IDR_SKIN_MENU);
    return 0;
  }
  auto* popup = dynamic_cast<CIconMenu*>(m_menu.GetSubMenu(0));
  if (!popup) {
    m_menu.DestroyMenu();
    return 0;
  }
  // Each skin goes in at the top, the last first, so the menu lists them by ascending index
  // whatever their number; the list holds at most kMaxSkins, so the ids stay within 20001-20064.
  for (auto it = m_skins.rbegin(); it != m_skins.rend(); ++it) {
    const UINT check = IsCurrentSkin(it->second) ? MF_CHECKED : MF_UNCHECKED;
    popup->InsertMenu(0, MF_BYPOSITION | MF_STRING | check, ID_SKIN_FIRST + static_cast<UINT>(it->first),
                      GetSkinName(it->second).c_str());
  }
  if (!m_skins.empty()) popup->AppendMenu(MF_SEPARATOR);
  popup->RemoveMenu(kTemplateMoreItem, MF_BYCOMMAND);
  popup->AppendMenu(MF_STRING, ID_SKIN_MORE, "更多皮肤...");
  const int command = popup->TrackPopupMenu(TPM_RIGHTALIGN | TPM_RETURNCMD, x, y, owner);
  m_menu.DestroyMenu();
  return command;
}
