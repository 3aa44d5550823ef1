// Small free functions of the client that several windows use: the machine id sent with
// requests, the platform's install record, sound resources, wealth titles, colour texts, text
// measuring, DPI scaling and blank trimming. They keep no state but the two cached DPI factors.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/text_fields.h"  // TrimSpaces, ParseRgbColor
#include "platform/base/types.h"
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"

// The install record: "kbrt.ini" in the system folder, section "SYSTEM", keys "ExePath" (the
// hall program) and "UniqueID" (the machine id when no Ethernet adapter is found).
std::string GetInstallRecordPath();
// "ExePath" of the install record (empty when absent).
std::string GetPlatformExePath();

// The machine id (at most 31 characters and a NUL in out's 32 bytes): the Ethernet addresses in
// hex, else the install record's "UniqueID", else a new random id of 30 hex characters that is
// stored there for the next time.
void GetMachineUniqueId(char out[32]);
// Appends the hardware address of each Ethernet adapter (loopback skipped, physical ones first)
// to out's 128 bytes while it fits; the number appended, 0 when none, -1 when the adapter list
// cannot be read.
int CollectEthernetAddresses(unsigned char out[128]);
// The folder the adapters are listed from: the system's network-class folder, or a test's own
// (empty goes back to the system's).
void SetNetworkClassFolder(std::string folder);

// Plays the WAVE resource of that id (type "sound") at once, without waiting and without cutting
// a sound that plays (SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_NOSTOP); the same with the
// caller's flags (plus SND_NODEFAULT | SND_MEMORY). FALSE when there is no such resource.
BOOL PlaySoundResource(int id);
BOOL PlaySoundResourceEx(int id, UINT flags);

// The title of a player's wealth: "世界首富" from 26214400 down to "待业" at 0, "负债" below.
std::string GetWealthTitle(int amount);
// The text's extent with the font selected (the DC's own font is selected again after).
SIZE FitTextToWidth(HDC dc, HFONT font, const char* text);
std::string IntToString(int number);
// value x DPI / 96, truncated toward zero; the factors are taken from the display once.
int ScaleDpiX(int value);
int ScaleDpiY(int value);
// Forgets the cached factors (tests that change the display's DPI).
void ResetDpiFactors();
// MoveWindow with x and width scaled by the horizontal DPI factor, y and height by the vertical
// one (taken afresh on every call).
BOOL MoveWindowDpi(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
