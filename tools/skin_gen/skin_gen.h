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
inline constexpr const char* kSkinName = "默认";
inline constexpr const char* kSecondSkinName = "青花";

// Write skin.ini, the pictures and skin.ico into `folder` (created when missing). False with
// `error` set when a file cannot be written. The default skin is jade green with gold trim; the
// second is cobalt blue and porcelain white with silver trim.
bool WriteDefaultSkin(const std::string& folder, std::string* error);
bool WriteSecondSkin(const std::string& folder, std::string* error);

}  // namespace skingen
