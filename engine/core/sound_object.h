// Placeholder for the engine's sound object: the music poll the frame pump makes; sound and music follow
// later.
#pragma once

class SoundObject {
 public:
  void PollMusic() { ++m_polls; }
  int PollCount() const { return m_polls; }

 private:
  int m_polls = 0;
};
