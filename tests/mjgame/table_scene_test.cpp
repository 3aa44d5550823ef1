// The table scene's pieces on the generated pictures: the mark list packing, the banker mark and
// wind markers, the dice animations and their entities (which own no description), the seat
// marks, the sprites; and a headless table frame drawn by the engine, written as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"
#include "mjgame/table_scene.h"
#include "tests/mjgame/kept_game_data.h"
#include "tests/mjgame/table_harness.h"

namespace {

TEST(CompactAbove, KeepsTheOrderOfValuesAboveTheThresholdAndClearsTheRest) {
  struct Case {
    std::vector<std::int32_t> in, out;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{3, 0, 7, -1, 0, 2, 0, 0, 0, 9}, {3, 7, 2, 9, 0, 0, 0, 0, 0, 0}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> v = c.in;
    CompactAbove(v.data(), static_cast<int>(v.size()), 0);
    EXPECT_EQ(v, c.out);
  }
}

// The table started on the harness's view: the game has loaded the generated pictures.
class TableSceneTest : public testing::Test {
 protected:
  void SetUp() override {
    t.host.gameData = &data;
    t.host.iniPath = t.dir.File("game.ini");
    t.Start();
  }
  CQuboGame& game() { return t.game; }
  KeptGameData data;
  mjtest::TableHarness<> t;
};

TEST_F(TableSceneTest, BankerMarkAndWindMarkers) {
  game().CreateBankerIcon();
  const std::int32_t* banker = game().GetMarkDescriptor(MARK_BANKER);
  ASSERT_NE(banker, nullptr);
  EXPECT_EQ(banker[0], 1);
  EXPECT_STREQ(game().GetMarkLabel(MARK_BANKER), "庄家");
  EXPECT_EQ(
      std::vector<std::int32_t>(banker + 2, banker + 8),
      (std::vector<std::int32_t>{static_cast<std::int32_t>(game().GetImage(TIMG_BUFF)), 0, 0, 30, 30, 0}));
  for (int i = 0; i < 4; ++i) {
    Entity* e = game().GetWindMarker(i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->IsVisible(), 0);
    EXPECT_DOUBLE_EQ(e->GetBlend(), 0.7);
    EXPECT_EQ(e->GetZ(), 30);
    EXPECT_EQ(e->GetLayer(), 2);
    const ImageInfo* info = ImageEntity::Info(e);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->sx, 59 * i);
  }
}

TEST_F(TableSceneTest, WindMarkersStandAtTheSeatsWithEastAtTheBanker) {
  // At 1024 x 738 with a system bar of 40: the hand areas of views 0-3 are {44, 116, 93, 542},
  // {299, 44, 725, 93}, {931, 116, 980, 542} and {128, 607, 896, 694}; a label stands 35 outside
  // the middle of its area's inner edge.
  game().SetSystemBarHeight(40);
  const POINT labels[4] = {{128, 329}, {512, 128}, {896, 329}, {512, 572}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(game().GetSeatLabelPos(v).x, labels[v].x) << v;
    EXPECT_EQ(game().GetSeatLabelPos(v).y, labels[v].y) << v;
  }
  game().CreateBankerIcon();
  // No banker known yet (no chair of the table): the markers stay hidden.
  data.start[11] = -1;
  game().LayoutSeatFrames();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(game().GetWindMarker(i)->IsVisible(), 0) << i;
  struct Case {
    int bankerChair;
    int views[4];  // where 东 南 西 北 stand
  };
  // The own chair is 0: chair c sits at view (c + 3) % 4.
  const Case cases[] = {
      {0, {3, 2, 1, 0}},  // the own seat deals: east above the own hand, south at view 2
      {1, {0, 3, 2, 1}},
      {2, {1, 0, 3, 2}},
      {3, {2, 1, 0, 3}},
  };
  for (const Case& c : cases) {
    data.start[11] = c.bankerChair;
    game().LayoutSeatFrames();
    for (int i = 0; i < 4; ++i) {
      Entity* marker = game().GetWindMarker(i);
      EXPECT_EQ(marker->GetX(), labels[c.views[i]].x) << c.bankerChair << " " << i;
      EXPECT_EQ(marker->GetY(), labels[c.views[i]].y) << c.bankerChair << " " << i;
      EXPECT_EQ(marker->IsVisible(), 1);
    }
  }
}

TEST_F(TableSceneTest, TwelveDiceAnimationsBelongToTheGameNotToTheDiceEntities) {
  game().CreateDiceEntities();
  for (int i = 0; i < 12; ++i) {
    const AnimationDesc* d = game().GetDiceAnimation(i);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->frameCount, 9u);
    EXPECT_EQ(d->frameWidth, 106);
    EXPECT_EQ(d->frameHeight, 99);
    ASSERT_NE(d->frames, nullptr);
    EXPECT_EQ(d->frames[8].picture, game().GetImage(TIMG_DICE1 + i));
    EXPECT_EQ(d->frames[8].sx, 8u * 106);
    EXPECT_EQ(d->frames[8].duration, 60u);
  }
  for (int k = 0; k < 4; ++k) {
    Entity* die = game().GetDiceEntity(k);
    ASSERT_NE(die, nullptr);
    EXPECT_EQ(die->GetZ(), 5000);
    EXPECT_EQ(die->GetWidth(), 106);
    const AnimationState* state = AnimationEntity::State(die);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->head, nullptr);
    EXPECT_EQ(state->flags & ANIM_OWNS_DESCS, 0u);
  }
}

TEST_F(TableSceneTest, MarksAddedToASeatFillItsFirstPlacesInOrder) {
  game().CreateBankerIcon();
  SeatInfoBlock* seat = game().GetSeatInfo(2);
  ASSERT_NE(seat, nullptr);
  std::vector<Entity*> sprites;
  for (Entity*& s : seat->markSprites) {
    s = t.game.Engine().CreateEntity(ENTITY_IMAGE, "", -100, -100, 30, 30, 0.0, 2001, 0, 1.0);
    sprites.push_back(s);
  }
  game().SetSeatMark(2, MARK_BANKER);
  game().SetSeatMark(2, 7);
  game().SetSeatMark(2, 3);
  EXPECT_EQ(std::vector<std::int32_t>(seat->marks, seat->marks + 10),
            (std::vector<std::int32_t>{MARK_BANKER, 7, 3, 0, 0, 0, 0, 0, 0, 0}));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sprites[i]->IsVisible(), i < 3 ? 1 : 0) << i;
  EXPECT_EQ(ImageEntity::Info(sprites[0])->resourceId, game().GetImage(TIMG_BUFF));
  // Seven more fill all ten places, the last one too, in the order they came.
  for (int mark : {4, 5, 6, 8, 9, 10, 11}) game().SetSeatMark(2, mark);
  EXPECT_EQ(std::vector<std::int32_t>(seat->marks, seat->marks + 10),
            (std::vector<std::int32_t>{MARK_BANKER, 7, 3, 4, 5, 6, 8, 9, 10, 11}));

  Entity* marker = sprites[0];
  game().PlaceSeatMarker(1, 100, 200, marker);
  EXPECT_EQ(marker->GetX(), 160);
  EXPECT_EQ(marker->GetY(), 225);
  game().PlaceSeatMarker(0, 100, 200, marker);
  EXPECT_EQ(marker->GetX(), 130);
  EXPECT_EQ(marker->GetWidth(), 30);
}

TEST_F(TableSceneTest, SpritesAndTheInfoCanvas) {
  game().CreateInfoCanvas();
  game().BuildTableSprites();
  RECT panel;
  game().GetInfoPanelRect(&panel);
  EXPECT_EQ(panel.left, 406);
  EXPECT_EQ(panel.top, 279);
  EXPECT_EQ(panel.right, 618);
  EXPECT_EQ(panel.bottom, 399);
  Entity* info = game().GetInfoCanvas();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetZ(), 100);
  EXPECT_EQ(info->GetLayer(), 2) << "under the dice that roll over the panel";
  // It covers the info text rectangle {491, 279, 618, 399} exactly.
  EXPECT_EQ(info->GetLeft(), 491);
  EXPECT_EQ(info->GetTop(), 279);
  EXPECT_EQ(info->GetWidth(), 618 - 491);
  EXPECT_EQ(info->GetHeight(), 120);
  Entity* sign = game().GetAutoPlaySign();
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->GetZ(), 5010);
  EXPECT_EQ(sign->GetX(), 512);
  EXPECT_EQ(sign->GetY(), 339);
  EXPECT_EQ(sign->GetWidth(), 132);
  Entity* tip = game().GetBarText();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->GetLayer(), 4);

  EXPECT_EQ(tip->GetWidth(), 128);
  ASSERT_NE(game().GetSortSparkle(), nullptr);
  EXPECT_EQ(game().GetSortSparkle()->GetZ(), 3000);
  EXPECT_EQ(game().GetSortSparkle()->GetLayer(), 2) << "with the tiles, under the bars";
  for (int i = 0; i < 5; ++i) {
    Entity* p = game().GetSortParticle(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetParent(), game().GetSortSparkle());
  }
}

}  // namespace

namespace {

// A headless table frame: the scene's pieces and a round in play laid out by hand with the
// generated pictures (hands of the four seats, discards, the wall, dice, clock, marks, bars),
// drawn by the engine and written as PNG. Nothing of a key colour may reach the screen.
class TableFrame : public TableSceneTest {
 protected:
  // An image entity showing a frame of the picture in slot, with its top-left at (x, y).
  Entity* Put(int slot, int sx, int w, int h, int x, int y, int z, int layer = 2) {
    return PutId(game().GetImage(slot), sx, w, h, x, y, z, layer);
  }
  Entity* PutId(UINT id, int sx, int w, int h, int x, int y, int z, int layer = 2) {
    EngineCore& engine = game().Engine();
    Entity* e = engine.CreateEntity(ENTITY_IMAGE, "", x + w / 2, y + h / 2, w, h, 0.0, z, 1, 1.0);
    ImageEntity::SetImage(e, id, sx, 0, w, h, TABLE_KEY_MAGENTA);
    e->AddToScreen(engine.GetScreen(), layer);
    return e;
  }
};

TEST_F(TableFrame, ARoundInPlayDrawsWithTheGeneratedPictures) {
  game().CreateBankerIcon();
  game().CreateDiceEntities();
  game().CreateInfoCanvas();
  game().BuildTableSprites();
  const int kinds[14] = {2, 3, 4, 10, 11, 12, 20, 20, 20, 27, 31, 32, 33, 15};
  // Own hand (view 3): 13 standing tiles and the drawn tile apart.
  for (int i = 0; i < 13; ++i) Put(TIMG_LARGE, kinds[i] * 54, 54, 77, 128 + 12 + i * 54, 619, 2800 - i);
  Put(TIMG_LARGE, kinds[13] * 54, 54, 77, 128 + 714, 619, 2800);
  // The other seats' hidden hands.
  for (int i = 0; i < 13; ++i) {
    Put(TIMG_SIDE1, 0, 26, 37, 299 + 10 + 26 * i, 53, 2400 + i);
    Put(TIMG_SIDE0, 0, 19, 49, 42, 116 + 426 - 12 - (i + 1) * 26 - 23, 2400 - i);
    Put(TIMG_SIDE2, 0, 19, 49, 933 + 30, 116 + 26 * i + 12, 2400 + i);
  }
  // The wall around the info panel, 17 stacks a side, some drawn away.
  const RECT panel{406, 279, 618, 399};
  for (int j = 0; j < 17; ++j) {
    if (j >= 3) {
      Put(TIMG_WALL_BACK0, 0, 22, 23, panel.left - 22, panel.top - 20 + 241 - 13 * (j + 1) - 20 + 9,
          1200 - j);
      Put(TIMG_WALL_BACK0, 0, 22, 23, panel.left - 22, panel.top - 20 + 241 - 13 * (j + 1) - 20, 1400 - j);
    }
    Put(TIMG_WALL_BACK1, 0, 17, 26, panel.right - 289 + 17 * j, panel.top - 36 + 10, 1000);
    Put(TIMG_WALL_BACK1, 0, 17, 26, panel.right - 289 + 17 * j, panel.top - 36, 1200);
    Put(TIMG_WALL_BACK0, 0, 22, 23, panel.right, panel.bottom - 221 + 13 * j + 10, 1200 + j);
    Put(TIMG_WALL_BACK0, 0, 22, 23, panel.right, panel.bottom - 221 + 13 * j, 1400 + j);
    Put(TIMG_WALL_BACK1, 0, 17, 26, panel.left + 289 - 17 * (j + 1), panel.bottom + 10, 1400);
    if (j == 9)
      Put(TIMG_WALL_FACE1, 31 * 17, 17, 26, panel.left + 289 - 17 * (j + 1), panel.bottom, 1600);
    else
      Put(TIMG_WALL_BACK1, 0, 17, 26, panel.left + 289 - 17 * (j + 1), panel.bottom, 1600);
  }
  // Discards of every seat in its direction.
  const int discards[8] = {0, 22, 13, 30, 8, 19, 28, 40};
  for (int r = 0; r < 8; ++r) {
    Put(TIMG_MIDDLE1, discards[r] * 26, 26, 36, 416 + 26 * r, 445, 100 + r);
    Put(TIMG_MIDDLE3, discards[7 - r] * 26, 26, 36, 608 - 26 * (r + 1), 172 + 25, 100 - r);
    Put(TIMG_MIDDLE2, discards[r] * 33, 33, 32, 308 + 33, 289 + 21 * r, 100 + r);
    Put(TIMG_MIDDLE0, discards[7 - r] * 33, 33, 32, 650, 289 + 21 * (7 - r), 100 - r);
  }
  // The out-tile of the left seat, enlarged.
  Put(TIMG_LARGE, 22 * 54, 54, 77, 42 + 49 + 24, 116 + (426 - 77) / 2, 3000);
  // The clock at the panel's left, pointing at the own seat, 15 seconds left.
  Put(TIMG_CLOCK, 0, 65, 65, panel.left + 11, panel.top + 28, 5000);
  Put(TIMG_CLOCK_HAND, 6 * 56, 56, 56, panel.left + 11 + 5, panel.top + 28 + 5, 5001);
  PutId(game().GetImage(TIMG_DIGITS), 1 * 8, 8, 17, panel.left + 11 + 32 - 8, panel.top + 28 + 24, 5002);
  PutId(game().GetImage(TIMG_DIGITS), 5 * 8, 8, 17, panel.left + 11 + 32, panel.top + 28 + 24, 5002);
  // Dice at rest beside the table's centre, the winds at the seats, the banker mark.
  Put(TIMG_DICE1 + 4, 8 * 106, 106, 99, 640, 500, 5000);
  Put(TIMG_DICE1 + 8, 8 * 106, 106, 99, 720, 500, 5000);
  data.start[11] = 0;  // the own chair deals: east stands at the own seat
  game().LayoutSeatFrames();
  Put(TIMG_BUFF, 0, 30, 30, 512 + 40, 609 - 50, 2001);
  // The treasure caption with the wild tile, the logo, the bars and the ready sign.
  PutId(ResourceManager::Instance().FindImageId("宝牌"), 0, 97, 83, 0, 0, 10, 4);
  Put(TIMG_LARGE, 31 * 54, 54, 77, 37, 3, 11, 4);
  PutId(ResourceManager::Instance().FindImageId("LOGO2"), 0, 149, 132, 512 + 28 - 74, 369 - 30 - 66, 5, 2);
  const int barX = 1024 - 4 - (10 + 6 * 36 + 10);
  Put(TIMG_SYS_BAR_LEFT, 0, 10, 38, barX, 738 - 42, 1, 4);
  for (int k = 0; k < 6; ++k) Put(TIMG_SYS_BAR_MAIN, 0, 36, 38, barX + 10 + 36 * k, 738 - 42, 1, 4);
  Put(TIMG_SYS_BAR_RIGHT, 0, 10, 38, barX + 10 + 6 * 36, 738 - 42, 1, 4);
  for (int k = 0; k < 4; ++k) Put(TIMG_BUFF, (2 + k) * 30, 30, 30, barX + 10 + 36 * k + 3, 738 - 38, 2, 4);
  const int opX = 1024 - (12 + 5 * 48 + 12) - 426 / 2;
  Put(TIMG_OP_BAR_LEFT, 0, 12, 48, opX, 609 - 58, 1, 4);
  for (int k = 0; k < 5; ++k) Put(TIMG_OP_BAR_MAIN, 0, 48, 48, opX + 12 + 48 * k, 609 - 58, 1, 4);
  Put(TIMG_OP_BAR_RIGHT, 0, 12, 48, opX + 12 + 5 * 48, 609 - 58, 1, 4);
  const int order[5] = {4, 3, 1, 0, 2};  // pass, win, kong, pung, chow
  for (int k = 0; k < 5; ++k) {
    Entity* b = Put(TIMG_OP_BUTTONS, order[k] * 40, 40, 40, opX + 12 + 48 * k + 4, 609 - 54, 2, 4);
    if (k != 3) b->SetBlend(0.3);  // only pung is offered
  }

  const std::string path = t.SaveFrame("table_frame");
  ASSERT_FALSE(path.empty());
  std::printf("table frame written to %s\n", path.c_str());
  const platform::Surface& picture = t.Picture();
  int keyPixels = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const std::uint32_t c = picture.Pixel(x, y) & 0xFFFFFF;
      keyPixels += c == 0xFF00FF || c == 0x0000FF || c == 0x00FF00;
    }
  EXPECT_EQ(keyPixels, 0);
}

// The automatic-play sign carries its picture (a blank canvas would show nothing when automatic
// play starts); a mark index outside the descriptor table shows no mark.
TEST_F(TableSceneTest, TheAutoPlaySignCarriesItsPictureAndABadMarkShowsNothing) {
  game().BuildTableSprites();
  Entity* sign = game().GetAutoPlaySign();
  ASSERT_NE(sign, nullptr);
  const std::uint32_t* p = CanvasEntity::GetPixels(*sign);
  ASSERT_NE(p, nullptr);
  const int area = sign->GetWidth() * sign->GetHeight();
  EXPECT_GT(std::count_if(p, p + area, [](std::uint32_t px) { return (px >> 24) != 0; }), area / 8);

  game().CreateBankerIcon();
  SeatInfoBlock* seat = game().GetSeatInfo(2);
  for (Entity*& s : seat->markSprites)
    s = t.game.Engine().CreateEntity(ENTITY_IMAGE, "", -100, -100, 30, 30, 0.0, 2001, 0, 1.0);
  for (int bad : {MARK_DESCRIPTORS, MARK_DESCRIPTORS + 7}) {
    game().SetSeatMark(2, bad);
    EXPECT_EQ(seat->markSprites[0]->IsVisible(), 0) << bad;
    seat->marks[0] = 0;
  }
}

}  // namespace
