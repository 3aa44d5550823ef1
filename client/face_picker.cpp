#include "client/face_picker.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "client/chat_view.h"
#include "platform/base/path.h"
#include "platform/base/profile.h"

namespace {

// The names in the folder that end in ".bmp" (in any case).
bool IsBitmapName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == ".bmp";
}

// The number a face file's name begins with, read as atoi reads it (blanks, a sign, digits); 0
// when there is none or it is past the int range, which atoi would wrap into another face's.
int FaceNumber(const std::string& name) {
  errno = 0;
  char* end = nullptr;
  const long number = std::strtol(name.c_str(), &end, 10);
  if (end == name.c_str() || errno == ERANGE || number > INT_MAX || number < 0) return 0;
  return static_cast<int>(number);
}

}  // namespace

IMPLEMENT_DYNAMIC(CFacePicker, CWnd)

CFacePicker::CFacePicker() = default;
CFacePicker::~CFacePicker() = default;

BOOL CFacePicker::Create(CWnd* parent) {
  return CreateEx(0, nullptr, "", kStyle, CRect(0, 0, 0, 0), parent, 0);
}

CSize CFacePicker::GetGridSize() const {
  return CSize(kColumns * kCellSize, kCellSize * ((m_faceCount + kColumns - 1) / kColumns));
}

CSkinButton* CFacePicker::GetFaceButton(int i) {
  return i >= 0 && i < m_faceCount ? &m_faceButtons[i] : nullptr;
}

int CFacePicker::OnCreate(CREATESTRUCT* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  m_imageList.Create(kFaceSize, kFaceSize, ILC_COLOR24 | ILC_MASK, 50, 1);
  LoadFaces();
  return 0;
}

void CFacePicker::LoadFaces() {
  // The faces in ascending number, whatever order the folder lists them in; a name that does not
  // begin with a positive number is no face.
  struct Candidate {
    int number;
    std::string name;
  };
  std::vector<Candidate> candidates;
  for (const std::string& name : platform::ListDirectory(m_faceFolder)) {
    if (!IsBitmapName(name)) continue;
    const int number = FaceNumber(name);
    if (number > 0) candidates.push_back({number, name});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.number < b.number; });
  for (const Candidate& c : candidates) {
    // There are 256 buttons: the faces past them are not loaded at all.
    if (m_faceCount >= kMaxFaces) break;
    const std::string path = m_faceFolder + c.name;
    if (platform::IsReadOnlyFile(path)) continue;
    auto bitmap = static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bitmap) continue;
    AddFace(c.number, m_faceCount, bitmap);
    ++m_faceCount;
  }
}

void CFacePicker::AddFace(int number, int index, HBITMAP bitmap) {
  char key[16];
  std::snprintf(key, sizeof key, "%d", number);
  char remark[255] = {};
  GetPrivateProfileStringA("Remark", key, "", remark, sizeof remark, (m_faceFolder + "face.ini").c_str());
  CBitmap picture;
  picture.Attach(bitmap);
  const int image = m_imageList.Add(&picture, RGB(255, 255, 255));  // white is the faces' background
  picture.DeleteObject();
  CSkinButton& button = m_faceButtons[index];
  const CRect cell(CPoint(index % kColumns * kCellSize, index / kColumns * kCellSize),
                   CSize(kCellSize, kCellSize));
  // The button's id is the face's number. Ids above 256 reach no handler (OnCommand routes 1-256
  // only): such a face shows but sends nothing, as the grid always behaved.
  if (!button.Create("", WS_CHILD | WS_VISIBLE, cell, this, static_cast<UINT>(number))) return;
  button.SetIcons(m_imageList.ExtractIcon(image), nullptr);
  button.SetTooltipText(remark, TRUE);
  button.SetColor(CSkinButton::BTNST_COLOR_BK_IN, RGB(255, 255, 255), FALSE);
  button.SetColor(CSkinButton::BTNST_COLOR_BK_OUT, RGB(255, 255, 255), FALSE);
  // White darkened by 255 is black: the face under the pointer sits on a black cell, as it
  // always has.
  button.OffsetColor(CSkinButton::BTNST_COLOR_BK_IN, -255, FALSE);
}

BOOL CFacePicker::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && id >= 1 && id <= kMaxFaces) {
    ShowWindow(SW_HIDE);
    if (m_owner && m_owner->m_hWnd) m_owner->SendMessage(UM_CHAT_FACE, static_cast<WPARAM>(id));
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

void CFacePicker::OnKillFocus(CWnd* next) {
  CWnd::OnKillFocus(next);
  // The keyboard going to one of the faces keeps the grid; anywhere else (the pointer is off the
  // grid) hides it.
  POINT p{};
  RECT r;
  GetWindowRect(&r);
  if (!::GetCursorPos(&p) || !::PtInRect(&r, p)) ShowWindow(SW_HIDE);
}

BOOL CFacePicker::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  dc->FillSolidRect(&r, RGB(255, 255, 255));
  return TRUE;
}
