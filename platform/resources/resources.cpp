/*
 * Finds embedded resources by number and type, first in the tables laid over the program's own,
 * newest first, and then in the generated table. FindResourceA hands out a pointer to the table
 * entry itself, and the load, lock and size calls only read from that entry, so nothing is copied
 * and there is nothing to release. The overlays form a stack under g_mutex, pushed and popped by
 * ScopedResources.
 */
#include "platform/resources/resources.h"

#include <strings.h>

#include <mutex>
#include <vector>

namespace {

struct Table {
  const platform::EmbeddedResource* entries;
  std::size_t count;
};

std::mutex g_mutex;
std::vector<Table> g_overlays;  // newest last, searched first

HRSRC FindIn(const platform::EmbeddedResource* entries, std::size_t count, int id, const char* type) {
  for (std::size_t i = 0; i < count; ++i) {
    if (entries[i].id == id && strcasecmp(entries[i].type, type) == 0) return &entries[i];
  }
  return nullptr;
}

bool IsProgramModule(HMODULE module) { return module == nullptr || module == GetModuleHandleA(nullptr); }

// The table's name of a numbered type; null for a number no resource here has.
const char* TypeName(const char* type) {
  if (!IS_INTRESOURCE(type)) return type;
  return type == RT_GROUP_ICON ? "GROUP_ICON" : nullptr;
}

}  // namespace

HRSRC FindResourceA(HMODULE module, const char* name, const char* type) {
  // Only numbered resources exist; a text name or a missing type finds nothing.
  type = TypeName(type);
  if (!IsProgramModule(module) || !type || !IS_INTRESOURCE(name)) return nullptr;
  // The pointer value is the number itself. MAKEINTRESOURCEA keeps 16 bits, so 65537 arrives here
  // as 1.
  const int id = static_cast<int>(reinterpret_cast<UINT_PTR>(name));
  {
    std::lock_guard lock(g_mutex);
    for (auto it = g_overlays.rbegin(); it != g_overlays.rend(); ++it) {
      if (HRSRC found = FindIn(it->entries, it->count, id, type)) return found;
    }
  }
  return FindIn(qubo_program_resources, qubo_program_resource_count, id, type);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) { return resource ? resource->data : nullptr; }

const void* LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  return resource ? static_cast<DWORD>(resource->size) : 0;
}

HMODULE AfxFindResourceHandle(const char*, const char*) { return GetModuleHandleA(nullptr); }

namespace platform {

ScopedResources::ScopedResources(const EmbeddedResource* table, std::size_t count) {
  std::lock_guard lock(g_mutex);
  g_overlays.push_back({table, count});
}

ScopedResources::~ScopedResources() {
  std::lock_guard lock(g_mutex);
  // Drops the newest table, whichever guard pushed it, so guards must end in the reverse order of
  // their creation.
  g_overlays.pop_back();
}

}  // namespace platform
