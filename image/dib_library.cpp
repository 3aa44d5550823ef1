/*
 * Loads the first library name that dlopen accepts; RTLD_NOW makes unresolved symbols fail here,
 * not at a later call.
 */
#include "image/dib_library.h"

#include <dlfcn.h>

namespace dib_library {

void* Open(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return library;
  return nullptr;
}

void* Find(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

}  // namespace dib_library
