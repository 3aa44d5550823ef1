/*
 * Takes over the painting and state of a button or check-box control. Attaching swaps the
 * control's type for owner-draw and first notes what that wipes out: whether it was a check box or
 * the default button. Mouse, focus and check messages then change flags such as m_hover and
 * m_checkState and call Repaint, which invalidates the window. DrawItem later derives the pressed,
 * focused and disabled flags and draws background, border, icon and caption in that order. Icons
 * passed to SetIcons belong to the button, and FreeIcons destroys them.
 */
#include "widgets/skin_button.h"

#include <algorithm>

#include "platform/resources/resources.h"

IMPLEMENT_DYNAMIC(CSkinButton, CButton)

namespace {

constexpr DWORD kTypeBits = 0x1F;  // the low five style bits: the button's type
// AddTool and UpdateTipText must use the same number, or the update would not find the tool.
constexpr UINT_PTR kToolId = 1;

// How far every channel may move by `offset` without passing 0 or 255: the smallest allowed
// step up, or the largest allowed step down.
int AllowedOffset(COLORREF color, int offset) {
  const int channels[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
  // Starts at the whole step and shrinks to the tightest channel: for RGB(250, 100, 20) a step of
  // 10 is cut to 5 by red, a step of -30 to -20 by blue.
  int used = offset;
  for (int c : channels) {
    if (offset > 0) {
      used = std::min(used, c + offset > 255 ? 255 - c : offset);
    } else {
      used = std::max(used, c + offset < 0 ? -c : offset);
    }
  }
  return used;
}

}  // namespace

CSkinButton::CSkinButton() { SetDefaultColors(FALSE); }

CSkinButton::~CSkinButton() {
  if (m_hWnd) DestroyWindow();  // no more drawing with the icons below
  FreeIcons();
  m_tooltip.reset();
}

int CSkinButton::SetDefaultColors(BOOL repaint) {
  // Even indexes are backgrounds and odd ones texts. A new colour must keep that pairing and an
  // even count, or i + 1 would run past the array.
  for (int i = 0; i < BTNST_MAX_COLORS; i += 2) {
    m_colors[i] = GetSysColor(COLOR_BTNFACE);
    m_colors[i + 1] = GetSysColor(COLOR_BTNTEXT);
  }
  if (repaint) Repaint();
  return BTNST_OK;
}

int CSkinButton::SetColor(int index, COLORREF color, BOOL repaint) {
  // Just the low byte counts: 258 means 2, while -1 becomes 255 and is refused.
  const BYTE i = static_cast<BYTE>(index);
  if (i >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  m_colors[i] = color;
  if (repaint) Repaint();
  return BTNST_OK;
}

COLORREF CSkinButton::GetColor(int index) const {
  const BYTE i = static_cast<BYTE>(index);
  return i < BTNST_MAX_COLORS ? m_colors[i] : 0;
}

int CSkinButton::OffsetColor(int index, short offset, BOOL repaint) {
  const BYTE i = static_cast<BYTE>(index);
  if (i >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  if (offset < -255 || offset > 255) return BTNST_BADPARAM;
  const COLORREF c = m_colors[i];
  const int used = AllowedOffset(c, offset);
  // One common step keeps the differences between the channels: RGB(250, 100, 20) with offset 10
  // becomes RGB(255, 105, 25). A channel already at 255 blocks lightening, one at 0 darkening.
  m_colors[i] = RGB(GetRValue(c) + used, GetGValue(c) + used, GetBValue(c) + used);
  if (repaint) Repaint();
  return BTNST_OK;
}

bool CSkinButton::ReadIcon(HICON icon, IconRecord* record) {
  ICONINFO info;
  if (!icon || !GetIconInfo(icon, &info)) return false;
  record->icon = icon;
  // An icon's hot spot is its centre, so doubling it gives the size: 16 means 32.
  record->width = static_cast<int>(info.xHotspot * 2);
  record->height = static_cast<int>(info.yHotspot * 2);
  // GetIconInfo creates both bitmaps for its caller, so they would leak if they were not deleted
  // here.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return true;
}

void CSkinButton::FreeIcons() {
  // The records are emptied before the handles are destroyed, so no record names a dead icon. A
  // handle held in both records is destroyed once.
  HICON over = m_icons[0].icon, idle = m_icons[1].icon;
  m_icons[0] = IconRecord{};
  m_icons[1] = IconRecord{};
  if (over) DestroyIcon(over);
  if (idle && idle != over) DestroyIcon(idle);
}

int CSkinButton::SetIcons(HICON over, HICON idle) {
  // The icons held go, except one handed in again (it is kept, not destroyed under the caller).
  for (IconRecord& r : m_icons)
    if (r.icon && (r.icon == over || r.icon == idle)) r.icon = nullptr;
  FreeIcons();
  if (!over) {
    Repaint();
    return BTNST_OK;
  }
  m_icons[0].icon = over;  // owned from here on
  // The handle is already in the record, so a failed read destroys it too; the caller must not use
  // it afterwards.
  if (!ReadIcon(over, &m_icons[0])) {
    FreeIcons();
    return BTNST_INVALIDRESOURCE;
  }
  if (idle) {
    // The marker is no real handle and is replaced before it is stored. If the grey copy fails,
    // idle is null, ReadIcon refuses it and the over icon goes as well.
    if (idle == GreyCopyOfOverIcon()) idle = CreateGrayscaleIcon(over);
    m_icons[1].icon = idle;
    if (!ReadIcon(idle, &m_icons[1])) {
      FreeIcons();
      return BTNST_INVALIDRESOURCE;
    }
  }
  Repaint();
  return BTNST_OK;
}

int CSkinButton::LoadIcons(int overId, int idleId) {
  // The module found for the over icon also serves the idle id.
  HMODULE module = AfxFindResourceHandle(MAKEINTRESOURCEA(overId), RT_GROUP_ICON);
  auto load = [module](int id) {
    return static_cast<HICON>(LoadImage(module, MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  };
  HICON over = load(overId);
  const bool idleLoaded = idleId != 0 && idleId != kGreyCopyOfOverIconId;
  // The marker id becomes the marker handle, which SetIcons resolves; it is neither loaded nor
  // destroyed here.
  HICON idle = idleLoaded ? load(idleId) : idleId == kGreyCopyOfOverIconId ? GreyCopyOfOverIcon() : nullptr;
  // A missing icon is an error, never "done" with a bare button (nor a loaded idle icon leaked
  // because the over icon was missing): the button holds none, as when SetIcons cannot read one.
  if (!over || (idleLoaded && !idle)) {
    if (over) DestroyIcon(over);
    if (idleLoaded && idle) DestroyIcon(idle);
    SetIcons(nullptr, nullptr);
    return BTNST_INVALIDRESOURCE;
  }
  return SetIcons(over, idle);
}

HICON CSkinButton::CreateGrayscaleIcon(HICON icon) {
  ICONINFO info;
  if (!icon || !GetIconInfo(icon, &info)) return nullptr;
  HDC src = CreateCompatibleDC(nullptr);
  HDC dst = CreateCompatibleDC(nullptr);
  // The copy takes the colour bitmap's own size, so it always matches the mask (twice the hot
  // spot is one pixel short for an odd size, and the icon could not be made).
  const int w = info.hbmColor->surface.Width(), h = info.hbmColor->surface.Height();
  HBITMAP grey = CreateCompatibleBitmap(nullptr, w, h);
  HICON result = nullptr;
  if (src && dst && grey) {
    HGDIOBJ oldSrc = SelectObject(src, info.hbmColor);
    HGDIOBJ oldDst = SelectObject(dst, grey);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const COLORREF c = GetPixel(src, x, y);
        if (c == 0) continue;  // black stays black
        // The weights add up to 1000, so white stays 255 and no result leaves the byte range; pure
        // red gives 299 * 255 / 1000 = 76.
        const int g = (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000;
        SetPixel(dst, x, y, RGB(g, g, g));
      }
    // Both bitmaps leave their contexts first, since GDI does not delete a bitmap that is still
    // selected.
    SelectObject(src, oldSrc);
    SelectObject(dst, oldDst);
    ICONINFO made;
    made.xHotspot = info.xHotspot;
    made.yHotspot = info.yHotspot;
    made.hbmMask = info.hbmMask;
    made.hbmColor = grey;
    result = CreateIconIndirect(&made);
  }
  if (src) DeleteDC(src);
  if (dst) DeleteDC(dst);
  // CreateIconIndirect copies the bitmaps, so these go whether or not the icon was made.
  if (grey) DeleteObject(grey);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return result;
}

void CSkinButton::CreateTooltip() {
  if (m_tooltip || !m_hWnd) return;
  auto tip = std::make_unique<CToolTipCtrl>();
  if (!tip->Create(this)) return;
  tip->Activate(FALSE);
  tip->SetMaxTipWidth(kTooltipMaxWidth);
  // Stored after Create has succeeded, so a failed attempt leaves m_tooltip null and the next call
  // tries again.
  m_tooltip = std::move(tip);
}

void CSkinButton::SetTooltipText(const char* text, BOOL activate) {
  if (!text) return;
  CreateTooltip();
  if (!m_tooltip) return;
  if (m_tooltip->GetToolCount() == 0) {
    CRect client;
    GetClientRect(&client);
    m_tooltip->AddTool(this, text, &client, kToolId);
  }
  m_tooltip->UpdateTipText(text, this, kToolId);
  m_tooltip->Activate(activate);
}

void CSkinButton::SetCheck(int check, BOOL repaint) {
  if (!m_isCheckBox) return;
  m_checkState = check ? 1 : 0;
  if (repaint) Repaint();
}

void CSkinButton::Repaint() {
  if (m_hWnd) Invalidate();
}

void CSkinButton::CancelHover() {
  if (!m_hover) return;
  m_hover = FALSE;
  Repaint();
}

// --- Attaching and messages ----------------------------------------------------------------

void CSkinButton::PreSubclassWindow() {
  // Read before ModifyStyle overwrites these very bits; from then on m_isCheckBox and m_isDefault
  // are the record of what the control was.
  const DWORD style = GetStyle();
  m_buttonType = style & kTypeBits;
  if (style & BS_CHECKBOX) m_isCheckBox = TRUE;  // bit 1, as in every check-box style
  if (m_buttonType == BS_DEFPUSHBUTTON) {
    m_isDefault = TRUE;
    m_buttonType = BS_PUSHBUTTON;
  }
  ModifyStyle(kTypeBits, BS_OWNERDRAW, SWP_FRAMECHANGED);
  CButton::PreSubclassWindow();
}

BOOL CSkinButton::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd == m_hWnd) {
    CreateTooltip();
    if (m_tooltip) m_tooltip->RelayEvent(msg);
    if (msg->message == WM_LBUTTONDBLCLK) msg->message = WM_LBUTTONDOWN;  // two clicks, two presses
  }
  return CButton::PreTranslateMessage(msg);
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDBLCLK:  // also when it was sent rather than taken from the queue
      return CButton::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
    case BM_SETSTYLE: {
      // The default state is noted and the type forced back to owner-draw, or the system would
      // paint the button itself. BS_DEFPUSHBUTTON (1) thus reaches the base class as BS_OWNERDRAW
      // (0x0B).
      const DWORD type = static_cast<DWORD>(wParam) & kTypeBits;
      if (type == BS_DEFPUSHBUTTON) m_isDefault = TRUE;
      if (type == BS_PUSHBUTTON) m_isDefault = FALSE;
      return CButton::WindowProc(message, (wParam & ~static_cast<WPARAM>(kTypeBits)) | BS_OWNERDRAW, lParam);
    }
    case BM_SETCHECK:
      // The check state lives in m_checkState because an owner-drawn button keeps none; 1 and 2
      // both count as checked.
      if (m_isCheckBox) m_checkState = wParam == BST_CHECKED || wParam == 2 ? 1 : 0;
      Repaint();
      return 0;
    case BM_GETCHECK:
      return m_checkState;
    default:
      return CButton::WindowProc(message, wParam, lParam);
  }
}

void CSkinButton::OnMouseMove(UINT flags, CPoint point) {
  CButton::OnMouseMove(flags, point);
  POINT screen = point;
  ClientToScreen(&screen);
  const HWND under = ::WindowFromPoint(screen);
  // A drag that began elsewhere does not light the button, nor does a press dragged off it and
  // back with the mouse button still down.
  if ((flags & MK_LBUTTON) && !m_hover) return;
  if (under == m_hWnd) {
    if (m_hover) return;
    m_hover = TRUE;
    Repaint();
    // Leave tracking ends once WM_MOUSELEAVE has come, so each new hover asks for it again.
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&track);
  } else {
    CancelHover();
  }
}

void CSkinButton::OnMouseLeave() { CancelHover(); }

void CSkinButton::OnKillFocus(CWnd* next) {
  CButton::OnKillFocus(next);
  CancelHover();
}

void CSkinButton::OnCancelMode() {
  CButton::OnCancelMode();
  CancelHover();
}

void CSkinButton::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CButton::OnActivate(state, other, minimized);
  if (state == 0) CancelHover();  // WA_INACTIVE
}

void CSkinButton::OnEnable(BOOL enable) {
  CButton::OnEnable(enable);
  if (enable) return;
  // The focus leaves a disabled button for the parent's next tab item (or the parent), also when
  // the button did not have it: the panes rely on the focus landing there.
  if (CWnd* parent = GetParent()) {
    // The search can come round to this button when there is no other tab stop; the parent then
    // takes the focus.
    CWnd* next = parent->GetNextDlgTabItem(this);
    if (next && next->m_hWnd != m_hWnd)
      next->SetFocus();
    else
      parent->SetFocus();
  }
  CancelHover();
}

// A colour change of the system throws away the caller's colours: the button takes the new
// system colours instead.
void CSkinButton::OnSysColorChange() {
  CButton::OnSysColorChange();
  SetDefaultColors(TRUE);
}

UINT CSkinButton::OnGetDlgCode() {
  // Exactly one of the two flags is set, from m_isDefault, because the owner-draw style no longer
  // tells the dialog which button is the default.
  const UINT code = CButton::OnGetDlgCode() & ~(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
  return code | (m_isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

HBRUSH CSkinButton::CtlColor(CDC*, UINT) { return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); }

BOOL CSkinButton::OnReflectedCommand(UINT code) {
  if (code != BN_CLICKED) return FALSE;
  SetFocus();
  if (m_isCheckBox) {
    m_checkState = m_checkState ? 0 : 1;
    Repaint();
  }
  return FALSE;  // the parent still hears of the click
}

// --- Drawing -------------------------------------------------------------------------------

void CSkinButton::DrawItem(DRAWITEMSTRUCT* item) {
  if (!item) return;
  CDC dc;
  dc.Attach(item->hDC);
  const BOOL selected = (item->itemState & ODS_SELECTED) != 0;
  // A checked box counts as pressed and keeps that look after release. The flags are set before
  // any drawing, since OnDrawBackground reads them from the members.
  m_pressed = m_isCheckBox ? (selected || m_checkState == 1) : selected;
  m_focused = (item->itemState & ODS_FOCUS) != 0;
  m_disabled = (item->itemState & ODS_DISABLED) != 0;
  const CRect itemRect(item->rcItem);
  dc.SetBkMode(TRANSPARENT);
  OnDrawBackground(&dc, itemRect);
  OnDrawBorder(&dc, itemRect);
  CRect caption = itemRect;
  const std::string text = GetWindowText();
  if (m_icons[0].icon) DrawTheIcon(&dc, !text.empty(), itemRect, &caption, m_pressed, m_disabled);
  if (!text.empty()) DrawTheText(&dc, text, &caption, m_pressed, m_disabled);
  // The context belongs to the sender of the item; without this the CDC destructor would delete
  // it.
  dc.Detach();
}

void CSkinButton::OnDrawBackground(CDC* dc, const CRect& rect) {
  const COLORREF color = m_hover || m_pressed ? m_colors[BTNST_COLOR_BK_IN]
                         : m_focused          ? m_colors[BTNST_COLOR_BK_FOCUS]
                                              : m_colors[BTNST_COLOR_BK_OUT];
  CBrush brush(color);
  dc->FillRect(&rect, &brush);
}

void CSkinButton::DrawTheIcon(CDC* dc, BOOL hasText, const CRect& item, CRect* caption, BOOL pressed,
                              BOOL disabled) {
  // A check box picks its icon by its check state and ignores hovering.
  const bool showOver = m_isCheckBox ? pressed != FALSE : (pressed || m_hover);
  const IconRecord& icon = showOver || !m_icons[1].icon ? m_icons[0] : m_icons[1];
  CRect image = item;
  if (hasText) {
    image.left += m_imageMargin.x;
    // With a 32-pixel icon and a margin of 3 the caption starts 35 pixels further right. Without
    // text the icon is centred instead, at (100 - 32) / 2 = 34 in a 100-pixel button.
    caption->left += m_imageMargin.x + icon.width;
  } else {
    image.left += (image.Width() - icon.width) / 2;
  }
  image.top += (image.Height() - icon.height) / 2;
  if (pressed && !m_isCheckBox) image.OffsetRect(m_pressedOffset.x, m_pressedOffset.y);
  DrawState(dc->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(icon.icon), 0, image.left, image.top,
            icon.width, icon.height, DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
}

void CSkinButton::DrawTheText(CDC* dc, const std::string& text, CRect* caption, BOOL pressed, BOOL disabled) {
  if (pressed && !m_isCheckBox) caption->OffsetRect(m_pressedOffset.x, m_pressedOffset.y);
  CRect centred = *caption;
  // This call just measures, shrinking the rectangle to the wrapped text, which is then centred:
  // 40 x 14 in a caption of 80 x 20 moves by 20 and 3.
  dc->DrawText(text, &centred, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
  centred.OffsetRect((caption->Width() - centred.Width()) / 2, (caption->Height() - centred.Height()) / 2);
  dc->SetBkMode(TRANSPARENT);
  if (disabled) {
    // The highlight copy goes one pixel down and right, then the shadow-coloured text over it; the
    // reverse order would let the highlight cover the text.
    centred.OffsetRect(1, 1);
    dc->SetTextColor(GetSysColor(COLOR_3DHILIGHT));
    dc->DrawText(text, &centred, DT_WORDBREAK | DT_CENTER);
    centred.OffsetRect(-1, -1);
    dc->SetTextColor(GetSysColor(COLOR_BTNSHADOW));
    dc->DrawText(text, &centred, DT_WORDBREAK | DT_CENTER);
    return;
  }
  const bool in = m_hover || pressed;
  dc->SetTextColor(m_colors[in ? BTNST_COLOR_FG_IN : BTNST_COLOR_FG_OUT]);
  dc->SetBkColor(m_colors[in ? BTNST_COLOR_BK_IN : BTNST_COLOR_BK_OUT]);
  dc->DrawText(text, &centred, DT_WORDBREAK | DT_CENTER);
}
