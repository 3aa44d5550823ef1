// The table's pictures and folders: the common package, the per-style pictures, the skin and
// sound folders, the settings read with them and the tile image size.
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/resources/global_palette.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/screen.h"
#include "mjgame/qubo_game.h"
#include "mjgame/table_images.h"
#include "platform/base/profile.h"

namespace {

constexpr UINT M = TABLE_KEY_MAGENTA;

}  // namespace

const TablePicture kCommonPictures[29] = {
    {"dice1.bmp", "骰子1", TABLE_KEY_DICE, TIMG_DICE1 + 0},
    {"dice2.bmp", "骰子2", TABLE_KEY_DICE, TIMG_DICE1 + 1},
    {"dice3.bmp", "骰子3", TABLE_KEY_DICE, TIMG_DICE1 + 2},
    {"dice4.bmp", "骰子4", TABLE_KEY_DICE, TIMG_DICE1 + 3},
    {"dice5.bmp", "骰子5", TABLE_KEY_DICE, TIMG_DICE1 + 4},
    {"dice6.bmp", "骰子6", TABLE_KEY_DICE, TIMG_DICE1 + 5},
    {"dice7.bmp", "骰子7", TABLE_KEY_DICE, TIMG_DICE1 + 6},
    {"dice8.bmp", "骰子8", TABLE_KEY_DICE, TIMG_DICE1 + 7},
    {"dice9.bmp", "骰子9", TABLE_KEY_DICE, TIMG_DICE1 + 8},
    {"dice10.bmp", "骰子10", TABLE_KEY_DICE, TIMG_DICE1 + 9},
    {"dice11.bmp", "骰子11", TABLE_KEY_DICE, TIMG_DICE1 + 10},
    {"dice12.bmp", "骰子12", TABLE_KEY_DICE, TIMG_DICE1 + 11},
    {"DestTop.pps", "桌面", M, TIMG_TABLE},
    {"baopai.pps", "宝牌", M, -1},
    {"logo2.pps", "LOGO2", M, -1},
    {"STen.pps", "STEN", M, -1},
    {"DTen.pps", "DTEN", M, -1},
    {"DThrity.pps", "DTHRITY", M, -1},
    {"start.bmp", "开始", M, TIMG_START},
    {"AskKanPai.bmp", "看牌", M, TIMG_LOOKON},
    {"clock_digit.bmp", "数字", TABLE_KEY_DIGITS, TIMG_DIGITS},
    {"dnxb.png", "东南西北", M, TIMG_WINDS},
    {"buff.bmp", "BUFF", M, TIMG_BUFF},
    {"arrowhead.bmp", "系统栏箭头", M, TIMG_BAR_ARROW},
    {"Autoplay.bmp", "托管", M, TIMG_AUTOPLAY},
    {nullptr, "胡牌", M, TIMG_WIN},  // at the own tile size of the screen
    {"note.bmp", "说明板", M, TIMG_NOTE},
    {"hand.png", "手", M, TIMG_HAND},
    {"partical.png", "粒子", M, TIMG_PARTICLES},
};

// The own tile strip's file (null here) depends on the screen size.
const TablePicture kStylePictures[TIMG_STYLE_COUNT] = {
    {"mj_smallback0.bmp", "牌墙背面0", M, TIMG_WALL_BACK0},
    {"mj_smallback1.bmp", "牌墙背面1", M, TIMG_WALL_BACK1},
    {"mj_small0.bmp", "牌墙正面0", M, TIMG_WALL_FACE0},
    {"mj_small1.bmp", "牌墙正面1", M, TIMG_WALL_FACE1},
    {"mj_back0.bmp", "背面0", M, TIMG_BACK0},
    {"mj_back1.bmp", "背面1", M, TIMG_BACK1},
    {nullptr, "正面大图", M, TIMG_LARGE},
    {"mj_middle0.bmp", "正面中图0", M, TIMG_MIDDLE0},
    {"mj_middle1.bmp", "正面中图1", M, TIMG_MIDDLE1},
    {"mj_middle2.bmp", "正面中图2", M, TIMG_MIDDLE2},
    {"mj_middle3.bmp", "正面中图3", M, TIMG_MIDDLE3},
    {"mj_side0.bmp", "侧面0", M, TIMG_SIDE0},
    {"mj_side1.bmp", "侧面1", M, TIMG_SIDE1},
    {"mj_side2.bmp", "侧面2", M, TIMG_SIDE2},
    {"clock.bmp", "计时钟", M, TIMG_CLOCK},
    {"clock_hand.bmp", "钟指针", M, TIMG_CLOCK_HAND},
    {"mj_joker.bmp", "财神", M, TIMG_JOKER},
    {"PGCHG.png", "碰杠吃胡过", M, TIMG_OP_BUTTONS},
    {"frame0_left.bmp", "操作栏左", M, TIMG_OP_BAR_LEFT},
    {"frame0_main.bmp", "操作栏中", M, TIMG_OP_BAR_MAIN},
    {"frame0_right.bmp", "操作栏右", M, TIMG_OP_BAR_RIGHT},
    {"frame1_left.bmp", "系统栏左", M, TIMG_SYS_BAR_LEFT},
    {"frame1_main.bmp", "系统栏中", M, TIMG_SYS_BAR_MAIN},
    {"frame1_right.bmp", "系统栏右", M, TIMG_SYS_BAR_RIGHT},
};

void ApplyPictureKey(ImageRecord* image, UINT key) {
  if (!image || !image->pixels || key == TABLE_KEY_MAGENTA) return;
  const std::size_t pixels = static_cast<std::size_t>(image->width) * image->height * image->frameCount;
  if (image->flags & (IMGF_OWN_PALETTE | IMGF_GLOBAL_PALETTE)) {
    // Indexed: the key is the palette entry nearest to the colour.
    GlobalPalette palette;
    palette.Set(image->palette, image->paletteCount, "");
    const UINT index = palette.NearestIndex(key);
    image->colorKey = index;
    if (image->flags & IMGF_ALPHA) {
      for (std::size_t i = 0; i < pixels && 2 * i + 1 < image->pixelBytes; ++i)
        image->pixels[2 * i + 1] =
            image->pixels[2 * i] == index ? 0 : (image->pixels[2 * i + 1] ? image->pixels[2 * i + 1] : 255);
    }
  } else {
    const std::uint8_t red = key & 0xFF, green = (key >> 8) & 0xFF, blue = (key >> 16) & 0xFF;
    for (std::size_t i = 0; i < pixels && 4 * i + 3 < image->pixelBytes; ++i) {
      std::uint8_t* p = image->pixels + 4 * i;  // blue, green, red, alpha
      if (p[0] == blue && p[1] == green && p[2] == red)
        p[3] = 0;
      else if (p[3] == 0)
        p[3] = 255;
    }
    image->colorKey = key;
  }
  image->flags |= IMGF_TRANSPARENT;
}

namespace {

void ApplyPictureKeyStep(ImageRecord* image, UINT key) { ApplyPictureKey(image, key); }

}  // namespace

UINT LoadTablePicture(const char* file, const char* name, UINT key) {
  ResourceManager& rm = ResourceManager::Instance();
  // Loaded at once: a missing or broken file takes the fatal road (the installation is broken).
  // The key goes with the record, so a picture given back comes back keyed at its next lookup.
  const UINT id = rm.RegisterResource(file, name, ".imge", true, 1);
  if (id && key != TABLE_KEY_MAGENTA) rm.SetImageLoadStep(id, &ApplyPictureKeyStep, key);
  return id;
}

void CMJTableGame::UnloadMomentPictures() {
  // The dice strips show only while the dice roll, the win sign only at a win.
  UINT ids[13];
  for (int i = 0; i < 12; ++i) ids[i] = GetImage(TIMG_DICE1 + i);
  ids[12] = GetImage(TIMG_WIN);
  ResourceManager::Instance().UnloadPictures(ids, 13);
}

// --- CMJTableGame ----------------------------------------------------------------------------------

namespace {

// A style name names one folder under skins/: anything that could leave it is refused.
bool IsSafeStyleName(const char* style) {
  return style && *style && !std::strchr(style, '/') && !std::strchr(style, '\\') &&
         !std::strstr(style, "..");
}

}  // namespace

const char* CMJTableGame::CheckStyleName(const char* style) {
  if (IsSafeStyleName(style)) return style;
  char line[320];
  std::snprintf(line, sizeof line, "皮肤名称\"%.255s\"无效,改用Classic", style ? style : "");
  Log(line);
  return "Classic";
}

void CMJTableGame::SetSkinDir(const char* style) {
  const std::string dir = std::string("skins\\") + CheckStyleName(style) + "\\";
  ResourceManager::Instance().SetResourceDir(dir.c_str());
}

void CMJTableGame::SetSoundDir(const char* name) {
  const std::string dir = std::string("sound\\") + CheckStyleName(name) + "\\";
  m_engine.GetSound().SetMusicDirectory(dir.c_str());
}

void CMJTableGame::LoadTileImages(const char* style) {
  style = CheckStyleName(style);
  m_styleName = style;
  SetSoundDir(style);
  SetSkinDir(style);
  const BOOL small = GetMJGameHost() && GetMJGameHost()->IsSmallScreen();
  for (const TablePicture& p : kStylePictures) {
    const char* file = p.file ? p.file : (small ? "mj_large800.bmp" : "mj_large1024.bmp");
    SetImageSlot(p.slot, LoadTablePicture(file, p.name, p.key));
  }
  SetTileDimensions(small);
  BuildBarDescription(m_barDesc[0], TIMG_OP_BAR_LEFT);
  BuildBarDescription(m_barDesc[1], TIMG_SYS_BAR_LEFT);
}

void CMJTableGame::BuildBarDescription(std::int32_t* out, int firstSlot) {
  // Left end, right end, middle tile: {image id, x 0, y 0, width, height, unused}.
  const int order[3] = {firstSlot, firstSlot + 2, firstSlot + 1};
  for (int k = 0; k < 3; ++k) {
    const UINT id = GetImage(order[k]);
    const ImageRecord* image = id ? ResourceManager::Instance().GetImage(id) : nullptr;
    std::int32_t* d = out + 6 * k;
    d[0] = static_cast<std::int32_t>(id);
    d[1] = d[2] = d[5] = 0;
    d[3] = image ? image->width : 0;
    d[4] = image ? image->height : 0;
  }
}

void CMJTableGame::ReleaseImages() {
  UINT ids[TIMG_STYLE_COUNT];
  for (int i = 0; i < TIMG_STYLE_COUNT; ++i) ids[i] = static_cast<UINT>(m_imageTable[i]);
  EngineObject::ReleaseResources(ids, 0, TIMG_STYLE_COUNT);
  for (int i = 0; i < TIMG_STYLE_COUNT; ++i) SetImageSlot(i, 0);
}

void CMJTableGame::SetImageSlot(int slot, UINT id) {
  if (slot >= 0 && slot < TIMG_COUNT)
    m_imageTable[slot] = static_cast<std::remove_reference_t<decltype(m_imageTable[0])>>(id);
}

UINT CMJTableGame::GetImage(int slot) const {
  return slot >= 0 && slot < TIMG_COUNT ? static_cast<UINT>(m_imageTable[slot]) : 0;
}

// --- CQuboGame -------------------------------------------------------------------------------------

void CQuboGame::LoadResources() {
  // 1. The common package.
  SetSkinDir("Common");
  const BOOL small = GetMJGameHost() && GetMJGameHost()->IsSmallScreen();
  for (const TablePicture& p : kCommonPictures) {
    const UINT id = LoadTablePicture(p.file ? p.file : (small ? "hu800.bmp" : "hu1024.bmp"), p.name, p.key);
    if (p.slot >= 0) SetImageSlot(p.slot, id);
  }
  // Each was decoded above, so a broken file ends the program at the table's entry; those shown
  // only for a moment are given back until then (a lookup decodes them again, key and all).
  UnloadMomentPictures();
  // 2. The two button frames' command arguments.
  m_frameArgs[0] = NewArgBlock(1);
  m_frameArgs[1] = NewArgBlock(1);
  // 3. The style names and the chosen style. An index outside the three names takes the first.
  CMJGameHost* host = GetMJGameHost();
  const char* ini = host ? host->GetGameIniPath() : "";
  for (int i = 0; i < 3; ++i) {
    const std::string key = "Style" + std::to_string(i);
    char name[256];  // up to 255 characters
    GetPrivateProfileStringA("SKIN", key.c_str(), "Classic", name, sizeof name, ini);
    m_styleNames[i] = name;
  }
  const int style = static_cast<int>(GetPrivateProfileIntA("SKIN", "Default", 0, ini));
  m_skinStyle = style >= 0 && style <= 2 ? style : 0;
  LoadTileImages(m_styleNames[m_skinStyle].c_str());
  // 4. Music, robot mode and the automatic-play tick divider.
  m_musicOn = static_cast<std::int32_t>(GetPrivateProfileIntA("GAMESET", "Music", 0, ini));
  m_robotMode = static_cast<std::int32_t>(GetPrivateProfileIntA("AI", "bn_Robot", 0, ini));
  m_autoPlayDivider = 2;
  // 5. The table cloth is the screen's background.
  ImageFrameRef frame;
  GetImageFrame(&frame, GetImage(TIMG_TABLE), 0);
  if (Screen* screen = GetScreen())
    screen->SetBackgroundImage(frame.id, frame.x, frame.y, frame.width, frame.height, 1);
}
