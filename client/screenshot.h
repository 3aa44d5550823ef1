// The screenshot writer: a picture of the whole screen saved as a JPEG file (the table's
// screenshot control, through the game host).
#pragma once

#include "platform/base/types.h"

// Copies the whole screen (the desktop window's DC) into a device-independent picture and writes
// it to `fileName` as WriteJpegFile writes red, green, blue rows, at `quality` (a 16-bit screen's
// rows are turned into such rows; a 32-bit screen's are taken as they are, to the same file).
// Answers 1 when the file was written, else 0: a screen of a depth other than 16 or 32 bits
// (nothing written, nothing said), a screen that cannot be read (a log line), or WriteJpegFile's 0.
int CScreenShot(const char* fileName, int quality);

// Writes `image` (width x height pixels of red, green and blue bytes, bottom row first, rows not
// padded) to `fileName` as a baseline JFIF JPEG of `quality` (0-100). Answers 1 when the file
// was written. 0 for a null image; for a file that cannot be opened, after the box
// "JpegFile :\nCan't open <fileName>\n"; and for a size below 1 or an error of libjpeg while it
// compresses or writes (a full disk, say), with a log line, the partial file removed.
int WriteJpegFile(const char* fileName, const BYTE* image, int width, int height, int quality);
