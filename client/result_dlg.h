// The round-result dialog CResultDlg (template 274 "结算框", modeless): the scores, silver and
// scoring items of the round that has just ended. The game object holds it; the game's host
// copies the round end into it and shows it, and its OK closes it and prepares the next round.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/controls/controls.h"
#include "platform/window/dialog.h"
#include "widgets/column_list.h"

inline constexpr UINT IDD_RESULT = 274;
inline constexpr int IDC_RESULT_AVATAR = 1033;
inline constexpr int IDC_RESULT_SCORE = 1049;
inline constexpr int IDC_RESULT_NAME = 1090;
inline constexpr int IDC_RESULT_UNUSED = 1091;  // part of the template, never written
inline constexpr int IDC_RESULT_ITEMS = 1092;
inline constexpr int IDC_RESULT_PLAYERS = 1093;
inline constexpr int IDC_RESULT_SILVER = 1101;

// The round-end head as the dialog keeps it, and the bytes of its item names (bytes 1360-1651:
// '|'-separated GBK names, item k is field k).
inline constexpr int RESULT_HEAD_WORDS = 413;
inline constexpr std::size_t RESULT_NAMES_OFFSET = 1360;
inline constexpr std::size_t RESULT_NAMES_BYTES = 292;
inline constexpr int RESULT_ITEMS = 18;

// One chair's result entry (176 bytes, 44 little-endian words) as the dialog reads it.
struct ResultEntry {
  static constexpr std::size_t kBytes = 176;
  std::array<std::int32_t, 44> words{};

  // From 176 bytes (the caller holds that many); null gives a zeroed entry.
  static ResultEntry Read(const std::uint8_t* bytes);
  std::int32_t Item(int k) const { return words[static_cast<std::size_t>(3 + k)]; }  // k = 0..17
  std::int32_t HandValue() const { return words[35]; }
  long long KongSilver() const { return static_cast<long long>(words[36]) + words[37] + words[38]; }
  std::int32_t TreasureSilver() const { return words[39]; }
};

void RegisterResultTemplate();

class CResultDlg : public CDialog {
 public:
  explicit CResultDlg(CWnd* owner = nullptr);
  ~CResultDlg() override;

  // Copies the round end's head (413 words) and the four chairs' entries (176 bytes each; a null
  // entry is zeroed). Head words 169 (the discarder) and 170 (the winner) outside 0-3 are kept as
  // -1: no such chair.
  void SetRoundEnd(const std::int32_t* head, const std::uint8_t* const entries[4]);
  // Creates, fills and shows the dialog centred on the table view, once a round.
  void ShowResult(CWnd* owner);
  // Closes the dialog and prepares the next round; unless silent with the bar sound.
  void CloseResult(int silent);
  // The items list for chair c (0-3): its texts, the avatar, and the scoring items.
  void ShowChairDetails(int chair);

  BOOL IsShown() const { return m_shown != 0; }
  std::int32_t HeadWord(int i) const { return m_head[static_cast<std::size_t>(i)]; }
  std::int32_t GetStoredHandValue() const { return m_storedHandValue; }
  std::int32_t GetStoredFanTotal() const { return m_storedFanTotal; }
  // Item k's name from the names text; empty beyond its fields.
  std::string ItemName(int k) const;
  CColumnListCtrl& GetItemsList() { return m_items; }
  CColumnListCtrl& GetPlayersList() { return m_players; }

  BOOL OnInitDialog() override;
  // "确定" and Enter.
  void OnOK() override;
  // Esc: as OK. Hiding the window would leave it shown for good: no later round's result would
  // come up and the next round would never be prepared.
  void OnCancel() override;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnDestroy() override;
  // The framework's: the game object owns the dialog, nothing is deleted.
  void PostNcDestroy() override {}

 private:
  void FillPlayers();
  // A drawn round has no chair's details to show: the items list is laid over their place.
  void LayOutDrawnRound();
  // The list's height cut to its header and the whole rows that fit, at most `most`: no half row
  // at its foot.
  static void FitToWholeRows(CColumnListCtrl& list, int most);
  void SetAvatar(HICON icon);

  CStatic m_avatar;
  CColumnListCtrl m_items;
  CColumnListCtrl m_players;
  std::array<std::int32_t, RESULT_HEAD_WORDS> m_head{};
  std::array<ResultEntry, 4> m_entries{};
  CWnd* m_owner = nullptr;
  std::int32_t m_storedHandValue = 0;
  std::int32_t m_storedFanTotal = 0;
  int m_shown = 0;
  HICON m_avatarIcon = nullptr;  // the copy the avatar shows; ours to destroy
};
