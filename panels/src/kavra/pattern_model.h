// The pattern card's model: the sixteen steps read from their parameters, the pitch grid's
// vertical scale, and step recording's bookkeeping.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "host/panel_host.h"
#include "kavra/kit.h"
#include "kavra/state.h"

namespace plenvor::panels::kavra {

inline constexpr size_t STEPS = 16;

struct Step {
  int note = 0;
  bool on = false, tie = false, accent = false, glide = false;
};
std::array<Step, STEPS> read_steps(host::PanelHost& host);
// The pattern length, 1..16.
int pattern_length(host::PanelHost& host);

// The grid's vertical scale: +24 at the top, -range at the bottom.
struct PitchScale {
  int range = 12;    // 12, or 24 once a step lies below -12
  float cz = 0;      // the height of 24 semitones
  float zy = 0;      // the zero line
  float y(double note) const { return zy - static_cast<float>(note) * cz / 24; }
};
PitchScale pitch_scale(const std::array<Step, STEPS>& steps, float top, float height);

// One step written by recording: its number (1-based), its note and the length to keep.
struct Recorded {
  uint32_t step = 0;
  int note = 0;
  int length = 0;
};
// Step recording, once per frame: `count` and `key` are the note-on count and last key the synth
// reports; `root` is the recording's first key, kept by the caller. Answers the step to write.
std::optional<Recorded> record_step(KavraUi& state, std::optional<int32_t>& root, float count, float key,
                                    int length);
// Arms or disarms recording.
void toggle_recording(KavraUi& state);

}  // namespace plenvor::panels::kavra
