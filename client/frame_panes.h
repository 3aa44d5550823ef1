// The panes of the main frame's splitters as the frame builds them: each class with its own form
// template and the messages the frame sends it. The panes' own contents come with their own
// work; until then each is a placeholder of the right class, template and size that paints its
// area and its name, takes UM_TABLE_READY, and (the chat pane) keeps the lines it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/advert_views.h"  // the score-history and advert panes (template 132)
#include "client/game_form_view.h"
#include "client/mj_game_table_view2.h"
#include "client/operate_view.h"  // the operation pane (template 139)
#include "client/player_view.h"   // the player lists (template 144)
#include "net/client/hall_records.h"

// UM_TABLE_READY (engine/core/game_view_host.h) is sent by the frame to every pane when the
// table is entered; the advert pane's wParam is a heap copy of its web address (new char[]),
// which the pane frees (advert_views.h). The table pane is the table view of mj_game_table_view2.h.
// To the chat pane: wParam a marked-up line (const char*), appended to the log.
inline constexpr UINT UM_CHAT_APPEND = 0x81C8;
// To the chat pane: wParam a text (const char*) for the input box.
inline constexpr UINT UM_CHAT_SET_INPUT = 0x81C9;

// Form templates of the panes.
inline constexpr UINT IDD_CHAT2_FORM = 138;
inline constexpr UINT IDD_TABLE_FORM = 140;
inline constexpr UINT IDD_PLAYER_FORM = 144;
inline constexpr UINT IDD_CHAT_FORM = 147;
// The frame's dialog bar.
inline constexpr UINT IDD_DIALOG_BAR = 141;

// Registers the pane templates and the dialog bar's (once).
void RegisterFramePaneTemplates();

// The order in which panes received UM_TABLE_READY ("CMJGameChatView", ...), for tests.
std::vector<std::string>& PaneReadyLog();

// Placeholder: the common part of the panes not built yet: a fill, a frame and the pane's name.
class CPlaceholderPane : public CGameFormView {
  DECLARE_DYNAMIC(CPlaceholderPane)
 public:
  CPlaceholderPane(UINT templateId, const char* name, COLORREF fill)
      : CGameFormView(templateId), m_name(name), m_fill(fill) {}
  void OnDraw(CDC* dc) override;
  int GetReadyCount() const { return m_ready; }

 protected:
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // UM_TABLE_READY: logged and counted; wParam is the pane's to free when it takes one.
  virtual void OnTableReady(WPARAM wParam);
  virtual std::vector<std::string> Lines() const { return {}; }

  std::string m_name;
  COLORREF m_fill;
  int m_ready = 0;
};

// Placeholder: the chat pane (template 147): it keeps every line it is given.
class CMJGameChatView : public CPlaceholderPane {
  DECLARE_DYNCREATE(CMJGameChatView)
 public:
  CMJGameChatView();
  // The notice and other system texts.
  void AppendSystemText(const std::string& text);
  const std::vector<std::string>& GetLines() const { return m_lines; }

  // The lines the notification sink asks for (the records valid only during the call); nothing
  // yet.
  virtual void AppendRoundInfo() {}
  virtual void AppendRoundResult() {}
  virtual void AppendReadyLine(const std::uint8_t* /*data*/, std::size_t /*length*/) {}
  virtual void AppendLookOnPermitLine(const std::uint8_t* /*data*/, std::size_t /*length*/) {}
  virtual void AppendChatFrom(const std::uint8_t* /*data*/, std::size_t /*length*/) {}
  virtual void AppendCallLine(const std::uint8_t* /*data*/, std::size_t /*length*/) {}
  virtual void AppendLookOnEnter(const PlayerRecord& /*record*/) {}
  virtual void AppendLookOnLeave(const PlayerRecord& /*record*/) {}

 protected:
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  std::vector<std::string> Lines() const override { return m_lines; }

 private:
  std::vector<std::string> m_lines;
};

// Placeholder: the plain white pane that stands in for the chat pane when that cannot be made
// (template 138).
class CMJChatView2 : public CPlaceholderPane {
  DECLARE_DYNCREATE(CMJChatView2)
 public:
  CMJChatView2();
};
