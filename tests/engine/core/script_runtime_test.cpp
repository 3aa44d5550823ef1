/*
 * Runs scripts inside a full game object on a simulated clock and checks what they compute, show
 * and draw. A test loads source into the host and starts it, then moves time on with Advance or
 * Frame so that waits, timers and queued starts are carried out. Results come back by two ways: 记录
 * calls land in RecordingHost::record, and errors become message boxes gathered in game.boxes.
 * Neither list empties itself, so tests that look at one stage alone clear them first. Failed
 * instances stay in the running list, which is why several counts are taken as differences.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "engine/core/game_base.h"
#include "engine/core/script_host.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/picture_entity.h"
#include "platform/base/text.h"
#include "platform/display/display_backend.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/support/pps_writer.h"
#include "tests/support/test_output.h"

namespace {

// A host whose CallExtension answers 记录: the calling instance's values joined with "," go to
// the record, so a test sees what a script computed.
class RecordingHost : public ScriptHost {
 public:
  // Names other than 记录 are answered with SCRIPT_NOT_HANDLED, so a function nobody knows still
  // ends in the unsupported-function message.
  int CallExtension(ScriptInstance* instance) override {
    if (instance->GetFunctionName() != "记录") return SCRIPT_NOT_HANDLED;
    // Called without arguments, 记录() joins the values left by the statement before it, which is
    // how the tests read a callee's results or those of 读取实体.
    record.push_back(instance->JoinValues());
    return SCRIPT_NEXT;
  }
  std::vector<std::string> record;
};

// The game object makes the recording host in place of the plain one, as a game's own host would.
class ScriptGame : public enginetest::RecordingGame {
 public:
  // SetUp reads the host member once the game and its screen are set up, so this hook has to have
  // run by then.
  void CreateScriptHost() override {
    host = new RecordingHost;
    InstallScriptHost(host);
  }
  RecordingHost* host = nullptr;
};

constexpr int kWidth = 320, kHeight = 240;

class ScriptRuntimeTest : public enginetest::LoggedTest {
 protected:
  void SetUp() override {
    ResourceManager::Instance().SetResourceDir(m_dir.Path().c_str());
    game.Init();
    game.InitScreen(nullptr, kWidth, kHeight);
    host = game.host;
    // Fixes the time base the tests count from: a wait of 500 ends at 10500, and the time stamp
    // after one 30 ms frame reads 10030.
    m_clock.SetTicks(10000);
    Frame();  // the engine clock's first reading, a frame at 10000
  }
  void TearDown() override {
    game.Cleanup();
    if (m_targetDc) DeleteDC(m_targetDc);
    if (m_target) DeleteObject(m_target);
  }
  // One tick of the view's frame timer: commands, then a frame when one is due.
  void Frame() {
    // Commands are pumped on every tick, even when no frame is due, so a queued script start does
    // not wait for the next frame. Pending work is applied between OnFrame and Compose, so that
    // the composed picture already contains it.
    EngineCore& engine = game.Engine();
    game.PumpCallbacks();
    if (!game.IsFrameDue()) return;
    game.OnFrame();
    if (engine.HasPendingWork()) engine.RunApplies();
    game.Compose();
  }
  // Moves the clock in steps of 10 ms with a tick after each, so frames fall due at their usual
  // spacing. One large jump would give a single tick. A value that is no multiple of ten is
  // rounded up: 25 moves the clock by 30.
  void Advance(int ms) {
    for (int i = 0; i < ms; i += 10) {
      m_clock.Advance(10);
      Frame();
    }
  }
  void Load(const std::string& source) { ASSERT_GT(host->LoadScriptText(source.c_str()), 0) << source; }
  // A script t with the body, started at once; its status.
  int Run(const std::string& body) {
    // The first definition of a name wins, so a reused name would run an older body. The counter
    // gives every call a name of its own: t1, t2 and so on.
    static int serial = 0;
    const std::string name = "t" + std::to_string(++serial);
    Load("脚本开始 " + name + "(); " + body + " 脚本结束;");
    // Kept for CallError, which has to name the script that failed.
    scriptName = name;
    return host->StartScript(name, "");
  }
  // The texts of the message boxes shown so far (command 88 carried out).
  std::vector<std::string> Boxes() {
    game.PumpCallbacks();
    std::vector<std::string> out;
    for (const EngineMessageBox& box : game.boxes) out.push_back(box.text);
    return out;
  }
  // Builds the exact text of a failed call. Kind 1 is too few arguments, 10 is a call that could
  // not be carried out, and any other kind, 20 in these tests, is an argument that is not valid.
  std::string CallError(int kind, const std::string& function) {
    const char* tails[] = {"参数不足!", "失败!", "失败,参数不合法!"};
    const char* tail = kind == 1 ? tails[0] : kind == 10 ? tails[1] : tails[2];
    return "<color=255>脚本<rgb=0,0,255;>" + scriptName + "<rgb=255,255,255>调用函数<rgb=0,255,0>" +
           function + "<rgb=255,255,255>" + tail;
  }
  // Takes one id as recorded text; std::stoul throws when the text does not start with a number.
  Entity* EntityOf(const std::string& idText) { return game.Engine().FindEntity(std::stoul(idText)); }
  // A picture of frames stacked vertically, each of one colour, registered under name.
  void Picture(const std::string& name, int frames, const char* folder = "") {
    ppswriter::PpsPicture p;
    p.width = 8;
    p.height = 6;
    for (int f = 0; f < frames; ++f) {
      ppswriter::PpsFrame frame;
      for (int i = 0; i < 8 * 6; ++i) frame.pixels.insert(frame.pixels.end(), {0, 0, 255, 255});
      p.frames.push_back(frame);
    }
    const std::vector<std::uint8_t> bytes = ppswriter::WritePps(p);
    m_dir.Write(std::string(folder) + name + ".pps", std::string(bytes.begin(), bytes.end()));
    // With a folder given the file is only written, so the resource manager does not know it by
    // name yet.
    if (!*folder)
      ResourceManager::Instance().RegisterResource((name + ".pps").c_str(), name.c_str(), ".imge", false, 1);
  }
  // The whole screen composed and written to test-output/<name>.
  const platform::Surface& Render(const std::string& name) {
    Screen* screen = game.Engine().GetScreen();
    // The bitmap is made once and used again, so the reference returned by an earlier call shows
    // the newer picture after the next one. Copy the pixels to compare two renders.
    if (!m_targetDc) {
      m_targetDc = CreateCompatibleDC(nullptr);
      m_target = CreateCompatibleBitmap(m_targetDc, kWidth, kHeight);
    }
    HGDIOBJ old = SelectObject(m_targetDc, m_target);
    // Marks the whole screen for drawing, so the result does not depend on which parts had
    // changed.
    screen->InvalidateAll();
    screen->Render(0, m_targetDc);
    // The bitmap must not stay selected in the DC, or TearDown could not delete it properly.
    SelectObject(m_targetDc, old);
    platform::SaveSurfacePng(m_target->surface, testsupport::TestOutputFile(name));
    return m_target->surface;
  }

  ScriptGame game;
  RecordingHost* host = nullptr;
  std::string scriptName;

 private:
  HDC m_targetDc = nullptr;
  HBITMAP m_target = nullptr;
};

TEST_F(ScriptRuntimeTest, AMissingScriptIsReported) {
  EXPECT_EQ(host->StartScript("无此脚本", ""), SCRIPT_ERROR);
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{"<break;break;>   脚本运行错误,无此脚本不存在!<break;break>"}));
  EXPECT_EQ(host->GetRunningCount(), 0);
}

TEST_F(ScriptRuntimeTest, ASerialCalleeThatWaitsHoldsItsCallerUntilItFinishes) {
  Load(
      "脚本开始 慢(a); 等待(500); b = a + 1; 传出 b, \"x,y\"; 脚本结束;"
      "脚本开始 主(); r = 慢(5); 记录(r, 后); 脚本结束;");
  // StartScript runs the script at once and returns at the first wait. The wait is in the callee,
  // yet the caller reports it as its own status.
  EXPECT_EQ(host->StartScript("主", ""), SCRIPT_WAIT);
  // Ids start at 1: the caller, then its callee.
  ASSERT_NE(host->FindRunning(1), nullptr);
  EXPECT_EQ(host->FindRunning(1)->GetName(), "主");
  EXPECT_EQ(host->FindRunning(1)->GetAwaitedId(), 2u);
  EXPECT_EQ(host->FindRunning(1)->GetStatus(), SCRIPT_WAIT);
  EXPECT_EQ(host->FindRunning(2)->GetName(), "慢");
  EXPECT_EQ(host->GetRunningCount(), 2);
  // Started at 10000: nothing moves before 10500; the first 30 ms frame at or after it (10510, as
  // frames fall 30 ms apart on 10 ms ticks) finishes the callee and the caller goes on with its
  // values.
  Advance(500);
  EXPECT_TRUE(host->record.empty());
  m_clock.Advance(10);
  Frame();
  // 5 + 1 gives 6. The callee hands back 6 and "x,y", but r takes the first value only. 后 was
  // never assigned and stands for its own text.
  EXPECT_EQ(host->record, (std::vector<std::string>{"6,后"}));
  EXPECT_EQ(host->GetRunningCount(), 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScriptRuntimeTest, ResultsTravelAsTextSplitAtCommas) {
  // 两() is called without taking its result, and the empty 记录() then records the values the call
  // left behind.
  Load("脚本开始 两(); 传出 \"a,b\"; 脚本结束; 脚本开始 主(); 两(); 记录(); 脚本结束;");
  EXPECT_EQ(host->StartScript("主", ""), SCRIPT_FINISHED);
  EXPECT_EQ(host->record, (std::vector<std::string>{"a,b"}));
}

TEST_F(ScriptRuntimeTest, AParallelCalleeStartsAtTheNextPumpAndItsResultsAreDropped) {
  Load(
      "脚本开始 子(a); 记录(子, a); 传出 99; 脚本结束;"
      "脚本开始 主(); 并行; 子(1); 记录(主); 脚本结束;");
  EXPECT_EQ(host->StartScript("主", ""), SCRIPT_FINISHED);
  EXPECT_EQ(host->record, (std::vector<std::string>{"主"}));  // the caller went on at once
  // The caller has finished and is gone; the one counted is the callee, which waits for its start
  // command.
  EXPECT_EQ(host->GetRunningCount(), 1);
  game.PumpCallbacks();
  EXPECT_EQ(host->record, (std::vector<std::string>{"主", "子,1"}));
  EXPECT_EQ(host->GetRunningCount(), 0);
}

TEST_F(ScriptRuntimeTest, AnUnknownFunctionFailsWithOneMessage) {
  Load("脚本开始 内(); 无此函数(1); 脚本结束; 脚本开始 外(); 内(); 记录(不到); 脚本结束;");
  EXPECT_EQ(host->StartScript("外", ""), SCRIPT_ERROR);
  // The callee's failure is shown; its serial caller has no text of its own and shows none.
  EXPECT_EQ(
      Boxes(),
      (std::vector<std::string>{
          "<color=255>脚本<rgb=0,0,255;>内<rgb=255,255,255>调用了一个不支持的函数<rgb=0,255,0>无此函数"}));
  EXPECT_TRUE(host->record.empty());
  // Failed instances stay in the running list and are counted.
  EXPECT_EQ(host->GetRunningCount(), 2);
  game.ShowSystemInfo();
  EXPECT_NE(game.boxes.back().text.find(" 运行脚本：<color=255>2<color=16777215;break>"), std::string::npos);
}

TEST_F(ScriptRuntimeTest, AStatementErrorIsShownAndTheInstanceStays) {
  EXPECT_EQ(Run("运算 +;"), SCRIPT_ERROR);
  ASSERT_EQ(Boxes().size(), 1u);
  // Only the start of the message is compared, since the text goes on after the comma.
  EXPECT_EQ(Boxes()[0].rfind("运算传入参数不能小于2,", 0), 0u);
  EXPECT_EQ(host->GetRunningCount(), 1);
}

TEST_F(ScriptRuntimeTest, ScriptsThatCallOrStartThemselvesStopAtTheCapWithOneMessage) {
  Load("脚本开始 自(); 自(); 脚本结束;");
  EXPECT_EQ(host->StartScript("自", ""), SCRIPT_ERROR);
  const std::string capped = "<color=255>调用脚本<rgb=0,0,255;>自<rgb=255,255,255>失败,串行调用被打断!";
  EXPECT_EQ(Boxes(), std::vector<std::string>{capped});
  // With a limit of N, N nested runs start and run N + 1 is refused. The refused one is in the
  // list as well, and the error passes up through every serial caller.
  EXPECT_EQ(host->GetRunningCount(), ScriptHost::kRunDepthLimit + 1);  // every level failed and stays

  game.boxes.clear();
  Load("脚本开始 再(); 触发脚本(再); 记录(再); 脚本结束;");
  // The failed runs of the first half are still in the list, so only the difference counts from
  // here on.
  const int before = host->GetRunningCount();
  EXPECT_EQ(host->StartScript("再", ""), SCRIPT_FINISHED);
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "<color=255>调用脚本<rgb=0,0,255;>再<rgb=255,255,255>失败,串行调用被打断!"});
  // A refused 触发脚本 does not fail the script that asked for it. Each of the runs that started goes
  // on to its 记录 and finishes, and the refused run records nothing.
  EXPECT_EQ(host->record.size(), static_cast<std::size_t>(ScriptHost::kRunDepthLimit));
  EXPECT_EQ(host->GetRunningCount(), before + 1);  // only the run that was refused
}

TEST_F(ScriptRuntimeTest, ALoopThatKeepsAppendingStopsWithOneMessage) {
  // The condition stays true and nothing in the loop waits, so StartScript returns only because
  // the host cuts the run short.
  EXPECT_EQ(Run("s = \"s\"; 当 (1) { s = s + \"0123456789\"; }"), SCRIPT_ERROR);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"<color=255>调用脚本<rgb=0,0,255;>" + scriptName +
                                              "<rgb=255,255,255>失败,串行调用被打断!"});
  EXPECT_EQ(host->GetRunningCount(), 1);
}

TEST_F(ScriptRuntimeTest, ArgumentsAndResultsPastTheLongestTextStopTheRunWithOneMessage) {
  // A call's arguments and a callee's results travel joined as one text: 4096 bytes at most.
  // S stands for 2048 bytes in s, so "s, s" joins to 4097 bytes and "s + s" to 4096.
  std::string twoKiB = "s = \"0123456789abcdef\";";
  // Seven doublings of 16 bytes: 32, 64, 128, 256, 512, 1024, 2048.
  for (int i = 0; i < 7; ++i) twoKiB += " s = s + s;";
  struct Case {
    const char* caller;  // its name
    const char* callerBody;
    const char* callee;  // its name, parameters and body
    int status;
    // Arguments that are too long stop the caller that joins them, results that are too long stop
    // the callee that hands them back.
    const char* stopped;  // whose run was cut short, or null
    std::vector<std::string> record;
  } cases[] = {
      {"主甲", "S 收甲(s, s);", "收甲(a, b); 记录(收);", SCRIPT_ERROR, "主甲", {}},
      {"主乙", "S 收乙(s + s);", "收乙(a); 记录(收);", SCRIPT_FINISHED, nullptr, {"收", "主"}},
      {"主丙", "给甲();", "给甲(); S 传出 s, s;", SCRIPT_ERROR, "给甲", {}},
      {"主丁", "给乙();", "给乙(); S t = s + s; 传出 t;", SCRIPT_FINISHED, nullptr, {"主"}},
  };
  const auto expand = [&](std::string text) {
    // Replaces the first capital S only; the small s is the script's own variable. Text without a
    // capital S comes back unchanged.
    if (const std::size_t at = text.find('S'); at != std::string::npos) text.replace(at, 1, twoKiB);
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    game.boxes.clear();
    host->record.clear();
    Load("脚本开始 " + expand(c.callee) + " 脚本结束; 脚本开始 " + c.caller + "(); " + expand(c.callerBody) +
         " 记录(主); 脚本结束;");
    const int running = host->GetRunningCount();
    EXPECT_EQ(host->StartScript(c.caller, ""), c.status);
    if (c.stopped) {
      EXPECT_EQ(Boxes(),
                std::vector<std::string>{"<color=255>调用脚本<rgb=0,0,255;>" + std::string(c.stopped) +
                                         "<rgb=255,255,255>失败,串行调用被打断!"});
      EXPECT_EQ(host->record, c.record);
      // How many stay depends on the side that failed: in the first case the callee never ran, in
      // the third both callee and caller fail. So the check asks only for more than before.
      EXPECT_GT(host->GetRunningCount(), running);  // failed instances stay
    } else {
      EXPECT_TRUE(Boxes().empty());
      EXPECT_EQ(host->record, c.record);
      EXPECT_EQ(host->GetRunningCount(), running);
    }
  }
}

TEST_F(ScriptRuntimeTest, ResumeCommandsRunOnlyInstancesStillRunning) {
  Load("脚本开始 等(); 等待(100); 记录(醒); 脚本结束;");
  EXPECT_EQ(host->StartScript("等", ""), SCRIPT_WAIT);
  // The id itself is carried in the pointer value; there is no block behind it to read or release.
  const auto idArg = [](std::uintptr_t id) { return reinterpret_cast<void*>(id); };
  // Sent before the 100 ms are over: the command takes the instance past its wait at once, and its
  // timer is still to come.
  ControlEvent resume{SCRIPT_CMD_RESUME, idArg(1)};
  EXPECT_EQ(host->OnEvent(&resume), 0);
  EXPECT_EQ(host->record, (std::vector<std::string>{"醒"}));
  EXPECT_EQ(host->OnEvent(&resume), 0);  // instance 1 is finished and gone: dropped
  ControlEvent stranger{SCRIPT_CMD_START, idArg(77)};
  EXPECT_EQ(host->OnEvent(&stranger), 0);
  // A code that is no script command is answered with 1, where the script commands above give 0
  // even when their instance is gone.
  ControlEvent other{5, nullptr};
  EXPECT_EQ(host->OnEvent(&other), 1);
  // A failed instance is never resumed, nor a caller waiting for its callee.
  Load(
      "脚本开始 坏(); 运算 +; 记录(坏); 脚本结束; 脚本开始 子(); 等待(50); 脚本结束; 脚本开始 父(); 子(); "
      "记录(父); 脚本结束;");
  EXPECT_EQ(host->StartScript("坏", ""), SCRIPT_ERROR);
  EXPECT_EQ(host->StartScript("父", ""), SCRIPT_WAIT);
  // Ids go on counting after 等, which was 1: 坏 is 2, 父 is 3 and its callee 子 is 4. The two poked
  // here are the failed one and the caller.
  for (std::uintptr_t id : {2, 3}) {
    ControlEvent poke{SCRIPT_CMD_RESUME, idArg(id)};
    EXPECT_EQ(host->OnEvent(&poke), 0);
  }
  EXPECT_EQ(host->record.size(), 1u);
  EXPECT_EQ(Boxes().size(), 1u);  // the failure's own box
  game.boxes.clear();
  Advance(200);  // the first timer fires for the finished instance: dropped; the callee's resumes
  // 子 waited 50 ms, so its own timer ends it within the 200 and 父 then goes on to its 记录.
  EXPECT_EQ(host->record, (std::vector<std::string>{"醒", "父"}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScriptRuntimeTest, GeneralFunctions) {
  // Three names of one function. Red is the low byte, so (255, 0, 0) gives 255 and blue gives 255
  // * 65536 = 16711680. A component keeps its low 8 bits, so 256 counts as 0.
  EXPECT_EQ(Run("记录(RGB(255, 0, 0), 颜色(0, 0, 255), 红黄绿(256, 0, 0));"), SCRIPT_FINISHED);
  // 传入 takes the values left by the call before it and puts them in w and h in order.
  EXPECT_EQ(Run("获取当前屏幕大小(); 传入 w, h; 记录(w, h);"), SCRIPT_FINISHED);
  EXPECT_EQ(Run("x = 播放音效(ding.wav); 记录(x);"), SCRIPT_FINISHED);
  Load("脚本开始 s(a, b); 记录(s, a, b); 脚本结束;");
  // Both names start s at once and run it to its end before the next statement, so 后 is recorded
  // last.
  EXPECT_EQ(Run("触发脚本(s, 甲, 乙); RUNSCRIPT(s, 丙, 丁); 记录(后);"), SCRIPT_FINISHED);
  EXPECT_EQ(host->record,
            (std::vector<std::string>{"255,16711680,0", "320,240", "ding.wav", "s,甲,乙", "s,丙,丁", "后"}));
  // One frame spacing, so the engine clock that 时间戳 writes moves from 10000 to 10030.
  m_clock.Advance(30);
  Frame();
  EXPECT_EQ(Run("时间戳(开始);"), SCRIPT_FINISHED);
  EXPECT_EQ(LogLines().back(), "10030:开始");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScriptRuntimeTest, MissingArgumentsAreKindOne) {
  const char* calls[] = {"等待",     "WAIT",     "RGB",      "触发脚本",     "时间戳",   "播放音效",
                         "创建平面", "创建图片", "操作实体", "读取实体",     "绑定实体", "解除绑定",
                         "贴图",     "操作图片", "操作平面", "设置资源目录", "动态加载"};
  for (const char* call : calls) {
    game.boxes.clear();
    // These functions need two arguments or more and are called with one; the others are called
    // with none. RGB needs three, so one is too few for it as well.
    const bool twoNeeded = std::string(call) == "RGB" || std::string(call) == "创建平面" ||
                           std::string(call).find("实体") != std::string::npos ||
                           std::string(call) == "解除绑定" || std::string(call) == "贴图" ||
                           std::string(call).find("操作") == 0;
    EXPECT_EQ(Run(std::string(call) + (twoNeeded ? "(1);" : "();")), SCRIPT_ERROR) << call;
    // The message repeats the name as the script wrote it, so WAIT is reported as WAIT and not as
    // 等待.
    EXPECT_EQ(Boxes(), std::vector<std::string>{CallError(1, call)}) << call;
  }
}

TEST_F(ScriptRuntimeTest, PlanesAndPictures) {
  Picture("四帧", 4);
  // Colour and layer may be left out of 创建平面. The checks below show what then applies: layer 4 and
  // the colour 0xFF00FF. For 创建图片 the numbers after the name are the frame and the layer.
  EXPECT_EQ(Run("记录(创建平面(100, 50)); 记录(创建平面(100, 50, 255, 2)); 记录(创建图片(四帧, 3, 1));"),
            SCRIPT_FINISHED);
  ASSERT_EQ(host->record.size(), 3u);
  const Entity* plane = EntityOf(host->record[0]);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->GetKind(), ENTITY_CANVAS);
  // Without 坐标 a new entity lies far outside the screen, so a script has to place it before it can
  // be seen.
  EXPECT_EQ(plane->GetX(), -100000);
  EXPECT_EQ(plane->GetY(), -100000);
  EXPECT_EQ(plane->GetLayer(), 4);
  EXPECT_EQ(plane->GetWidth(), 100);
  EXPECT_EQ(plane->GetHeight(), 50);
  EXPECT_EQ(CanvasEntity::Data(*plane)->fillColor, 0xFF00FFu);
  const Entity* red = EntityOf(host->record[1]);
  EXPECT_EQ(red->GetLayer(), 2);
  EXPECT_EQ(CanvasEntity::Data(*red)->fillColor, 255u);
  const Entity* picture = EntityOf(host->record[2]);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetKind(), ENTITY_IMAGE);
  EXPECT_EQ(picture->GetLayer(), 1);
  EXPECT_EQ(ImageEntity::Info(picture)->sy, 3 * 6);  // frame 3 of frames stacked 6 high
  // The id is pushed as an unsigned value.
  host->record.clear();
  Load("脚本开始 类(); p = 创建平面(4, 4); 记录(p); 脚本结束;");
  EXPECT_EQ(host->StartScript("类", ""), SCRIPT_FINISHED);
  // Sizes a canvas cannot have are a creation failure, never a throw.
  for (const char* size : {"65535, 65535", "65536, 1", "0, 5"}) {
    game.boxes.clear();
    EXPECT_EQ(Run(std::string("创建平面(") + size + ");"), SCRIPT_ERROR) << size;
    EXPECT_EQ(Boxes(), std::vector<std::string>{CallError(10, "创建平面")}) << size;
  }
}

TEST_F(ScriptRuntimeTest, EntityFunctions) {
  // The words after the id are worked through from left to right, each taking the values it needs:
  // 坐标 two, 显示 none, 半透明 one.
  EXPECT_EQ(Run("p = 创建平面(40, 20); 记录(p); 操作实体(p, 坐标, 10, 20, 显示, 半透明, 0.5);"
                "读取实体(p, 坐标, 宽度, 显示, 半透明, 类型, 老爸); 记录();"),
            SCRIPT_FINISHED);
  ASSERT_EQ(host->record.size(), 2u);
  Entity* p = EntityOf(host->record[0]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetX(), 10);
  EXPECT_EQ(p->GetY(), 20);
  EXPECT_TRUE(p->IsVisible());
  EXPECT_DOUBLE_EQ(p->GetBlend(), 0.5);
  // 坐标 gives two values, the other words one each: width 40, visible TRUE, blend with six
  // decimals, kind 4096 for a plane, and 0 for 老爸 because there is no parent.
  EXPECT_EQ(host->record[1], "10,20,40,TRUE,0.500000,4096,0");

  // An unknown word after a working one: kind 20, the first kept.
  const std::string id = host->record[0];
  EXPECT_EQ(Run("操作实体(" + id + ", 位移, 5, 6, 跳舞);"), SCRIPT_ERROR);
  // 10 + 5: the 位移 before the unknown word has been carried out and is not taken back.
  EXPECT_EQ(p->GetX(), 15);
  EXPECT_EQ(Boxes(), std::vector<std::string>{CallError(20, "操作实体")});
  game.boxes.clear();
  EXPECT_EQ(Run("操作实体(" + id + ", 坐标, 1);"), SCRIPT_ERROR);
  EXPECT_EQ(Boxes(), std::vector<std::string>{CallError(1, "操作实体")});
  game.boxes.clear();
  EXPECT_EQ(Run("操作实体(9999, 显示);"), SCRIPT_ERROR);
  EXPECT_EQ(Boxes(), std::vector<std::string>{CallError(10, "操作实体")});
  game.boxes.clear();

  // Links: 标准 by default, 全部, 位置 with 删除; then unlinking two children at once.
  host->record.clear();
  EXPECT_EQ(Run("a = 创建平面(4, 4); b = 创建平面(4, 4); c = 创建平面(4, 4); d = 创建平面(4, 4);"
                "绑定实体(a, b); 绑定实体(a, c, 全部); 绑定实体(a, d, 位置, 删除); 记录(a, b, c, d);"
                "读取实体(a, 坐标, 儿子, 0); 记录();"),
            SCRIPT_FINISHED);
  ASSERT_EQ(host->record.size(), 2u);
  // Splits the recorded text at its commas into the ids of a, b, c and d; the part after the last
  // comma is added once the loop ends.
  const std::vector<std::string> ids = [&] {
    std::vector<std::string> out;
    std::string s = host->record[0];
    for (std::size_t at; (at = s.find(',')) != std::string::npos; s = s.substr(at + 1))
      out.push_back(s.substr(0, at));
    out.push_back(s);
    return out;
  }();
  Entity* parent = EntityOf(ids[0]);
  ASSERT_EQ(parent->GetLinkCount(), 3u);
  EXPECT_EQ(parent->GetLink(0)->flags,
            LINK_POSITION | LINK_Z | LINK_ROTATE | LINK_VISIBILITY | LINK_BLEND | LINK_REDRAW);
  // 全部 adds size, clip and ownership to the default set.
  EXPECT_EQ(parent->GetLink(1)->flags, LINK_POSITION | LINK_Z | LINK_ROTATE | LINK_VISIBILITY | LINK_BLEND |
                                           LINK_REDRAW | LINK_SIZE | LINK_CLIP | LINK_OWNED);
  // 位置 links position, depth and rotation only; the ownership flag comes from 删除.
  EXPECT_EQ(parent->GetLink(2)->flags, LINK_POSITION | LINK_Z | LINK_ROTATE | LINK_OWNED);
  // 儿子 takes an index and gives the id of the child linked there. Index 0 is b, the first one
  // bound.
  EXPECT_EQ(host->record[1], "-100000,-100000," + ids[1]);
  EXPECT_EQ(Run("绑定实体(" + ids[0] + ", " + ids[1] + ", 胶水);"), SCRIPT_ERROR);
  EXPECT_EQ(Boxes(), std::vector<std::string>{CallError(20, "绑定实体")});
  EXPECT_EQ(Run("解除绑定(" + ids[0] + ", " + ids[1] + ", " + ids[2] + ");"), SCRIPT_FINISHED);
  ASSERT_EQ(parent->GetLinkCount(), 1u);
  EXPECT_EQ(parent->GetChild(0)->GetId(), std::stoul(ids[3]));
  game.boxes.clear();
  // One child is left, so index 5 is past the end and the call fails as a whole.
  EXPECT_EQ(Run("读取实体(" + ids[0] + ", 儿子, 5);"), SCRIPT_ERROR);
  EXPECT_EQ(Boxes(), std::vector<std::string>{CallError(10, "读取实体")});

  // 删除 ends the call: 显示 after it is ignored.
  EXPECT_EQ(Run("操作实体(" + id + ", 删除, 显示);"), SCRIPT_FINISHED);
  EXPECT_EQ(game.Engine().FindEntity(std::stoul(id)), nullptr);
}

TEST_F(ScriptRuntimeTest, PictureEntityFunctions) {
  Picture("三帧", 3);
  // 切帧 moves by a number of frames and wraps at both ends of the picture.
  EXPECT_EQ(Run("q = 创建图片(三帧); 记录(q); 操作图片(q, 切帧, -1); 读取实体(q, 类型); 记录();"),
            SCRIPT_FINISHED);
  ASSERT_EQ(host->record.size(), 2u);
  Entity* q = EntityOf(host->record[0]);
  EXPECT_EQ(ImageEntity::GetFrame(q), 2u);  // -1 from frame 0 of 3
  EXPECT_EQ(host->record[1], "1");
  const std::string id = host->record[0];
  // Without a number 切帧 moves by one: 2 + 1 wraps to 0, and 4 more pass the end once and stop at
  // 1.
  EXPECT_EQ(Run("操作图片(" + id + ", 切帧); 操作图片(" + id + ", 切帧, 4);"), SCRIPT_FINISHED);
  EXPECT_EQ(ImageEntity::GetFrame(q), 1u);  // 2 + 1 + 4 wraps to 1
  // 跳帧 sets the frame itself instead of moving by a number. 播放 leaves it at 0 here because the
  // clock has not moved since.
  EXPECT_EQ(Run("操作图片(" + id + ", 跳帧, 0); 操作图片(" + id + ", 播放, 帧数, 3);"), SCRIPT_FINISHED);
  EXPECT_EQ(ImageEntity::GetFrame(q), 0u);
  // An unknown sub-command is no function of the set: an unsupported function.
  EXPECT_EQ(Run("操作图片(" + id + ", 翻转);"), SCRIPT_ERROR);
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{"<color=255>脚本<rgb=0,0,255;>" + scriptName +
                                     "<rgb=255,255,255>调用了一个不支持的函数<rgb=0,255,0>操作图片"});
  game.boxes.clear();
  host->record.clear();
  // The id is valid but belongs to a plane, so this is a failed call (kind 10) and not an
  // unsupported function.
  EXPECT_EQ(Run("p = 创建平面(4, 4); 记录(p); 操作图片(p, 切帧);"), SCRIPT_ERROR);
  EXPECT_EQ(Boxes(), std::vector<std::string>{CallError(10, "操作图片")});
}

TEST_F(ScriptRuntimeTest, AGbkScriptResourceDrawsAPlaneAndAPicture) {
  // The picture the script loads at run time, in a folder of its own.
  platform::Surface star(30, 30);
  // Draws a disc of radius 14 around (15, 15), since 14 * 14 = 196; pixels outside it stay 0.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      star.Row(y)[x] = (x - 15) * (x - 15) + (y - 15) * (y - 15) < 196 ? 0xFF20C020 : 0;
  std::filesystem::create_directories(m_dir.File("pics"));
  platform::SaveSurfacePng(star, m_dir.File("pics/star.png"));
  // The 等待 splits the script into two stages: the plane can be rendered alone before the picture
  // is loaded and created.
  m_dir.Write("demo.kws", platform::Utf8ToGbk(
                              "// 演示\r\n脚本开始 演示();\r\n"
                              "p = 创建平面(120, 40, RGB(0, 0, 64));\r\n"
                              "操作平面(p, 边界色, RGB(255, 255, 255), 文字, 8, 6, \"<color=255>你好\");\r\n"
                              "操作实体(p, 坐标, 100, 60, 显示);\r\n"
                              "等待(100);\r\n"
                              "设置资源目录(pics);\r\n"
                              "动态加载(star.png);\r\n"
                              "q = 创建图片(star);\r\n"
                              "操作实体(q, 坐标, 200, 60, 显示);\r\n"
                              "脚本结束;\r\n"));
  ResourceManager& rm = ResourceManager::Instance();
  rm.RegisterResource("demo.kws", "demo", ".script", false, 1);
  ASSERT_NE(rm.FindByName("demo.script"), nullptr);
  EXPECT_EQ(host->GetScriptCount(), 1);
  game.ShowSystemInfo();
  EXPECT_NE(game.boxes.back().text.find("加载脚本：<color=255>1"), std::string::npos);
  game.boxes.clear();

  EXPECT_EQ(host->StartScript("演示", ""), SCRIPT_WAIT);
  const platform::Surface& first = Render("script_demo_plane.png");
  // Surface pixels hold red in bits 16 to 23, while the script's colour 255 has red in its low
  // byte. The loose limits allow for smoothed edges of the letters.
  const auto red = [](std::uint32_t c) {
    return ((c >> 16) & 0xFF) > 160 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 90;
  };
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Coordinates name the centre: 120 x 40 at (100, 60) covers x from 40 to 159 and y from 40
      // to 79.
      const bool inPlane = x >= 40 && x < 160 && y >= 40 && y < 80;
      if (red(first.Row(y)[x])) ++(inPlane ? inside : outside);
    }
  }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(first.Row(40)[40] & 0xFF, 0xF0u);  // the white border's corner
  EXPECT_GT((first.Row(40)[40] >> 16) & 0xFF, 0xF0u);
  // Passes the 100 ms wait by enough for a frame to fall due after it.
  Advance(120);
  EXPECT_EQ(host->GetRunningCount(), 0);
  const platform::Surface& second = Render("script_demo_picture.png");
  EXPECT_EQ(second.Row(60)[200] & 0xFFFFFF, 0x20C020u);
  // The picture is 30 wide around x = 200, so 230 lies outside it and shows the empty screen.
  EXPECT_EQ(second.Row(60)[230] & 0xFFFFFF, 0u);
  EXPECT_TRUE(Boxes().empty());
  // A copy is needed, because second refers to the bitmap that the next Render draws over.
  std::vector<std::uint32_t> before;
  for (int y = 0; y < kHeight; ++y) before.insert(before.end(), second.Row(y), second.Row(y) + kWidth);

  // A failing call's message box, drawn by the engine over the middle of the screen.
  game.drawBoxes = true;
  EXPECT_EQ(Run("操作实体(9999, 显示);"), SCRIPT_ERROR);
  EXPECT_EQ(Boxes(), std::vector<std::string>{CallError(10, "操作实体")});
  // The box is drawn by the engine, so a tick runs before the screen is rendered again.
  Frame();
  const platform::Surface& box = Render("script_call_error_box.png");
  int changed = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      changed += box.Row(y)[x] != before[static_cast<std::size_t>(y) * kWidth + x];
  EXPECT_GT(changed, 500);
}

}  // namespace
