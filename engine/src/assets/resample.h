// Decoded channels from one sample rate to another, through the windowed-sinc converter, with the
// converter's delay trimmed off so that input frame n lands at about output frame n * to / from.
// Runs on loader and worker threads, never on the audio thread.
#pragma once

#include <vector>

#include "result/result.h"

namespace plenvor::assets {

using Channels = std::vector<std::vector<float>>;

// The channels at rate `to`: round(to * frames / from) frames each. Rates within half a hertz of
// each other give the channels back unchanged. A rate that is not a positive number, or a ratio
// the converter does not take (beyond 256 either way), is refused with a message.
Result<Channels> resample(Channels channels, double from, double to);

}  // namespace plenvor::assets
