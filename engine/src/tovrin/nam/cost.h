// What a built capture network costs to play, and the share of a processor core the amp gives a
// capture at most. The estimate is a straight line in the multiply-adds of one sample (the sizes of
// the network's matrices), fitted per kind to what the networks measure on this class of machine
// (bench_nam: WaveNets in runs of 64, LSTMs ticked sample by sample), times the capture's rate.
#pragma once

#include <cstdint>

#include "result/result.h"
#include "tovrin/nam/net.h"

namespace plenvor::tovrin::nam {

// The largest share of one core a capture may take (one side; the amp plays the second side only
// for a stereo input that differs).
inline constexpr double MAX_CORE_SHARE = 0.20;

// Multiply-adds of one sample: every product the network makes.
uint64_t macs_per_sample(const Kind& kind);

// Estimated seconds of one core per second of audio at `rate` (0.05 is 5 % of a core).
double core_share(const Kind& kind, double rate);

// Nothing when the network may be played at `rate`; otherwise the sentence naming its cost.
Status within_budget(const Kind& kind, double rate);

}  // namespace plenvor::tovrin::nam
