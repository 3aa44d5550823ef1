// Image lists: each picture is kept as an icon (a 32-bit picture with alpha), so drawing blends
// it as DrawIcon does and extracting it is a copy.
#include "platform/controls/image_list.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

// What an HIMAGELIST points to. The list owns its icons and destroys them when they are replaced
// or removed or when it goes itself. ImageList_Create lets no cx or cy below 1 through, so
// dividing by them is allowed.
struct ImageListData {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  std::vector<HICON> images;
};

namespace {

std::mutex& ListsLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
// The handles in existence. Take ListsLock before touching the set.
std::unordered_set<HIMAGELIST>& Lists() {
  static auto* lists = new std::unordered_set<HIMAGELIST>;
  return *lists;
}
// Lists are used on the UI thread; the lock only guards the set of live handles.
bool Live(HIMAGELIST list) {
  // The handle is looked up by its value and not followed, so a destroyed one can be asked about.
  std::lock_guard<std::mutex> lock(ListsLock());
  return list && Lists().count(list) != 0;
}

// Live comes first, so the list is read only if it exists.
bool InRange(HIMAGELIST list, int index) {
  return Live(list) && index >= 0 && index < static_cast<int>(list->images.size());
}

// Adds cx-wide pieces of the bitmap; transparent(x, y) says which of its pixels stay clear.
template <class Transparent>
int AddPieces(HIMAGELIST list, HBITMAP image, Transparent transparent) {
  if (!Live(list) || !image) return -1;
  const platform::Surface& source = image->surface;
  // Whole pieces count: a bitmap 50 wide in a list of width 16 gives 3 pictures and its last 2
  // columns are dropped. One 10 wide gives none, and the call fails.
  const int pieces = source.Width() / list->cx;
  if (pieces < 1) return -1;
  const int first = static_cast<int>(list->images.size());
  for (int k = 0; k < pieces; ++k) {
    platform::Surface picture(list->cx, list->cy);  // all 0: transparent
    for (int y = 0; y < list->cy && y < source.Height(); ++y)
      for (int x = 0; x < list->cx; ++x) {
        // The column in the whole bitmap: pixel 3 of piece 2 at width 16 is column 35. The test
        // for transparency gets this position too, so a mask is laid out like its image.
        const int sx = k * list->cx + x;
        // Sets the alpha byte to full, so each copied pixel is opaque whatever that byte held in
        // the bitmap.
        if (!transparent(sx, y)) picture.SetPixel(x, y, 0xFF000000u | source.Pixel(sx, y));
      }
    list->images.push_back(platform::CreateIconFromSurface(picture));
  }
  return first;
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int /*grow*/) {
  if (cx < 1 || cy < 1 || cx > platform::Surface::kMaxSide || cy > platform::Surface::kMaxSide)
    return nullptr;
  auto* list = new ImageListData;
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  // Just room set aside. Limiting it keeps a negative or huge value from mattering; the list can
  // still grow beyond it.
  list->images.reserve(static_cast<size_t>(std::clamp(initial, 0, 256)));
  std::lock_guard<std::mutex> lock(ListsLock());
  Lists().insert(list);
  return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  {
    std::lock_guard<std::mutex> lock(ListsLock());
    // Erasing the handle is also the test for it, so a second destroy gives FALSE. Once it is out
    // of the set the other calls refuse it, and the icons can go without the lock.
    if (!list || Lists().erase(list) == 0) return FALSE;
  }
  for (HICON icon : list->images) DestroyIcon(icon);
  delete list;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  return Live(list) ? static_cast<int>(list->images.size()) : -1;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!Live(list)) return FALSE;
  if (cx) *cx = list->cx;
  if (cy) *cy = list->cy;
  return TRUE;
}

UINT ImageList_GetFlags(HIMAGELIST list) { return Live(list) ? list->flags : 0; }

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  // Live must come before the flags are read. AddPieces checks the list again and reports the
  // failure.
  const bool masked = Live(list) && (list->flags & ILC_MASK) && mask;
  return AddPieces(list, image, [&](int x, int y) {
    // The top byte is cut off, so white is recognised whatever the alpha.
    return masked && (mask->surface.Pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
  });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor) {
  // Without ILC_MASK the colour is ignored and the pictures are fully opaque.
  const bool masked = Live(list) && (list->flags & ILC_MASK);
  const std::uint32_t key = platform::ColorToPixel(maskColor) & 0xFFFFFFu;
  return AddPieces(list, image,
                   [&](int x, int y) { return masked && (image->surface.Pixel(x, y) & 0xFFFFFFu) == key; });
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  if (!Live(list) || (index != -1 && !InRange(list, index))) return -1;
  const platform::Surface* source = platform::GetIconSurface(icon);
  if (!source || source->Empty()) return -1;
  // Scaled to the list's size by the nearest pixel.
  platform::Surface picture(list->cx, list->cy);
  // Scaling maps each target pixel back to the source: from 32 wide to 16, x = 5 reads column 10;
  // from 16 to 32 it reads column 2. The product is formed in 64 bits so it cannot overflow. Alpha
  // is copied along.
  for (int y = 0; y < list->cy; ++y)
    for (int x = 0; x < list->cx; ++x)
      picture.SetPixel(
          x, y,
          source->Pixel(static_cast<int>(static_cast<long long>(x) * source->Width() / list->cx),
                        static_cast<int>(static_cast<long long>(y) * source->Height() / list->cy)));
  HICON copy = platform::CreateIconFromSurface(picture);
  if (!copy) return -1;
  if (index == -1) {
    list->images.push_back(copy);
    return static_cast<int>(list->images.size()) - 1;
  }
  // The old icon goes after the copy is made, so a failure leaves the list unchanged and the icon
  // passed in may be the very one replaced.
  DestroyIcon(list->images[static_cast<size_t>(index)]);
  list->images[static_cast<size_t>(index)] = copy;
  return index;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT /*flags*/) {
  return InRange(list, index) ? CopyIcon(list->images[static_cast<size_t>(index)]) : nullptr;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT /*style*/) {
  if (!dc || !InRange(list, index)) return FALSE;
  return DrawIcon(dc, x, y, list->images[static_cast<size_t>(index)]);
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  if (!Live(list)) return FALSE;
  if (index == -1) {
    for (HICON icon : list->images) DestroyIcon(icon);
    list->images.clear();
    return TRUE;
  }
  if (!InRange(list, index)) return FALSE;
  DestroyIcon(list->images[static_cast<size_t>(index)]);
  // Later pictures move down by one, so indices to them kept elsewhere must be adjusted.
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  // The list held so far is destroyed first, so a failed Create leaves the object empty.
  DeleteImageList();
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList != nullptr;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  // The result is not needed: a list already destroyed through its handle is refused there, and
  // the object still lets go of it.
  ImageList_Destroy(m_hImageList);
  m_hImageList = nullptr;
  return TRUE;
}

// Takes over ownership, so it refuses while another list is held, which would otherwise leak.
BOOL CImageList::Attach(HIMAGELIST list) {
  if (m_hImageList || !Live(list)) return FALSE;
  m_hImageList = list;
  return TRUE;
}

// The caller now has to destroy the list; the destructor finds nothing to do.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST list = m_hImageList;
  m_hImageList = nullptr;
  return list;
}

int CImageList::Add(CBitmap* image, CBitmap* mask) {
  // A null image makes the call return -1, while a null mask means every pixel is opaque.
  return ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr,
                       mask ? static_cast<HBITMAP>(*mask) : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF mask) {
  return ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(*image) : nullptr, mask);
}
