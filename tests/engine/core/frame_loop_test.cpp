#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/game_base.h"
#include "engine/core/mouse_input.h"
#include "engine/resources/resource_manager.h"
#include "platform/window/window.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/engine/scene/scene_test_support.h"

namespace {

using enginetest::RecordingGame;
using enginetest::RecordingObject;

std::vector<std::string> g_chat;
void CollectChat(const char* line) { g_chat.push_back(line); }

// A started game object with a 100 x 80 screen in memory, without a window.
class FrameLoopTest : public enginetest::LoggedTest {
 protected:
  void SetUp() override {
    game.Init();
    game.InitScreen(nullptr, 100, 80);
    game.SetViewState(HostViewState{300, 200, 0});
    game.SetEdgeScrollSpeed(5);
    game.calls.clear();
  }
  void TearDown() override { game.Cleanup(); }

  EngineCore& Core() { return game.Engine(); }
  // An entity with a control owned by a recording object.
  ControlRecord* ControlWithEntity(RecordingObject** owner = nullptr) {
    Entity* e = Core().CreateEntity(ENTITY_BASE, "e", 50, 40, 10, 10, 0.0, 1, 0, 1.0);
    e->AddToScreen(Core().GetScreen(), 1);
    auto* object = new RecordingObject;
    Core().RegisterObject(object);
    object->SetCore(&Core());
    ControlRecord* record = Core().CreateControlRecord();
    record->owner = object;
    object->SetRecord(record);
    Core().BindControl(record, e, 0);
    if (owner) *owner = object;
    return record;
  }
  void* Snapshot(UINT controlId, int x = 0, int y = 0, int dx = 0, int dy = 0) {
    std::int32_t words[30] = {};
    words[3] = static_cast<std::int32_t>(controlId);
    words[5] = x;
    words[6] = y;
    words[7] = dx;
    words[8] = dy;
    return Core().NewMouseSnapshot(words, sizeof words);
  }
  // A text in a block of the resource manager, so the test sees whether it went back.
  static char* BlockText(const char* text) {
    char* block = static_cast<char*>(ResourceManager::Instance().NewMemRes(std::strlen(text) + 1));
    std::strcpy(block, text);
    return block;
  }
  static bool Held(const void* block) { return ResourceManager::Instance().HoldsMemRes(block); }

  RecordingGame game;
};

TEST_F(FrameLoopTest, PumpRunsCommandsInOrderIncludingThoseQueuedMeanwhile) {
  game.onCommand = [this](UINT command, void*) {
    if (command == 1000) Core().PushSystemCallback(1002, nullptr);
  };
  Core().PushSystemCallback(1000, nullptr);
  Core().PushSystemCallback(1001, nullptr);
  game.PumpCallbacks();
  EXPECT_EQ(game.calls, (std::vector<std::string>{"OnCommand 1000", "OnCommand 1001", "OnCommand 1002"}));
  EXPECT_EQ(Core().GetSystemCallbackCount(), 0);
}

TEST_F(FrameLoopTest, EveryPumpPollsTheMusicOnce) {
  // Playing music is asked for its state on the 101st poll: so on the 101st pump.
  std::vector<std::string> commands;
  SoundObject& sound = Core().GetSound();
  sound.SetSystemForTest({[](const char*, HMODULE, DWORD) { return TRUE; },
                          [](const char*, UINT) { return TRUE; },
                          [&commands](const char* command, char* answer, UINT) {
                            commands.push_back(command);
                            answer[0] = '\0';
                            return MCIERROR{0};
                          }});
  sound.OpenMusic("song.mp3");
  sound.PlayMusic();
  commands.clear();
  for (int i = 0; i < 100; ++i) game.PumpCallbacks();
  EXPECT_TRUE(commands.empty());
  game.PumpCallbacks();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].rfind("status ", 0), 0u) << commands[0];
  sound.CloseMusic();
}

TEST_F(FrameLoopTest, GameCommandArgIsFreedOnlyWhenTheGameSaysSo) {
  // Answer 1: the pump frees the block.
  void* freed = EngineObject::NewArgBlock(5);
  Core().PushSystemCallback(2001, freed);
  game.PumpCallbacks();
  ASSERT_EQ(game.commandArgs.size(), 1u);
  EXPECT_EQ(game.commandArgs[0], freed);
  EXPECT_FALSE(Held(freed));
  // Answer 0: the game keeps it.
  game.commandResult = 0;
  void* kept = EngineObject::NewArgBlock(6);
  Core().PushSystemCallback(2002, kept);
  game.PumpCallbacks();
  EXPECT_EQ(game.commandArgs.back(), kept);
  EXPECT_TRUE(Held(kept));
  // A borrowed argument stays with its owner whatever the answer: a constant text is never freed.
  game.commandResult = 1;
  static char constant[] = "constant";
  Core().PushCommand(2003, ArgBlock::Borrowed(constant));
  Core().PushCommand(SYSCB_MESSAGE_BOX, ArgBlock::Borrowed(constant));
  game.PumpCallbacks();
  EXPECT_EQ(game.commandArgs.back(), static_cast<void*>(constant));
  ASSERT_EQ(game.boxes.size(), 1u);
  EXPECT_EQ(game.boxes[0].text, "constant");
}

TEST_F(FrameLoopTest, TargetedCommandsGoToTheControlAndUnknownTargetsAreDropped) {
  RecordingObject* owner = nullptr;
  ControlRecord* record = ControlWithEntity(&owner);
  Core().SendControlCommand(record->id, 3000, nullptr, 1);
  Core().SendControlCommand(9999, 3001, nullptr, 1);
  game.PumpCallbacks();
  EXPECT_EQ(owner->events, (std::vector<UINT>{3000}));
  EXPECT_TRUE(game.calls.empty());
}

TEST_F(FrameLoopTest, MessageBoxCommandShowsACentredBoxAndFreesTheText) {
  char* text = BlockText("你好");
  Core().PushSystemCallback(SYSCB_MESSAGE_BOX, text);
  game.PumpCallbacks();
  EXPECT_FALSE(Held(text));
  ASSERT_EQ(game.boxes.size(), 1u);
  const EngineMessageBox& box = game.boxes[0];
  EXPECT_EQ(box.text, "你好");
  EXPECT_EQ(box.kind, 1);
  EXPECT_EQ(box.duration, 1000);
  EXPECT_EQ(box.x, 50);  // -1000: the middle of the 100 x 80 screen
  EXPECT_EQ(box.y, 40);
  EXPECT_EQ(box.width, 100);
  EXPECT_EQ(box.height, 80);
}

TEST_F(FrameLoopTest, UnknownEngineCommandsWarnAndFreeTheirArgAndSilentOnesKeepIt) {
  game.SetLogFlag(1);
  void* freed = EngineObject::NewArgBlock(8);
  Core().PushSystemCallback(90, freed);
  Core().PushSystemCallback(31, nullptr);
  void* kept = EngineObject::NewArgBlock(8);
  Core().PushSystemCallback(87, kept);
  game.PumpCallbacks();
  EXPECT_FALSE(Held(freed));
  EXPECT_TRUE(Held(kept));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"警告：一个未响应的系统回调命令:90",
                                                  "警告：一个未响应的系统回调命令:31"}));
}

TEST_F(FrameLoopTest, DefaultLooksChangeTheEntityAndFireSlot25) {
  ControlRecord* record = ControlWithEntity();
  const UINT id = record->id;
  Entity* e = Core().FindEntity(record->entityId);
  record->SetEventCommand(25, 4000);
  Core().PushSystemCallback(SYSCB_PRESS, Snapshot(id));
  game.PumpCallbacks();
  EXPECT_DOUBLE_EQ(e->GetBlend(), 0.3);
  const ScreenItem* item = Core().GetScreen()->GetLayer(1)->FindItemRecord(e->GetHandle());
  ASSERT_NE(item, nullptr);
  EXPECT_DOUBLE_EQ(item->blend, 0.3);  // the redraw took the new look to the screen
  Core().PushSystemCallback(SYSCB_LEAVE, Snapshot(id));
  game.PumpCallbacks();
  EXPECT_DOUBLE_EQ(e->GetBlend(), 0.8);
  Core().PushSystemCallback(SYSCB_RELEASE, Snapshot(id));
  Core().PushSystemCallback(SYSCB_DRAG, Snapshot(id, 0, 0, 3, -4));
  Core().PushSystemCallback(SYSCB_FIRE, Snapshot(id));
  game.PumpCallbacks();
  EXPECT_DOUBLE_EQ(e->GetBlend(), 1.0);
  EXPECT_EQ(e->GetX(), 53);
  EXPECT_EQ(e->GetY(), 36);
  // The fire command had no target: it reached the game in the same pump.
  EXPECT_EQ(game.calls, (std::vector<std::string>{"OnCommand 4000"}));
}

// The click command kept in slot 25 is fired with the slot's own arg on every click: the arg stays
// with the slot, whatever the game answers.
TEST_F(FrameLoopTest, DefaultLookFireLendsTheSlotsArgToEveryClick) {
  ControlRecord* record = ControlWithEntity();
  const UINT id = record->id;
  void* slotArg = EngineObject::NewArgBlock(25);
  record->SetEventCommand(25, 4000, 0, slotArg);
  for (int click = 0; click < 2; ++click) {
    Core().PushSystemCallback(SYSCB_FIRE, Snapshot(id));
    game.PumpCallbacks();
  }
  EXPECT_EQ(game.commandArgs, (std::vector<void*>{slotArg, slotArg}));
  EXPECT_TRUE(Held(slotArg));
}

// The texts of commands 85 and 88 are read within their blocks, also a block without its closing
// NUL; a block handed over goes back after the call, a borrowed text stays. Blocks of 24 and 40
// bytes fill their heap chunks to the end, so a read past the block would meet the heap's own
// bytes rather than a zero.
TEST_F(FrameLoopTest, CursorAndMessageTextsAreReadWithinTheirBlocksAndGoBack) {
  struct Case {
    const char* name;
    UINT command;
    std::string text;
    bool closed;  // the block ends with a NUL
  } cases[] = {
      {"cursor name", SYSCB_SET_CURSOR, "wxyz", true},
      {"cursor name without its NUL", SYSCB_SET_CURSOR, "wxyz", false},
      {"message", SYSCB_MESSAGE_BOX, "wxyz", true},
      {"message without its NUL", SYSCB_MESSAGE_BOX, "wxyz", false},
      {"message of 24 letters without a NUL", SYSCB_MESSAGE_BOX, std::string(24, 'm'), false},
      {"message of 40 letters without a NUL", SYSCB_MESSAGE_BOX, std::string(40, 'm'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t size = c.text.size() + (c.closed ? 1 : 0);
    auto* block = static_cast<char*>(ResourceManager::Instance().NewMemRes(static_cast<UINT>(size)));
    std::memcpy(block, c.text.data(), c.text.size());
    game.boxes.clear();
    Core().PushSystemCallback(c.command, block);
    game.PumpCallbacks();
    EXPECT_FALSE(Held(block));
    if (c.command == SYSCB_MESSAGE_BOX) {
      ASSERT_EQ(game.boxes.size(), 1u);
      EXPECT_EQ(game.boxes[0].text, c.text);
    } else {
      EXPECT_EQ(game.GetMouseInput()->CursorImage(), c.text);
    }
  }
  static char constant[] = "arrow.cur";
  Core().PushSystemCallback(SYSCB_SET_CURSOR, constant);
  game.PumpCallbacks();
  EXPECT_EQ(game.GetMouseInput()->CursorImage(), "arrow.cur");
  EXPECT_STREQ(constant, "arrow.cur");  // borrowed: not freed
}

// The click command kept in slot 25 fires only through the slot table: not from a disabled
// control, not from an empty or negative slot.
TEST_F(FrameLoopTest, DefaultLookFireNeedsAnEnabledBoundSlot25) {
  struct Case {
    const char* name;
    int slotCommand;
    int enabled;
    bool fires;
  } cases[] = {
      {"enabled", 4000, 1, true},
      {"disabled", 4000, 0, false},
      {"empty slot", 0, 1, false},
      {"negative command", -4000, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlRecord* record = ControlWithEntity();
    record->SetEventCommand(25, c.slotCommand);
    record->enabled = c.enabled;
    game.calls.clear();
    Core().PushSystemCallback(SYSCB_FIRE, Snapshot(record->id));
    game.PumpCallbacks();
    EXPECT_EQ(game.calls, c.fires ? std::vector<std::string>{"OnCommand 4000"} : std::vector<std::string>{});
  }
}

TEST_F(FrameLoopTest, SnapshotsAreFreedAfterDeliveryAlsoForADeletedControl) {
  ControlRecord* record = ControlWithEntity();
  const UINT id = record->id;
  void* live = Snapshot(id);
  Core().PushSystemCallback(SYSCB_ENTER, live);  // handled, answer 0, freed all the same
  Core().DeleteControl(id);
  void* orphan = Snapshot(id);
  Core().PushSystemCallback(SYSCB_PRESS, orphan);  // control gone: nothing happens
  void* targeted = Snapshot(id);
  Core().SendControlCommand(id, SYSCB_PRESS, targeted, 1);  // queued for a target that is gone
  Core().PushSystemCallback(SYSCB_RETEST_MOUSE, Snapshot(id));
  game.PumpCallbacks();
  EXPECT_FALSE(Core().IsMouseSnapshot(live));
  EXPECT_FALSE(Core().IsMouseSnapshot(orphan));
  EXPECT_FALSE(Core().IsMouseSnapshot(targeted));
  // The re-test ran a hit test at the last point, where nothing lies.
  EXPECT_EQ(game.GetMouseInput()->GetState()[MouseInput::kHit], 0);
}

TEST_F(FrameLoopTest, EdgeScrollInACornerScrollsBothWays) {
  ControlRecord* record = ControlWithEntity();
  // A world larger than the 100 x 80 screen, viewed from its middle, so the view can move.
  Screen* screen = Core().GetScreen();
  screen->SetWorldSize(300, 240);
  screen->SetViewCentre(150, 120, 0);
  auto centre = [screen] {
    ScreenViewport v;
    screen->GetViewport(&v);
    return POINT{v.centreX, v.centreY};
  };
  Core().PushSystemCallback(SYSCB_EDGE_SCROLL, Snapshot(record->id, 2, 3));
  game.PumpCallbacks();
  EXPECT_EQ(centre(), (POINT{145, 115}));
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor, (POINT{302, 210}));  // the last correction: top edge
  Core().PushSystemCallback(SYSCB_EDGE_SCROLL, Snapshot(record->id, 95, 75));
  game.PumpCallbacks();
  EXPECT_EQ(centre(), (POINT{150, 120}));
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor, (POINT{395, 270}));
  Core().PushSystemCallback(SYSCB_EDGE_SCROLL, Snapshot(4711, 2, 3));  // no such control
  game.PumpCallbacks();
  EXPECT_EQ(centre(), (POINT{150, 120}));
}

TEST_F(FrameLoopTest, UserCommandsReturnTheGamesResults) {
  game.userCallbackResult = 1;
  void* freed = EngineObject::NewArgBlock(4);
  Core().PushSystemCallback(SYSCB_USER_CALLBACK, freed);  // answer 1: freed
  Core().PushSystemCallback(SYSCB_USER_SIGNAL, nullptr);
  game.PumpCallbacks();
  // Checked before the next block is made: that one may take the freed block's address.
  EXPECT_FALSE(Held(freed));
  game.userCallbackResult = 0;
  void* kept = EngineObject::NewArgBlock(4);
  Core().PushSystemCallback(SYSCB_USER_CALLBACK, kept);  // answer 0: kept
  game.PumpCallbacks();
  EXPECT_TRUE(Held(kept));
  EXPECT_EQ(game.calls, (std::vector<std::string>{"OnUserCallback", "OnUserSignal", "OnUserCallback"}));
}

TEST_F(FrameLoopTest, DeletionCommandsActOnlyOnObjectsThatStillExist) {
  ControlRecord* record = ControlWithEntity();
  const UINT controlId = record->id;
  Entity* entity = Core().FindEntity(record->entityId);
  const UINT entityId = entity->GetId();
  Entity* other = Core().CreateEntity(ENTITY_BASE, "o", 0, 0, 1, 1, 0.0, 1, 0, 1.0);
  const UINT otherId = other->GetId();
  Core().PushSystemCallback(SYSCB_DELETE_ENTITY, other);
  Core().PushSystemCallback(SYSCB_DELETE_ENTITY, other);  // already gone: ignored
  Core().PushSystemCallback(SYSCB_DELETE_CONTROL, record);
  game.PumpCallbacks();
  EXPECT_EQ(Core().FindEntity(otherId), nullptr);
  EXPECT_EQ(Core().FindControl(controlId), nullptr);
  EXPECT_NE(Core().FindEntity(entityId), nullptr);

  int deleted = 0;
  auto* object = new RecordingObject(nullptr, &deleted);
  Core().RegisterObject(object);
  object->SetCore(&Core());
  Core().PushSystemCallback(SYSCB_DESTROY_OBJECT, static_cast<EngineObject*>(object));
  Core().PushSystemCallback(SYSCB_DESTROY_OBJECT, static_cast<EngineObject*>(object));
  game.PumpCallbacks();
  EXPECT_EQ(deleted, 1);
}

TEST_F(FrameLoopTest, CursorMoveAndDebugCommands) {
  ControlRecord* record = ControlWithEntity();
  Entity* e = Core().FindEntity(record->entityId);
  Core().PushSystemCallback(SYSCB_SET_CURSOR, const_cast<char*>("hand"));
  Core().PushSystemCallback(SYSCB_MOVE_TO_MOUSE, Snapshot(record->id, 12, 34));
  SetChatLineSink(&CollectChat);
  g_chat.clear();
  Core().PushSystemCallback(SYSCB_DEBUG_POINT, Snapshot(record->id, 7, 8));
  game.PumpCallbacks();
  SetChatLineSink(nullptr);
  EXPECT_EQ(game.GetMouseInput()->CursorImage(), "hand");
  EXPECT_EQ(e->GetX(), 12);
  EXPECT_EQ(e->GetY(), 34);
  EXPECT_EQ(g_chat, (std::vector<std::string>{"MousePoint:(7,8)\r\n",
                                              "GetObject:" + std::to_string(record->id) + "\r\n"}));
}

TEST_F(FrameLoopTest, MouseCommandsWithABlockThatIsNoSnapshotAreDoneWithoutReadingIt) {
  ControlRecord* record = ControlWithEntity();
  Entity* e = Core().FindEntity(record->entityId);
  e->SetBlend(0.5);
  Screen* screen = Core().GetScreen();
  screen->SetWorldSize(300, 240);
  screen->SetViewCentre(150, 120, 0);
  auto centre = [screen] {
    ScreenViewport v;
    screen->GetViewport(&v);
    return POINT{v.centreX, v.centreY};
  };
  SetChatLineSink(&CollectChat);
  g_chat.clear();
  for (UINT command : {SYSCB_ENTER, SYSCB_RELEASE, SYSCB_DRAG, SYSCB_FIRE, SYSCB_DEBUG_POINT,
                       SYSCB_MOVE_TO_MOUSE, SYSCB_EDGE_SCROLL}) {
    // Too short to hold the mouse words: none of them may be read.
    void* shortBlock = ResourceManager::Instance().NewMemRes(4);
    Core().PushSystemCallback(command, shortBlock);
    // Laid out like a snapshot of the control, but a block the engine did not make as one.
    auto* words =
        static_cast<std::int32_t*>(ResourceManager::Instance().NewMemRes(30 * sizeof(std::int32_t)));
    words[3] = static_cast<std::int32_t>(record->id);
    words[5] = words[6] = 2;
    words[7] = words[8] = 9;
    Core().PushSystemCallback(command, words);
    game.PumpCallbacks();
    SCOPED_TRACE(command);
    EXPECT_FALSE(Held(shortBlock));  // both blocks are freed as before (the command answers 1)
    EXPECT_FALSE(Held(words));
    EXPECT_EQ(e->GetX(), 50);
    EXPECT_EQ(e->GetY(), 40);
    EXPECT_DOUBLE_EQ(e->GetBlend(), 0.5);
    EXPECT_EQ(centre(), (POINT{150, 120}));
    EXPECT_TRUE(g_chat.empty());
  }
  SetChatLineSink(nullptr);
}

TEST_F(FrameLoopTest, ComposeStretchesToTheDeviceAndTheOverlayOutlinesRedrawnAreas) {
  // A device twice the logical size.
  game.SetFixedLogicalSize(1, 100, 80);
  HDC probe = CreateCompatibleDC(nullptr);
  game.OnSize(probe, 200, 160);
  EXPECT_EQ(game.GetLogicalWidth(), 100);
  game.OnConsoleCommand("/show invalidatearea");
  Core().GetScreen()->Invalidate(10, 10, 20, 20);
  game.Compose();
  EXPECT_EQ(game.calls, (std::vector<std::string>{"OnDrawDebugOverlay"}));
  HBITMAP target = CreateCompatibleBitmap(probe, 200, 160);
  HGDIOBJ old = SelectObject(probe, target);
  game.Present(probe);
  // The outline's corner at logical (10, 10) lands at device (20, 20); inside stays black.
  EXPECT_EQ(GetPixel(probe, 20, 20), RGB(0x27, 0xFE, 0x2D));
  EXPECT_EQ(GetPixel(probe, 30, 30), RGB(0, 0, 0));
  SelectObject(probe, old);
  DeleteObject(target);
  DeleteDC(probe);
}

TEST_F(FrameLoopTest, TheChangedDeviceAreaIsWhatTheCompositionsSinceTheLastLookRedrew) {
  HDC probe = CreateCompatibleDC(nullptr);
  game.OnSize(probe, 200, 160);
  RECT changed;
  game.TakeChangedDeviceRect(&changed);  // the sizing's whole-screen composition
  game.Compose();
  EXPECT_FALSE(game.TakeChangedDeviceRect(&changed));  // nothing to redraw
  EXPECT_EQ(changed, RECT{});

  // Two compositions before one look: their bounds, once.
  Core().GetScreen()->Invalidate(10, 10, 20, 20);
  game.Compose();
  Core().GetScreen()->Invalidate(50, 40, 60, 45);
  game.Compose();
  ASSERT_TRUE(game.TakeChangedDeviceRect(&changed));
  EXPECT_EQ(changed, (RECT{10, 10, 60, 45}));
  EXPECT_FALSE(game.TakeChangedDeviceRect(&changed));

  // A stretched device: scaled outwards, a pixel more for the smoothing, inside the device.
  game.SetFixedLogicalSize(1, 100, 80);
  game.OnSize(probe, 200, 160);
  game.TakeChangedDeviceRect(&changed);
  Core().GetScreen()->Invalidate(10, 10, 21, 20);
  Core().GetScreen()->Invalidate(90, 75, 100, 80);
  game.Compose();
  ASSERT_TRUE(game.TakeChangedDeviceRect(&changed));
  EXPECT_EQ(changed, (RECT{19, 19, 200, 160}));
  Core().GetScreen()->Invalidate(10, 10, 21, 20);
  game.Compose();
  ASSERT_TRUE(game.TakeChangedDeviceRect(&changed));
  EXPECT_EQ(changed, (RECT{19, 19, 43, 41}));

  // The debug overlay's text changes with every frame: the whole device.
  game.OnConsoleCommand("/showfps");
  Core().GetScreen()->Invalidate(10, 10, 20, 20);
  game.Compose();
  ASSERT_TRUE(game.TakeChangedDeviceRect(&changed));
  EXPECT_EQ(changed, (RECT{0, 0, 200, 160}));
  DeleteDC(probe);
}

TEST_F(FrameLoopTest, TheOverlayWritesTheAverageFrameTimeInRedAtTheTopLeft) {
  HDC probe = CreateCompatibleDC(nullptr);
  game.OnSize(probe, 200, 160);
  game.OnConsoleCommand("/showfps");
  HostViewState view;
  view.averageFrameTime = 33;
  game.SetViewState(view);
  Core().GetScreen()->Invalidate(0, 0, 200, 160);
  game.Compose();
  HBITMAP target = CreateCompatibleBitmap(probe, 200, 160);
  HGDIOBJ old = SelectObject(probe, target);
  game.Present(probe);
  // "FCT:33" in the DC's 16-pixel system font: red ink in the first row of text, nothing below.
  int red = 0, elsewhere = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 200; ++x) {
      const COLORREF c = GetPixel(probe, x, y);
      if (c == RGB(0, 0, 0)) continue;
      if (x < 80 && y < 16 && GetRValue(c) > 0 && GetGValue(c) == 0 && GetBValue(c) == 0)
        ++red;
      else
        ++elsewhere;
    }
  EXPECT_GT(red, 30);
  EXPECT_EQ(elsewhere, 0);
  SelectObject(probe, old);
  DeleteObject(target);
  DeleteDC(probe);
}

TEST_F(FrameLoopTest, AFrameRedrawsTheOldAndNewPlaceOfAMovedEntity) {
  // A red picture through the core's own picture painter.
  Entity* e = Core().CreateEntity(ENTITY_IMAGE, "e", 20, 20, 10, 10, 0.0, 1, 1, 1.0);
  scenetest::MakeFilled(*e, 0xFFFF0000u);
  ASSERT_NE(e->AddToScreen(Core().GetScreen(), 2), 0u);
  game.Compose();
  HDC probe = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(probe, 100, 80);
  HGDIOBJ old = SelectObject(probe, target);
  game.Present(probe);
  EXPECT_EQ(GetPixel(probe, 20, 20), RGB(0xFF, 0, 0));

  e->MoveTo(60, 40);
  e->Redraw();
  game.Compose();
  EXPECT_EQ(Core().GetScreen()->GetDirtyRects(), (std::vector<RECT>{{15, 15, 25, 25}, {55, 35, 65, 45}}));
  game.Present(probe);
  EXPECT_EQ(GetPixel(probe, 20, 20), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(probe, 60, 40), RGB(0xFF, 0, 0));
  SelectObject(probe, old);
  DeleteObject(target);
  DeleteDC(probe);
}

}  // namespace
