// The calling thread's small random source, seeded once per thread from the operating system at
// its first use. Any thread but the audio thread (the first use allocates).
#pragma once

#include <random>

namespace plenvor::random {

std::mt19937& thread_source();

// A number in [0, 1) from the thread's source.
double unit(std::mt19937& source);

}  // namespace plenvor::random
