// The operation pane CMJOperateView (form 139): four flat buttons in the top row of the main
// frame's right column (the rules page, the settings, a spare one, leave) over the skin's
// "OperateBK" picture.
#pragma once

#include "client/game_form_view.h"
#include "platform/controls/controls.h"

inline constexpr UINT IDD_OPERATE_FORM = 139;
inline constexpr int IDC_OPERATE_RULES = 1001;
inline constexpr int IDC_OPERATE_SETTINGS = 1002;
inline constexpr int IDC_OPERATE_SPARE = 1003;  // no caption and no action
inline constexpr int IDC_OPERATE_LEAVE = 1004;

// Registers template 139 (once).
void RegisterOperateViewTemplate();

class CMJOperateView : public CGameFormView {
  DECLARE_DYNCREATE(CMJOperateView)
 public:
  CMJOperateView();

  void OnInitialUpdate() override;
  // The skin's background picture (not owned) and the skin's button size (a size the skin does not
  // give keeps the one there is); the buttons are laid out again at the new size.
  virtual void OnSkinChanged();
  // A row at mid height with equal gaps; on a small screen with seat word 3 of 2 a column at
  // x = 0 (1002, 1004, 1001, 1003).
  virtual void LayoutButtons(int cx, int cy);

  HBITMAP GetBackground() const { return m_background; }
  int GetButtonWidth() const { return m_buttonWidth; }
  int GetButtonHeight() const { return m_buttonHeight; }

 protected:
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CButton m_buttons[4];
  HBITMAP m_background = nullptr;  // the skin's
  int m_buttonWidth = 50;
  int m_buttonHeight = 36;
};
