#include "engine/resources/resource_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/resources/fake_effects_library.h"
#include "tests/engine/resources/picture_fixtures.h"
#include "tests/engine/resources/resource_test_support.h"
#include "tests/support/pps_writer.h"

// The manager's script slot holds the engine's script host; the tests bring their own.
class ScriptHost : public ScriptTextSink {
 public:
  int LoadScriptText(const char* text) override {
    texts.push_back(text);
    if (onLoad) onLoad();
    return answer;
  }
  std::vector<std::string> texts;
  int answer = 0;
  std::function<void()> onLoad;
};

namespace {

using restest::ResourceTest;

static_assert(RESTYPE_IMAGE == 1397249876u);
static_assert(RESEXT_PPS == 1612805297u);

TEST(StringHashTest, PublishedVectors) {
  struct Case {
    const char* text;
    UINT rs, js, h;
  };
  const Case cases[] = {
      {".imge", 1397249876u, 1032105973u, 45718064u},
      {"abc", 822160044u, 446371745u, 96354u},
      {"ab\xB0\xA1", 895933576u, 1083358774u, 2989522u},  // a GBK character counts as negative bytes
      {"", 0u, 1315423911u, 0u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RSHash(c.text), c.rs) << c.text;
    EXPECT_EQ(JSHash(c.text), c.js) << c.text;
    EXPECT_EQ(Hash31(c.text), c.h) << c.text;
  }
  EXPECT_EQ(RSHash(".pps"), 1612805297u);
}

std::vector<std::uint8_t> SmallPps(int frame = 0) {
  ppswriter::PpsPicture p;
  p.width = 8;
  p.height = 6;
  p.flags = IMGF_TRANSPARENT | IMGF_ALPHA;
  p.frames.push_back({restest::TilePixels(8, 6, frame), 0});
  return ppswriter::WritePps(p);
}

TEST_F(ResourceTest, RegisteringTheSameKeyTwiceReplacesTheRecord) {
  Write("a.pps", SmallPps(0));
  Write("b.pps", SmallPps(1));
  const UINT first = rm.RegisterResource("a.pps", "tile", ".imge", true, 1);
  ASSERT_EQ(first, RSHash("tile.imge"));
  ASSERT_NE(rm.GetImage(first), nullptr);
  const UINT second = rm.RegisterResource("b.pps", "tile", ".imge", true, 1);
  EXPECT_EQ(second, first);
  EXPECT_EQ(rm.GetResourceCount(), 1u);
  EXPECT_EQ(rm.FindById(first)->path, dir_.Path() + "b.pps");  // the first object was released (leak check)
  EXPECT_EQ(rm.FindImageId("tile"), first);
  EXPECT_EQ(rm.GetImageByName("tile"), rm.GetImage(first));
}

TEST_F(ResourceTest, NamesAreCaseSensitiveAndOnlyTheRelativePartIsLowerCased) {
  Write("Pics/Tile.PPS", SmallPps());
  Write("Pics/Deep/Tile.PPS", SmallPps());
  rm.SetResourceDir((dir_.Path() + "Pics/").c_str());
  const UINT upper = rm.RegisterResource("Tile.PPS", "Tile", ".sound", false, 1);
  const UINT lower = rm.RegisterResource("Tile.PPS", "tile", ".sound", false, 1);
  EXPECT_NE(upper, lower);
  EXPECT_EQ(rm.GetResourceCount(), 2u);
  // The folder keeps its case; the file is found through the case-insensitive lookup.
  ResourceRecord* record = rm.FindById(upper);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->path, dir_.Path() + "Pics/tile.pps");
  EXPECT_NE(record->bytes, nullptr);
  EXPECT_EQ(record->length, SmallPps().size());
  // A name without its own: the file name without folder and extension.
  EXPECT_EQ(rm.RegisterResource("Tile.PPS", nullptr, ".sound", false, 1), RSHash("Tile.sound"));
  // Backslashes of a stored path become slashes when the file is read.
  const UINT back = rm.RegisterResource("Deep\\TILE.pps", "b", ".sound", false, 1);
  EXPECT_EQ(rm.FindById(back)->path, dir_.Path() + "Pics/deep\\tile.pps");
  EXPECT_NE(rm.FindById(back)->bytes, nullptr);
  // An absolute path is kept as given.
  const UINT absolute =
      rm.RegisterResource((dir_.Path() + "Pics/Tile.PPS").c_str(), "abs", ".sound", false, 0);
  EXPECT_EQ(rm.FindById(absolute)->path, dir_.Path() + "Pics/Tile.PPS");
}

TEST_F(ResourceTest, ATakenIdMovesAKeyToItsSecondArrangement) {
  // pic64038.sound and pic101102.sound share their RS hash.
  ASSERT_EQ(RSHash("pic64038.sound"), RSHash("pic101102.sound"));
  const UINT first = rm.RegisterResource("x.bin", "pic64038", ".sound", false, 1);
  const UINT second = rm.RegisterResource("y.bin", "pic101102", ".sound", false, 1);
  EXPECT_EQ(first, RSHash("pic64038.sound"));
  EXPECT_EQ(second, JSHash("pic101102.sound"));
  EXPECT_EQ(rm.LookupId("pic101102.sound"), second);
  EXPECT_EQ(rm.LookupId("pic64038.sound"), first);
  EXPECT_EQ(rm.FindById(first)->path, dir_.Path() + "x.bin");
  EXPECT_EQ(rm.FindByName("pic101102.sound")->path, dir_.Path() + "y.bin");
  EXPECT_EQ(rm.FindExact(second, Hash31("pic101102.sound"), RSHash("pic101102.sound")), second);
  EXPECT_EQ(rm.FindExact(second, 1, 2), 0u);

  // Registered again, the key replaces its record in the second arrangement...
  EXPECT_EQ(rm.RegisterResource("z.bin", "pic101102", ".sound", false, 1), second);
  EXPECT_EQ(rm.GetResourceCount(), 2u);
  // ...and once the first arrangement is free, a new registration still finds and replaces it, so
  // the key never lives in two records.
  rm.ReleaseResource(first);
  EXPECT_EQ(rm.RegisterResource("w.bin", "pic101102", ".sound", false, 1), RSHash("pic101102.sound"));
  EXPECT_EQ(rm.GetResourceCount(), 1u);
  EXPECT_EQ(rm.FindByName("pic101102.sound")->path, dir_.Path() + "w.bin");
}

TEST_F(ResourceTest, AMissingPictureTakesTheFatalRoad) {
  rm.AddRef();
  Write("other.pps", SmallPps());
  rm.RegisterResource("other.pps", "other", ".imge", true, 1);
  EXPECT_EQ(rm.RegisterResource("missing.pps", "gone", ".imge", true, 1), 0u);
  EXPECT_EQ(exitCodes, std::vector<int>{ResourceManager::kFatalExitCode});
  EXPECT_NE(ResourceManager::kFatalExitCode, 0);
  const std::string path = dir_.Path() + "missing.pps";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "资源:" + path + "未能正确的载入,请重新下载游戏!");
  const std::string log = Log();
  EXPECT_NE(log.find("文件" + path + " 打开失败!"), std::string::npos) << log;
  EXPECT_NE(log.find("资源载入错误:" + path + "未找到"), std::string::npos) << log;
  EXPECT_EQ(rm.GetResourceCount(), 0u);  // everything was freed on the way out
  EXPECT_EQ(rm.RefCount(), 0);

  // A lookup that loads the picture later takes the same road and answers null.
  exitCodes.clear();
  const UINT id = rm.RegisterResource("missing.pps", "later", ".imge", false, 1);
  EXPECT_EQ(rm.GetImage(id), nullptr);
  EXPECT_EQ(exitCodes.size(), 1u);
}

TEST_F(ResourceTest, ReferencesUniqueIdsAndMemoryBlocks) {
  EXPECT_EQ(rm.NewUniqueId(), 19840323u);
  EXPECT_EQ(rm.NewUniqueId(), 19840324u);
  static int freed = 0;
  freed = 0;
  void* counted = rm.NewMemRes(24, [](void* p) {
    ++freed;
    std::free(p);
  });
  void* plain = rm.NewMemRes(8);
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(plain)[7], 0);  // zeroed
  EXPECT_EQ(rm.GetMemResBytes(), 32u);
  EXPECT_EQ(rm.FreeMemRes(plain), 8u);
  EXPECT_EQ(rm.FreeMemRes(plain), 0u);  // already gone: not freed twice

  // A block the manager never gave is not freed by it.
  void* foreign = std::malloc(4);
  EXPECT_EQ(rm.FreeMemRes(foreign), 0u);
  EXPECT_NE(Log().find("不是资源管理器分配的内存"), std::string::npos);
  std::free(foreign);

  rm.AddRef();
  rm.AddRef();
  rm.ReleaseAll();  // one of two: nothing freed
  EXPECT_EQ(freed, 0);
  EXPECT_TRUE(rm.HoldsMemRes(counted));
  EXPECT_EQ(rm.NewUniqueId(), 19840325u);
  rm.ReleaseAll();
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(rm.MemResCount(), 0u);
  EXPECT_EQ(rm.NewUniqueId(), 19840323u);
  EXPECT_EQ(rm.FindCursor("arrow"), nullptr);
}

TEST_F(ResourceTest, ReadingChecksTheFileSize) {
  dir_.Write("ten.bin", "0123456789");
  const std::string path = dir_.File("ten.bin");
  struct Case {
    const char* name;
    UINT offset, length;
    const char* bytes;  // null: refused
  };
  const Case cases[] = {
      {"whole file", 0, 0, "0123456789"},
      {"rest from an offset", 4, 0, "456789"},
      {"a part", 2, 3, "234"},
      {"up to the end", 7, 3, "789"},
      {"nothing at the end", 10, 0, ""},
      {"offset past the end", 11, 0, nullptr},
      {"read past the end", 8, 3, nullptr},
      {"length that would wrap", 1, 0xFFFFFFFFu, nullptr},
  };
  for (const Case& c : cases) {
    UINT length = c.length;
    auto bytes = ResourceManager::ReadResourceBytes(path, c.offset, &length);
    if (!c.bytes) {
      EXPECT_EQ(bytes, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(bytes, nullptr) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get())), c.bytes)
        << c.name;  // 0 after the data
    EXPECT_EQ(length, std::string(c.bytes).size()) << c.name;
  }
  const std::string log = Log();
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = log.find("文件" + path + " 打开失败!", at)) != std::string::npos; ++at)
    ++lines;
  EXPECT_EQ(lines, 3u) << log;
}

TEST_F(ResourceTest, RawResourcesSurviveAMissingFile) {
  const UINT id = rm.RegisterResource("nothing.wav", "ding", ".sound", false, 1);
  ResourceRecord* record = rm.FindByName("ding.sound");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Object(), nullptr);
  EXPECT_TRUE(exitCodes.empty());
  dir_.Write("nothing.wav", "RIFF");
  EXPECT_NE(rm.GetObjectById(id), nullptr);  // the next lookup tries again
  EXPECT_EQ(rm.FindById(id)->extType, RSHash(".wav"));
  EXPECT_EQ(rm.GetImage(id), nullptr);  // bytes are no picture
  rm.UnloadResource(id);
  EXPECT_EQ(rm.FindById(id)->bytes.get()[0], 'R');  // loaded again
  EXPECT_TRUE(rm.HasId(id));
  rm.ReleaseResource(id);
  EXPECT_FALSE(rm.HasId(id));
  EXPECT_EQ(rm.FindById(id), nullptr);
}

TEST_F(ResourceTest, ScriptsGoToTheHostWhichMayLookUpMore) {
  dir_.Write("a.kws", "甲");
  dir_.Write("b.kws", "乙");
  rm.RegisterResource("a.kws", "a", ".script", false, 1);
  rm.RegisterResource("b.kws", "b", ".script", false, 1);
  {
    ScriptHost host;
    rm.SetScriptHost(&host);
    EXPECT_EQ(rm.GetScriptHost(), &host);
    // Loading a asks for b: the lookup inside a lookup enters the lock again.
    host.onLoad = [&] {
      host.onLoad = nullptr;
      EXPECT_NE(rm.FindByName("b.script"), nullptr);
    };
    EXPECT_NE(rm.FindByName("a.script"), nullptr);
    EXPECT_EQ(host.texts, (std::vector<std::string>{"甲", "乙"}));
    // No object is kept: a later lookup loads the script again.
    rm.FindByName("a.script");
    EXPECT_EQ(host.texts.size(), 3u);
    host.answer = -1;
    EXPECT_EQ(rm.FindByName("a.script"), nullptr);
    EXPECT_EQ(exitCodes.size(), 1u);
  }
  EXPECT_EQ(rm.GetScriptHost(), nullptr);  // the host took itself out of the slot
}

TEST_F(ResourceTest, SoundRecordsFeedTheAudioLibraryAndTheLastReleaseUnloadsIt) {
  dir_.Write("bass.dll", "");
  fakebass::Register(fakebass::Kind::kNewer);
  rm.ConnectAudio();  // other tests of this program replace the road
  dir_.Write("ding.wav", "RIFFding");
  const UINT id = rm.RegisterResource("ding.wav", "ding", ".sound", false, 1);
  ASSERT_NE(rm.Audio().LoadAudioDll(), nullptr);
  EXPECT_EQ(rm.GetAudioFlags() & AUDIO_LOADED, AUDIO_LOADED);
  // A name without extension comes from the record of that name; its bytes are dropped afterwards.
  const DWORD sample = rm.Audio().LoadSample("ding");
  EXPECT_NE(sample, 0u);
  EXPECT_EQ(fakebass::lastMemory, "RIFFding");
  EXPECT_EQ(rm.FindById(id)->length, 8u);
  rm.UnloadResource(id);
  EXPECT_EQ(rm.Audio().FindSample("ding"), sample);

  rm.AddRef();
  rm.AddRef();
  rm.ReleaseAll();
  EXPECT_TRUE(rm.Audio().IsLoaded());
  rm.ReleaseAll();
  EXPECT_FALSE(rm.Audio().IsLoaded());
  EXPECT_EQ(rm.Audio().FindSample("ding"), 0u);
  platform::UnregisterModule("bass.dll");
}

}  // namespace
