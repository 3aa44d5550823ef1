// Image lists: a row of equally sized pictures with transparency, made from bitmaps (cut into
// pieces of the list's width; a mask bitmap or a mask colour marks what stays transparent) or from
// icons (scaled to the list's size), drawn by index and given back as icons. Lists, menus and
// buttons show their small pictures from them. An index out of range draws and gives nothing.
#pragma once

#include "platform/window/framework.h"
#include "platform/window/icon.h"

struct ImageListData;
using HIMAGELIST = ImageListData*;

// Creation flags: a mask, and the colour depth (kept; every picture here is 32 bits).
inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLORDDB = 0x00FE;
inline constexpr UINT ILC_COLOR4 = 0x0004;
inline constexpr UINT ILC_COLOR8 = 0x0008;
inline constexpr UINT ILC_COLOR16 = 0x0010;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;
// Drawing styles: both draw through the transparency.
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;

// A list of cx x cy pictures; null for a size below 1 or above the largest surface.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
// FALSE for a list that does not exist (every call here refuses a destroyed handle).
BOOL ImageList_Destroy(HIMAGELIST list);
// -1 for a list that does not exist.
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// The creation flags; 0 for a list that does not exist.
UINT ImageList_GetFlags(HIMAGELIST list);
// Adds the bitmap as width / cx pictures (rows below cy are not used, missing rows stay
// transparent); with ILC_MASK a white pixel of the mask bitmap (when given) leaves that pixel
// transparent. The index of the first new picture, -1 when nothing was added.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same with every pixel of the mask colour transparent (ILC_MASK lists only).
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// Puts a copy of the icon, scaled to the list's size, at index (-1 adds it at the end); its
// index, -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
// A new icon of the picture at index (the caller destroys it); null when out of range.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
// Draws the picture at index with its top-left at (x, y), blended through its transparency.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// Removes the picture at index (-1: all of them); FALSE when out of range.
BOOL ImageList_Remove(HIMAGELIST list, int index);

// The framework's owning wrapper: the list goes with the object.
class CImageList : public CObject {
 public:
  CImageList() = default;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  ~CImageList() override { DeleteImageList(); }

  HIMAGELIST m_hImageList = nullptr;
  operator HIMAGELIST() const { return m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  BOOL DeleteImageList();
  BOOL Attach(HIMAGELIST list);
  HIMAGELIST Detach();
  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  int Add(CBitmap* image, CBitmap* mask);
  int Add(CBitmap* image, COLORREF mask);
  int Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
  int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
  HICON ExtractIcon(int index) { return ImageList_GetIcon(m_hImageList, index, ILD_NORMAL); }
  BOOL Draw(CDC* dc, int index, POINT at, UINT style) {
    return ImageList_Draw(m_hImageList, index, dc ? dc->m_hDC : nullptr, at.x, at.y, style);
  }
  BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
};
