// Sung notes from a pitch track: stretches of voiced frames that stay within 0.8 semitone of their
// recent mean, with their pitch, tuning, drift and vibrato. Offline analysis: worker threads only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/pitch_track.h"

namespace plenvor::analysis {

struct SungNote {
  uint64_t start_sample = 0;  // hop * start_frame
  uint64_t end_sample = 0;    // hop * end_frame
  uint64_t start_frame = 0;   // first frame of the note
  uint64_t end_frame = 0;     // one past the last frame
  int32_t note = 0;           // nearest MIDI note (halves away from zero)
  float pitch = 0.0f;         // fractional MIDI note: the upper median of the note's core
  float cents = 0.0f;         // (pitch - note) * 100
  float drift = 0.0f;         // spread of the slow pitch curve over the core, in cents
  float vibrato = 0.0f;       // RMS deviation from the slow curve over the whole note, in cents
};

// The notes in time order. Stretches shorter than 70 ms (at least 3 frames) are dropped.
std::vector<SungNote> notes_from_pitch(const PitchTrack& track, float sample_rate);

// For every index i, the mean of values[max(0, i - r) ... min(length - 1, i + r)].
std::vector<float> slow_part(std::span<const float> values, size_t r);

}  // namespace plenvor::analysis
