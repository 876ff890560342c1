// What the sanitizer builds (`make asan`, `make tsan`) do to bounds on time and memory. Their code
// is instrumented (the asan preset is also unoptimised) and runs several times slower, and their run
// time holds memory of its own: shadow memory, red zones around each block and freed blocks kept in
// quarantine (up to 256 MB). A bound that describes the plain build is checked there as it stands and
// scaled by these factors under a sanitizer, so that a fault that costs orders of magnitude more
// (a quadratic loop, an allocation of what a header claims) still fails it.
#pragma once

namespace plenvor::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SANITIZED = true;
inline constexpr double SANITIZER_TIME_FACTOR = 10.0;
inline constexpr long SANITIZER_MEMORY_FACTOR = 2;
#else
inline constexpr bool SANITIZED = false;
inline constexpr double SANITIZER_TIME_FACTOR = 1.0;
inline constexpr long SANITIZER_MEMORY_FACTOR = 1;
#endif

}  // namespace plenvor::test
