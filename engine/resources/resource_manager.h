// The engine's one process-wide store of loaded things. A caller registers a file under a name and
// a type and gets an id made from the string hashes of the name key (name + type string); it later
// asks for the resource by id or by name, and the manager loads it on first use by its type:
// pictures into ImageRecords, scripts through the script host, palettes into the palette table,
// raw bytes for anything else. A resource that cannot be loaded ends the program through the
// fatal road, as missing game files mean a broken installation.
//
// Beside the table the manager keeps the engine's other shared state: memory blocks that remember
// how to free themselves, a dispenser of unique ids, the global palettes, the cursor table, the
// slots of the script host, the shared text renderer and the audio library, and a reference count.
// All callers run on the UI thread; lookups by name still hold the manager's lock, which a load
// may enter again.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/resources/audio_library.h"
#include "engine/resources/global_palette.h"
#include "engine/resources/image_record.h"
#include "engine/resources/string_hash.h"
#include "platform/base/types.h"
#include "platform/thread/sync.h"

struct HCURSOR__;
class PictureKeep;
class RichText;
class ScriptHost;

// Type strings, and the type ids they give (RSHash of the string). The spellings are the
// engine's own.
inline constexpr const char* RESTYPE_IMAGE_TEXT = ".imge";
inline constexpr const char* RESTYPE_SCRIPT_TEXT = ".script";
inline constexpr const char* RESTYPE_SOUND_TEXT = ".sound";
inline constexpr const char* RESTYPE_PALETTE_TEXT = ".quad";
inline constexpr const char* RESTYPE_UNKNOWN_TEXT = ".unkown";
inline constexpr const char* RESTYPE_PPS_TEXT = ".pps";
inline constexpr UINT RESTYPE_IMAGE = RSHash(".imge");
inline constexpr UINT RESTYPE_SCRIPT = RSHash(".script");
inline constexpr UINT RESTYPE_SOUND = RSHash(".sound");
inline constexpr UINT RESTYPE_PALETTE = RSHash(".quad");
// The extension type of the engine's own picture files.
inline constexpr UINT RESEXT_PPS = RSHash(".pps");

inline constexpr UINT RESF_LOADED = 0x10;

// What the manager needs of the script host: the text of each script file it loads. A host that
// goes away takes itself out of the manager's slot.
class ScriptTextSink {
 public:
  // -1 refuses the text; anything else accepts it.
  virtual int LoadScriptText(const char* text) = 0;

 protected:
  ScriptTextSink() = default;
  ~ScriptTextSink();
};

struct ImageRecordFree {
  void operator()(ImageRecord* image) const;
};

// A step its owner runs on a record's picture after each load (a colour key it applies), so that
// a picture given back and decoded again by a later lookup comes back as it was.
using ImageLoadStep = void (*)(ImageRecord* image, UINT arg);

// One row of the resource table.
struct ResourceRecord {
  UINT id = 0;
  UINT key1 = 0;
  UINT key2 = 0;
  UINT extType = 0;  // RSHash of the file extension with its dot, as the caller spelled it
  UINT type = 0;     // RSHash of the type string
  UINT flags = 0;
  std::string path;  // the file to read
  UINT offset = 0;
  UINT length = 0;  // 0: the whole file; the first whole-file read stores the size here
  // The loaded object: a picture for ".imge", the file's bytes (with a 0 after them) for raw types.
  std::unique_ptr<ImageRecord, ImageRecordFree> image;
  std::unique_ptr<BYTE[]> bytes;
  ImageLoadStep loadStep = nullptr;  // run on the picture after each load
  UINT loadStepArg = 0;

  void* Object() const { return image ? static_cast<void*>(image.get()) : static_cast<void*>(bytes.get()); }
};

class ResourceManager {
 public:
  using FreeFunction = void (*)(void*);

  // The one instance, made on the first call and destroyed at process exit.
  static ResourceManager& Instance();

  ~ResourceManager();
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  // --- Resource table --------------------------------------------------------------------

  // Registers path under the name key name + type (name null: the path's file name without folder
  // and extension). relative == 1 puts the resource folder before the path, whose own part is
  // lower-cased. A key registered before is released and replaced. loadNow loads at once; its
  // failure, or ids taken in all three arrangements, takes the fatal road. The id, 0 on failure.
  UINT RegisterResource(const char* path, const char* name, const char* type, bool loadNow, int relative);
  // The record under id, loaded if it was not; null when there is none (or it failed to load,
  // after the fatal road).
  ResourceRecord* FindById(UINT id);
  // As FindById, by name key, under the manager's lock.
  ResourceRecord* FindByName(const char* nameKey);
  // The id of a name key, without loading; 0 when not registered.
  UINT LookupId(const char* nameKey) const;
  UINT FindImageId(const char* pictureName) const;
  bool HasId(UINT id) const { return m_records.count(id) != 0; }
  // Whether the record under id holds its object now (no load is made to answer).
  bool IsLoaded(UINT id) const {
    auto it = m_records.find(id);
    return it != m_records.end() && it->second.Object() != nullptr;
  }
  // id when the record under id carries both keys, else 0.
  UINT FindExact(UINT id, UINT key1, UINT key2) const;
  void* GetObjectById(UINT id);
  void* GetObjectByName(const char* nameKey);
  // The picture under id; null when there is none or the record holds no picture.
  ImageRecord* GetImage(UINT id);
  ImageRecord* GetImageByName(const char* pictureName);

  bool LoadResource(ResourceRecord& record);
  bool LoadScript(ResourceRecord& record);
  // The bytes of path from offset, with a 0 after them. length 0 takes the rest of the file and
  // is stored back. A file that cannot be opened, an offset past its end or a read that comes up
  // short writes "文件%s 打开失败!" and answers null.
  static std::unique_ptr<BYTE[]> ReadResourceBytes(const std::string& path, UINT offset, UINT* length);

  // Frees the record's object and erases it.
  void ReleaseResource(UINT id);
  // Frees the record's object and keeps the record; the next lookup loads it again.
  void UnloadResource(UINT id);
  // Unloads the records under ids (0 and unknown ids are skipped) and hands the heap memory that
  // frees back to the system: pictures shown only for a while hold nothing in between.
  void UnloadPictures(const UINT* ids, std::size_t count);
  // The step run on the picture under id after each of its loads; run at once when it is loaded.
  void SetImageLoadStep(UINT id, ImageLoadStep step, UINT arg);
  static void DefaultRelease(ResourceRecord& record);
  UINT GetResourceCount() const { return static_cast<UINT>(m_records.size()); }

  // --- Pictures and palettes -------------------------------------------------------------

  // Makes the record's picture: .pps files by their extension type, other formats through the
  // image library (or a copy from the picture keep, when one is held and has the unchanged file's
  // picture), then runs the record's load step. 0 on failure (the partly filled picture stays the
  // record's object).
  UINT LoadImage(ResourceRecord& record);
  // Parses a .pps file and resolves its global palette by name; the decoded size, 0 on failure.
  UINT LoadPps(const BYTE* bytes, std::size_t size, ImageRecord* image);
  // Reads the whole file and decodes it (DecodeImage); a picture the library cannot decode writes
  // "图片%s加载失败!" and stays empty, which is no failure.
  bool LoadImageFile(const std::string& path, const std::string& extension, ImageRecord* image);
  // Decodes a file through the image library into image; the format comes from the lower-case
  // extension with its dot. false for an extension that names no picture format (the library is
  // not touched). *undecoded is set when the library could not decode the bytes (the picture is
  // then empty).
  bool DecodeImage(BYTE* bytes, std::size_t size, const std::string& extension, ImageRecord* image,
                   bool* undecoded = nullptr);
  // The keep-alive of decoded pictures LoadImage consults and fills (picture_keep.h); null: none.
  void SetPictureKeep(PictureKeep* keep) { m_pictureKeep = keep; }
  PictureKeep* GetPictureKeep() const { return m_pictureKeep; }
  // Empties the slot when it holds keep; safe after the manager's end at process exit.
  static void ForgetPictureKeep(const PictureKeep* keep);
  // Reads a ".quad" file into the palette table (a name entered before keeps its palette).
  bool LoadPalette(ResourceRecord& record);
  GlobalPalette* FindPalette(const char* name);
  UINT GetPaletteCount() const { return static_cast<UINT>(m_palettes.size()); }

  // --- Life --------------------------------------------------------------------------------

  void AddRef() { ++m_refs; }
  // One reference fewer; the last frees everything (unique ids, every record's object, the audio
  // library, the tables, the memory blocks). The manager stays usable.
  void ReleaseAll();
  int RefCount() const { return m_refs; }

  // The fatal road: the day-log line "资源载入错误:%s未找到", the message box
  // "资源:%s未能正确的载入,请重新下载游戏!", ReleaseAll, and the end of the process with a
  // non-zero code through the exit handler.
  void FatalLoadError(const char* name);
  // Replaces the step that ends the process (tests); an empty function restores std::exit.
  static void SetFatalExit(std::function<void(int)> exitHandler);
  static constexpr int kFatalExitCode = 1;

  // --- Memory blocks -----------------------------------------------------------------------

  // A zeroed block of size bytes (made with calloc) that the manager holds until FreeMemRes or
  // the last release. freeFunction, when given, is what frees it: it does its own clean-up and
  // then std::free of the block; null means std::free. Null when no memory is left, after the day
  // log, a message box and a quit message.
  void* NewMemRes(UINT size, FreeFunction freeFunction = nullptr);
  // Frees a block of the manager and answers its size. A pointer the manager never gave is left
  // alone (it is not the manager's to free): a day-log line and 0.
  UINT FreeMemRes(void* data);
  void FreeAllMemRes();
  UINT GetMemResBytes() const;
  bool HoldsMemRes(const void* data) const { return m_memIndex.count(data) != 0; }
  // The size a block of the manager was made with; 0 for any other pointer.
  UINT MemResSize(const void* data) const {
    const auto found = m_memIndex.find(data);
    return found == m_memIndex.end() ? 0 : found->second->size;
  }
  std::size_t MemResCount() const { return m_memList.size(); }

  // --- Ids, folders, slots -----------------------------------------------------------------

  // 19840323 first, then one more each call; ClearUniqueIds (and the last release) start again.
  UINT NewUniqueId();
  void ClearUniqueIds() { m_uniqueIds.clear(); }
  // At most 259 characters are kept; the folder relative registrations are put under.
  void SetResourceDir(const char* path);
  const std::string& GetResourceDir() const { return m_resourceDir; }

  // The host that loads script resources; it must derive from ScriptTextSink.
  template <class Host>
  void SetScriptHost(Host* host) {
    m_scriptHost = host;
    m_scriptSink = host;
  }
  void SetScriptHost(std::nullptr_t) {
    m_scriptHost = nullptr;
    m_scriptSink = nullptr;
  }
  ScriptHost* GetScriptHost() const { return m_scriptHost; }

  // The process's shared rich-text renderer (not owned: its owner sets and clears the slot).
  void SetTextRenderer(RichText* renderer) { m_textRenderer = renderer; }
  RichText* GetTextRenderer() const { return m_textRenderer; }

  // The cursor table: the engine adds nothing to it, so every name answers null unless a host
  // put a cursor under that name.
  HCURSOR__* FindCursor(const char* name) const;
  void AddCursor(const char* name, HCURSOR__* cursor);

  // The effects library and its samples (the process's one AudioLibrary): the last release
  // unloads it. Its record route reads ".sound" records of this table.
  AudioLibrary& Audio() { return ProcessAudioLibrary(); }
  UINT GetAudioFlags() const { return ProcessAudioLibrary().GetAudioFlags(); }
  // Gives the audio library its road to this table's ".sound" records (done at construction).
  void ConnectAudio();

 private:
  friend class ScriptTextSink;
  struct MemResource {
    void* data = nullptr;
    UINT size = 0;
    FreeFunction freeFunction = nullptr;
  };

  ResourceManager();
  // The record a name key is stored under, in the three arrangements; null when none.
  ResourceRecord* FindKey(UINT rs, UINT js, UINT h);
  const ResourceRecord* FindKey(UINT rs, UINT js, UINT h) const;
  ResourceRecord* LoadFound(ResourceRecord* record);
  // LoadImage's decode of the record's file into image; its result.
  UINT DecodeRecordImage(ResourceRecord& record, ImageRecord* image);
  void ForgetScriptSink(ScriptTextSink* sink);
  static void FreeMemResource(MemResource& entry);

  std::map<UINT, ResourceRecord> m_records;
  std::list<MemResource> m_memList;  // newest first
  std::unordered_map<const void*, std::list<MemResource>::iterator> m_memIndex;
  std::map<std::string, GlobalPalette> m_palettes;
  std::map<std::string, HCURSOR__*> m_cursors;
  std::vector<UINT> m_uniqueIds;
  std::string m_resourceDir;
  ScriptHost* m_scriptHost = nullptr;
  ScriptTextSink* m_scriptSink = nullptr;
  RichText* m_textRenderer = nullptr;
  PictureKeep* m_pictureKeep = nullptr;
  int m_refs = 0;
  CCriticalSection m_lock;
  int m_lockDepth = 0;  // how often the lock is held, so the destructor can leave it
};

// GrowArray over the manager's blocks: the new array is a block of the manager, the old one is
// handed back to it.
void* GrowArrayMemRes(void* old, std::size_t elementSize, int* count, int extra);
