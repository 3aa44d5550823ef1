/*
 * Redirects three virtual getters of two frame classes to one shared choice, so a test can swap
 * the game or a pane class. Each getter reads the choice when it is called, and a null field falls
 * back to the base class's answer.
 */
#include "tests/client/pane_frame.h"

namespace panetest {

PaneChoice& Choice() {
  // Built on first use and shared by both frame classes, so a value left set also reaches the next
  // frame.
  static PaneChoice choice;
  return choice;
}

IMPLEMENT_DYNCREATE(CPaneTestFrame, CMainFrame)

GameBase* CPaneTestFrame::GetTableGame() {
  return Choice().tableGame ? Choice().tableGame : CMainFrame::GetTableGame();
}
const CRuntimeClass* CPaneTestFrame::GetPlayerPaneClass() const {
  return Choice().players ? Choice().players : CMainFrame::GetPlayerPaneClass();
}
const CRuntimeClass* CPaneTestFrame::GetChatPaneClass() const {
  return Choice().chat ? Choice().chat : CMainFrame::GetChatPaneClass();
}

IMPLEMENT_DYNCREATE(CMJPaneTestFrame, CMJGameFrameWnd)

GameBase* CMJPaneTestFrame::GetTableGame() {
  return Choice().tableGame ? Choice().tableGame : CMJGameFrameWnd::GetTableGame();
}
const CRuntimeClass* CMJPaneTestFrame::GetPlayerPaneClass() const {
  return Choice().players ? Choice().players : CMJGameFrameWnd::GetPlayerPaneClass();
}
const CRuntimeClass* CMJPaneTestFrame::GetChatPaneClass() const {
  return Choice().chat ? Choice().chat : CMJGameFrameWnd::GetChatPaneClass();
}

}  // namespace panetest
