// The game's settings dialog CGameSetDlg (template 145 "游戏设置"), run modally from the operation
// pane: three check boxes for Silence (1032), RejectKanPaiAsk (1067) and QuickCatch (1088). OK
// takes the boxes' states and ends with 1; Cancel keeps the values it was given.
#pragma once

#include "platform/window/dialog.h"

inline constexpr UINT IDD_GAME_SET = 145;
inline constexpr int IDC_SET_SILENCE = 1032;
inline constexpr int IDC_SET_REJECT_LOOK = 1067;
inline constexpr int IDC_SET_QUICK_CATCH = 1088;

void RegisterGameSetTemplate();

class CGameSetDlg : public CDialog {
 public:
  CGameSetDlg(int silence, int rejectKanPaiAsk, int quickCatch, CWnd* parent = nullptr);

  int GetSilence() const { return m_silence; }
  int GetRejectKanPaiAsk() const { return m_rejectKanPaiAsk; }
  int GetQuickCatch() const { return m_quickCatch; }

  BOOL OnInitDialog() override;
  // Reads the three boxes and ends the dialog with 1.
  void OnOK() override;

 private:
  int m_silence;
  int m_rejectKanPaiAsk;
  int m_quickCatch;
};
