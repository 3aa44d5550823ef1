// The rich-text log control on the memory display: runs of text with their formats read back,
// the default format, positions that count characters and pictures, lines wrapped at blanks and
// beside Chinese, a change in the middle laid out again, scrolling by messages, wheel and scroll
// bar, and pictures that are the log's own copies.
#include "platform/controls/rich_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/display/display.h"
#include "tests/support/test_output.h"

namespace {

using In = platform::DisplayInput;

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (AfxPreTranslateMessage(&m)) continue;
    DispatchMessage(&m);
  }
}

CHARFORMAT FormatOf(CRichEditCtrl& log, long from, long to) {
  log.SetSel(from, to);
  CHARFORMAT cf;
  log.GetSelectionCharFormat(cf);
  return cf;
}

// A 20 x 20 picture: a yellow disc with a dark frame.
HBITMAP Disc() {
  HBITMAP b = CreateCompatibleBitmap(nullptr, 20, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const int dx = 2 * x - 19, dy = 2 * y - 19;
      const bool in = dx * dx + dy * dy <= 19 * 19;
      b->surface.SetPixel(x, y, in ? 0xFFFFD020u : 0xFF303030u);
    }
  return b;
}

class RichEditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::SetDisplay(platform::CreateDisplayBackend("memory"));
    platform::RegisterControls();
  }
  void SetUp() override {
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 240, 160), nullptr, 0));
    ASSERT_TRUE(
        m_log.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, CRect(0, 0, 240, 160), &m_host, 5));
    Pump();
  }
  void TearDown() override { m_host.DestroyWindow(); }
  void Append(const char* text) {
    const long n = m_log.GetTextLength();
    m_log.SetSel(n, n);
    m_log.ReplaceSel(text);
  }
  int LineHeight() {
    Append("x\r\ny");
    const int h = m_log.PosFromChar(3).y - m_log.PosFromChar(0).y;
    m_log.SetWindowText("");
    return h;
  }
  void Play(const In& in) {
    EXPECT_TRUE(platform::InjectInput(m_log, in));
    Pump();
  }
  // True when the character's whole line shows.
  bool Shows(long position, int lineHeight) {
    const CPoint p = m_log.PosFromChar(position);
    CRect r;
    m_log.GetClientRect(&r);
    return p.y >= 0 && p.y + lineHeight <= r.bottom;
  }

  CWnd m_host;
  CRichEditCtrl m_log;
};

TEST_F(RichEditTest, RunsKeepTheirFormatsAndASelectionAcrossTwoReportsWhatDiffers) {
  Append("abc");
  Append("def");
  CHARFORMAT red;
  red.dwMask = CFM_COLOR | CFM_BOLD | CFM_SIZE | CFM_FACE;
  red.dwEffects = CFE_BOLD;
  red.crTextColor = RGB(255, 0, 0);
  red.yHeight = 300;
  std::strcpy(red.szFaceName, "黑体");
  m_log.SetSel(3, 6);
  EXPECT_TRUE(m_log.SetSelectionCharFormat(red));

  const CHARFORMAT plain = FormatOf(m_log, 0, 3);
  EXPECT_EQ(plain.dwMask & (CFM_COLOR | CFM_BOLD | CFM_SIZE | CFM_FACE | CFM_LINK),
            CFM_COLOR | CFM_BOLD | CFM_SIZE | CFM_FACE | CFM_LINK);
  EXPECT_EQ(plain.dwEffects & (CFE_BOLD | CFE_LINK), 0u);
  EXPECT_TRUE(plain.dwEffects & CFE_AUTOCOLOR);  // untouched text follows the window text colour
  EXPECT_EQ(plain.yHeight, 180);                 // the UI font's 12 pixels
  EXPECT_STREQ(plain.szFaceName, "宋体");

  const CHARFORMAT bold = FormatOf(m_log, 3, 6);
  EXPECT_EQ(bold.crTextColor, RGB(255, 0, 0));
  EXPECT_FALSE(bold.dwEffects & CFE_AUTOCOLOR);
  EXPECT_TRUE(bold.dwEffects & CFE_BOLD);
  EXPECT_EQ(bold.yHeight, 300);
  EXPECT_STREQ(bold.szFaceName, "黑体");

  const CHARFORMAT mixed = FormatOf(m_log, 2, 4);
  EXPECT_EQ(mixed.dwMask & (CFM_COLOR | CFM_BOLD | CFM_SIZE | CFM_FACE), 0u);
  EXPECT_TRUE(mixed.dwMask & CFM_ITALIC);  // the same on both sides

  // An empty selection reports the character before it.
  EXPECT_EQ(FormatOf(m_log, 6, 6).crTextColor, RGB(255, 0, 0));
}

TEST_F(RichEditTest, PositionsCountCharactersAndTextComesBackWholeOrCutAtACharacter) {
  Append("中文ab");
  EXPECT_EQ(m_log.GetTextLength(), 4);
  EXPECT_EQ(m_log.GetText(), "中文ab");
  char small[5];
  EXPECT_EQ(m_log.SendMessage(WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 3);
  EXPECT_STREQ(small, "中");  // four bytes of room: the second character does not fit whole
  m_log.SetSel(1, 3);
  EXPECT_EQ(m_log.GetSelText(), "文a");
  CHARRANGE all{0, -1};
  m_log.SetSel(all);
  CHARRANGE got;
  m_log.GetSel(got);
  EXPECT_EQ(got.cpMin, 0);
  EXPECT_EQ(got.cpMax, 4);
  m_log.SetSel(2, 99);  // past the end: up to the end
  m_log.GetSel(got);
  EXPECT_EQ(got.cpMax, 4);
  m_log.ReplaceSel("!");
  EXPECT_EQ(m_log.GetText(), "中文!");
}

TEST_F(RichEditTest, TheFontSetIsTheDefaultFormatOfTextWithoutOne) {
  Append("abc");
  CFont font;
  font.CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "黑体");
  m_log.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font)), TRUE);
  CHARFORMAT def;
  m_log.GetDefaultCharFormat(def);
  EXPECT_STREQ(def.szFaceName, "黑体");
  EXPECT_EQ(def.yHeight, 16 * kTwipsPerPixel);
  EXPECT_TRUE(def.dwEffects & CFE_BOLD);
  EXPECT_STREQ(FormatOf(m_log, 0, 3).szFaceName, "黑体");  // text in the default format follows it

  CHARFORMAT size;
  size.dwMask = CFM_SIZE;
  size.yHeight = 240;
  m_log.SetDefaultCharFormat(size);
  m_log.GetDefaultCharFormat(def);
  EXPECT_EQ(def.yHeight, 240);
  EXPECT_STREQ(def.szFaceName, "黑体");
}

TEST_F(RichEditTest, LinesWrapAtBlanksAndBesideChineseAndBreakAtLineEnds) {
  struct Case {
    const char* text;
    int lines;
  } const cases[] = {{"", 1}, {"a", 1}, {"a\r\nb", 2}, {"a\r\n", 2}, {"a\nb\rc", 3}, {"a\r\n\r\nb", 3}};
  for (const Case& c : cases) {
    m_log.SetWindowText(c.text);
    EXPECT_EQ(m_log.GetLineCount(), c.lines) << c.text;
  }

  // Words longer together than the log: every word stays on one line.
  std::string words;
  for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
  m_log.SetWindowText(words.c_str());
  EXPECT_GT(m_log.GetLineCount(), 2);
  std::set<int> rows;
  for (size_t start = 0; start < words.size();) {
    const size_t end = words.find(' ', start);
    const long first = static_cast<long>(start), last = static_cast<long>(end) - 1;
    EXPECT_EQ(m_log.PosFromChar(first).y, m_log.PosFromChar(last).y) << words.substr(start, end - start);
    EXPECT_LE(m_log.PosFromChar(last).x, 240 - GetSystemMetrics(SM_CXVSCROLL));
    rows.insert(m_log.PosFromChar(first).y);
    start = end + 1;
  }
  EXPECT_EQ(static_cast<int>(rows.size()), m_log.GetLineCount());

  // Chinese breaks beside any character; one word wider than the log is cut at a character.
  std::string chinese;
  for (int i = 0; i < 60; ++i) chinese += "麻将";
  m_log.SetWindowText(chinese.c_str());
  EXPECT_GT(m_log.GetLineCount(), 3);
  m_log.SetWindowText(std::string(200, 'm').c_str());
  EXPECT_GT(m_log.GetLineCount(), 2);
}

TEST_F(RichEditTest, AChangeInTheMiddleIsLaidOutAgainAndALineFeedJoinsTheReturnBeforeIt) {
  m_log.SetWindowText("one two\r\nthree");
  EXPECT_EQ(m_log.GetLineCount(), 2);
  m_log.SetSel(3, 4);
  m_log.ReplaceSel("\n");
  EXPECT_EQ(m_log.GetLineCount(), 3);
  EXPECT_EQ(m_log.PosFromChar(4).x, m_log.PosFromChar(0).x);  // "two" starts a line
  m_log.SetSel(3, 4);
  m_log.ReplaceSel(" ");
  EXPECT_EQ(m_log.GetLineCount(), 2);

  m_log.SetWindowText("ab\r");
  EXPECT_EQ(m_log.GetLineCount(), 2);
  Append("\ncd");  // CR LF is one line end, even when it arrives in two pieces
  EXPECT_EQ(m_log.GetLineCount(), 2);
}

TEST_F(RichEditTest, ScrollsByMessagesWheelArrowsTroughAndThumb) {
  const int h = LineHeight();
  for (int i = 0; i < 40; ++i) Append(("line " + std::to_string(i) + "\r\n").c_str());
  const long last = m_log.GetTextLength() - 3;  // on the last text line
  EXPECT_EQ(m_log.GetFirstVisibleLine(), 0);
  EXPECT_FALSE(Shows(last, h));

  m_log.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_TRUE(Shows(last, h));
  const int bottomLine = m_log.GetFirstVisibleLine();
  EXPECT_GT(bottomLine, 25);
  m_log.SendMessage(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(m_log.GetFirstVisibleLine(), 0);
  m_log.LineScroll(5);
  EXPECT_EQ(m_log.GetFirstVisibleLine(), 5);
  m_log.LineScroll(-2);
  EXPECT_EQ(m_log.GetFirstVisibleLine(), 3);
  m_log.LineScroll(1000);  // never past the bottom
  EXPECT_EQ(m_log.GetFirstVisibleLine(), bottomLine);
  m_log.SendMessage(WM_VSCROLL, SB_TOP, 0);

  Play(In::ButtonDown(1, 20, 20));  // a click gives the log the keys and the wheel
  Play(In::ButtonUp(1, 20, 20));
  Play(In::Wheel(-1, 20, 20));
  EXPECT_EQ(m_log.GetFirstVisibleLine(), 3);
  Play(In::Wheel(1, 20, 20));
  EXPECT_EQ(m_log.GetFirstVisibleLine(), 0);

  const int bar = 240 - GetSystemMetrics(SM_CXVSCROLL) / 2;
  Play(In::ButtonDown(1, bar, 150));  // the down arrow
  Play(In::ButtonUp(1, bar, 150));
  EXPECT_EQ(m_log.GetFirstVisibleLine(), 1);
  Play(In::ButtonDown(1, bar, 120));  // the trough under the thumb: a page
  Play(In::ButtonUp(1, bar, 120));
  EXPECT_GE(m_log.GetFirstVisibleLine(), 1 + 160 / h - 2);

  m_log.SendMessage(WM_VSCROLL, SB_TOP, 0);
  Pump();
  Play(In::ButtonDown(1, bar, 22));  // the thumb, just under the up arrow, dragged to the bottom
  Play(In::MouseMove(bar, 155));
  Play(In::ButtonUp(1, bar, 155));
  EXPECT_EQ(m_log.GetFirstVisibleLine(), bottomLine);
  EXPECT_TRUE(Shows(last, h));
}

TEST_F(RichEditTest, APictureIsOneCharacterAndTheLogDrawsItsOwnCopy) {
  Append("ab");
  HBITMAP disc = Disc();
  m_log.SetSel(1, 1);
  EXPECT_TRUE(m_log.SendMessage(EM_INSERTBITMAP, 0, reinterpret_cast<LPARAM>(disc)));
  EXPECT_TRUE(DeleteObject(disc));  // the caller's to free
  EXPECT_EQ(m_log.GetTextLength(), 3);
  EXPECT_EQ(m_log.GetText(),
            "a\xEF\xBF\xBC"
            "b");
  HBITMAP huge = CreateCompatibleBitmap(nullptr, 2000, 10);
  EXPECT_FALSE(m_log.SendMessage(EM_INSERTBITMAP, 0, reinterpret_cast<LPARAM>(huge)));
  EXPECT_FALSE(m_log.SendMessage(EM_INSERTBITMAP, 0, 0));
  DeleteObject(huge);
  EXPECT_EQ(m_log.GetTextLength(), 3);

  m_log.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const platform::Surface* s = platform::GetWindowSurface(m_log);
  ASSERT_NE(s, nullptr);
  const CPoint at = m_log.PosFromChar(1);
  const CPoint after = m_log.PosFromChar(2);
  EXPECT_EQ(after.x - at.x, 20);
  EXPECT_TRUE(platform::SaveSurfacePng(*s, testsupport::TestOutputFile("rich_edit_picture.png")));
  int yellow = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = at.x; x < at.x + 20; ++x) yellow += s->Pixel(x, y) == 0xFFFFD020u;
  EXPECT_GT(yellow, 200);

  // Clearing respects read-only; written again it takes the picture with the text.
  m_log.SetReadOnly(TRUE);
  m_log.SetSel(0, -1);
  m_log.Clear();
  EXPECT_EQ(m_log.GetTextLength(), 3);
  m_log.SetReadOnly(FALSE);
  m_log.Clear();
  EXPECT_EQ(m_log.GetTextLength(), 0);
}

}  // namespace
