/*
 * Runs the Windows profile calls for INI files against files in a temporary program folder. The
 * tests write raw text, read it through the string and integer calls, change it through the write
 * call, and compare the bytes left on disk, so layout, line ends and encoding are checked along
 * with the values. Reading goes mostly through the fixture's Get, which supplies the buffer and
 * the default. The threaded test instead calls the atomic file write directly.
 */
#include "platform/base/profile.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/path.h"
#include "platform/base/text.h"
#include "tests/support/temp_dir.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  // Returns the buffer up to its first NUL, so size must be at least 1. The default "dflt" is not
  // a value in the test files, which lets a test tell a missing key from an empty one.
  std::string Get(const char* section, const char* key, const char* def = "dflt", DWORD size = 256) {
    std::vector<char> buf(size);
    GetPrivateProfileStringA(section, key, def, buf.data(), size, file_.c_str());
    return buf.data();
  }

  // Must stay above file_, whose initializer calls dir_.File(): members are initialized in the
  // order they are declared.
  testsupport::TempProgramDir dir_;
  std::string file_ = dir_.File("game.ini");
};

TEST_F(ProfileTest, LookupIgnoresCaseAndTrimsValues) {
  dir_.Write("game.ini",
             "; settings\r\n"
             "[GAMESET]\r\n"
             "QuickCatch = 0\r\n"
             "  Music=  \"on air\"  \r\n"
             "broken line without equals\r\n"
             "Name=张三\r\n"
             "[Other]\r\n"
             "QuickCatch=5\r\n");
  EXPECT_EQ(Get("gameset", "quickcatch"), "0");
  // Blanks outside the quotes are trimmed first, then the quotes come off.
  EXPECT_EQ(Get("GAMESET", "MUSIC"), "on air");
  EXPECT_EQ(Get("GAMESET", "Name"), "张三");
  EXPECT_EQ(Get("other", "QuickCatch"), "5");
  EXPECT_EQ(Get("GAMESET", "broken line without equals"), "dflt");
  EXPECT_EQ(Get("GAMESET", "Missing"), "dflt");
  // The default is trimmed like a value from the file, and a null default counts as an empty text.
  EXPECT_EQ(Get("Missing", "QuickCatch", "  padded  "), "padded");
  EXPECT_EQ(Get("GAMESET", "Missing", nullptr), "");
}

// Quotes come off only as a matching pair; an unmatched quote is part of the text.
TEST_F(ProfileTest, QuotesAndEmptyNames) {
  struct Case {
    const char* value;
    const char* expected;
  };
  // A lone quote is not its own partner, and a double quote does not pair with a single one.
  // Blanks inside a pair survive, so quoting is how a value keeps them. Just the outer pair goes:
  // "a"b" becomes a"b.
  const std::vector<Case> cases = {
      {"\"abc", "\"abc"}, {"abc\"", "abc\""}, {"\"", "\""},       {"\"a'", "\"a'"},
      {"'x'", "x"},       {"\"\"", ""},       {"\" a \"", " a "}, {"\"a\"b\"", "a\"b"},
  };
  std::string text = "[Q]\n=x\n";
  for (size_t i = 0; i < cases.size(); ++i) text += "k" + std::to_string(i) + "=" + cases[i].value + "\n";
  dir_.Write("game.ini", text);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(Get("Q", ("k" + std::to_string(i)).c_str()), cases[i].expected) << "value " << cases[i].value;
  // "=x" is no key: there is no key with an empty name.
  EXPECT_EQ(Get("Q", ""), "dflt");
  EXPECT_EQ(GetPrivateProfileIntA("Q", "", 9, file_.c_str()), 9u);
}

// A file whose last line has no line end: what is added goes on lines of its own.
TEST_F(ProfileTest, WritesToAFileWithoutAFinalLineEnd) {
  struct Case {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  };
  // An added line takes the line end the file already uses, and a new section is set off by a
  // blank line. The unfinished last line is ended first; otherwise the first case would read
  // "Port=1080Host=h".
  const std::vector<Case> cases = {
      {"key added", "[PROXY]\nPort=1080", "PROXY", "Host", "h", "[PROXY]\nPort=1080\nHost=h\n"},
      {"key changed", "[PROXY]\nPort=1080", "PROXY", "Port", "8080", "[PROXY]\nPort=8080\n"},
      {"section added", "[PROXY]\nPort=1080", "GAMESET", "Music", "1",
       "[PROXY]\nPort=1080\n\n[GAMESET]\nMusic=1\n"},
      {"after a comment", "[A]\n; last", "A", "k", "v", "[A]\n; last\nk=v\n"},
      {"crlf file", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
  };
  for (const Case& c : cases) {
    dir_.Write("game.ini", c.before);
    ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, file_.c_str())) << c.name;
    EXPECT_EQ(dir_.Read("game.ini"), c.after) << c.name;
  }
  // Both keys of the first case read back.
  dir_.Write("game.ini", "[PROXY]\nPort=1080");
  ASSERT_TRUE(WritePrivateProfileStringA("PROXY", "Host", "h", file_.c_str()));
  EXPECT_EQ(Get("PROXY", "Port"), "1080");
  EXPECT_EQ(Get("PROXY", "Host"), "h");
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(Get("GAMESET", "Music"), "dflt");
  EXPECT_EQ(GetPrivateProfileIntA("GAMESET", "Music", 7, file_.c_str()), 7u);
}

TEST_F(ProfileTest, ShortBufferIsCutAtACharacterBoundary) {
  dir_.Write("game.ini", "[S]\nK=ab中文\n");
  char buf[5];
  // The result counts the bytes copied without the NUL, here the 2 of "ab".
  EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", buf, sizeof buf, file_.c_str()), 2u);
  EXPECT_STREQ(buf, "ab");  // "ab" + 3 bytes of 中 would need 6
}

TEST_F(ProfileTest, IntegerParsingTable) {
  struct Case {
    const char* value;
    int expected;
  };
  // Parsing stops at the first character that is no digit, so "12abc" gives 12 and "abc" gives 0.
  // An empty value gives the default 99, unlike a value without digits. 4294967295 fills all 32
  // bits, which reads as -1 once cast to int.
  const std::vector<Case> cases = {
      {"42", 42},   {"  -7 ", -7}, {"+3", 3},  {"12abc", 12}, {"abc", 0}, {"0x1F", 31},
      {"0X1f", 31}, {"0x", 0},     {"007", 7}, {"-", 0},      {"", 99},   {"4294967295", -1},
  };
  std::string text = "[N]\n";
  for (size_t i = 0; i < cases.size(); ++i) text += "k" + std::to_string(i) + "=" + cases[i].value + "\n";
  dir_.Write("game.ini", text);
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string key = "k" + std::to_string(i);
    // The call returns an unsigned number; the cast lets -7 be compared as written in the table.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("N", key.c_str(), 99, file_.c_str())), cases[i].expected)
        << "value '" << cases[i].value << "'";
  }
}

TEST_F(ProfileTest, WritingKeepsOtherLinesAndRoundTripsChinese) {
  const std::string original =
      "; 游戏设置\n"
      "[GAMESET]\n"
      "QuickCatch=1\n"
      "# not a key\n"
      "\n"
      "[SKIN]\n"
      "Default=2\n";
  dir_.Write("game.ini", original);

  // A new key goes after the section's last line that is not blank, so the blank line before
  // [SKIN] still separates the two sections.
  ASSERT_TRUE(WritePrivateProfileStringA("gameset", "Music", "音乐一", file_.c_str()));
  // The section and key are found without regard to case, but the rewritten line takes the
  // caller's spelling: "Default=2" becomes "default=3".
  ASSERT_TRUE(WritePrivateProfileStringA("SKIN", "default", "3", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("NEW", "Key", "值", file_.c_str()));
  EXPECT_EQ(dir_.Read("game.ini"),
            "; 游戏设置\n"
            "[GAMESET]\n"
            "QuickCatch=1\n"
            "# not a key\n"
            "Music=音乐一\n"
            "\n"
            "[SKIN]\n"
            "default=3\n"
            "\n"
            "[NEW]\n"
            "Key=值\n");
  EXPECT_EQ(Get("GAMESET", "Music"), "音乐一");
  EXPECT_EQ(Get("new", "key"), "值");

  // A null value deletes the key's line. A null key deletes the whole section with its heading and
  // one of the blank lines around it, so a single blank line is left before [NEW].
  ASSERT_TRUE(WritePrivateProfileStringA("GAMESET", "QuickCatch", nullptr, file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("SKIN", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(dir_.Read("game.ini"),
            "; 游戏设置\n"
            "[GAMESET]\n"
            "# not a key\n"
            "Music=音乐一\n"
            "\n"
            "[NEW]\n"
            "Key=值\n");
}

TEST_F(ProfileTest, WritingCreatesFileAndKeepsCrLf) {
  // The file does not exist yet: the write creates it, with plain "\n" line ends and no blank line
  // before the first section.
  ASSERT_TRUE(WritePrivateProfileStringA("PROXY", "Need", "1", file_.c_str()));
  EXPECT_EQ(dir_.Read("game.ini"), "[PROXY]\nNeed=1\n");

  dir_.Write("dos.ini", "[A]\r\nx=1\r\n");
  ASSERT_TRUE(WritePrivateProfileStringA("A", "y", "2", dir_.File("dos.ini").c_str()));
  EXPECT_EQ(dir_.Read("dos.ini"), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST_F(ProfileTest, GbkFileIsReadAndRewrittenAsUtf8) {
  const std::string gbk = platform::Utf8ToGbk("[PLAYER]\nName=李四\nNote=备注\n");
  // Guards the test's own data: a GBK text that happened to be valid UTF-8 would be taken as
  // UTF-8, and no conversion would be tested.
  ASSERT_FALSE(platform::IsValidUtf8(gbk));
  dir_.Write("gbk.ini", gbk);
  const std::string file = dir_.File("gbk.ini");
  char buf[64];
  GetPrivateProfileStringA("PLAYER", "Name", "", buf, sizeof buf, file.c_str());
  EXPECT_STREQ(buf, "李四");
  ASSERT_TRUE(WritePrivateProfileStringA("PLAYER", "Level", "3", file.c_str()));
  // Adding one key converts the whole file, including the Note line that was not touched.
  EXPECT_EQ(dir_.Read("gbk.ini"), "[PLAYER]\nName=李四\nNote=备注\nLevel=3\n");
}

TEST_F(ProfileTest, RelativeNamesComeFromTheProgramFolder) {
  dir_.Write("Skins/Blue/Skin.ini", "[SKIN]\nName=Blue\n");
  char buf[32];
  GetPrivateProfileStringA("SKIN", "Name", "", buf, sizeof buf, "skins\\blue\\skin.ini");
  EXPECT_STREQ(buf, "Blue");
}

// A line end inside a name or value would smuggle lines of its own into the file.
TEST_F(ProfileTest, LineEndsInNamesAndValuesAreRefused) {
  dir_.Write("game.ini", "[S]\nk=1\n");
  // The three calls put a line end in the value, the key and the section name in turn. The file is
  // compared afterwards because a refusal must also leave it unchanged.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "x\n[Other]\nk2=v", file_.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k\r", "x", file_.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("S]\n[T", "k", "x", file_.c_str()));
  EXPECT_EQ(dir_.Read("game.ini"), "[S]\nk=1\n");
}

// Writers of one file on several threads each leave a whole file behind, never a cut one.
TEST_F(ProfileTest, ConcurrentWritersLeaveAWholeFile) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run. The 4
    // threads replace the same file 50 times each.
    writers.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string key = "k" + std::to_string(t);
        platform::WriteFileAtomic(file_, "[S]\n" + key + "=" + std::to_string(i) + "\n");
      }
    });
  }
  // The joins come before the read, so the text checked is the final one. Which thread wrote last
  // is open, so the checks look at the start and the final line end, not at a particular key or
  // number.
  for (auto& w : writers) w.join();
  const std::string text = dir_.Read("game.ini");
  EXPECT_EQ(text.rfind("[S]\nk", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(ProfileTest, UnwritableFileFails) {
  // The write creates a missing file but not the folders above it.
  EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "c", dir_.File("no/such/folder/x.ini").c_str()));
}

}  // namespace
