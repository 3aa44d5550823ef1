// The game object's services on a 320 x 120 screen: the message box of each kind (its fades,
// buttons fired by injected clicks, the text limit), default looks, the rotated inside test,
// show and move with the hover kept right, planes, and the information boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/controls/advanced_button.h"
#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "engine/scene/canvas_entity.h"
#include "tests/engine/controls/controls_test_support.h"
#include "tests/engine/resources/fake_effects_library.h"

namespace {

using controlstest::ControlsTest;
using enginetest::RecordingObject;

constexpr UINT kOk = 701, kCancel = 702;

class GameServicesTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    game.drawBoxes = true;
    EngineCore& core = game.Engine();
    target = new RecordingObject;
    core.RegisterObject(target);
    target->SetCore(&core);
    ControlRecord* record = core.CreateControlRecord();
    record->owner = target;
    target->SetRecord(record);
  }
  // The buttons linked to the box, as entities.
  std::vector<Entity*> Buttons(UINT boxId) {
    std::vector<Entity*> out;
    Entity* box = game.Engine().FindEntity(boxId);
    for (UINT i = 0; box && i < box->GetLinkCount(); ++i)
      if (Entity* child = game.Engine().FindEntity(box->GetLink(i)->childId)) out.push_back(child);
    return out;
  }
  void Click(const Entity* e) {
    const int x = e->GetX(), y = e->GetY();
    input->OnMouseMove(x, y, 0);
    input->OnLButtonDown(x, y, 0);
    input->OnLButtonUp(x, y, 0);
  }
  UINT LastBox() const { return game.boxes.back().boxEntity; }

  RecordingObject* target = nullptr;
};

// OK, OK and Cancel: centred, faded in and kept; a click fires the button's command at the
// target and deletes the whole box.
TEST_F(GameServicesTest, MessageBoxesWithButtons) {
  EngineCore& core = game.Engine();
  struct Case {
    const char* name;
    int kind;
    std::vector<std::string> captions;
    int clicked;  // which button is clicked
    UINT fired;
  } cases[] = {
      {"OK", EngineMessageBox::kOk, {"确定"}, 0, kOk},
      {"OK and Cancel: OK", EngineMessageBox::kOk | EngineMessageBox::kOkCancel, {"确定", "取消"}, 0, kOk},
      {"OK and Cancel: Cancel",
       EngineMessageBox::kOk | EngineMessageBox::kOkCancel,
       {"确定", "取消"},
       1,
       kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    target->events.clear();
    EXPECT_EQ(game.ShowMessageBox("要离开吗?", c.kind, 2000, -1000, -1000, 100, 80, kOk, kCancel,
                                  target->GetControlId()),
              ENGINE_OK);
    const UINT boxId = LastBox();
    Entity* box = core.FindEntity(boxId);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetX(), 160);
    EXPECT_EQ(box->GetY(), 60);
    EXPECT_GE(box->GetZ(), 10000);
    EXPECT_LT(box->GetZ(), 20000);
    const std::vector<Entity*> buttons = Buttons(boxId);
    ASSERT_EQ(buttons.size(), c.captions.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      auto* button = static_cast<AdvancedButton*>(core.FindControl(buttons[i]->GetBoundControl())->owner);
      EXPECT_EQ(button->GetCaption(), c.captions[i]);
      EXPECT_EQ(buttons[i]->GetZ(), box->GetZ() + 1);
      EXPECT_EQ(buttons[i]->GetY(), box->GetBottom() - RichText::Shared().Format().size);
    }
    // Faded in and kept: the fade-out waits suspended.
    RunApplies(15);
    ASSERT_NE(core.FindEntity(boxId), nullptr);
    EXPECT_DOUBLE_EQ(core.FindEntity(boxId)->GetBlend(), 1.0);
    const std::vector<Entity*> again = Buttons(boxId);
    Click(again[c.clicked]);
    EXPECT_EQ(target->events, (std::vector<UINT>{c.fired}));
    EXPECT_EQ(core.FindEntity(boxId), nullptr);
    EXPECT_TRUE(Buttons(boxId).empty());
    input->OnMouseLeave();
    RunApplies(2);
  }
  EXPECT_EQ(core.GetApplyCount(), 0);
}

// A passing notice has no buttons: it fades in, then out, and is deleted.
TEST_F(GameServicesTest, ANoticeFadesInAndOutAndGoes) {
  EngineCore& core = game.Engine();
  const int fadeOut = game.ShowMessageBox("好", 0, 500, 100, 50, 100, 80, 0, 0, 0);
  EXPECT_NE(fadeOut, 0);
  EXPECT_NE(fadeOut, ENGINE_OK);
  const UINT boxId = LastBox();
  EXPECT_TRUE(Buttons(boxId).empty());
  EXPECT_EQ(core.FindEntity(boxId)->GetX(), 100);
  RunApplies(10);  // 0.05 up to 1.0 in steps of 0.1
  ASSERT_NE(core.FindEntity(boxId), nullptr);
  EXPECT_DOUBLE_EQ(core.FindEntity(boxId)->GetBlend(), 1.0);
  RunApplies(14);
  EXPECT_EQ(core.FindEntity(boxId), nullptr);
}

// The fade-out step from the duration, as the fade stores it (hundredths, truncated).
TEST_F(GameServicesTest, FadeOutStepsFromDurations) {
  struct Case {
    int duration;
    int hundredths;
  } cases[] = {{500, -10}, {999, -10}, {1000, -10}, {4000, -2}, {10000, -1}, {20000, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    const UINT id = static_cast<UINT>(game.ShowMessageBox("x", 0, c.duration, 100, 50, 40, 30, 0, 0, 0));
    game.Engine().RunApplies();
    const Apply* out = game.Engine().FindApply(id);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->params.w[7], c.hundredths);
    game.Engine().DeleteEntity(LastBox());
    RunApplies(1);
  }
}

// The text keeps at most 1024 bytes, ending on a whole character; nothing past it is read.
TEST_F(GameServicesTest, MessageBoxTextLimit) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t kept;
  } cases[] = {
      {"1023 bytes", std::string(1023, 'a'), 1023},
      {"exactly 1024", std::string(1024, 'a'), 1024},
      {"longer", std::string(3000, 'a'), 1024},
      // 342 characters of 3 bytes end at 1026: the 342nd does not fit.
      {"a character across the limit",
       [] {
         std::string s;
         for (int i = 0; i < 400; ++i) s += "中";
         return s;
       }(),
       1023},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.ShowMessageBox(c.text.c_str(), 0, 500, 100, 50, 40, 30, 0, 0, 0);
    EXPECT_EQ(game.boxes.back().text, c.text.substr(0, c.kept));
    game.Engine().DeleteEntity(LastBox());
  }
}

TEST_F(GameServicesTest, DefaultLookOnAndOff) {
  EngineCore& core = game.Engine();
  Entity* e = core.CreateEntity(ENTITY_BASE, "e", 50, 50, 20, 20, 0.0, 1, 1, 1.3);
  e->AddToScreen(core.GetScreen(), 2);
  ControlRecord* record = core.RequestControl(e->GetId(), CONTROL_MODE_DEFAULT);
  game.SetDefaultLook(record, 0);
  EXPECT_DOUBLE_EQ(e->GetBlend(), 0.8);
  EXPECT_EQ(record->GetEventSlot(MEV_CLICK), nullptr);
  game.SetDefaultLook(record, 1);
  EXPECT_DOUBLE_EQ(e->GetBlend(), 1.0);
  const int expected[][2] = {{MEV_CLICK, 43}, {MEV_PRESS, 39}, {MEV_RELEASE, 40}};
  for (const auto& [k, command] : expected) {
    ASSERT_NE(record->GetEventSlot(k), nullptr) << k;
    EXPECT_EQ(record->GetEventSlot(k)->command, command);
    EXPECT_EQ(record->GetEventSlot(k)->target, 0u);
  }
  game.SetDefaultLook(record, 0);
  EXPECT_EQ(record->GetEventSlot(MEV_PRESS), nullptr);
}

// A 40 x 20 entity at (100, 50): strict edges, and points turned back by its angle first.
TEST_F(GameServicesTest, InsideTestWithRotation) {
  EngineCore& core = game.Engine();
  Entity* e = core.CreateEntity(ENTITY_BASE, "e", 100, 50, 40, 20, 0.0, 1, 1, 1.0);
  struct Case {
    double angle;
    int x, y;
    bool inside;
  } cases[] = {
      {0, 100, 50, true},  {0, 119, 50, true},   {0, 120, 50, false},  {0, 81, 50, true},
      {0, 80, 50, false},  {0, 100, 59, true},   {0, 100, 60, false},  {0, 100, 69, false},
      {90, 100, 69, true}, {90, 100, 71, false}, {90, 119, 50, false}, {90, 109, 50, true},
      {45, 112, 38, true}, {45, 112, 62, false}, {180, 119, 50, true}, {-90, 100, 31, true},
  };
  for (const Case& c : cases) {
    e->SetAngle(c.angle);
    EXPECT_EQ(PointInsideEntity(*e, c.x, c.y), c.inside) << c.angle << " " << c.x << "," << c.y;
  }
  input->OnMouseMove(100, 69, 0);
  e->SetAngle(90);
  EXPECT_EQ(game.IsMouseOverEntity(e), 1);
  e->SetAngle(0);
  EXPECT_EQ(game.IsMouseOverEntity(e), 0);
}

// Hiding the hovered entity re-tests the pointer at once; hiding another does not. Moving an
// entity from under the pointer re-tests too.
TEST_F(GameServicesTest, ShowAndMoveKeepTheHoverRight) {
  EngineCore& core = game.Engine();
  const auto make = [&](int x) {
    Entity* e = core.CreateEntity(ENTITY_BASE, "e", x, 50, 40, 40, 0.0, 1, 1, 1.0);
    e->AddToScreen(core.GetScreen(), 2);
    ControlRecord* r = core.RequestControl(e->GetId(), CONTROL_MODE_DEFAULT);
    r->SetEventCommand(MEV_ENTER, 500);
    return e;
  };
  Entity* a = make(50);
  Entity* b = make(150);
  const auto hovered = [&] { return static_cast<UINT>(input->GetState()[MouseInput::kHovered]); };
  input->OnMouseMove(50, 50, 0);
  EXPECT_EQ(hovered(), a->GetId());
  game.ShowEntity(b, 0);
  EXPECT_EQ(hovered(), a->GetId());
  game.ShowEntity(a, 0);
  EXPECT_EQ(hovered(), 0u);
  game.ShowEntity(a, 1);
  EXPECT_EQ(hovered(), a->GetId());
  EXPECT_EQ(game.MoveEntity(a, 52, 50), 1);  // still under the pointer
  EXPECT_EQ(game.MoveEntity(a, 250, 50), 0);
  EXPECT_EQ(hovered(), 0u);
  // Brought under the still pointer: no re-test (only leaving the pointer re-tests), so it is not
  // the hovered one until the pointer moves.
  game.ShowEntity(b, 1);
  EXPECT_EQ(game.MoveEntity(b, 50, 50), 0);
  input->OnMouseMove(51, 50, 0);
  EXPECT_EQ(hovered(), b->GetId());
  game.SetLogFlag(1);
  game.ShowEntity(nullptr, 1);
  EXPECT_EQ(game.MoveEntity(nullptr, 1, 1), 0);
  game.SetMouseEventCommand(30, 1, 0);
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"物体隐藏错误，一个不存在的物体", "物体移动错误，一个不存在的物体",
                                      "鼠标控件设置错误，不合理的状态值"}));
}

TEST_F(GameServicesTest, Planes) {
  EngineCore& core = game.Engine();
  Entity* plane = core.CreateEntity(ENTITY_CANVAS, "plane", 160, 60, 80, 40, 0.0, 1, 1, 1.0);
  ASSERT_TRUE(CanvasEntity::Setup(*plane, 80, 40, 0x000000));
  const UINT bar = BarPicture();
  const auto pixel = [&](int x, int y) { return CanvasEntity::Data(*plane)->pixels[y * 80 + x] & 0xFFFFFF; };
  // Far outside: nothing drawn, still a success.
  EXPECT_EQ(
      game.DrawPlaneImage(plane->GetId(), 500, 20, 40, 30, bar, 26, 0, 40, 30, 0, 0.0, 1.0, 0xFF00FF, 0),
      ENGINE_OK);
  EXPECT_EQ(
      game.DrawPlaneImage(plane->GetId(), -40, -40, 40, 30, bar, 26, 0, 40, 30, 0, 30.0, 1.0, 0xFF00FF, 0),
      ENGINE_OK);
  for (std::uint32_t p : CanvasEntity::Data(*plane)->pixels) ASSERT_EQ(p & 0xFFFFFF, 0u);
  // A tile at the top-left corner, then text.
  EXPECT_EQ(game.DrawPlaneImageAt(plane->GetId(), 0, 0, 40, 30, bar, 26, 0, 40, 30, 0, 0.0, 1.0, 0xFF00FF, 0),
            ENGINE_OK);
  EXPECT_EQ(pixel(10, 10), controlstest::kTileColour);
  EXPECT_EQ(pixel(60, 10), 0u);
  RichText::Shared().SetColor(0xFFFFFF);
  EXPECT_EQ(game.WritePlaneText(plane->GetId(), 42, 5, "字", nullptr), ENGINE_OK);
  int white = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 42; x < 80; ++x) white += pixel(x, y) != 0;
  EXPECT_GT(white, 10);
  // Unknown ids.
  EXPECT_EQ(game.WritePlaneText(9999, 0, 0, "x", nullptr), 0);
  EXPECT_EQ(game.DrawPlaneImage(9999, 0, 0, 1, 1, bar, 0, 0, 1, 1, 0, 0.0, 1.0, 0, 0), 0);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"写平面错误,目标不存在!", "画平面错误,目标不存在!"}));
}

// The statistics box counts the sounds the effects library holds.
TEST_F(GameServicesTest, StatisticsCountTheLoadedSounds) {
  m_dir.Write("bass.dll", "");
  fakebass::Register(fakebass::Kind::kNewer);
  AudioLibrary& audio = ResourceManager::Instance().Audio();
  ASSERT_NE(audio.LoadAudioDll(), nullptr);
  EXPECT_NE(audio.LoadSample("hu.wav"), 0u);
  EXPECT_NE(audio.LoadSample("gang.wav"), 0u);
  game.ShowSystemInfo();
  audio.UnloadAudioDll();
  platform::UnregisterModule("bass.dll");
  ASSERT_EQ(game.boxes.size(), 1u);
  EXPECT_NE(game.boxes[0].text.find(" 音效：<color=255>2<color=16777215;break>"), std::string::npos)
      << game.boxes[0].text;
}

TEST_F(GameServicesTest, InformationBoxes) {
  game.ShowSystemInfo();
  ASSERT_EQ(game.boxes.size(), 1u);
  EXPECT_EQ(game.boxes[0].kind, 0);
  EXPECT_EQ(game.boxes[0].text.rfind("<rightmargin=20;leftmargin=20> 实体：<color=255>", 0), 0u);
  EXPECT_NE(game.boxes[0].text.find(" 运行脚本：<color=255>0<color=16777215;break>"), std::string::npos);
  game.ShowGameSet();
  ASSERT_EQ(game.boxes.size(), 2u);
  EXPECT_EQ(game.boxes[1].kind, 1);
  EXPECT_EQ(game.boxes[1].text.rfind(
                "屏幕逻辑宽度:/c(255)320/c(16777215)/n 屏幕逻辑高度:/c(255)120/c(16777215)/n\t", 0),
            0u);
  EXPECT_EQ(Buttons(game.boxes[1].boxEntity).size(), 1u);
}

TEST_F(GameServicesTest, AMessageBoxAsPixels) {
  game.ShowMessageBox("牌局结束，是否继续？", EngineMessageBox::kOk | EngineMessageBox::kOkCancel, 2000,
                      -1000, -1000, 100, 80, kOk, kCancel, 0);
  RunApplies(15);
  const platform::Surface& shot = Render("message_box.png");
  Entity* box = game.Engine().FindEntity(LastBox());
  ASSERT_NE(box, nullptr);
  const int canvasHeight = CanvasEntity::Data(*box)->height;
  EXPECT_TRUE(controlstest::Near(shot.Pixel(box->GetLeft() + 2, box->GetTop() + canvasHeight - 4), 0x69C03F,
                                 2));                                   // the box's green below the text
  EXPECT_EQ(shot.Pixel(box->GetLeft(), box->GetTop()) & 0xFFFFFF, 0u);  // its border
  for (Entity* b : Buttons(LastBox()))  // white, give or take the blend's rounding
    EXPECT_TRUE(controlstest::Near(shot.Pixel(b->GetLeft() + 2, b->GetTop() + 2), 0xFFFFFF, 2));
  // The white text keeps its margin from the box's edges: half a line at the left and at least
  // that at the right (the fit ends at the last glyph's advance), off the top border.
  const int line = RichText::Shared().Format().size;
  const int textBottom = Buttons(LastBox()).front()->GetTop();
  int left = box->GetRight(), right = box->GetLeft(), top = textBottom;
  for (int y = box->GetTop(); y < textBottom; ++y)
    for (int x = box->GetLeft(); x < box->GetRight(); ++x)
      if ((shot.Pixel(x, y) & 0xFF) > 0x90) {  // blue: the text's white, not the box's green
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
      }
  ASSERT_LT(left, right) << "no text drawn";
  EXPECT_GE(left - box->GetLeft(), line / 2);
  EXPECT_GE(box->GetRight() - 1 - right, line / 2 - 2);
  EXPECT_GE(top - box->GetTop(), 2);
}

}  // namespace
