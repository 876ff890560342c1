// Parameter list of the amp rig effect, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::tovrin::rig {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view TOVRIN_HELP =
    "Tovrin: an amp and cabinet matched to a recording.";
inline constexpr std::string_view TOVRIN_FEATURES[] = {"distortion", "stereo"};

// Each row gives id, unit, help, lowest, highest and default value. The processor sizes its store
// of last values by this array, so a row added here widens it; a row's position is its engine
// index, so inserting or moving one renumbers those after it. The defaults leave gain, tone and
// levels at 0 dB, the cabinet at its full captured response and the A/B switch on the instrument.
inline constexpr dsp::ParamSpec TOVRIN_PARAMS[] = {
    {"gain", "dB", "more or less gain than the captured rig (0 = as captured)", -24.0, 24.0, 0.0},
    {"bass", "dB", "tone stack bass, on top of the captured tone", -12.0, 12.0, 0.0},
    {"mid", "dB", "tone stack mid", -12.0, 12.0, 0.0},
    {"treble", "dB", "tone stack treble", -12.0, 12.0, 0.0},
    {"presence", "dB", "presence (upper-mid bite)", -12.0, 12.0, 0.0},
    {"tight", "", "low-end tightness ahead of the gain: + tighter (less flub), - looser and fuller", -1.0, 1.0,
     0.0},
    {"cab_blend", "", "captured cabinet response: 1 = all of it, 0 = bypassed (the bare amp)", 0.0, 1.0, 1.0},
    {"level_db", "dB", "output level", -24.0, 12.0, 0.0},
    {"input_db", "dB",
     "input trim: a quiet DI drives the rig less than it was captured for; raise this to compensate", -24.0, 24.0,
     0.0},
    {"ab", "bool",
     "A/B: 0 = your instrument through the rig, 1 = the target section it was captured from, at matched "
     "loudness",
     0.0, 1.0, 0.0},
};

// Looked up by id in the table at compile time, so these constants follow a row that moves;
// renaming an id there needs the same string here.
inline constexpr size_t P_GAIN = dsp::param_index(TOVRIN_PARAMS, "gain");
inline constexpr size_t P_BASS = dsp::param_index(TOVRIN_PARAMS, "bass");
inline constexpr size_t P_MID = dsp::param_index(TOVRIN_PARAMS, "mid");
inline constexpr size_t P_TREBLE = dsp::param_index(TOVRIN_PARAMS, "treble");
inline constexpr size_t P_PRESENCE = dsp::param_index(TOVRIN_PARAMS, "presence");
inline constexpr size_t P_TIGHT = dsp::param_index(TOVRIN_PARAMS, "tight");
inline constexpr size_t P_CAB_BLEND = dsp::param_index(TOVRIN_PARAMS, "cab_blend");
// The constants for level_db and input_db drop the unit that their ids carry.
inline constexpr size_t P_LEVEL = dsp::param_index(TOVRIN_PARAMS, "level_db");
inline constexpr size_t P_INPUT = dsp::param_index(TOVRIN_PARAMS, "input_db");
inline constexpr size_t P_AB = dsp::param_index(TOVRIN_PARAMS, "ab");

}  // namespace plenvor::tovrin::rig
