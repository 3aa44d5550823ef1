#include "widgets/flat_header.h"

#include <string>

IMPLEMENT_DYNAMIC(CFlatHeaderCtrl, CHeaderCtrl)

namespace {

// The longest title an item shows, in characters.
constexpr int kMaxTitleChars = 255;

// The text cut after `chars` UTF-8 characters.
std::string CutAfterChars(const char* text, int chars) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80 && chars-- == 0) break;
    out += *p;
  }
  return out;
}

}  // namespace

void CFlatHeaderCtrl::DrawItem(DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return;
  CDC dc;
  dc.Attach(item->hDC);
  const int saved = dc.SaveDC();
  CRect r(item->rcItem);
  dc.IntersectClipRect(&r);
  dc.FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));  // flat: no border
  const int margin = dc.GetTextExtent(" ").cx * 2;

  char text[kMaxTitleChars * 4 + 1] = {};  // 255 characters of up to four bytes
  HDITEM hd;
  hd.mask = HDI_TEXT | HDI_FORMAT;
  hd.pszText = text;
  hd.cchTextMax = sizeof(text);
  GetItem(static_cast<int>(item->itemID), &hd);

  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (hd.fmt & HDF_CENTER)
    flags |= DT_CENTER;
  else if (hd.fmt & HDF_RIGHT)
    flags |= DT_RIGHT;
  // Pressed (and nothing else): the text moves as a pushed button's does.
  if (item->itemState == ODS_SELECTED) {
    r.left += 1;
    r.right += 1;
    r.top += 2;
  }
  r.left += margin;
  r.right -= margin;
  if (r.left < r.right) dc.DrawText(CutAfterChars(text, kMaxTitleChars), &r, flags);
  dc.RestoreDC(saved);
  dc.Detach();
}
