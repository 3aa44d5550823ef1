// The drop-down combo box on the memory display, in a form view: its field and list sizes, lines
// added and read back, typing, the list dropped by its button and a line picked into the edit,
// Enter reaching the form as IDOK, and the picture of an open list.
#include "platform/controls/combo_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/display_backend.h"
#include "platform/window/framework_doc.h"
#include "tests/support/test_output.h"

namespace {

constexpr UINT kComboForm = 5301;
constexpr int IDC_INPUT = 7;

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (AfxPreTranslateMessage(&m)) continue;
    DispatchMessage(&m);
  }
}

void Input(HWND top, platform::DisplayInput in) { platform::DeliverDisplayInput(top, in); }

// A click at a point of the screen, through the input road of the top-level window under it.
void ClickAt(HWND top, POINT screen) {
  RECT topRect;
  GetWindowRect(top, &topRect);
  platform::DisplayInput in;
  in.x = screen.x - topRect.left;
  in.y = screen.y - topRect.top;
  in.button = 1;
  in.kind = platform::DisplayInput::Kind::kMouseMove;
  Input(top, in);
  in.kind = platform::DisplayInput::Kind::kButtonDown;
  Input(top, in);
  in.kind = platform::DisplayInput::Kind::kButtonUp;
  Input(top, in);
  Pump();
}

// A form holding a combo box made from its template, writing down the commands it gets.
class ComboForm : public CFormView {
 public:
  ComboForm() : CFormView(kComboForm) {}
  std::vector<std::pair<int, int>> commands;  // (id, code)
  RECT painted{};                             // every area the form has painted, together

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    RECT update;
    if (message == WM_PAINT && GetUpdateRect(m_hWnd, &update, FALSE)) UnionRect(&painted, &painted, &update);
    return CFormView::WindowProc(message, wParam, lParam);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CFormView::OnCommand(wParam, lParam);
  }
};

class ComboBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::RegisterControls();
    platform::DialogTemplate form;
    form.id = kComboForm;
    form.style = WS_CHILD;
    form.cx = 160;
    form.cy = 80;
    platform::DialogItem combo;
    combo.className = WC_COMBOBOX;
    combo.id = IDC_INPUT;
    combo.style = WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT;
    combo.x = 10;
    combo.y = 10;
    combo.cx = 100;
    combo.cy = 70;  // the edit and the list together
    form.items.push_back(combo);
    platform::RegisterDialogTemplate(form);
  }
  void SetUp() override {
    ASSERT_TRUE(
        m_top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, CRect(100, 100, 420, 300), nullptr, 0));
    ASSERT_TRUE(
        m_form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 200), &m_top, 1, nullptr));
    m_combo = GetDlgItem(m_form->m_hWnd, IDC_INPUT);
    ASSERT_NE(m_combo, nullptr);
    m_edit = GetDlgItem(m_combo, IDC_COMBO_EDIT);
    ASSERT_NE(m_edit, nullptr);
    Pump();
  }
  void TearDown() override {
    m_top.DestroyWindow();
    Pump();
  }
  CComboBox& Wrapper() {
    if (!m_wrapper.m_hWnd) m_wrapper.Attach(m_combo);
    return m_wrapper;
  }
  void TearDownWrapper() { m_wrapper.Detach(); }
  // The button at the field's right.
  POINT ButtonPoint() const {
    RECT r;
    GetWindowRect(m_combo, &r);
    return POINT{r.right - 5, (r.top + r.bottom) / 2};
  }
  std::vector<std::pair<int, int>> Codes(int code) const {
    std::vector<std::pair<int, int>> out;
    for (const auto& c : m_form->commands)
      if (c.second == code) out.push_back(c);
    return out;
  }

  CWnd m_top;
  ComboForm* m_form = new ComboForm;  // a view: it deletes itself with its window
  HWND m_combo = nullptr;
  HWND m_edit = nullptr;
  CComboBox m_wrapper;
};

TEST_F(ComboBoxTest, TheFieldTakesTheEditsHeightAndKeepsTheLinesAdded) {
  RECT field, edit;
  GetWindowRect(m_combo, &field);
  GetWindowRect(m_edit, &edit);
  EXPECT_GE(RectHeight(field), 20);
  EXPECT_LT(RectHeight(field), 40) << "the list's part of the height is not the field's";
  EXPECT_EQ(RectHeight(edit), RectHeight(field));
  EXPECT_LT(RectWidth(edit), RectWidth(field)) << "the button lies beside the edit";
  CComboBox& combo = Wrapper();
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.AddString("你好"), 0);
  EXPECT_EQ(combo.AddString("second"), 1);
  EXPECT_EQ(combo.GetCount(), 2);
  EXPECT_EQ(combo.GetLBText(0), "你好");
  EXPECT_EQ(combo.GetLBText(1), "second");
  EXPECT_EQ(combo.GetLBText(2), "");
  EXPECT_EQ(combo.GetLBText(-1), "");
  EXPECT_EQ(combo.SendMessage(CB_GETLBTEXTLEN, 5), CB_ERR);
  EXPECT_EQ(combo.SendMessage(CB_ADDSTRING, 0, 0), CB_ERR);
  // A later size is the field's own.
  combo.MoveWindow(0, 0, 200, 0);
  GetWindowRect(m_combo, &field);
  EXPECT_EQ(RectHeight(field), 0);
  TearDownWrapper();
}

TEST_F(ComboBoxTest, TypingAndSettingTheTextGoThroughTheEdit) {
  SetFocus(m_combo);
  EXPECT_EQ(GetFocus(), m_edit) << "the keyboard goes on to the edit";
  platform::DisplayInput in;
  in.kind = platform::DisplayInput::Kind::kText;
  in.text = "聊天ab";
  Input(m_top.m_hWnd, in);
  Pump();
  EXPECT_EQ(platform::GetWindowTextString(m_combo), "聊天ab");
  EXPECT_FALSE(Codes(CBN_EDITCHANGE).empty());
  EXPECT_EQ(Codes(CBN_EDITCHANGE)[0].first, IDC_INPUT);
  SetWindowText(m_combo, "");
  EXPECT_EQ(platform::GetWindowTextString(m_edit), "");
  SetWindowText(m_combo, "set");
  EXPECT_EQ(platform::GetWindowTextString(m_edit), "set");
}

TEST_F(ComboBoxTest, TheButtonDropsTheListAndAPickedLineFillsTheEdit) {
  CComboBox& combo = Wrapper();
  for (const char* line : {"第一句", "second line", "third"}) combo.AddString(line);
  ClickAt(m_top.m_hWnd, ButtonPoint());
  ASSERT_TRUE(combo.GetDroppedState());
  HWND list = platform::GetComboDropList(m_combo);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(Codes(CBN_DROPDOWN).empty());
  RECT field, drop;
  GetWindowRect(m_combo, &field);
  GetWindowRect(list, &drop);
  EXPECT_EQ(drop.top, field.bottom) << "below the field";
  EXPECT_EQ(drop.left, field.left);
  EXPECT_EQ(RectWidth(drop), RectWidth(field));
  EXPECT_GT(RectHeight(drop), 0);
  EXPECT_LE(RectHeight(drop) + RectHeight(field), 70 + 2) << "within the creation's height";
  // Hover the second line, then look at it.
  const int line = RectHeight(drop) / 3;
  POINT second{drop.left + 10, drop.top + 1 + line + line / 2};
  {
    RECT listRect;
    GetWindowRect(list, &listRect);
    platform::DisplayInput in;
    in.kind = platform::DisplayInput::Kind::kMouseMove;
    in.x = second.x - listRect.left;
    in.y = second.y - listRect.top;
    Input(list, in);
    Pump();
  }
  UpdateWindow(list);
  UpdateWindow(m_top.m_hWnd);
  const platform::Surface* top = platform::GetWindowSurface(m_top.m_hWnd);
  const platform::Surface* dropped = platform::GetWindowSurface(list);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(dropped, nullptr);
  platform::Surface picture(*top);
  for (int y = 0; y < dropped->Height(); ++y)
    for (int x = 0; x < dropped->Width(); ++x)
      picture.SetPixel(drop.left - 100 + x, drop.top - 100 + y, dropped->Pixel(x, y));
  ASSERT_TRUE(platform::SaveSurfacePng(picture, testsupport::TestOutputFile("combo_box_open.png")));
  EXPECT_EQ(dropped->Pixel(5, 1 + line + line / 2), platform::ColorToPixel(GetSysColor(COLOR_HIGHLIGHT)))
      << "the hovered line is highlighted";
  // The click picks it.
  ClickAt(list, second);
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_EQ(platform::GetComboDropList(m_combo), nullptr);
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(combo.GetWindowText(), "second line");
  EXPECT_EQ(platform::GetWindowTextString(m_edit), "second line");
  EXPECT_EQ(Codes(CBN_SELCHANGE).size(), 1u);
  EXPECT_EQ(GetFocus(), m_edit);
  // The button opens and closes it again; a list without lines still shows one empty line.
  ClickAt(m_top.m_hWnd, ButtonPoint());
  EXPECT_TRUE(combo.GetDroppedState());
  ClickAt(m_top.m_hWnd, ButtonPoint());
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_EQ(Codes(CBN_CLOSEUP).size(), 2u);
  combo.ShowDropDown(TRUE);
  EXPECT_TRUE(combo.GetDroppedState());
  combo.ShowWindow(SW_HIDE);
  EXPECT_FALSE(combo.GetDroppedState()) << "a hidden combo closes its list";
  TearDownWrapper();
}

// A press anywhere outside the dropped list closes it, as a dropped list does, and the pane it lay
// over paints that area again (a list over the chat log leaves no picture of itself there).
TEST_F(ComboBoxTest, APressOutsideClosesTheListAndThePaneUnderItPaintsItsArea) {
  CComboBox& combo = Wrapper();
  combo.AddString("first");
  combo.AddString("second");
  ClickAt(m_top.m_hWnd, ButtonPoint());
  ASSERT_TRUE(combo.GetDroppedState());
  HWND list = platform::GetComboDropList(m_combo);
  RECT drop, form;
  GetWindowRect(list, &drop);
  GetWindowRect(m_form->m_hWnd, &form);
  EXPECT_TRUE(combo.GetDroppedState()) << "the release of the opening press picks nothing";
  m_form->painted = RECT{};
  // A press on the form, right of the combo.
  ClickAt(m_top.m_hWnd, POINT{drop.right + 40, drop.top + 10});
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(Codes(CBN_CLOSEUP).size(), 1u);
  EXPECT_EQ(combo.GetWindowText(), "") << "nothing picked";
  RECT under = drop;
  OffsetRect(&under, -form.left, -form.top);
  RECT both;
  UnionRect(&both, &m_form->painted, &under);
  EXPECT_TRUE(EqualRect(&both, &m_form->painted)) << "the form paints where the list lay";
  // A right press closes it too, and the button still opens it again.
  ClickAt(m_top.m_hWnd, ButtonPoint());
  ASSERT_TRUE(combo.GetDroppedState());
  {
    platform::DisplayInput in;
    in.kind = platform::DisplayInput::Kind::kButtonDown;
    in.button = 3;
    in.x = 300;
    in.y = 150;
    Input(m_top.m_hWnd, in);
    Pump();
  }
  EXPECT_FALSE(combo.GetDroppedState());
  TearDownWrapper();
}

TEST_F(ComboBoxTest, AListThatWouldLeaveTheScreenOpensAbove) {
  const int screen = GetSystemMetrics(SM_CYSCREEN);
  m_top.MoveWindow(100, screen - 60, 320, 60);
  Pump();
  CComboBox& combo = Wrapper();
  combo.AddString("a");
  combo.AddString("b");
  combo.ShowDropDown(TRUE);
  HWND list = platform::GetComboDropList(m_combo);
  ASSERT_NE(list, nullptr);
  RECT field, drop;
  GetWindowRect(m_combo, &field);
  GetWindowRect(list, &drop);
  EXPECT_EQ(drop.bottom, field.top);
  combo.ShowDropDown(FALSE);
  TearDownWrapper();
}

TEST_F(ComboBoxTest, EnterInTheEditIsTheFormsOk) {
  SetFocus(m_edit);
  platform::DisplayInput in;
  in.kind = platform::DisplayInput::Kind::kKeyDown;
  in.virtualKey = VK_RETURN;
  Input(m_top.m_hWnd, in);
  Pump();
  const std::vector<std::pair<int, int>> ok = Codes(0);
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0].first, IDOK);
}

}  // namespace
