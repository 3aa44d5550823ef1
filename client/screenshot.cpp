#include "client/screenshot.h"

#include <sys/stat.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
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

// The rows of a device-independent picture (bottom row first, rows padded to 4 bytes) as
// unpadded red, green, blue rows in the same order.
void ConvertRows(const std::vector<BYTE>& dib, std::size_t stride, int bitsPerPixel, int width, int height,
                 std::vector<BYTE>* rgb) {
  for (int y = 0; y < height; ++y) {
    const BYTE* src = dib.data() + static_cast<std::size_t>(y) * stride;
    BYTE* dst = rgb->data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, dst += 3) {
      if (bitsPerPixel == 32) {  // blue, green, red, unused
        dst[0] = src[x * 4 + 2];
        dst[1] = src[x * 4 + 1];
        dst[2] = src[x * 4];
      } else {  // 16: a little-endian word of 5-5-5 bits, red highest
        const unsigned word = src[x * 2] | static_cast<unsigned>(src[x * 2 + 1]) << 8;
        dst[0] = kFiveBitLevels[(word >> 10) & 31];
        dst[1] = kFiveBitLevels[(word >> 5) & 31];
        dst[2] = kFiveBitLevels[word & 31];
      }
    }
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

bool Compress(jpeg_compress_struct* cinfo, ReturningErrorManager* err, FILE* file, const BYTE* image,
              int width, int height, int quality) {
  if (setjmp(err->back)) return false;
  jpeg_stdio_dest(cinfo, file);
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  JSAMPARRAY rows =
      (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                  static_cast<JDIMENSION>(rowBytes), static_cast<JDIMENSION>(height));
  // The image's rows run bottom-up; a JPEG's run top-down.
  for (int y = 0; y < height; ++y) std::memcpy(rows[height - 1 - y], image + y * rowBytes, rowBytes);
  const JDIMENSION written = jpeg_write_scanlines(cinfo, rows, static_cast<JDIMENSION>(height));
  if (written != static_cast<JDIMENSION>(height)) {
    std::snprintf(err->message, sizeof err->message, "%u of %d rows taken", written, height);
    return false;
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

int WriteJpegFile(const char* fileName, const BYTE* image, int width, int height, int quality) {
  if (!image) return 0;
  if (!fileName || width < 1 || height < 1) {
    ZfkLogWrite("screenshot: no file for a picture of %d x %d", width, height);
    return 0;
  }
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
  const bool compressed = Compress(&cinfo, &err, file, image, width, height, quality);
  const bool closed = std::fclose(file) == 0;
  jpeg_destroy_compress(&cinfo);
  if (compressed && closed) return 1;
  ZfkLogWrite("screenshot %s not written: %s", fileName,
              compressed ? "the file could not be closed" : err.message);
  if (regular) std::remove(path.c_str());
  return 0;
}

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
  BitBlt(memory, 0, 0, screenWidth, screenHeight, screen, 0, 0, SRCCOPY);
  // 3. Its rows as a device-independent picture, bottom row first.
  BITMAP bm{};
  GetObject(bitmap, &bm);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bm.bmBitsPixel;
  info.bmiHeader.biCompression = BI_RGB;
  const std::size_t stride = (static_cast<std::size_t>(bm.bmWidth) * bm.bmBitsPixel + 31) / 32 * 4;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(bm.bmHeight));
  std::vector<BYTE> dib(stride * static_cast<std::size_t>(bm.bmHeight));
  const int rows =
      GetDIBits(memory, bitmap, 0, static_cast<UINT>(bm.bmHeight), dib.data(), &info, DIB_RGB_COLORS);
  // 4. The DCs and the bitmap go.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  ReleaseDC(desktop, screen);
  // 5. Red, green, blue rows. Kept as the program always did: a screen of another depth writes
  // nothing and says nothing.
  if (bm.bmBitsPixel != 32 && bm.bmBitsPixel != 16) return 0;
  if (rows != bm.bmHeight) {
    ZfkLogWrite("screenshot %s: %d of %d rows of the screen read", fileName ? fileName : "", rows,
                bm.bmHeight);
    return 0;
  }
  std::vector<BYTE> rgb(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight * 3);
  ConvertRows(dib, stride, bm.bmBitsPixel, bm.bmWidth, bm.bmHeight, &rgb);
  // 6.
  return WriteJpegFile(fileName, rgb.data(), bm.bmWidth, bm.bmHeight, quality);
}
