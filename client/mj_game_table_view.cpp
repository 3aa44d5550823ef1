/*
 * Paints a Mahjong table with GDI into a memory bitmap, copies that to the window, and passes
 * mouse, timer and button input to the game object. The game, the seat helper and the skin are
 * looked up through the application at the point of use, and a null result skips the step that
 * needs it. OnDraw creates the back buffer and lends its DC to the skin library, and the buttons
 * copy their background out of it. The library must therefore give the DC up before the buffer is
 * freed. Resizing and the end of a round only set a flag, and the next OnDraw builds the new
 * buffer.
 */
#include "client/mj_game_table_view.h"

#include "client/game_app_base.h"
#include "client/main_frame.h"
#include "client/seat_voice.h"
#include "client/skin_config.h"
#include "mjgame/mj_game.h"
#include "net/base/zfk_util.h"
#include "platform/skin/skin.h"

namespace {

constexpr int kOwnView = 3;
// A COLORREF keeps red in its lowest byte and green in the next, so 0x4000 is RGB(0, 64, 0), a
// dark green.
constexpr COLORREF kDefaultTableColor = 0x4000;
constexpr COLORREF kStaticText = RGB(255, 255, 0);
constexpr int kLookOnSound = 29010;
constexpr int kLookOnSoundFlags = 5;  // asynchronous, from the resources
constexpr int kLookOnColor = 2906200;
constexpr int kButtonHeight = CMJGameTableView2::kButtonHeight;
// The skin's button pictures are keyed pure blue, as the table's tiles are.
constexpr COLORREF kButtonKey = RGB(0, 0, 255);
// The claim buttons' captions: light on the face, with a dark shadow; dimmer on the grey face.
constexpr COLORREF kCaption = RGB(255, 250, 232);
constexpr COLORREF kCaptionOff = RGB(214, 214, 210);
constexpr COLORREF kCaptionShadow = RGB(60, 30, 8);
// The face frames of "MJ_BUTTON" and the highlight colour that selects the offered one.
enum ClaimFace : int { kFaceReady = 0, kFaceOffered = 1, kFaceOff = 2 };
// Must equal the red that HighlightTableButton sets: CTableClaimButton recognises an offered
// button only by this colour, and with a mismatch it would show the ready face.
constexpr COLORREF kHighlight = RGB(214, 0, 0);

// Frame `frame` of a picture of `frames` frames, keyed, at `at` of dc.
void BlitFrame(HDC dc, HBITMAP picture, int frame, int frames, POINT at) {
  // The frames lie side by side with equal widths: in a picture 240 wide with 3 frames each is 80
  // wide, and frame 2 starts at x = 160.
  if (!picture || frames <= 0) return;
  const int w = picture->surface.Width() / frames;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, picture);
  TransparentBlitMask(dc, at.x, at.y, w, picture->surface.Height(), source, frame * w, 0, kButtonKey);
  // The picture is taken out of the DC before the DC goes, because a bitmap can be selected into
  // only one DC at a time and the skin's picture is used again for other buttons.
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace

// --- The claim buttons ---------------------------------------------------------------------------

void CTableClaimButton::OnDrawBackground(CDC* dc, const CRect& rect) {
  HBITMAP face = skinppGetBitmapRes(CMJGameTableView::kClaimFacePicture);
  if (!face || !m_view) {
    CSkinButton::OnDrawBackground(dc, rect);  // no face in the skin: the flat look
    return;
  }
  // The table goes down first: the face is keyed, so its blue pixels are skipped and show whatever
  // is already in the DC.
  m_view->PaintTableBehind(m_hWnd, dc->m_hDC);
  const bool disabled = !IsWindowEnabled();
  // Disabled is tested first, so a button that still carries the highlight colour turns grey as
  // soon as it is disabled.
  const int frame = disabled                                     ? kFaceOff
                    : GetColor(BTNST_COLOR_BK_OUT) == kHighlight ? kFaceOffered
                                                                 : kFaceReady;
  const bool pressed = IsPressed() && !disabled;
  BlitFrame(dc->m_hDC, face, frame, CMJGameTableView::kClaimFaces,
            POINT{rect.left + (pressed ? 1 : 0), rect.top + (pressed ? 1 : 0)});
}

void CTableClaimButton::DrawTheText(CDC* dc, const std::string& text, CRect* caption, BOOL pressed,
                                    BOOL disabled) {
  // The same test as in OnDrawBackground, so that face and caption come from the same look.
  if (!skinppGetBitmapRes(CMJGameTableView::kClaimFacePicture) || !m_view) {
    CSkinButton::DrawTheText(dc, text, caption, pressed, disabled);
    return;
  }
  // Works on a copy, which leaves the caller's rectangle unchanged. The one-pixel shift for a
  // pressed button matches the shift of the face, so both move together.
  CRect r = *caption;
  if (pressed && !disabled) r.OffsetRect(1, 1);
  r.bottom -= 1;  // the face's lip lies under its lower edge
  dc->SetBkMode(TRANSPARENT);
  CRect shadow = r;
  shadow.OffsetRect(1, 1);
  dc->SetTextColor(kCaptionShadow);
  // The shadow is drawn before the caption, which then covers it except for the pixel that sticks
  // out to the right and below.
  dc->DrawText(text, &shadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc->SetTextColor(disabled ? kCaptionOff : kCaption);
  dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

IMPLEMENT_DYNCREATE(CMJGameTableView, CGameTableView)

CMJGameTableView::CMJGameTableView() = default;

CMJGameTableView::~CMJGameTableView() { FreeBackBuffer(); }

void CMJGameTableView::FreeBackBuffer() {
  // The skin library lets go of the buffer before it is freed.
  TakeBackBufferFromSkin();
  // GDI does not delete a bitmap that is still selected into a DC, so the original one goes back
  // in first. Clearing m_backOld afterwards keeps a second call, such as the destructor's, from
  // selecting a stale handle.
  if (m_memDC.m_hDC && m_backOld) m_memDC.SelectObject(m_backOld);
  m_backOld = nullptr;
  m_memDC.DeleteDC();
  m_backBitmap.DeleteObject();
}

void CMJGameTableView::DrawBackground(CDC* dc, const RECT* rect) { PaintBackground(dc, rect); }

CMJGame* CMJGameTableView::GetGame() {
  CGameApp* app = GetClientApp();
  return app ? app->GetMJGame() : nullptr;
}

CSeatVoiceSet* CMJGameTableView::GetSeatHelper() {
  CGameApp* app = GetClientApp();
  return app ? app->GetSeatHelper() : nullptr;
}

CSkinButton* CMJGameTableView::GetClaimButton(int id) {
  switch (id) {
    case IDC_TABLE_PASS:
      return &m_pass;
    case IDC_TABLE_WIN:
      return &m_win;
    case IDC_TABLE_KONG:
      return &m_kong;
    case IDC_TABLE_PUNG:
      return &m_pung;
    case IDC_TABLE_CHOW:
      return &m_chow;
    default: {
      // Id 1817 gives index 2. The range is checked before m_extraBound is read, so a foreign id
      // can't index outside the arrays, and a button the game did not ask for yields null.
      const int i = id - IDC_TABLE_EXTRA0;
      return i >= 0 && i < kExtraButtons && m_extraBound[i] ? &m_extra[i] : nullptr;
    }
  }
}

void CMJGameTableView::DoDataExchange(CDataExchange* dx) {
  CGameTableView::DoDataExchange(dx);
  DDX_Control(dx, IDC_TABLE_PUNG, m_pung);
  DDX_Control(dx, IDC_TABLE_WIN, m_win);
  DDX_Control(dx, IDC_TABLE_KONG, m_kong);
  DDX_Control(dx, IDC_TABLE_PASS, m_pass);
  DDX_Control(dx, IDC_TABLE_CHOW, m_chow);
  DDX_Control(dx, IDC_TABLE_LOOK_ASK, m_lookOn);
  DDX_Control(dx, IDC_TABLE_START, m_start);
  // The template has no extra buttons: a game that asks for them brings its own controls.
  CMJGame* game = GetGame();
  for (int i = 0; i < kExtraButtons; ++i) {
    if (!game || !game->QueryExtraButton(i)) continue;
    DDX_Control(dx, IDC_TABLE_EXTRA0 + i, m_extra[i]);
    // Records whether a control was really attached, since the later font, skin and lookup steps
    // rely on this flag instead of asking the game again.
    m_extraBound[i] = m_extra[i].m_hWnd != nullptr;
  }
}

void CMJGameTableView::OnInitialUpdate() {
  CGameTableView::OnInitialUpdate();
  SetScrollSizes(MM_TEXT, SIZE{0, 0});  // the pane never scrolls
  CreateFonts();
  // Read only after CreateFonts, which deletes and remakes the font; a handle taken earlier would
  // be dead.
  const WPARAM font = reinterpret_cast<WPARAM>(static_cast<HFONT>(m_buttonFont));
  for (CWnd* button : {static_cast<CWnd*>(&m_start), static_cast<CWnd*>(&m_lookOn),
                       static_cast<CWnd*>(&m_pass), static_cast<CWnd*>(&m_win), static_cast<CWnd*>(&m_kong),
                       static_cast<CWnd*>(&m_chow), static_cast<CWnd*>(&m_pung)})
    if (button->m_hWnd) button->SendMessage(WM_SETFONT, font, TRUE);
  for (int i = 0; i < kExtraButtons; ++i)
    if (m_extraBound[i]) {
      m_extra[i].SendMessage(WM_SETFONT, font, TRUE);
      SkinOwnerDrawButton(m_extra[i].m_hWnd, 0);
    }
  for (CTableClaimButton* claim : {&m_pass, &m_win, &m_kong, &m_pung, &m_chow}) {
    // Without its table a claim button falls back to the flat look, because both of its drawing
    // methods test m_view.
    claim->SetTable(this);
    if (claim->m_hWnd) SkinOwnerDrawButton(claim->m_hWnd, 0);
  }
  // The start button has no caption: the view draws the skin's start picture on it.
  if (m_start.m_hWnd) m_start.ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
  if (CMJGame* game = GetGame()) {
    game->ShowReadyIcon();
    game->LayoutAllAreas();
  }
}

BOOL CMJGameTableView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // UM_TABLE_READY alone is handled here. It counts as handled even when there is no application
  // yet, in which case nothing is done.
  if (message != UM_TABLE_READY) return CGameTableView::OnMessage(message, wParam, lParam, result);
  *result = 0;
  CGameApp* app = GetClientApp();
  if (!app) return TRUE;
  if (CMJGameHost* host = GetMJGameHost()) host->RefreshSeatPlayers();
  CMJGameData* data = app->GetGameData();
  const BOOL lookOn = app->IsLookOn();
  if ((app->IsGameRunning() || lookOn) && data && data->IsRoundInPlay()) {
    // A round already runs (a looker-on's entry, or a return): the table as it stands.
    if (CMJGame* game = GetGame()) game->ResetForNewRound();
    if (CSeatVoiceSet* seats = GetSeatHelper()) seats->Refresh();
  }
  // The start button is for a player whose game is not running, and the look-on button for a
  // looker-on, so at most one of the two is shown here.
  if (!lookOn && !app->IsGameRunning() && m_start.m_hWnd) m_start.ShowWindow(SW_SHOW);
  if (lookOn && m_lookOn.m_hWnd) m_lookOn.ShowWindow(SW_SHOW);
  Redraw();
  return TRUE;
}

void CMJGameTableView::OnTimer(UINT_PTR id) {
  if (CMJGame* game = GetGame()) game->OnTimer(id);
}

void CMJGameTableView::OnMouseMove(UINT flags, CPoint point) {
  if (CMJGame* game = GetGame()) m_cursorKind = game->OnHandMouseMove(flags, point.x, point.y);
}

void CMJGameTableView::OnLButtonDown(UINT flags, CPoint point) {
  if (CMJGame* game = GetGame()) game->OnHandClick(flags, point.x, point.y);
}

void CMJGameTableView::OnRButtonDown(UINT flags, CPoint point) {
  CMJGame* game = GetGame();
  if (!game) return;
  m_cursorKind = game->OnHandMouseDown(flags, point.x, point.y);
  // The cursor changes at once on the press, without waiting for the mouse to move.
  if (m_cursorKind == CURSOR_SIZEALL) ::SetCursor(m_sizeAllCursor);
}

void CMJGameTableView::OnRButtonUp(UINT flags, CPoint point) {
  CMJGame* game = GetGame();
  CGameApp* app = GetClientApp();
  // Only a player, and only in operation mode 0, has the drop passed to the game; otherwise the
  // code goes on to release the capture.
  if (game && app && !app->IsLookOn() && game->GetOperationMode() == 0) {
    m_cursorKind = game->OnHandMouseUp(flags, point.x, point.y);
    return;
  }
  // The drop is not taken now, but a drag's capture must not outlive the button: the view would
  // keep every mouse message of the desktop.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CMJGameTableView::OnSize(UINT type, int cx, int cy) {
  // Set before the base class runs, so a paint during its handling already builds a buffer for the
  // new size.
  m_rebuildBackBuffer = TRUE;
  const int oldWidth = m_paneWidth, oldHeight = m_paneHeight;
  CGameTableView::OnSize(type, cx, cy);
  const bool changed = m_paneWidth != oldWidth || m_paneHeight != oldHeight;
  // Size messages can arrive before DoDataExchange has attached the controls; the test on the
  // start button's window skips the layout until then.
  if (changed && m_start.m_hWnd) LayoutButtons(cx, cy);
}

void CMJGameTableView::LayoutButtons(int cx, int cy) {
  // In a pane of 1000 x 700 the look-on button lands at (0, 676) and the start button at (460,
  // 540).
  if (m_lookOn.m_hWnd) m_lookOn.MoveWindow(0, cy - kButtonHeight, 70, kButtonHeight, TRUE);
  if (m_start.m_hWnd) m_start.MoveWindow(cx / 2 - 40, cy - 160, 80, 30, TRUE);
  if (CMJGame* game = GetGame()) game->LayoutOperationButtons();
}

void CMJGameTableView::TakeBackBufferFromSkin() {
  // The flag keeps the library from being called for a buffer it was never given, or has already
  // given up.
  if (!m_backHanded) return;
  skinppSetBackgroundDC(m_hWnd, nullptr);
  m_backHanded = false;
}

void CMJGameTableView::DrawTableIntoBackBuffer() {
  if (!m_memDC.m_hDC) return;
  RECT client{};
  GetClientRect(&client);
  // The order is that of the layers: the background covers the old picture, the plates go over it,
  // and the game's areas come last and on top.
  DrawBackground(&m_memDC, &client);
  if (CSeatVoiceSet* seats = GetSeatHelper()) seats->ForEachSeat(&m_memDC);
  if (CMJGame* game = GetGame()) game->DrawAllAreas(m_memDC.m_hDC);
}

void CMJGameTableView::OnDraw(CDC* dc) {
  if (!dc || !dc->m_hDC) return;
  // Runs on the first paint and after the flag was set. The old buffer is freed first, so its DC
  // and bitmap don't leak and the skin library is not left with a dead DC.
  if (m_rebuildBackBuffer || !m_memDC.m_hDC) {
    FreeBackBuffer();
    RECT client{};
    GetClientRect(&client);
    const int w = m_paneWidth > 0 ? m_paneWidth : client.right;
    const int h = m_paneHeight > 0 ? m_paneHeight : client.bottom;
    m_memDC.CreateCompatibleDC(dc);
    // Made compatible with the window's DC, not with m_memDC: a fresh memory DC holds a monochrome
    // bitmap, and a bitmap matched to that would have no colours.
    m_backBitmap.CreateCompatibleBitmap(dc, w, h);
    m_backOld = m_memDC.SelectObject(&m_backBitmap);
    m_rebuildBackBuffer = FALSE;
  }
  // The table's upright font for what is written on the window itself.
  if (CMJGame* game = GetGame(); game && game->GetGdiFont(1)) dc->SelectObject(game->GetGdiFont(1));
  DrawTableIntoBackBuffer();
  const SIZE size = m_backBitmap.GetSize();
  BitBlt(dc->m_hDC, 0, 0, size.cx, size.cy, m_memDC.m_hDC, 0, 0, SRCCOPY);
  // Handed over after each paint, because a rebuild replaces the DC and the library has to learn
  // the new one.
  skinppSetBackgroundDC(m_hWnd, m_memDC.m_hDC);
  m_backHanded = true;
}

void CMJGameTableView::RedrawTable() { DrawTableIntoBackBuffer(); }

void CMJGameTableView::AfterRoundEnd() {
  CWnd* main = AfxGetMainWnd();
  // A clock timer that is still set makes this return without effect, so BeforeRoundEnd, which
  // stops the clock, has to come first.
  if (!main || !::IsWindow(main->m_hWnd) || m_clockTimerId) return;
  CGameApp* app = GetClientApp();
  if (CMJGameData* data = app ? app->GetGameData() : nullptr) data->SetGameState(0);
  m_rebuildBackBuffer = TRUE;
  if (CMJGame* game = GetGame()) game->LayoutAllAreas();
  if (CSeatVoiceSet* seats = GetSeatHelper()) {
    seats->SetAllReady(0);
    seats->SetAllBanker(0);
  }
  Redraw();
  if (app && !app->IsLookOn()) {
    if (m_start.m_hWnd) m_start.ShowWindow(SW_SHOW);
    if (CMJGame* game = GetGame()) game->EnableOperationButtons(0);
  }
}

void CMJGameTableView::OnViewDestroy() {
  if (CMJGame* game = GetGame()) game->OnViewClosing();
}

void CMJGameTableView::OnSkinChanged() {
  CGameApp* app = GetClientApp();
  CSkinConfig* skin = app ? app->GetSkin() : nullptr;
  // The default serves both cases: no skin at all, and a skin without this entry.
  const COLORREF color =
      skin ? skin->GetColor("CommColors", "TableColor", kDefaultTableColor) : kDefaultTableColor;
  SetBackground(color, skinppGetBitmapRes("TableCloth"));
  // This changes only the sizes of the claim buttons; their positions are left to
  // LayoutOperationButtons below.
  SizeClaimButtons();
  if (CMJGame* game = GetGame()) {
    game->LoadTableResources();
    game->LayoutOperationButtons();
  }
  if (CSeatVoiceSet* seats = GetSeatHelper()) seats->LoadBankerMark();
}

BOOL CMJGameTableView::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return CGameTableView::OnCommand(wParam, lParam);
  const int id = LOWORD(wParam);
  // Handled before the game is fetched, since OnLookOnRequest makes its own checks and a click on
  // this button never goes to the base class.
  if (id == IDC_TABLE_LOOK_ASK) {
    OnLookOnRequest();
    return TRUE;
  }
  CMJGame* game = GetGame();
  if (!game) return CGameTableView::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_TABLE_START:
      game->OnStartButton();
      return TRUE;
    case IDC_TABLE_PUNG:
      game->OnPungButton();
      return TRUE;
    case IDC_TABLE_KONG:
      game->OnKongButton();
      return TRUE;
    case IDC_TABLE_CHOW:
      game->OnChowButton();
      return TRUE;
    case IDC_TABLE_WIN:
      game->OnWinButton();
      return TRUE;
    case IDC_TABLE_PASS:
      game->OnPassButton();
      return TRUE;
    default:
      // Ids 1815 to 1819 reach the game as indexes 0 to 4.
      if (id >= IDC_TABLE_EXTRA0 && id < IDC_TABLE_EXTRA0 + kExtraButtons) {
        game->OnExtraButton(id - IDC_TABLE_EXTRA0);
        return TRUE;
      }
      return CGameTableView::OnCommand(wParam, lParam);
  }
}

void CMJGameTableView::OnLookOnRequest() {
  CGameApp* app = GetClientApp();
  CMJGame* game = GetGame();
  CMJGameData* data = app ? app->GetGameData() : nullptr;
  CMJGameHost* host = GetMJGameHost();
  // Only a looker-on may ask, and only while the hand in the player's own view is still hidden; a
  // round must also be in play.
  if (!app || !game || !host || !app->IsLookOn() || game->IsHandFaceUp(kOwnView)) return;
  if (!data || !data->IsRoundInPlay()) return;
  host->PlaySoundRes(kLookOnSound, kLookOnSoundFlags);
  host->SetGameTimer(kLookOnTimerId, kLookOnLockMs);  // the game's timer 7 gives it back
  // Stays disabled until the game's timer step, reached through OnTimer, gives it back, so one
  // click can't be followed by a burst of requests.
  m_lookOn.EnableWindow(FALSE);
  host->AskLookOn();
  // Written as the GDI table always wrote it: no leading blank and no line end, unlike the
  // engine table's line, so the next line of the chat follows on the same row.
  AppendChat("<c=" + std::to_string(kLookOnColor) + ">请求" +
             ChatMarkupText(host->GetChairPlayerLabel(app->GetChairId())) + "给我看牌");
}

void CMJGameTableView::AppendChat(const std::string& line) { AppendChatLine(line); }

void CMJGameTableView::SizeClaimButtons() {
  HBITMAP face = skinppGetBitmapRes(kClaimFacePicture);
  if (!face) return;  // the buttons keep the template's size
  // The same division as in BlitFrame, so a button is exactly one frame large: a 240 x 30 picture
  // gives buttons of 80 x 30.
  const int w = face->surface.Width() / kClaimFaces, h = face->surface.Height();
  for (CTableClaimButton* claim : {&m_pass, &m_win, &m_kong, &m_pung, &m_chow})
    if (claim->m_hWnd) claim->SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMJGameTableView::PaintTableBehind(HWND child, HDC dc) {
  RECT r{};
  ::GetWindowRect(child, &r);
  RECT view{};
  ::GetWindowRect(m_hWnd, &view);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (m_memDC.m_hDC) {
    // Both rectangles are in screen coordinates, so their difference is the child's place in the
    // buffer: with the view at x = 100 and the button at x = 460, copying starts at x = 360.
    BitBlt(dc, 0, 0, w, h, m_memDC.m_hDC, r.left - view.left, r.top - view.top, SRCCOPY);
    return;
  }
  RECT all{0, 0, w, h};
  // Before the first paint there is no buffer to copy from, so the plain colour stands in, even
  // when the skin has a cloth picture.
  HBRUSH brush = CreateSolidBrush(m_bkColor);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

void CMJGameTableView::OnDrawItem(int id, DRAWITEMSTRUCT* item) {
  if (id != IDC_TABLE_START || !item) {
    CGameTableView::OnDrawItem(id, item);
    return;
  }
  PaintTableBehind(item->hwndItem, item->hDC);
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const POINT at{item->rcItem.left + (pressed ? 1 : 0), item->rcItem.top + (pressed ? 1 : 0)};
  if (HBITMAP picture = skinppGetBitmapRes(kStartPicture)) {
    // Drawn as a picture of one frame, so its full width is used; the pressed state shows only as
    // the shift by one pixel.
    BlitFrame(item->hDC, picture, 0, 1, at);
    return;
  }
  // A skin without the picture: its caption on the table.
  RECT r = item->rcItem;
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, kStaticText);
  DrawText(item->hDC, "开始", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

HBRUSH CMJGameTableView::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (ctlColor != CTLCOLOR_STATIC || !dc) return CGameTableView::OnCtlColor(dc, wnd, ctlColor);
  dc->SetTextColor(kStaticText);
  dc->SetBkMode(TRANSPARENT);
  // The hollow brush leaves the pixels behind the text alone. It is a stock object, so nobody has
  // to delete it.
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CMJGameTableView::OnDestroy() {
  // These steps need the window, so they run before the base class's. As the buffer is taken back
  // here, the destructor's FreeBackBuffer finds m_backHanded false and does not call the skin
  // library with a window that no longer exists.
  StopClockTimer();
  OnViewDestroy();
  // The skin library lets go of the back buffer before the view and its buffer go.
  TakeBackBufferFromSkin();
  CGameTableView::OnDestroy();
}
