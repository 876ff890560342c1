// Rendering the suite's own instruments and effects in this process, without a host: a processor
// from the engine's registry, notes at exact frames, the output kept whole in memory.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "dsp/params.h"

namespace plenvor::starter {

inline constexpr double RATE = 48000.0;

struct Note {
  double at = 0.0;     // seconds
  double hold = 0.1;   // seconds until the note-off
  uint8_t key = 60;
  uint8_t velocity = 100;
};

struct Stereo {
  std::vector<float> left, right;
  std::vector<float> mono() const;  // (left + right) / 2
};

// Plays `notes` on the registry's processor `id` with `params` for `seconds`.
Stereo play(std::string_view id, const dsp::ParamMap& params, const std::vector<Note>& notes, double seconds);
// Runs `in` (on both channels) through the registry's effect `id` with `params`, for as long as
// `in` lasts plus `tail` seconds.
Stereo through(std::string_view id, const dsp::ParamMap& params, const std::vector<float>& in, double tail);

// The samples up to the last one above `floor` (absolute), with 10 ms more faded out.
std::vector<float> trimmed(std::vector<float> x, float floor);
// Largest absolute sample.
float peak(const std::vector<float>& x);

}  // namespace plenvor::starter
