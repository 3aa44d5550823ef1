/*
 * Reads the feature bit through CPUID on x86 builds; a bit number past 31 is refused before the
 * shift.
 */
#include "net/base/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

bool CpuHasExtendedFeature(unsigned bit) {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (bit >= 32 || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return ((c >> bit) & 1u) != 0;
#else
  (void)bit;
  return false;
#endif
}
