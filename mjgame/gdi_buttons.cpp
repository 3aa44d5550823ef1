// The general class's claim buttons: the GDI table view's real push buttons 碰 豆 吃 胡 过, which
// the game highlights and enables through its host, shows or hides and lays out in a row above
// the own seat's name plate.
#include "mjgame/mj_game.h"

namespace {

constexpr int kOwnView = 3;
// The view's buttons by button number 1-5: pung 碰, kong 豆, chow 吃, win 胡, pass 过.
constexpr int kButtonIds[5] = {1813, 1812, 1814, 1811, 1810};
constexpr int kGap = 20;
constexpr int kSmallGap = 10;
// The own seat's name plate lies along the top of the own hand area.
constexpr int kPlateThickness = 24;
constexpr int kAbovePlate = 4;

HWND TableButton(int n) {
  const CMJGameHost* host = GetMJGameHost();
  HWND view = host ? host->GetTableViewWindow() : nullptr;
  return view && n >= 1 && n <= 5 ? GetDlgItem(view, kButtonIds[n - 1]) : nullptr;
}

}  // namespace

void CMJGame::SetOperationButton(int n, int enabled) {
  if (n < 1 || n > 5) return;
  if (CMJGameHost* host = GetMJGameHost())
    host->SetTableButtonHighlight(kButtonIds[n - 1], enabled ? TRUE : FALSE);
}

void CMJGame::ShowAllOperationButtons(int enabled) {
  for (int n = 1; n <= 5; ++n) SetOperationButton(n, enabled);
}

void CMJGame::EnableOperationButtons(int show) {
  const CMJGameHost* host = GetMJGameHost();
  const bool visible = show && host && !host->IsLookOn();
  for (int n = 1; n <= 5; ++n)
    if (HWND button = TableButton(n)) ShowWindow(button, visible ? SW_SHOW : SW_HIDE);
}

void CMJGame::LayoutOperationButtons() {
  RECT area{};
  GetHandAreaRect(kOwnView, &area);
  const int gap = IsSmallScreen() ? kSmallGap : kGap;
  // Right to left from the area's right edge: pass, win, chow, kong, pung.
  int right = area.right;
  for (int n = 5; n >= 1; --n) {
    HWND button = TableButton(n);
    if (!button) continue;
    RECT r{};
    GetWindowRect(button, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    MoveWindow(button, right - w, area.top - kPlateThickness - kAbovePlate - h, w, h, TRUE);
    right -= w + gap;
  }
}
