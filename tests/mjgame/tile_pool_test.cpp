#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/mouse_input.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "mjgame/mj_bar_control.h"
#include "tests/mjgame/recording_game.h"
#include "tests/mjgame/table_harness.h"

namespace {

constexpr int kTileW = 54;
constexpr int kTileH = 77;

// The own-hand strip: 47 columns of 54 x 77, each a face of its own colour with a dark frame, a
// light top band and a darker mark whose height grows with the column.
platform::Surface TileStrip() {
  platform::Surface s(47 * kTileW, kTileH);
  for (int c = 0; c < 47; ++c) {
    const std::uint32_t face =
        c == 46 ? 0xFF2E7D32u
                : 0xFF000000u | ((200 + c) % 256) << 16 | ((230 - 3 * c) % 256) << 8 | (120 + 2 * c);
    for (int y = 0; y < kTileH; ++y)
      for (int x = 0; x < kTileW; ++x) {
        std::uint32_t p = face;
        if (x < 2 || y < 2 || x >= kTileW - 2 || y >= kTileH - 2)
          p = 0xFF303030;
        else if (y < 8)
          p = 0xFFF5F0E0;
        else if (x >= 17 && x < 37 && y >= 60 - (c % 9) * 5 && y < 62)
          p = 0xFF8B1A1A;
        s.SetPixel(c * kTileW + x, y, p);
      }
  }
  return s;
}

// The tooltip board: a rounded-looking amber plate with a border.
platform::Surface Board() {
  platform::Surface s(120, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x)
      s.SetPixel(x, y, x < 2 || y < 2 || x >= 118 || y >= 38 ? 0xFF5D4037u : 0xFFFFE082u);
  return s;
}

// A bar button picture: a blue square with a white arrow.
platform::Surface BarButton() {
  platform::Surface s(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool arrow = y >= 12 && y < 28 && x >= 14 && x < 14 + (y < 20 ? y - 12 : 28 - y) * 2;
      s.SetPixel(x, y, arrow ? 0xFFFFFFFFu : 0xFF1565C0u);
    }
  return s;
}

class TilePoolTest : public testing::Test {
 protected:
  void SetUp() override {
    table.Start();
    ASSERT_NE(mjtest::RegisterTestPicture("正面大图", TileStrip(), table.dir), 0u);
    game.SetTileImageSize(kTileW, kTileH);
    game.InitEntityTable();
    game.CreateTileControls();
    game.calls.clear();  // the begin step's repaint at table entry
  }
  void TearDown() override { table.viewHost.OnDestroy(); }

  // Puts a tile into the own hand at index i (nX = 54 (i - 1), nY = 10) and binds it as a painter
  // does, lending it a control; the entry index.
  int ShowOwnTile(int i, int code) {
    MJTileRecord& r = game.Hand(3, i);
    r = MJTileRecord{};
    r.nCode = code;
    r.nX = kTileW * (i - 1);
    r.nY = 10;
    r.nFace = 1;
    r.nDir = 1;
    r.nInHand = 1;
    r.nUsed = 1;
    r.nRow = 3;
    r.nZ = 2800 - i;
    const int entry = game.BindRecord(&r, MJ_AREA_HAND, 3, i);
    TileEntityBinding* b = game.GetBinding(entry);
    Entity* e = b->entity;
    ImageEntity::SetImage(e, ImageEntity::Info(e)->resourceId, game.TileImageIndex(code) * kTileW, 0, kTileW,
                          kTileH, 0xFF00FF);
    e->SetZ(r.nZ);
    const RECT& area = game.ownHandArea;
    e->MoveTo(area.left + r.nX + kTileW / 2, area.top + r.nY + kTileH / 2);
    e->Show();
    e->Redraw();
    const int control = game.AllocControlSlot();
    if (control) {
      table.game.Engine().BindControl(game.GetTileControl(control), e, 0);
      b->control = control;
      game.BindTileControl(b);
    }
    return entry;
  }

  mjtest::TableHarness<RecordingQuboGame> table;
  RecordingQuboGame& game = table.game;
};

TEST_F(TilePoolTest, ThePoolLendsAtMost336EntriesAndSaysWhenItIsEmpty) {
  EXPECT_EQ(game.GetBinding(1)->code, -1);
  EXPECT_NE(game.GetBinding(336)->entity, nullptr);
  EXPECT_NE(game.GetFlyingTile(), nullptr);
  // 168 wall records and 168 discards: every entry is lent.
  int bound = 0;
  for (int i = 0; i < MJ_WALL_RECORDS; ++i) {
    MJTileRecord* r = game.GetTileRecord(MJ_AREA_WALL, 0, i);
    r->nUsed = 1;
    bound += game.BindRecord(r, MJ_AREA_WALL, 0, i) != 0;
  }
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 42; ++i) {
      MJTileRecord* r = game.GetTileRecord(MJ_AREA_DISCARD, s, i < 36 ? i : 0);
      if (i >= 36) r = game.GetTileRecord(MJ_AREA_FLOWER, s, i - 36);
      r->nUsed = 1;
      r->nRow = s;
      bound += game.BindRecord(r, i < 36 ? MJ_AREA_DISCARD : MJ_AREA_FLOWER, s, i < 36 ? i : i - 36) != 0;
    }
  EXPECT_EQ(bound, 336);
  EXPECT_FALSE(table.Logged("实体请求错误，已无空闲实体!"));
  MJTileRecord* extra = game.GetTileRecord(MJ_AREA_OUT_TILE, 0, 0);
  extra->nUsed = 1;
  EXPECT_EQ(game.BindRecord(extra, MJ_AREA_OUT_TILE, 0, 0), 0);
  EXPECT_EQ(extra->nObject, 0);
  EXPECT_TRUE(table.Logged("实体请求错误，已无空闲实体!"));
}

TEST_F(TilePoolTest, The32ndTileControlIsRefused) {
  for (int i = 1; i <= 31; ++i) {
    const int c = game.AllocControlSlot();
    ASSERT_EQ(c, i);
    table.game.Engine().BindControl(game.GetTileControl(c), game.GetBinding(i)->entity, 0);
  }
  EXPECT_EQ(game.AllocControlSlot(), 0);
  EXPECT_TRUE(table.Logged("控件请求错误，已无空闲实体!"));
}

TEST_F(TilePoolTest, AnOutOfDateEntryIsGivenBack) {
  struct Case {
    const char* field;
    void (*change)(MJTileRecord&);
  };
  const Case cases[] = {
      {"nCode", [](MJTileRecord& r) { r.nCode = 12; }},
      {"nFace", [](MJTileRecord& r) { r.nFace = 2; }},
      {"nDir", [](MJTileRecord& r) { r.nDir = 0; }},
      {"nDimmed", [](MJTileRecord& r) { r.nDimmed = 1; }},
      {"nRow", [](MJTileRecord& r) { r.nRow = 2; }},
      {"nRaised", [](MJTileRecord& r) { r.nRaised = 1; }},
      {"nUsed", [](MJTileRecord& r) { r.nUsed = 0; }},
      {"to a meld", [](MJTileRecord& r) { r.nMeld = 1; }},
      {"out of the hand", [](MJTileRecord& r) { r.nInHand = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const int entry = ShowOwnTile(2, 5);
    ASSERT_NE(entry, 0);
    TileEntityBinding* b = game.GetBinding(entry);
    ControlRecord* control = game.GetTileControl(b->control);
    ASSERT_NE(control, nullptr);
    // An unchanged record keeps its entry.
    game.CheckTileBindings();
    EXPECT_EQ(b->kind, MJ_AREA_HAND);
    c.change(game.Hand(3, 2));
    game.CheckTileBindings();
    EXPECT_EQ(b->kind, 0);
    EXPECT_EQ(b->code, 200);
    EXPECT_EQ(b->control, 0);
    EXPECT_EQ(b->entity->IsVisible(), 0);
    EXPECT_EQ(control->entityId, 0u);
    EXPECT_EQ(control->userBlock, nullptr);
    EXPECT_EQ(game.Hand(3, 2).nObject, 0);
  }
}

TEST_F(TilePoolTest, ADoubleBindingIsOnlyReported) {
  const int entry = ShowOwnTile(1, 3);
  game.Hand(3, 1).nObject = entry + 1;  // the record names another entry
  game.CheckTileBindings();
  EXPECT_EQ(game.GetBinding(entry)->kind, MJ_AREA_HAND);
  EXPECT_TRUE(table.Logged("麻将实体绑定错误，一个重复的可用绑定:mj->nObject:" + std::to_string(entry + 1) +
                           ",i:" + std::to_string(entry)));
}

TEST_F(TilePoolTest, TileControlBindingByLookOnClockAndMode) {
  const int entry = ShowOwnTile(1, 3);
  TileEntityBinding* b = game.GetBinding(entry);
  ControlRecord* control = game.GetTileControl(b->control);
  auto slot = [&](int k) {
    const ControlEventSlot* s = control->GetEventSlot(k);
    return s ? s->command : 0;
  };
  struct Case {
    BOOL lookOn;
    int pointTo, mode, drawn, before8;
    int enter, leave, rightPress, click;
  };
  const Case cases[] = {
      {TRUE, 6, 0, 1, 0, 210009, 210010, 0, 0},
      {FALSE, 0, 3, 1, 0, 210011, 210012, 210017, 0},
      {FALSE, 6, 3, 0, 0, 210011, 210012, 210017, 210015},
      {FALSE, 6, 1, 0, 0, 210011, 210012, 210017, 210013},
      {FALSE, 6, 2, 0, 0, 210011, 210012, 210017, 210014},
      {FALSE, 6, 0, 1, 0, 210011, 210012, 210017, 210016},
      {FALSE, 6, 0, 0, 4242, 210011, 210012, 210017, 4242},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lookOn << " " << c.pointTo << " " << c.mode << " " << c.drawn);
    for (int k = 0; k < ControlRecord::kSlots; ++k) control->SetEventCommand(k, 0);
    control->SetEventCommand(8, c.before8);
    table.host.lookOn = c.lookOn;
    game.Clock()[4] = c.pointTo;
    game.Clock()[10] = c.mode;
    game.Hand(3, 0).nUsed = c.drawn;
    game.BindTileControl(b);
    EXPECT_EQ(control->userBlock, b);
    EXPECT_EQ(slot(2), c.enter);
    EXPECT_EQ(slot(3), c.leave);
    EXPECT_EQ(slot(6), c.rightPress);
    EXPECT_EQ(slot(7), c.rightPress ? 210019 : 0);
    EXPECT_EQ(slot(11), c.rightPress ? 210018 : 0);
    EXPECT_EQ(slot(8), c.click);
  }
  game.BindTileControl(nullptr);
  EXPECT_TRUE(table.Logged("麻将牌控件设置错误，一个为空的麻将结构!"));
  TileEntityBinding bare{};
  game.BindTileControl(&bare);
  EXPECT_TRUE(table.Logged("麻将牌控件设置错误，麻将控件未绑定!"));
}

TEST_F(TilePoolTest, ChangingTheOperationModeRebindsTheControls) {
  table.host.lookOn = FALSE;
  const int entry = ShowOwnTile(1, 3);
  ControlRecord* control = game.GetTileControl(game.GetBinding(entry)->control);
  game.PointClockAt(3);
  game.SetOperationMode(3);
  ASSERT_NE(control->GetEventSlot(8), nullptr);
  EXPECT_EQ(control->GetEventSlot(8)->command, 210015);
  game.SetOperationMode(2);
  EXPECT_EQ(control->GetEventSlot(8)->command, 210014);
}

TEST_F(TilePoolTest, TileCommandsWithoutABlockOrAnEntityDoNothing) {
  EXPECT_EQ(game.OnCommand(210016, nullptr, 0), 1);
  void* block = EngineObject::NewArgBlock(9999);  // names no control
  EXPECT_EQ(game.OnCommand(210016, block, 0), 1);
  ResourceManager::Instance().FreeMemRes(block);
  ControlRecord* lone = table.game.Engine().CreateControlRecord();  // a control without an entity
  block = EngineObject::NewArgBlock(static_cast<int>(lone->id));
  EXPECT_EQ(game.OnCommand(210016, block, 0), 1);
  ResourceManager::Instance().FreeMemRes(block);
  EXPECT_TRUE(game.calls.empty());
}

TEST_F(TilePoolTest, ClickDiscardsUnlessDimmedAndLookersOnNeverAct) {
  const int entry = ShowOwnTile(4, 3);
  ControlRecord* control = game.GetTileControl(game.GetBinding(entry)->control);
  void* block = EngineObject::NewArgBlock(static_cast<int>(control->id));
  game.SetAutoPlayState(3);
  game.OnCommand(210016, block, 0);
  EXPECT_EQ(game.calls, (Calls{"OwnDiscard 4"}));
  EXPECT_EQ(game.GetAutoPlayState(), 0);
  game.calls.clear();
  table.host.lookOn = TRUE;
  for (UINT command : {210014u, 210015u, 210016u, 210017u, 210018u, 210019u})
    game.OnCommand(command, block, 0);
  EXPECT_TRUE(game.calls.empty());
  table.host.lookOn = FALSE;
  game.Hand(3, 4).nDimmed = 1;
  game.OnCommand(210016, block, 0);
  EXPECT_TRUE(game.calls.empty());
  ResourceManager::Instance().FreeMemRes(block);
}

TEST_F(TilePoolTest, ARightDragFollowsTheMouseWithAVerticalGripAndDropsOutside) {
  const int entry = ShowOwnTile(2, 3);
  TileEntityBinding* b = game.GetBinding(entry);
  ControlRecord* control = game.GetTileControl(b->control);
  void* block = EngineObject::NewArgBlock(static_cast<int>(control->id));
  const RECT area = game.ownHandArea;
  table.MoveMouse(area.left + 80, area.top + 30);
  game.OnCommand(210017, block, 0);
  EXPECT_EQ(game.DragBlock()[5], 1);
  EXPECT_EQ(game.DragBlock()[2], 2);
  EXPECT_EQ(game.DragBlock()[7], 30 - 10);  // mouse y - area top - nY
  EXPECT_EQ(b->entity->GetZ(), 2900);
  table.MoveMouse(area.left + 300, area.top + 40);
  game.OnCommand(210018, block, 0);
  EXPECT_EQ(b->entity->GetX(), area.left + 300);
  // Outside the hand area the tile is dropped at once.
  table.MoveMouse(area.left + 300, area.top - 50);
  game.OnCommand(210018, block, 0);
  EXPECT_EQ(game.DragBlock()[5], 0);
  EXPECT_EQ(game.DragBlock()[6], 1);
  EXPECT_EQ(b->entity->GetZ(), 2800 - 2);
  ResourceManager::Instance().FreeMemRes(block);
}

TEST_F(TilePoolTest, PictureHoverRaisesAnOwnTileAndABarButtonShowsItsTooltip) {
  const UINT board = mjtest::RegisterTestPicture("说明板", Board(), table.dir);
  const UINT barPicture = mjtest::RegisterTestPicture("bar-button", BarButton(), table.dir);
  ASSERT_NE(board, 0u);
  game.SetupMouseEvents();
  game.recordBarText = false;
  // The tooltip canvas, as the table's sprites make it: layer 4, the board's size, above the rest.
  Entity* tip = game.CreateTextEntity(4, -100, -100, 120, 40, 0xFF00FF, "");
  ASSERT_NE(tip, nullptr);
  tip->SetZ(5000);
  game.BarText() = tip;

  const int codes[] = {0, 13, 29, 110, 130};
  int entries[5];
  for (int i = 0; i < 5; ++i) entries[i] = ShowOwnTile(i + 1, codes[i]);
  ImageFrameRef frame{};
  EngineObject::GetImageFrame(&frame, barPicture, 0);
  ControlRecord* bar = game.CreateBarControl(920, 710, frame, 3, "排序", 0xFFFFFF);
  ASSERT_NE(bar, nullptr);
  game.SetBarButtonState(bar, 1);
  table.Run(60);

  const RECT area = game.ownHandArea;
  const int secondX = area.left + kTileW + kTileW / 2;
  const int normalTop = area.top + 10;
  // Before the hover: the second tile's top band starts at nY.
  EXPECT_EQ(table.Picture().Pixel(secondX, normalTop + 3), 0xFFF5F0E0u);
  table.MoveMouse(secondX, area.top + 40);
  table.Run(60);
  Entity* second = game.GetBinding(entries[1])->entity;
  EXPECT_EQ(second->GetY(), game.GetOwnTileRaisedY());
  EXPECT_EQ(game.GetOwnTileNormalY() - game.GetOwnTileRaisedY(), 10);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
  EXPECT_EQ(table.host.sounds.back(), std::make_pair(29100, 17));
  // The raised column moved up by 10: its top band now starts at nY - 10; the first tile did not.
  const platform::Surface& raised = table.Picture();
  EXPECT_EQ(raised.Pixel(secondX, normalTop - 10 + 3), 0xFFF5F0E0u);
  EXPECT_EQ(raised.Pixel(area.left + kTileW / 2, normalTop + 3), 0xFFF5F0E0u);
  EXPECT_NE(raised.Pixel(area.left + kTileW / 2, normalTop - 10 + 3), 0xFFF5F0E0u);
  // For people: the raised tile, and the idle bar button at blend 0.8 over the matte 255 (a faint
  // red cast).
  EXPECT_FALSE(table.SaveFrame("mjgame-tile-raised").empty());

  // The bar button shows its picture (blue under the faint red of the matte) on screen.
  const std::uint32_t idle = raised.Pixel(920 - 15, 710 - 15);
  EXPECT_GT(idle & 0xFF, 0x90u) << std::hex << idle;
  EXPECT_LT((idle >> 16) & 0xFF, 0x80u) << std::hex << idle;
  const std::uint32_t under = raised.Pixel(950, 694);  // where the tooltip will lie, off the button

  // Hovering the bar button for its delay shows the tooltip at the mouse.
  table.MoveMouse(920, 710);
  table.Run(900);
  EXPECT_EQ(tip->IsVisible(), 1);
  EXPECT_DOUBLE_EQ(tip->GetBlend(), 0.8);
  // At the mouse, moved back so that its 120 pixels end at the view's right edge.
  EXPECT_EQ(tip->GetLeft(), std::min(920, game.GetScreenWidth() - 120));
  EXPECT_EQ(tip->GetTop(), 710 - 20);
  const std::string path = table.SaveFrame("mjgame-bar-tooltip");
  EXPECT_FALSE(path.empty());
  // On screen: the board at blend 0.8 over what lay there, and the blue text over the board.
  const platform::Surface& shown = table.Picture();
  const std::uint32_t plate = shown.Pixel(950, 694);
  for (int shift : {0, 8, 16}) {
    const int expected =
        static_cast<int>(0.8 * ((0xFFE082u >> shift) & 0xFF) + 0.2 * ((under >> shift) & 0xFF));
    EXPECT_NEAR(static_cast<int>((plate >> shift) & 0xFF), expected, 3) << shift << " " << std::hex << plate;
  }
  int blueOnScreen = 0;
  for (int y = 690; y < 730; ++y)
    for (int x = 945; x < 1024; ++x) {  // right of the blue button
      const std::uint32_t p = shown.Pixel(x, y);
      blueOnScreen += (p & 0xFF) > 0xA0 && ((p >> 16) & 0xFF) < 0x90;
    }
  EXPECT_GT(blueOnScreen, 10);
  // The board is drawn into the tooltip canvas from its top-left corner, the text over it in
  // the COLORREF 0xFF0000 (blue).
  const std::uint32_t* pixels = CanvasEntity::GetPixels(*tip);
  EXPECT_EQ(pixels[4 * 120 + 5], 0xFFFFE082u);
  EXPECT_EQ(pixels[0], 0xFF5D4037u);
  int blue = 0;
  for (int i = 0; i < 120 * 40; ++i) blue += (pixels[i] & 0xFF) > 0xC0 && ((pixels[i] >> 16) & 0xFF) < 0x80;
  EXPECT_GT(blue, 10);
  // Leaving the button hides it.
  table.MoveMouse(500, 300);
  table.Run(200);
  EXPECT_EQ(tip->IsVisible(), 0);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
  // A button at the view's right or bottom edge: the board moves back to lie wholly in the view.
  const int viewW = game.GetScreenWidth(), viewH = game.GetScreenHeight();
  for (const POINT at : {POINT{viewW - 10, 710}, POINT{600, viewH - 5}, POINT{viewW - 1, viewH - 1}}) {
    SCOPED_TRACE(testing::Message() << at.x << "," << at.y);
    table.MoveMouse(at.x, at.y);
    game.OnCommand(CTL_BAR_HOVER, BarHoverArgument(bar->id), 0);
    table.Run(60);
    EXPECT_EQ(tip->IsVisible(), 1);
    EXPECT_GE(tip->GetLeft(), 0);
    EXPECT_LE(tip->GetLeft() + tip->GetWidth(), viewW);
    EXPECT_LE(tip->GetTop() + tip->GetHeight(), viewH);
    EXPECT_EQ(tip->GetLeft(), std::min<int>(at.x, viewW - 120));
  }
}

// The hover command names the button: the table shows the tooltip the button has when the command
// runs (the dialect switch replaces it meanwhile), and nothing for a button gone by then.
TEST_F(TilePoolTest, TheBarHoverShowsTheTooltipTheButtonHasWhenTheCommandRuns) {
  const UINT barPicture = mjtest::RegisterTestPicture("bar-button", BarButton(), table.dir);
  ImageFrameRef frame{};
  EngineObject::GetImageFrame(&frame, barPicture, 0);
  ControlRecord* record =
      game.CreateBarControl(300, 300, frame, 3, "普通  话, a text long enough for the heap", 0);
  ASSERT_NE(record, nullptr);
  auto* bar = dynamic_cast<CMJBarControl*>(record->owner);
  ASSERT_NE(bar, nullptr);
  ControlEvent hover{MEV_HOVER, nullptr};
  EXPECT_EQ(bar->OnEvent(&hover), 1);
  bar->SetTooltip("澄川  话, another text, longer than the first one, that moves the string");
  game.calls.clear();
  game.PumpCallbacks();
  EXPECT_EQ(game.calls,
            Calls{"UpdateBarText 澄川  话, another text, longer than the first one, that moves the string"});

  EXPECT_EQ(bar->OnEvent(&hover), 1);
  ASSERT_EQ(table.game.Engine().DeleteControl(record->id), 1);
  game.calls.clear();
  game.PumpCallbacks();
  EXPECT_TRUE(game.calls.empty());
}

// The view repaints only when the game hands it the redraw flag: set by an invalidation or a
// composed frame, taken once.
TEST_F(TilePoolTest, TheRedrawFlagIsTakenOnce) {
  table.Run();
  game.TakeRedrawFlag();
  EXPECT_EQ(game.TakeRedrawFlag(), 0);
  table.game.Engine().GetScreen()->InvalidateAll();
  EXPECT_EQ(game.TakeRedrawFlag(), 1);
  EXPECT_EQ(game.TakeRedrawFlag(), 0);
}

// A bar button is a caption button showing its picture. Its own events (before the bar state
// maps them to the engine's looks): no enter sound, the press sound 29010, and a click that fires
// its command and keeps the button on the bar.
TEST_F(TilePoolTest, ABarButtonPressesWithItsSoundAndOutlivesItsClick) {
  EngineCore& core = table.game.Engine();
  std::vector<int> engineSounds;
  core.GetSound().SetSystemForTest(SoundObject::System{
      [&](const char* sound, HMODULE, DWORD) {
        engineSounds.push_back(static_cast<int>(reinterpret_cast<std::uintptr_t>(sound)));
        return TRUE;
      },
      [](const char*, UINT) { return TRUE; }, [](const char*, char*, UINT) { return MCIERROR{0}; }});
  const UINT barPicture = mjtest::RegisterTestPicture("bar-button", BarButton(), table.dir);
  ImageFrameRef frame{};
  EngineObject::GetImageFrame(&frame, barPicture, 0);
  ControlRecord* record = game.CreateBarControl(300, 300, frame, 3, "设置", 0x00FFFF);
  ASSERT_NE(record, nullptr);
  auto* bar = dynamic_cast<CMJBarControl*>(record->owner);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetLookKind(), AdvancedButton::LOOK_IMAGE);
  EXPECT_EQ(bar->GetTooltip(), "设置");
  EXPECT_EQ(bar->GetTextColor(), 0x00FFFFu);
  Entity* e = bar->CaptionEntity();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetKind(), static_cast<UINT>(ENTITY_CANVAS));
  EXPECT_EQ(e->GetX(), 300);  // centred at (x, y), the picture's size
  EXPECT_EQ(e->GetWidth(), 40);
  // The picture fills the canvas: its blue corner, its white arrow.
  const std::uint32_t* pixels = CanvasEntity::GetPixels(*e);
  EXPECT_EQ(pixels[2 * 40 + 2], 0xFF1565C0u);
  EXPECT_EQ(pixels[20 * 40 + 15], 0xFFFFFFFFu);
  bar->SetCommand(210021, nullptr, 0);  // the start button's command
  table.Run(60);

  const UINT entityId = e->GetId();
  table.MoveMouse(300, 300);
  EXPECT_TRUE(engineSounds.empty());  // no enter sound
  SendMessage(table.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 300));
  table.Run();
  EXPECT_EQ(engineSounds, (std::vector<int>{CMJBarControl::kPressSound}));
  SendMessage(table.window, WM_LBUTTONUP, 0, MAKELPARAM(300, 300));
  table.Run();
  EXPECT_EQ(core.FindEntity(entityId), e);  // still there
  EXPECT_EQ(core.FindControl(record->id), record);
  EXPECT_EQ(e->IsVisible(), 1);
  EXPECT_NE(std::find(game.calls.begin(), game.calls.end(), "OnStartButton"), game.calls.end());
}

// The bar state on a caption button: disabled, blend 0.3, no matte and its pointer events
// unbound; enabled, blend 0.8, the matte 255 that gives the faint red cast (kept by the button,
// so its next refresh keeps it), the arrow hover and the engine's looks.
TEST_F(TilePoolTest, TheBarStateSetsTheButtonsBlendMatteAndEvents) {
  const UINT barPicture = mjtest::RegisterTestPicture("bar-button", BarButton(), table.dir);
  ImageFrameRef frame{};
  EngineObject::GetImageFrame(&frame, barPicture, 0);
  ControlRecord* record = game.CreateBarControl(300, 300, frame, 3, "音乐", 0);
  ASSERT_NE(record, nullptr);
  auto* bar = dynamic_cast<CMJBarControl*>(record->owner);
  ASSERT_NE(bar, nullptr);
  Entity* e = bar->CaptionEntity();
  const auto slot = [&](int k) {
    const ControlEventSlot* s = record->GetEventSlot(k);
    return s ? static_cast<int>(s->command) : 0;
  };
  game.SetBarButtonState(record, 0);
  EXPECT_DOUBLE_EQ(e->GetBlend(), 0.3);
  EXPECT_EQ(bar->GetMatte(), 0xFF00FFu);
  for (int k : {2, 3, 4, 5, 8}) EXPECT_EQ(slot(k), 0) << k;
  game.SetBarButtonState(record, 1);
  EXPECT_DOUBLE_EQ(e->GetBlend(), 0.8);
  EXPECT_EQ(bar->GetMatte(), 255u);
  EXPECT_EQ(CanvasEntity::Data(*e)->matte, 255u);
  EXPECT_EQ(slot(2), 210034);
  for (int k : {3, 4, 5, 8}) EXPECT_EQ(slot(k), 35 + k) << k;
  bar->Refresh();
  EXPECT_EQ(CanvasEntity::Data(*e)->matte, 255u);
}

// The sliding panel hides when the mouse is over its entity (by the entity inside test, which
// turns the point with the entity) and shows again when the mouse has left it.
TEST_F(TilePoolTest, TheSlidingPanelFollowsTheMouseOverItsEntity) {
  EngineCore& core = table.game.Engine();
  Entity* panel = core.CreateEntity(ENTITY_BASE, "panel", 500, 300, 200, 40, 0.0, 1, 1, 1.0);
  ControlRecord* record = core.CreateControlRecord();
  core.BindControl(record, panel, 0);
  game.SlidingPanel() = record;
  struct Case {
    const char* name;
    double angle;
    POINT mouse;
    std::int32_t hidden;
    Calls calls;
  } cases[] = {
      {"over it, shown: hide", 0.0, {580, 310}, 0, {"HideSlidingPanel"}},
      {"over it, already hidden: nothing", 0.0, {580, 310}, 1, {}},
      {"beside it, hidden: show", 0.0, {500, 360}, 1, {"ShowSlidingPanel"}},
      {"beside it, shown: nothing", 0.0, {500, 360}, 0, {}},
      {"turned upright, the same point is over it", 90.0, {500, 360}, 0, {"HideSlidingPanel"}},
      {"turned upright, the first point is beside it", 90.0, {580, 310}, 1, {"ShowSlidingPanel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel->SetAngle(c.angle);
    table.MoveMouse(c.mouse.x, c.mouse.y);
    game.SlidingPanelHidden() = c.hidden;
    game.calls.clear();
    EXPECT_EQ(game.OnCommand(210048, nullptr, 0), 1);
    EXPECT_EQ(game.OnCommand(210049, nullptr, 0), 1);
    EXPECT_EQ(game.calls, c.calls);
  }
}

}  // namespace
