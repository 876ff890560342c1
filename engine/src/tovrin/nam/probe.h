// Whether a built network's output can be bounded: a full-scale test signal played through it must
// come out finite and no louder than PROBE_LIMIT. A capture of real gear answers a full-scale input
// within a few times full scale, and a loud one is brought down by the rig's level correction (at
// most 36 dB) and held at the amp's +24 dBFS output ceiling. A network 100 dB over full scale is
// no recording of gear: its weights are damaged or absurd, and it comes near the float range.
#pragma once

#include "result/result.h"
#include "tovrin/nam/net.h"

namespace plenvor::tovrin::nam {

inline constexpr float PROBE_LIMIT = 1e5f;  // +100 dBFS
inline constexpr size_t PROBE_SAMPLES = 4096;

// Nothing when the network's answer to the test signal is bounded; otherwise the sentence for the
// user. Plays through `kind`, whose state it leaves changed (settle it afterwards). Any thread but
// the audio thread (allocates).
Status bounded_response(Kind& kind);

}  // namespace plenvor::tovrin::nam
