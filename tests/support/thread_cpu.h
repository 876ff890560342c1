// The calling thread's CPU time: a bound on how much work a call does, which a busy machine, unlike
// the wall clock, does not stretch.
#pragma once

#include <ctime>

namespace plenvor::test {

inline double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace plenvor::test
