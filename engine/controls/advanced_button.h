// The caption button (高级按钮): a control that draws itself on a canvas entity of its own (a
// fill colour or a picture, a border, a caption) and changes its look with the pointer: 1.0 when
// hovered, 0.8 normal, 0.3 pressed or disabled. A click fires its command and then deletes its
// canvas (or the box the canvas sits in), which deletes the button too: it is a one-shot button.
//
// Delivering the click may delete the button: OnEvent touches no member after it fires.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/controls/control.h"
#include "engine/resources/image_record.h"
#include "platform/base/types.h"

// What codes 75 and 76 carry: a caller's buffer with its size. Get copies at most size bytes of
// the user block into data; set copies at most size bytes of data into the user block. Either
// way copied tells how many bytes moved.
struct ButtonUserBlockCopy {
  void* data = nullptr;
  UINT size = 0;
  UINT copied = 0;
};

class AdvancedButton : public Control {
 public:
  enum LookKind : int { LOOK_NONE = 0, LOOK_FILL = 2, LOOK_IMAGE = 3 };
  // State bits.
  static constexpr UINT kHovered = 1;
  static constexpr UINT kNormal = 2;
  static constexpr UINT kPressedOrDisabled = 4;
  static constexpr double kBlendHovered = 1.0;
  static constexpr double kBlendNormal = 0.8;
  static constexpr double kBlendDimmed = 0.3;
  // The caption keeps at most this many bytes, cut on a character boundary.
  static constexpr std::size_t kCaptionBytes = 255;
  // The size of the state copy of codes 72 and 73.
  static constexpr std::size_t kStateSize = 384;
  static constexpr int kLayer = 4;

  AdvancedButton();

  // Binds event slots 2, 3, 4, 5 and 8 to the button itself.
  void OnCreate() override;
  // Frees the user block.
  void Release() override;
  int OnEvent(ControlEvent* event) override;

  // Blend 0.8 and a redraw.
  virtual void InitLook();
  // Empty; for the game's own buttons.
  virtual void LookHook() {}

  // The caption canvas (named "高级按钮", fill 0xFF00FF, on layer 4), the look, and the record
  // bound to it with the default mode. 1, or 0 without a core or a record.
  int Create(UINT command, int x, int y, int width, int height, int visible);
  // The same with the command {command, arg, target}, shown or hidden as asked.
  int CreateShown(UINT target, UINT command, void* arg, int x, int y, int width, int height, int shown);

  void SetDrawColorKey(COLORREF color);
  void SetFontColor(COLORREF color, int refresh);
  void SetFillColor(COLORREF color, int refresh);
  void SetBorderColor(COLORREF color, int refresh);
  void SetImage(const ImageFrameRef& frame, double angle, double blend, int refresh);
  void SetCaption(int x, int y, const char* text, int refresh);
  // The caption laid out to fit the canvas (margins and size 0: automatic); may shorten it.
  void SetCaptionFit(const char* text, int marginX, int marginY, int refresh, int fontSize);
  void SetUserValue(int value) { m_userValue = value; }
  void SetDeleteParent(int flag) { m_deleteParent = flag ? 1 : 0; }
  void SetHotKey(UINT key) { m_hotKey = key; }
  void SetCommand(UINT command, void* arg, UINT target);
  void SetSounds(int enter, int press, int leave);
  // A copy of size bytes of data becomes the button's user block (the old one is freed).
  void SetUserBlock(const void* data, UINT size);
  void Refresh();

  Entity* CaptionEntity() const;
  int GetLookKind() const { return m_lookKind; }
  const char* GetCaption() const { return m_caption; }
  POINT GetCaptionOrigin() const { return {m_captionX, m_captionY}; }
  UINT GetStateBits() const { return m_state; }
  COLORREF GetMatte() const { return m_matte; }
  COLORREF GetFillColor() const { return m_fill; }
  COLORREF GetBorderColor() const { return m_border; }
  UINT GetHotKey() const { return m_hotKey; }
  int GetUserValue() const { return m_userValue; }
  int GetDeleteParent() const { return m_deleteParent; }
  const void* GetUserBlock() const { return m_userBlock; }
  UINT GetUserBlockSize() const { return m_userBlockSize; }

  // The 384-byte state copy: every data field in a fixed order, the rest zero. The canvas, the
  // record and the user block stay with their button (a copy would give them two owners).
  void SaveState(std::uint8_t* out) const;
  void LoadState(const std::uint8_t* in);

 protected:
  // The layer Create puts the canvas on.
  int m_layer = kLayer;
  // A click deletes the canvas (or its parent) after firing its command; buttons that stay on
  // screen (the game's bar buttons) clear it.
  bool m_deleteOnClick = true;

 private:
  // The caption keeps text cut to kCaptionBytes on a character boundary.
  void StoreCaption(const char* text);
  void SetLookBlend(double blend);
  void PlaySound(int id);
  void FreeUserBlock();
  // Fires the command, then (unless m_deleteOnClick is clear) deletes the canvas or its parent.
  // The button may be gone afterwards.
  void Click();

  UINT m_captionEntity = 0;
  int m_lookKind = LOOK_NONE;
  char m_caption[kCaptionBytes + 1] = {};
  int m_captionX = 0, m_captionY = 0;
  COLORREF m_matte = 0;
  COLORREF m_fill = 0xFF00FF;
  COLORREF m_border = 0xFF00FF;
  ImageFrameRef m_image;
  double m_imageBlend = 1.0;
  double m_imageAngle = 0.0;
  UINT m_state = kHovered | kNormal;
  UINT m_hotKey = 0;
  UINT m_command = 0;
  void* m_commandArg = nullptr;
  UINT m_commandTarget = 0;
  int m_enterSound = 0, m_pressSound = 0, m_leaveSound = 0;
  int m_userValue = 0;
  void* m_userBlock = nullptr;
  UINT m_userBlockSize = 0;
  int m_deleteParent = 0;
};
