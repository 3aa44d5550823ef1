/*
 * Checks CQuboSkin against real skin folders and a real settings file in a temporary program
 * directory. A test writes its skin.ini files first, then lets the object scan or load, and
 * compares the selected path, the stored path and the log of library calls. The loaded skin and
 * that log outlive a single CQuboSkin, so the fixture resets them around each test. The menu tests
 * build on the same fixture and put a hook in the user's place: it records the rows of the tracked
 * menu and returns the chosen id.
 */
#include "client/skin_config.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/menus.h"
#include "platform/base/profile.h"
#include "platform/skin/skin.h"
#include "platform/window/menu.h"
#include "tests/support/skin_calls.h"
#include "tests/support/temp_dir.h"
#include "tools/skin_gen/skin_gen.h"
#include "widgets/icon_menu.h"

namespace {

// Fixture that owns the temporary directory; tests create their own CQuboSkin, so files can be
// written before it scans or loads.
class SkinConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unload comes before the clearing, so that a call it may log is wiped too and Calls() starts
    // empty.
    SkinUnload();
    testsupport::ClearSkinCallLog();
  }
  // Several tests end with a skin still loaded; this keeps it from reaching the next test.
  void TearDown() override { SkinUnload(); }

  // An empty ini text still creates the file, which is enough for the folder to count as a skin;
  // MissingKeysGiveTheDefaults relies on that.
  void AddSkin(const std::string& folder, const std::string& ini = "[SKIN]\nName=Test\n") {
    dir_.Write("skins/" + folder + "/skin.ini", ini);
  }
  // The settings file stands in the same directory that holds skins/. Tests write it directly to
  // play an earlier session and read it back to see what was stored.
  std::string GameIni() const { return dir_.File("Qubo.ini"); }
  std::string StoredPath() const { return platform::ReadProfileString("SKIN", "Path", "", GameIni()); }
  // The library calls made so far, as "number:args".
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    for (const platform::SkinCall& call : testsupport::SkinCallLog()) {
      out.push_back(std::to_string(call.number) + ":" + call.args);
    }
    return out;
  }

  // Being a member, it is destroyed after TearDown, so the skin files still exist while the
  // library unloads.
  testsupport::TempProgramDir dir_;
};

// A stored path that is not a skin file falls back to skins/skin1, which is stored at once and
// loaded with (path, 1).
TEST_F(SkinConfigTest, AStalePathFallsBackToSkin1) {
  AddSkin("skin1");
  AddSkin("other");
  const std::string skin1 = dir_.File("skins/skin1/skin.ini");
  // Each stored value fails to name a skin file in its own way: missing file, existing folder
  // without and with a slash, empty text. A check for mere existence would wrongly accept the
  // folder cases.
  const struct {
    const char* what;
    std::string stored;
  } cases[] = {
      {"a file gone since", dir_.File("skins/gone/skin.ini")},
      {"a folder", dir_.File("skins/other")},
      {"a folder with a slash", dir_.File("skins/other/")},
      {"nothing stored", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WritePrivateProfileStringA("SKIN", "Path", c.stored.c_str(), GameIni().c_str()));
    // Drops the calls of the previous pass, its Unload included, so that the comparison below sees
    // this Load alone.
    testsupport::ClearSkinCallLog();
    CQuboSkin skin;
    EXPECT_EQ(skin.Load(), TRUE);
    EXPECT_EQ(skin.GetSelectedSkinPath(), skin1);
    EXPECT_EQ(StoredPath(), skin1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"3:" + skin1 + ", 1"});
    EXPECT_EQ(skin.GetCurrentSkinIndex(), 1);  // "other" is 0, "skin1" 1
    skin.Unload();
  }
}

TEST_F(SkinConfigTest, AStoredSkinThatExistsIsLoadedAndNotRewritten) {
  AddSkin("skin1");
  // Jade sorts before skin1, so index 0 below proves that the stored skin was chosen and not the
  // fallback, which would give 1.
  AddSkin("Jade");
  // Written with backslashes and another case, as an older settings file may hold it.
  const std::string stored = dir_.File("SKINS\\jade\\skin.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("SKIN", "Path", stored.c_str(), GameIni().c_str()));
  CQuboSkin skin;
  EXPECT_EQ(skin.Load(), TRUE);
  EXPECT_EQ(skin.GetSelectedSkinPath(), dir_.File("skins/Jade/skin.ini"));
  // The selected path takes the spelling found on disk, while the settings file keeps its old
  // text: a valid stored path is matched, not normalised and written back.
  EXPECT_EQ(StoredPath(), stored);
  EXPECT_EQ(skin.GetCurrentSkinIndex(), 0);
}

TEST_F(SkinConfigTest, WithoutSkinsNothingIsLoaded) {
  CQuboSkin skin;
  // Not even a skins folder exists here, so there is no skin1 to fall back to: Load answers 0 and
  // leaves the settings unwritten.
  EXPECT_EQ(skin.Load(), 0);
  EXPECT_FALSE(skin.HasSkin());
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(StoredPath(), "");
  EXPECT_EQ(skin.GetCurrentSkinIndex(), -1);
  skin.Unload();  // nothing selected: no library call
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SkinConfigTest, UnloadCallsTheLibraryOnce) {
  AddSkin("skin1");
  CQuboSkin skin;
  ASSERT_EQ(skin.Load(), TRUE);
  skin.Unload();
  // The first Unload clears the selection, so the second finds nothing to do. The log holds two
  // entries, the load and one "2:", an unload without arguments.
  skin.Unload();
  EXPECT_FALSE(skin.HasSkin());
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], "2:");
}

TEST_F(SkinConfigTest, OnlyFoldersWithASkinIniAreListedInNameOrder) {
  AddSkin("a");
  dir_.Write("skins/b/readme.txt", "no skin here");
  dir_.Write("skins/skin.ini", "[SKIN]\n");  // a file, not a folder
  CQuboSkin skin;
  skin.ScanSkins();
  ASSERT_EQ(skin.GetSkinList().size(), 1u);
  EXPECT_EQ(skin.GetSkinList().at(0), dir_.File("skins/a/skin.ini"));

  // The mixed case tells the two orders apart: by bytes Blue would come before a, without regard
  // to case the list is a, Blue, cedar.
  AddSkin("Blue");
  AddSkin("cedar");
  skin.ScanSkins();  // a second scan lists afresh, without regard to case
  ASSERT_EQ(skin.GetSkinList().size(), 3u);
  EXPECT_EQ(skin.GetSkinList().at(1), dir_.File("skins/Blue/skin.ini"));
  EXPECT_EQ(skin.GetSkinList().at(2), dir_.File("skins/cedar/skin.ini"));
}

TEST_F(SkinConfigTest, AtMost64SkinsAreListed) {
  for (int i = 0; i < 70; ++i) {
    char name[8];
    // Folders are made from s69 down to s00, against the expected order. The list must be sorted
    // before it is cut to 64: s00 to s63 stay, s64 to s69 drop out. Cutting first would keep
    // whichever 64 the directory listing gave.
    std::snprintf(name, sizeof name, "s%02d", 69 - i);
    AddSkin(name);
  }
  CQuboSkin skin;
  skin.ScanSkins();
  ASSERT_EQ(skin.GetSkinList().size(), 64u);
  EXPECT_EQ(skin.GetSkinList().at(0), dir_.File("skins/s00/skin.ini"));
  EXPECT_EQ(skin.GetSkinList().at(63), dir_.File("skins/s63/skin.ini"));
}

TEST_F(SkinConfigTest, PathsCompareWithoutCase) {
  AddSkin("skin1");
  CQuboSkin skin;
  ASSERT_EQ(skin.Load(), TRUE);
  EXPECT_TRUE(skin.IsCurrentSkin(dir_.File("skins/SKIN1/SKIN.INI")));
  EXPECT_FALSE(skin.IsCurrentSkin(dir_.File("skins/skin2/skin.ini")));
  // A part of the path is not the path.
  EXPECT_FALSE(skin.IsCurrentSkin(dir_.File("skins/skin1/skin.in")));
  EXPECT_FALSE(skin.IsCurrentSkin(""));
  // The path is stored exactly as given, yet its index is still found, because the lookup in the
  // list ignores case.
  skin.SetSkinPath(dir_.File("Skins/Skin1/Skin.ini"));
  EXPECT_EQ(skin.GetCurrentSkinIndex(), 0);
  EXPECT_EQ(StoredPath(), dir_.File("Skins/Skin1/Skin.ini"));
}

TEST_F(SkinConfigTest, ValuesAndTheirDefaults) {
  // The values are chosen for the parser's edges: blanks around a text, an empty colour, a colour
  // of two numbers, and numbers outside 0 to 255.
  AddSkin("skin1",
          "[SKIN]\nName=  翡翠  \n[FRAMECOLOR]\nLeftIn=255 0 0\nLeftOut=\nRightIn=1 2\nRightOut=300 256 -1\n"
          "[DLGBAR]\nBTNWidth=72\n[BitmapResource]\nTableCloth=cloth.bmp\n[JPGResource]\nAd=ad.jpg\n"
          "[CommColors]\nTableColor=  0 64 0  \n");
  CQuboSkin skin;
  ASSERT_EQ(skin.Load(), TRUE);
  COLORREF frame[4];
  skin.GetFrameColors(frame);
  // A COLORREF is 0xBBGGRR while the ini lists red first, so "255 0 0" reads 0x0000FF. "1 2" gives
  // red 1, green 2 and blue 2 again; "300 256 -1" gives 44 (0x2C), 0 and 255.
  EXPECT_EQ(frame[0], 0x0000FFu);  // red
  EXPECT_EQ(frame[1], 0x808080u);  // empty: the default
  EXPECT_EQ(frame[2], 0x020201u);  // a missing number repeats the one before
  EXPECT_EQ(frame[3], 0xFF002Cu);  // each number taken modulo 256
  EXPECT_EQ(skin.GetColor("CommColors", "TableColor", 0x4000), 0x004000u);
  EXPECT_EQ(skin.GetColor("CommColors", "WaitBarfg", 0x1A462E), 0x1A462Eu);

  const struct {
    const char* name;
    int value;
    int expected;
  } ints[] = {
      {"AdvertLeft", skin.GetAdvertLeft(), 3},
      {"AdvertTop", skin.GetAdvertTop(), 3},
      {"BTNWidth", skin.GetButtonWidth(), 72},
      {"BTNHeight", skin.GetButtonHeight(), 0},
      {"VerWidth", skin.GetSplitterWidth(), 8},
      {"HorHeight", skin.GetSplitterHeight(), 6},
      {"DlgBarBKLeftWidth", skin.GetDlgBarBkLeftWidth(), 0},
  };
  for (const auto& i : ints) EXPECT_EQ(i.value, i.expected) << i.name;

  EXPECT_EQ(skin.GetSkinName(skin.GetSelectedSkinPath()), "翡翠");
  EXPECT_EQ(skin.GetSkinFolder(), dir_.File("skins/skin1/"));
  // Keys are matched without case. A key that is missing yields the skin folder alone, as the last
  // check shows, so a caller cannot test for an empty string to detect it.
  EXPECT_EQ(skin.GetBitmapResource("tablecloth"), dir_.File("skins/skin1/cloth.bmp"));
  EXPECT_EQ(skin.GetJpgResource("Ad"), dir_.File("skins/skin1/ad.jpg"));
  EXPECT_EQ(skin.GetBitmapResource("Nothing"), dir_.File("skins/skin1/"));
}

TEST_F(SkinConfigTest, MissingKeysGiveTheDefaults) {
  AddSkin("skin1", "");
  CQuboSkin skin;
  ASSERT_EQ(skin.Load(), TRUE);
  EXPECT_EQ(skin.GetAdvertLeft(), 3);
  EXPECT_EQ(skin.GetSplitterWidth(), 8);
  EXPECT_EQ(skin.GetSplitterHeight(), 6);
  EXPECT_EQ(skin.GetSkinName(skin.GetSelectedSkinPath()), "方案");
  EXPECT_EQ(skin.GetSkinName(dir_.File("skins/none/skin.ini")), "方案");
  COLORREF frame[4];
  skin.GetFrameColors(frame);
  // The four colours come in the order LeftIn, LeftOut, RightIn, RightOut, and each has its own
  // default.
  EXPECT_EQ(frame[0], 0u);
  EXPECT_EQ(frame[1], 0x808080u);
  EXPECT_EQ(frame[2], 0xC8D0D4u);
  EXPECT_EQ(frame[3], 0xFFFFFFu);
}

// The default skin as the build writes it: selected, named and its pictures served.
TEST_F(SkinConfigTest, TheGeneratedDefaultSkinLoads) {
  std::string error;
  ASSERT_TRUE(skingen::WriteDefaultSkin(dir_.File("skins/skin1"), &error)) << error;
  CQuboSkin skin;
  ASSERT_EQ(skin.Load(), TRUE);
  EXPECT_EQ(skin.GetSkinName(skin.GetSelectedSkinPath()), "默认");
  EXPECT_EQ(skin.GetSplitterWidth(), 8);
  // The picture is served by the library from the loaded skin, whereas GetBitmapResource only
  // builds a path. After Unload the library must answer null again.
  EXPECT_NE(skinppGetBitmapRes("CommDlgBK"), nullptr);
  EXPECT_EQ(skin.GetBitmapResource("CommDlgBK"), dir_.File("skins/skin1/CommDlgBK.bmp"));
  skin.Unload();
  EXPECT_EQ(skinppGetBitmapRes("CommDlgBK"), nullptr);
}

// The menu's icon of a skin: skin.ico beside its skin.ini; none gives null.
TEST_F(SkinConfigTest, TheSkinIconComesFromBesideItsIni) {
  std::string error;
  ASSERT_TRUE(skingen::WriteDefaultSkin(dir_.File("skins/skin1"), &error)) << error;
  AddSkin("bare");
  CQuboSkin skin;
  skin.ScanSkins();
  HICON icon = skin.LoadSkinIcon(dir_.File("skins/skin1/skin.ini"));
  ASSERT_NE(icon, nullptr);
  const platform::Surface* picture = platform::GetIconSurface(icon);
  ASSERT_NE(picture, nullptr);
  EXPECT_GT(picture->Width(), 0);
  // The caller owns the icon that LoadSkinIcon returns and has to destroy it.
  DestroyIcon(icon);
  EXPECT_EQ(skin.LoadSkinIcon(dir_.File("skins/bare/skin.ini")), nullptr);
  EXPECT_EQ(skin.LoadSkinIcon(dir_.File("skins/none/skin.ini")), nullptr);
}

// A skin taken away between two scans leaves the list: nothing stale keeps its index or menu id.
TEST_F(SkinConfigTest, ARescanDropsASkinRemovedSince) {
  AddSkin("a");
  AddSkin("b");
  CQuboSkin skin;
  skin.ScanSkins();
  ASSERT_EQ(skin.GetSkinList().size(), 2u);
  // With a gone, b moves from index 1 to 0, so an index kept from before a rescan may name another
  // skin.
  std::filesystem::remove_all(dir_.File("skins/a"));
  skin.ScanSkins();
  ASSERT_EQ(skin.GetSkinList().size(), 1u);
  EXPECT_EQ(skin.GetSkinList().at(0), dir_.File("skins/b/skin.ini"));
}

// Texts as long as they may be come through whole: a stored skin path of 259 bytes, picture
// names of 258 and a skin name of 255.
TEST_F(SkinConfigTest, ValuesUpToTheirLimitsComeThroughWhole) {
  // The bytes of the path apart from the folder name. With 50 of them, for example, the folder
  // name gets 209 letters and the whole path 259.
  const std::size_t around = dir_.File("skins/").size() + std::string("/skin.ini").size();
  // Stops the test when the temporary directory's path is too long; the unsigned subtraction below
  // would otherwise wrap round to a huge length.
  ASSERT_LT(around, 259u - 16u);
  const std::string folder(259 - around, 'k');
  const std::string picture(258 - 4, 'p'), name(255, 'n');
  // Gives Load something to fall back to, so a stored path cut short would show up as skin1 being
  // selected.
  AddSkin("skin1");
  AddSkin(folder, "[SKIN]\nName=" + name + "\n[BitmapResource]\nCloth=" + picture +
                      ".bmp\n[JPGResource]\nAd=" + picture + ".jpg\n");
  const std::string stored = dir_.File("skins/" + folder + "/skin.ini");
  ASSERT_EQ(stored.size(), 259u);
  ASSERT_TRUE(WritePrivateProfileStringA("SKIN", "Path", stored.c_str(), GameIni().c_str()));
  CQuboSkin skin;
  ASSERT_EQ(skin.Load(), TRUE);
  EXPECT_EQ(skin.GetSelectedSkinPath(), stored);
  EXPECT_EQ(skin.GetSkinName(stored), name);
  EXPECT_EQ(skin.GetBitmapResource("Cloth"), skin.GetSkinFolder() + picture + ".bmp");
  EXPECT_EQ(skin.GetJpgResource("Ad"), skin.GetSkinFolder() + picture + ".jpg");
}

// The skins menu as it is tracked, one row per item: "id text", "+" before a checked one, "-" a
// separator. Each case scans its skins (named by their folders), selects one and answers the menu.
struct SkinMenuCase {
  const char* name;
  std::vector<std::string> folders;
  int current;  // index of the selected skin, -1 none
  UINT answer;  // what the user chooses (0: dismissed)
  std::vector<std::string> rows;
};
// GoogleTest finds this overload by argument type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const SkinMenuCase& c, std::ostream* out) { *out << c.name; }

// The item texts are ASCII here, but for "更多皮肤...".
std::string Narrow(const std::u16string& text) {
  // The one expected text outside ASCII is mapped whole; other such characters become "?" each, so
  // an unexpected text shows as a mismatch in the rows.
  if (text == u"更多皮肤...") return "更多皮肤...";
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Two digits keep name order equal to number order, so the skin at index i is the one named with
// i.
std::vector<std::string> TwentySkins() {
  std::vector<std::string> folders;
  for (int i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "s%02d", i);
    folders.push_back(name);
  }
  return folders;
}

std::vector<std::string> TwentyRows() {
  std::vector<std::string> rows;
  for (int i = 0; i < 20; ++i) {
    char row[32];
    // A skin's menu id is 20001 plus its index, so twenty skins take 20001 to 20020. The check
    // mark on 7 has to agree with the selected index in the "twenty skins" case.
    std::snprintf(row, sizeof row, "%s%d s%02d", i == 7 ? "+" : "", 20001 + i, i);
    rows.push_back(row);
  }
  rows.push_back("-");
  rows.push_back("20000 更多皮肤...");
  return rows;
}

class SkinMenuTest : public SkinConfigTest, public ::testing::WithParamInterface<SkinMenuCase> {
 protected:
  void SetUp() override {
    SkinConfigTest::SetUp();
    RegisterClientMenus();
  }
  void TearDown() override {
    // The hook holds references to locals of the test body, which are gone by now; a menu tracked
    // later must not reach it.
    platform::SetPopupMenuHook(nullptr);
    SkinConfigTest::TearDown();
  }
};

TEST_P(SkinMenuTest, ListsTheSkinsByIndexAboveMoreSkins) {
  const SkinMenuCase& c = GetParam();
  // The display name repeats the folder name, so the expected rows can be written from the folders
  // alone.
  for (const std::string& folder : c.folders) AddSkin(folder, "[SKIN]\nName=" + folder + "\n");
  CQuboSkin skin;
  skin.ScanSkins();
  // Works on the list that ScanSkins has just filled. Load is not called, so no fallback to skin1
  // can change the selection.
  if (c.current >= 0) skin.SetSkinPath(skin.GetSkinList().at(c.current));
  std::vector<std::string> rows;
  platform::TrackedMenu seen;
  platform::SetPopupMenuHook([&](const platform::TrackedMenu& menu) {
    seen = menu;
    for (const platform::TrackedMenuItem& item : menu.items) {
      // Separators are handled first, since they are recorded without looking at their item data.
      if (item.flags & MF_SEPARATOR) {
        rows.push_back("-");
        continue;
      }
      // The text lives in the record behind the item's data, not in the item itself. It is read
      // inside the hook, while the menu still exists.
      const auto* record = reinterpret_cast<const IconMenuItem*>(item.data);
      rows.push_back(std::string(item.flags & MF_CHECKED ? "+" : "") + std::to_string(item.id) + " " +
                     (record ? Narrow(record->text) : "?"));
    }
    return c.answer;
  });
  // The chosen id comes back as the result, in keeping with TPM_RETURNCMD; 0 means the menu was
  // dismissed.
  EXPECT_EQ(skin.TrackSkinMenu(700, 48, nullptr), static_cast<int>(c.answer));
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(seen.at.x, 700);
  EXPECT_EQ(seen.at.y, 48);
  EXPECT_EQ(seen.flags, TPM_RIGHTALIGN | TPM_RETURNCMD);
  EXPECT_FALSE(IsMenu(seen.menu)) << "the menu is destroyed after it was tracked";
  // Shown again, it is built afresh: the same rows.
  const std::vector<std::string> first = rows;
  // The hook appends to this same vector, so without clearing it the second pass would add its
  // rows to the first.
  rows.clear();
  skin.TrackSkinMenu(700, 48, nullptr);
  EXPECT_EQ(rows, first);
}

// Without skins the menu has no separator, just the "more" entry. The last case picks 20020, the
// id of the twentieth skin, to cover the upper end of the ids.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinMenuTest,
    ::testing::Values(
        SkinMenuCase{"no skins", {}, -1, ID_SKIN_MORE, {"20000 更多皮肤..."}},
        SkinMenuCase{"three skins",
                     {"a", "b", "c"},
                     1,
                     20002,
                     {"20001 a", "+20002 b", "20003 c", "-", "20000 更多皮肤..."}},
        SkinMenuCase{
            "dismissed", {"a", "b", "c"}, 0, 0, {"+20001 a", "20002 b", "20003 c", "-", "20000 更多皮肤..."}},
        SkinMenuCase{"twenty skins", TwentySkins(), 7, 20020, TwentyRows()}),
    [](const ::testing::TestParamInfo<SkinMenuCase>& info) {
      // GoogleTest does not accept spaces in test names, so "three skins" becomes "three_skins".
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

}  // namespace
