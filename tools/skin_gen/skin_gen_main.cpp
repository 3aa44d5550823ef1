// Writes the installed skins: qubo_skin_gen <program folder> puts the default skin into
// <program folder>/skins/skin1/ and the second into skins/skin2/.
#include <cstdio>
#include <string>

#include "tools/skin_gen/skin_gen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qubo_skin_gen <program folder>\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '/') folder += '/';
  std::string error;
  if (!skingen::WriteDefaultSkin(folder + "skins/skin1/", &error) ||
      !skingen::WriteSecondSkin(folder + "skins/skin2/", &error)) {
    std::fprintf(stderr, "qubo_skin_gen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
