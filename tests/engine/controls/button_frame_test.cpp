// The button frame on a 320 x 120 screen: its layout arithmetic, button slots with their
// re-lookup, SetCount, fading with the pointer, enabling and reset; and a picture of a bar.
#include "engine/controls/button_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/controls/advanced_button.h"
#include "engine/controls/game_controls.h"
#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "engine/scene/picture_entity.h"
#include "tests/engine/controls/controls_test_support.h"

namespace {

using controlstest::ControlsTest;
using controlstest::kEndColour;
using controlstest::kTileColour;

class ButtonFrameTest : public ControlsTest {
 protected:
  // Ends of 12 and 14, tiles of 40, all 30 high, from the bar picture.
  void SetUp() override {
    ControlsTest::SetUp();
    const UINT bar = BarPicture();
    const int d[BUTTONFRAME::kDescriptionWords] = {
        static_cast<int>(bar), 0,  0, 12, 30, 0,  // left end
        static_cast<int>(bar), 12, 0, 14, 30, 0,  // right end
        static_cast<int>(bar), 26, 0, 40, 30, 0,  // tile
    };
    std::copy(std::begin(d), std::end(d), description);
  }
  BUTTONFRAME* Frame(int count) {
    BUTTONFRAME* frame = game.CreateButtonFrame(count, description);
    frame->MoveTo(160, 60);
    return frame;
  }
  // A 30 x 20 caption button, not in any frame yet.
  AdvancedButton* Button(UINT command = 800) {
    AdvancedButton* b = game.CreateAdvancedButton(command, 0, 0, 0, 30, 20, 1);
    b->SetFillColor(0x40C0FF, 0);
    return b;
  }
  int X(UINT entityId) { return game.Engine().FindEntity(entityId)->GetX(); }

  int description[BUTTONFRAME::kDescriptionWords] = {};
};

// Four tiles of 40 with ends of 12 and 14: 186 wide; the left end spans x - 93 .. x - 81, so the
// first tile's centre is at -61 and the right end's at +86.
TEST_F(ButtonFrameTest, LayoutArithmetic) {
  BUTTONFRAME* frame = Frame(4);
  EXPECT_EQ(frame->GetWidth(), 186);
  EXPECT_EQ(frame->GetHeight(), 30);
  ASSERT_EQ(frame->GetPartCount(), 6);
  EXPECT_EQ(X(frame->PartEntity(0)), 160 - 87);
  EXPECT_EQ(X(frame->PartEntity(1)), 160 + 86);
  const int offsets[] = {-61, -21, 19, 59};
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(frame->Slot(t).x, offsets[t]) << t;
    EXPECT_EQ(X(frame->PartEntity(t + 2)), 160 + offsets[t]) << t;
  }
  // Buttons sit on their tiles and follow the frame.
  AdvancedButton* b = Button();
  frame->OnButton(2, b->GetRecord());
  EXPECT_EQ(b->CaptionEntity()->GetX(), 160 + 19);
  EXPECT_EQ(b->CaptionEntity()->GetZ(), game.Engine().FindEntity(frame->FrameEntity())->GetZ() + 2);
  frame->MoveBy(10, 5);
  EXPECT_EQ(b->CaptionEntity()->GetX(), 170 + 19);
  EXPECT_EQ(b->CaptionEntity()->GetY(), 65);
}

// Buttons take the z above the parts when they go into their slots and the layer learns it at
// their next redraw; meanwhile the slots placed before them are redrawn. The layer's drawing order
// stays sorted by z through filling, refilling and rebuilding the frame, every button above every
// part.
TEST_F(ButtonFrameTest, ButtonsJoinTheDrawingOrderAboveTheParts) {
  EngineCore& core = game.Engine();
  BUTTONFRAME* frame = Frame(4);
  std::vector<AdvancedButton*> buttons;
  for (int i = 0; i < 4; ++i) buttons.push_back(Button());
  const auto expectSorted = [&](const char* step) {
    SCOPED_TRACE(step);
    const std::vector<UINT> order = core.GetScreen()->GetLayer(BUTTONFRAME::kLayer)->GetDrawOrder();
    std::vector<int> zs;
    for (UINT id : order) zs.push_back(core.FindEntity(id)->GetZ());
    EXPECT_TRUE(std::is_sorted(zs.begin(), zs.end())) << testing::PrintToString(zs);
    const int partZ = core.FindEntity(frame->PartEntity(0))->GetZ();
    const auto firstButton = std::find_if(zs.begin(), zs.end(), [&](int z) { return z > partZ; });
    EXPECT_EQ(std::count(firstButton, zs.end(), partZ), 0);
  };
  for (int i : {3, 0, 2, 1}) frame->OnButton(i, buttons[i]->GetRecord());
  expectSorted("filled out of order");
  frame->OnButton(0, buttons[1]->GetRecord());
  frame->OnButton(1, buttons[0]->GetRecord());
  expectSorted("two buttons swapped");
  frame->SetCount(6, nullptr, 0);
  expectSorted("rebuilt for six");
  for (AdvancedButton* b : buttons)
    EXPECT_GT(b->CaptionEntity()->GetZ(), core.FindEntity(frame->PartEntity(2))->GetZ());
}

TEST_F(ButtonFrameTest, SlotsOutOfRangeAreRefusedWithTheirMessages) {
  BUTTONFRAME* frame = Frame(2);
  AdvancedButton* b = Button();
  EXPECT_EQ(frame->OnButton(-1, b->GetRecord()), nullptr);
  EXPECT_EQ(frame->OnButton(2, b->GetRecord()), nullptr);
  EXPECT_EQ(frame->OffButton(-1), nullptr);
  EXPECT_EQ(frame->GetButton(5), nullptr);
  EXPECT_EQ(frame->SetCount(-2, nullptr, 0), -1);
  EXPECT_EQ(frame->GetCount(), 2);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "BUTTONFRAME::OnButton()错误,一个越界的请求",
                            "BUTTONFRAME::OnButton()错误,一个越界的请求",
                            "BUTTONFRAME::OffButton()错误,一个越界的请求",
                            "BUTTONFRAME::GetButton错误,一个越界的请求",
                            "BUTTONFRAME::SetCount()错误,一个越界的请求",
                        }));
  BUTTONFRAME* early = NewControl<BUTTONFRAME>(game.Engine());
  EXPECT_EQ(early->SetEventCommand(2, 2, 0), 0);
}

TEST_F(ButtonFrameTest, ADeletedButtonLeavesItsSlot) {
  BUTTONFRAME* frame = Frame(3);
  AdvancedButton* b = Button();
  frame->OnButton(1, b->GetRecord());
  const UINT id = b->GetControlId();
  EXPECT_EQ(frame->GetButton(1)->id, id);
  game.Engine().DeleteControl(id);
  EXPECT_EQ(frame->GetButton(1), nullptr);
  EXPECT_EQ(frame->Slot(1).controlId, 0u);
  EXPECT_EQ(frame->PlaceButtons(), 0);
}

TEST_F(ButtonFrameTest, SetCount) {
  EngineCore& core = game.Engine();
  struct Case {
    const char* name;
    int mode;
    bool lastSlotEmpty;
  } cases[] = {
      {"mode 1 deletes the dropped buttons", 1, false},
      {"mode 1 with an empty dropped slot", 1, true},
      {"mode 0 keeps them alive outside the frame", 0, false},
      {"mode 2 keeps them too", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BUTTONFRAME* frame = Frame(5);
    std::vector<UINT> ids;
    for (int i = 0; i < 5; ++i) {
      if (c.lastSlotEmpty && i == 4) {
        ids.push_back(0);
        continue;
      }
      AdvancedButton* b = Button();
      frame->OnButton(i, b->GetRecord());
      ids.push_back(b->GetControlId());
    }
    const std::vector<UINT> parts = {frame->PartEntity(0), frame->PartEntity(6)};
    // Unchanged: nothing rebuilt.
    EXPECT_EQ(frame->SetCount(5, description, c.mode), -1);
    EXPECT_EQ(frame->PartEntity(0), parts[0]);
    // Shrunk to 3.
    const int dropped = c.lastSlotEmpty ? 1 : 2;
    EXPECT_EQ(frame->SetCount(3, nullptr, c.mode), dropped);
    EXPECT_EQ(frame->GetCount(), 3);
    EXPECT_EQ(frame->GetWidth(), 3 * 40 + 26);
    EXPECT_EQ(core.FindEntity(parts[0]), nullptr);  // the old parts are gone
    EXPECT_EQ(core.FindEntity(parts[1]), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame->GetButton(i)->id, ids[i]) << i;
    for (int i = 3; i < 5; ++i) {
      if (!ids[i]) continue;
      ControlRecord* record = core.FindControl(ids[i]);
      EXPECT_EQ(record != nullptr, c.mode != 1) << i;
      if (record) {
        EXPECT_EQ(core.FindEntity(record->entityId)->GetParent(), nullptr);
      }
    }
    // Grown again: the kept buttons stay in their slots, the new slots are empty.
    EXPECT_EQ(frame->SetCount(4, nullptr, c.mode), 0);
    EXPECT_EQ(frame->GetButton(2)->id, ids[2]);
    EXPECT_EQ(frame->GetButton(3), nullptr);
    frame->Destroy();
  }
}

// Odd widths: ends of 13 and 15, tiles of 41, so every half width rounds up. Three tiles make 151;
// the left end spans x - 76 .. x - 64 (centre x - 69), the tiles' centres lie at -42, -1 and +40
// and the right end's at +68. The same count with another description rebuilds the frame.
TEST_F(ButtonFrameTest, OddWidthsRoundTheHalvesUpAndANewDescriptionRebuilds) {
  const UINT bar = BarPicture();
  const int odd[BUTTONFRAME::kDescriptionWords] = {
      static_cast<int>(bar), 0,  0, 13, 30, 0,  // left end
      static_cast<int>(bar), 11, 0, 15, 30, 0,  // right end
      static_cast<int>(bar), 25, 0, 41, 30, 0,  // tile
  };
  BUTTONFRAME* frame = Frame(3);
  const UINT oldLeft = frame->PartEntity(0);
  EXPECT_EQ(frame->SetCount(3, odd, 0), 0);
  EXPECT_EQ(game.Engine().FindEntity(oldLeft), nullptr);
  EXPECT_EQ(frame->GetWidth(), 151);
  EXPECT_EQ(X(frame->PartEntity(0)), 160 - 69);
  EXPECT_EQ(X(frame->PartEntity(1)), 160 + 68);
  const int offsets[] = {-42, -1, 40};
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ(frame->Slot(t).x, offsets[t]) << t;
    EXPECT_EQ(X(frame->PartEntity(t + 2)), 160 + offsets[t]) << t;
  }
}

// A button put into its slot a second time is linked once: taken out, it no longer follows the
// frame.
TEST_F(ButtonFrameTest, TheSameButtonAgainChangesNothing) {
  BUTTONFRAME* frame = Frame(2);
  AdvancedButton* b = Button();
  frame->OnButton(0, b->GetRecord());
  EXPECT_EQ(frame->OnButton(0, b->GetRecord()), b->GetRecord());
  EXPECT_EQ(frame->OffButton(0), b->GetRecord());
  const int x = b->CaptionEntity()->GetX();
  frame->MoveBy(10, 0);
  EXPECT_EQ(b->CaptionEntity()->GetX(), x);
  EXPECT_EQ(b->CaptionEntity()->GetParent(), nullptr);
}

// The pointer events one by one, as the mouse input delivers them (with its snapshot): without
// flag bit 0 the frame takes none; an enter while shown fades nothing again; a refresh while
// hidden enables nothing; a leave during the fade-in ends it, gives the buttons no matte (they
// fade into what lies below) and fades the frame out.
TEST_F(ButtonFrameTest, PointerEventsOneByOne) {
  EngineCore& core = game.Engine();
  BUTTONFRAME* frame = Frame(2);
  frame->AddFlags(BUTTONFRAME::kEnableOnRefresh);
  AdvancedButton* b = Button();
  b->SetDrawColorKey(0);
  frame->OnButton(0, b->GetRecord());
  b->GetRecord()->SetEnabled(0);
  Entity* e = core.FindEntity(frame->FrameEntity());
  e->Show();
  e->SetBlend(0.0);
  const auto deliver = [&](UINT code, int x, int y) {
    std::int32_t state[MouseInput::kStateWords] = {};
    state[MouseInput::kX] = x;
    state[MouseInput::kY] = y;
    void* snapshot = core.NewMouseSnapshot(state, sizeof state);
    ControlEvent event{code, snapshot};
    const int result = frame->OnEvent(&event);
    core.FreeArgBlock(snapshot);
    return result;
  };
  const int incoming = core.GetIncomingCount();
  EXPECT_EQ(deliver(MEV_ENTER, 160, 60), 0);
  EXPECT_EQ(frame->IsShown(), 0);
  EXPECT_EQ(core.GetIncomingCount(), incoming);
  ControlEvent refresh{CEV_REFRESH, nullptr};
  frame->OnEvent(&refresh);
  EXPECT_EQ(b->GetRecord()->enabled, 0);  // not shown: nothing enabled

  frame->AddFlags(BUTTONFRAME::kFadeWithPointer);
  EXPECT_EQ(deliver(MEV_ENTER, 160, 60), 1);
  EXPECT_EQ(frame->IsShown(), 1);
  const int fading = core.GetIncomingCount();
  EXPECT_GT(fading, incoming);
  EXPECT_EQ(deliver(MEV_ENTER, 165, 60), 1);
  EXPECT_EQ(core.GetIncomingCount(), fading);  // already shown
  RunApplies(3);
  const double halfWay = e->GetBlend();
  EXPECT_GT(halfWay, 0.0);
  EXPECT_LT(halfWay, 1.0);
  EXPECT_EQ(deliver(MEV_LEAVE, 10, 10), 1);
  EXPECT_EQ(frame->IsShown(), 0);
  EXPECT_EQ(CanvasEntity::Data(*b->CaptionEntity())->matte, CANVAS_COLOR_KEY);
  RunApplies(30);
  EXPECT_DOUBLE_EQ(e->GetBlend(), 0.0);  // the fade-in did not run on
  EXPECT_EQ(b->GetRecord()->enabled, 0);
}

// A frame the game hid and then rebuilt for another count: its new parts stay hidden with it
// (nothing of the bar on screen) until the frame is shown, when parts and buttons show together. A
// shown frame rebuilds its parts shown; a new frame's parts are shown although its own entity is
// not.
TEST_F(ButtonFrameTest, PartsRebuiltOnAHiddenFrameStayHiddenUntilItIsShown) {
  EngineCore& core = game.Engine();
  BUTTONFRAME* frame = Frame(3);
  Entity* e = core.FindEntity(frame->FrameEntity());
  EXPECT_EQ(e->IsVisible(), 0);
  EXPECT_EQ(core.FindEntity(frame->PartEntity(0))->IsVisible(), 1);
  AdvancedButton* b = Button();
  frame->OnButton(0, b->GetRecord());
  const auto partsVisible = [&] {
    std::vector<int> v;
    for (int i = 0; i < frame->GetPartCount(); ++i)
      v.push_back(core.FindEntity(frame->PartEntity(i))->IsVisible());
    return v;
  };
  game.ShowEntity(e, 1);
  game.ShowEntity(e, 0);
  EXPECT_EQ(frame->SetCount(4, nullptr, 0), 0);
  EXPECT_EQ(partsVisible(), std::vector<int>(6, 0));
  EXPECT_EQ(b->CaptionEntity()->IsVisible(), 0);
  const platform::Surface& hidden = Render("button_bar_rebuilt_hidden.png");
  int lit = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x) lit += (hidden.Pixel(x, y) & 0xFFFFFF) != 0;
  EXPECT_EQ(lit, 0);

  game.ShowEntity(e, 1);
  EXPECT_EQ(partsVisible(), std::vector<int>(6, 1));
  EXPECT_EQ(b->CaptionEntity()->IsVisible(), 1);
  // 186 wide: the left end spans 67..78, tile 0 79..118 with the button centred at 99.
  const platform::Surface& shown = Render("button_bar_rebuilt_shown.png");
  EXPECT_EQ(shown.Pixel(70, 60) & 0xFFFFFF, kEndColour);
  EXPECT_EQ(shown.Pixel(99, 47) & 0xFFFFFF, kTileColour);
  // The button in its normal look: its fill at blend 0.8 toward its black matte.
  EXPECT_TRUE(controlstest::Near(shown.Pixel(99, 60), 0xCC9A33, 3));

  EXPECT_EQ(frame->SetCount(2, nullptr, 0), 0);
  EXPECT_EQ(partsVisible(), std::vector<int>(4, 1));
}

// With flag bit 0 the frame fades in once when the pointer comes in, ends the fade with a refresh
// that enables its buttons, and fades out (buttons disabled) when the pointer leaves it.
TEST_F(ButtonFrameTest, FadesWithThePointer) {
  EngineCore& core = game.Engine();
  BUTTONFRAME* frame = Frame(2);
  frame->AddFlags(BUTTONFRAME::kFadeWithPointer | BUTTONFRAME::kEnableOnRefresh);
  frame->BindEvent(MEV_ENTER, 0, nullptr);
  frame->BindEvent(MEV_LEAVE, 0, nullptr);
  AdvancedButton* b = Button();
  frame->OnButton(0, b->GetRecord());
  Entity* e = core.FindEntity(frame->FrameEntity());
  e->Show();
  e->SetBlend(0.0);
  e->Redraw();
  b->GetRecord()->SetEnabled(0);

  input->OnMouseMove(200, 60, 0);  // on the right end (the frame spans 107..213): entered
  EXPECT_EQ(frame->IsShown(), 1);
  const int fades = core.GetIncomingCount();
  input->OnMouseMove(203, 61, 0);  // moving inside: no second fade
  EXPECT_EQ(core.GetIncomingCount(), fades);
  RunApplies(20);
  EXPECT_DOUBLE_EQ(e->GetBlend(), 1.0);
  EXPECT_EQ(b->GetRecord()->enabled, 1);  // the fade's refresh enabled it
  EXPECT_EQ(core.GetSystemCallbackCount(), 0);

  input->OnMouseMove(10, 10, 0);  // out of the frame
  EXPECT_EQ(frame->IsShown(), 0);
  EXPECT_EQ(b->GetRecord()->enabled, 0);
  RunApplies(20);
  EXPECT_DOUBLE_EQ(e->GetBlend(), 0.0);
}

// The reset gives every picture button its black matte back, enables it and fires its leave
// command so it shows its normal look.
TEST_F(ButtonFrameTest, ResetThroughTheEngineCommand) {
  EngineCore& core = game.Engine();
  BUTTONFRAME* frame = Frame(2);
  Entity* pic = core.CreateEntity(ENTITY_IMAGE, "pic", 0, 0, 40, 30, 0.0, 1, 1, 1.0);
  ImageEntity::SetImage(pic, BarPicture(), 26, 0, 40, 30, 0xFF00FF);
  pic->AddToScreen(core.GetScreen(), 4);
  ControlRecord* record = core.RequestControl(pic->GetId(), CONTROL_MODE_DEFAULT);
  record->SetEventCommand(MEV_LEAVE, 900);
  record->SetEnabled(0);
  frame->OnButton(1, record);
  game.OnSystemCallback(SYSCB_BAR_RESET, frame, 0);
  EXPECT_EQ(record->enabled, 1);
  EXPECT_EQ(ImageEntity::Info(pic)->matte, 0u);
  const QueuedCommand c = core.PopCommand();
  EXPECT_EQ(c.command, 900u);
  // Anything else as the command's argument is ignored.
  int notAFrame = 0;
  game.OnSystemCallback(SYSCB_BAR_RESET, &notAFrame, 0);
  EXPECT_EQ(core.PopCommand().command, 0u);
}

TEST_F(ButtonFrameTest, ABarAsPixels) {
  BUTTONFRAME* frame = Frame(3);
  game.Engine().FindEntity(frame->FrameEntity())->Show();
  const char* captions[] = {"吃", "碰", "杠"};
  for (int i = 0; i < 3; ++i) {
    AdvancedButton* b = Button();
    b->SetBorderColor(0x202020, 0);
    b->SetFontColor(0x000000, 0);
    b->SetCaptionFit(captions[i], 0, 0, 1, 0);
    frame->OnButton(i, b->GetRecord());
  }
  const platform::Surface& shot = Render("button_bar.png");
  // 146 wide: the left end spans 87..98, tile 0 99..138 with its button (30 x 20) centred at 119.
  EXPECT_EQ(shot.Pixel(90, 60) & 0xFFFFFF, kEndColour);
  EXPECT_EQ(shot.Pixel(119, 47) & 0xFFFFFF, kTileColour);  // above the button
  for (int x : {109, 149, 189})  // the buttons' fill, give or take the blend's rounding
    EXPECT_TRUE(controlstest::Near(shot.Pixel(x, 66), 0xFFC040, 2)) << x;
  EXPECT_EQ(shot.Pixel(5, 5) & 0xFFFFFF, 0u);  // the black screen around the bar
}

}  // namespace
