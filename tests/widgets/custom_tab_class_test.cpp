// A tab strip whose window class cannot be registered (the name is taken): one log line, and
// every operation answers -1. A program of its own, since the class is registered once a process.
#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/widgets/widgets_test_support.h"
#include "widgets/custom_tab_ctrl.h"

namespace {

LRESULT Plain(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class TabClassTest : public testsupport::NetLogTest {};

TEST_F(TabClassTest, ATakenClassNameIsALoggedFailureAndTheStripRefusesItsOperations) {
  WNDCLASS other;
  other.lpfnWndProc = &Plain;
  other.lpszClassName = CCustomTabCtrl::kClassName;
  ASSERT_TRUE(RegisterClass(&other));
  CCustomTabCtrl tab;
  EXPECT_FALSE(tab.IsUsable());
  EXPECT_EQ(tab.InsertItem(0, "a"), -1);
  EXPECT_EQ(tab.SetItemData(0, 1), -1);
  EXPECT_EQ(tab.SetCurSel(0), -1);
  EXPECT_EQ(tab.EditLabel(0), -1);
  EXPECT_EQ(tab.HitTest(CPoint(1, 1)), -1);
  EXPECT_NE(LogText().find("CCustomTabCtrl"), std::string::npos);
  UnregisterClass(CCustomTabCtrl::kClassName, nullptr);
}

}  // namespace
