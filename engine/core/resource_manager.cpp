/*
 * Hands out zeroed heap blocks and remembers them in a set, so that a block is freed either singly
 * or with the rest when the last reference goes.
 */
#include "engine/core/resource_manager.h"

#include <cstdlib>

#include "engine/base/engine_util.h"

ResourceManager& ResourceManager::Instance() {
  static ResourceManager manager;
  return manager;
}

void ResourceManager::ReleaseAll() {
  if (m_refs > 0) --m_refs;
  if (m_refs > 0) return;
  for (void* block : m_blocks) std::free(block);
  m_blocks.clear();
  m_scriptHost = nullptr;
}

void* ResourceManager::NewMemRes(std::size_t size) {
  // A size of 0 still asks for one byte, so that FreeMemRes has a real block to find.
  void* block = std::calloc(1, size ? size : 1);
  if (block) m_blocks.insert(block);
  return block;
}

bool ResourceManager::FreeMemRes(void* block) {
  if (!m_blocks.erase(block)) return false;
  std::free(block);
  return true;
}

void* GrowArrayMemRes(void* old, std::size_t elementSize, int* count, int extra) {
  return GrowArrayWith(
      old, elementSize, count, extra,
      [](std::size_t bytes) { return ResourceManager::Instance().NewMemRes(bytes); },
      [](void* block) { ResourceManager::Instance().FreeMemRes(block); });
}
