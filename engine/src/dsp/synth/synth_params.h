// Parameter list of the basic synth, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::synth {

// Value names, one per value from the minimum.
inline constexpr std::string_view SYNTH_WAVE_NAMES[] = {"saw", "square", "sine", "triangle"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view SYNTH_HELP =
    "16-voice subtractive synth.";
inline constexpr std::string_view SYNTH_FEATURES[] = {"synthesizer", "stereo"};

inline constexpr ParamSpec SYNTH_PARAMS[] = {
    {"wave", "enum", "0 saw, 1 square, 2 sine, 3 triangle", 0.0, 3.0, 0.0, SYNTH_WAVE_NAMES},
    {"attack_ms", "ms", "amp attack", 0.5, 2000.0, 5.0},
    {"decay_ms", "ms", "amp decay", 1.0, 4000.0, 200.0},
    {"sustain", "", "amp sustain", 0.0, 1.0, 0.7},
    {"release_ms", "ms", "amp release", 1.0, 5000.0, 250.0},
    {"cutoff", "Hz", "filter cutoff", 60.0, 18000.0, 6000.0},
    {"resonance", "Q", "filter resonance", 0.3, 8.0, 0.8},
    {"gain_db", "dB", "output level", -36.0, 6.0, -12.0},
};

// Positions in the list, by name.
inline constexpr size_t SYNTH_WAVE = param_index(SYNTH_PARAMS, "wave");
inline constexpr size_t SYNTH_ATTACK = param_index(SYNTH_PARAMS, "attack_ms");
inline constexpr size_t SYNTH_DECAY = param_index(SYNTH_PARAMS, "decay_ms");
inline constexpr size_t SYNTH_SUSTAIN = param_index(SYNTH_PARAMS, "sustain");
inline constexpr size_t SYNTH_RELEASE = param_index(SYNTH_PARAMS, "release_ms");
inline constexpr size_t SYNTH_CUTOFF = param_index(SYNTH_PARAMS, "cutoff");
inline constexpr size_t SYNTH_RESONANCE = param_index(SYNTH_PARAMS, "resonance");
inline constexpr size_t SYNTH_GAIN = param_index(SYNTH_PARAMS, "gain_db");

}  // namespace plenvor::dsp::synth
