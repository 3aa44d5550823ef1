// Facts about the machine that the client asks the system for: random identifiers and the
// operating-system version.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr long RPC_S_OK = 0;
inline constexpr long RPC_S_UUID_NO_ADDRESS = 1739;

// Fills 16 bytes with a new random identifier; RPC_S_OK, or RPC_S_UUID_NO_ADDRESS when no
// random source answered.
long UuidCreate(std::uint8_t out[16]);

namespace platform {

// What a version query of the system answers. On this system the answer is fixed: a current
// desktop system of the NT family (10.0, workstation).
struct OsVersionInfo {
  int platformId = 2;  // 0 Win32s, 1 the 9x family, 2 NT
  int major = 10;
  int minor = 0;
  bool hasProductType = true;            // extended answer with a product type
  int productType = 1;                   // 1 workstation, 2 domain controller, 3 server
  const char* registryProductType = "";  // "WINNT", "LANMANNT" or "SERVERNT" when no product type
};

OsVersionInfo QueryOsVersion();

// True when the run was asked for the details a player rarely needs on the terminal (the
// environment variable QUBO_VERBOSE set, and not to "0"): the sound system's own complaints and
// X errors that the program survives.
bool VerboseRun();

}  // namespace platform
