/*
 * Makes advanced buttons, message box buttons and button frames on behalf of the game object,
 * which reaches them through the GameControlMaker interface. New controls come from NewControl, so
 * they already have a core and a record when their own setup runs.
 */
#include "engine/controls/game_controls.h"

#include "engine/controls/advanced_button.h"
#include "engine/controls/button_frame.h"
#include "engine/scene/entity.h"

namespace {

class StandardControlMaker final : public GameControlMaker {
 public:
  AdvancedButton* CreateAdvancedButton(GameBase& game, UINT command, UINT target, int x, int y, int width,
                                       int height, int shown) override {
    auto* button = NewControl<AdvancedButton>(game.Engine());
    button->CreateShown(target, command, nullptr, x, y, width, height, shown);
    return button;
  }

  // The result is the id of the caption entity, not of the control, and 0 when the button has no
  // caption entity.
  UINT CreateMessageBoxButton(GameBase& game, const char* caption, UINT command, UINT target, int x, int y,
                              int width, int height, int z) override {
    AdvancedButton* button = CreateAdvancedButton(game, command, target, x, y, width, height, 1);
    Entity* e = button->CaptionEntity();
    if (!e) return 0;
    button->SetFillColor(0xFFFFFF, 0);
    button->SetBorderColor(0, 0);
    button->SetZ(z);
    button->SetDeleteParent(1);
    button->SetCaptionFit(caption, 0, 0, 1, 0);
    return e->GetId();
  }

  BUTTONFRAME* CreateButtonFrame(GameBase& game, int count, const int* description) override {
    auto* frame = NewControl<BUTTONFRAME>(game.Engine());
    // Flags of 0 leave out kFadeWithPointer, so this frame does not fade with the pointer.
    frame->Setup(count, description, 0);
    return frame;
  }

  // frame came through the command queue: it is used only when it is a registered frame.
  void ResetButtonFrameButtons(GameBase& game, void* frame) override {
    auto* object = static_cast<EngineObjectRoot*>(frame);
    // The registration test must come before the dynamic_cast, because the cast reads the object
    // and a deleted one must not be read.
    if (!frame || !game.Engine().IsRegisteredObject(object)) return;
    if (auto* bar = dynamic_cast<BUTTONFRAME*>(object)) bar->ResetButtons();
  }
};

}  // namespace

void InstallGameControls() {
  // The maker is static because the core keeps using it after this function returns; a repeated
  // call hands over the same object.
  static StandardControlMaker maker;
  SetGameControlMaker(&maker);
}
