// The control classes as the game object's services make them: engine/controls hands the core
// its maker here, once per process, before a game asks for buttons, button frames or a message
// box with buttons.
#pragma once

#include "engine/core/engine_core.h"
#include "engine/core/game_base.h"

// Installs the makers of this folder as the game object's (SetGameControlMaker).
void InstallGameControls();

// A new control object of class T registered with core: its core set, a record made with it as
// owner, its OnCreate called. The core deletes it with its record.
template <class T>
T* NewControl(EngineCore& core) {
  T* control = new T;
  core.RegisterObject(control);
  control->SetCore(&core);
  ControlRecord* record = core.CreateControlRecord();
  record->owner = control;
  control->SetRecord(record);
  control->OnCreate();
  return control;
}
