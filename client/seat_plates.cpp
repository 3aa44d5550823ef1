// The GDI-drawn table's name plates: the seat helper's fonts, the plates' rectangles beside the
// game's hand areas, a plate's name and banker mark, and the repaint of one plate on the view.
#include "client/game_app_base.h"
#include "client/game_table_view.h"
#include "client/seat_voice.h"
#include "mjgame/mj_game.h"
#include "platform/skin/skin.h"

namespace {

// The turn of each view position's text: the left seat's runs down, the right seat's up.
constexpr int kEscapements[4] = {2700, 0, 900, 0};
constexpr BYTE kClipTurned = 16;             // CLIP_LH_ANGLES: turned fonts turn their clipping too
constexpr COLORREF kReadyText = 0x0000FFFF;  // yellow
constexpr COLORREF kWaitingText = 0x00FFFFFF;
// A full red and blue with no green, so it reads the same in either byte order;
// TransparentBlitMask takes it as the key colour of the mark's picture.
constexpr COLORREF kMarkKey = 0xFF00FF;
// Between the banker mark and the name.
constexpr int kMarkGap = 6;

CMJGame* TableGame() {
  CGameApp* app = GetClientApp();
  return app ? app->GetMJGame() : nullptr;
}

}  // namespace

// The eight font slots belong to this class; those that CreateFonts never filled are null and are
// skipped.
CSeatVoiceSet::~CSeatVoiceSet() {
  for (int p = 0; p < 4; ++p) {
    if (m_fonts[p]) DeleteObject(m_fonts[p]);
    if (m_boldFonts[p]) DeleteObject(m_boldFonts[p]);
  }
}

// May be called again: each slot's old font is deleted before the new one replaces it. Angles are
// in tenths of a degree (2700 is 270), and a negative height asks for that character height,
// without the internal leading.
void CSeatVoiceSet::CreateFonts() {
  LOGFONT base;
  GetObject(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), &base);
  for (int p = 0; p < 4; ++p) {
    LOGFONT lf = base;
    lf.lfEscapement = lf.lfOrientation = kEscapements[p];
    if (kEscapements[p]) lf.lfClipPrecision = kClipTurned;
    lf.lfHeight = -16;
    lf.lfWeight = 400;
    if (m_fonts[p]) DeleteObject(m_fonts[p]);
    m_fonts[p] = CreateFontIndirect(&lf);
    lf.lfHeight = -20;
    lf.lfWeight = 700;
    if (m_boldFonts[p]) DeleteObject(m_boldFonts[p]);
    m_boldFonts[p] = CreateFontIndirect(&lf);
  }
}

void CSeatVoiceSet::ForEachSeat(CDC* dc) {
  for (int view : UsedViews()) DrawSeatPlate(dc, view);
}

void CSeatVoiceSet::LoadBankerMark() { m_bankerMark = skinppGetBitmapRes("MJ_ZHUANG"); }

// The plate is centred along the hand area by half the length left over. With the area's top at
// 100, its bottom at 500 and a length of 250, it runs from 100 + (400 - 250) / 2 = 175 to 425. An
// area shorter than the plate gives a negative offset, so the plate sticks out equally at both
// ends. Without a game the area stays all zero.
void CSeatVoiceSet::GetSeatPlateRect(int p, RECT* out) {
  if (p < 0 || p > 3 || !out) return;
  RECT area{};
  if (CMJGame* game = TableGame()) game->GetHandAreaRect(p, &area);
  CMJGameData* data = GetGameData();
  const int length = data ? data->GetNamePlateLength() : 250;
  const int thickness = data ? data->GetOutTileGap() : 24;
  const int w = area.right - area.left, h = area.bottom - area.top;
  switch (p) {
    case 0:
    case 2:
      out->left = p == 0 ? area.right : area.left - thickness;
      out->right = out->left + thickness;
      out->top = area.top + (h - length) / 2;
      out->bottom = out->top + length;
      break;
    default:
      out->left = area.left + (w - length) / 2;
      out->right = out->left + length;
      out->top = p == 1 ? area.bottom : area.top - thickness;
      out->bottom = out->top + thickness;
      break;
  }
}

// Entry gives null for p outside 0-3, so the font arrays below are indexed within their bounds.
void CSeatVoiceSet::DrawSeatPlate(CDC* dc, int p) {
  SeatEntry* e = Entry(p);
  if (!dc || !dc->m_hDC || !e || GetTableViewKind() != 1) return;
  if (!m_fonts[p]) CreateFonts();
  CMJGameData* data = GetGameData();
  const int length = data ? data->GetNamePlateLength() : 250;
  const int thickness = data ? data->GetOutTileGap() : 24;
  RECT plate{};
  GetSeatPlateRect(p, &plate);
  e->displayText = e->name;
  HGDIOBJ oldFont = SelectObject(dc->m_hDC, m_fonts[p]);
  SIZE text{};
  // Measured with the plate's font already selected. The extent takes no account of the turn: cx
  // runs along the name and cy across it, on the side seats too.
  GetTextExtentPoint32(dc->m_hDC, e->displayText.c_str(), -1, &text);
  // The mark is a square as wide as the plate is thick; a seat that is not banker reserves no room
  // for it.
  const int m = e->banker ? thickness : 0;
  switch (p) {
    case 0:  // turned 270 degrees: the name runs down the plate
      // Letter tops point right here, so the text's origin is its right edge: thickness 24 and
      // text height 16 give an offset of 20, and the letters cover 4 to 20.
      e->textX = plate.left + (thickness + text.cy) / 2;
      e->textY = plate.top + (length - text.cx - m) / 2 + m;
      e->markX = plate.left;
      e->markY = e->textY - m - kMarkGap;
      break;
    case 2:  // turned 90 degrees: the name runs up the plate
      // Letter tops point left and the name grows upwards, so the origin is its lower end. With
      // length 250, name 80 and mark 24 it starts at 177 - 24 = 153 and ends at 73; the mark
      // follows below at 159.
      e->textX = plate.left + (thickness - text.cy) / 2;
      e->textY = plate.top + (length + text.cx + m) / 2 - m;
      e->markX = plate.left;
      e->markY = e->textY + kMarkGap;
      break;
    default:
      // With length 250, name 80 and mark 24 the name starts at 73 + 24 = 97 and the mark at 97 -
      // 24 - 6 = 67.
      e->textX = plate.left + (length - text.cx - m) / 2 + m;
      e->textY = plate.top + (thickness - text.cy) / 2;
      e->markX = e->textX - m - kMarkGap;
      e->markY = plate.top;
      break;
  }
  const int oldMode = SetBkMode(dc->m_hDC, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(dc->m_hDC, e->ready ? kReadyText : kWaitingText);
  TextOut(dc->m_hDC, e->textX, e->textY, e->displayText.c_str(), -1);
  SetTextColor(dc->m_hDC, oldColor);
  SetBkMode(dc->m_hDC, oldMode);
  SelectObject(dc->m_hDC, oldFont);
  if (m && m_bankerMark) {
    HDC src = CreateCompatibleDC(dc->m_hDC);
    HGDIOBJ old = SelectObject(src, m_bankerMark);
    // Each position has its own frame in the picture: at thickness 24, position 2 takes the one
    // starting at x = 48.
    TransparentBlitMask(dc->m_hDC, e->markX, e->markY, m, m, src, m * p, 0, kMarkKey);
    SelectObject(src, old);
    DeleteDC(src);
  }
}

// The plate is composed in memory and copied in one go, so the bare background never shows on the
// window between the two drawing steps.
void CSeatVoiceSet::RedrawPlateOnView(int p) {
  CGameApp* app = GetClientApp();
  CGameTableView* view = app ? app->GetTableViewObject() : nullptr;
  if (!view || !view->m_hWnd) return;
  RECT plate{};
  GetSeatPlateRect(p, &plate);
  view->InvalidateRect(&plate, FALSE);
  RECT client{};
  view->GetClientRect(&client);
  if (client.right <= 0 || client.bottom <= 0) return;
  HDC window = ::GetDC(view->m_hWnd);
  CDC screen;
  screen.Attach(window);
  CDC memory;
  memory.CreateCompatibleDC(&screen);
  CBitmap picture;
  // As large as the whole client area, so that the background and the plate can be drawn at the
  // view's own coordinates.
  picture.CreateCompatibleBitmap(&screen, client.right, client.bottom);
  HGDIOBJ old = memory.SelectObject(&picture);
  // Must come before the plate, whose text is drawn transparently and would otherwise stand on an
  // unpainted bitmap.
  view->DrawBackground(&memory, &plate);
  DrawSeatPlate(&memory, p);
  BitBlt(window, plate.left, plate.top, plate.right - plate.left, plate.bottom - plate.top, memory.m_hDC,
         plate.left, plate.top, SRCCOPY);
  memory.SelectObject(old);
  // The window's DC is given back with ReleaseDC, so the wrapper has to let go of it before its
  // destructor runs.
  screen.Detach();
  ::ReleaseDC(view->m_hWnd, window);
}
