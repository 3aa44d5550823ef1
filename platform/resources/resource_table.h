// One embedded resource as the build lays it into the program: its type name, its number and
// its bytes. The program's table is made by the build from resources/ (see that folder).
#pragma once

#include <cstddef>

namespace platform {

struct EmbeddedResource {
  const char* type;  // "SOUND", "GROUP_ICON" (a whole icon file), ...: matched ignoring ASCII case
  int id;
  const unsigned char* data;
  std::size_t size;
};

}  // namespace platform

// The program's own resources, defined by the generated table of the resources/ folder.
extern "C" const platform::EmbeddedResource qubo_program_resources[];
extern "C" const std::size_t qubo_program_resource_count;
