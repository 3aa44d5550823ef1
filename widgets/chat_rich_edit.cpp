#include "widgets/chat_rich_edit.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "net/base/zfk_log.h"
#include "net/base/zfk_util.h"
#include "platform/base/text.h"

namespace {

CChatRichEdit::VersionProbe g_versionProbe = &GetWindowsVersion;

constexpr WPARAM kRedraw = TRUE;
constexpr std::uint32_t kFirstNtFlag = 16;  // the version flags of every NT-family system are at least this

// atoi of the text: blanks, a sign and the digits that follow; what follows them is left. Past
// the range of an int it stops at the limit instead of overflowing.
int ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The text after the first occurrence of key in tag; npos when the key is missing.
size_t ValueAt(std::string_view tag, std::string_view key) {
  const size_t at = tag.find(key);
  return at == std::string_view::npos ? at : at + key.size();
}

}  // namespace

BOOL InitRichEdit2() {
  // Where the system loaded a rich-edit library and kept it in a holder until exit, the control
  // is this platform's own: registering its classes is all there is to do.
  platform::RegisterControls();
  return TRUE;
}

BOOL InsertBitmapObject(HWND log, HBITMAP bitmap) {
  if (!bitmap) return FALSE;
  const BOOL inserted = ::SendMessage(log, EM_INSERTBITMAP, 0, reinterpret_cast<LPARAM>(bitmap)) != 0;
  DeleteObject(bitmap);  // the log keeps a copy of its own
  return inserted;
}

IMPLEMENT_DYNAMIC(CChatRichEdit, CRichEditCtrl)

CChatRichEdit::CChatRichEdit() = default;
CChatRichEdit::~CChatRichEdit() = default;

void CChatRichEdit::SetVersionProbe(VersionProbe probe) {
  g_versionProbe = probe ? probe : &GetWindowsVersion;
}

BOOL CChatRichEdit::EnableAutoUrlDetect(BOOL flag) {
  return static_cast<BOOL>(SendMessage(EM_AUTOURLDETECT, static_cast<WPARAM>(flag), 0));
}

BOOL CChatRichEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!InitRichEdit2()) return FALSE;
  return CWnd::Create(RICHEDIT_CLASS, "", style, rect, parent, id);
}

void CChatRichEdit::SetDefaultFont() {
  m_font.DeleteObject();
  m_font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 3 /* stroke precision */,
                    2 /* stroke clipping */, 1 /* draft quality */, 2 /* variable pitch */, "宋体");
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_font)), kRedraw);
}

void CChatRichEdit::AppendMarkup(const char* text) {
  if (!text || !m_hWnd) return;
  const int linesBefore = GetLineCount();
  // Every '<' begins a run: the markup has no escape, so "a<b" shows "a" and then "<b".
  const std::string_view all(text);
  size_t start = 0;
  while (start <= all.size()) {
    const size_t next = all.find('<', start + 1);
    const size_t end = next == std::string_view::npos ? all.size() : next;
    InsertMarkupRun(all.substr(start, end - start));
    if (next == std::string_view::npos) break;
    start = next;
  }
  const int added = GetLineCount() - linesBefore;
  std::uint32_t version = 0;
  g_versionProbe(version);
  if (version < kFirstNtFlag)
    SendMessage(EM_LINESCROLL, 0, added);
  else
    SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
}

void CChatRichEdit::InsertMarkupRun(std::string_view run) {
  if (run.empty()) return;
  CHARFORMAT format;
  GetDefaultCharFormat(format);
  format.dwMask =
      CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_LINK | CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_CHARSET;
  format.dwEffects = ~(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_LINK | CFE_AUTOCOLOR);
  format.bCharSet = GB2312_CHARSET;
  size_t textStart = 0;
  const size_t close = run.find('>');
  if (run.front() == '<' && close != std::string_view::npos) {
    ParseMarkupTag(run.substr(0, close + 1), format);
    textStart = close + 1;
  }
  const long n = GetTextLength();
  SetSel(n, n);
  const std::string text(run.substr(textStart));
  ReplaceSel(text.c_str(), FALSE);
  const long m = GetTextLength();
  SetSel(n, m);
  SetSelectionCharFormat(format);
  HideSelection(TRUE, FALSE);
}

void CChatRichEdit::ParseMarkupTag(std::string_view tag, CHARFORMAT& format) {
  // Each key counts at its first occurrence; a missing key takes its default, so nothing carries
  // over from an earlier tag.
  LONG height = kTagHeight;
  if (const size_t at = ValueAt(tag, "s="); at != std::string_view::npos) height = ReadNumber(tag.substr(at));
  if (height > m_maxSize) height = m_maxSize;  // no lower bound: the control draws 0 or less at its default
  COLORREF color = 0;
  if (const size_t at = ValueAt(tag, "c="); at != std::string_view::npos)
    color = static_cast<COLORREF>(ReadNumber(tag.substr(at)));
  std::string_view face = kTagFace;
  if (const size_t at = ValueAt(tag, "f="); at != std::string_view::npos) {
    const size_t comma = tag.find(',', at);  // without a ',' after it the face is empty
    face = comma == std::string_view::npos ? std::string_view() : tag.substr(at, comma - at);
  }
  // Other players' chat reaches this parser: a face longer than the field is cut at a character.
  face = face.substr(0, platform::Utf8PrefixLength(face, sizeof format.szFaceName - 1));
  DWORD effects = 0;
  if (const size_t at = ValueAt(tag, "e="); at != std::string_view::npos) {
    // The letters are collected up to the end of the tag, so the i and l of a face named after
    // "e=" count too: writers put "e=" last.
    for (const char c : tag.substr(at)) {
      if (c == 'u') effects |= CFE_UNDERLINE;
      if (c == 'b') effects |= CFE_BOLD;
      if (c == 'i') effects |= CFE_ITALIC;
      if (c == 'l' && (m_links & 1)) effects |= CFE_LINK;
    }
  }
  format.crTextColor = color;
  std::memset(format.szFaceName, 0, sizeof format.szFaceName);
  face.copy(format.szFaceName, face.size());
  format.yHeight = height;
  format.dwEffects |= effects;
  if (const size_t at = ValueAt(tag, "z="); at != std::string_view::npos)
    InsertFacePicture(ReadNumber(tag.substr(at, 3)));  // at most three characters: pictures 0 to 999
}

void CChatRichEdit::InsertFacePicture(int number) {
  const std::string path = m_facePath + std::to_string(number) + ".bmp";
  if (!FileExists(path, 0)) return;
  auto* bitmap = static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  if (!bitmap) {
    ZfkLogWrite("chat log: face picture %s does not load", path.c_str());
    return;
  }
  // The picture goes in after the text: a selection left on the previous run's text would be
  // replaced by it.
  CHARRANGE range;
  GetSel(range);
  SetSel(range.cpMax, range.cpMax);
  if (!InsertBitmapObject(m_hWnd, bitmap))
    ZfkLogWrite("chat log: face picture %s cannot be shown", path.c_str());
}
