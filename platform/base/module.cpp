/*
 * Keeps two tables under one mutex: the lookups that can be loaded, by name, and the modules now
 * loaded, by handle. LoadLibraryA copies a lookup from the first table into a reference-counted
 * record in the second, and GetProcAddress asks that copy. Later changes to the registration
 * therefore do not reach a handle already given out. Both name searches drop the folder and ignore
 * ASCII case.
 */
#include "platform/base/module.h"

#include <strings.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

struct LoadedModule {
  std::string name;
  platform::ModuleLookup lookup;
  int refs = 0;
};

// Names that differ only in ASCII case are one key, so registering "BASS.DLL" after "bass.dll"
// overwrites the same entry.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

std::mutex g_mutex;
std::map<std::string, platform::ModuleLookup, NoCaseLess> g_registered;
// Loaded modules by handle; the handle is the record's address.
std::map<HMODULE, std::unique_ptr<LoadedModule>> g_loaded;
// The program's own module: a fixed handle that no load hands out.
char g_programModule;

std::string BaseName(const char* path) {
  std::string name = path;
  const size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

LoadedModule* FindLoaded(HMODULE module) {
  const auto it = g_loaded.find(module);
  return it == g_loaded.end() ? nullptr : it->second.get();
}

}  // namespace

namespace platform {

void RegisterModule(const std::string& name, ModuleLookup lookup) {
  std::lock_guard lock(g_mutex);
  g_registered[name] = std::move(lookup);
}

void UnregisterModule(const std::string& name) {
  std::lock_guard lock(g_mutex);
  g_registered.erase(name);
}

}  // namespace platform

HMODULE LoadLibraryA(const char* fileName) {
  if (!fileName || !*fileName) return nullptr;
  const std::string name = BaseName(fileName);
  std::lock_guard lock(g_mutex);
  // A name already loaded is answered here, before the registry is consulted, so it can be loaded
  // again even after UnregisterModule.
  for (auto& [handle, loaded] : g_loaded) {
    if (strcasecmp(loaded->name.c_str(), name.c_str()) == 0) {
      ++loaded->refs;
      return handle;
    }
  }
  const auto it = g_registered.find(name);
  if (it == g_registered.end()) return nullptr;
  auto loaded = std::make_unique<LoadedModule>(LoadedModule{it->first, it->second, 1});
  const HMODULE handle = reinterpret_cast<HMODULE>(loaded.get());
  g_loaded.emplace(handle, std::move(loaded));
  return handle;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
  if (!procName) return nullptr;
  // The lookup is copied out and called after the lock is released, so it may itself call the
  // functions here; g_mutex is not recursive and would otherwise deadlock.
  platform::ModuleLookup lookup;
  {
    std::lock_guard lock(g_mutex);
    LoadedModule* loaded = FindLoaded(module);
    if (!loaded) return nullptr;
    lookup = loaded->lookup;
  }
  return lookup ? lookup(procName) : nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard lock(g_mutex);
  LoadedModule* loaded = FindLoaded(module);
  if (!loaded) return FALSE;
  if (--loaded->refs == 0) g_loaded.erase(module);
  return TRUE;
}

HMODULE GetModuleHandleA(const char* moduleName) {
  if (!moduleName) return reinterpret_cast<HMODULE>(&g_programModule);
  const std::string name = BaseName(moduleName);
  std::lock_guard lock(g_mutex);
  for (auto& [handle, loaded] : g_loaded) {
    if (strcasecmp(loaded->name.c_str(), name.c_str()) == 0) return handle;
  }
  return nullptr;
}
