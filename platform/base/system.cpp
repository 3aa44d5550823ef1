/*
 * Draws random identifiers from the kernel, answers a version query with the fixed defaults of its
 * struct, and reads one environment switch; the functions share no state.
 */
#include "platform/base/system.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

long UuidCreate(std::uint8_t out[16]) {
  if (!out) return RPC_S_UUID_NO_ADDRESS;
  std::size_t got = 0;
  while (got < 16) {
    // getrandom may deliver fewer bytes than asked, so the loop goes on from got until all 16 are
    // there.
    const ssize_t n = getrandom(out + got, 16 - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return RPC_S_UUID_NO_ADDRESS;
    got += static_cast<std::size_t>(n);
  }
  // Mark it as a random (version 4, variant 1) identifier, as system identifiers are.
  out[6] = static_cast<std::uint8_t>((out[6] & 0x0F) | 0x40);
  out[8] = static_cast<std::uint8_t>((out[8] & 0x3F) | 0x80);
  return RPC_S_OK;
}

namespace platform {

OsVersionInfo QueryOsVersion() { return OsVersionInfo{}; }

bool VerboseRun() {
  const char* set = std::getenv("QUBO_VERBOSE");
  return set && *set && std::strcmp(set, "0") != 0;
}

}  // namespace platform
