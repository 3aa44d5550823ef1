// Libraries looked up by name at run time. The optional libraries the client asks for are not
// files here: each is an in-process module registered under its file name ("bass.dll"), whose
// entry points are found by name like those of a loaded library. The program itself is a module
// too (GetModuleHandleA(nullptr)); its embedded resources live in platform/resources.
#pragma once

#include <functional>
#include <string>

#include "platform/base/types.h"

using HMODULE = void*;  // the same kind of handle as HINSTANCE; never dereferenced
using FARPROC = void (*)();

namespace platform {

// Answers the entry point of that name, or null when the module has none.
using ModuleLookup = std::function<FARPROC(const char* name)>;

// Makes a module loadable under `name` (a file name; matched ignoring ASCII case and any folder
// in the caller's name). A second registration under the same name replaces the lookup for
// later loads.
void RegisterModule(const std::string& name, ModuleLookup lookup);
// Makes the name unloadable again; handles already given out keep working until freed.
void UnregisterModule(const std::string& name);

}  // namespace platform

// A handle of the registered module of that file name with one more reference; null when none
// is registered.
HMODULE LoadLibraryA(const char* fileName);
// The module's entry point of that name; null for an unknown name or handle.
FARPROC GetProcAddress(HMODULE module, const char* procName);
// One reference fewer; the handle is gone after the last. FALSE for a handle not loaded.
BOOL FreeLibrary(HMODULE module);
// With null: the program's own module, the one its embedded resources belong to. Otherwise the
// loaded module of that file name, without a new reference, or null.
HMODULE GetModuleHandleA(const char* moduleName);
