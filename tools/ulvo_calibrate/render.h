// Rendering the synthesizer's factory presets in this process and measuring them: a held C4 at
// velocity 100 through the engine's processor, its maximum momentary loudness (libebur128), sample
// peak, level while held and the level curve that tells hits from held sounds. Shared by the
// calibration tool and the checks of the factory sounds.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dsp/params.h"
#include "dsp/ulvo/presets/presets.h"

namespace plenvor::ulvo_calibrate {

inline constexpr float RATE = 48000.0f;
inline constexpr double HELD_TARGET_LUFS = -14.0;
// Hits carry more peak per unit of loudness; this target keeps their peaks under the soft clip's
// knee at -3 dBFS.
inline constexpr double HIT_TARGET_LUFS = -20.0;
// A sound 40 dB under its peak this long after the note starts, while the key is still held,
// is a hit.
inline constexpr double HIT_WITHIN_S = 1.5;
// The level curve's window.
inline constexpr double ENVELOPE_STEP_S = 0.05;

struct Take {
  std::vector<float> left, right;
  size_t note_off = 0;  // frame of the note-off
};

// The C4 note held until the amp envelope settles (3 s, longer for slow attacks), then released
// with room for its release and the effects' tails.
double hold_seconds(const dsp::ParamMap& params);
Take render(const dsp::ParamMap& params);

// RMS level in dBFS (both channels) of each ENVELOPE_STEP_S window.
std::vector<double> envelope_db(const Take& take);
// dB of the window holding `seconds` against the loudest window.
double below_peak_db(std::span<const double> envelope, double seconds);

struct Measure {
  bool finite = true;
  double peak = 0.0;              // largest absolute sample
  double note_rms_db = -200.0;    // RMS over the held note
  double max_momentary = -200.0;  // LUFS, 400 ms windows every 100 ms
  bool hit = false;
};
Measure measure(const Take& take);

// The loudness a preset is calibrated to: hits (the drums, and any sound that dies away while
// held) lower than held sounds.
double target_lufs(const dsp::ulvo::presets::Preset& preset, const Measure& m);

// The preset's parameters with its level replaced.
dsp::ParamMap with_level(const dsp::ParamMap& params, double level_db);

}  // namespace plenvor::ulvo_calibrate
