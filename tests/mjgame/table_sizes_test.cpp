// The table at the sizes a window gives it: entered while the window still had another size (the
// window manager sizes a maximised window a moment after the program took the screen's size) and
// then resized, every seat's tiles, name and wind disc lie wholly inside the view, and a view of
// one size always shows the same table however it got there. Pictures of the short tables are
// written for people.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/game_controls.h"
#include "engine/scene/entity.h"
#include "engine/scene/screen.h"
#include "mjgame/qubo_game.h"
#include "platform/base/rect.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

class SizedGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  MJTileRecord& OutTile(int v) { return m_outTile[v]; }
};

struct ViewSize {
  int width;
  int height;
};

std::string Str(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

// A table entered on a view of `entered`, then resized to `shown` (when it differs), and a round
// laid on it: every seat's thirteen tiles (the own seat's face up with its drawn tile, the others'
// backs), twenty discards a seat, each seat's last discard enlarged, the names and wind discs.
class SizedTable {
 public:
  SizedTable(ViewSize entered, ViewSize shown) {
    InstallGameControls();  // the bars and their buttons, as the client has them
    t.host.chair = 0;       // views 0, 1, 2, 3 = chairs 1, 2, 3, 0
    t.host.gameData = &data;
    t.host.iniPath = t.dir.File("game.ini");
    data.start[11] = 0;  // the own chair deals
    data.start[34] = data.start[35] = data.start[36] = -1;
    Resize(entered);
    t.Start();
    t.Run();
    if (shown.width != entered.width || shown.height != entered.height) Resize(shown);
    LayRound();
  }
  ~SizedTable() { t.viewHost.OnDestroy(); }

  void Resize(ViewSize size) {
    t.host.viewWidth = size.width;
    t.host.viewHeight = size.height;
    SetWindowPos(t.window, nullptr, 0, 0, size.width, size.height, SWP_NOZORDER | SWP_NOMOVE);
    t.Drain();
    t.Run();
  }

  void LayRound() {
    SizedGame& g = t.game;
    g.LayoutAllAreas();
    g.LayoutSeatFrames();
    const char* names[4] = {"南家", "西家", "北家", "我"};
    for (int v = 0; v < 4; ++v) {
      t.host.seatNames[v] = names[v];
      for (int i = 0; i <= 13; ++i) {
        MJTileRecord& r = g.Hand(v, i);
        r.nUsed = r.nInHand = (i > 0 || v == 3) ? 1 : 0;
        r.nCode = v == 3 ? (i * 7) % 34 : 200;
        r.nFace = v == 3 ? 1 : 2;
      }
      g.ApplyHandData(v);
      g.ShowSeatNameLabel(v);
      g.OutTile(v).nFace = 1;
      for (int i = 0; i < 20; ++i) g.AddDiscard(v, (i * 5 + v) % 27);
      g.PaintDiscards(v);
      MJTileRecord& out = g.OutTile(v);
      out.nUsed = 1;
      out.nRow = v;
      out.nCode = 40;
      g.PaintOutTile(v);
    }
    t.Run();
  }

  // Where an entity of the table's layer shows in the view.
  RECT InView(const Entity& e) {
    Screen* screen = t.game.Engine().GetScreen();
    POINT tl{}, br{};
    screen->WorldToView(&tl, 2, e.GetLeft(), e.GetTop());
    screen->WorldToView(&br, 2, e.GetRight(), e.GetBottom());
    return RECT{tl.x, tl.y, br.x, br.y};
  }

  // What the view shows of every tile, name label and wind disc, in view coordinates, with a
  // name for the failure message.
  std::vector<std::pair<std::string, RECT>> Shown() {
    std::vector<std::pair<std::string, RECT>> out;
    SizedGame& g = t.game;
    for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) {
      const TileEntityBinding* b = g.GetBinding(i);
      if (!b || !b->entity || !b->kind || !b->entity->IsVisible()) continue;
      out.emplace_back("tile of seat " + std::to_string(b->seat) + " kind " + std::to_string(b->kind) +
                           " record " + std::to_string(b->index),
                       InView(*b->entity));
    }
    for (int v = 0; v < 4; ++v) {
      const Entity* label = g.GetSeatInfo(v)->label;
      if (label && label->IsVisible()) {
        // The side seats' labels are turned along their edges.
        RECT r = InView(*label);
        if (v == 0 || v == 2) {
          const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
          const int w = label->GetHeight(), h = label->GetWidth();
          r = RECT{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
        }
        out.emplace_back("name label of view " + std::to_string(v), r);
      }
      const Entity* disc = g.GetWindMarker(v);
      if (disc && disc->IsVisible()) out.emplace_back("wind disc " + std::to_string(v), InView(*disc));
    }
    return out;
  }

  KeptGameData data;
  mjtest::TableHarness<SizedGame> t;
};

// "" when the pictures are the same, else where they first differ.
std::string Difference(const platform::Surface& a, const platform::Surface& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return "first at " + std::to_string(x) + ", " + std::to_string(y);
  return "";
}

// The screen's full height on a 1280 x 1024 screen (a window maximised by the program before the
// manager's own size lands), and the frame's first size before it was maximised.
constexpr ViewSize kFullScreen{995, 1022};
constexpr ViewSize kFrameFirst{958, 766};

// The table views of the work areas met: openbox with margins top 30 and bottom 40 (client area
// 935 high), other managers (979, 982, 1000), none (1024), a 1024 x 768 screen under a manager, and
// the smallest the frame allows (its table 708 high).
const ViewSize kSizes[] = {{995, 933},  {995, 977}, {995, 980}, {995, 998},
                           {995, 1022}, {796, 738}, {796, 708}};

TEST(TableSizesTest, EverySeatsTilesNameAndWindDiscLieInsideTheViewAtEveryHeight) {
  for (const ViewSize size : kSizes) {
    // Entered at the screen's full height, then given the work area's.
    SizedTable table(kFullScreen, size);
    SizedGame& g = table.t.game;
    const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
    EXPECT_GT(g.GetSystemBarHeight(), 30) << "the system bar along the table's bottom edge";
    EXPECT_EQ(g.GetWorldWidth(), size.width) << at;
    EXPECT_EQ(g.GetWorldHeight(), size.height) << at;
    const std::vector<std::pair<std::string, RECT>> shown = table.Shown();
    // Thirteen hand tiles a seat and the drawn one, twenty discards and the last one a seat.
    EXPECT_GE(shown.size(), 4u * 13 + 1 + 4 * 21) << at;
    for (const auto& [what, r] : shown)
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= size.width && r.bottom <= size.height)
          << at << ": the " << what << " at " << Str(r);
    // The four rows stay apart: no seat's row reaches into another's.
    RECT rows[4];
    for (int v = 0; v < 4; ++v) g.GetHandAreaRect(v, &rows[v]);
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b) {
        RECT common{};
        EXPECT_FALSE(IntersectRect(&common, &rows[a], &rows[b]))
            << at << ": rows " << a << " " << Str(rows[a]) << " and " << b << " " << Str(rows[b]);
      }
    // Each seat's wind disc stands clear of every row and every seat's discards.
    for (int v = 0; v < 4; ++v) {
      const RECT disc = g.GetWindDiscRect(v);
      for (int w = 0; w < 4; ++w) {
        RECT discards{}, common{};
        g.GetDiscardAreaRect(w, &discards);
        EXPECT_FALSE(IntersectRect(&common, &disc, &discards) || IntersectRect(&common, &disc, &rows[w]))
            << at << ": wind disc " << v << " " << Str(disc) << " over seat " << w << "'s discards "
            << Str(discards) << " or row " << Str(rows[w]);
      }
    }
    // The top seat's row is on the picture: its tiles' blue backs fill the band of its area.
    const platform::Surface& picture = table.t.Picture();
    int blue = 0;
    for (int y = rows[1].top; y < rows[1].bottom; ++y)
      for (int x = rows[1].left; x < rows[1].right; ++x) {
        const std::uint32_t p = picture.Pixel(x, y);
        const int r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, bl = p & 0xFF;
        blue += bl > 150 && bl > gr + 30 && bl > r + 80;
      }
    EXPECT_GT(blue, 13 * 26 * 10) << at << ": the top seat's row on the picture";
    if (size.height < 1000) {
      EXPECT_FALSE(table.t.SaveFrame("mjgame-table-" + at).empty());
    }
  }
}

TEST(TableSizesTest, AViewOfOneSizeShowsTheSameTableHoweverItGotThere) {
  const ViewSize shown{995, 933};
  platform::Surface direct;
  std::vector<std::pair<std::string, RECT>> directPlaces;
  {
    SizedTable table(shown, shown);
    table.t.SaveFrame("mjgame-table-entered-at-995x933");
    direct = table.t.Picture();
    directPlaces = table.Shown();
  }
  for (const ViewSize entered : {kFullScreen, kFrameFirst}) {
    SizedTable table(entered, shown);
    const std::string from = std::to_string(entered.width) + " x " + std::to_string(entered.height);
    table.t.game.Engine().GetScreen()->InvalidateAll();
    table.t.Run();
    EXPECT_EQ(table.Shown(), directPlaces) << "entered at " << from;
    EXPECT_EQ(Difference(table.t.Picture(), direct), "") << "entered at " << from;
  }
}

}  // namespace
