// The report list of the player lists, the score list and the round-result dialog: its columns
// come from one '|'-separated column text of (title, width, format) triples, kept as text and
// applied on request, with the helpers those users need (a column by its title, a row by its item
// data, clearing the selection, adding extended styles) and a CFlatHeaderCtrl on its header.
#pragma once

#include <string>

#include "platform/controls/list_view.h"
#include "widgets/flat_header.h"

class CColumnListCtrl : public CListCtrl {
  DECLARE_DYNAMIC(CColumnListCtrl)
 public:
  // Fields of a column text read at most; text after the last is ignored.
  static constexpr int kMaxFields = 1024;

  ~CColumnListCtrl() override;  // the list goes with its header

  // Keeps a copy of the column text; nothing changes on screen until ApplyColumnSpec.
  void SetColumnSpec(const char* columnText);
  const std::string& GetColumnSpec() const { return m_columnSpec; }
  // Deletes every column and inserts the stored column text's triples.
  void ApplyColumnSpec();
  // Inserts columns 0 .. n-1 from triples (title, width, format: 0 left, 1 right, 2 centre)
  // beside the columns there are; fields holds 3n texts.
  void InsertColumnsEx(int n, char** fields);
  // The same from pairs (title, width), left-aligned; fields holds 2n texts.
  void InsertColumns(int n, char** fields);
  // The first triple of the stored column text whose title equals `title`, ASCII letters
  // compared without case; -1 for none.
  int FindColumn(const char* title) const;
  // The first row whose item data equals `value`; -1 for none.
  int FindItemByData(DWORD_PTR value) const;
  // Clears LVIS_SELECTED on every row; answers the row count.
  int ClearSelection();
  // Adds the bits to the extended style; answers the style before.
  DWORD AddExtendedStyle(DWORD bits);
  // Deletes as many columns as the header has items.
  void DeleteAllColumns();
  CFlatHeaderCtrl& GetFlatHeader() { return m_header; }

 protected:
  // Ties the header window (child id 0) to the flat header before the list is attached.
  void PreSubclassWindow() override;

 private:
  // Columns 0 .. n-1 from fields taken `stride` at a time: title, width and (for 3) format.
  void InsertFieldColumns(int n, char** fields, int stride);

  CFlatHeaderCtrl m_header;
  std::string m_columnSpec;
};
