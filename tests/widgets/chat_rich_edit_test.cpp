// The chat log: the markup's tags as one table, runs read back from the control as text and
// formats, face pictures drawn by the test (present, missing, unreadable, right after text), the
// newest line scrolled into view (also the old systems' way, by lines), link clicks told to the
// parent, addresses found in the text, and the log as a person sees it (PNG).
#include "widgets/chat_rich_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/bmp_file.h"
#include "tests/support/log_capture.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using widgets_test::Pump;
using In = platform::DisplayInput;

// Three bytes in UTF-8 but a single character position in the control: text comparisons append all
// three bytes, while position arithmetic counts one per picture.
constexpr const char* kPictureChar = "\xEF\xBF\xBC";  // how a picture reads in the log's text

// Exposes the tag parser and notes every picture asked for (inserting it too when `insert`).
class TestLog : public CChatRichEdit {
 public:
  using CChatRichEdit::ParseMarkupTag;
  // The tag parser reaches this through the virtual call, so the number read from a z= tag lands
  // in m_asked whether or not a picture follows.
  void InsertFacePicture(int number) override {
    m_asked.push_back(number);
    if (m_insert) CChatRichEdit::InsertFacePicture(number);
  }
  std::vector<int> m_asked;
  // Turned off by the tag table, which then needs no picture files and leaves the log's text
  // alone.
  bool m_insert = true;
};

// A parent that notes the link notifications and answers them with m_answer.
class Host : public CWnd {
 public:
  // The code has to be checked before the cast to ENLINK: other notifications share just the
  // leading NMHDR. FALSE leaves those unhandled here.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code != EN_LINK) return FALSE;
    // Copied, because the structure belongs to the sender and is good only while the notification
    // is being handled.
    m_links.push_back(*reinterpret_cast<const ENLINK*>(lParam));
    *result = m_answer;
    return TRUE;
  }
  std::vector<ENLINK> m_links;
  // Zero lets the control go on to process the mouse message itself.
  LRESULT m_answer = 0;
  // Link notifications also come for other mouse messages, such as moves and releases; keeping the
  // presses alone gives one entry per click on a link.
  std::vector<ENLINK> Clicks() const {
    std::vector<ENLINK> out;
    for (const ENLINK& l : m_links)
      if (l.msg == WM_LBUTTONDOWN) out.push_back(l);
    return out;
  }
};

// A 20 x 20 face as a 24-bit BMP file: a disc of `face` (0xRRGGBB) with eyes and a mouth on white.
std::string FaceBmp(std::uint32_t face) {
  return testsupport::Bmp24(20, 20, [face](int x, int y) -> std::uint32_t {
    // Doubled coordinates put the centre at 9.5, 9.5 without fractions: x = 9 gives -1 and x = 10
    // gives 1. The limit 18 is therefore a radius of 9 pixels, and a corner (361 + 361 = 722, over
    // 324) stays white.
    const int dx = 2 * x - 19, dy = 2 * y - 19;
    const bool eye = y >= 6 && y <= 8 && (x == 6 || x == 7 || x == 12 || x == 13);
    const bool mouth = y == 14 && x >= 6 && x <= 13;
    // Tested before the disc so that the features cover it: 12 eye pixels and 8 mouth pixels leave
    // 236 of the disc's 256 in the face colour.
    if (eye || mouth) return 0x402010;
    return dx * dx + dy * dy <= 18 * 18 ? face : 0xFFFFFF;
  });
}

// Both probes return 1 and differ in the flag word alone. With this one the log jumps to its end
// after an append; with AskOld it scrolls by the number of lines added.
int AskNt(std::uint32_t& flags) {
  flags = 0x10000000 | 0x20000;
  return 1;
}
int AskOld(std::uint32_t& flags) {
  flags = 8;  // the last of the old family
  return 1;
}

// Fixture with a visible log of 320 x 200 as the child of a host that records link notifications.
// Face files are looked up in the test's own directory, so a test writes 7.bmp there to make z=7
// work. The version probe is static and outlives a test, which is why it is reset both before and
// after.
class ChatLogTest : public testsupport::NetLogTest {
 protected:
  void SetUp() override {
    NetLogTest::SetUp();
    CChatRichEdit::SetVersionProbe(nullptr);
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 200), nullptr, 0));
    ASSERT_TRUE(m_log.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, CRect(0, 0, 320, 200),
                             &m_host, 1005));
    m_log.SetReadOnly(TRUE);
    m_log.SetDefaultFont();
    m_log.SetFacePath(dir_.Path());
    Pump();
  }
  void TearDown() override {
    CChatRichEdit::SetVersionProbe(nullptr);
    // Destroying the parent window takes the child log window with it.
    m_host.DestroyWindow();
  }
  // Reads the format through the selection, so the range from..to (end excluded) stays selected
  // afterwards. The returned dwMask tells which attributes are the same across the whole range.
  CHARFORMAT FormatOf(long from, long to) {
    m_log.SetSel(from, to);
    CHARFORMAT cf;
    m_log.GetSelectionCharFormat(cf);
    return cf;
  }
  // Measures the distance between two lines by appending them, then empties the log. Call it on an
  // empty log, before adding content: the first position is compared with the last character, so
  // earlier lines would be counted in and then lost.
  int LineHeight() {
    const CPoint a = m_log.PosFromChar(0);
    m_log.AppendMarkup("x\r\ny");
    const int h = m_log.PosFromChar(m_log.GetTextLength() - 1).y - a.y;
    m_log.SetReadOnly(FALSE);
    m_log.SetWindowText("");
    m_log.SetReadOnly(TRUE);
    return h;
  }
  // True only if the whole line is inside the client area; a line scrolled off above has a
  // negative y.
  bool Shows(long position, int lineHeight) {
    const CPoint p = m_log.PosFromChar(position);
    CRect r;
    m_log.GetClientRect(&r);
    return p.y >= 0 && p.y + lineHeight <= r.bottom;
  }
  // Counts lines in the captured program log, not in the chat window.
  int LogLines() {
    const std::string text = LogText();
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
  // Positions are top-left corners, so the offset of 2 and 4 pixels moves the pointer inside the
  // character. The character must be in view for the click to reach it.
  void Click(long position) {
    const CPoint p = m_log.PosFromChar(position);
    EXPECT_TRUE(platform::InjectInput(m_log, In::MouseMove(p.x + 2, p.y + 4)));
    EXPECT_TRUE(platform::InjectInput(m_log, In::ButtonDown(1, p.x + 2, p.y + 4)));
    EXPECT_TRUE(platform::InjectInput(m_log, In::ButtonUp(1, p.x + 2, p.y + 4)));
    Pump();
  }

  // Declared before m_log and so destroyed after it; the parent object outlives its child.
  Host m_host;
  TestLog m_log;
};

TEST_F(ChatLogTest, TagsGiveFaceHeightColourEffectsAndPicture) {
  // Both names are 60 bytes, too long for the 32-byte szFaceName. The ASCII one is cut to 31 bytes
  // plus the terminator; the Chinese one to 30, ten whole characters of 3 bytes, since a 31st byte
  // would split the eleventh.
  const std::string longFace(60, 'x'), chineseFace = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "龙";  // 60 bytes
    return s;
  }();
  // Whatever a tag leaves out is expected at its default: face 宋体, height 180, colour 0, no
  // effects.
  struct Case {
    std::string tag;
    // Passed to EnableLinks. With 0 the letter l sets no CFE_LINK, though the other effects still
    // apply. In the Arial rows the name's own i and l count as effect letters.
    int links;
    // Upper bound for s=: 5000 becomes 2000, and 99999999999 becomes 300 under a limit of 300.
    // Negative heights pass unchanged.
    int maxSize;
    // The name is expected only when a comma follows it: "<f=黑体>" gives an empty face,
    // "<f=黑体,c=0>" gives 黑体.
    std::string face;
    LONG height;
    COLORREF colour;
    DWORD effects;
    // At most three digits are read, so z=1234 asks for 123.
    int picture;  // -1: none asked for
  } const cases[] = {
      {"<>", 1, 2000, "宋体", 180, 0, 0, -1},
      {"<s=5000>", 1, 2000, "宋体", 2000, 0, 0, -1},
      {"<s=-20>", 1, 2000, "宋体", -20, 0, 0, -1},
      {"<s=99999999999>", 1, 300, "宋体", 300, 0, 0, -1},
      {"<f=黑体>", 1, 2000, "", 180, 0, 0, -1},
      {"<f=黑体,c=0>", 1, 2000, "黑体", 180, 0, 0, -1},
      {"<e=bu,c=255>", 1, 2000, "宋体", 180, 255, CFE_BOLD | CFE_UNDERLINE, -1},
      {"<c=255,e=b,s=300>", 1, 2000, "宋体", 300, 255, CFE_BOLD, -1},
      {"<e=b,f=Arial,>", 1, 2000, "Arial", 180, 0, CFE_BOLD | CFE_ITALIC | CFE_LINK, -1},
      {"<e=b,f=Arial,>", 0, 2000, "Arial", 180, 0, CFE_BOLD | CFE_ITALIC, -1},
      {"<e=l>", 0, 2000, "宋体", 180, 0, 0, -1},
      {"<e=l>", 1, 2000, "宋体", 180, 0, CFE_LINK, -1},
      {"<z=1234>", 1, 2000, "宋体", 180, 0, 0, 123},
      {"<z=7,c=4953725>", 1, 2000, "宋体", 180, 4953725, 0, 7},
      {"<f=" + longFace + ",>", 1, 2000, std::string(31, 'x'), 180, 0, 0, -1},
      {"<f=" + chineseFace + ",>", 1, 2000, chineseFace.substr(0, 30), 180, 0, 0, -1},
  };
  m_log.m_insert = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + " links " + std::to_string(c.links));
    m_log.EnableLinks(c.links);
    m_log.SetMaxSize(c.maxSize);
    m_log.m_asked.clear();
    CHARFORMAT cf;
    // Leftovers from an imagined earlier run. Each field must be overwritten by the parse, even
    // for "<>", or the comparison below fails.
    cf.dwEffects = 0;
    std::strcpy(cf.szFaceName, "earlier");
    cf.yHeight = 999;
    cf.crTextColor = 12345;
    m_log.ParseMarkupTag(c.tag, cf);
    EXPECT_EQ(std::string(cf.szFaceName), c.face);
    EXPECT_EQ(cf.yHeight, c.height);
    EXPECT_EQ(cf.crTextColor, c.colour);
    EXPECT_EQ(cf.dwEffects, c.effects);
    EXPECT_EQ(m_log.m_asked, c.picture < 0 ? std::vector<int>{} : std::vector<int>{c.picture});
  }
}

TEST_F(ChatLogTest, RunsShowAsTextInTheirFormats) {
  struct Span {
    // Character positions, not bytes, end excluded: "[系统]" covers 0 to 4, and "张三断线!" with its
    // \r\n covers 4 to 11.
    long from, to;
    const char* face;
    LONG height;
    COLORREF colour;
    DWORD effects;
  };
  // An unclosed tag stays as plain text, and a new tag starts again from the defaults: in
  // "<c=255><e=b>x" the x is bold but has colour 0.
  struct Case {
    const char* markup;
    const char* text;
    std::vector<Span> spans;
  } const cases[] = {
      {"abc", "abc", {{0, 3, "宋体", 180, 0, 0}}},
      {"abc<c=255>def", "abcdef", {{0, 3, "宋体", 180, 0, 0}, {3, 6, "宋体", 180, 255, 0}}},
      {"<c=255", "<c=255", {{0, 6, "宋体", 180, 0, 0}}},
      {"a<b", "a<b", {{0, 3, "宋体", 180, 0, 0}}},
      {"<c=255><e=b>x", "x", {{0, 1, "宋体", 180, 0, CFE_BOLD}}},
      {"<e=bu,c=255>x<f=黑体,s=240>y",
       "xy",
       {{0, 1, "宋体", 180, 255, CFE_BOLD | CFE_UNDERLINE}, {1, 2, "黑体", 240, 0, 0}}},
      {"<c=255>[系统]<c=4953725>张三断线!\r\n",
       "[系统]张三断线!\r\n",
       {{0, 4, "宋体", 180, 255, 0}, {4, 11, "宋体", 180, 4953725, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    m_log.SetReadOnly(FALSE);
    m_log.SetWindowText("");
    m_log.SetReadOnly(TRUE);
    m_log.AppendMarkup(c.markup);
    EXPECT_EQ(m_log.GetText(), c.text);
    for (const Span& s : c.spans) {
      const CHARFORMAT cf = FormatOf(s.from, s.to);
      const DWORD all = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_LINK;
      EXPECT_EQ(cf.dwMask & all, all) << s.from;  // one format over the whole span
      EXPECT_STREQ(cf.szFaceName, s.face);
      EXPECT_EQ(cf.yHeight, s.height);
      EXPECT_EQ(cf.crTextColor, s.colour);
      // CFE_AUTOCOLOR is in the mask so that colour 0 has to be an explicit black and not the
      // system's text colour.
      EXPECT_EQ(cf.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_LINK | CFE_AUTOCOLOR), s.effects);
    }
  }
}

TEST_F(ChatLogTest, FacePicturesGoInAtTheEndAndAFaultyOneIsSkipped) {
  dir_.Write("7.bmp", FaceBmp(0xF0C030));
  m_log.AppendMarkup("hi<><z=7>");
  EXPECT_EQ(m_log.GetText(), std::string("hi") + kPictureChar);
  m_log.AppendMarkup("abc<z=7>");  // right after a run with text: the text stays
  EXPECT_EQ(m_log.GetText(), std::string("hi") + kPictureChar + "abc" + kPictureChar);
  EXPECT_EQ(LogLines(), 0);

  // This subfolder is not created, so 7.bmp cannot be found although it exists one level up.
  m_log.SetFacePath(dir_.Path() + "none/");
  m_log.AppendMarkup(" x<><z=7>y");  // missing: nothing, quietly
  EXPECT_EQ(m_log.GetText(), std::string("hi") + kPictureChar + "abc" + kPictureChar + " xy");
  EXPECT_EQ(LogLines(), 0);

  m_log.SetFacePath(dir_.Path());
  dir_.Write("8.bmp", "BM not a picture");
  m_log.AppendMarkup("<><z=8>z");  // unreadable: one log line, the rest shown
  EXPECT_EQ(m_log.GetText(), std::string("hi") + kPictureChar + "abc" + kPictureChar + " xyz");
  // The total since the test began; the missing picture above added nothing to it.
  EXPECT_EQ(LogLines(), 1);
  EXPECT_NE(LogText().find("8.bmp"), std::string::npos);
}

TEST_F(ChatLogTest, AHeightOfZeroOrLessIsDrawnAtTheDefaultHeight) {
  // Every line is one letter plus \r\n, three positions, so a to e stand at 0, 3, 6, 9 and 12. The
  // gap between two neighbours is the height of the upper line.
  m_log.AppendMarkup("<>a\r\n<s=-20>b\r\n<s=0>c\r\n<s=600>d\r\n<>e");
  const int plain = m_log.PosFromChar(3).y - m_log.PosFromChar(0).y;
  EXPECT_EQ(m_log.PosFromChar(6).y - m_log.PosFromChar(3).y, plain);
  EXPECT_EQ(m_log.PosFromChar(9).y - m_log.PosFromChar(6).y, plain);
  EXPECT_GT(m_log.PosFromChar(12).y - m_log.PosFromChar(9).y, plain);
  EXPECT_EQ(FormatOf(3, 4).yHeight, -20);                         // kept as the tag said
  EXPECT_GT(m_log.PosFromChar(4).x - m_log.PosFromChar(3).x, 0);  // and drawn
}

TEST_F(ChatLogTest, FiftyLinesKeepTheNewestInViewAndOldSystemsScrollByTheLinesAdded) {
  // Measured first because LineHeight empties the log.
  const int h = LineHeight();
  m_log.MoveWindow(0, 0, 320, 10 * h + 4);
  for (int i = 0; i < 50; ++i) {
    const int before = m_log.GetLineCount();
    m_log.AppendMarkup(("<c=2906200> 第" + std::to_string(i) + "行\r\n").c_str());
    EXPECT_EQ(m_log.GetLineCount(), before + 1);
    // The last three positions are 行, \r and \n, so this checks the newest line's last visible
    // character.
    EXPECT_TRUE(Shows(m_log.GetTextLength() - 3, h)) << i;
  }
  // Fifty lines and the empty one after the final line end make 51. With about ten in view, the
  // first visible index is at least 40.
  EXPECT_GE(m_log.GetFirstVisibleLine(), 40);

  // A line that wraps adds as many lines as rows it takes.
  std::string lengthy = "<c=8421440>";
  for (int i = 0; i < 40; ++i) lengthy += "长话 ";
  lengthy += "\r\n";
  const long start = m_log.GetTextLength();
  const int before = m_log.GetLineCount();
  m_log.AppendMarkup(lengthy.c_str());
  std::set<int> rows;
  // Characters of one row share a y, so the distinct values count the rows the wrapped line takes.
  for (long i = start; i < m_log.GetTextLength() - 2; ++i) rows.insert(m_log.PosFromChar(i).y);
  EXPECT_GT(rows.size(), 1u);
  EXPECT_EQ(m_log.GetLineCount(), before + static_cast<int>(rows.size()));
  EXPECT_TRUE(Shows(m_log.GetTextLength() - 3, h));

  // The old family's probe word: by the lines added, from wherever the log stands.
  m_log.SendMessage(WM_VSCROLL, SB_TOP, 0);
  CChatRichEdit::SetVersionProbe(&AskOld);
  m_log.AppendMarkup("a\r\nb\r\nc\r\n");
  // From the top, three line ends scroll the view by exactly three, leaving the newest line out of
  // sight.
  EXPECT_EQ(m_log.GetFirstVisibleLine(), 3);
  CChatRichEdit::SetVersionProbe(&AskNt);
  m_log.AppendMarkup("d\r\n");
  EXPECT_GT(m_log.GetFirstVisibleLine(), 40);
  EXPECT_TRUE(Shows(m_log.GetTextLength() - 3, h));
}

TEST_F(ChatLogTest, AClickOnALinkTellsTheParentItsRangeOnlyWhenAsked) {
  m_log.AppendMarkup("看 <e=l>这里<> 吧\r\n");
  Click(3);
  EXPECT_TRUE(m_host.m_links.empty());  // no ENM_LINK yet

  // Added to the present mask so that events already asked for stay on.
  m_log.SetEventMask(m_log.GetEventMask() | ENM_LINK);
  Click(3);
  auto clicks = m_host.Clicks();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].nmhdr.hwndFrom, m_log.m_hWnd);
  EXPECT_EQ(clicks[0].nmhdr.idFrom, 1005u);
  // 看 and the blank take 0 and 1, so 这里 is 2 to 4 with the end excluded; the click on 3 reports
  // the whole link.
  EXPECT_EQ(clicks[0].chrg.cpMin, 2);
  EXPECT_EQ(clicks[0].chrg.cpMax, 4);
  m_host.m_links.clear();
  Click(0);  // plain text
  EXPECT_TRUE(m_host.Clicks().empty());

  // With detection on, an address is a link up to the next blank.
  EXPECT_EQ(m_log.EnableAutoUrlDetect(TRUE), 0);
  const long start = m_log.GetTextLength();
  m_log.AppendMarkup("见 http://a.b/c 吧\r\n");
  // Lands on the p of http. The address begins after 见 and a blank, at start + 2, and its 12
  // characters end at start + 14.
  Click(start + 5);
  clicks = m_host.Clicks();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].chrg.cpMin, start + 2);
  EXPECT_EQ(clicks[0].chrg.cpMax, start + 14);
  EXPECT_TRUE(FormatOf(start + 2, start + 14).dwEffects & CFE_LINK);
  EXPECT_FALSE(FormatOf(start, start + 2).dwEffects & CFE_LINK);
  m_log.EnableAutoUrlDetect(FALSE);
  // Switching detection off also takes the link format back from text already in the log.
  EXPECT_FALSE(FormatOf(start + 2, start + 14).dwEffects & CFE_LINK);
}

TEST_F(ChatLogTest, TheLogLooksRight) {
  dir_.Write("1.bmp", FaceBmp(0xF0C030));  // yellow
  dir_.Write("2.bmp", FaceBmp(0x60A0F0));  // light blue
  for (int i = 1; i <= 12; ++i)
    m_log.AppendMarkup(("<c=8421504> 第" + std::to_string(i) + "局 张三 已经开始\r\n").c_str());
  m_log.AppendMarkup(" 欢迎来到<s=180,c=10715996,e=b>麻将一区\n<> 您的位置： 新手房 第3桌\r\n");
  m_log.AppendMarkup(" <c=2906200>李四进入旁观 \n");
  m_log.AppendMarkup(" 王五说: <c=8421440>大家好，开始吧<>\r\n");
  m_log.AppendMarkup(" 赵六呼叫 <c=32768>王五\n");
  m_log.AppendMarkup("<c=8421504> 张三 已经开始\r\n");
  m_log.AppendMarkup("<c=255,e=b,s=300>[系统]<>维护通知\r\n");
  m_log.AppendMarkup("<e=l,c=0>http://www.qubo.example/notice<>\r\n");
  m_log.AppendMarkup(" 我说：<><z=1><><z=2>\n");
  Pump();
  EXPECT_TRUE(widgets_test::SavePicture(m_log, "chat_log.png"));

  // The faces stand on the last line, side by side.
  const long faces = m_log.GetTextLength() - 3;
  // The text ends with two pictures and a lone \n, each one position, so the first picture is
  // three from the end.
  const CPoint first = m_log.PosFromChar(faces), second = m_log.PosFromChar(faces + 1);
  EXPECT_EQ(second.x - first.x, 20);
  auto count = [&](COLORREF c, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = x0; x < x1; ++x) n += widgets_test::PixelAt(m_log, x, y) == widgets_test::Px(c);
    return n;
  };
  // A whole face has 236 pixels of its colour, so 150 leaves room for some difference but not for
  // a missing or badly clipped picture.
  EXPECT_GT(count(RGB(0xF0, 0xC0, 0x30), first.x, first.x + 20), 150);
  EXPECT_GT(count(RGB(0x60, 0xA0, 0xF0), second.x, second.x + 20), 150);
  EXPECT_GT(count(RGB(255, 0, 0), 0, 300), 40);               // the bold red notice
  EXPECT_GT(count(GetSysColor(COLOR_HOTLIGHT), 0, 300), 40);  // the link in its own colour
  // 32768 is 0x8000, which as a COLORREF is green 128: the name 王五 in the calling line.
  EXPECT_GT(count(32768, 0, 300), 10);
  // Scrolled to the bottom: the thumb sits at the foot of the bar.
  const int bar = 320 - GetSystemMetrics(SM_CXVSCROLL) / 2;
  // Samples the middle of the bar, three pixels above the bottom arrow button, whose height is
  // taken to equal the bar's width.
  EXPECT_EQ(widgets_test::PixelAt(m_log, bar, 200 - GetSystemMetrics(SM_CXVSCROLL) - 3),
            widgets_test::Px(RGB(192, 192, 192)));
}

}  // namespace
