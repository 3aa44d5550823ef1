// The engine's object chain: every object that the engine core registers (the game object,
// the input dispatcher, the script host, controls) is an EngineObject. The core reaches an
// object through its control record and calls these operations at fixed points.
#pragma once

#include <cstdint>

#include "engine/base/system_callback.h"
#include "engine/scene/apply.h"
#include "engine/scene/particle_entity.h"
#include "platform/base/types.h"

class EngineCore;
class Entity;
class MouseInput;
class ResourceManager;
class RichText;
class Screen;
class ScriptHost;
struct AnimationDesc;
struct ControlRecord;
struct ImageFrameRef;
struct ImageRecord;
struct ScreenViewport;

// An event delivered to a control's owner object: code and data (a command and its argument
// when the engine delivers a command).
struct ControlEvent {
  UINT code = 0;
  void* data = nullptr;
};

class EngineObjectRoot {
 public:
  virtual ~EngineObjectRoot() = default;
  // Called by the core just before it deletes a registered object.
  virtual void Release() {}
  // The destructor's work without freeing; nothing calls it.
  virtual void Finalize() {}
  // An event for this object's control; non-zero lets the deliverer free the event's data.
  virtual int OnEvent(ControlEvent* /*event*/) { return 1; }
  virtual EngineCore* SetCore(EngineCore* core) {
    m_core = core;
    return core;
  }
  // Called once the object is registered and has its record.
  virtual void OnCreate() {}

  EngineCore* GetCore() const { return m_core; }
  ControlRecord* GetRecord() const { return m_record; }
  void SetRecord(ControlRecord* record) { m_record = record; }

 protected:
  EngineCore* m_core = nullptr;
  ControlRecord* m_record = nullptr;
};

class EngineObject : public EngineObjectRoot {
 public:
  // Deletes the object's control through the core (which deletes the object too), or, without
  // a record, unregisters the object (which deletes it). The object is gone afterwards.
  virtual void Destroy();
  virtual void SetSystemCursor(int id);
  virtual void SetCursorImage(const char* name);

  // A 16-byte command argument block holding value in word 3, from the resource manager's
  // blocks; the engine frees it after the command when the handler says so.
  static void* NewArgBlock(int value);

  // --- Facade: the core's services as every engine object uses them ---------------------------
  // Apply and Event control. CancelApplies posts a cancel of the entity's Applies up to level
  // (how: CANCEL_*) and answers the incoming queue's length; SuspendApply answers 999999.
  int CancelApplies(UINT entityId, UINT level, UINT how);
  int SuspendApply(UINT applyId, UINT resume);
  UINT RequestApply(UINT ownerId, const ApplyParams* params, ApplyCallback callback, UINT tag, UINT flags,
                    UINT startWord, UINT level);
  // The same through the core's checked variant (a tag above the last Event id is refused).
  UINT RequestApplyEx(UINT ownerId, const ApplyParams* params, ApplyCallback callback, UINT tag, UINT flags,
                      UINT startWord, UINT level);
  UINT NextEventId();
  int IsApplyActive(UINT tag);

  // Ready-made Applies: the Apply id, or 0 when refused. An interval of 0 (below 1 where said)
  // takes the core's frame interval; a tag other than 0 joins that chain.
  // Without a tag the entity's Applies of level up to 3 are cancelled first.
  UINT MoveEntityTimed(Entity* entity, UINT tag, int x, int y, int speed, int speedLimit, int speedIncrement,
                       double speedFactor, int interval, UINT c1, void* c2, UINT c3, int deleteFlag);
  UINT MoveEntityAnimated(Entity* entity, UINT tag, int x, int y, int speed, int interval, UINT c1, void* c2,
                          UINT c3);
  UINT StartWait(int duration, UINT c1, void* c2, UINT c3, UINT tag);
  // Fires its completion one interval (used as given) after it starts.
  UINT DelayedCommand(int interval, UINT c1, void* c2, UINT c3, UINT tag);
  // Deletes the entity one default interval after it starts, then fires {command, arg, target}.
  UINT DeleteEntityLater(Entity* entity, UINT tag, UINT target, UINT command, void* arg);
  UINT ScheduleShow(Entity* entity, int show, UINT tag, int interval, UINT c1, void* c2, int deleteFlag);
  UINT FadeEntity(Entity* entity, double step, double target, UINT tag, int interval, UINT c1, void* c2,
                  int deleteFlag, UINT c3);
  // Sets the start size at once, then steps towards the final size.
  UINT ResizeEntityAnimated(Entity* entity, int startWidth, int startHeight, int finalWidth, int finalHeight,
                            int widthStep, int heightStep, UINT tag, int interval, UINT c1, void* c2,
                            UINT c3);
  // Steps an image entity's frames (mode 0 by time, 1 by steps, 2 by a time limit, 3 one frame;
  // count in word 8), showing start frame (wrapped) first; its duration is the first interval.
  // In mode 0 a count other than -1 limits the run to count passes of the picture (word 1: the
  // sum of the durations x count, less the time from frame 0 to the start frame). 0 for another
  // mode, or an entity that is no image entity.
  UINT StartFrameAnimation(Entity* entity, int mode, int count, int startFrame, UINT tag, UINT c1, void* c2,
                           UINT c3);
  // Starts the burst, then runs it through the particle Apply until its last particle died.
  UINT StartParticles(Entity* entity, UINT tag, UINT c1, void* c2, UINT flags);

  // Commands.
  int FireCommand(const SystemCallback* record, int mode);
  int SendControlCommand(UINT command, void* arg, UINT target, int mode);

  // Screen and view.
  Screen* GetScreen() const;
  void SetViewCentre(int x, int y);
  void GetViewport(ScreenViewport* out) const;
  int GetWorldWidth() const;
  int GetWorldHeight() const;
  int GetScreenWidth() const;
  int GetScreenHeight() const;

  // Objects.
  UINT GetControlId() const;
  // The input dispatcher: the owner of the core's mouse control; null when not set.
  MouseInput* GetMouseInput() const;
  // The input dispatcher's 30-word state block; null without one.
  const std::int32_t* GetMouseState() const;

  // Memory (a block of the resource manager, released with freeFunction when given).
  static ResourceManager& GetResourceManager();
  static void* AllocMem(UINT size, void (*freeFunction)(void*));

  // Resources.
  static ImageRecord* GetImageInfo(UINT resourceId);
  // Copy of the picture's record; false (out cleared) when unknown.
  static bool GetImageRecord(ImageRecord* out, UINT resourceId);
  // Frame i of a picture with its frames stacked vertically; six zero words when the picture is
  // unknown or has no frames.
  static void GetImageFrame(ImageFrameRef* out, UINT resourceId, int frame);
  static void GetImageFrameByName(ImageFrameRef* out, const char* name, int frame);
  // Releases every non-zero id of ids[from..to-1]; nothing when from >= to.
  static void ReleaseResources(const UINT* ids, int from, int to);
  // Registers a picture file as an ".imge" resource (option: the resource folder goes before
  // the path when 1); its id, 0 on failure. A key other than 0xFF00FF is applied to the picture
  // at once: true colour pixels of the key colour get alpha 0 (the others with alpha 0 get 255)
  // and the picture is keyed; an indexed picture's key becomes the nearest palette index (and,
  // with per-pixel alpha, that index gets alpha 0, the others with alpha 0 get 255).
  static UINT LoadImage(const char* file, int loadNow, const char* name, COLORREF key, int option);
  // The id of the picture named name (without a path: the file name of name, without folder and
  // extension), registering path (or name) under that name when none is known yet.
  static UINT LoadImageFile(const char* name, const char* path, int option);
  // The resource folder becomes the program folder, then sub-folder, then a separator.
  static void SetResourceDir(const char* subFolder);
  static ScriptHost* GetScriptHost();

  // Text: the shared renderer of the resource manager (the process's one when none is set).
  static RichText* GetRichText();
  static void SetFont(int height, int weight, const char* face);
  static void SetTextColor(COLORREF colour);
  static int GetFontHeight();

  // Entity creation: each entity is made hidden, angle 0, z 1, blend 1.0, with its kind set up,
  // and put on the screen layer; null (and nothing left behind) when the kind refuses its set-up
  // or the layer refuses the entity. The caller shows it.
  //
  // An image entity showing (sx, sy, width, height) of the picture; with a picture, a width or
  // height below 1 is the picture's width or frame height.
  Entity* CreateImageEntity(int layer, int x, int y, UINT imageId, int sx, int sy, int width, int height,
                            const char* name, UINT matte);
  // The same; the word before the name (a frame reference's pixels) is not used.
  Entity* CreateImageEntityEx(int layer, int x, int y, UINT imageId, int sx, int sy, int width, int height,
                              const void* unused, const char* name, UINT matte);
  // A burst of copies of the picture's rectangle; both callbacks given replace the defaults.
  Entity* CreateParticleEntity(int layer, int x, int y, UINT imageId, int sx, int sy, int width, int height,
                               UINT unused, ParticleCreateFn create, ParticleUpdateFn update,
                               const char* name);
  // A canvas filled with the colour, writing with the shared renderer (its format not copied).
  Entity* CreateTextEntity(int layer, int x, int y, int width, int height, COLORREF fill, const char* name);
  Entity* CreateTextEntityUnnamed(int layer, int x, int y, int width, int height, COLORREF fill);
  // A frame animation of the description (which the entity owns from then on), sized by its frame
  // size (0 x 0 without one).
  Entity* CreateAnimationEntity(int layer, int x, int y, AnimationDesc* desc, const char* name);

 private:
  // The common tail of the ready-made Applies: cancel level 2, start word 0, checked with a tag.
  UINT SubmitApply(UINT ownerId, const ApplyParams& params, ApplyCallback callback, UINT tag, UINT flags);
  int DefaultInterval(int interval, bool belowOne) const;
  // A hidden entity of kind from the core; null without a core.
  Entity* NewEntity(UINT kind, const char* name, int x, int y, int width, int height);
  // Puts a set-up entity on layer; deletes it and answers null when that fails.
  Entity* PlaceEntity(Entity* entity, bool setUp, int layer);
};
