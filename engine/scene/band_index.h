// A coarse index of a layer's drawing order over the screen, so a frame with a small change finds
// the few items whose boxes may meet it without reading every box. The screen is cut into bands
// of kBand columns and bands of kBand rows (the first and last reaching on without end); each
// band keeps a bit for each place in the order whose box reaches into it. Empty boxes are kept
// apart and are candidates for every area. The bits follow the order: a place taken or freed
// shifts the places after it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/types.h"

class BandIndex {
 public:
  static constexpr int kBand = 64;

  // Forgets every place; the bands cover width x height (at least one band each way).
  void Reset(int width, int height);
  // A place at index in the order for box, the places from index on moving up by one.
  void Insert(std::size_t index, const RECT& box);
  // Frees the place at index, the places after it moving down by one.
  void Erase(std::size_t index);
  // The place at index moves from box from (the box it was given last) to box to: only the
  // bands of the two are touched.
  void Update(std::size_t index, const RECT& from, const RECT& to);
  // Calls visit(index) in ascending order for every place whose box may meet area: all whose box
  // meets it are among them. area must not be empty.
  template <typename Visit>
  void ForEachCandidate(const RECT& area, Visit&& visit) const;
  std::size_t Size() const { return m_size; }

 private:
  using Word = std::uint64_t;
  static constexpr std::size_t kWordBits = 64;

  Word* Mask(std::size_t m) { return m_masks.data() + m * m_words; }
  const Word* Mask(std::size_t m) const { return m_masks.data() + m * m_words; }
  std::size_t MaskCount() const { return static_cast<std::size_t>(m_columns + m_rows) + 1; }
  std::size_t ApartMask() const { return static_cast<std::size_t>(m_columns + m_rows); }
  void SetBits(std::size_t index, const RECT& box);
  // Calls f(m) for each mask that holds a box's bit.
  template <typename F>
  void ForEachMaskOf(const RECT& box, F&& f);
  // The band of a column or row; those before the first band or past the last count as in it
  // (a clamp keeps the order of places, so a box and an area that meet share a band).
  int Column(LONG x) const { return x < 0 ? 0 : static_cast<int>(std::min<LONG>(x / kBand, m_columns - 1)); }
  int Row(LONG y) const { return y < 0 ? 0 : static_cast<int>(std::min<LONG>(y / kBand, m_rows - 1)); }
  void Grow();

  int m_columns = 1, m_rows = 1;
  std::size_t m_size = 0;   // places in the order
  std::size_t m_words = 1;  // words in each mask
  // The column bands' masks, then the row bands', then the mask of the boxes kept apart.
  std::vector<Word> m_masks = std::vector<Word>(3, 0);
};

template <typename Visit>
void BandIndex::ForEachCandidate(const RECT& area, Visit&& visit) const {
  const Word* apart = Mask(ApartMask());
  const int c0 = Column(area.left), c1 = Column(area.right - 1);
  const int r0 = Row(area.top), r1 = Row(area.bottom - 1);
  for (std::size_t w = 0; w < m_words; ++w) {
    Word columns = 0, rows = 0;
    for (int c = c0; c <= c1; ++c) columns |= Mask(static_cast<std::size_t>(c))[w];
    for (int r = r0; r <= r1; ++r) rows |= Mask(static_cast<std::size_t>(m_columns + r))[w];
    for (Word bits = (columns & rows) | apart[w]; bits; bits &= bits - 1)
      visit(w * kWordBits + static_cast<std::size_t>(__builtin_ctzll(bits)));
  }
}
