// Placeholder for the resource manager: its reference count, unique ids and memory blocks, which the spine
// needs; resources follow later.
#pragma once

#include <cstddef>
#include <set>

#include "platform/base/types.h"

class ScriptHost;

class ResourceManager {
 public:
  // The process-wide manager, made on first use.
  static ResourceManager& Instance();

  void AddRef() { ++m_refs; }
  // Drops one reference; the last one frees every block still held.
  void ReleaseAll();
  int RefCount() const { return m_refs; }
  // 19840323 first, then one more each call.
  UINT NewUniqueId() { return m_nextUniqueId++; }
  void SetScriptHost(ScriptHost* host) { m_scriptHost = host; }
  ScriptHost* GetScriptHost() const { return m_scriptHost; }

  // A zeroed block that the manager holds until FreeMemRes or the last release.
  void* NewMemRes(std::size_t size);
  // Frees a block the manager holds; false (and nothing freed) for any other pointer.
  bool FreeMemRes(void* block);
  bool HoldsMemRes(const void* block) const { return m_blocks.count(const_cast<void*>(block)) != 0; }
  std::size_t MemResCount() const { return m_blocks.size(); }

 private:
  int m_refs = 0;
  UINT m_nextUniqueId = 19840323;
  ScriptHost* m_scriptHost = nullptr;
  std::set<void*> m_blocks;
};

// GrowArray over the manager's blocks: the new array is a block of the manager, the old one is
// handed back to it.
void* GrowArrayMemRes(void* old, std::size_t elementSize, int* count, int extra);
