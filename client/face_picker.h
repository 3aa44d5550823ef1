// The chat pane's face picker: a pop-up grid of the face pictures of a folder ("<n>.bmp", 20 x 20
// on white), ten to a row in 24 x 24 cells, each a flat button with its name from the folder's
// face.ini as tooltip. A click hides the grid and tells the owner UM_CHAT_FACE with the face's
// number; so does losing the keyboard while the pointer is off the grid (without a face).
#pragma once

#include <string>

#include "platform/controls/image_list.h"
#include "widgets/skin_button.h"

class CFacePicker : public CWnd {
  DECLARE_DYNAMIC(CFacePicker)
 public:
  static constexpr int kMaxFaces = 256;  // buttons there are; faces past them are not loaded
  static constexpr int kFaceSize = 20;
  static constexpr int kCellSize = 24;
  static constexpr int kColumns = 10;
  // Pop-up and child bits together: a pop-up owned by the pane (placed in screen coordinates, so
  // the 240-pixel grid is not clipped to a narrower pane).
  static constexpr DWORD kStyle = 0xC0880000;

  CFacePicker();
  ~CFacePicker() override;

  // The pane that receives the picked face.
  void SetOwner(CWnd* owner) { m_owner = owner; }
  CWnd* GetOwnerPane() const { return m_owner; }
  // The folder of the faces and their face.ini, ending with the path separator.
  void SetFaceFolder(const std::string& folder) { m_faceFolder = folder; }
  const std::string& GetFaceFolder() const { return m_faceFolder; }

  using CWnd::Create;
  // Makes the hidden window with `parent` as its owner; its creation loads the faces.
  BOOL Create(CWnd* parent);
  int GetFaceCount() const { return m_faceCount; }
  // 240 x 24 per started row of ten.
  CSize GetGridSize() const;
  // Button i (the i-th face loaded); null outside the faces loaded.
  CSkinButton* GetFaceButton(int i);
  HIMAGELIST GetImageList() const { return m_imageList.GetSafeHandle(); }

 protected:
  int OnCreate(CREATESTRUCT* cs) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnKillFocus(CWnd* next) override;
  BOOL OnEraseBkgnd(CDC* dc) override;

 private:
  void LoadFaces();
  // Face `number` from the bitmap (handed over) as button `index`.
  void AddFace(int number, int index, HBITMAP bitmap);

  CWnd* m_owner = nullptr;
  std::string m_faceFolder;
  CImageList m_imageList;
  int m_faceCount = 0;
  CSkinButton m_faceButtons[kMaxFaces];
};
