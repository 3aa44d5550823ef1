#include "client/result_dlg.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "client/qubo_app.h"
#include "client/utilities.h"
#include "mjgame/mj_table_game.h"
#include "net/base/zfk_util.h"
#include "platform/base/text.h"
#include "platform/controls/list_view.h"

namespace {

constexpr int kHeadDiscarder = 169;  // the chair whose discard was won on; -1: self-drawn or none
constexpr int kHeadWinner = 170;     // the winning chair; -1: none
constexpr int kDrawnRound = 2;       // head word 0 of a round that ended without a winner

std::int32_t LittleEndianWord(const std::uint8_t* p) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// The magnitude of a value, also of the most negative one.
long long Magnitude(std::int32_t v) { return std::llabs(static_cast<long long>(v)); }

std::string Points(long long v) { return std::to_string(v) + "分"; }

}  // namespace

ResultEntry ResultEntry::Read(const std::uint8_t* bytes) {
  ResultEntry e;
  if (!bytes) return e;
  for (std::size_t i = 0; i < e.words.size(); ++i) e.words[i] = LittleEndianWord(bytes + 4 * i);
  return e;
}

void RegisterResultTemplate() {
  static const bool registered = [] {
    platform::RegisterControls();
    platform::DialogTemplate t;
    t.id = IDD_RESULT;
    t.caption = "结算框";
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.cx = 324;
    t.cy = 208;
    const DWORD list = WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                       LVS_NOSORTHEADER;
    t.items.push_back({WC_STATIC, "", IDC_RESULT_AVATAR, WS_VISIBLE | SS_ICON, 12, 12, 21, 21});
    t.items.push_back({WC_STATIC, "", IDC_RESULT_NAME, WS_VISIBLE | SS_LEFT, 42, 12, 110, 10});
    t.items.push_back({WC_STATIC, "", IDC_RESULT_SCORE, WS_VISIBLE | SS_LEFT, 42, 28, 110, 10});
    t.items.push_back({WC_STATIC, "", IDC_RESULT_SILVER, WS_VISIBLE | SS_LEFT, 42, 42, 110, 10});
    t.items.push_back({WC_STATIC, "", IDC_RESULT_UNUSED, SS_LEFT, 12, 60, 140, 10});
    t.items.push_back({WC_LISTVIEW, "", IDC_RESULT_ITEMS, list, 160, 8, 156, 100});
    t.items.push_back({WC_LISTVIEW, "", IDC_RESULT_PLAYERS, list, 8, 114, 308, 68});
    t.items.push_back(
        {WC_BUTTON, "确定", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 137, 188, 50, 14});
    platform::RegisterDialogTemplate(t);
    return true;
  }();
  (void)registered;
}

CResultDlg::CResultDlg(CWnd* owner) : CDialog(IDD_RESULT, owner), m_owner(owner) {}

CResultDlg::~CResultDlg() {
  if (m_hWnd) DestroyWindow();
  if (m_avatarIcon) DestroyIcon(m_avatarIcon);
}

void CResultDlg::SetRoundEnd(const std::int32_t* head, const std::uint8_t* const entries[4]) {
  m_head.fill(0);
  if (head) std::copy(head, head + RESULT_HEAD_WORDS, m_head.begin());
  // A chair outside the table is no chair: never a row or an entry past the four.
  for (int word : {kHeadDiscarder, kHeadWinner}) {
    std::int32_t& chair = m_head[static_cast<std::size_t>(word)];
    if (chair < 0 || chair > 3) chair = -1;
  }
  for (int i = 0; i < 4; ++i)
    m_entries[static_cast<std::size_t>(i)] = ResultEntry::Read(entries ? entries[i] : nullptr);
}

std::string CResultDlg::ItemName(int k) const {
  // The names are read within their 292 bytes only (no NUL needed there), as GBK, and split
  // after the conversion: a GBK trail byte may be '|'.
  std::string gbk(RESULT_NAMES_BYTES, '\0');
  for (std::size_t i = 0; i < RESULT_NAMES_BYTES; ++i) {
    const std::size_t at = RESULT_NAMES_OFFSET + i;
    gbk[i] = static_cast<char>((static_cast<std::uint32_t>(m_head[at / 4]) >> (8 * (at % 4))) & 0xFF);
  }
  std::string text = platform::ReadGbkField(gbk.data(), gbk.size());
  std::vector<char*> fields(RESULT_ITEMS + 1);
  const int n = SplitFieldList(text.data(), fields.data(), RESULT_ITEMS + 1, nullptr);
  return k >= 0 && k < n && k < RESULT_ITEMS ? std::string(fields[static_cast<std::size_t>(k)])
                                             : std::string();
}

BOOL CResultDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CQuboApp* app = GetQuboApp();
  if (app && !app->GetWindowTitle().empty()) SetWindowText(app->GetWindowTitle());
  m_avatar.SubclassDlgItem(IDC_RESULT_AVATAR, this);
  m_items.SubclassDlgItem(IDC_RESULT_ITEMS, this);
  m_players.SubclassDlgItem(IDC_RESULT_PLAYERS, this);
  m_items.AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_players.AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  if (app) m_players.SetImageList(&app->GetSmallPortraitList(), LVSIL_SMALL);

  m_players.DeleteAllColumns();
  std::string players = "用户名|" + std::to_string(ScaleDpiX(150)) + "|宝银|" +
                        std::to_string(ScaleDpiX(59)) + "|杠银|" + std::to_string(ScaleDpiX(59)) +
                        "|总积分|" + std::to_string(ScaleDpiX(60)) + "|银子|" +
                        std::to_string(ScaleDpiX(80)) + "|状态|" + std::to_string(ScaleDpiX(50)) + "|";
  char* fields[13] = {};
  if (SplitFieldList(players.data(), fields, 13, nullptr) >= 12) m_players.InsertColumns(6, fields);

  m_items.DeleteAllColumns();
  std::string items =
      "名目|" + std::to_string(ScaleDpiX(110)) + "|0|番数|" + std::to_string(ScaleDpiX(95)) + "|1|";
  if (SplitFieldList(items.data(), fields, 13, nullptr) >= 6) m_items.InsertColumnsEx(2, fields);
  // The rows' height is known now (the font, the players' pictures): each list ends on a row's
  // edge, the players list below its four chairs.
  FitToWholeRows(m_items, INT_MAX);
  FitToWholeRows(m_players, 4);
  return TRUE;
}

void CResultDlg::FitToWholeRows(CColumnListCtrl& list, int most) {
  if (!list.m_hWnd) return;
  const CSize header = list.ApproximateViewRect(0);
  const int rowHeight = list.ApproximateViewRect(1).cy - header.cy;
  RECT client{}, window{};
  list.GetClientRect(&client);
  list.GetWindowRect(&window);
  if (rowHeight <= 0) return;
  // Columns wider than the list put a scroll bar under the rows.
  const int bar = header.cx > client.right ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  const int rows = std::clamp((client.bottom - header.cy - bar) / rowHeight, 1, std::max(1, most));
  const int cut = client.bottom - (header.cy + rows * rowHeight + bar);
  if (cut > 0)
    list.SetWindowPos(nullptr, 0, 0, RectWidth(window), RectHeight(window) - cut,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CResultDlg::ShowResult(CWnd* owner) {
  // A second round end while the dialog still shows keeps the dialog as it is.
  if (m_shown) return;
  m_storedHandValue = 0;
  m_storedFanTotal = 0;
  m_owner = owner;
  RegisterResultTemplate();
  if (!Create(IDD_RESULT, owner)) return;
  m_shown = 1;
  // Centred by the table view's size but in screen coordinates (the dialog is a pop-up): the
  // table view lies at the frame's left, so this is about its middle.
  CQuboApp* app = GetQuboApp();
  CQuboGame* game = app ? app->GetGame() : nullptr;
  RECT r{};
  GetWindowRect(&r);
  const int viewWidth = game ? game->GetTableViewWidth() : 0;
  const int viewHeight = game ? game->GetTableViewHeight() : 0;
  SetWindowPos(nullptr, (viewWidth - RectWidth(r)) / 2, (viewHeight - RectHeight(r)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  FillPlayers();
  if (m_head[0] == kDrawnRound) LayOutDrawnRound();
  const std::int32_t winner = m_head[kHeadWinner];
  ShowChairDetails(winner >= 0 ? winner : 0);
  ShowWindow(SW_SHOW);
  UpdateWindow();
  Invalidate(TRUE);
}

void CResultDlg::FillPlayers() {
  CQuboApp* app = GetQuboApp();
  CMJGameData* data = app ? app->GetGameData() : nullptr;
  const int banker = data ? data->GetBankerChair() : -1;
  const std::int32_t discarder = m_head[kHeadDiscarder];
  m_players.DeleteAllItems();
  for (int i = 0; i < 4; ++i) {
    const ResultEntry& e = m_entries[static_cast<std::size_t>(i)];
    std::string name = app ? app->GetChairPlayerName(i) : std::string();
    if (i == banker) name += "(庄)";
    m_players.InsertItem(i, name.c_str(), i);
    // A column is written only when its value is not zero.
    auto cell = [&](int column, long long value, const char* unit) {
      if (value != 0) m_players.SetItemText(i, column, (std::to_string(value) + unit).c_str());
    };
    cell(1, e.TreasureSilver(), "分");
    cell(2, e.KongSilver(), "分");
    cell(3, m_head[static_cast<std::size_t>(72 + i)], "分");
    cell(4, m_head[static_cast<std::size_t>(80 + i)], "两");
    if (m_head[static_cast<std::size_t>(165 + i)] > 0)
      m_players.SetItemText(i, 5, discarder != -1 ? "胡" : "自摸");
  }
  // The chair whose discard was won on; a drawn round (word 0 exactly 2) marks none.
  if (discarder != -1 && m_head[0] != kDrawnRound) m_players.SetItemText(discarder, 5, "放冲");
}

void CResultDlg::LayOutDrawnRound() {
  // No chair's details come: the avatar and its texts would stand empty, so they go and the items
  // list takes the whole top row, over the players list's width.
  for (int id : {IDC_RESULT_AVATAR, IDC_RESULT_NAME, IDC_RESULT_SCORE, IDC_RESULT_SILVER})
    if (HWND item = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(item, SW_HIDE);
  RECT items{}, players{};
  m_items.GetWindowRect(&items);
  m_players.GetWindowRect(&players);
  ScreenToClient(&items);
  ScreenToClient(&players);
  m_items.MoveWindow(players.left, items.top, RectWidth(players), RectHeight(items));
}

void CResultDlg::SetAvatar(HICON icon) {
  if (m_avatar.m_hWnd) m_avatar.SetIcon(icon);
  if (m_avatarIcon) DestroyIcon(m_avatarIcon);
  m_avatarIcon = icon;
}

void CResultDlg::ShowChairDetails(int chair) {
  if (chair < 0 || chair > 3 || !m_items.m_hWnd) return;
  m_items.DeleteAllItems();
  m_items.SendMessage(WM_SETREDRAW, FALSE);
  int itemRows = 0;
  auto addRow = [&](const std::string& name, const std::string& value) {
    const int row = m_items.InsertItem(m_items.GetItemCount(), name.c_str());
    if (row >= 0) m_items.SetItemText(row, 1, value.c_str());
  };
  if (m_head[0] == kDrawnRound) {
    // A drawn round: the texts and the avatar keep what they showed.
    addRow("流局", "");
    itemRows = 1;
  } else {
    CQuboApp* app = GetQuboApp();
    SetAvatar(app ? app->GetPortraitList().ExtractIcon(chair) : nullptr);
    SetDlgItemText(IDC_RESULT_NAME, app ? app->GetChairPlayerName(chair) : std::string());
    const std::int32_t score = m_head[static_cast<std::size_t>(72 + chair)];
    const std::int32_t silver = m_head[static_cast<std::size_t>(80 + chair)];
    SetDlgItemText(IDC_RESULT_SCORE, (score >= 0 ? "得：" : "失：") + Points(Magnitude(score)));
    SetDlgItemText(IDC_RESULT_SILVER,
                   std::string(silver >= 0 ? "赢：" : "输：") + std::to_string(Magnitude(silver)) + "两");
    const ResultEntry& e = m_entries[static_cast<std::size_t>(chair)];
    long long fanTotal = 0;
    for (int k = 0; k < RESULT_ITEMS; ++k) {
      const std::int32_t v = e.Item(k);
      if (v > 0) {
        // The first three items are points; the others are fan, which add up.
        addRow(ItemName(k), k < 3 ? Points(v) : std::to_string(v) + "番");
        if (k >= 3) fanTotal += v;
      } else if (v < 0) {
        addRow(ItemName(k), "-" + Points(Magnitude(v)));
      }
    }
    itemRows = m_items.GetItemCount();
    const std::int32_t hand = e.HandValue();
    const std::int32_t discarder = m_head[kHeadDiscarder];
    if (hand > 0) {
      m_storedFanTotal = static_cast<std::int32_t>(fanTotal);
      m_storedHandValue = hand;
      addRow("牌型分", Points(hand) + "(" + std::to_string(fanTotal) + "番)");
    } else if (chair == discarder || discarder == -1) {
      // The winner's values, stored when the winner was shown first, serve the losers' rows.
      addRow("牌型分", "-" + Points(m_storedHandValue) + "(" + std::to_string(m_storedFanTotal) + "番)");
    }
  }
  const int last = m_items.GetItemCount() - 1;
  if (last >= 0) m_items.EnsureVisible(itemRows < last ? itemRows : last, FALSE);
  m_items.SendMessage(WM_SETREDRAW, TRUE);
  m_items.Invalidate();
}

BOOL CResultDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == IDC_RESULT_PLAYERS && header->code == NM_CLICK) {
    const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
    const int focused = m_players.GetNextItem(-1, LVNI_FOCUSED);
    if (click->iItem >= 0 && focused >= 0) ShowChairDetails(focused);
    *result = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

void CResultDlg::OnOK() { CloseResult(0); }

void CResultDlg::OnCancel() { CloseResult(0); }

void CResultDlg::CloseResult(int silent) {
  // Nothing for a dialog not shown: in particular the next round is not prepared twice.
  if (!m_shown) return;
  // The table's game: the engine's table readies its next round here; the general table on the GDI
  // view did so when the round ended.
  CQuboApp* app = GetQuboApp();
  CMJGame* game = app ? app->GetMJGame() : nullptr;
  if (game && !silent) game->PlaySoundRes(SND_BAR, 1);
  if (auto* table = dynamic_cast<CQuboGame*>(game)) table->PrepareNextRound();
  DestroyWindow();
}

void CResultDlg::OnDestroy() {
  if (m_shown) {
    m_shown = 0;
    SetAvatar(nullptr);
  }
  CDialog::OnDestroy();
}
