#include "mjgame/table_applies.h"

#include <atomic>
#include <cstdlib>

#include "engine/resources/resource_manager.h"
#include "engine/scene/canvas_entity.h"
#include "engine/scene/entity.h"
#include "engine/scene/picture_entity.h"

namespace {

constexpr std::int32_t kHoldMs = 1000;
// The colours a random draw may not take: the colour key would punch holes into the canvas, white
// would vanish on the sign's light edge.
constexpr COLORREF kColourKey = 0xFF00FF;
constexpr COLORREF kWhite = 0xFFFFFF;

std::function<int()>& ColourSource() {
  static std::function<int()> source;
  return source;
}

// One draw modulo 256 (a replaced source may answer negative numbers).
int DrawColourByte() {
  const int r = ColourSource() ? ColourSource()() : std::rand();
  return ((r % 256) + 256) % 256;
}

std::atomic<long> g_wordsMade{0};
std::atomic<long> g_wordsFreed{0};

void FreeDealWord(void* word) {
  ++g_wordsFreed;
  std::free(word);
}

}  // namespace

int PlayAnimationCallback(Entity* owner, ApplyParams* /*params*/, ApplyHost* /*core*/, DWORD now) {
  if (!owner) return 1;
  if (!AnimationEntity::IsPlaying(owner)) AnimationEntity::Play(owner);
  if (AnimationEntity::Update(owner, now) == ANIM_ENDED) return 1;
  owner->Show();
  owner->Redraw();
  return 0;
}

int HideLaterCallback(Entity* owner, ApplyParams* params, ApplyHost* /*core*/, DWORD /*now*/) {
  if (params && params->w[ApplyParams::kInterval] < HOLD_FIRST_RUN_BELOW) {
    params->w[ApplyParams::kInterval] = kHoldMs;
    return 0;
  }
  if (owner) {
    owner->Hide();
    owner->Redraw();
  }
  return 1;
}

int RandomColourCallback(Entity* owner, ApplyParams* params, ApplyHost* /*core*/, DWORD /*now*/) {
  if (!owner || !params) return 0;
  std::int32_t* w = params->w;
  const COLORREF old = RGB(w[7] & 0xFF, w[8] & 0xFF, w[9] & 0xFF);
  // Drawn in this order: red, green, blue.
  const int r = DrawColourByte();
  const int g = DrawColourByte();
  const int b = DrawColourByte();
  const COLORREF next = RGB(r, g, b);
  if (next == kColourKey || next == kWhite) return 0;
  CanvasEntity::ReplaceColor(*owner, old, next);
  w[7] = r;
  w[8] = g;
  w[9] = b;
  owner->Redraw();
  return 0;
}

void SetColourRandom(std::function<int()> source) { ColourSource() = std::move(source); }

std::int32_t* NewDealWord(std::int32_t value) {
  auto* word =
      static_cast<std::int32_t*>(ResourceManager::Instance().NewMemRes(sizeof(std::int32_t), &FreeDealWord));
  if (!word) return nullptr;
  ++g_wordsMade;
  *word = value;
  return word;
}

DealWordCount GetDealWordCount() { return DealWordCount{g_wordsMade.load(), g_wordsFreed.load()}; }
