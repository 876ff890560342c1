// Whether a built network's output can be bounded: a full-scale test signal played through it must
// come out finite and no louder than PROBE_LIMIT. A capture of real gear answers a full-scale input
// within a few times full scale; the rig's level correction takes at most 36 dB off and the amp's
// output ceiling is +24 dBFS, so a network louder than +60 dBFS could never be brought under the
// ceiling: its weights are damaged or absurd.
#pragma once

#include "result/result.h"
#include "tovrin/nam/net.h"

namespace plenvor::tovrin::nam {

inline constexpr float PROBE_LIMIT = 1000.0f;  // +60 dBFS
inline constexpr size_t PROBE_SAMPLES = 4096;

// Nothing when the network's answer to the test signal is bounded; otherwise the sentence for the
// user. Plays through `kind`, whose state it leaves changed (settle it afterwards). Any thread but
// the audio thread (allocates).
Status bounded_response(Kind& kind);

}  // namespace plenvor::tovrin::nam
