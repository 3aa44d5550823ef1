// The script host's built-in functions: the general set (always), and the plane, entity and
// resource sets switched on by the host's flags. A function reads its arguments from the calling
// instance's value stack (argument 0 at the bottom); one with results replaces the stack by them,
// one without leaves it as it was. Errors are the call errors of kinds 1, 10 and 20.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/base/day_log.h"
#include "engine/core/engine_core.h"
#include "engine/core/script_host.h"
#include "engine/resources/image_record.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"

namespace {

// Handed over where the script gives no colour: it is the default third argument of 创建平面 and the
// last argument of the image calls in these functions.
constexpr COLORREF kNoMatte = 0xFF00FF;
constexpr int kDefaultLayer = 4;
constexpr int kOffView = -100000;  // new entities wait far outside the view until the script moves them

enum CallErrorKind { kTooFewArguments = 1, kCallFailed = 10, kBadArgument = 20 };

// The calling instance's arguments.
class Args {
 public:
  // Holds a reference to the instance, not a copy of its values: after ClearValues the arguments
  // are gone, so a function with results must read what it needs before that call.
  explicit Args(ScriptInstance& instance) : m_instance(instance) {}
  int Count() const { return m_instance.GetValueCount(); }
  // Takes a count, not an index: Has(3) means that arguments 0, 1 and 2 are there.
  bool Has(int n) const { return Count() >= n; }
  // Texts that are no numbers read 0 (kept as the language has it).
  int Int(int i) const { return Value(i).ToInt(); }
  double Double(int i) const { return Value(i).ToDouble(); }
  const std::string& Text(int i) const { return Value(i).Text(); }
  // The fallback stands in for a missing argument alone; one that is present but no number still
  // reads 0.
  int IntOr(int i, int fallback) const { return Has(i + 1) ? Int(i) : fallback; }

 private:
  const ScriptValue& Value(int i) const {
    // Static because Text hands out a reference into the value, which must outlive this call; an
    // index without a value reads this empty one instead of going through a null pointer.
    static const ScriptValue kNone;
    const ScriptValue* v = m_instance.ValueAt(i);
    return v ? *v : kNone;
  }
  ScriptInstance& m_instance;
};

// Compares whole names exactly, so case counts here and each accepted spelling has to be listed.
bool Is(const std::string& name, std::initializer_list<std::string_view> spellings) {
  for (const std::string_view s : spellings)
    if (name == s) return true;
  return false;
}

// The link flags of a word of 绑定实体; 0 for an unknown word.
UINT LinkFlags(const std::string& word) {
  constexpr UINT kPlace = LINK_POSITION | LINK_Z | LINK_ROTATE;
  constexpr UINT kStandard = kPlace | LINK_VISIBILITY | LINK_BLEND | LINK_REDRAW;
  // Flags of several words are joined by the caller. 全部 does not include LINK_HIDE_WITH_PARENT,
  // which has to be asked for by 记忆显示, while LINK_CLIP has no word of its own and comes with 全部.
  static const struct {
    std::string_view word;
    UINT flags;
  } kWords[] = {{"位置", kPlace},
                {"半透明", LINK_BLEND},
                {"显示", LINK_VISIBILITY},
                {"放缩", LINK_SIZE},
                {"刷新", LINK_REDRAW},
                {"删除", LINK_OWNED},
                {"记忆显示", LINK_HIDE_WITH_PARENT},
                {"标准", kStandard},
                {"全部", kStandard | LINK_SIZE | LINK_CLIP | LINK_OWNED}};
  for (const auto& w : kWords)
    if (word == w.word) return w.flags;
  return 0;
}

std::string DoubleText(double value) { return ScriptDoubleText(value); }

}  // namespace

// Tests the name against one function after another; a name outside this set returns
// SCRIPT_NOT_HANDLED with the value stack untouched and no error reported.
int ScriptHost::CallGeneralFunction(ScriptInstance& instance) {
  const std::string name = instance.GetFunctionName();
  const Args args(instance);
  if (Is(name, {"等待", "WAIT"})) {
    if (!args.Has(1)) return ReportCallError(&instance, kTooFewArguments);
    // After the wait the engine delivers 131 with the instance's id to the host's control.
    DelayedCommand(args.Int(0), SCRIPT_CMD_RESUME,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(instance.GetId())), GetControlId(), 0);
    // The arguments stay on the stack during the wait. The delayed command carries the instance's
    // id and not its address, so it holds no pointer to an instance that might be gone by then.
    instance.SetStatus(SCRIPT_WAIT);
    return SCRIPT_WAIT;
  }
  if (Is(name, {"红黄绿", "颜色", "RGB"})) {
    if (!args.Has(3)) return ReportCallError(&instance, kTooFewArguments);
    // Each part is cut to its low 8 bits, so 256 counts as 0 and -1 as 255. Red sits in the lowest
    // byte, as in a COLORREF: 255, 128, 0 gives 255 + 128 * 256 = 33023.
    const unsigned colour = (static_cast<unsigned>(args.Int(0)) & 0xFF) |
                            ((static_cast<unsigned>(args.Int(1)) & 0xFF) << 8) |
                            ((static_cast<unsigned>(args.Int(2)) & 0xFF) << 16);
    instance.ClearValues();
    instance.AddResult(ScriptValue(colour));
    return SCRIPT_NEXT;
  }
  if (Is(name, {"触发脚本", "RUNSCRIPT"})) {
    if (!args.Has(1)) return ReportCallError(&instance, kTooFewArguments);
    std::string arguments;
    for (int i = 1; i < args.Count(); ++i) {
      // The comma depends on the position and not on the text so far, so an empty first argument
      // keeps its place: an empty text and 2 are passed on as ",2".
      if (i > 1) arguments += ',';
      arguments += args.Text(i);
    }
    StartScript(args.Text(0), arguments);  // its result is not used
    return SCRIPT_NEXT;
  }
  if (name == "获取当前屏幕大小") {
    instance.ClearValues();
    // The order is part of the result: the script finds the width at position 0 and the height at
    // position 1.
    instance.AddResult(ScriptValue(GetScreenWidth()));
    instance.AddResult(ScriptValue(GetScreenHeight()));
    return SCRIPT_NEXT;
  }
  if (name == "时间戳") {
    if (!args.Has(1)) return ReportCallError(&instance, kTooFewArguments);
    // Without a core there is no engine time, and the line is logged with 0.
    GameLog("%d:%s", m_core ? static_cast<int>(m_core->CurrentTime()) : 0, args.Text(0).c_str());
    return SCRIPT_NEXT;
  }
  if (name == "播放音效") {
    if (!args.Has(1)) return ReportCallError(&instance, kTooFewArguments);
    if (m_core) m_core->GetSound().PlayDirSound(args.Text(0).c_str());
    return SCRIPT_NEXT;
  }
  return SCRIPT_NOT_HANDLED;
}

// Both functions leave their new entity in one variable, so the failure check and the result, the
// entity's id in place of the arguments, are shared. The entity stays off view until the script
// moves it by that id.
int ScriptHost::CallPlaneFunction(ScriptInstance& instance) {
  const std::string name = instance.GetFunctionName();
  const Args args(instance);
  Entity* entity = nullptr;
  if (name == "创建平面") {
    // The arguments are width, height, then optionally colour and layer. They go by position, so a
    // script that wants its own layer has to give a colour too.
    if (!args.Has(2)) return ReportCallError(&instance, kTooFewArguments);
    // A size the canvas cannot have (a side above CANVAS_MAX_SIDE, too many pixels) is refused
    // by its set-up: a creation failure like any other.
    entity = CreateTextEntity(args.IntOr(3, kDefaultLayer), kOffView, kOffView, args.Int(0), args.Int(1),
                              static_cast<COLORREF>(args.IntOr(2, static_cast<int>(kNoMatte))), "");
  } else if (name == "创建图片") {
    // Only the name is required; the frame defaults to 0 and the layer to kDefaultLayer.
    if (!args.Has(1)) return ReportCallError(&instance, kTooFewArguments);
    ImageFrameRef frame;
    GetImageFrameByName(&frame, args.Text(0).c_str(), args.IntOr(1, 0));
    entity = CreateImageEntityEx(args.IntOr(2, kDefaultLayer), kOffView, kOffView, frame.id, frame.x, frame.y,
                                 frame.width, frame.height, frame.pixels, "", kNoMatte);
  } else {
    return SCRIPT_NOT_HANDLED;
  }
  if (!entity) return ReportCallError(&instance, kCallFailed);
  instance.ClearValues();
  instance.AddResult(ScriptValue(static_cast<unsigned>(entity->GetId())));
  return SCRIPT_NEXT;
}

// Argument 0 is the id of the entity worked on, or of the parent when linking and unlinking. The
// checks that the functions share come first, then each function walks the remaining arguments
// itself.
int ScriptHost::CallEntityFunction(ScriptInstance& instance) {
  const std::string name = instance.GetFunctionName();
  const Args args(instance);
  const bool known =
      Is(name, {"操作实体", "读取实体", "绑定实体", "解除绑定", "贴图", "操作图片", "操作平面"});
  // Must come before the argument count: a function of another set called with fewer than two
  // arguments would otherwise be reported here as an error instead of being passed over.
  if (!known) return SCRIPT_NOT_HANDLED;
  if (!args.Has(2)) return ReportCallError(&instance, kTooFewArguments);
  if (!m_core) return ReportCallError(&instance, kCallFailed);
  EngineCore& core = *m_core;
  const auto fail = [&](int kind) { return ReportCallError(&instance, kind); };

  if (name == "解除绑定") {
    // Every child id from argument 1 on is unlinked from the parent.
    const UINT parent = static_cast<UINT>(args.Int(0));
    // This function is handled before the entity lookup below, so an id of 0 is the one parent
    // refused here; other ids go on to UnlinkChildEntity without a check.
    if (parent == 0) return fail(kCallFailed);
    for (int i = 1; i < args.Count(); ++i) core.UnlinkChildEntity(parent, static_cast<UINT>(args.Int(i)));
    return SCRIPT_NEXT;
  }
  Entity* entity = core.FindEntity(static_cast<UINT>(args.Int(0)));
  if (!entity) return fail(kCallFailed);

  if (name == "操作实体") {
    // The arguments are a run of sub-commands, each a word followed by its own parameters. Reading
    // the word moves i to the first parameter, and each branch then moves it past what it used.
    // For id, 坐标, 10, 20 the word is at 1, i becomes 2, and need(2) asks for 4 arguments in all.
    for (int i = 1; i < args.Count();) {
      const std::string& word = args.Text(i++);
      const auto need = [&](int n) { return args.Has(i + n); };
      if (word == "删除") {
        // The return keeps the loop and the closing Redraw from using the entity pointer after the
        // deletion.
        core.DeleteEntity(entity->GetId());  // later sub-commands are ignored, nothing is redrawn
        return SCRIPT_NEXT;
      }
      if (word == "显示") {
        entity->Show();
      } else if (word == "隐藏") {
        entity->Hide();
      } else if (word == "坐标" || word == "位移" || word == "宽高" || word == "放缩") {
        if (!need(2)) return fail(kTooFewArguments);
        // Both numbers are read before i moves on. 坐标 and 宽高 set the position or size outright,
        // while 位移 and 放缩 change it by the given amounts.
        const int a = args.Int(i), b = args.Int(i + 1);
        i += 2;
        if (word == "坐标") entity->MoveTo(a, b);
        if (word == "位移") entity->MoveBy(a, b);
        if (word == "宽高") entity->SetSize(a, b);
        if (word == "放缩") entity->ResizeBy(a, b);
      } else if (word == "半透明" || word == "图层" || word == "图层升降" || word == "角度" ||
                 word == "旋转") {
        if (!need(1)) return fail(kTooFewArguments);
        if (word == "半透明") entity->SetBlend(args.Double(i));
        if (word == "图层") entity->SetZ(args.Int(i));
        if (word == "图层升降") entity->ChangeZBy(args.Int(i));
        if (word == "角度") entity->SetAngle(args.Double(i));
        if (word == "旋转") entity->RotateBy(args.Double(i));
        i += 1;
      } else if (word == "绕点旋转") {
        if (!need(3)) return fail(kTooFewArguments);
        entity->RotateAbout(args.Int(i), args.Int(i + 1), args.Double(i + 2));
        i += 3;
      } else {
        return fail(kBadArgument);  // what came before keeps its effect
      }
    }
    // One redraw serves all the sub-commands that ran; the error returns and the deletion leave
    // before it.
    entity->Redraw();
    return SCRIPT_NEXT;
  }

  if (name == "读取实体") {
    // The results are gathered in a text because the items are still being read from the stack
    // they will replace. One item may yield two results: 坐标 and 宽度 of an entity at 10, 20 and 30
    // wide give "10,20,30".
    std::string text;
    for (int i = 1; i < args.Count(); ++i) {
      const std::string& item = args.Text(i);
      if (!text.empty()) text += ',';
      if (item == "坐标") {
        text += std::to_string(entity->GetX()) + "," + std::to_string(entity->GetY());
      } else if (item == "左边") {
        text += std::to_string(entity->GetLeft());
      } else if (item == "右边") {
        text += std::to_string(entity->GetRight());
      } else if (item == "上边") {
        text += std::to_string(entity->GetTop());
      } else if (item == "下边") {
        text += std::to_string(entity->GetBottom());
      } else if (item == "宽度") {
        text += std::to_string(entity->GetWidth());
      } else if (item == "高度") {
        text += std::to_string(entity->GetHeight());
      } else if (item == "显示") {
        text += entity->IsVisible() ? "TRUE" : "FALSE";
      } else if (item == "半透明") {
        text += DoubleText(entity->GetBlend());
      } else if (item == "图层") {
        text += std::to_string(entity->GetZ());
      } else if (item == "角度") {
        text += DoubleText(entity->GetAngle());
      } else if (item == "老爸") {
        // An entity without a parent reads 0 here instead of failing the call.
        text += std::to_string(entity->GetParent() ? entity->GetParent()->GetId() : 0u);
      } else if (item == "类型") {
        text += std::to_string(entity->GetKind());
      } else if (item == "儿子") {
        // The child's index is the argument after the word, at i + 1, hence the count of i + 2.
        // The ++i below consumes it, so the loop does not take the index for the next item.
        if (!args.Has(i + 2)) return fail(kTooFewArguments);
        const Entity* child = entity->GetChild(static_cast<UINT>(args.Int(++i)));
        if (!child) return fail(kCallFailed);
        text += std::to_string(child->GetId());
      } else {
        return fail(kBadArgument);
      }
    }
    // Reached once every item has been read, so a bad item further up returns its error before the
    // arguments are cleared.
    instance.ClearValues();
    instance.SplitScriptArgs(text);
    return SCRIPT_NEXT;
  }

  if (name == "绑定实体") {
    Entity* child = core.FindEntity(static_cast<UINT>(args.Int(1)));
    if (!child) return fail(kCallFailed);
    // The standard set applies when no word is given at all. Any word starts from nothing, so 显示
    // alone links the visibility and not the position.
    UINT flags = args.Count() > 2 ? 0 : LinkFlags("标准");
    for (int i = 2; i < args.Count(); ++i) {
      const UINT f = LinkFlags(args.Text(i));
      // Words are all checked before the link is made, so one unknown word leaves the two entities
      // as they were.
      if (f == 0) return fail(kBadArgument);
      flags |= f;
    }
    core.LinkChildEntityEx(entity, child, flags);
    return SCRIPT_NEXT;
  }

  if (name == "贴图") {
    if (!CanvasEntity::Data(*entity)) return fail(kCallFailed);
    ImageFrameRef frame;
    GetImageFrameByName(&frame, args.Text(1).c_str(), args.Has(3) ? args.Int(2) : 0);
    // Position and size count as pairs: with id, name, frame and a single 10 there are 4
    // arguments, Has(5) fails, and x stays 0 along with y. A size likewise needs both of its
    // numbers, and by position a full x and y before it.
    const int x = args.Has(5) ? args.Int(3) : 0, y = args.Has(5) ? args.Int(4) : 0;
    const int w = args.Has(7) ? args.Int(5) : 0, h = args.Has(7) ? args.Int(6) : 0;
    CanvasEntity::DrawImage(*entity, x, y, frame, w, h, 0.0, 1.0, kNoMatte);
    return SCRIPT_NEXT;
  }

  if (name == "操作图片") {
    // The branches below hand the entity to ImageEntity functions, so another kind must be turned
    // away first.
    if (entity->GetKind() != ENTITY_IMAGE) return fail(kCallFailed);
    const std::string& word = args.Text(1);
    if (word == "切帧") {
      // Steps modulo the frame count, backwards too: -1 from frame 0 of 3 is frame 2.
      const long long count = ImageEntity::GetFrameCount(entity);
      // Guards the modulo against a count of 0. The sum is made in long long, so a large step
      // cannot overflow it, and since the remainder takes the sign of the sum, a negative one is
      // lifted by count: a step of -4 from frame 0 of 3 leaves -1, which becomes 2.
      if (count > 0) {
        const long long next =
            (static_cast<long long>(ImageEntity::GetFrame(entity)) + args.IntOr(2, 1)) % count;
        ImageEntity::SetFrame(entity, static_cast<UINT>(next < 0 ? next + count : next));
      }
    } else if (word == "跳帧") {
      // The number is the frame itself, not a step, and is not reduced by the frame count here;
      // without one it is frame 1.
      ImageEntity::SetFrame(entity, static_cast<UINT>(args.IntOr(2, 1)));
    } else if (word == "载入") {
      // Has(3) covers the id, the word and the image name; the frame after them may be left out
      // and is then 0.
      if (!args.Has(3)) return fail(kTooFewArguments);
      ImageFrameRef frame;
      GetImageFrameByName(&frame, args.Text(2).c_str(), args.IntOr(3, 0));
      ImageEntity::Setup(entity, frame.id, frame.x, frame.y, frame.width, frame.height, 0, kNoMatte);
      entity->Redraw();
    } else if (word == "背景色") {
      if (!args.Has(3)) return fail(kTooFewArguments);
      ImageEntity::SetColorKey(entity, static_cast<UINT>(args.Int(2)));
      entity->Redraw();
    } else if (word == "播放") {
      int mode = 0, count = -1;
      // A mode word counts only together with its number. If either is missing, or the word is not
      // one of the three, the animation starts with mode 0 and count -1 and no error is reported.
      if (args.Has(4)) {
        const std::string& modeWord = args.Text(2);
        if (modeWord == "时间" || modeWord == "帧数" || modeWord == "轮数") {
          mode = modeWord == "时间" ? 2 : (modeWord == "帧数" ? 1 : 0);
          count = args.Int(3);
        }
      }
      StartFrameAnimation(entity, mode, count, 0, 0, 0, nullptr, 0);
    } else {
      // Not a sub-command of this set: the call ends as an unsupported function (kept as the
      // language has it).
      return SCRIPT_NOT_HANDLED;
    }
    return SCRIPT_NEXT;
  }

  // 操作平面
  if (!CanvasEntity::Data(*entity)) return fail(kCallFailed);
  // Walks words and parameters as 操作实体 does: sub-commands take effect one by one, so those before
  // a bad word or a missing parameter stay done.
  for (int i = 1; i < args.Count();) {
    const std::string& word = args.Text(i++);
    const auto need = [&](int n) { return args.Has(i + n); };
    if (word == "宽高") {
      if (!need(2)) return fail(kTooFewArguments);
      CanvasEntity::SetCanvasSize(*entity, args.Int(i), args.Int(i + 1));
      i += 2;
    } else if (word == "底色" || word == "背景色" || word == "边界色") {
      if (!need(1)) return fail(kTooFewArguments);
      // The three colour words share one parameter, and i moves past it in the read itself.
      const auto colour = static_cast<COLORREF>(args.Int(i++));
      if (word == "底色") CanvasEntity::SetFillColor(*entity, colour);
      if (word == "背景色") CanvasEntity::SetDrawColorKey(*entity, colour);
      if (word == "边界色") CanvasEntity::DrawBorder(*entity, colour);
    } else if (word == "文字") {
      if (!need(3)) return fail(kTooFewArguments);
      CanvasEntity::DrawText(*entity, args.Int(i), args.Int(i + 1), args.Text(i + 2).c_str());
      i += 3;
    } else if (word == "贴图") {
      // Unlike the function of the same name, this sub-command has no optional parts: x, y, name
      // and frame must all be there, since the next word is found by counting past them. The size
      // is passed as 0, 0, as that function does when none is given.
      if (!need(4)) return fail(kTooFewArguments);
      ImageFrameRef frame;
      GetImageFrameByName(&frame, args.Text(i + 2).c_str(), args.Int(i + 3));
      CanvasEntity::DrawImage(*entity, args.Int(i), args.Int(i + 1), frame, 0, 0, 0.0, 1.0, kNoMatte);
      i += 4;
    } else {
      return fail(kBadArgument);
    }
  }
  return SCRIPT_NEXT;
}

// Neither function has a result, so the arguments stay on the stack.
int ScriptHost::CallResourceFunction(ScriptInstance& instance) {
  const std::string name = instance.GetFunctionName();
  const Args args(instance);
  if (name == "设置资源目录") {
    if (!args.Has(1)) return ReportCallError(&instance, kTooFewArguments);
    SetResourceDir(args.Text(0).c_str());
    return SCRIPT_NEXT;
  }
  if (name == "动态加载") {
    if (!args.Has(1)) return ReportCallError(&instance, kTooFewArguments);
    // Each argument is a file of its own. What one load returns is not looked at, so the loop goes
    // on to the remaining files and the script gets SCRIPT_NEXT either way.
    for (int i = 0; i < args.Count(); ++i) LoadImageFile(args.Text(i).c_str(), nullptr, 1);
    return SCRIPT_NEXT;
  }
  return SCRIPT_NOT_HANDLED;
}
