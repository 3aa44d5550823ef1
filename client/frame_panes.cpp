/*
 * Registers the form templates of the frame's panes and of its dialog bar, and passes each pane's
 * ready notice to one replaceable hook.
 */
#include "client/frame_panes.h"

#include <utility>

#include "platform/controls/controls.h"

void RegisterFramePaneTemplates() {
  // The static's initialiser runs on the first call only, so later calls register nothing twice.
  static const bool registered = [] {
    platform::RegisterControls();
    RegisterAdvertTemplates();
    RegisterChatViewTemplates();
    RegisterOperateViewTemplate();
    RegisterPaneForm(IDD_TABLE_FORM, 274, 158);
    RegisterPaneForm(IDD_PLAYER_FORM, 187, 100);
    // The dialog bar: a strip along the top of the frame.
    platform::DialogTemplate bar;
    bar.id = IDD_DIALOG_BAR;
    bar.style = WS_CHILD | DS_CONTROL;
    bar.cx = 400;
    bar.cy = 14;
    platform::RegisterDialogTemplate(bar);
    return true;
  }();
  (void)registered;
}

namespace {
PaneReadyHook& ReadyHook() {
  static PaneReadyHook hook;
  return hook;
}
}  // namespace

void SetPaneReadyHook(PaneReadyHook hook) { ReadyHook() = std::move(hook); }

void NotePaneReady(const char* paneClass) {
  // An empty hook tests false and the notice is dropped; calling an empty std::function would
  // throw.
  if (const PaneReadyHook& hook = ReadyHook()) hook(paneClass);
}
