// CGameFrameWnd: the skins menu and the switch to another installed skin.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "client/main_frame.h"
#include "client/skin_config.h"
#include "net/client/comm_thread.h"
#include "platform/base/path.h"
#include "platform/skin/skin.h"

namespace {

// The wait dialog re-skins itself from the skin.ini path it is sent: a heap copy of 260 bytes,
// which the dialog frees when it has taken it.
void SendSkinToWaitDialog(const std::string& path) {
  CGameCommThread* thread = GetCommThread();
  CWaitDlg* dialog = thread ? thread->GetWaitDialog() : nullptr;
  if (!dialog || !dialog->m_hWnd) return;
  auto copy = std::make_unique<char[]>(WAIT_SKIN_PATH_MAX + 1);  // zeroed, so always terminated
  std::memcpy(copy.get(), path.data(), std::min(path.size(), WAIT_SKIN_PATH_MAX));
  DWORD_PTR result = 0;
  if (SendMessageTimeout(dialog->m_hWnd, UM_SKIN, reinterpret_cast<WPARAM>(copy.get()), 0, SMTO_NORMAL,
                         INFINITE, &result)) {
    copy.release();  // the dialog's now
  }
}

}  // namespace

LRESULT CGameFrameWnd::OnSkinMenuAt(WPARAM wParam) {
  CGameApp* app = GetClientApp();
  CSkinConfig* skin = app ? app->GetSkin() : nullptr;
  // The sender's rectangle, valid while it waits for this handler.
  const auto* below = reinterpret_cast<const RECT*>(wParam);
  if (!skin || !below) return 0;
  RECT frame;
  GetWindowRect(&frame);
  const int x = std::min(static_cast<int>(frame.right), GetSystemMetrics(SM_CXSCREEN));
  const int y = static_cast<int>(frame.top + below->bottom);
  const int command = skin->TrackSkinMenu(x, y, GetDialogBar());
  if (command > 0) PostMessage(UM_SKIN, static_cast<WPARAM>(command));
  return 0;
}

LRESULT CGameFrameWnd::OnSkinCommand(WPARAM wParam) {
  CGameApp* app = GetClientApp();
  CSkinConfig* skin = app ? app->GetSkin() : nullptr;
  if (!app || !skin) return 0;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (wParam == ID_SKIN_MORE) {
    app->OpenInBrowser(app->GetSkinPageUrl());
  } else if (wParam >= ID_SKIN_FIRST && wParam < ID_SKIN_FIRST + CSkinConfig::kMaxSkins) {
    // The menu lists no more than the kMaxSkins skins the scan keeps, so no other id names one.
    const auto found = skin->GetSkinList().find(static_cast<int>(wParam - ID_SKIN_FIRST));
    // A skin gone since the menu was made, or the one in use, switches nothing.
    if (found != skin->GetSkinList().end() && platform::IsFile(found->second) &&
        !skin->IsCurrentSkin(found->second)) {
      const std::string& path = found->second;
      if (path.size() > WAIT_SKIN_PATH_MAX) {
        // The game ini's Path is read back, and the wait dialog takes it, in 259 bytes at most: a
        // longer one would come back cut, as another file's name.
        std::fprintf(stderr, "skin: the path of %s is longer than %zu bytes; not switched to\n", path.c_str(),
                     WAIT_SKIN_PATH_MAX);
      } else {
        // The frame stays minimised while the skin changes, as it always has: no half-skinned
        // frame shows, and the switch runs from the loop, after this menu's command.
        ShowWindow(SW_MINIMIZE);
        skin->SetPendingSkin(path);
        if (m_timer4) KillTimer(m_timer4);
        m_timer4 = SetTimer(TIMER_SKIN, 1);
      }
    }
  }
  SetCursor(previous);
  return 0;
}

void CGameFrameWnd::ApplySkin() {
  CGameApp* app = GetClientApp();
  CSkinConfig* skin = app ? app->GetSkin() : nullptr;
  const std::string path = skin ? skin->GetPendingSkin() : std::string();
  if (skin) skin->SetPendingSkin({});
  if (!path.empty()) {
    // The library switches first: a skin it cannot load leaves the old one in the library, the
    // settings, the game ini and the wait dialog, and the panes keep its pictures, still valid.
    if (!SkinSwitch(path.c_str(), 1)) {
      std::fprintf(stderr, "skin: cannot switch to %s; the skin in use stays\n", path.c_str());
    } else {
      // The old skin's pictures went with the switch's end: the panes take the new ones before
      // anything can paint, after the settings, which they read their sizes from.
      skin->SetSkinPath(path);
      OnSkinChanged();
      SendSkinToWaitDialog(path);
    }
  }
  ShowWindow(SW_RESTORE);
  RECT window;
  GetWindowRect(&window);
  SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(RectWidth(window), RectHeight(window)));
}
