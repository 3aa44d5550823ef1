/*
 * Builds two menu templates in code, each with its commands inside a single pop-up, and registers
 * each under its id.
 */
#include "client/menus.h"

#include "platform/window/menu.h"

void RegisterClientMenus() {
  using platform::MenuCommand;
  using platform::MenuSeparator;
  platform::MenuTemplate players;
  players.id = IDR_PLAYER_MENU;
  players.items = {platform::MenuPopup(
      "popup",
      {MenuCommand(1900, "hello"), MenuSeparator(), MenuCommand(1901, "详细信息"), MenuSeparator(),
       MenuCommand(1902, "级别"), MenuCommand(1903, "积分"), MenuCommand(1904, "银子"), MenuSeparator(),
       MenuCommand(1906, "允许看牌"), MenuSeparator(), MenuCommand(1905, "呼叫玩家")})};
  platform::RegisterMenuTemplate(players);
  platform::MenuTemplate skins;
  skins.id = IDR_SKIN_MENU;
  skins.items = {platform::MenuPopup("popup", {MenuCommand(32781, "更多皮肤...")})};
  platform::RegisterMenuTemplate(skins);
}
