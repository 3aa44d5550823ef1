// Processor features that the compilers' feature tests do not all name.
#pragma once

// Whether the processor reports bit `bit` of the extended features (CPUID leaf 7, sub-leaf 0,
// register ECX): 9 is VAES, 10 VPCLMULQDQ. Older compilers reject these names in
// __builtin_cpu_supports, so the bit is read directly. False on other processors.
bool CpuHasExtendedFeature(unsigned bit);

inline constexpr unsigned CPU_FEATURE_VAES = 9;
inline constexpr unsigned CPU_FEATURE_VPCLMULQDQ = 10;
