// The application's portrait lists: one picture per table record, from the hall folder's
// portrait files or, for a missing one, the program's portrait icon.
#include <algorithm>
#include <cstdio>

#include "client/game_app_base.h"
#include "platform/resources/resources.h"
#include "platform/window/icon.h"

namespace {

constexpr int kMostPlayers = 8;  // the table records there are

// A clear picture: keeps picture i at record i when even the icon cannot be had.
HICON BlankIcon() { return platform::CreateIconFromSurface(platform::Surface(32, 32)); }

}  // namespace

void CGameApp::BuildPortraitImageLists() {
  // Emptied first: a second room data would otherwise leave the previous table's faces at the
  // indexes the rows use.
  m_portraitList.Remove(-1);
  m_smallPortraitList.Remove(-1);
  const int n = std::clamp(GetTablePlayerCount(), 0, kMostPlayers);
  const auto& players = m_hall.Players();
  for (int i = 0; i < n; ++i) {
    const int expected = m_portraitList.GetImageCount() + 1;
    const std::string file =
        GetPortraitDir() + std::to_string(players[static_cast<std::size_t>(i)].portrait) + "_0.bmp";
    auto bitmap = static_cast<HBITMAP>(LoadImage(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (bitmap) {
      CBitmap picture;
      picture.Attach(bitmap);
      m_portraitList.Add(&picture, kPortraitMask);
    }
    // A picture wider than the list gives one piece per 32 pixels: only the first is the face.
    while (m_portraitList.GetImageCount() > expected)
      m_portraitList.Remove(m_portraitList.GetImageCount() - 1);
    if (m_portraitList.GetImageCount() < expected) {
      auto icon =
          static_cast<HICON>(LoadImage(AfxFindResourceHandle(MAKEINTRESOURCEA(kPortraitIcon), RT_GROUP_ICON),
                                       MAKEINTRESOURCEA(kPortraitIcon), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
      if (!icon) {
        std::fprintf(stderr, "client: the portrait icon is missing; chair %d gets a clear picture\n", i);
        icon = BlankIcon();
      }
      m_portraitList.Add(icon);
      DestroyIcon(icon);
    }
    HICON small = m_portraitList.ExtractIcon(expected - 1);
    if (!small) small = BlankIcon();
    m_smallPortraitList.Add(small);
    DestroyIcon(small);
  }
}
