/*
 * Keeps a bit mask over the places of a drawing order for each screen band. Insert and Erase shift
 * all masks together, so bit i means place i in each of them, while Update and SetBits touch one
 * place's bit in the masks that ForEachMaskOf picks. No boxes are stored, so Update must be given
 * the box passed last, or stale bits stay behind.
 */
#include "engine/scene/band_index.h"

namespace {

// The bits of a word below bit.
std::uint64_t Below(std::size_t bit) { return bit ? (~std::uint64_t{0} >> (64 - bit)) : 0; }

}  // namespace

void BandIndex::Reset(int width, int height) {
  // Rounds up: a width of 65 gives (65 + 63) / 64 = 2 bands, and 0 or less gives 1.
  m_columns = std::max((std::max(width, 0) + kBand - 1) / kBand, 1);
  m_rows = std::max((std::max(height, 0) + kBand - 1) / kBand, 1);
  m_size = 0;
  m_words = 1;
  m_masks.assign(MaskCount() * m_words, 0);
}

void BandIndex::Grow() {
  const std::size_t words = m_words + 1;
  std::vector<Word> masks(MaskCount() * words, 0);
  for (std::size_t m = 0; m < MaskCount(); ++m) std::copy_n(Mask(m), m_words, masks.data() + m * words);
  m_masks.swap(masks);
  m_words = words;
}

void BandIndex::Insert(std::size_t index, const RECT& box) {
  if (index > m_size) index = m_size;
  if (m_size + 1 > m_words * kWordBits) Grow();
  const std::size_t at = index / kWordBits, bit = index % kWordBits;
  for (std::size_t m = 0; m < MaskCount(); ++m) {
    Word* mask = Mask(m);
    // Runs from the top word down, because each word takes the top bit of the word below before
    // that one is shifted.
    for (std::size_t w = m_words - 1; w > at; --w)
      mask[w] = (mask[w] << 1) | (mask[w - 1] >> (kWordBits - 1));
    const Word low = mask[at] & Below(bit);
    // Opens a clear bit for the new place: 1101 at bit 2 becomes 11001.
    mask[at] = low | ((mask[at] & ~Below(bit)) << 1);
  }
  ++m_size;
  SetBits(index, box);
}

void BandIndex::Erase(std::size_t index) {
  if (index >= m_size) return;
  const std::size_t at = index / kWordBits, bit = index % kWordBits;
  for (std::size_t m = 0; m < MaskCount(); ++m) {
    Word* mask = Mask(m);
    const Word next = at + 1 < m_words ? mask[at + 1] << (kWordBits - 1) : 0;
    // Closes the gap: 1101 without bit 2 becomes 101, and the next word's lowest bit fills the
    // top.
    mask[at] = (mask[at] & Below(bit)) | ((mask[at] >> 1) & ~Below(bit)) | next;
    for (std::size_t w = at + 1; w < m_words; ++w)
      mask[w] = (mask[w] >> 1) | (w + 1 < m_words ? mask[w + 1] << (kWordBits - 1) : 0);
  }
  --m_size;
}

template <typename F>
void BandIndex::ForEachMaskOf(const RECT& box, F&& f) {
  // An empty box (a size of 0 or less) is a candidate everywhere: the area tests treat it by its
  // edges alone.
  if (box.left >= box.right || box.top >= box.bottom) {
    f(ApartMask());
    return;
  }
  for (int c = Column(box.left); c <= Column(box.right - 1); ++c) f(static_cast<std::size_t>(c));
  for (int r = Row(box.top); r <= Row(box.bottom - 1); ++r) f(static_cast<std::size_t>(m_columns + r));
}

void BandIndex::Update(std::size_t index, const RECT& from, const RECT& to) {
  if (index >= m_size) return;
  const std::size_t at = index / kWordBits;
  const Word bit = Word{1} << (index % kWordBits);
  // Clearing comes first, so a band that both boxes reach ends with the bit set.
  ForEachMaskOf(from, [&](std::size_t m) { Mask(m)[at] &= ~bit; });
  ForEachMaskOf(to, [&](std::size_t m) { Mask(m)[at] |= bit; });
}

void BandIndex::SetBits(std::size_t index, const RECT& box) {
  const std::size_t at = index / kWordBits;
  const Word bit = Word{1} << (index % kWordBits);
  ForEachMaskOf(box, [&](std::size_t m) { Mask(m)[at] |= bit; });
}
