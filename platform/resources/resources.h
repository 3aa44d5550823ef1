// Embedded resources by type and number: the sounds and icons (and later pictures and texts) that
// the build compiles into the program from resources/. They belong to the program's module,
// GetModuleHandleA(nullptr); null stands for it too.
#pragma once

#include <cstddef>

#include "platform/base/module.h"
#include "platform/base/types.h"
#include "platform/resources/resource_table.h"

using HRSRC = const platform::EmbeddedResource*;
using HGLOBAL = const void*;

// A resource named by number travels in the low 16 bits of a name pointer.
inline const char* MAKEINTRESOURCEA(int id) {
  return reinterpret_cast<const char*>(static_cast<UINT_PTR>(static_cast<WORD>(id)));
}
// True when the name pointer carries a number rather than a text.
inline bool IS_INTRESOURCE(const void* name) { return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0; }

// The numbered resource type of icons: a group icon, whose entry in the table is a whole icon
// file (its directory and its pictures), found as type "GROUP_ICON" too.
inline const char* const RT_GROUP_ICON = MAKEINTRESOURCEA(14);

// The resource of that number (a MAKEINTRESOURCEA name; named resources do not exist here) and
// type (a name, or RT_GROUP_ICON; other numbered types find nothing) in the module; null when
// the module is not the program or there is no such resource.
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
// The resource's bytes; they stay valid for the life of the program.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// The module whose resources to search for that resource: the program's own, the only module
// with resources here (also when it does not hold this one; the load then fails there).
HMODULE AfxFindResourceHandle(const char* name, const char* type);

namespace platform {

// Lays extra resources over the program's own for the life of the guard, found first (tests
// use it for broken or missing data). The table must outlive the guard.
class ScopedResources {
 public:
  ScopedResources(const EmbeddedResource* table, std::size_t count);
  ~ScopedResources();
  ScopedResources(const ScopedResources&) = delete;
  ScopedResources& operator=(const ScopedResources&) = delete;
};

}  // namespace platform
