// The facade of EngineObject for the entity kinds and what they draw with: creating picture,
// particle, canvas and animation entities, the frame-animation and particle Applies, picture
// registration with colour keys, the resource folder, and the shared text renderer.
#include <algorithm>
#include <climits>
#include <string>

#include "engine/base/day_log.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_object.h"
#include "engine/resources/global_palette.h"
#include "engine/resources/image_record.h"
#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/particle_entity.h"
#include "engine/scene/picture_entity.h"
#include "engine/scene/rich_text.h"
#include "engine/scene/screen.h"
#include "platform/base/path.h"

namespace {

constexpr const char* kImageType = ".imge";
// Key value that means no keying. Red and blue are equal in it, so it reads the same in COLORREF
// and in pixel order.
constexpr COLORREF kNoKey = 0xFF00FF;
// An animation entity owns its descriptions; 4 is a flag word the engine always passes with it.
constexpr UINT kAnimationEntityFlags = ANIM_OWNS_DESCS | 4;

// (0x00BBGGRR) -> 0xRRGGBB, the colour bytes of a pixel.
std::uint32_t PixelRgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Makes the key colour transparent in a picture that was just registered.
void ApplyImageKey(ImageRecord& image, COLORREF key) {
  // A record without pixels is left as it is, with neither key nor flag set.
  if (!image.pixels) return;
  if (!ImageIsIndexed(image)) {
    // The key comes with red in the low byte, the pixels have it in the third: a key of 0x0000FF
    // (pure red) is compared as 0xFF0000.
    const std::uint32_t rgb = PixelRgb(key);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.pixels);
    // Only whole 4-byte pixels are visited. The comparison ignores the alpha byte, so a key pixel
    // is cleared whatever alpha it had, while other pixels keep a non-zero alpha.
    for (std::size_t i = 0, n = image.pixelBytes / 4; i < n; ++i) {
      if ((pixels[i] & 0xFFFFFFu) == rgb)
        pixels[i] &= 0xFFFFFFu;
      else if ((pixels[i] >> 24) == 0)
        pixels[i] |= 0xFF000000u;
    }
    // Here colorKey holds the colour itself; in the indexed branch below it holds a palette index.
    // Code that reads it has to know which kind of picture it has.
    image.colorKey = key;
    image.flags |= IMGF_TRANSPARENT;
    return;
  }
  if (!image.palette) return;
  GlobalPalette palette;
  palette.Set(image.palette, image.paletteCount, "");
  // The key need not be in the palette exactly: the nearest entry stands in for it, so pixels of
  // that entry count as key pixels even when their colour differs slightly.
  const UINT index = palette.NearestIndex(key);
  image.colorKey = index;
  // Without alpha bytes the pixels stay untouched and the index in colorKey is the whole result.
  if (!(image.flags & IMGF_ALPHA)) return;
  // Index and alpha bytes per pixel.
  for (std::size_t i = 0; i + 1 < image.pixelBytes; i += 2) {
    // The even byte is the palette index, the odd one after it the alpha. The loop bound i + 1
    // keeps the pair inside the buffer when the byte count is odd.
    if (image.pixels[i] == index)
      image.pixels[i + 1] = 0;
    else if (image.pixels[i + 1] == 0)
      image.pixels[i + 1] = 255;
  }
}

}  // namespace

// --- Frame animation and particles ---------------------------------------------------------------

UINT EngineObject::StartFrameAnimation(Entity* entity, int mode, int count, int startFrame, UINT tag, UINT c1,
                                       void* c2, UINT c3) {
  // All refusals come before SetFrame, so a refused call leaves the entity showing the frame it
  // had.
  if (!m_core || !entity || mode < 0 || mode > 3 || !ImageEntity::Info(entity)) return 0;
  // At least 1, so the remainder in the next line never divides by zero.
  const UINT frames = std::max(ImageEntity::GetFrameCount(entity), 1u);
  const UINT start = static_cast<UINT>(startFrame) % frames;
  // SetFrame shows the start frame and answers its duration, which becomes the first interval. A
  // duration of 0 falls back to the core's frame interval.
  const int duration = static_cast<int>(ImageEntity::SetFrame(entity, start));
  ApplyParams p = m_core->MakeApplyParams(DefaultInterval(duration, false), c1, c2, c3);
  p.w[7] = mode;
  p.w[8] = count;
  if (mode == 0 && count != -1) {
    // count passes of the whole picture, less what lies before the start frame. (An older
    // engine multiplied by the count twice, so a run of 3 passes lasted 9.)
    const long long limit = static_cast<long long>(ImageEntity::GetTotalDuration(entity)) * count -
                            ImageEntity::GetDurationBetween(entity, 0, start);
    // With 4 frames of 100 each, count 3 and start frame 2, the limit is 400 * 3 - 200 = 1000. The
    // sum is made in 64 bits and clamped, because a long run would otherwise wrap when stored in
    // the 32-bit word.
    p.w[1] = static_cast<std::int32_t>(std::clamp<long long>(limit, INT_MIN, INT_MAX));
  }
  return SubmitApply(entity->GetId(), p, FrameAnimationTick, tag, 0);
}

// The burst is started before its Apply is requested, so it has begun even when the request
// answers 0. The completion always gets 0 as its third word, since this call has no c3.
UINT EngineObject::StartParticles(Entity* entity, UINT tag, UINT c1, void* c2, UINT flags) {
  if (!m_core || !entity) return 0;
  ParticleEntity::Start(*entity, 1);
  const ApplyParams p = m_core->MakeApplyParams(DefaultInterval(0, false), c1, c2, 0);
  return SubmitApply(entity->GetId(), p, ParticleApplyTick, tag, flags);
}

// --- Resources -----------------------------------------------------------------------------------

UINT EngineObject::LoadImage(const char* file, int loadNow, const char* name, COLORREF key, int option) {
  if (!file) return 0;
  ResourceManager& rm = ResourceManager::Instance();
  const UINT id = rm.RegisterResource(file, name, kImageType, loadNow != 0, option);
  // A failed registration and a call without a key both end here; the caller tells them apart by
  // the id.
  if (id == 0 || key == kNoKey) return id;
  // The picture is fetched by its new id. When no record comes back the id is still returned, and
  // the picture stays without a key.
  if (ImageRecord* image = rm.GetImage(id)) ApplyImageKey(*image, key);
  return id;
}

// Looks the picture up by key name first and registers it only when unknown. Name "hero" with path
// "gfx/a.png" uses key "hero"; name "gfx/hero.png" without a path serves as the file and gives key
// "hero" too.
UINT EngineObject::LoadImageFile(const char* name, const char* path, int option) {
  if (!name && !path) return 0;
  ResourceManager& rm = ResourceManager::Instance();
  const bool hasPath = path && *path;
  const std::string file = hasPath ? path : name;
  const std::string key = hasPath && name ? std::string(name) : platform::SplitPathParts(file).name;
  // A known name wins: path and option are then ignored, so a second call with another path under
  // the same name still answers the first picture.
  if (const UINT known = rm.FindImageId(key.c_str())) return known;
  // Registered with loading off, unlike LoadImage, where the caller decides.
  return rm.RegisterResource(file.c_str(), key.c_str(), kImageType, false, option);
}

void EngineObject::SetResourceDir(const char* subFolder) {
  const std::string dir = platform::ProgramDir() + (subFolder ? subFolder : "") + "/";
  ResourceManager::Instance().SetResourceDir(dir.c_str());
}

ScriptHost* EngineObject::GetScriptHost() { return ResourceManager::Instance().GetScriptHost(); }

// --- Text ----------------------------------------------------------------------------------------

RichText* EngineObject::GetRichText() {
  // The manager's renderer is asked for on each call instead of being kept, so replacing it takes
  // effect at the next use.
  RichText* shared = ResourceManager::Instance().GetTextRenderer();
  return shared ? shared : &RichText::Shared();
}

// Changes the shared renderer, not a setting of this object: the font holds for everyone writing
// through it until the next call. SetTextColor works the same way.
void EngineObject::SetFont(int height, int weight, const char* face) {
  GetRichText()->SelectFont(height, weight, face, 0, 0);
}

void EngineObject::SetTextColor(COLORREF colour) { GetRichText()->SetColor(colour); }

int EngineObject::GetFontHeight() { return GetRichText()->Format().size; }

// --- Entity creation -----------------------------------------------------------------------------

Entity* EngineObject::NewEntity(UINT kind, const char* name, int x, int y, int width, int height) {
  // The last four arguments are angle, z, visible and blend. Visible is 0 so that an entity still
  // being set up is not shown.
  return m_core ? m_core->CreateEntity(kind, name, x, y, width, height, 0.0, 1, 0, 1.0) : nullptr;
}

// Last step of every Create method. An entity exists only if there was a core to make it, which is
// why m_core is used here without a test.
Entity* EngineObject::PlaceEntity(Entity* entity, bool setUp, int layer) {
  if (!entity) return nullptr;
  // A failed set-up short-circuits the test, so such an entity is never offered to the layer.
  if (setUp && entity->AddToScreen(m_core->GetScreen(), layer) != 0) return entity;
  GameLog("entity of kind %u refused (set-up %s, layer %d)", entity->GetKind(), setUp ? "done" : "failed",
          layer);
  // Deleted through the core by id, since the core created it; the caller's pointer must not be
  // used after a null answer.
  m_core->DeleteEntity(entity->GetId());
  return nullptr;
}

Entity* EngineObject::CreateImageEntity(int layer, int x, int y, UINT imageId, int sx, int sy, int width,
                                        int height, const char* name, UINT matte) {
  if (imageId != 0) {
    // The size is settled before the entity is made, because the entity and its image both take
    // it. For an unknown picture the given width and height pass through unchanged.
    if (const ImageRecord* picture = GetImageInfo(imageId)) {
      if (width < 1) width = picture->width;
      if (height < 1) height = picture->height;
    }
  }
  Entity* e = NewEntity(ENTITY_IMAGE, name, x, y, width, height);
  if (!e) return nullptr;
  ImageEntity::SetImage(e, imageId, sx, sy, width, height, matte);
  // Set-up counts as done here, so only the layer can still refuse the entity.
  return PlaceEntity(e, true, layer);
}

Entity* EngineObject::CreateImageEntityEx(int layer, int x, int y, UINT imageId, int sx, int sy, int width,
                                          int height, const void* /*unused*/, const char* name, UINT matte) {
  return CreateImageEntity(layer, x, y, imageId, sx, sy, width, height, name, matte);
}

Entity* EngineObject::CreateParticleEntity(int layer, int x, int y, UINT imageId, int sx, int sy, int width,
                                           int height, UINT /*unused*/, ParticleCreateFn create,
                                           ParticleUpdateFn update, const char* name) {
  Entity* e = NewEntity(ENTITY_PARTICLES, name, x, y, width, height);
  if (!e) return nullptr;
  // A picture that is missing (or indexed) has no pixels to copy: the burst is refused.
  const bool setUp = ParticleEntity::Setup(*e, GetImageInfo(imageId), sx, sy, width, height);
  // Replaced only as a pair; a single callback is ignored and the defaults stay.
  if (setUp && create && update) ParticleEntity::SetCallbacks(*e, create, update);
  return PlaceEntity(e, setUp, layer);
}

Entity* EngineObject::CreateTextEntity(int layer, int x, int y, int width, int height, COLORREF fill,
                                       const char* name) {
  Entity* e = NewEntity(ENTITY_CANVAS, name, x, y, width, height);
  if (!e) return nullptr;
  const bool setUp = CanvasEntity::Setup(*e, width, height, fill);
  // The canvas gets the shared renderer itself, so later SetFont and SetTextColor calls also
  // affect what is written on it.
  if (setUp) CanvasEntity::SetRenderer(*e, GetRichText(), 0);
  return PlaceEntity(e, setUp, layer);
}

Entity* EngineObject::CreateTextEntityUnnamed(int layer, int x, int y, int width, int height, COLORREF fill) {
  return CreateTextEntity(layer, x, y, width, height, fill, "");
}

Entity* EngineObject::CreateAnimationEntity(int layer, int x, int y, AnimationDesc* desc, const char* name) {
  const int width = desc ? desc->frameWidth : 0, height = desc ? desc->frameHeight : 0;
  Entity* e = NewEntity(ENTITY_ANIMATION, name, x, y, width, height);
  if (!e) return nullptr;  // the caller keeps the description
  // Ownership of desc passes to the entity at this call. If the layer then refuses the entity,
  // desc goes with it, and the caller must not free it.
  AnimationEntity::Setup(e, desc, 1.0, kAnimationEntityFlags);
  return PlaceEntity(e, true, layer);
}
