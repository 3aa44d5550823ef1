// The caption button on a 200 x 100 screen: its looks and sounds as the pointer plays over it,
// the one-shot click with and without the delete-parent flag, the hot key, the state and
// user-block copies and the caption limit.
#include "engine/controls/advanced_button.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/game_controls.h"
#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/surface.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/support/test_output.h"

namespace {

using enginetest::RecordingGame;
using enginetest::RecordingObject;

constexpr UINT kFire = 700;  // the buttons' command

// A button that counts its deletions.
class CountedButton : public AdvancedButton {
 public:
  ~CountedButton() override { ++deleted; }
  static inline int deleted = 0;
};

// A button that stays on screen after a click, as the game's bar buttons do.
class KeptButton : public CountedButton {
 public:
  KeptButton() { m_deleteOnClick = false; }
};

class AdvancedButtonTest : public enginetest::LoggedTest {
 protected:
  void SetUp() override {
    InstallGameControls();
    game.Init();
    game.InitScreen(nullptr, 200, 100);
    input = game.GetMouseInput();
    EngineCore& core = game.Engine();
    // Sounds are recorded, not played.
    core.GetSound().SetSystemForTest(SoundObject::System{
        [this](const char* sound, HMODULE, DWORD) {
          sounds.push_back(static_cast<int>(reinterpret_cast<std::uintptr_t>(sound)));
          return TRUE;
        },
        [](const char*, UINT) { return TRUE; }, [](const char*, char*, UINT) { return MCIERROR{0}; }});
    target = new RecordingObject;
    core.RegisterObject(target);
    target->SetCore(&core);
    ControlRecord* record = core.CreateControlRecord();
    record->owner = target;
    target->SetRecord(record);
    CountedButton::deleted = 0;
  }
  void TearDown() override { game.Cleanup(); }

  // A 60 x 30 button at (50, 50) firing kFire at the target.
  CountedButton* Button(int x = 50) {
    auto* button = NewControl<CountedButton>(game.Engine());
    button->CreateShown(target->GetControlId(), kFire, nullptr, x, 50, 60, 30, 1);
    button->SetSounds(29001, 29002, 29003);
    return button;
  }
  double Blend(UINT entityId) {
    Entity* e = game.Engine().FindEntity(entityId);
    return e ? e->GetBlend() : -1.0;
  }
  void DrainCommands() {
    EngineCore& core = game.Engine();
    for (QueuedCommand c = core.PopCommand(); c.command != 0; c = core.PopCommand())
      core.FinishCommand(c.arg, 1);
  }

  RecordingGame game;
  MouseInput* input = nullptr;
  RecordingObject* target = nullptr;
  std::vector<int> sounds;
};

TEST_F(AdvancedButtonTest, CreationMakesACanvasOnTheTopLayerBoundToTheButton) {
  CountedButton* button = Button();
  Entity* e = button->CaptionEntity();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetKind(), ENTITY_CANVAS);
  EXPECT_EQ(e->GetLayer(), AdvancedButton::kLayer);
  EXPECT_EQ(e->GetWidth(), 60);
  EXPECT_EQ(e->GetBlend(), AdvancedButton::kBlendNormal);
  EXPECT_EQ(button->GetRecord()->mode, CONTROL_MODE_DEFAULT);
  EXPECT_EQ(e->GetBoundControl(), button->GetControlId());
  for (int k : {MEV_ENTER, MEV_LEAVE, MEV_PRESS, MEV_RELEASE, MEV_CLICK}) {
    const ControlEventSlot* slot = button->GetRecord()->GetEventSlot(k);
    ASSERT_NE(slot, nullptr) << k;
    EXPECT_EQ(slot->command, k);
    EXPECT_EQ(slot->target, button->GetControlId());
  }
  EXPECT_EQ(button->GetStateBits(), AdvancedButton::kHovered | AdvancedButton::kNormal);
}

// The pointer over the button, step by step: the look's blend, the state bits and the sounds.
TEST_F(AdvancedButtonTest, LooksAndSoundsFollowThePointer) {
  CountedButton* button = Button();
  const UINT id = button->CaptionEntity()->GetId();
  struct Step {
    const char* name;
    bool press;  // else a move
    int x;
    double blend;
    UINT state;
    std::vector<int> sounds;
  } steps[] = {
      {"enter", false, 50, 1.0, AdvancedButton::kHovered, {29001}},
      {"leave", false, 150, 0.8, AdvancedButton::kNormal, {29003}},
      {"enter again", false, 55, 1.0, AdvancedButton::kHovered, {29001}},
      {"press", true, 55, 0.3, AdvancedButton::kHovered | AdvancedButton::kPressedOrDisabled, {29002}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    sounds.clear();
    if (s.press)
      input->OnLButtonDown(s.x, 50, 0);
    else
      input->OnMouseMove(s.x, 50, 0);
    EXPECT_DOUBLE_EQ(Blend(id), s.blend);
    EXPECT_EQ(button->GetStateBits(), s.state);
    EXPECT_EQ(sounds, s.sounds);
  }
  // A release lets the command go and the button with its canvas: one shot.
  input->OnLButtonUp(55, 50, 0);
  EXPECT_EQ(target->events, (std::vector<UINT>{kFire}));
  EXPECT_EQ(game.Engine().FindEntity(id), nullptr);
  EXPECT_EQ(CountedButton::deleted, 1);
}

TEST_F(AdvancedButtonTest, SoundsAreSilentWhileMuted) {
  Button();
  game.Engine().GetSound().SetMuted(true);
  input->OnMouseMove(50, 50, 0);
  input->OnMouseMove(150, 50, 0);
  EXPECT_TRUE(sounds.empty());
}

// Click with the delete-parent flag, with and without a parent; and a command whose handler
// deletes the button itself (the sanitizers see any member touched afterwards).
TEST_F(AdvancedButtonTest, ClickDeletesTheCanvasOrItsParent) {
  EngineCore& core = game.Engine();
  struct Case {
    const char* name;
    bool parent;
    int deleteParent;
    bool handlerDeletes;
    bool boxSurvives;
  } cases[] = {
      {"no flag, in a box: only the button goes", true, 0, false, true},
      {"flag, in a box: the box goes with the button", true, 1, false, false},
      {"flag, no parent: only the button goes", false, 1, false, true},
      {"the handler deletes the button first", true, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountedButton::deleted = 0;
    Entity* box = core.CreateEntity(ENTITY_BASE, "box", 100, 50, 200, 100, 0.0, 0, 1, 1.0);
    box->AddToScreen(core.GetScreen(), 3);
    const UINT boxId = box->GetId();
    CountedButton* button = Button();
    const UINT buttonEntity = button->CaptionEntity()->GetId();
    if (c.parent) core.LinkChildEntity(boxId, buttonEntity, 0x1802F);
    button->SetDeleteParent(c.deleteParent);
    target->onEvent = [&](ControlEvent*) {
      if (c.handlerDeletes) core.DeleteEntity(buttonEntity);
    };
    input->OnMouseMove(50, 50, 0);
    input->OnLButtonDown(50, 50, 0);
    input->OnLButtonUp(50, 50, 0);
    target->onEvent = nullptr;
    EXPECT_EQ(core.FindEntity(buttonEntity), nullptr);
    EXPECT_EQ(CountedButton::deleted, 1);
    EXPECT_EQ(core.FindEntity(boxId) != nullptr, c.boxSurvives);
    if (core.FindEntity(boxId)) core.DeleteEntity(boxId);
    input->OnMouseLeave();
    DrainCommands();
  }
  EXPECT_EQ(target->events.size(), 4u);
}

TEST_F(AdvancedButtonTest, DisablingDimsAndSilencesTheButton) {
  CountedButton* button = Button();
  const UINT id = button->CaptionEntity()->GetId();
  button->SetEnabled(0);
  EXPECT_DOUBLE_EQ(Blend(id), 0.3);
  input->OnMouseMove(50, 50, 0);
  input->OnLButtonDown(50, 50, 0);
  input->OnLButtonUp(50, 50, 0);
  EXPECT_TRUE(target->events.empty());
  EXPECT_NE(game.Engine().FindEntity(id), nullptr);
  button->SetEnabled(1);
  EXPECT_DOUBLE_EQ(Blend(id), 0.8);
  EXPECT_EQ(button->GetStateBits() & AdvancedButton::kPressedOrDisabled, 0u);
}

// What a refresh (a new caption, a bar's refresh) keeps: a disabled button stays dim, the
// button's own matte comes back over one set on its canvas from outside (a bar fading out sets
// none), and the released button is hovered and no longer pressed.
TEST_F(AdvancedButtonTest, ARefreshKeepsTheDimLookAndTheButtonsOwnMatte) {
  CountedButton* button = Button();
  Entity* e = button->CaptionEntity();
  button->SetDrawColorKey(0x010203);
  EXPECT_EQ(CanvasEntity::Data(*e)->matte, 0x010203u);  // at once, before any refresh
  CanvasEntity::SetDrawColorKey(*e, CANVAS_COLOR_KEY);
  button->Refresh();
  EXPECT_EQ(CanvasEntity::Data(*e)->matte, 0x010203u);
  // A matte set before the canvas exists is the new canvas's.
  auto* early = NewControl<CountedButton>(game.Engine());
  early->SetDrawColorKey(0x040506);
  early->CreateShown(target->GetControlId(), kFire, nullptr, 150, 50, 60, 30, 1);
  EXPECT_EQ(CanvasEntity::Data(*early->CaptionEntity())->matte, 0x040506u);
  button->SetEnabled(0);
  button->Refresh();
  EXPECT_DOUBLE_EQ(e->GetBlend(), AdvancedButton::kBlendDimmed);
  button->SetEnabled(1);
  for (UINT code : {MEV_ENTER, MEV_PRESS, MEV_RELEASE}) {
    ControlEvent event{code, nullptr};
    button->OnEvent(&event);
  }
  EXPECT_EQ(button->GetStateBits(), AdvancedButton::kNormal);
  EXPECT_DOUBLE_EQ(e->GetBlend(), AdvancedButton::kBlendHovered);
  button->Refresh();
  EXPECT_DOUBLE_EQ(e->GetBlend(), AdvancedButton::kBlendNormal);
}

// The hot key fires through the focus control's key-down event only for a clickable, visible
// button and only for its own key; the button stays (no click, no deletion).
// The button's command arg is its own: every click, and the hot key, fire it again, and it is
// never freed by a delivery, whatever it is and whatever the target answers.
TEST_F(AdvancedButtonTest, TheCommandArgStaysWithTheButtonAcrossClicks) {
  std::int32_t word = 5;
  void* block = EngineObject::NewArgBlock(6);
  for (void* arg : {block, static_cast<void*>(&word)}) {
    auto* button = NewControl<KeptButton>(game.Engine());
    button->CreateShown(target->GetControlId(), kFire, arg, 50, 50, 60, 30, 1);
    button->BindEvent(MEV_KEY_DOWN, 0, nullptr);
    button->SetHotKey('Y');
    button->TakeFocus();
    std::vector<void*> fired;
    target->onEvent = [&](ControlEvent* event) { fired.push_back(event->data); };
    for (int click = 0; click < 2; ++click) {
      input->OnMouseMove(50, 50, 0);
      input->OnLButtonDown(50, 50, 0);
      input->OnLButtonUp(50, 50, 0);
      for (int tick = 0; tick < 10; ++tick) input->OnTick();  // past the double-click time
    }
    input->OnKeyDown('Y', 1, 0);
    input->OnKeyUp('Y', 1, 0);
    target->onEvent = nullptr;
    EXPECT_EQ(fired, (std::vector<void*>{arg, arg, arg}));
    button->Destroy();
    input->OnMouseLeave();
    DrainCommands();
  }
  EXPECT_TRUE(ResourceManager::Instance().HoldsMemRes(block));
}

// Mouse and key words are read only from a snapshot the engine made: any other data of a drag or
// key event (here a single word) is not read past its end and moves or fires nothing.
TEST_F(AdvancedButtonTest, EventDataThatIsNoSnapshotIsNotReadAsOne) {
  CountedButton* button = Button();
  button->SetHotKey('Y');
  const int x = button->CaptionEntity()->GetX(), y = button->CaptionEntity()->GetY();
  std::int32_t word = 'Y';
  for (UINT code : {MEV_LEFT_DRAG, MEV_KEY_DOWN})
    EXPECT_EQ(game.Engine().SendControlCommand(button->GetControlId(), code, &word, 0), 1);
  EXPECT_EQ(button->CaptionEntity()->GetX(), x);
  EXPECT_EQ(button->CaptionEntity()->GetY(), y);
  EXPECT_TRUE(target->events.empty());
}

TEST_F(AdvancedButtonTest, HotKeyFiresTheCommand) {
  CountedButton* button = Button();
  button->BindEvent(MEV_KEY_DOWN, 0, nullptr);
  button->SetHotKey('Y');
  button->TakeFocus();
  struct Case {
    const char* name;
    UINT key;
    bool hidden;
    size_t fired;
  } cases[] = {
      {"another key", 'N', false, 0},
      {"its key", 'Y', false, 1},
      {"its key while hidden", 'Y', true, 1},
      {"its key again", 'Y', false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hidden) button->Hide();
    sounds.clear();
    input->OnKeyDown(c.key, 1, 0);
    input->OnKeyUp(c.key, 1, 0);
    if (c.hidden) button->Show();
    EXPECT_EQ(target->events.size(), c.fired);
    // Firing plays the press sound.
    EXPECT_EQ(sounds, c.key == 'Y' && !c.hidden ? std::vector<int>{29002} : std::vector<int>{});
  }
  EXPECT_EQ(CountedButton::deleted, 0);
}

TEST_F(AdvancedButtonTest, LeftDragMovesTheButton) {
  CountedButton* button = Button();
  button->BindEvent(MEV_LEFT_DRAG, 0, nullptr);
  input->OnMouseMove(50, 50, 0);
  input->OnLButtonDown(50, 50, 0);
  input->OnMouseMove(70, 60, 0);
  EXPECT_EQ(button->CaptionEntity()->GetX(), 70);
  EXPECT_EQ(button->CaptionEntity()->GetY(), 60);
}

TEST_F(AdvancedButtonTest, StateCopyRestoresTheSameButton) {
  CountedButton* a = Button(50);
  a->SetCaption(4, 5, "确定 OK", 0);
  a->SetFillColor(0x123456, 0);
  a->SetBorderColor(0x654321, 0);
  a->SetDrawColorKey(0x010203);
  a->SetHotKey(13);
  a->SetUserValue(-7);
  a->SetDeleteParent(1);
  a->SetCommand(kFire + 1, reinterpret_cast<void*>(0x1234), 42);
  ImageFrameRef frame;
  frame.id = 9;
  frame.y = 30;
  frame.width = 60;
  frame.height = 30;
  a->SetImage(frame, 12.5, 0.75, 0);
  std::uint8_t saved[AdvancedButton::kStateSize];
  std::memset(saved, 0xEE, sizeof saved);
  ControlEvent get{CEV_GET_STATE, saved};
  EXPECT_EQ(a->OnEvent(&get), 0);

  CountedButton* b = Button(150);
  ControlEvent set{CEV_SET_STATE, saved};
  EXPECT_EQ(b->OnEvent(&set), 0);
  std::uint8_t again[AdvancedButton::kStateSize];
  b->SaveState(again);
  EXPECT_EQ(std::memcmp(saved, again, sizeof saved), 0);
  EXPECT_STREQ(b->GetCaption(), "确定 OK");
  EXPECT_EQ(b->GetCaptionOrigin().x, 4);
  EXPECT_EQ(b->GetLookKind(), AdvancedButton::LOOK_IMAGE);
  EXPECT_EQ(b->GetBorderColor(), 0x654321u);
  EXPECT_EQ(b->GetMatte(), 0x010203u);
  EXPECT_EQ(b->GetHotKey(), 13u);
  EXPECT_EQ(b->GetUserValue(), -7);
  EXPECT_EQ(b->GetDeleteParent(), 1);
  // Its own canvas and record stay its own.
  EXPECT_NE(b->CaptionEntity(), a->CaptionEntity());
  EXPECT_EQ(b->CaptionEntity()->GetBoundControl(), b->GetControlId());
}

// Codes 75 and 76 move at most the smaller of the two sizes; the block is freed with the button.
// A fitted caption's origin: "OK" on 60 x 30 gets size 20 and lies 13 from the left and 5 from
// the top. A caption taken away leaves nothing of itself on a button without a fill or picture.
TEST_F(AdvancedButtonTest, AFittedCaptionIsPlacedAndARefreshStartsFromAClearCanvas) {
  CountedButton* button = Button();
  button->SetCaptionFit("OK", 0, 0, 1, 0);
  EXPECT_EQ(button->GetCaptionOrigin().x, 13);
  EXPECT_EQ(button->GetCaptionOrigin().y, 5);
  Entity* e = button->CaptionEntity();
  const auto drawn = [&] {
    int n = 0;
    const std::uint32_t* px = CanvasEntity::GetPixels(*e);
    for (int i = 0; i < e->GetWidth() * e->GetHeight(); ++i) n += px[i] >> 24 != 0;
    return n;
  };
  EXPECT_GT(drawn(), 20);
  button->SetCaption(13, 5, "", 1);
  EXPECT_EQ(drawn(), 0);
}

// A state block whose caption field (256 bytes after the look kind) has no end gives a caption
// of 255 bytes, never one that runs on into the fields after it.
TEST_F(AdvancedButtonTest, AStateCaptionWithoutItsEndIsCut) {
  CountedButton* a = Button();
  std::uint8_t saved[AdvancedButton::kStateSize];
  a->SaveState(saved);
  std::memset(saved + 4, 'a', AdvancedButton::kCaptionBytes + 1);
  a->LoadState(saved);
  EXPECT_EQ(std::string(a->GetCaption()), std::string(AdvancedButton::kCaptionBytes, 'a'));
}

TEST_F(AdvancedButtonTest, UserBlockCopiesCarryTheirSize) {
  CountedButton* button = Button();
  const char block[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  button->SetUserBlock(block, sizeof block);
  struct Case {
    const char* name;
    UINT code;
    UINT size;
    UINT copied;
  } cases[] = {
      {"get into a smaller buffer", CEV_GET_USERDATA, 3, 3},
      {"get into a larger buffer", CEV_GET_USERDATA, 16, 8},
      {"set from a smaller buffer", CEV_SET_USERDATA, 2, 2},
      {"set from a larger buffer", CEV_SET_USERDATA, 16, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> buffer(c.size, 'z');
    ButtonUserBlockCopy copy{buffer.data(), c.size};
    ControlEvent event{c.code, &copy};
    EXPECT_EQ(button->OnEvent(&event), 0);
    EXPECT_EQ(copy.copied, c.copied);
    if (c.code == CEV_GET_USERDATA) {
      EXPECT_EQ(std::memcmp(buffer.data(), button->GetUserBlock(), c.copied), 0);
    }
  }
  EXPECT_EQ(std::string(static_cast<const char*>(button->GetUserBlock()), 8), "zzzzzzzz");
  ControlEvent none{CEV_GET_USERDATA, nullptr};
  EXPECT_EQ(button->OnEvent(&none), 0);
}

TEST_F(AdvancedButtonTest, CaptionsKeep255BytesEndingOnACharacter) {
  CountedButton* button = Button();
  struct Case {
    const char* name;
    std::string text;
    size_t kept;
  } cases[] = {
      {"short", "确定", 6},
      {"exactly 255", std::string(255, 'x'), 255},
      {"longer ASCII", std::string(400, 'x'), 255},
      // 1 + 3 x 84 = 253 bytes; the 85th character would end at byte 256.
      {"a character across the limit",
       "a" +
           [] {
             std::string s;
             for (int i = 0; i < 100; ++i) s += "中";
             return s;
           }(),
       253},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button->SetCaption(0, 0, c.text.c_str(), 0);
    EXPECT_EQ(std::strlen(button->GetCaption()), c.kept);
    EXPECT_EQ(std::string(button->GetCaption()), c.text.substr(0, c.kept));
  }
  ControlEvent setCaption{CEV_SET_CAPTION, const_cast<char*>("取消")};
  EXPECT_EQ(button->OnEvent(&setCaption), 1);
  EXPECT_STREQ(button->GetCaption(), "取消");
}

// The look as pixels: a white fill, a black border and a caption, drawn on the canvas; the PNG is
// in test-output for a person to look at.
TEST_F(AdvancedButtonTest, RefreshDrawsFillBorderAndCaption) {
  CountedButton* button = Button();
  button->SetFillColor(0xFFFFFF, 0);
  button->SetBorderColor(0x000000, 0);
  button->SetFontColor(0x0000FF, 0);
  button->SetCaptionFit("确定", 0, 0, 1, 0);
  Entity* e = button->CaptionEntity();
  CanvasData* canvas = CanvasEntity::Data(*e);
  ASSERT_NE(canvas, nullptr);
  const auto at = [&](int x, int y) { return canvas->pixels[y * canvas->width + x] & 0xFFFFFF; };
  EXPECT_EQ(at(0, 0), 0x000000u);    // border
  EXPECT_EQ(at(59, 29), 0x000000u);  // border
  EXPECT_EQ(at(2, 2), 0xFFFFFFu);    // fill
  int red = 0;                       // the caption in the font colour (0x0000FF is red)
  for (std::uint32_t p : canvas->pixels) red += (p & 0xFF0000) > 0x800000 && (p & 0xFF00) < 0x8000;
  EXPECT_GT(red, 20);
  platform::Surface surface(canvas->width, canvas->height);
  std::memcpy(surface.Row(0), canvas->pixels.data(), canvas->pixels.size() * 4);
  platform::SaveSurfacePng(surface, testsupport::TestOutputFile("advanced_button.png"));
}

// A hidden button's refresh shows the normal look: 0.8 when clickable, 0.3 when not.
TEST_F(AdvancedButtonTest, RefreshOfAHiddenButton) {
  CountedButton* button = Button();
  const UINT id = button->CaptionEntity()->GetId();
  button->Hide();
  button->Refresh();
  EXPECT_DOUBLE_EQ(Blend(id), 0.8);
  button->GetRecord()->SetEventCommand(MEV_CLICK, 0);
  button->Refresh();
  EXPECT_DOUBLE_EQ(Blend(id), 0.3);
  EXPECT_EQ(button->GetStateBits() & AdvancedButton::kHovered, 0u);
}

TEST_F(AdvancedButtonTest, GameObjectMakesButtonsThroughTheInstalledControls) {
  AdvancedButton* button = game.CreateAdvancedButton(kFire, target->GetControlId(), 50, 50, 60, 30, 1);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(game.Engine().IsRegisteredObject(button));
  EXPECT_EQ(button->GetRecord()->owner, button);
  SetGameControlMaker(nullptr);
  EXPECT_EQ(game.CreateAdvancedButton(kFire, 0, 50, 50, 60, 30, 1), nullptr);
  InstallGameControls();
}

}  // namespace
