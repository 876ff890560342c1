/*
 * Plays a repeatable noise signal through a network and judges the loudest output sample. The
 * network's state advances as it does so.
 */
#include "tovrin/nam/probe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plenvor::tovrin::nam {

Status bounded_response(Kind& kind) {
  // White noise spread evenly over -1..1: every frequency the network passes is excited.
  std::vector<float> io(PROBE_SAMPLES);
  uint32_t state = 0x9e3779b9u;
  for (float& v : io) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly: 0 gives -1, 2^23 gives 0.
    v = static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }
  // The raw run is needed, as Net::run would turn non-finite values into 0.
  raw_run(kind, io);
  float peak = 0.0f;
  for (const float v : io) {
    // Tested before the max, which would silently pass over a NaN.
    if (!std::isfinite(v))
      return Error{"this capture's network gives no usable sound: a test signal comes out as values that are "
                   "not finite (damaged or absurd weights)"};
    peak = std::max(peak, std::fabs(v));
  }
  if (peak <= PROBE_LIMIT) return {};
  char db[32];
  std::snprintf(db, sizeof db, "%+.0f", 20.0 * std::log10(static_cast<double>(peak)));
  return Error{"this capture's network gives no usable sound: a full-scale test signal comes out at " +
               std::string(db) + " dBFS, beyond +100 dBFS (damaged or absurd weights)"};
}

}  // namespace plenvor::tovrin::nam
