// The chat log: a read-only rich-text log that takes lines in the chat markup and appends them
// with their formats and face pictures, scrolled to the newest line.
//
// The markup: the text is cut into runs at every '<'; a run that begins with '<' and holds a '>'
// starts with a tag up to that '>', and the rest of the run is shown in the tag's format. A tag
// names what differs from 宋体, 180 twips, black, no effects, by keys in any order, ',' between:
// "s=" height in twips (cut to the maximum size), "c=" colour as a decimal COLORREF, "f=" face up
// to the next ',', "e=" the effect letters u, b, i, l (link, while links are on) up to the tag's
// end, "z=" a face picture's number. "<>" is plain text; "<><z=%d>" a picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/controls/rich_edit.h"

// Registers the log's window classes once; 1. The control needs no library of its own here.
BOOL InitRichEdit2();

// Inserts a copy of the bitmap at the log's selection, as one picture character, and frees the
// bitmap in any case (it is handed over). FALSE when the log took no picture.
BOOL InsertBitmapObject(HWND log, HBITMAP bitmap);

class CChatRichEdit : public CRichEditCtrl {
  DECLARE_DYNAMIC(CChatRichEdit)
 public:
  static constexpr int kDefaultMaxSize = 2000;  // twips
  static constexpr LONG kTagHeight = 180;       // twips of a tag without "s="
  static constexpr const char* kTagFace = "宋体";

  CChatRichEdit();
  ~CChatRichEdit() override;

  // Sends EM_AUTOURLDETECT with the flag; the control's answer.
  virtual BOOL EnableAutoUrlDetect(BOOL flag);
  // The log window ("RichEdit20A", no title) with the caller's style; FALSE without one.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;

  // The default format: 宋体, 12 pixels, GB2312.
  void SetDefaultFont();
  void SetMaxSize(int twips) { m_maxSize = twips; }
  // The prefix of the face pictures' file names; it ends with the path separator.
  void SetFacePath(const std::string& folder) { m_facePath = folder; }
  // Bit 0 lets the effect letter l make links.
  void EnableLinks(int flag) { m_links = flag; }
  // Appends the marked-up text at the end and scrolls to the newest line.
  void AppendMarkup(const char* text);

  int GetMaxSize() const { return m_maxSize; }
  const std::string& GetFacePath() const { return m_facePath; }
  int GetLinks() const { return m_links; }

  // The system version probe AppendMarkup asks how to scroll (a word below 16: by lines, the way
  // old systems needed); tests put another in its place, null puts the real one back.
  using VersionProbe = int (*)(std::uint32_t& flags);
  static void SetVersionProbe(VersionProbe probe);

 protected:
  // The inner steps of AppendMarkup.
  void InsertMarkupRun(std::string_view run);
  void ParseMarkupTag(std::string_view tag, CHARFORMAT& format);
  // Face picture `number` from "<face path><number>.bmp" at the end of the text.
  virtual void InsertFacePicture(int number);

 private:
  int m_maxSize = kDefaultMaxSize;
  CFont m_font;
  std::string m_facePath;
  int m_links = 1;
};
