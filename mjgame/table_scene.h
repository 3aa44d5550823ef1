// Pieces of the table's scene that the UI construction builds: the seat marks and their
// descriptors, and the packing of a seat's mark list.
#pragma once

#include <cstdint>

// Mark descriptors: 50 of 10 words (0 unused): 0 in use, 1 label, 2-7 the frame reference of the
// mark picture {image id, x, y, width, height, 0}.
inline constexpr int MARK_DESCRIPTORS = 50;
inline constexpr int MARK_BANKER = 1;

// Packs the values above threshold to the front of values[0..count) in their order; the places
// after them become 0.
void CompactAbove(std::int32_t* values, int count, std::int32_t threshold);
