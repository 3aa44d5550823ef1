// The chat panes: the table's message log with the user's chat input. Every line the client shows
// as text passes through CGameChatView's log in the chat markup (widgets/chat_rich_edit.h): the
// own and the others' chat, calls, looking on, permissions, readiness, round lines, the welcome
// line and the notices. Below the log lie a drop-down input box that keeps the lines sent and a
// face button that opens the face picker. CMJGameChatView adds the game data's round lines and
// the button's icon; CMJChatView2 is the plain white pane the frame puts beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/face_picker.h"
#include "client/game_form_view.h"
#include "net/client/hall_records.h"
#include "platform/controls/combo_box.h"
#include "widgets/chat_rich_edit.h"
#include "widgets/skin_button.h"

// Messages of the chat pane (UM_TABLE_READY too).
inline constexpr UINT UM_CHAT_APPEND = 0x81C8;     // wParam a marked-up line (const char*): into the log
inline constexpr UINT UM_CHAT_SET_INPUT = 0x81C9;  // wParam the text (const char*) for the input box
inline constexpr UINT UM_CHAT_FACE = 0x81CA;       // wParam a face number: send it
inline constexpr UINT UM_CHAT_OPEN_LINK = 0x81CB;  // wParam an address (const char*): the browser opens it
inline constexpr UINT UM_CHAT_CLEAR = 0x816A;      // empty the log

// Form templates of the chat panes and their controls.
inline constexpr UINT IDD_CHAT2_FORM = 138;
inline constexpr UINT IDD_CHAT_FORM = 147;
inline constexpr int IDC_CHAT_LOG = 1005;
inline constexpr int IDC_CHAT_INPUT = 1;  // Enter in it is the form's IDOK
inline constexpr int IDC_CHAT_FACE = 2;
// The face button's icon.
inline constexpr int IDI_CHAT_FACE = 152;

// Registers templates 147 (the log, "RICHEDIT" id 1005) and 138 (empty), once.
void RegisterChatViewTemplates();

class CGameChatView : public CGameFormView {
  DECLARE_DYNAMIC(CGameChatView)
 public:
  static constexpr std::size_t kInputLimit = 61;   // GBK bytes of a chat line on the wire
  static constexpr DWORD kSendIntervalMs = 2000;   // one line or face per two seconds
  static constexpr int kLogMaxSize = 300;          // twips: the largest markup size of lines
  static constexpr int kSystemTextMaxSize = 3000;  // twips: of the notices
  static constexpr int kInputHeight = 20;          // when the input box has no height
  static constexpr int kDropHeight = 200;
  // The chat texts' colours (COLORREF words in the markup).
  static constexpr COLORREF kChatColor = 8421440;      // 0x808040: another player's or the own text
  static constexpr COLORREF kCallColor = 32768;        // 0x008000
  static constexpr COLORREF kActionColor = 2906200;    // 0x2C5858: looking on and permissions
  static constexpr COLORREF kReadyColor = 8421504;     // 0x808080
  static constexpr COLORREF kWelcomeColor = 10715996;  // 0xA3835C: the area's name
  static constexpr const char* kHighlightPrefix = "<c=255,e=b,s=300>";

  CGameChatView();
  ~CGameChatView() override;

  virtual void SendChatInput();
  virtual void SendFace(int face);
  // The notice and other system texts: larger sizes and links allowed while it goes in.
  virtual void AppendSystemText(const std::string& text);
  // Looking on starts or ends (the user's record, valid only during the call).
  virtual void AppendLookOnEnter(const PlayerRecord& record);
  virtual void AppendLookOnLeave(const PlayerRecord& record);
  // Another player's chat: the chat notice's record (word 0 the speaker, the GBK text from byte 48).
  virtual void AppendChatFrom(const std::uint8_t* data, std::size_t length);
  // A call: word 0 the caller, word 4 the one called.
  virtual void AppendCallLine(const std::uint8_t* data, std::size_t length);
  virtual void SetLogMaxSize(int twips);
  virtual void SetFaceButtonIcon(int iconId);
  // The picker's face folder and the log's picture folder, ending with the path separator.
  virtual void SetFacePath(const std::string& folder);
  // The lines of a text file, trimmed, into the input box's list (a missing file adds nothing).
  virtual void LoadPhrases(const std::string& path);
  virtual void SetLinks(BOOL flag);
  virtual void SetFaceButtonShown(BOOL flag);
  virtual void CreatePaneFont();
  virtual void CreateInputBox();
  virtual void CreateFaceButton();

  CChatRichEdit& GetLog() { return m_log; }
  CComboBox& GetInputBox() { return m_input; }
  CSkinButton& GetFaceButton() { return m_faceButton; }
  CFacePicker& GetFacePicker() { return m_facePicker; }
  // The log's text (a picture reads as U+FFFC).
  std::string GetLogText() const { return m_log.m_hWnd ? m_log.GetText() : std::string(); }

 protected:
  void OnInitialUpdate() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // UM_TABLE_READY: the input box, the welcome line and the notice.
  virtual void OnTableReady();
  // The line into the own log, through UM_CHAT_APPEND.
  void AppendLine(const std::string& line);
  // The colour tag of a user's chat text.
  std::string ChatPrefix(std::int32_t userId) const;
  void Layout(int cx, int cy);
  void ShowFacePicker();
  // Whether a line or face may go now (two seconds after the last); the time it went.
  bool MaySendNow(DWORD now) const;

  DWORD m_lastSendTime = 0;  // GetTickCount of the last line or face sent
  int m_faceButtonShown = 1;
  CChatRichEdit m_log;
  int m_logId = IDC_CHAT_LOG;
  CComboBox m_input;
  CSkinButton m_faceButton;
  CFacePicker m_facePicker;
  CFont m_paneFont;

 private:
  bool m_sent = false;  // a line or face went before (a tick count of 0 is a time like any other)
};

class CMJGameChatView : public CGameChatView {
  DECLARE_DYNCREATE(CMJGameChatView)
 public:
  CMJGameChatView();

  // The game data's round-start line.
  virtual void AppendRoundInfo();
  // The lines the notification sink and the player list ask for (the records valid only during
  // the call). Virtual here so that tests can see the calls.
  // Word 0 the user who is ready, word 3 the chair. One line per chair between two round starts
  // (the own ready shows at once and comes back from the server); a user id that names no player
  // is told by the chair's player.
  virtual void AppendReadyLine(const std::uint8_t* data, std::size_t length);
  // Word 0 the permitting user, word 4 the looker-on, word 5 allow.
  virtual void AppendLookOnPermitLine(const std::uint8_t* data, std::size_t length);
  // The game data's round-result line.
  virtual void AppendRoundResult();

 protected:
  void OnInitialUpdate() override;
  void OnTableReady() override;

 private:
  static constexpr int kReadyChairs = 4;
  unsigned m_readyChairs = 0;  // a bit per chair whose ready line is in the log this round
};

// The plain white pane (template 138) beside the chat pane, or in its place without one.
class CMJChatView2 : public CGameFormView {
  DECLARE_DYNCREATE(CMJChatView2)
 public:
  CMJChatView2();

 protected:
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnDraw(CDC* dc) override;
};
