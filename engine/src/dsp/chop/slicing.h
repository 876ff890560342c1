// Cutting a mono recording into at most 48 playable slices: by sung notes, by transients or by a
// tempo grid, then dropping short and quiet pieces, keeping the loudest, snapping each start to a
// rising zero crossing and giving each slice its median pitch. Offline analysis: command and
// worker threads only (allocates).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/pitch_track.h"
#include "analysis/sung_notes.h"
#include "dsp/chop/state.h"

namespace plenvor::dsp::chop {

inline constexpr size_t MAX_SLICES = 48;

enum class How : uint8_t { NOTES = 0, TRANSIENTS = 1, GRID = 2 };

struct Method {
  How how = How::NOTES;
  double beats = 0.5;  // grid step in beats
  double bpm = 120.0;  // grid tempo
};

// A stretch of samples [first, second).
using Range = std::pair<size_t, size_t>;

// The slices of `samples` at `sr`, at most clamp(max_count, 1, 48); empty when nothing is worth
// cutting (or the rate is not one a recording can have).
std::vector<Slice> slice_audio(std::span<const float> samples, Method method, size_t max_count, float sr);

// The ranges each method yields before the clean-up, in ascending order.
std::vector<Range> note_ranges(std::span<const float> samples, std::span<const analysis::SungNote> notes, float sr);
std::vector<Range> transient_ranges(std::span<const float> samples, float peak, float sr);
std::vector<Range> grid_ranges(size_t n, double beats, double bpm, float sr);

// The index of the rising zero crossing (sample i-1 <= 0 < sample i) nearest to `pos` within
// `radius`, the earlier of two at equal distance; `pos` itself when there is none.
size_t zero_cross(std::span<const float> samples, size_t pos, size_t radius);
// Root mean square; 0 for no samples.
float rms(std::span<const float> samples);
// The upper median of the voiced frames of [start, end) as a fractional MIDI note; none when
// fewer than 3 frames, or fewer than 30 % of the range's frames, are voiced.
std::optional<float> pitch_of(const analysis::PitchTrack& track, size_t start, size_t end);
// "C4" for 60, "C#4" for 61, "A4" for 69.
std::string note_name(float pitch);

}  // namespace plenvor::dsp::chop
