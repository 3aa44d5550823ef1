/*
 * Feeds script source text to a ScriptHost and checks which definitions it keeps and what it
 * reports. LoadScriptText answers the number of blocks read, or -1 when a block fails. The host is
 * tied to a bare EngineCore, so its reports wait as message-box commands until Reports() takes
 * them off the queue. The last test reaches the same loader through the ResourceManager singleton,
 * whose handlers and host pointer have to be put back before the test ends.
 */
#include "engine/core/script_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "engine/core/game_base.h"
#include "engine/resources/resource_manager.h"
#include "platform/base/text.h"
#include "platform/window/window.h"
#include "tests/engine/core/engine_test_support.h"

namespace {

// A host on a bare engine core: its reports wait in the core's command queue.
class ScriptLoadTest : public enginetest::LoggedTest {
 protected:
  void SetUp() override { host.SetCore(&core); }
  // The texts of the message-box commands queued so far, taken off the queue.
  std::vector<std::string> Reports() {
    std::vector<std::string> out;
    for (QueuedCommand c = core.PopCommand(); c.command != 0; c = core.PopCommand()) {
      if (c.command == SYSCB_MESSAGE_BOX) out.push_back(static_cast<const char*>(c.arg.data));
      // The text is copied into out first, because finishing the command releases its argument.
      core.FinishCommand(c.arg, 1);
    }
    return out;
  }
  std::string Compiled(const char* name) {
    const ScriptInstance* definition = host.FindDefinition(name);
    // A missing definition gives "(none)", so a comparison fails with readable text instead of
    // dereferencing null.
    return definition ? std::string(definition->Text()) : "(none)";
  }

  // Declared before the host, so it is destroyed after the host that points to it.
  EngineCore core;
  ScriptHost host;
};

TEST_F(ScriptLoadTest, TheFirstDefinitionOfANameWinsAcrossFiles) {
  EXPECT_EQ(host.LoadScriptText("脚本开始 a(x, y); 传出 1; 脚本结束;\n"
                                "脚本开始 a(); 传出 2; 脚本结束;"),
            2);
  // The answer counts blocks read, not definitions added: a is a duplicate and b is new, which
  // gives 2, while the host's total goes from 1 to 2.
  EXPECT_EQ(host.LoadScriptText("脚本开始 a(); 传出 3; 脚本结束; 脚本开始 b(); 脚本结束;"), 2);
  EXPECT_EQ(host.GetScriptCount(), 2);
  EXPECT_EQ(Compiled("a"), "脚本开始 a(x, y);\r\n       传出 1;\r\n脚本结束;\r\n");
  EXPECT_EQ(host.FindDefinition("a")->GetDeclaredParamCount(), 2);
  EXPECT_EQ(host.FindDefinition("a")->GetVersion(), 1.0);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(host.LoadScriptText("no block here"), 0);
}

TEST_F(ScriptLoadTest, AFailingBlockAnswersMinusOneAndKeepsTheEarlierOnes) {
  const std::string p257(257, 'p');
  EXPECT_EQ(host.LoadScriptText(("脚本开始 ok(); 脚本结束; 脚本开始 bad(); " + p257 +
                                 " = 1; 脚本结束; 脚本开始 later(); 脚本结束;")
                                    .c_str()),
            -1);
  EXPECT_EQ(host.GetScriptCount(), 1);
  EXPECT_NE(host.FindDefinition("ok"), nullptr);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"前缀超长:" + p257 + " = 1; 脚本结束;"}));
  // 256 bytes before the '=' still pass; the 257 above are one too many.
  const std::string p256(256, 'p');
  EXPECT_EQ(host.LoadScriptText(("脚本开始 fits(); " + p256 + " = 1; 脚本结束;").c_str()), 1);
}

TEST_F(ScriptLoadTest, HeadersNeedANameOfAtMost32AndItsParentheses) {
  // Sixteen Chinese characters count as 32, two bytes each as in GBK, although they take 48 bytes
  // in UTF-8.
  const std::string n32(32, 'n'), c16 = "名名名名名名名名名名名名名名名名";
  EXPECT_EQ(host.LoadScriptText(("脚本开始 " + n32 + "(); 脚本结束;").c_str()), 1);
  EXPECT_EQ(host.LoadScriptText(("脚本开始 " + c16 + "(); 脚本结束;").c_str()), 1);
  EXPECT_EQ(host.GetScriptCount(), 2);
  EXPECT_TRUE(Reports().empty());
  const struct {
    std::string source;
    std::string report;
  } cases[] = {
      {"脚本开始 " + n32 + "n(); 脚本结束;", "函数名超长: " + n32 + "n();\r\n脚本结束;\r\n"},
      {"脚本开始 " + c16 + "名(); 脚本结束;", "函数名超长: " + c16 + "名();\r\n脚本结束;\r\n"},
      {"脚本开始 (); 脚本结束;", "脚本名为空!"},
      // A header without parentheses reports its line (a later statement's parentheses do not count).
      {"脚本开始 t; f(x); 脚本结束;", "脚本头缺少参数括号:脚本开始 t"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host.LoadScriptText(c.source.c_str()), -1) << c.source;
    EXPECT_EQ(Reports(), std::vector<std::string>{c.report}) << c.source;
  }
  EXPECT_EQ(host.GetScriptCount(), 2);
}

TEST_F(ScriptLoadTest, AGbkFileAndItsUtf8TwinGiveTheSameDefinitions) {
  // 聖 is C2 7D in GBK: a '}' to a byte scanner.
  const std::string utf8 =
      "脚本开始 聖(a);\r\n如果 (a == \"聖\") { 聖 = 1; } 否则 { 聖 = 2; } // 聖}\r\n脚本结束;";
  const std::string gbk = platform::Utf8ToGbk(utf8);
  // Without this byte pair in the converted text the comparison below would prove nothing about
  // the scanner.
  ASSERT_NE(gbk.find("\xC2\x7D"), std::string::npos);
  ScriptHost twin;
  EXPECT_EQ(host.LoadScriptText(utf8.c_str()), 1);
  EXPECT_EQ(twin.LoadScriptText(gbk.c_str()), 1);
  ASSERT_NE(host.FindDefinition("聖"), nullptr);
  ASSERT_NE(twin.FindDefinition("聖"), nullptr);
  EXPECT_EQ(twin.FindDefinition("聖")->Text(), host.FindDefinition("聖")->Text());
  // The condition is worked out beforehand into 缓存0, and the assignment becomes a 传出 and 传入 pair.
  EXPECT_NE(Compiled("聖").find("如果 缓存0;\r\n       {;\r\n       传出 1;\r\n       传入 聖;\r\n       };"),
            std::string::npos);
}

TEST_F(ScriptLoadTest, ReportsAreHeapCopiesForTheMessageBoxOrDayLogLinesWithoutACore) {
  host.ReportError("<color=255>坏了");
  QueuedCommand c = core.PopCommand();
  EXPECT_EQ(c.command, SYSCB_MESSAGE_BOX);
  EXPECT_EQ(c.target, 0u);
  EXPECT_EQ(c.arg.release, ArgRelease::kHeap);
  EXPECT_STREQ(static_cast<const char*>(c.arg.data), "<color=255>坏了");
  core.FinishCommand(c.arg, 1);
  ScriptHost alone;
  alone.ReportError("无核心");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"无核心"}));
}

TEST_F(ScriptLoadTest, ScriptResourcesLoadThroughTheResourceManager) {
  ResourceManager& rm = ResourceManager::Instance();
  rm.SetResourceDir(m_dir.Path().c_str());
  std::vector<int> exits;
  // Both handlers are static: this one keeps the fatal road from ending the test process, the next
  // answers the message box without showing it.
  ResourceManager::SetFatalExit([&](int code) { exits.push_back(code); });
  platform::SetMessageBoxHandler([](const platform::MessageBoxCall&) { return IDOK; });
  m_dir.Write("good.kws", platform::Utf8ToGbk("脚本开始 好(); 传出 1; 脚本结束;"));
  m_dir.Write("bad.lua", "脚本开始 坏(); 变量 x; 脚本结束;");
  rm.RegisterResource("good.kws", "good", ".script", false, 1);
  rm.RegisterResource("bad.lua", "bad", ".script", false, 1);
  // Set after both files are registered, so their text is parsed at the lookups below and not at
  // registration.
  rm.SetScriptHost(&host);
  EXPECT_NE(rm.FindByName("good.script"), nullptr);
  EXPECT_NE(host.FindDefinition("好"), nullptr);
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(rm.FindByName("bad.script"), nullptr);
  EXPECT_EQ(exits.size(), 1u);  // the manager's fatal road
  EXPECT_EQ(Reports(), (std::vector<std::string>{"变量缺少'=':变量 x;"}));
  // The manager outlives the fixture's host, so it must let go of the pointer here.
  rm.SetScriptHost(nullptr);
  while (rm.RefCount() > 0) rm.ReleaseAll();
  rm.ReleaseAll();
  // The handler refers to the local exits and must not outlive it.
  ResourceManager::SetFatalExit(nullptr);
  platform::SetMessageBoxHandler(nullptr);
}

}  // namespace
