// Small helpers of the engine: paths under the program folder, whole-file reads, string helpers,
// array growth and the geometry of turned rectangles and crossing segments.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

// The program folder with its trailing separator.
std::string GetProgramDir();
// The program folder followed by name.
std::string GetProgramPath(std::string_view name);
// A new buffer of size + 1 bytes: the file and a terminating 0. Null for an empty path, and for
// a file that cannot be read (which is written to the day log).
std::unique_ptr<char[]> ReadWholeFile(std::string_view path, std::size_t* outSize);
// 1 when a file or folder of that name exists in the program folder.
int ProgramFileExists(std::string_view name);
// The extension with its dot, or "".
std::string GetFileExtension(std::string_view path);
// The file name without folder and extension.
std::string GetFileTitle(std::string_view path);

// In place, A-Z become a-z. UTF-8 text is lowered byte by byte (its multi-byte characters hold no
// ASCII bytes); other text is taken as GBK, where the byte after a lead byte (0x80 or above) is
// a trail byte that may look like a letter and is passed over unchanged. Stops at the NUL.
void ToLowerAscii(char* text);
// The part between the first and the last double quote; the text itself when it has fewer
// than two.
std::string StripQuotes(std::string_view text);
// Appends the parts between commas to out and returns the size of out. An empty text adds
// nothing; an empty part between two commas is added; an empty part after the last comma is not.
int SplitComma(std::string_view text, std::vector<std::string>& out);
int AtoI(const char* text);

// A zeroed new array of (count + extra) elements, or of twice count when extra is 0, holding the
// old elements; the old array is freed and count becomes the new number of elements. On failure
// (no memory, or a size beyond reach) the old array and count stay as they were and null comes
// back. Arrays are made with malloc.
void* GrowArray(void* old, std::size_t elementSize, int* count, int extra);
// The same with another allocator: allocate answers a zeroed block of the given size (or null),
// release frees one.
void* GrowArrayWith(void* old, std::size_t elementSize, int* count, int extra, void* (*allocate)(std::size_t),
                    void (*release)(void*));

// Turns (x, y) about (cx, cy) by angle degrees (pi taken as 3.14159); y counts downward on the
// screen, so without inverse a positive angle turns clockwise as seen. Results round half away
// from zero.
POINT RotatePoint(int x, int y, int cx, int cy, double angle, bool inverse);
void RotatePointF(double x, double y, double cx, double cy, double angle, bool inverse, double* outX,
                  double* outY);

struct PointF {
  double x = 0;
  double y = 0;
};
// 1 when the segments P1P2 and P3P4 cross (with the point in *out when given), 2 when an end of
// one lies on the other, 0 otherwise; epsilon 1e-7.
int SegmentsCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                  PointF* out);
