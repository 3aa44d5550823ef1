// QUBO_VERBOSE as one case of a test sets it: the value given, or unset for null; unset again when
// the case's scope ends, so that the next test runs as a player's run does.
#pragma once

#include <cstdlib>

namespace testsupport {

class ScopedVerbose {
 public:
  explicit ScopedVerbose(const char* value) {
    if (value)
      setenv("QUBO_VERBOSE", value, 1);
    else
      unsetenv("QUBO_VERBOSE");
  }
  ~ScopedVerbose() { unsetenv("QUBO_VERBOSE"); }
  ScopedVerbose(const ScopedVerbose&) = delete;
  ScopedVerbose& operator=(const ScopedVerbose&) = delete;
};

}  // namespace testsupport
