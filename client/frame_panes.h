// The panes of the main frame's splitters as the frame builds them: each class with its own form
// template and the messages the frame sends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/advert_views.h"  // the score-history and advert panes (template 132)
#include "client/chat_view.h"     // the chat panes (templates 147 and 138)
#include "client/game_form_view.h"
#include "client/mj_game_table_view2.h"
#include "client/operate_view.h"  // the operation pane (template 139)
#include "client/player_view.h"   // the player lists (template 144)
#include "net/client/hall_records.h"

// UM_TABLE_READY (engine/core/game_view_host.h) is sent by the frame to every pane when the
// table is entered; the advert pane's wParam is a heap copy of its web address (new char[]),
// which the pane frees (advert_views.h). The table pane is the table view of mj_game_table_view2.h.

// Form templates of the panes.
inline constexpr UINT IDD_TABLE_FORM = 140;
inline constexpr UINT IDD_PLAYER_FORM = 144;
// The frame's dialog bar.
inline constexpr UINT IDD_DIALOG_BAR = 141;

// Registers the pane templates and the dialog bar's (once).
void RegisterFramePaneTemplates();

// Each pane's class name ("CMJGameChatView", ...) as the pane takes UM_TABLE_READY goes to the hook
// a test installs (an empty hook removes it); without one nothing is kept.
using PaneReadyHook = std::function<void(const char* paneClass)>;
void SetPaneReadyHook(PaneReadyHook hook);
void NotePaneReady(const char* paneClass);
