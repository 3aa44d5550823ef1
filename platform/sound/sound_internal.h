// What the parts of platform/sound tell each other: ShutdownAudio frees what each part holds.
#pragma once

namespace platform::sound_internal {

void CloseSystemPlayer();
void CloseAllMusic();
void CloseEffects();

}  // namespace platform::sound_internal
