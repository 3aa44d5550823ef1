#include "client/screenshot.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "net/base/zfk_log.h"
#include "platform/base/path.h"
#include "platform/gdi/gdi.h"
#include "platform/window/framework.h"
#include "platform/window/window.h"

namespace {

// A 5-bit channel of a 16-bit screen as 8 bits: 0 stays 0, 31 becomes 255, i between them
// 8 x (i + 1).
constexpr std::array<BYTE, 32> kFiveBitLevels = [] {
  std::array<BYTE, 32> levels{};
  for (int i = 1; i < 31; ++i) levels[static_cast<std::size_t>(i)] = static_cast<BYTE>(8 * (i + 1));
  levels[31] = 255;
  return levels;
}();

// Rows are handed to libjpeg a strip at a time: the screen is read strip by strip, so no second
// copy of the whole screen is made.
constexpr int kStripRows = 16;

// Fills `rows` with pointers to the picture's rows `first` .. `first` + `count` - 1, counted from
// the top, and answers how many it gave (below 1: the rows could not be read).
using RowSource = std::function<int(int first, int count, JSAMPROW* rows)>;

// A row of a 16-bit device-independent picture (little-endian words of 5-5-5 bits, red highest) as
// red, green, blue bytes.
void ConvertRow16(const BYTE* src, int width, BYTE* dst) {
  for (int x = 0; x < width; ++x, dst += 3) {
    const unsigned word = src[x * 2] | static_cast<unsigned>(src[x * 2 + 1]) << 8;
    dst[0] = kFiveBitLevels[(word >> 10) & 31];
    dst[1] = kFiveBitLevels[(word >> 5) & 31];
    dst[2] = kFiveBitLevels[word & 31];
  }
}

// libjpeg's own error exit ends the process; this one comes back to the writer, which then
// cleans up and answers 0 (a full disk must not take the game down with it).
struct ReturningErrorManager {
  jpeg_error_mgr pub;  // first: libjpeg sees only this part
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ReturnToWriter(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ReturningErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->back, 1);
}

// libjpeg's warnings go to the log rather than to the terminal.
void LogLibraryMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  ZfkLogWrite("screenshot: libjpeg: %s", text);
}

// The library's calls, each of which may leave through ReturnToWriter: false then. Only plain
// data lives in these frames, so the jump skips no destructor.
bool CreateCompressor(jpeg_compress_struct* cinfo, ReturningErrorManager* err) {
  if (setjmp(err->back)) return false;
  jpeg_create_compress(cinfo);
  return true;
}

bool Compress(jpeg_compress_struct* cinfo, ReturningErrorManager* err, FILE* file, const RowSource& source,
              J_COLOR_SPACE layout, int components, int width, int height, int quality) {
  if (setjmp(err->back)) return false;
  jpeg_stdio_dest(cinfo, file);
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  cinfo->input_components = components;
  cinfo->in_color_space = layout;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  JSAMPROW strip[kStripRows];
  for (int y = 0; y < height;) {
    const int given = source(y, std::min(kStripRows, height - y), strip);
    if (given < 1) {
      std::snprintf(err->message, sizeof err->message, "row %d of %d could not be read", y, height);
      return false;
    }
    const JDIMENSION written = jpeg_write_scanlines(cinfo, strip, static_cast<JDIMENSION>(given));
    if (written != static_cast<JDIMENSION>(given)) {
      std::snprintf(err->message, sizeof err->message, "%u of %d rows taken at row %d", written, given, y);
      return false;
    }
    y += given;
  }
  jpeg_finish_compress(cinfo);
  return true;
}

// WriteJpegFile's work on rows from `source`, in the pixel layout given: red, green, blue bytes, or
// a 32-bit screen's own blue, green, red, unused words (libjpeg takes the same colours from
// either, so those rows need no conversion).
int WriteJpegRows(const char* fileName, const RowSource& source, J_COLOR_SPACE layout, int components,
                  int width, int height, int quality) {
  jpeg_compress_struct cinfo{};
  ReturningErrorManager err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = &ReturnToWriter;
  err.pub.output_message = &LogLibraryMessage;
  if (!CreateCompressor(&cinfo, &err)) {
    ZfkLogWrite("screenshot %s not written: %s", fileName, err.message);
    jpeg_destroy_compress(&cinfo);
    return 0;
  }
  const std::string path = platform::ResolvePath(fileName);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    // Kept as the program always did: the player is told that the file could not be opened.
    jpeg_destroy_compress(&cinfo);
    char text[600];
    std::snprintf(text, sizeof text, "JpegFile :\nCan't open %s\n", fileName);
    CWinApp* app = AfxGetApp();  // the application's box: over its main window, under its name
    MessageBox(GetMainWindow(), text, app ? app->m_pszAppName.c_str() : "", MB_OK);
    return 0;
  }
  // Only a file of our own making is removed after a failure, never a device such as /dev/full.
  struct stat info {};
  const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
  const bool compressed = Compress(&cinfo, &err, file, source, layout, components, width, height, quality);
  const bool closed = std::fclose(file) == 0;
  jpeg_destroy_compress(&cinfo);
  if (compressed && closed) return 1;
  ZfkLogWrite("screenshot %s not written: %s", fileName,
              compressed ? "the file could not be closed" : err.message);
  if (regular) std::remove(path.c_str());
  return 0;
}

}  // namespace

int WriteJpegFile(const char* fileName, const BYTE* image, int width, int height, int quality) {
  if (!image) return 0;
  if (!fileName || width < 1 || height < 1) {
    ZfkLogWrite("screenshot: no file for a picture of %d x %d", width, height);
    return 0;
  }
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  const RowSource rows = [&](int first, int count, JSAMPROW* out) {
    // The image's rows run bottom-up; a JPEG's run top-down.
    for (int i = 0; i < count; ++i)
      out[i] = const_cast<BYTE*>(image) + static_cast<std::size_t>(height - 1 - first - i) * rowBytes;
    return count;
  };
  return WriteJpegRows(fileName, rows, JCS_RGB, 3, width, height, quality);
}

namespace {

// The screen's copy `bitmap` (selected into `memory`) written to `fileName`: each strip of rows read
// with GetDIBits; a 16-bit strip turned into red, green, blue rows.
int WriteScreenRows(const char* fileName, HDC memory, HBITMAP bitmap, const BITMAP& bm, int quality) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bm.bmBitsPixel;
  info.bmiHeader.biCompression = BI_RGB;
  const std::size_t stride = (static_cast<std::size_t>(bm.bmWidth) * bm.bmBitsPixel + 31) / 32 * 4;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(bm.bmHeight));
  const bool deep = bm.bmBitsPixel == 32;
  const std::size_t rgbBytes = static_cast<std::size_t>(bm.bmWidth) * 3;
  std::vector<BYTE> dib(stride * kStripRows);
  std::vector<BYTE> rgb(deep ? 0 : rgbBytes * kStripRows);
  const int height = bm.bmHeight;
  const RowSource rows = [&](int first, int count, JSAMPROW* out) {
    // Counted from the bottom, the strip's lines start at height - first - count; the buffer holds
    // them bottom line first.
    const UINT start = static_cast<UINT>(height - first - count);
    const int read =
        GetDIBits(memory, bitmap, start, static_cast<UINT>(count), dib.data(), &info, DIB_RGB_COLORS);
    if (read != count) {
      ZfkLogWrite("screenshot %s: %d of %d rows of the screen read at row %d", fileName, read, count, first);
      return 0;
    }
    for (int i = 0; i < count; ++i) {
      BYTE* line = dib.data() + static_cast<std::size_t>(count - 1 - i) * stride;
      if (deep) {
        out[i] = line;
      } else {
        out[i] = rgb.data() + static_cast<std::size_t>(i) * rgbBytes;
        ConvertRow16(line, bm.bmWidth, out[i]);
      }
    }
    return count;
  };
  return WriteJpegRows(fileName, rows, deep ? JCS_EXT_BGRX : JCS_RGB, deep ? 4 : 3, bm.bmWidth, height,
                       quality);
}

}  // namespace

int CScreenShot(const char* fileName, int quality) {
  // 1. The screen's DC and its size (its depth is the copy's, read in step 3).
  HWND desktop = GetDesktopWindow();
  HDC screen = GetDC(desktop);
  if (!screen) {
    ZfkLogWrite("screenshot %s: the screen cannot be read", fileName ? fileName : "");
    return 0;
  }
  const int screenWidth = GetDeviceCaps(screen, HORZRES);
  const int screenHeight = GetDeviceCaps(screen, VERTRES);
  // 2. A copy of the whole screen in a bitmap of its kind.
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, screenWidth, screenHeight);
  if (!bitmap) {
    DeleteDC(memory);
    ReleaseDC(desktop, screen);
    ZfkLogWrite("screenshot %s: no bitmap for a screen of %d x %d", fileName ? fileName : "", screenWidth,
                screenHeight);
    return 0;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The screen is read here, straight into the copy.
  const bool read = BitBlt(memory, 0, 0, screenWidth, screenHeight, screen, 0, 0, SRCCOPY) != FALSE;
  // 3.-6. Its rows as a device-independent picture (bottom row first), read a strip at a time
  // while the file is written. Kept as the program always did: a screen of a depth other than 16
  // or 32 bits writes nothing and says nothing.
  BITMAP bm{};
  GetObject(bitmap, &bm);
  int written = 0;
  if (!read) {
    ZfkLogWrite("screenshot %s: the screen cannot be read", fileName ? fileName : "");
  } else if (bm.bmBitsPixel == 32 || bm.bmBitsPixel == 16) {
    if (fileName && bm.bmWidth > 0 && bm.bmHeight > 0)
      written = WriteScreenRows(fileName, memory, bitmap, bm, quality);
    else
      ZfkLogWrite("screenshot: no file for a screen of %d x %d", bm.bmWidth, bm.bmHeight);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  ReleaseDC(desktop, screen);
  return written;
}
