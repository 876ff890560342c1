/*
 * Holds one generator per thread, so draws need no lock, and scales a 32-bit draw to a fraction.
 */
#include "random/thread_source.h"

namespace plenvor::random {

std::mt19937& thread_source() {
  thread_local std::mt19937 source{std::random_device{}()};
  return source;
}

// The largest draw, 2^32 - 1, still gives a result below 1, since a double holds it exactly.
double unit(std::mt19937& source) { return static_cast<double>(source()) * 0x1p-32; }

}  // namespace plenvor::random
