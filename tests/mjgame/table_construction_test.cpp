// The table's construction on the generated pictures: what table entry builds (the buttons and
// their commands, the two bars, the dice, the seat labels and marks, the sliding panel that only
// the small screen animates), the dialect button's presses, the seats' name labels, a resized
// view, and the first view of an empty table written as a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/controls/button_frame.h"
#include "engine/controls/game_controls.h"
#include "engine/core/control_record.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/mj_bar_control.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"
#include "mjgame/table_scene.h"
#include "platform/base/profile.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

class BuiltGame : public CQuboGame {
 public:
  MJTileRecord& Hand(int v, int i) { return m_hand[v][i]; }
  ControlRecord* OpButton(int n) const { return m_opButtons[n - 1]; }
  ControlRecord* Start() const { return m_startButton; }
  ControlRecord* LookOn() const { return m_lookOnButton; }
  BUTTONFRAME* OpBar() const { return m_opBar; }
  BUTTONFRAME* SystemBar() const { return m_systemBarFrame; }
  Entity* Bar() { return PanelEntity(); }
  // The repaint after a resize is recorded instead (it would bind the areas again).
  void RepaintAreaKind(int kind) override {
    if (recordRepaints)
      repaints.push_back(kind);
    else
      CQuboGame::RepaintAreaKind(kind);
  }
  bool recordRepaints = false;
  std::vector<int> repaints;
  void OnStartButton() override { ++starts; }
  int starts = 0;
};

int FireCommand(const ControlRecord* record, int slot) {
  const ControlEventSlot* s = record ? record->GetEventSlot(slot) : nullptr;
  return s ? static_cast<int>(s->command) : 0;
}

CMJBarControl* BarButton(ControlRecord* record) {
  return record ? dynamic_cast<CMJBarControl*>(record->owner) : nullptr;
}

// Table entry on the harness: the pictures loaded and the whole scene built.
class TableConstructionTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallGameControls();
    t.host.chair = 0;
    t.host.gameData = &data;
    t.host.iniPath = t.dir.File("game.ini");
    data.start[34] = data.start[35] = data.start[36] = -1;
  }
  void Enter() {
    t.game.SetLogFlag(1);  // the construction's lines go to the day log
    t.Start();
    t.Run();
  }
  void TearDown() override { t.viewHost.OnDestroy(); }
  BuiltGame& game() { return t.game; }

  KeptGameData data;
  mjtest::TableHarness<BuiltGame> t;
};

TEST_F(TableConstructionTest, TableEntryBuildsTheButtonsAndBars) {
  Enter();
  EXPECT_TRUE(t.Logged("游戏数据初始化开始"));
  EXPECT_TRUE(t.Logged("游戏数据初始化完毕"));
  EXPECT_EQ(FireCommand(game().Start(), CMJTableGame::kIconFireSlot), 210021);
  EXPECT_EQ(FireCommand(game().LookOn(), CMJTableGame::kIconFireSlot), 210022);
  // Buttons 1-5: pung, kong, chow, win, pass; the icons' looks.
  const int commands[5] = {210024, 210025, 210023, 210026, 210027};
  for (int n = 1; n <= 5; ++n) {
    ControlRecord* button = game().OpButton(n);
    ASSERT_NE(button, nullptr) << n;
    EXPECT_EQ(FireCommand(button, CMJTableGame::kIconFireSlot), commands[n - 1]) << n;
    Entity* e = game().FindEntity(button->entityId);
    ASSERT_NE(e, nullptr);
    const ImageInfo* info = ImageEntity::Info(e);
    EXPECT_EQ(info->resourceId, game().GetImage(TIMG_OP_BUTTONS));
    EXPECT_DOUBLE_EQ(e->GetBlend(), 0.8)
        << n << ": an icon is a little transparent until the pointer is on it";
  }
  EXPECT_EQ(FireCommand(game().OpButton(1), MEV_ENTER), CTL_BAR_ARROW);
  // The operation bar: places 0-4 = pass, win, kong, pung, chow (chow only with the chow rule).
  BUTTONFRAME* op = game().OpBar();
  ASSERT_NE(op, nullptr);
  const int places[4] = {5, 4, 2, 1};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(op->GetButton(k), game().OpButton(places[k])) << k;
  // The system bar: six places.
  BUTTONFRAME* sys = game().SystemBar();
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(sys->GetCount(), 6);
  const char* tips[6] = {"音乐", "换肤", "排序", "托管", "截屏", "普通  话"};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(sys->GetButton(k), game().GetSystemBarButton(k)) << k;
    CMJBarControl* bar = BarButton(game().GetSystemBarButton(k));
    ASSERT_NE(bar, nullptr) << k;
    EXPECT_EQ(bar->GetTooltip(), tips[k]) << k;
  }
  EXPECT_STREQ(BarButton(game().GetSystemBarButton(4))->GetCaption(), "截屏");
  EXPECT_STREQ(BarButton(game().GetSystemBarButton(5))->GetCaption(), "普");
  EXPECT_EQ(BarButton(game().GetSystemBarButton(5))->GetFillColor(), 0x37450Eu);
  // The hand areas keep the system bar's height free at the table's edge.
  EXPECT_EQ(game().GetSystemBarHeight(), sys->GetHeight());
  EXPECT_GT(game().GetSystemBarHeight(), 0);
}

// The pixels of a canvas entity that are fully opaque and, channel by channel, lie between the
// colours from and to (within 2) and at least `share` of the way from one to the other, with the
// number of opaque pixels outside that span; colours as 0xRRGGBB.
struct Blends {
  int towards = 0, outside = 0;
};
Blends CountBlends(Entity* canvas, std::uint32_t from, std::uint32_t to, double share) {
  const std::uint32_t* px = CanvasEntity::GetPixels(*canvas);
  Blends b;
  for (int i = 0; i < canvas->GetWidth() * canvas->GetHeight(); ++i) {
    if (px[i] >> 24 != 0xFF) continue;
    bool within = true, far = true;
    for (int shift : {0, 8, 16}) {
      const int p = static_cast<int>((px[i] >> shift) & 0xFF), f = static_cast<int>((from >> shift) & 0xFF),
                t = static_cast<int>((to >> shift) & 0xFF);
      within = within && p >= std::min(f, t) - 2 && p <= std::max(f, t) + 2;
      far = far && std::abs(p - f) + 2 >= share * std::abs(t - f);
    }
    b.outside += !within;
    b.towards += within && far;
  }
  return b;
}

// The screenshot and dialect buttons are caption buttons: their captions in the font colour
// 0x936DF3 (a pink: red 0xF3, green 0x6D, blue 0x93) on the fill 0x37450E (a dark green), which
// replace the text colour 0 they were made with: every pixel lies between the fill and the pink,
// and the strokes of both captions reach the pink itself (whole pixels: an 8-pixel "截屏" smoothed
// only got about half way, a smudge). A bar button made
// with a text colour and given a caption but no font colour writes it in that text colour.
// The start icon under the mouse: full colour while the pointer is on it, darker while pressed, a
// click fires the start command, and the pointer leaving gives back the resting blend.
TEST_F(TableConstructionTest, TheStartIconAnswersThePointerAndAClickStarts) {
  Enter();
  Entity* e = game().FindEntity(game().Start()->entityId);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->IsVisible(), 1);
  const int x = e->GetX(), y = e->GetY();
  t.MoveMouse(x, y);
  EXPECT_DOUBLE_EQ(e->GetBlend(), 1.0);
  SendMessage(t.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  t.Run();
  EXPECT_DOUBLE_EQ(e->GetBlend(), 0.3);
  EXPECT_EQ(game().starts, 0);
  SendMessage(t.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  t.Run();
  EXPECT_EQ(game().starts, 1);
  t.MoveMouse(x, 5);
  EXPECT_DOUBLE_EQ(e->GetBlend(), 0.8);
}

TEST_F(TableConstructionTest, CaptionButtonsWriteTheirCaptionsInTheirFontColour) {
  Enter();
  constexpr std::uint32_t kFont = 0xF36D93, kFill = 0x0E4537;
  for (int k : {4, 5}) {
    SCOPED_TRACE(k);
    CMJBarControl* bar = BarButton(game().GetSystemBarButton(k));
    ASSERT_NE(bar, nullptr);
    Entity* e = bar->CaptionEntity();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetWidth(), 30);
    EXPECT_EQ(CountBlends(e, kFill, kFont, 0.0).outside, 0);
    EXPECT_GT(CountBlends(e, kFill, kFont, 0.0).towards - CountBlends(e, kFill, kFont, 0.1).towards,
              30 * 30 / 2)
        << "the fill";
    EXPECT_GT(CountBlends(e, kFill, kFont, 1.0).towards, 10) << "the caption";
    platform::Surface picture(e->GetWidth(), e->GetHeight());
    const std::uint32_t* px = CanvasEntity::GetPixels(*e);
    for (int y = 0; y < e->GetHeight(); ++y)
      std::copy(px + y * e->GetWidth(), px + (y + 1) * e->GetWidth(), picture.Row(y));
    EXPECT_FALSE(
        mjtest::SaveTestPicture(picture, k == 4 ? "mjgame-caption-screenshot" : "mjgame-caption-dialect")
            .empty());
  }
  ControlRecord* record =
      game().CreateBarControl(300, 300, ImageFrameRef{0, 0, 0, 30, 30, nullptr}, 3, "绿", 0x00FF00);
  CMJBarControl* green = BarButton(record);
  ASSERT_NE(green, nullptr);
  green->SetFillColor(0x37450E, 0);
  green->SetCaptionFit("绿", 0, 0, 1, 14);
  EXPECT_EQ(CountBlends(green->CaptionEntity(), kFill, 0x00FF00, 0.0).outside, 0);
  EXPECT_GT(CountBlends(green->CaptionEntity(), kFill, 0x00FF00, 1.0).towards, 10);
}

TEST_F(TableConstructionTest, TheDialectButtonShowsTheDialectInUse) {
  t.host.dialect = TRUE;
  Enter();
  CMJBarControl* dialect = BarButton(game().GetSystemBarButton(5));
  ASSERT_NE(dialect, nullptr);
  EXPECT_STREQ(dialect->GetCaption(), "澄");
  EXPECT_EQ(dialect->GetTooltip(), "澄川  话");
}

// Each press switches the seats' voices through the host, shows the dialect on the button and
// keeps it in the game ini.
TEST_F(TableConstructionTest, EachDialectPressSwitchesTheVoicesAndKeepsTheChoice) {
  Enter();
  CMJBarControl* button = BarButton(game().GetSystemBarButton(5));
  ASSERT_NE(button, nullptr);
  ASSERT_STREQ(button->GetCaption(), "普");
  Entity* caption = button->CaptionEntity();
  ASSERT_NE(caption, nullptr);
  const auto pixels = [caption] {
    const std::uint32_t* px = CanvasEntity::GetPixels(*caption);
    return std::vector<std::uint32_t>(px, px + caption->GetWidth() * caption->GetHeight());
  };
  const std::vector<std::uint32_t> mandarin = pixels();
  const auto fangyan = [this] {
    char text[16] = {};
    GetPrivateProfileStringA("GAMESET", "fangyan", "", text, sizeof text, t.host.iniPath.c_str());
    return std::string(text);
  };
  struct Step {
    BOOL dialect;
    const char* caption;
    const char* tooltip;
    const char* fangyan;
  };
  const Step steps[] = {{TRUE, "澄", "澄川  话", "1"}, {FALSE, "普", "普通  话", "0"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.caption);
    EXPECT_EQ(game().OnCommandDefault(CTL_DIALECT, nullptr, 0), 1);
    t.Run();
    EXPECT_EQ(t.host.dialect, s.dialect);
    EXPECT_STREQ(button->GetCaption(), s.caption);
    EXPECT_EQ(button->GetTooltip(), s.tooltip);
    EXPECT_EQ(fangyan(), s.fangyan);
    // The caption is drawn again: another character on the dialect, the same one back on Mandarin.
    EXPECT_EQ(pixels() != mandarin, s.dialect == TRUE);
    if (s.dialect) {
      EXPECT_FALSE(t.SaveFrame("mjgame-dialect-on").empty());
    }
  }
}

TEST_F(TableConstructionTest, DiceSeatLabelsAndMarks) {
  Enter();
  for (int i = 0; i < 12; ++i) {
    const AnimationDesc* d = game().GetDiceAnimation(i);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->frameCount, 9u);
    EXPECT_EQ(d->frames[0].picture, game().GetImage(TIMG_DICE1 + i));
  }
  const double angles[4] = {270.0, 0.0, 90.0, 0.0};
  for (int v = 0; v < 4; ++v) {
    SeatInfoBlock* seat = game().GetSeatInfo(v);
    ASSERT_NE(seat->label, nullptr);
    EXPECT_EQ(seat->label->GetZ(), 2000);
    EXPECT_EQ(seat->label->GetWidth(), 200);
    EXPECT_EQ(seat->label->GetHeight(), 50);
    EXPECT_DOUBLE_EQ(seat->label->GetAngle(), angles[v]);
    for (Entity* mark : seat->markSprites) {
      ASSERT_NE(mark, nullptr);
      EXPECT_EQ(mark->GetZ(), 2001);
      EXPECT_EQ(mark->GetParent(), seat->label);
      EXPECT_DOUBLE_EQ(mark->GetAngle(), 0.0) << v << ": a seal stands upright beside a turned label";
    }
  }
  // Three marks added to a seat fill its places 1-3 in order.
  game().SetSeatMark(1, MARK_BANKER);
  game().SetSeatMark(1, 2);
  game().SetSeatMark(1, 3);
  SeatInfoBlock* seat = game().GetSeatInfo(1);
  EXPECT_EQ(std::vector<std::int32_t>(seat->marks, seat->marks + 4), (std::vector<std::int32_t>{1, 2, 3, 0}));
  for (int j = 0; j < 10; ++j) EXPECT_EQ(seat->markSprites[j]->IsVisible(), j < 3 ? 1 : 0) << j;
}

TEST_F(TableConstructionTest, NameLabelsStandBesideTheirSeatsInTheColourOfTheReadyState) {
  t.host.seatNames[0] = "东方不败";
  t.host.seatNames[3] = "自己";
  t.host.seatReady[3] = TRUE;
  Enter();
  for (int v = 0; v < 4; ++v) game().ShowSeatNameLabel(v);
  RECT own{}, left{};
  game().GetHandAreaRect(3, &own);
  game().GetHandAreaRect(0, &left);
  Entity* ownLabel = game().GetSeatInfo(3)->label;
  EXPECT_EQ(ownLabel->IsVisible(), 1);
  EXPECT_EQ(ownLabel->GetY(), own.top - 5 - 25);
  EXPECT_EQ(ownLabel->GetX(), own.left + 100);
  Entity* leftLabel = game().GetSeatInfo(0)->label;
  EXPECT_EQ(leftLabel->GetX(), left.right + 5 + 25);
  EXPECT_EQ(leftLabel->GetY(), left.bottom - 100);
  RECT top{}, right{};
  game().GetHandAreaRect(1, &top);
  game().GetHandAreaRect(2, &right);
  EXPECT_EQ(game().GetSeatInfo(1)->label->GetX(), top.left + 100);
  EXPECT_EQ(game().GetSeatInfo(1)->label->GetY(), top.bottom + 5 + 25);
  EXPECT_EQ(game().GetSeatInfo(2)->label->GetX(), right.left - 5 - 25);
  EXPECT_EQ(game().GetSeatInfo(2)->label->GetY(), right.top + 100);
  // The text's colour: yellow for the ready seat, white for the other.
  auto countColour = [](Entity* label, std::uint32_t rgb) {
    const std::uint32_t* px = CanvasEntity::GetPixels(*label);
    int n = 0;
    for (int i = 0; i < label->GetWidth() * label->GetHeight(); ++i)
      n += (px[i] & 0xFFFFFF) == rgb && px[i] >> 24 == 0xFF;
    return n;
  };
  EXPECT_GT(countColour(ownLabel, 0xFFFF00), 20);  // RGB(255, 255, 0)
  // The name stands in the middle of its 200 x 50 label (within the glyphs' own margins).
  {
    const std::uint32_t* px = CanvasEntity::GetPixels(*ownLabel);
    int left = 200, right = -1, top = 50, bottom = -1;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 200; ++x)
        if (px[y * 200 + x] >> 24 == 0xFF && (px[y * 200 + x] & 0xFFFFFF) == 0xFFFF00) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_NEAR((left + right) / 2.0, 100, 3) << left << ".." << right;
    EXPECT_NEAR((top + bottom) / 2.0, 25, 3) << top << ".." << bottom;
  }
  EXPECT_EQ(countColour(ownLabel, 0xFFFFFF), 0);
  EXPECT_GT(countColour(leftLabel, 0xFFFFFF), 20);
  EXPECT_EQ(countColour(leftLabel, 0xFFFF00), 0);
  // A second drawing clears the first.
  t.host.seatNames[0] = "";
  game().ShowSeatNameLabel(0);
  EXPECT_EQ(countColour(leftLabel, 0xFFFFFF), 0);
}

// The pixels inside an entity's rectangle that differ between two pictures of the view.
int ChangedUnder(const platform::Surface& a, const platform::Surface& b, const Entity* e) {
  int n = 0;
  for (int y = std::max(e->GetTop(), 0); y < std::min(e->GetBottom(), a.Height()); ++y)
    for (int x = std::max(e->GetLeft(), 0); x < std::min(e->GetRight(), a.Width()); ++x)
      n += a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

// The wind markers laid out for a banker and a mark given to a seat reach the screen in the next
// frame (written as a PNG to look at).
TEST_F(TableConstructionTest, WindMarkersAndSeatMarksReachTheScreen) {
  data.start[11] = 0;
  Enter();
  game().ShowSeatNameLabel(3);
  t.Run();
  const platform::Surface before = t.Picture();
  game().LayoutSeatFrames();
  game().SetSeatMark(3, MARK_BANKER);
  t.Run();
  const platform::Surface& after = t.Picture();
  EXPECT_FALSE(mjtest::SaveTestPicture(after, "mjgame-seat-marks").empty());
  for (int i = 0; i < 4; ++i)
    EXPECT_GT(ChangedUnder(before, after, game().GetWindMarker(i)), 59 * 61 / 4) << i;
  Entity* mark = game().GetSeatInfo(3)->markSprites[0];
  EXPECT_GT(ChangedUnder(before, after, mark), 30 * 30 / 4);
}

TEST_F(TableConstructionTest, OutsideTheSmallScreenThePanelNeverSlides) {
  Enter();
  Entity* bar = game().Bar();
  ASSERT_NE(bar, nullptr);
  const int x = bar->GetX(), y = bar->GetY();
  game().ShowSlidingPanel();
  EXPECT_EQ(game().IsSlidingPanelHidden(), 0);
  t.Run(600);
  EXPECT_EQ(bar->GetX(), x);
  EXPECT_EQ(bar->GetY(), y);
  game().HideSlidingPanel();
  EXPECT_EQ(game().IsSlidingPanelHidden(), 1);
  EXPECT_EQ(bar->IsVisible(), 1);
  t.Run(600);
  EXPECT_EQ(bar->GetX(), x);
  EXPECT_EQ(game().GetPanelArrow()->IsVisible(), 0);
}

TEST_F(TableConstructionTest, OnTheSmallScreenThePanelSlidesAwayAndLeavesItsArrow) {
  t.host.smallScreen = TRUE;
  Enter();
  Entity* bar = game().Bar();
  ASSERT_NE(bar, nullptr);
  const int anchor = game().GetPanelAnchor();
  EXPECT_GT(anchor, 0);
  // The bars shown, the panel slides away: only the anchor's width stays on screen, and the
  // arrow stands at the screen's edge.
  game().EnableOperationButtons(1);
  game().ShowSlidingPanel();
  EXPECT_EQ(game().IsSlidingPanelHidden(), 0);
  t.Run(1500);
  EXPECT_EQ(bar->GetX(), anchor - bar->GetWidth() / 2);
  Entity* arrow = game().GetPanelArrow();
  EXPECT_EQ(arrow->IsVisible(), 1);
  EXPECT_EQ(ImageEntity::Info(arrow)->resourceId, game().GetImage(TIMG_BAR_ARROW));
  EXPECT_EQ(arrow->GetX(), anchor / 2);
  EXPECT_EQ(arrow->GetY(), bar->GetY());
  // Out again: the arrow goes, the bar comes out whole.
  game().HideSlidingPanel();
  EXPECT_EQ(arrow->IsVisible(), 0);
  t.Run(1500);
  EXPECT_EQ(bar->GetX(), bar->GetWidth() / 2);
  EXPECT_EQ(game().IsSlidingPanelHidden(), 1);
}

TEST_F(TableConstructionTest, AResizedViewGivesBackEveryBinding) {
  Enter();
  for (int i = 1; i <= 13; ++i) {
    game().Hand(3, i).nUsed = 1;
    game().Hand(3, i).nCode = i;
  }
  game().ApplyHandData(3);
  int bound = 0;
  for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) bound += game().GetBinding(i)->kind != 0;
  EXPECT_GE(bound, 13);
  game().recordRepaints = true;
  game().OnResized();
  for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) EXPECT_EQ(game().GetBinding(i)->kind, 0) << i;
  for (int i = 1; i <= 13; ++i) EXPECT_EQ(game().Hand(3, i).nObject, 0) << i;
  EXPECT_EQ(game().repaints, std::vector<int>{100});
  // The view shows the bottom of the world.
  ScreenViewport view{};
  game().GetViewport(&view);
  EXPECT_EQ(view.centreY, game().GetWorldHeight() - view.halfHeight);
}

// The layout of a new round gives every tile entity back: no binding stays, no control stays lent
// and no tile of the last round stays on the table; the clock and the seats' marks start afresh.
TEST_F(TableConstructionTest, ANewLayoutGivesBackEveryTileEntityAndClearsTheClockAndMarks) {
  Enter();
  game().SetCountdown(9);
  game().SetSeatMark(1, MARK_BANKER);
  for (int i = 1; i <= 13; ++i) {
    game().Hand(3, i).nUsed = 1;
    game().Hand(3, i).nCode = i;
  }
  game().ApplyHandData(3);
  std::vector<Entity*> shown;
  int lent = 0;
  for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) {
    const TileEntityBinding* b = game().GetBinding(i);
    if (b->kind == 0) continue;
    lent += b->control != 0;
    if (b->entity && b->entity->IsVisible()) shown.push_back(b->entity);
  }
  ASSERT_GE(shown.size(), 13u);
  EXPECT_GE(lent, 13);
  game().LayoutAllAreas();
  for (int i = 1; i < MJ_TILE_ENTITY_ENTRIES; ++i) {
    const TileEntityBinding* b = game().GetBinding(i);
    EXPECT_EQ(b->kind, 0) << i;
    EXPECT_EQ(b->control, 0) << i;
  }
  for (Entity* e : shown) EXPECT_EQ(e->IsVisible(), 0);
  // No tile control stays on a hidden tile, where a click would still act on the last round's tile.
  for (int k = 1; k < MJ_TILE_CONTROL_ENTRIES; ++k) {
    const ControlRecord* control = game().GetTileControl(k);
    ASSERT_NE(control, nullptr) << k;
    EXPECT_EQ(control->entityId, 0u) << k;
    EXPECT_EQ(control->userBlock, nullptr) << k;
  }
  EXPECT_EQ(game().GetCountdown(), 0);
  EXPECT_EQ(game().GetSeatInfo(1)->marks[0], 0);
}

// On the small screen the slid-away bar comes out while the pointer is on its visible edge and
// slides away again when the pointer leaves it.
TEST_F(TableConstructionTest, OnTheSmallScreenThePointerBringsTheBarOut) {
  t.host.smallScreen = TRUE;
  Enter();
  Entity* bar = game().Bar();
  ASSERT_NE(bar, nullptr);
  const int anchor = game().GetPanelAnchor();
  game().EnableOperationButtons(1);
  game().ShowSlidingPanel();
  t.Run(1500);
  ASSERT_EQ(bar->GetX(), anchor - bar->GetWidth() / 2);
  t.MoveMouse(anchor / 2, bar->GetY());
  t.Run(1500);
  EXPECT_EQ(game().IsSlidingPanelHidden(), 1);
  EXPECT_EQ(bar->GetX(), bar->GetWidth() / 2) << "out whole";
  t.MoveMouse(bar->GetWidth() + 200, bar->GetY());
  t.Run(1500);
  EXPECT_EQ(game().IsSlidingPanelHidden(), 0);
  EXPECT_EQ(bar->GetX(), anchor - bar->GetWidth() / 2) << "away again";
  // Called back half way out, the bar turns and ends out whole.
  game().HideSlidingPanel();
  t.Run(90);
  ASSERT_NE(bar->GetX(), bar->GetWidth() / 2);
  game().ShowSlidingPanel();
  t.Run(90);
  game().HideSlidingPanel();
  t.Run(1500);
  EXPECT_EQ(bar->GetX(), bar->GetWidth() / 2);
}

TEST_F(TableConstructionTest, BarButtonPictures) {
  Enter();
  struct Case {
    UINT command;
    int slot, x, w, h;
  };
  const Case cases[] = {
      {210024, TIMG_OP_BUTTONS, 0, 40, 40},
      {210025, TIMG_OP_BUTTONS, 40, 40, 40},
      {210023, TIMG_OP_BUTTONS, 80, 40, 40},
      {210026, TIMG_OP_BUTTONS, 120, 40, 40},
      {210027, TIMG_OP_BUTTONS, 160, 40, 40},
      {210028, TIMG_BUFF, 60, 30, 30},
      {210031, TIMG_BUFF, 150, 30, 30},
      {210032, -1, 0, 0, 0},
      {210021, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ImageFrameRef f = game().GetBarButtonImageRect(c.command);
    EXPECT_EQ(f.id, c.slot < 0 ? 0u : game().GetImage(c.slot)) << c.command;
    EXPECT_EQ(f.x, c.x) << c.command;
    EXPECT_EQ(f.y, 0) << c.command;
    EXPECT_EQ(f.width, c.w) << c.command;
    EXPECT_EQ(f.height, c.h) << c.command;
  }
}

TEST_F(TableConstructionTest, TheFirstViewOfAnEmptyTable) {
  t.host.seatNames[0] = "下家";
  t.host.seatNames[1] = "对家";
  t.host.seatNames[2] = "上家";
  t.host.seatNames[3] = "自己";
  t.host.seatReady[1] = TRUE;
  data.start[11] = 0;
  Enter();
  game().LayoutSeatFrames();
  for (int v = 0; v < 4; ++v) game().ShowSeatNameLabel(v);
  game().EnableOperationButtons(1);
  game().SetSeatMark(3, MARK_BANKER);
  const std::string path = t.SaveFrame("mjgame-first-view");
  ASSERT_FALSE(path.empty());
  const platform::Surface& picture = t.Picture();
  int keyPixels = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) keyPixels += (picture.Pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
  EXPECT_EQ(keyPixels, 0);
}

}  // namespace

namespace {

// A seat's first mark stands 30 pixels right of the point 20 left of its label's top-left corner,
// the other nine 60 pixels right of it, all at its half height; they keep that place as the label
// moves (the labels of views 1 and 3 are not turned).
TEST_F(TableConstructionTest, TheMarksStandBesideTheirLabel) {
  Enter();
  for (int v : {1, 3}) {
    SeatInfoBlock* seat = game().GetSeatInfo(v);
    Entity* label = seat->label;
    for (int pass = 0; pass < 2; ++pass) {
      const int x0 = label->GetLeft() - 20, y0 = label->GetTop();
      for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(seat->markSprites[j]->GetX(), x0 + (j == 0 ? 30 : 60)) << v << " " << j;
        EXPECT_EQ(seat->markSprites[j]->GetY(), y0 + 25) << v << " " << j;
        EXPECT_EQ(seat->markSprites[j]->GetWidth(), 30);
      }
      game().ShowSeatNameLabel(v);  // the label moves beside its seat
    }
  }
}

}  // namespace
