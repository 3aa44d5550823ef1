// The facade's entity creation, its frame-animation and particle Applies, picture registration
// with colour keys, the resource folder and the shared text renderer; the general Apply requests
// and a deletion chained behind a fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/core/script_host.h"
#include "engine/resources/image_record.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/particle_entity.h"
#include "engine/scene/picture_entity.h"
#include "engine/scene/rich_text.h"
#include "engine/scene/screen.h"
#include "platform/base/path.h"
#include "platform/gdi/gdi.h"
#include "tests/engine/core/engine_test_support.h"
#include "tests/image/image_bytes.h"
#include "tests/image/png_bytes.h"

namespace {

using imagetest::BmpFile;
using imagetest::Bytes;
using imagetest::InfoHeader;
using imagetest::Stride;

// A memory DC with its own bitmap: where a composed frame lands.
struct TargetSurface {
  TargetSurface(int w, int h) : dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, w, h)) {
    old = SelectObject(dc, bitmap);
  }
  ~TargetSurface() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  std::uint32_t Pixel(int x, int y) const { return bitmap->surface.Pixel(x, y); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

class FacadeEntities : public enginetest::LoggedTest {
 protected:
  void SetUp() override {
    m_clock.SetTicks(10000);
    core.RunApplies();  // the engine clock's first reading
    core.SetFrameInterval(30);
    object.SetCore(&core);
    core.GetScreen()->Create(nullptr, 200, 150);
  }
  // A 24-bit picture file of w x h, pixel (x, y) coloured by colour(x, y) (0xRRGGBB), registered
  // under name; its id.
  template <class F>
  std::string WriteBmp(const std::string& file, int w, int h, F colour) {
    InfoHeader header;
    header.width = w;
    header.height = h;
    std::vector<std::uint8_t> rows(Stride(w, 24) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t c = colour(x, y);
        std::uint8_t* p = &rows[Stride(w, 24) * (h - 1 - y) + 3 * x];  // bottom-up rows
        p[0] = c & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = (c >> 16) & 0xFF;
      }
    const Bytes bmp = BmpFile(header, {}, rows);
    m_dir.Write(file, std::string(bmp.Data().begin(), bmp.Data().end()));
    return m_dir.Path() + "/" + file;
  }
  UINT Picture(const std::string& name, int w, int h, std::uint32_t colour = 0x3060A0) {
    const std::string path = WriteBmp(name + ".bmp", w, h, [&](int, int) { return colour; });
    return ResourceManager::Instance().RegisterResource(path.c_str(), name.c_str(), ".imge", true, 0);
  }
  // Hands the incoming queue over at the current time.
  void Run() { core.RunApplies(); }
  void Advance(DWORD ms) {
    m_clock.SetTicks(GetTickCount() + ms);
    core.RunApplies();
  }

  EngineCore core;
  EngineObject object;
};

TEST_F(FacadeEntities, TextEntitiesAreHiddenCanvasesOnTheirLayerWithTheSharedRenderer) {
  RichText& shared = *EngineObject::GetRichText();
  shared.SelectFont(30, 700, "黑体", 0, 0);
  const int before = core.GetEntityCount();
  Entity* e = object.CreateTextEntity(3, 50, 40, 40, 20, RGB(200, 40, 40), "box");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetKind(), ENTITY_CANVAS);
  EXPECT_EQ(e->GetLayer(), 3);
  EXPECT_EQ(e->IsVisible(), 0);
  EXPECT_EQ(e->GetZ(), 1);
  EXPECT_EQ(e->GetWidth(), 40);
  CanvasData* c = CanvasEntity::Data(*e);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->renderer, &shared);
  EXPECT_EQ(c->style.size, 10);  // the canvas's own style: the renderer's format is not copied
  EXPECT_STREQ(c->style.face, "宋体");
  Entity* unnamed = object.CreateTextEntityUnnamed(4, 150, 40, 20, 20, RGB(0, 0, 255));
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->GetLayer(), 4);
  // Refused set-ups and layers leave nothing behind.
  EXPECT_EQ(object.CreateTextEntity(3, 0, 0, 0, 20, 0, "flat"), nullptr);
  EXPECT_EQ(object.CreateTextEntity(9, 0, 0, 10, 10, 0, "no layer"), nullptr);
  EXPECT_EQ(core.GetEntityCount(), before + 2);

  // Shown, the core's screen draws it through its canvas painter.
  e->Show();
  CanvasEntity::SetPixel(*e, 0, 0, CANVAS_COLOR_KEY);
  e->Redraw();
  TargetSurface window(200, 150);
  ASSERT_EQ(core.GetScreen()->Render(0, window.dc), 0);
  EXPECT_EQ(window.Pixel(50, 40) & 0xFFFFFF, 0xC72727u);  // (c * 255) >> 8 over the background
  EXPECT_EQ(window.Pixel(30, 30), window.Pixel(0, 0));    // the keyed corner shows the background
  EXPECT_EQ(window.Pixel(150, 40), window.Pixel(0, 0));   // the hidden canvas draws nothing
  shared.SelectFont(20, 400, "宋体", 0, 0);
}

TEST_F(FacadeEntities, ImageEntitiesTakeTheirSizeFromThePicture) {
  const UINT id = Picture("facade_tile", 24, 16);
  struct Case {
    const char* name;
    int sx, sy, w, h;
    int ew, eh;
  } cases[] = {
      {"whole picture", 0, 0, 0, 0, 24, 16},
      {"a part", 4, 2, 10, 8, 10, 8},
      {"width given, height from the picture", 0, 0, 12, -1, 12, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entity* e = object.CreateImageEntity(2, 30, 30, id, c.sx, c.sy, c.w, c.h, "img", 0x000000);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetWidth(), c.ew);
    EXPECT_EQ(e->GetHeight(), c.eh);
    EXPECT_EQ(e->IsVisible(), 0);
    const ImageInfo* info = ImageEntity::Info(e);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->resourceId, id);
    EXPECT_EQ(info->sx, c.sx);
    EXPECT_EQ(info->width, c.ew);
    EXPECT_EQ(info->matte, 0x000000u);
  }
  Entity* ex = object.CreateImageEntityEx(1, 0, 0, id, 0, 16, 24, 16, nullptr, "", 0xFF00FF);
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ImageEntity::Info(ex)->sy, 16);
  EXPECT_EQ(ex->GetLayer(), 1);
}

int g_created = 0;
Particle* CountingCreate(ParticleParams*) {
  ++g_created;
  auto* p = new Particle;
  p->life = 2;
  return p;
}
int DieAtOnce(Particle*, ParticleParams*) { return 0; }

TEST_F(FacadeEntities, ParticleEntitiesCopyThePictureAndTakeBothCallbacksOnly) {
  const UINT id = Picture("facade_spark", 8, 8, 0xFFE080);
  Entity* plain = object.CreateParticleEntity(2, 100, 100, id, 0, 0, 6, 6, 0, &CountingCreate, nullptr, "p");
  ASSERT_NE(plain, nullptr);
  ParticleBurst* b = ParticleEntity::Data(*plain);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(plain->GetWidth(), 6);
  EXPECT_EQ(b->source.size(), 36u);
  EXPECT_EQ(b->source[0] & 0xFFFFFF, 0xFFE080u);
  EXPECT_EQ(b->create, &ParticleEntity::CreateParticle);  // one callback alone changes nothing
  Entity* custom =
      object.CreateParticleEntity(2, 100, 100, id, 0, 0, 6, 6, 0, &CountingCreate, &DieAtOnce, "q");
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(ParticleEntity::Data(*custom)->create, &CountingCreate);
  EXPECT_EQ(ParticleEntity::Data(*custom)->update, &DieAtOnce);
  // A picture that does not exist gives no burst.
  const int count = core.GetEntityCount();
  EXPECT_EQ(object.CreateParticleEntity(2, 0, 0, id + 5000, 0, 0, 6, 6, 0, nullptr, nullptr, "x"), nullptr);
  EXPECT_EQ(core.GetEntityCount(), count);
}

TEST_F(FacadeEntities, StartParticlesRunsTheBurstToItsCompletion) {
  const UINT id = Picture("facade_ember", 4, 4);
  Entity* e = object.CreateParticleEntity(2, 100, 100, id, 0, 0, 4, 4, 0, &CountingCreate, &DieAtOnce, "p");
  ASSERT_NE(e, nullptr);
  ParticleEntity::Restart(*e, 3, 10, nullptr);
  g_created = 0;
  const UINT apply = object.StartParticles(e, 0, 777, nullptr, 0);
  ASSERT_NE(apply, 0u);
  EXPECT_EQ(ParticleEntity::Data(*e)->running, 1u);
  Run();
  const Apply* a = core.FindApply(apply);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->callback, &ParticleApplyTick);
  EXPECT_EQ(a->ownerId, e->GetId());
  EXPECT_EQ(a->params.w[ApplyParams::kInterval], 30);
  EXPECT_EQ(a->params.completion.command, 777u);
  for (int i = 0; i < 20 && core.FindApply(apply); ++i) Advance(30);
  EXPECT_EQ(core.FindApply(apply), nullptr);
  EXPECT_EQ(g_created, 3);
  EXPECT_EQ(ParticleEntity::Data(*e)->running, 0u);
  EXPECT_EQ(core.PopSystemCallback().command, 777u);  // the completion went to the pump
  EXPECT_EQ(object.StartParticles(nullptr, 0, 0, nullptr, 0), 0u);
}

TEST_F(FacadeEntities, AnimationEntitiesOwnTheirDescription) {
  AnimationDesc* d = NewAnimationDesc();
  AnimationDesc::InitStrip(d, 3, Picture("facade_strip", 30, 10), 10, 10, 80);
  Entity* e = object.CreateAnimationEntity(2, 40, 40, d, "anim");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetWidth(), 10);
  EXPECT_EQ(e->GetHeight(), 10);
  const AnimationState* s = AnimationEntity::State(e);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->flags, ANIM_OWNS_DESCS | 4u);
  EXPECT_EQ(s->head, d);
  EXPECT_EQ(s->speed, 1.0);
  Entity* empty = object.CreateAnimationEntity(2, 40, 40, nullptr, "none");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetWidth(), 0);
  core.DeleteEntity(e->GetId());  // frees the description (the sanitizers would see it lost)
}

// Frame durations 100, 200, 300, 400 on a picture of four stacked frames.
TEST_F(FacadeEntities, FrameAnimationWordsAndTheRunOfModeZero) {
  const UINT id = Picture("facade_frames", 8, 32);
  ImageRecord* picture = EngineObject::GetImageInfo(id);
  ASSERT_NE(picture, nullptr);
  picture->height = 8;
  picture->frameCount = 4;
  picture->frameValues = AllocImageFrameValues(4);
  for (UINT i = 0; i < 4; ++i) picture->frameValues[i] = 100 * (i + 1);
  picture->flags |= IMGF_FRAME_VALUES;
  struct Case {
    const char* name;
    int mode, count, start;
    bool accepted;
    UINT shown;
    int interval, word1;
  } cases[] = {
      // Three passes last 3 x 1000 ms, less the 100 ms before frame 1 (not 3 x 3 x 1000).
      {"mode 0, three passes from frame 1", 0, 3, 1, true, 1, 200, 3 * 1000 - 100},
      {"mode 0, start frame wraps", 0, 2, 6, true, 2, 300, 2 * 1000 - 300},
      {"mode 0 without a limit", 0, -1, 0, true, 0, 100, 0},
      {"mode 1 steps", 1, 5, 3, true, 3, 400, 0},
      {"mode 3 one frame", 3, 2, 0, true, 0, 100, 0},
      {"mode 4 is refused", 4, 1, 2, false, 0, 0, 0},
      {"mode -1 is refused", -1, 1, 2, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entity* e = object.CreateImageEntity(2, 30, 30, id, 0, 0, 8, 8, "f", 0xFF00FF);
    ASSERT_NE(e, nullptr);
    const UINT apply = object.StartFrameAnimation(e, c.mode, c.count, c.start, 0, 5, nullptr, 6);
    EXPECT_EQ(apply != 0, c.accepted);
    EXPECT_EQ(ImageEntity::GetFrame(e), c.shown);
    if (!c.accepted) continue;
    Run();
    const Apply* a = core.FindApply(apply);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->callback, &FrameAnimationTick);
    EXPECT_EQ(a->params.w[ApplyParams::kInterval], c.interval);
    EXPECT_EQ(a->params.w[7], c.mode);
    EXPECT_EQ(a->params.w[8], c.count);
    EXPECT_EQ(a->params.w[1], c.word1);
    EXPECT_EQ(a->params.completion.command, 5u);
    EXPECT_EQ(a->params.completion.target, 6u);
  }
  Entity* canvas = object.CreateTextEntity(2, 0, 0, 4, 4, 0, "c");
  EXPECT_EQ(object.StartFrameAnimation(canvas, 0, 1, 0, 0, 0, nullptr, 0), 0u);  // no image entity
  EXPECT_EQ(object.StartFrameAnimation(nullptr, 0, 1, 0, 0, 0, nullptr, 0), 0u);
}

// A three-pass run of mode 0 ends after three passes.
TEST_F(FacadeEntities, AModeZeroRunEndsAfterItsPasses) {
  const UINT id = Picture("facade_run", 8, 16);
  ImageRecord* picture = EngineObject::GetImageInfo(id);
  picture->height = 8;
  picture->frameCount = 2;
  picture->frameValues = AllocImageFrameValues(2);
  picture->frameValues[0] = picture->frameValues[1] = 50;
  picture->flags |= IMGF_FRAME_VALUES;
  Entity* e = object.CreateImageEntity(2, 30, 30, id, 0, 0, 8, 8, "f", 0xFF00FF);
  const UINT apply = object.StartFrameAnimation(e, 0, 3, 0, 0, 0, nullptr, 0);
  Run();
  int elapsed = 0;
  while (core.FindApply(apply) && elapsed < 2000) {
    Advance(10);
    elapsed += 10;
  }
  EXPECT_GE(elapsed, 300);
  EXPECT_LE(elapsed, 360);  // the run's 3 x 100 ms and one step, far from 3 x 3 x 100
}

TEST_F(FacadeEntities, LoadImageAppliesTheKey) {
  // True colour: the key's pixels become transparent, the picture keyed.
  const std::string path =
      WriteBmp("keyed.bmp", 4, 2, [](int x, int) { return x < 2 ? 0x00FF00u : 0x112233u; });
  const UINT id = EngineObject::LoadImage(path.c_str(), 1, "keyed", RGB(0, 255, 0), 0);
  ASSERT_NE(id, 0u);
  const ImageRecord* image = EngineObject::GetImageInfo(id);
  ASSERT_NE(image, nullptr);
  const auto* px = reinterpret_cast<const std::uint32_t*>(image->pixels);
  EXPECT_EQ(px[0], 0x0000FF00u);
  EXPECT_EQ(px[3], 0xFF112233u);
  EXPECT_EQ(image->colorKey, static_cast<UINT>(RGB(0, 255, 0)));
  EXPECT_TRUE(image->flags & IMGF_TRANSPARENT);
  // Without a key nothing changes.
  const UINT plain = EngineObject::LoadImage(path.c_str(), 1, "unkeyed", 0xFF00FF, 0);
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(EngineObject::GetImageInfo(plain)->pixels)[0],
            0xFF00FF00u);

  // Indexed: the key becomes the nearest palette entry.
  InfoHeader header;
  header.width = 4;
  header.height = 1;
  header.bitCount = 8;
  header.colorsUsed = 3;
  // Entries are blue, green, red: black, red, blue.
  const std::vector<DibColor> palette = {{0, 0, 0, 0}, {10, 10, 250, 0}, {250, 10, 10, 0}};
  std::vector<std::uint8_t> rows(Stride(4, 8), 0);
  rows[1] = 1;
  rows[2] = 2;
  const Bytes bmp = BmpFile(header, palette, rows);
  m_dir.Write("indexed.bmp", std::string(bmp.Data().begin(), bmp.Data().end()));
  const std::string indexedPath = m_dir.Path() + "/indexed.bmp";
  const UINT indexed = EngineObject::LoadImage(indexedPath.c_str(), 1, "indexed", RGB(0, 0, 240), 0);
  const ImageRecord* ip = EngineObject::GetImageInfo(indexed);
  ASSERT_NE(ip, nullptr);
  ASSERT_TRUE(ImageIsIndexed(*ip));
  EXPECT_EQ(ip->colorKey, 2u);  // (10, 10, 250) is nearest to blue 240
}

// A key makes its colour the only transparent one: pixels of other colours that came with alpha 0
// become opaque, partial alphas stay, in true colour and in indexed pictures with alpha bytes.
TEST_F(FacadeEntities, AKeyMakesEveryOtherColourVisible) {
  // The picture of a PNG file, loaded now with green as its key.
  auto load = [this](const std::string& name, const imagetest::PngFixture& png) {
    const std::vector<std::uint8_t> file = imagetest::EncodePng(png);
    m_dir.Write(name + ".png", std::string(file.begin(), file.end()));
    return EngineObject::GetImageInfo(EngineObject::LoadImage((m_dir.Path() + "/" + name + ".png").c_str(), 1,
                                                              name.c_str(), RGB(0, 255, 0), 0));
  };
  imagetest::PngFixture rgba;
  rgba.width = 4;
  rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  // The key colour, another colour with alpha 0, one with alpha 128, one opaque.
  rgba.rows = {{0, 255, 0, 255, 0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 128, 0x77, 0x88, 0x99, 255}};
  const ImageRecord* image = load("alpha", rgba);
  ASSERT_NE(image, nullptr);
  ASSERT_FALSE(ImageIsIndexed(*image));
  const auto* px = reinterpret_cast<const std::uint32_t*>(image->pixels);
  EXPECT_EQ(std::vector<std::uint32_t>(px, px + 4),
            (std::vector<std::uint32_t>{0x0000FF00u, 0xFF112233u, 0x80445566u, 0xFF778899u}));

  // Indexed with an alpha per entry: entry 0 (alpha 0) is no key, entry 1 is the key's nearest.
  imagetest::PngFixture palette;
  palette.width = 4;
  palette.colorType = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {250, 250, 250}};
  palette.transAlpha = {0, 255, 128, 255};
  palette.rows = {{0, 1, 2, 3}};
  const ImageRecord* ip = load("entries", palette);
  ASSERT_NE(ip, nullptr);
  ASSERT_TRUE(ImageIsIndexed(*ip));
  ASSERT_TRUE(ip->flags & IMGF_ALPHA);
  EXPECT_EQ(ip->colorKey, 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(ip->pixels, ip->pixels + 8),
            (std::vector<std::uint8_t>{0, 255, 1, 0, 2, 128, 3, 255}));
}

TEST_F(FacadeEntities, LoadImageFileRegistersOnceByName) {
  const std::string path = WriteBmp("Pics_Lamp.bmp", 2, 2, [](int, int) { return 0x808080u; });
  ResourceManager& rm = ResourceManager::Instance();
  const UINT id = EngineObject::LoadImageFile(path.c_str(), nullptr, 0);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(rm.FindImageId("Pics_Lamp"), id);  // the file name without folder and extension
  const UINT records = rm.GetResourceCount();
  EXPECT_EQ(EngineObject::LoadImageFile(path.c_str(), nullptr, 0), id);  // known: not registered again
  EXPECT_EQ(rm.GetResourceCount(), records);
  // With a path the name is the key.
  const UINT named = EngineObject::LoadImageFile("lamp_on", path.c_str(), 0);
  EXPECT_NE(named, 0u);
  EXPECT_EQ(rm.FindImageId("lamp_on"), named);
  EXPECT_EQ(EngineObject::LoadImageFile("lamp_on", path.c_str(), 0), named);
  EXPECT_NE(EngineObject::GetImageInfo(named), nullptr);
  EXPECT_EQ(EngineObject::LoadImageFile(nullptr, nullptr, 0), 0u);
}

TEST_F(FacadeEntities, ResourceFolderScriptHostAndText) {
  ResourceManager& rm = ResourceManager::Instance();
  const std::string saved = rm.GetResourceDir();
  EngineObject::SetResourceDir("skins");
  EXPECT_EQ(rm.GetResourceDir(), platform::ProgramDir() + "skins/");
  rm.SetResourceDir(saved.c_str());

  ScriptHost host;
  rm.SetScriptHost(&host);
  EXPECT_EQ(EngineObject::GetScriptHost(), &host);
  rm.SetScriptHost(nullptr);
  EXPECT_EQ(EngineObject::GetScriptHost(), nullptr);

  RichText renderer;
  rm.SetTextRenderer(&renderer);
  EXPECT_EQ(EngineObject::GetRichText(), &renderer);
  EngineObject::SetFont(24, 700, "黑体");
  EngineObject::SetTextColor(RGB(1, 2, 3));
  EXPECT_EQ(EngineObject::GetFontHeight(), 24);
  EXPECT_EQ(renderer.Format().weight, 700);
  EXPECT_STREQ(renderer.Format().face, "黑体");
  EXPECT_EQ(renderer.Format().color, static_cast<COLORREF>(RGB(1, 2, 3)));
  rm.SetTextRenderer(nullptr);
  EXPECT_EQ(EngineObject::GetRichText(), &RichText::Shared());
}

TEST_F(FacadeEntities, RequestApplyAndItsCheckedVariant) {
  Entity* e = object.CreateTextEntityUnnamed(2, 10, 10, 4, 4, 0);
  ApplyParams p = core.MakeApplyParams(25, 1, nullptr, 2);
  p.w[7] = 42;
  const UINT id = object.RequestApply(e->GetId(), &p, FadeTick, 0, APPLY_DELETE_OWNER, 0, 5);
  ASSERT_NE(id, 0u);
  Run();
  const Apply* a = core.FindApply(id);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->params.w[7], 42);
  EXPECT_EQ(a->level, 5u);
  EXPECT_EQ(a->flags & APPLY_DELETE_OWNER, APPLY_DELETE_OWNER);
  EXPECT_EQ(object.RequestApply(e->GetId(), nullptr, FadeTick, 0, 0, 0, 2), 0u);
  // The checked variant refuses null parameters and a tag that was never handed out, and
  // accepts one that was.
  const UINT tag = object.NextEventId();
  EXPECT_EQ(object.RequestApplyEx(0, nullptr, WaitTick, tag, 0, 0, 2), 0u);
  EXPECT_EQ(object.RequestApplyEx(0, &p, WaitTick, tag + 1, 0, 0, 2), 0u);
  const UINT chained = object.RequestApplyEx(0, &p, WaitTick, tag, 0, 0, 2);
  EXPECT_NE(chained, 0u);
  Run();
  EXPECT_EQ(object.IsApplyActive(tag), 1);
  // An owner that does not exist is refused by both.
  EXPECT_EQ(object.RequestApply(e->GetId() + 100, &p, FadeTick, 0, 0, 0, 2), 0u);
  EXPECT_EQ(object.RequestApplyEx(e->GetId() + 100, &p, FadeTick, 0, 0, 0, 2), 0u);
}

// From 10 x 10 to 50 x 20 by steps of 8 and 0: the height jumps at the first step, the width
// arrives after five.
TEST_F(FacadeEntities, AnimatedResizeStepsToItsFinalSize) {
  Entity* e = object.CreateTextEntityUnnamed(2, 50, 50, 4, 4, 0);
  const UINT id = object.ResizeEntityAnimated(e, 10, 10, 50, 20, 8, 0, 0, 0, 0, nullptr, 0);
  Run();
  std::vector<std::pair<int, int>> sizes;
  for (int i = 0; i < 8 && core.FindApply(id); ++i) {
    Advance(30);
    sizes.emplace_back(e->GetWidth(), e->GetHeight());
  }
  const std::vector<std::pair<int, int>> expected = {{18, 20}, {26, 20}, {34, 20}, {42, 20}, {50, 20}};
  // The step after the last change finds the size reached and ends the Apply.
  EXPECT_EQ(core.FindApply(id), nullptr);
  ASSERT_EQ(sizes.size(), 6u);
  sizes.pop_back();
  EXPECT_EQ(sizes, expected);
}

// A deletion chained behind a fade with the same tag waits for the fade to finish.
TEST_F(FacadeEntities, DeleteEntityLaterBehindAFade) {
  Entity* e = object.CreateTextEntityUnnamed(2, 10, 10, 4, 4, 0);
  e->Show();
  const UINT id = e->GetId();
  const UINT tag = object.NextEventId();
  const UINT fade = object.FadeEntity(e, -0.25, 0.0, tag, 0, 0, nullptr, 0, 0);
  const UINT later = object.DeleteEntityLater(e, tag, 0, 900, nullptr);
  ASSERT_NE(fade, 0u);
  ASSERT_NE(later, 0u);
  Run();
  int steps = 0;
  while (core.FindApply(fade) && steps < 20) {
    ASSERT_NE(core.FindEntity(id), nullptr) << "deleted while the fade ran, step " << steps;
    Advance(30);
    ++steps;
  }
  EXPECT_GE(steps, 4);  // 1.0 to 0.0 by 0.25
  EXPECT_EQ(core.FindApply(fade), nullptr);
  for (int i = 0; i < 3 && core.FindEntity(id); ++i) Advance(30);
  EXPECT_EQ(core.FindEntity(id), nullptr);
  // The deletion's completion command followed it.
  bool fired = false;
  for (SystemCallback c = core.PopSystemCallback(); c.command; c = core.PopSystemCallback())
    fired = fired || c.command == 900;
  EXPECT_TRUE(fired);
}

}  // namespace
