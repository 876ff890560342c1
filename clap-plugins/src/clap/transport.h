// The block's musical time, read from the host's transport record.
#pragma once

#include <cstdint>

#include "clap_abi/events.h"

namespace plenvor::clap {

struct BlockTime {
  double bpm = 120.0;
  uint32_t meter[2] = {4, 4};
  bool playing = false;
  uint64_t position = 0;  // sample position of the block's first frame
  double beat = 0.0;      // song position of the block's first frame in beats (quarter notes)
};

// 120 BPM and 4/4 where the host gives none; without a timeline the running position is kept.
// Updates the running position when the transport carries one. The beat position is the host's
// when it gives one (it follows the host's tempo changes), else the sample position at the
// block's tempo.
BlockTime read_transport(const clap_event_transport* t, float sample_rate, uint64_t& running_position);

}  // namespace plenvor::clap
