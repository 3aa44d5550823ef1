// The button frame: a horizontal bar drawn from one picture description (a left end, a right
// end and one middle tile per button) that carries up to n button controls over its tiles. With
// flag bit 0 it fades in when the pointer enters its rectangle and out when it leaves, and its
// buttons are enabled only while it is shown. The game builds its operation bars with it.
//
// Buttons are kept by control id and looked up again on every use: a button deleted elsewhere
// leaves its slot at the next GetButton.
#pragma once

#include <vector>

#include "engine/controls/control.h"
#include "platform/base/types.h"

class BUTTONFRAME : public Control {
 public:
  // The description: three picture rectangles of six words {image id, source x, source y,
  // width, height, unused}: left end, right end, middle tile. The caller keeps it.
  static constexpr int kDescriptionWords = 18;
  enum DescriptionWord : int {
    kLeft = 0,
    kRight = 6,
    kTile = 12,
    kImage = 0,
    kSrcX = 1,
    kSrcY = 2,
    kWidth = 3,
    kHeight = 4
  };
  // Flags.
  static constexpr UINT kFadeWithPointer = 1;
  static constexpr UINT kEnableOnRefresh = 2;
  static constexpr UINT kPartLinkFlags = 0x1806F;
  static constexpr int kLayer = 4;

  struct ButtonSlot {
    int x = 0, y = 0;           // offsets from the frame centre
    int width = 0, height = 0;  // 0 keeps the button's own size
    UINT controlId = 0;
    ControlRecord* record = nullptr;
  };

  // n = count, the flags and the description; the frame entity ("某平面", hidden, z 1, layer 4)
  // bound to the frame's record; n empty slots; the parts when a description is given. 1, or 0
  // without a core, a record, or for a count below 0.
  int Setup(int count, const int* description, UINT flags);
  void AddFlags(UINT bits) { m_flags |= bits; }
  // Slot k of the frame's own record; 0 before Setup.
  int SetEventCommand(int k, int command, UINT target);

  // The parts from the description, then Layout.
  virtual void BuildFrame();
  // Places the ends and tiles around the frame centre, then the buttons.
  virtual void Layout(UINT flags);
  // Moves (and sizes) every button to its slot; the number placed.
  virtual int PlaceButtons();
  // Puts record into slot i; the record that was there.
  virtual ControlRecord* OnButton(int i, ControlRecord* record);
  // Takes the button out of slot i; that record.
  virtual ControlRecord* OffButton(int i);
  // Slot i's record, looked up again (a deleted button leaves its slot); null when empty.
  ControlRecord* GetButton(int i);
  // Rebuilds the frame for count buttons (-1 keeps n) with description (null keeps the current
  // one); buttons that no longer fit are dropped (deleted with mode 1). The new parts take the
  // frame's visibility. How many were dropped, -1 when nothing changes (the same count and
  // description) or the count is below -1.
  int SetCount(int count, const int* description, int mode);
  int GetWidth() const;
  int GetHeight() const;

  int OnEvent(ControlEvent* event) override;
  // Every button with a picture entity: no matte (black), enabled, and its leave command fired so
  // it shows its normal look (engine command 67).
  void ResetButtons();

  int GetCount() const { return m_count; }
  const ButtonSlot& Slot(int i) const { return m_slots[i]; }
  // Parts: 0 the left end, 1 the right end, then the tiles.
  UINT PartEntity(int i) const { return i >= 0 && i < static_cast<int>(m_parts.size()) ? m_parts[i] : 0; }
  int GetPartCount() const { return static_cast<int>(m_parts.size()); }
  UINT FrameEntity() const { return m_frameEntity; }
  int IsShown() const { return m_shown; }
  UINT GetFlags() const { return m_flags; }
  const int* GetDescription() const { return m_description; }

 private:
  Entity* Frame() const;
  // Slot i in range, else the message and false.
  bool InRange(int i, const char* message) const;
  void DestroyParts();
  void Fade(double step, double target);
  void EnableButtons(int flag);
  // The frame's rectangle contains (px, py), turned back by the frame's angle.
  bool Inside(int px, int py) const;

  UINT m_frameEntity = 0;
  int m_count = 0;
  std::vector<ButtonSlot> m_slots;
  std::vector<UINT> m_parts;  // entity ids
  int m_setUp = 0;
  UINT m_flags = 0;
  const int* m_description = nullptr;
  int m_leftWidth = 0;
  int m_shown = 0;
};
