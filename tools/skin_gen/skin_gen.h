// The installed skins, drawn in code: each is skin.ini with every section and key the client
// reads, the six named pictures as 24-bit BMP files and skin.ico, the same files at the same
// sizes in every skin. The build writes the default skin into the program folder's skins/skin1/
// and the second into skins/skin2/; tests write them into folders of their own.
#pragma once

#include <string>

namespace skingen {

// The pictures of every skin: the name the client asks for, its file and its size.
struct SkinPicture {
  const char* name;
  const char* file;
  int width;
  int height;
};
inline constexpr SkinPicture kPictures[] = {
    {"TableCloth", "TableCloth.bmp", 640, 480},
    {"OperateBK", "OperateBK.bmp", 200, 240},
    {"SplitterVerBK", "SplitterVerBK.bmp", 8, 64},
    {"SplitterHorBK", "SplitterHorBK.bmp", 64, 6},
    // The wait dialog: 207 x 45 dialog units of 9-point 宋体, about 1.5 pixels a unit each way.
    {"CommDlgBK", "CommDlgBK.bmp", 310, 68},
    // The banker mark: four 24 x 24 frames side by side, one per view position, keyed 0xFF00FF.
    {"MJ_ZHUANG", "MJ_ZHUANG.bmp", 96, 24},
};
// The GDI table's pictures every skin carries, listed in its [BitmapResource] and stored as
// <name>.bmp: horizontal strips of equal frames (tiles and dice keyed pure blue, the clock's
// pictures pure green). The table art generator draws them (each skin its own tile backs); the
// skin writer copies them into the skin's folder.
struct GdiPicture {
  const char* name;
  int frameWidth;
  int height;
  int frames;
};
// MJ_START is the GDI view's start button, MJ_BUTTON the faces of its claim buttons (ready,
// offered, off).
inline constexpr GdiPicture kGdiPictures[] = {
    {"MJ_SMALLBACK0", 22, 23, 1}, {"MJ_SMALLBACK1", 17, 26, 1}, {"MJ_SMALL0", 22, 23, 47},
    {"MJ_SMALL1", 17, 26, 47},    {"MJ_BACK0", 33, 32, 1},      {"MJ_BACK1", 26, 36, 1},
    {"MJ_MIDDLE0", 33, 32, 47},   {"MJ_MIDDLE1", 26, 36, 47},   {"MJ_MIDDLE2", 33, 32, 47},
    {"MJ_MIDDLE3", 26, 36, 47},   {"MJ_SIDE0", 19, 49, 1},      {"MJ_SIDE1", 26, 37, 1},
    {"MJ_SIDE2", 19, 49, 1},      {"MJ_LARGE1", 42, 60, 47},    {"MJ_LARGE2", 42, 60, 47},
    {"MJ_JOKER", 42, 60, 1},      {"MJ_HU", 42, 60, 47},        {"DICE1", 106, 99, 9},
    {"DICE2", 106, 99, 9},        {"DICE3", 106, 99, 9},        {"DICE4", 106, 99, 9},
    {"DICE5", 106, 99, 9},        {"DICE6", 106, 99, 9},        {"DICE7", 106, 99, 9},
    {"DICE8", 106, 99, 9},        {"DICE9", 106, 99, 9},        {"DICE10", 106, 99, 9},
    {"DICE11", 106, 99, 9},       {"DICE12", 106, 99, 9},       {"CLOCK", 65, 65, 1},
    {"CLOCK_HAND", 56, 56, 8},    {"CLOCK_DIGIT", 8, 17, 10},   {"MJ_START", 80, 30, 1},
    {"MJ_BUTTON", 48, 30, 3},
};
inline constexpr const char* kSkinName = "默认";
inline constexpr const char* kSecondSkinName = "青花";

// Write skin.ini, the pictures, the GDI pictures and skin.ico into `folder` (created when
// missing). False with `error` set when a file cannot be written, or a GDI picture cannot be read
// from the table art or has another size than listed. The default skin is jade green with gold trim; the
// second is cobalt blue and porcelain white with silver trim.
bool WriteDefaultSkin(const std::string& folder, std::string* error);
bool WriteSecondSkin(const std::string& folder, std::string* error);

}  // namespace skingen
