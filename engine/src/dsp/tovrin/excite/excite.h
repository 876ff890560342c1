// The built-in performance a rig's output level is calibrated with (a plucked-string guitar or
// bass phrase through a pickup filter, at -24 dB active level), and the active level measure:
// the mean power of a signal's louder 1024-sample blocks. Nothing here runs on the audio thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tovrin/instrument.h"

namespace plenvor::tovrin::excite {

// One played entry of the performance.
struct Segment {
  size_t start = 0;
  size_t length = 0;
  float freq = 0.0f;  // Hz of the entry's first note
};

struct Excitation {
  std::vector<float> samples;
  std::vector<Segment> segments;
  std::string label = "built-in";
  bool user = false;
};

inline constexpr float TARGET_DB = -24.0f;
inline constexpr size_t BLOCK = 1024;

// The guitar or bass performance at `rate`; with a range (low, high Hz) only the entries whose
// first note lies in 0.6 low .. 1.7 high play, unless fewer than 8 would.
Excitation built_in(Instrument instrument, std::optional<std::pair<float, float>> range, float rate);
// The pickup's low-pass and 25 Hz high-pass over the samples in place.
void pickup(std::span<float> samples, Instrument instrument, float rate);
// dB: -120 for no samples, -200 for silence.
float active_rms_db(std::span<const float> samples);
// Scales the samples to `target_db` active level and answers the gain applied.
float normalize(std::span<float> samples, float target_db);

}  // namespace plenvor::tovrin::excite
