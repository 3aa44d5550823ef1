// The message box as a dialog: the text above a row of buttons ("确定", "取消", "是", "否"),
// sized to the text in the dialog's font. Esc answers the cancel button when the box has one (and
// IDOK for a box with only "确定"); a box without one has a greyed close box.
#include <algorithm>

#include "platform/controls/controls_internal.h"

namespace platform::controls_detail {

namespace {

constexpr int kTextId = 0xFFFF;

class MessageBoxDialog : public CDialog {
 public:
  explicit MessageBoxDialog(CWnd* owner) : CDialog(0, owner) {}

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    if (HIWORD(wParam) != BN_CLICKED) return FALSE;
    const int id = LOWORD(wParam);
    if (id == IDCANCEL && !GetDlgItem(IDCANCEL)) {
      // Esc or the close box: only a box with "取消" (or only "确定") may be left that way.
      if (GetDlgItem(IDOK) && !GetDlgItem(IDNO)) EndDialog(IDOK);
      return TRUE;
    }
    if (GetDlgItem(id)) EndDialog(id);
    return TRUE;
  }
};

struct Button {
  int id;
  const char* text;
};

std::vector<Button> ButtonsOf(UINT type) {
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_YESNO:
      return {{IDYES, "是"}, {IDNO, "否"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "是"}, {IDNO, "否"}, {IDCANCEL, "取消"}};
    default:
      return {{IDOK, "确定"}};
  }
}

int ShowBox(const MessageBoxCall& call) {
  DialogTemplate t;
  t.id = 0;
  t.caption = call.caption;
  // The text's size in pixels, then in dialog units of the box's font.
  CFont font;
  font.CreateFont(-(t.fontPoints * 96 / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                  t.fontFace.c_str());
  const SIZE units = DialogBaseUnits(font);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, HFONT(font));
  RECT text{0, 0, 360, 0};
  DrawText(dc, call.text.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  DeleteDC(dc);
  const int textCx = (RectWidth(text) * 4 + units.cx - 1) / units.cx + 2;
  const int textCy = (RectHeight(text) * 8 + units.cy - 1) / units.cy;
  const std::vector<Button> buttons = ButtonsOf(call.type);
  const int buttonCx = 50, buttonCy = 14, gap = 7, margin = 10;
  const int rowCx =
      static_cast<int>(buttons.size()) * buttonCx + (static_cast<int>(buttons.size()) - 1) * gap;
  t.cx = std::max(textCx, rowCx) + 2 * margin;
  t.cy = margin + std::max(textCy, 8) + margin + buttonCy + margin;
  DialogItem label;
  label.className = WC_STATIC;
  label.text = call.text;
  label.id = kTextId;
  label.style = WS_VISIBLE | SS_LEFT;
  label.x = margin;
  label.y = margin;
  label.cx = t.cx - 2 * margin;
  label.cy = std::max(textCy, 8);
  t.items.push_back(label);
  int x = (t.cx - rowCx) / 2;
  for (size_t i = 0; i < buttons.size(); ++i) {
    DialogItem b;
    b.className = WC_BUTTON;
    b.text = buttons[i].text;
    b.id = buttons[i].id;
    b.style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    b.x = x;
    b.y = t.cy - margin - buttonCy;
    b.cx = buttonCx;
    b.cy = buttonCy;
    t.items.push_back(b);
    x += buttonCx + gap;
  }
  MessageBoxDialog box(CWnd::FromHandle(call.owner));
  box.SetTemplate(t);
  box.SetDefID(static_cast<UINT>(buttons.front().id));
  const bool cancellable = (call.type & 0x0F) != MB_YESNO;
  box.EnableCloseBox(cancellable ? TRUE : FALSE);
  const INT_PTR result = box.DoModal();
  return result < 0 ? buttons.front().id : static_cast<int>(result);
}

}  // namespace

void InstallMessageBox() { SetMessageBoxImplementation(&ShowBox); }

}  // namespace platform::controls_detail
