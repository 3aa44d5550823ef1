/*
 * Exercises the small helpers for numbers, text, paths, random ids and the system version, mostly
 * through tables of input and expected result. The file tests run in a temporary program folder,
 * which is also the base for relative paths. Much of the weight lies on edge input: null, empty
 * text, counts out of range and buffers that are too small.
 */
#include "net/base/zfk_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

TEST(ZfkUtil, PowersOfTwo) {
  struct Case {
    int n;
    int32_t i;
    uint32_t u;
  };
  // Exponents of zero or less are expected to give 1 and those from 32 up to give 0. Shifting a
  // 32-bit value by 32 or more is undefined in C++, so these results need a range check. At 31 the
  // signed form holds only the sign bit, hence INT32_MIN.
  for (const Case& c : std::vector<Case>{{-3, 1, 1},
                                         {0, 1, 1},
                                         {1, 2, 2},
                                         {4, 16, 16},
                                         {30, 1 << 30, 1u << 30},
                                         {31, INT32_MIN, 0x80000000u},
                                         {32, 0, 0},
                                         {1000000000, 0, 0}}) {
    EXPECT_EQ(IntPow2(c.n), c.i) << c.n;
    EXPECT_EQ(DwordPow2(c.n), c.u) << c.n;
  }
}

TEST(ZfkUtil, ZeroDwordsAndCopyText) {
  uint32_t words[4] = {1, 2, 3, 4};
  EXPECT_EQ(ZeroDwords(words, 3), 0);
  EXPECT_EQ(words[0] | words[1] | words[2], 0u);
  // The count is in words, not bytes, and the fourth word lies outside it.
  EXPECT_EQ(words[3], 4u);

  char buf[8] = "zzzzzzz";
  CopyText(buf, "abc", -1);
  EXPECT_STREQ(buf, "abc");
  // A count of 1 copies just the 'x' and adds no terminator, so "abc" becomes "xbc". With -1, as
  // above, the whole text is copied and ended.
  CopyText(buf, "xy", 1);
  EXPECT_STREQ(buf, "xbc");
  CopyText(nullptr, "x", -1);
  CopyText(buf, nullptr, -1);
  EXPECT_STREQ(buf, "xbc");
}

TEST(ZfkUtil, SplitFieldListTable) {
  struct Case {
    const char* text;
    int max;
    std::vector<std::string> fields;
    const char* rest;  // null: no rest
  };
  // At the limit, the rest is whatever follows the next separator: "a|b" with a limit of 1 leaves
  // "b". "a|" with the same limit leaves nothing, so rest is null rather than an empty text. Below
  // the limit, a trailing separator does yield one more empty field.
  const std::vector<Case> cases = {
      {"1|2|3|4", 2, {"1", "2"}, "3|4"},
      {"1|2|3|4", 4, {"1", "2", "3", "4"}, nullptr},
      {"1|2|3|4", 9, {"1", "2", "3", "4"}, nullptr},
      {"a||b", 5, {"a", "", "b"}, nullptr},
      {"", 3, {""}, nullptr},
      {"a|", 3, {"a", ""}, nullptr},
      {"a|", 1, {"a"}, nullptr},
      {"a|b", 1, {"a"}, "b"},
      {"|", 5, {"", ""}, nullptr},
  };
  for (const Case& c : cases) {
    // The split works inside the text it is given and the fields point into it, so each case needs
    // its own writable copy that outlives the checks.
    std::string text = c.text;
    std::vector<char*> fields(static_cast<size_t>(c.max), nullptr);
    // A non-null start value, never dereferenced, so that a null afterwards proves the function
    // set it.
    char* rest = reinterpret_cast<char*>(1);
    const int n = SplitFieldList(text.data(), fields.data(), c.max, &rest);
    // Stops the test on a wrong count, since the loop below would otherwise index past the
    // expected fields.
    ASSERT_EQ(n, static_cast<int>(c.fields.size())) << c.text << " max " << c.max;
    for (int i = 0; i < n; ++i) EXPECT_EQ(fields[static_cast<size_t>(i)], c.fields[static_cast<size_t>(i)]);
    if (c.rest) {
      ASSERT_NE(rest, nullptr);
      EXPECT_STREQ(rest, c.rest);
    } else {
      EXPECT_EQ(rest, nullptr);
    }
  }
  char* rest = reinterpret_cast<char*>(1);
  EXPECT_EQ(SplitFieldList(nullptr, nullptr, 3, &rest), 0);
  EXPECT_EQ(rest, nullptr);
}

TEST(ZfkUtil, SplitPathTable) {
  struct Case {
    const char* path;
    int mode;
    const char* out;
  };
  // The mode bits select parts that are joined in path order. The folder keeps its closing
  // separator and the extension its dot, so joined parts give back the original text. Only the
  // last dot starts the extension: "a.b.c" has the name "a.b".
  for (const Case& c : std::vector<Case>{
           {"C:\\Games\\Qubo\\qubo.exe", SPLIT_DRIVE | SPLIT_DIR, "C:\\Games\\Qubo\\"},
           {"C:\\Games\\Qubo\\qubo.exe", SPLIT_NAME | SPLIT_EXT, "qubo.exe"},
           {"C:\\Games\\Qubo\\qubo.exe", SPLIT_NAME, "qubo"},
           {"C:\\Games\\Qubo\\qubo.exe", SPLIT_EXT, ".exe"},
           {"/opt/qubo/bin/qubo", SPLIT_DRIVE | SPLIT_DIR, "/opt/qubo/bin/"},
           {"/opt/qubo/a.b.c", SPLIT_NAME, "a.b"},
           {"noext", SPLIT_DIR | SPLIT_NAME | SPLIT_EXT, "noext"},
           {"", SPLIT_DRIVE | SPLIT_DIR | SPLIT_NAME | SPLIT_EXT, ""},
       }) {
    EXPECT_EQ(SplitPath(c.path, c.mode), c.out) << c.path << " mode " << c.mode;
  }
}

TEST(ZfkUtil, FileExistsTellsFilesFromFolders) {
  testsupport::TempProgramDir dir;
  dir.Write("sub/File.TXT", "x");
  // The second argument picks the kind asked for, 0 for a file and 1 for a folder; an entry of the
  // other kind counts as absent.
  EXPECT_EQ(FileExists(dir.File("sub/File.TXT"), 0), 1);
  EXPECT_EQ(FileExists(dir.File("sub/file.txt"), 0), 1);  // any case
  EXPECT_EQ(FileExists(dir.File("sub/File.TXT"), 1), 0);
  EXPECT_EQ(FileExists(dir.File("sub"), 1), 1);
  EXPECT_EQ(FileExists(dir.File("sub"), 0), 0);
  EXPECT_EQ(FileExists("sub\\file.txt", 0), 1);  // relative to the program folder
  EXPECT_EQ(FileExists(dir.File("missing"), 0), 0);
  EXPECT_EQ(FileExists("", 1), 0);
  std::string module;
  EXPECT_EQ(GetModuleDir(module), 1);
  EXPECT_EQ(module, dir.Path());
}

TEST(ZfkUtil, BytesToHexAppends) {
  // The text starts non-empty to show that the digits are added behind it; 0x0A must keep its
  // leading zero.
  std::string text = "=";
  const unsigned char bytes[] = {0x0A, 0xFF};
  BytesToHex(bytes, 2, text);
  EXPECT_EQ(text, "=0aff");
}

TEST(ZfkUtil, RandomIdOnlyWhenEmpty) {
  char id[32] = "x";
  // Returning 0 means that nothing was filled in, so an id already present survives repeated
  // calls.
  EXPECT_EQ(FillRandomIdIfEmpty(id, sizeof id), 0);
  EXPECT_STREQ(id, "x");

  char a[32] = {}, b[32] = {};
  EXPECT_EQ(FillRandomIdIfEmpty(a, sizeof a), 1);
  EXPECT_EQ(FillRandomIdIfEmpty(b, sizeof b), 1);
  EXPECT_EQ(std::strlen(a), 30u);
  // The span equals the full length, so all 30 characters are lower-case hex digits.
  EXPECT_EQ(std::strspn(a, "0123456789abcdef"), 30u);
  EXPECT_STRNE(a, b);

  char small[8] = {};
  EXPECT_EQ(FillRandomIdIfEmpty(small, sizeof small), 0);  // would not fit
}

TEST(ZfkUtil, WindowsVersionFlagsTable) {
  using platform::OsVersionInfo;
  struct Case {
    OsVersionInfo v;
    uint32_t flags;
  };
  // The first value, 2, marks the NT family; the helper below uses 1 for the 4.x systems outside
  // it.
  auto nt = [](int major, int minor, int product) {
    return OsVersionInfo{2, major, minor, true, product, ""};
  };
  auto nine = [](int major, int minor) { return OsVersionInfo{1, major, minor, false, 0, ""}; };
  // Low bits name the version and higher ones the product: 5.1 with product 1 gives 0x40 |
  // 0x20000. The 5.2 row carries 0x80000 alone. The two 4.0 rows of the NT family are told apart
  // by their product text, and an unknown platform gives 0.
  for (const Case& c : std::vector<Case>{
           {OsVersionInfo{0, 3, 1, false, 0, ""}, 0x1},
           {nine(4, 0), 0x2},
           {nine(4, 10), 0x4},
           {nine(4, 90), 0x8},
           {OsVersionInfo{2, 4, 0, false, 0, "WINNT"}, 0x10 | 0x10000},
           {OsVersionInfo{2, 4, 0, false, 0, "SERVERNT"}, 0x10 | 0x40000},
           {nt(5, 0, 3), 0x20 | 0x40000},
           {nt(5, 1, 1), 0x40 | 0x20000},  // XP Professional
           {nt(5, 2, 2), 0x80000},
           {nt(6, 0, 1), 0x80 | 0x20000},
           {nt(6, 1, 1), 0x100 | 0x20000},
           {nt(10, 0, 1), 0x10000000 | 0x20000},
           {OsVersionInfo{7, 1, 0, false, 0, ""}, 0},
       }) {
    EXPECT_EQ(WindowsVersionFlags(c.v), c.flags) << c.v.platformId << " " << c.v.major << "." << c.v.minor;
  }
  uint32_t flags = 0;
  EXPECT_EQ(GetWindowsVersion(flags), 1);
  // 16 is 0x10, the lowest version bit of the NT family in the table above; the older systems stay
  // at 0x8 or below.
  EXPECT_GE(flags, 16u);  // the NT family, which the socket library relies on
}

// Every '<' of an outside text becomes the full-width sign, whatever stands around it; nothing
// else changes (UTF-8 and '>' included).
TEST(ZfkUtil, ChatMarkupTextOpensNoTag) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},    {"张三", "张三"}, {"<c=255>[系统]", "＜c=255>[系统]"}, {"a<<b>", "a＜＜b>"},
      {"<", "＜"}, {"><>", ">＜>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChatMarkupText(c.in), c.out) << c.in;
}
