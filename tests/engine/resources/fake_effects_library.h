// A stand-in for the effects library with either interface, registered as "bass.dll": every
// call is written to a list as text, sample loads answer numbered samples, and a load of a file
// whose name holds "nofile" fails.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/module.h"
#include "platform/base/types.h"

namespace fakebass {

// Answers calls in place of a sound library and records them, so a test can compare the text with
// what it expected. Register empties the list, restarts the sample numbers and installs a lookup
// that hands out the functions below by name. Both load entry points end in Load, and every entry
// point appends to the same list, so its order is the order of the calls.
inline std::vector<std::string> calls;
inline DWORD nextSample = 100;
// The bytes of the latest load from memory, as the library saw them.
inline std::string lastMemory;

// Addresses differ from run to run, so only null or non-null is written; a non-null reserved
// pointer also reads "window".
inline std::string Ptr(const void* p) { return p ? "window" : "null"; }

inline DWORD Load(BOOL memory, const void* file, std::uint64_t offset, DWORD length, DWORD max, DWORD flags) {
  std::string what;
  if (memory) {
    // Here the offset is applied to the bytes; for a file it is only written to the list.
    lastMemory.assign(static_cast<const char*>(file) + offset, length);
    what = "memory";
  } else {
    what = static_cast<const char*>(file);
  }
  calls.push_back("SampleLoad(" + std::to_string(memory) + "," + what + "," + std::to_string(offset) + "," +
                  std::to_string(length) + "," + std::to_string(max) + "," + std::to_string(flags) + ")");
  // Memory is excluded because its bytes need not end in a zero. The call is already listed by
  // now, and a failed load uses up no sample number.
  if (!memory && std::strstr(static_cast<const char*>(file), "nofile")) return 0;
  return nextSample++;
}

inline BOOL InitNew(int device, DWORD rate, DWORD flags, void* window, void* reserved) {
  calls.push_back("Init(" + std::to_string(device) + "," + std::to_string(rate) + "," +
                  std::to_string(flags) + "," + Ptr(window) + "," + Ptr(reserved) + ")");
  return TRUE;
}
inline BOOL InitOld(int device, DWORD rate, DWORD flags, void* window) {
  calls.push_back("Init(" + std::to_string(device) + "," + std::to_string(rate) + "," +
                  std::to_string(flags) + "," + Ptr(window) + ")");
  return TRUE;
}
inline BOOL Start() { return calls.push_back("Start()"), TRUE; }
inline BOOL Stop() { return calls.push_back("Stop()"), TRUE; }
inline BOOL Free() { return calls.push_back("Free()"), TRUE; }
inline DWORD LoadNew(BOOL memory, const void* file, std::uint64_t offset, DWORD length, DWORD max,
                     DWORD flags) {
  return Load(memory, file, offset, length, max, flags);
}
inline DWORD LoadOld(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD max, DWORD flags) {
  return Load(memory, file, offset, length, max, flags);
}
inline DWORD GetChannel(DWORD sample, BOOL onlyNew) {
  calls.push_back("SampleGetChannel(" + std::to_string(sample) + "," + std::to_string(onlyNew) + ")");
  // The offset keeps playback numbers apart from sample numbers: sample 100 gives channel 1100,
  // while SamplePlayEx gives 2100.
  return sample + 1000;
}
inline BOOL ChannelPlay(DWORD playback, BOOL restart) {
  calls.push_back("ChannelPlay(" + std::to_string(playback) + "," + std::to_string(restart) + ")");
  return TRUE;
}
inline DWORD SamplePlayEx(DWORD sample, DWORD start, int rate, int volume, int pan, int loop) {
  calls.push_back("SamplePlayEx(" + std::to_string(sample) + "," + std::to_string(start) + "," +
                  std::to_string(rate) + "," + std::to_string(volume) + "," + std::to_string(pan) + "," +
                  std::to_string(loop) + ")");
  return sample + 2000;
}

enum class Kind { kNewer, kOlder };

// Registers the fake; `missing` names an entry point it leaves out.
inline void Register(Kind kind, const char* missing = "") {
  calls.clear();
  nextSample = 100;
  // The name is copied into a string because the lookup outlives this call.
  platform::RegisterModule("bass.dll", [kind, missing = std::string(missing)](const char* name) -> FARPROC {
    // Tested first, so the left-out name is null for either kind.
    if (missing == name) return nullptr;
    const std::string n = name;
    // The cast drops the signature, so a caller must cast back to the one belonging to the
    // registered kind.
    auto fp = [](auto f) { return reinterpret_cast<FARPROC>(f); };
    if (n == "BASS_Start") return fp(&Start);
    if (n == "BASS_Stop") return fp(&Stop);
    if (n == "BASS_Free") return fp(&Free);
    // Init and SampleLoad share their names across kinds but differ in parameters; the playing
    // functions exist in one kind only.
    if (kind == Kind::kNewer) {
      if (n == "BASS_Init") return fp(&InitNew);
      if (n == "BASS_SampleLoad") return fp(&LoadNew);
      if (n == "BASS_SampleGetChannel") return fp(&GetChannel);
      if (n == "BASS_ChannelPlay") return fp(&ChannelPlay);
    } else {
      if (n == "BASS_Init") return fp(&InitOld);
      if (n == "BASS_SampleLoad") return fp(&LoadOld);
      if (n == "BASS_SamplePlayEx") return fp(&SamplePlayEx);
    }
    return nullptr;
  });
}

}  // namespace fakebass
