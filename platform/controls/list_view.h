// The report list and its header: "SysListView32" shows rows of texts under columns, with a small
// picture per row, selection and focus moved by mouse and keys, grid lines, scroll bars, custom
// drawing by the parent (NM_CUSTOMDRAW) and clicks and the context menu told to the parent;
// "SysHeader32" is its column header (child id 0): item texts and formats, owner-drawn items
// (WM_DRAWITEM to the header's own object), widths changed by dragging a divider.
// platform::RegisterControls() registers both.
#pragma once

#include <string>

#include "platform/controls/controls.h"
#include "platform/controls/image_list.h"

inline constexpr const char* WC_LISTVIEW = "SysListView32";
inline constexpr const char* WC_HEADER = "SysHeader32";

// Notifications every common control sends (WM_NOTIFY codes) and custom drawing.
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
inline constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
inline constexpr DWORD CDDS_PREPAINT = 0x00000001;
inline constexpr DWORD CDDS_ITEM = 0x00010000;
inline constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr DWORD CDDS_SUBITEM = 0x00020000;
inline constexpr LRESULT CDRF_DODEFAULT = 0x00;
inline constexpr LRESULT CDRF_NEWFONT = 0x02;  // draw with the DC's font and the record's text colour
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
inline constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x20;  // the same bit, answered at the item stage
inline constexpr UINT CDIS_SELECTED = 0x0001;
inline constexpr UINT CDIS_FOCUS = 0x0010;

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage = 0;
  HDC hdc = nullptr;
  RECT rc{};
  DWORD_PTR dwItemSpec = 0;  // the row
  UINT uItemState = 0;       // CDIS_*
  LPARAM lItemlParam = 0;    // the row's item data
};
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = 0;  // the parent may change it (with CDRF_NEWFONT)
  COLORREF clrTextBk = 0;
  int iSubItem = 0;
};
// NM_CLICK and NM_DBLCLK: the row and column under the pointer (-1 for none).
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction{};
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};

// --- Header ---------------------------------------------------------------------------------

inline constexpr DWORD HDS_BUTTONS = 0x0002;  // items press like buttons
inline constexpr UINT HDM_GETITEMCOUNT = 0x1200;
inline constexpr UINT HDM_INSERTITEM = 0x1201;
inline constexpr UINT HDM_DELETEITEM = 0x1202;
inline constexpr UINT HDM_GETITEM = 0x1203;
inline constexpr UINT HDM_SETITEM = 0x1204;
inline constexpr UINT HDM_GETITEMRECT = 0x1207;
inline constexpr UINT HDI_WIDTH = 0x0001;
inline constexpr UINT HDI_TEXT = 0x0002;
inline constexpr UINT HDI_FORMAT = 0x0004;
inline constexpr UINT HDI_LPARAM = 0x0008;
inline constexpr int HDF_LEFT = 0x0000;
inline constexpr int HDF_RIGHT = 0x0001;
inline constexpr int HDF_CENTER = 0x0002;
inline constexpr int HDF_JUSTIFYMASK = 0x0003;
inline constexpr int HDF_STRING = 0x4000;
inline constexpr int HDF_OWNERDRAW = 0x8000;
inline constexpr UINT HDN_ITEMCHANGED = static_cast<UINT>(-301);  // a width changed (NMHEADER)
inline constexpr UINT HDN_ITEMCLICK = static_cast<UINT>(-302);    // an item was pressed and released

struct HDITEM {
  UINT mask = 0;
  int cxy = 0;              // the width
  char* pszText = nullptr;  // UTF-8; for HDM_GETITEM a buffer of cchTextMax bytes
  HBITMAP hbm = nullptr;    // not used
  int cchTextMax = 0;
  int fmt = 0;
  LPARAM lParam = 0;
};
struct NMHEADER {
  NMHDR hdr;
  int iItem = -1;
  int iButton = 0;
  HDITEM* pitem = nullptr;
};

// --- List view ------------------------------------------------------------------------------

inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;
inline constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;

inline constexpr UINT LVM_FIRST = 0x1000;
inline constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
inline constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr UINT LVM_GETITEM = LVM_FIRST + 5;
inline constexpr UINT LVM_SETITEM = LVM_FIRST + 6;
inline constexpr UINT LVM_INSERTITEM = LVM_FIRST + 7;
inline constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
inline constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
inline constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
inline constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
inline constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
inline constexpr UINT LVM_GETCOLUMN = LVM_FIRST + 25;
inline constexpr UINT LVM_SETCOLUMN = LVM_FIRST + 26;
inline constexpr UINT LVM_INSERTCOLUMN = LVM_FIRST + 27;
inline constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
inline constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
inline constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
inline constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
inline constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
inline constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
inline constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
inline constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
inline constexpr UINT LVM_GETITEMTEXT = LVM_FIRST + 45;
inline constexpr UINT LVM_SETITEMTEXT = LVM_FIRST + 46;
inline constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;  // wParam mask (0: all), lParam bits
inline constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
// wParam a row count (-1: the rows the list holds); answers MAKELONG (width, height): the client area
// the header and that many rows need, the columns side by side.
inline constexpr UINT LVM_APPROXIMATEVIEWRECT = LVM_FIRST + 64;

inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;  // the pictures of report rows; their height sets the rows'
inline constexpr int LVSIL_STATE = 2;

inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_IMAGE = 0x0002;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVNI_ALL = 0x0000;
inline constexpr UINT LVNI_FOCUSED = 0x0001;
inline constexpr UINT LVNI_SELECTED = 0x0002;
inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_ICON = 1;
inline constexpr int LVIR_LABEL = 2;
inline constexpr UINT LVHT_NOWHERE = 0x0001;
inline constexpr UINT LVHT_ONITEMICON = 0x0002;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL;

inline constexpr UINT LVCF_FMT = 0x0001;
inline constexpr UINT LVCF_WIDTH = 0x0002;
inline constexpr UINT LVCF_TEXT = 0x0004;
inline constexpr UINT LVCF_SUBITEM = 0x0008;
inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;
inline constexpr int LVCFMT_JUSTIFYMASK = 0x0003;

struct LVITEM {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  char* pszText = nullptr;  // UTF-8; for LVM_GETITEM(TEXT) a buffer of cchTextMax bytes
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
};
struct LVCOLUMN {
  UINT mask = 0;
  int fmt = 0;
  int cx = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
};
struct LVHITTESTINFO {
  POINT pt{};
  UINT flags = 0;
  int iItem = -1;
  int iSubItem = 0;
};

namespace platform {
// The text of a row's column (sub-item) as it stands, whole; empty for what does not exist.
std::string GetListItemText(HWND list, int item, int subItem);
// The text of a header item, whole; empty for what does not exist.
std::string GetHeaderItemText(HWND header, int item);
}  // namespace platform

class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
 public:
  CHeaderCtrl();
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetItemCount() const { return static_cast<int>(::SendMessage(m_hWnd, HDM_GETITEMCOUNT, 0, 0)); }
  BOOL GetItem(int index, HDITEM* item) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, HDM_GETITEM, index, reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int index, HDITEM* item) {
    return static_cast<BOOL>(::SendMessage(m_hWnd, HDM_SETITEM, index, reinterpret_cast<LPARAM>(item)));
  }
  int InsertItem(int index, HDITEM* item) {
    return static_cast<int>(::SendMessage(m_hWnd, HDM_INSERTITEM, index, reinterpret_cast<LPARAM>(item)));
  }
  BOOL DeleteItem(int index) { return static_cast<BOOL>(::SendMessage(m_hWnd, HDM_DELETEITEM, index, 0)); }
  BOOL GetItemRect(int index, RECT* rect) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, HDM_GETITEMRECT, index, reinterpret_cast<LPARAM>(rect)));
  }
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  CListCtrl();
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The header window's object: the one tied to it, else a view of it kept by the list; null
  // without a window.
  CHeaderCtrl* GetHeaderCtrl() const;

  int InsertColumn(int column, const LVCOLUMN* info) {
    return static_cast<int>(SendList(LVM_INSERTCOLUMN, column, reinterpret_cast<LPARAM>(info)));
  }
  int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1,
                   int subItem = -1);
  BOOL DeleteColumn(int column) { return static_cast<BOOL>(SendList(LVM_DELETECOLUMN, column, 0)); }
  BOOL GetColumn(int column, LVCOLUMN* info) const {
    return static_cast<BOOL>(SendList(LVM_GETCOLUMN, column, reinterpret_cast<LPARAM>(info)));
  }
  int GetColumnWidth(int column) const { return static_cast<int>(SendList(LVM_GETCOLUMNWIDTH, column, 0)); }
  BOOL SetColumnWidth(int column, int width) {
    return static_cast<BOOL>(SendList(LVM_SETCOLUMNWIDTH, column, width));
  }

  int InsertItem(const LVITEM* item) {
    return static_cast<int>(SendList(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item)));
  }
  int InsertItem(int index, const char* text);
  int InsertItem(int index, const char* text, int image);
  BOOL GetItem(LVITEM* item) const {
    return static_cast<BOOL>(SendList(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(const LVITEM* item) {
    return static_cast<BOOL>(SendList(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItemText(int item, int subItem, const char* text);
  std::string GetItemText(int item, int subItem) const {
    return platform::GetListItemText(m_hWnd, item, subItem);
  }
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const {
    return static_cast<UINT>(SendList(LVM_GETITEMSTATE, item, mask));
  }
  BOOL DeleteItem(int item) { return static_cast<BOOL>(SendList(LVM_DELETEITEM, item, 0)); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendList(LVM_DELETEALLITEMS, 0, 0)); }
  int GetItemCount() const { return static_cast<int>(SendList(LVM_GETITEMCOUNT, 0, 0)); }
  int GetSelectedCount() const { return static_cast<int>(SendList(LVM_GETSELECTEDCOUNT, 0, 0)); }
  // The next row after `start` (-1: from the first) with the LVNI_* flags; -1 when none.
  int GetNextItem(int start, UINT flags) const {
    return static_cast<int>(SendList(LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
  }
  BOOL GetItemRect(int item, RECT* rect, int code) const;
  int HitTest(LVHITTESTINFO* info) const {
    return static_cast<int>(SendList(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  int HitTest(POINT point, UINT* flags = nullptr) const;
  BOOL EnsureVisible(int item, BOOL partialOK) {
    return static_cast<BOOL>(SendList(LVM_ENSUREVISIBLE, item, partialOK));
  }
  int GetTopIndex() const { return static_cast<int>(SendList(LVM_GETTOPINDEX, 0, 0)); }
  int GetCountPerPage() const { return static_cast<int>(SendList(LVM_GETCOUNTPERPAGE, 0, 0)); }
  // The client size the header and `count` rows need (-1: the rows the list holds).
  CSize ApproximateViewRect(int count = -1) const {
    const auto size = static_cast<DWORD>(SendList(LVM_APPROXIMATEVIEWRECT, static_cast<WPARAM>(count), -1));
    return CSize(LOWORD(size), HIWORD(size));
  }
  // Writes every bit (mask 0) and answers the style before.
  DWORD SetExtendedStyle(DWORD style) {
    return static_cast<DWORD>(SendList(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
  }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendList(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)); }
  // The list stays the caller's; answers the one set before.
  HIMAGELIST SetImageList(CImageList* list, int which) {
    return reinterpret_cast<HIMAGELIST>(
        SendList(LVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
  }
  HIMAGELIST GetImageList(int which) const {
    return reinterpret_cast<HIMAGELIST>(SendList(LVM_GETIMAGELIST, which, 0));
  }

 private:
  LRESULT SendList(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
  }
  mutable CHeaderCtrl m_headerView;  // not tied: it never destroys the header
};
