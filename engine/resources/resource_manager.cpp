#include "engine/resources/resource_manager.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/base/day_log.h"
#include "engine/base/engine_util.h"
#include "platform/base/path.h"
#include "platform/window/window.h"

namespace {

constexpr UINT kFirstUniqueId = 19840323;
constexpr std::size_t kMaxResourceDir = MAX_PATH - 1;

ResourceManager* g_instance = nullptr;  // null before the first call and after process exit

std::function<void(int)>& FatalExit() {
  static std::function<void(int)> exitHandler;
  return exitHandler;
}

// Holds the manager's lock and counts it, so the destructor can leave a lock still held when the
// process ends inside a lookup.
class LookupLock {
 public:
  LookupLock(CCriticalSection& lock, int& depth) : m_lock(lock), m_depth(depth) {
    m_lock.Lock();
    ++m_depth;
  }
  ~LookupLock() {
    --m_depth;
    m_lock.Unlock();
  }
  LookupLock(const LookupLock&) = delete;
  LookupLock& operator=(const LookupLock&) = delete;

 private:
  CCriticalSection& m_lock;
  int& m_depth;
};

// The extension with its dot as it stands in the path, or "".
std::string PathExtension(const char* path) { return GetFileExtension(path ? path : ""); }

}  // namespace

// --- Slots ---------------------------------------------------------------------------------

ScriptTextSink::~ScriptTextSink() {
  if (g_instance) g_instance->ForgetScriptSink(this);
}

void ImageRecordFree::operator()(ImageRecord* image) const {
  FreeImageRecord(image);
  delete image;
}

// --- Life ----------------------------------------------------------------------------------

ResourceManager& ResourceManager::Instance() {
  static ResourceManager manager;
  return manager;
}

ResourceManager::ResourceManager() : m_resourceDir(platform::ProgramDir()) {
  m_uniqueIds.reserve(10);
  g_instance = this;
  ConnectAudio();
}

void ResourceManager::ConnectAudio() {
  // Sounds loaded by name without a file come from ".sound" records of this table, whose bytes
  // are dropped again once the library has its sample.
  ProcessAudioLibrary().SetRecordAccess(
      [](const std::string& nameKey) -> std::optional<SoundRecordBytes> {
        if (!g_instance) return std::nullopt;
        ResourceRecord* record = g_instance->FindByName(nameKey.c_str());
        if (!record) return std::nullopt;
        return SoundRecordBytes{record->bytes.get(), record->bytes ? record->length : 0, record->id};
      },
      [](UINT id) {
        if (g_instance) g_instance->UnloadResource(id);
      });
}

ResourceManager::~ResourceManager() {
  g_instance = nullptr;
  while (m_lockDepth > 0) {
    --m_lockDepth;
    m_lock.Unlock();
  }
  FreeAllMemRes();
}

void ResourceManager::ReleaseAll() {
  if (m_refs > 1) {
    --m_refs;
    return;
  }
  m_refs = 0;
  ClearUniqueIds();
  for (auto& [id, record] : m_records) DefaultRelease(record);
  if (ProcessAudioLibrary().IsLoaded()) ProcessAudioLibrary().UnloadAudioDll();
  m_records.clear();
  m_palettes.clear();
  m_cursors.clear();
  FreeAllMemRes();
}

void ResourceManager::SetFatalExit(std::function<void(int)> exitHandler) {
  FatalExit() = std::move(exitHandler);
}

void ResourceManager::FatalLoadError(const char* name) {
  const char* shown = name ? name : "";
  GameLog("资源载入错误:%s未找到", shown);
  char text[1024];
  std::snprintf(text, sizeof text, "资源:%s未能正确的载入,请重新下载游戏!", shown);
  MessageBox(nullptr, text, "错误", MB_OK | MB_ICONERROR);
  ReleaseAll();
  // A missing game file is a broken installation, not a normal end: the code says so.
  if (FatalExit())
    FatalExit()(kFatalExitCode);
  else
    std::exit(kFatalExitCode);
}

// --- Registration and lookup ---------------------------------------------------------------

UINT ResourceManager::RegisterResource(const char* path, const char* name, const char* type, bool loadNow,
                                       int relative) {
  if (!path || !type) return 0;
  const UINT flags = loadNow ? RESF_LOADED : 0;
  const UINT extType = RSHash(PathExtension(path).c_str());
  std::string key = name ? std::string(name) : GetFileTitle(path);
  key += type;

  // Only the caller's own part of a relative path is lower-cased: the resource folder is a real
  // folder of this system and keeps its case. Files are found case-insensitively when read.
  std::string stored = path;
  if (relative == 1) {
    std::vector<char> lowered(stored.begin(), stored.end());
    lowered.push_back('\0');
    ToLowerAscii(lowered.data());
    stored = m_resourceDir + lowered.data();
  }

  const UINT rs = RSHash(key.c_str()), js = JSHash(key.c_str()), h = Hash31(key.c_str());
  const UINT typeId = RSHash(type);

  // A key registered before replaces its record, in whichever arrangement it was stored; only then
  // is an id chosen, so the key never ends up in two records.
  if (ResourceRecord* old = FindKey(rs, js, h)) ReleaseResource(old->id);
  struct Arrangement {
    UINT id, key1, key2;
  };
  const Arrangement arrangements[] = {{rs, js, h}, {js, h, rs}, {h, rs, js}};
  const Arrangement* chosen = nullptr;
  for (const Arrangement& a : arrangements) {
    if (!HasId(a.id)) {
      chosen = &a;
      break;
    }
  }
  if (!chosen) {
    char line[1024];
    std::snprintf(line, sizeof line, "资源%s的三个编号都已占用(%u,%u,%u)", stored.c_str(), rs, js, h);
    GameLog("%s", line);
    FatalLoadError(line);
    return 0;
  }

  ResourceRecord& record = m_records[chosen->id];
  record.id = chosen->id;
  record.key1 = chosen->key1;
  record.key2 = chosen->key2;
  record.extType = extType;
  record.type = typeId;
  record.flags = flags;
  record.path = stored;
  const UINT id = record.id;
  if ((flags & RESF_LOADED) && !LoadResource(record)) {
    FatalLoadError(stored.c_str());
    return 0;
  }
  return id;
}

ResourceRecord* ResourceManager::FindKey(UINT rs, UINT js, UINT h) {
  return const_cast<ResourceRecord*>(static_cast<const ResourceManager*>(this)->FindKey(rs, js, h));
}

const ResourceRecord* ResourceManager::FindKey(UINT rs, UINT js, UINT h) const {
  struct Arrangement {
    UINT id, key1, key2;
  };
  for (const Arrangement& a : {Arrangement{rs, js, h}, Arrangement{js, h, rs}, Arrangement{h, rs, js}}) {
    auto it = m_records.find(a.id);
    if (it != m_records.end() && it->second.key1 == a.key1 && it->second.key2 == a.key2) return &it->second;
  }
  return nullptr;
}

UINT ResourceManager::FindExact(UINT id, UINT key1, UINT key2) const {
  auto it = m_records.find(id);
  return it != m_records.end() && it->second.key1 == key1 && it->second.key2 == key2 ? id : 0;
}

UINT ResourceManager::LookupId(const char* nameKey) const {
  if (!nameKey) return 0;
  const ResourceRecord* record = FindKey(RSHash(nameKey), JSHash(nameKey), Hash31(nameKey));
  return record ? record->id : 0;
}

UINT ResourceManager::FindImageId(const char* pictureName) const {
  if (!pictureName) return 0;
  return LookupId((std::string(pictureName) + RESTYPE_IMAGE_TEXT).c_str());
}

ResourceRecord* ResourceManager::LoadFound(ResourceRecord* record) {
  if (!record || record->id == 0) return nullptr;
  if (!(record->flags & RESF_LOADED) && !LoadResource(*record)) {
    // The fatal road frees the table: nothing of the record may be touched after it.
    const std::string path = record->path;
    FatalLoadError(path.c_str());
    return nullptr;
  }
  return record;
}

ResourceRecord* ResourceManager::FindById(UINT id) {
  auto it = m_records.find(id);
  return it == m_records.end() ? nullptr : LoadFound(&it->second);
}

ResourceRecord* ResourceManager::FindByName(const char* nameKey) {
  if (!nameKey) return nullptr;
  LookupLock lock(m_lock, m_lockDepth);
  return LoadFound(FindKey(RSHash(nameKey), JSHash(nameKey), Hash31(nameKey)));
}

void* ResourceManager::GetObjectById(UINT id) {
  ResourceRecord* record = FindById(id);
  return record ? record->Object() : nullptr;
}

void* ResourceManager::GetObjectByName(const char* nameKey) {
  ResourceRecord* record = FindByName(nameKey);
  return record ? record->Object() : nullptr;
}

ImageRecord* ResourceManager::GetImage(UINT id) {
  ResourceRecord* record = FindById(id);
  return record ? record->image.get() : nullptr;
}

ImageRecord* ResourceManager::GetImageByName(const char* pictureName) {
  if (!pictureName) return nullptr;
  ResourceRecord* record = FindByName((std::string(pictureName) + RESTYPE_IMAGE_TEXT).c_str());
  return record ? record->image.get() : nullptr;
}

// --- Loading ---------------------------------------------------------------------------------

bool ResourceManager::LoadResource(ResourceRecord& record) {
  if (record.Object()) return true;
  switch (record.type) {
    case RESTYPE_IMAGE:
      return LoadImage(record) != 0;
    case RESTYPE_SCRIPT:
      return LoadScript(record);
    case RESTYPE_PALETTE:
      return LoadPalette(record);
    default:
      // Raw bytes; a file that cannot be read leaves the record without object, and the next
      // lookup tries again.
      record.bytes = ReadResourceBytes(record.path, record.offset, &record.length);
      return true;
  }
}

bool ResourceManager::LoadScript(ResourceRecord& record) {
  if (!m_scriptSink) return false;
  UINT length = 0;
  std::unique_ptr<BYTE[]> text = ReadResourceBytes(record.path, 0, &length);
  if (!text) return false;
  return m_scriptSink->LoadScriptText(reinterpret_cast<const char*>(text.get())) != -1;
}

std::unique_ptr<BYTE[]> ResourceManager::ReadResourceBytes(const std::string& path, UINT offset,
                                                           UINT* length) {
  auto fail = [&]() -> std::unique_ptr<BYTE[]> {
    GameLog("文件%s 打开失败!", path.c_str());
    return nullptr;
  };
  std::FILE* file = std::fopen(platform::ResolvePath(path).c_str(), "rb");
  if (!file) return fail();
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{file};
  if (std::fseek(file, 0, SEEK_END) != 0) return fail();
  const long end = std::ftell(file);
  // The size must fit the record's 32-bit length, and the offset lie inside the file.
  if (end < 0 || static_cast<unsigned long>(end) > 0xFFFFFFFFul || offset > static_cast<unsigned long>(end))
    return fail();
  const UINT size = static_cast<UINT>(end);
  UINT want = length ? *length : 0;
  if (want == 0) want = size - offset;
  if (want > size - offset) return fail();  // the file ends before the bytes asked for
  // One byte more for the 0 after the data, counted in 64 bits so a length of 0xFFFFFFFF cannot wrap.
  std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[std::size_t{want} + 1]);
  if (!bytes) return fail();
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return fail();
  if (std::fread(bytes.get(), 1, want, file) != want) return fail();
  bytes[want] = 0;
  if (length && *length == 0) *length = want;
  return bytes;
}

// --- Release ---------------------------------------------------------------------------------

void ResourceManager::DefaultRelease(ResourceRecord& record) {
  record.image.reset();
  record.bytes.reset();
  record.flags &= ~RESF_LOADED;
}

void ResourceManager::ReleaseResource(UINT id) {
  auto it = m_records.find(id);
  if (it == m_records.end()) return;
  DefaultRelease(it->second);
  m_records.erase(it);
}

void ResourceManager::UnloadResource(UINT id) {
  auto it = m_records.find(id);
  if (it != m_records.end()) DefaultRelease(it->second);
}

void ResourceManager::UnloadPictures(const UINT* ids, std::size_t count) {
  for (std::size_t i = 0; ids && i < count; ++i) UnloadResource(ids[i]);
  // A picture below the allocator's mapping threshold lies inside the heap, where its freed pages
  // stay with the process until trimmed.
  malloc_trim(0);
}

void ResourceManager::SetImageLoadStep(UINT id, ImageLoadStep step, UINT arg) {
  auto it = m_records.find(id);
  if (it == m_records.end()) return;
  it->second.loadStep = step;
  it->second.loadStepArg = arg;
  if (step && it->second.image) step(it->second.image.get(), arg);
}

// --- Memory blocks ---------------------------------------------------------------------------

void* ResourceManager::NewMemRes(UINT size, FreeFunction freeFunction) {
  void* data = std::calloc(1, size ? size : 1);
  if (!data) {
    GameLog("ResourceManager::NewMemRes,内存申请失败");
    MessageBox(nullptr, "系统内存不足!请重新启动您的电脑。", "错误", MB_OK | MB_ICONERROR);
    PostQuitMessage(0);
    return nullptr;
  }
  m_memList.push_front(MemResource{data, size, freeFunction});
  m_memIndex[data] = m_memList.begin();
  return data;
}

void ResourceManager::FreeMemResource(MemResource& entry) {
  if (entry.freeFunction)
    entry.freeFunction(entry.data);
  else
    std::free(entry.data);
  entry.data = nullptr;
}

UINT ResourceManager::FreeMemRes(void* data) {
  if (!data) return 0;
  auto found = m_memIndex.find(data);
  if (found == m_memIndex.end()) {
    GameLog("ResourceManager::FreeMemRes,%p不是资源管理器分配的内存", data);
    return 0;
  }
  const auto it = found->second;
  m_memIndex.erase(found);
  MemResource entry = *it;
  m_memList.erase(it);
  FreeMemResource(entry);
  return entry.size;
}

void ResourceManager::FreeAllMemRes() {
  // Taken out first, so a free function that asks the manager for a block cannot disturb the walk.
  std::list<MemResource> entries;
  entries.swap(m_memList);
  m_memIndex.clear();
  for (MemResource& entry : entries) FreeMemResource(entry);
}

UINT ResourceManager::GetMemResBytes() const {
  UINT total = 0;
  for (const MemResource& entry : m_memList) total += entry.size;
  return total;
}

// --- Ids, folders, slots ---------------------------------------------------------------------

UINT ResourceManager::NewUniqueId() {
  const UINT id = m_uniqueIds.empty() ? kFirstUniqueId : m_uniqueIds.back() + 1;
  m_uniqueIds.push_back(id);
  return id;
}

void ResourceManager::SetResourceDir(const char* path) {
  const std::string dir = path ? path : "";
  m_resourceDir = dir.substr(0, std::min(dir.size(), kMaxResourceDir));
}

HCURSOR__* ResourceManager::FindCursor(const char* name) const {
  if (!name) return nullptr;
  auto it = m_cursors.find(name);
  return it == m_cursors.end() ? nullptr : it->second;
}

void ResourceManager::AddCursor(const char* name, HCURSOR__* cursor) {
  if (name && cursor) m_cursors[name] = cursor;
}

void ResourceManager::ForgetPictureKeep(const PictureKeep* keep) {
  if (g_instance && g_instance->m_pictureKeep == keep) g_instance->m_pictureKeep = nullptr;
}

void ResourceManager::ForgetScriptSink(ScriptTextSink* sink) {
  if (m_scriptSink != sink) return;
  m_scriptSink = nullptr;
  m_scriptHost = nullptr;
}

void* GrowArrayMemRes(void* old, std::size_t elementSize, int* count, int extra) {
  return GrowArrayWith(
      old, elementSize, count, extra,
      [](std::size_t bytes) -> void* {
        if (bytes > 0xFFFFFFFFu) return nullptr;
        return ResourceManager::Instance().NewMemRes(static_cast<UINT>(bytes));
      },
      [](void* block) { ResourceManager::Instance().FreeMemRes(block); });
}
