#include "platform/base/module.h"

#include <gtest/gtest.h>

namespace {

int g_calls = 0;
void Entry() { ++g_calls; }

TEST(Module, RegisteredModulesLoadByFileNameIgnoringCaseAndFolder) {
  platform::RegisterModule("fake.dll", [](const char* name) -> FARPROC {
    return std::string(name) == "Entry" ? &Entry : nullptr;
  });
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {{"fake.dll", true},
                        {"FAKE.DLL", true},
                        {"C:\\game\\Fake.dll", true},
                        {"./lib/fake.dll", true},
                        {"fake", false},
                        {"other.dll", false},
                        {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HMODULE module = LoadLibraryA(c.name);
    EXPECT_EQ(module != nullptr, c.found);
    if (module) {
      EXPECT_EQ(FreeLibrary(module), TRUE);
    }
  }
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  platform::UnregisterModule("fake.dll");
}

TEST(Module, EntryPointsAndReferencesLiveUntilTheLastFree) {
  platform::RegisterModule("fake.dll", [](const char* name) -> FARPROC {
    return std::string(name) == "Entry" ? &Entry : nullptr;
  });
  HMODULE first = LoadLibraryA("fake.dll");
  HMODULE second = LoadLibraryA("fake.dll");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(GetModuleHandleA("fake.dll"), first);
  platform::UnregisterModule("fake.dll");  // loaded handles keep working

  FARPROC entry = GetProcAddress(first, "Entry");
  ASSERT_NE(entry, nullptr);
  // Entry counts its calls in a global, so the count is cleared just before the call that is
  // checked.
  g_calls = 0;
  entry();
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(GetProcAddress(first, "Missing"), nullptr);
  EXPECT_EQ(GetProcAddress(first, nullptr), nullptr);

  // Two loads took two references: the first free leaves the shared handle working, the second
  // ends it, and a third has nothing left to release.
  EXPECT_EQ(FreeLibrary(first), TRUE);
  EXPECT_NE(GetProcAddress(second, "Entry"), nullptr);
  EXPECT_EQ(FreeLibrary(second), TRUE);
  EXPECT_EQ(GetProcAddress(first, "Entry"), nullptr);
  EXPECT_EQ(FreeLibrary(first), FALSE);
  EXPECT_EQ(GetModuleHandleA("fake.dll"), nullptr);
  EXPECT_EQ(LoadLibraryA("fake.dll"), nullptr);
}

TEST(Module, TheProgramIsAModuleOfItsOwn) {
  HMODULE program = GetModuleHandleA(nullptr);
  EXPECT_NE(program, nullptr);
  EXPECT_EQ(program, GetModuleHandleA(nullptr));
  // Entry is compiled into this very program, yet the program's own handle does not offer it.
  EXPECT_EQ(GetProcAddress(program, "Entry"), nullptr);
  EXPECT_EQ(FreeLibrary(program), FALSE);
}

}  // namespace
