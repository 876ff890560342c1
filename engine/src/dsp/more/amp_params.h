// Parameter list of the amp simulator, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::more {

// Value names, one per value from the minimum.
inline constexpr std::string_view AMP_MODEL_NAMES[] = {"clean", "crunch", "high gain"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view AMP_HELP =
    "Guitar/bass amp simulator with cabinet. model 0 clean, 1 crunch, 2 high gain. Put it first on a DI "
    "guitar or bass; also useful subtly on vocals or keys for grit.";
inline constexpr std::string_view AMP_FEATURES[] = {"distortion", "stereo"};

inline constexpr ParamSpec AMP_PARAMS[] = {
    {"model", "enum", "0 clean, 1 crunch, 2 high gain", 0.0, 2.0, 1.0, AMP_MODEL_NAMES},
    {"gain_db", "dB", "preamp gain", 0.0, 48.0, 24.0},
    {"bass", "dB", "tone stack bass", -12.0, 12.0, 0.0},
    {"mid", "dB", "tone stack mid", -12.0, 12.0, 0.0},
    {"treble", "dB", "tone stack treble", -12.0, 12.0, 0.0},
    {"presence", "dB", "presence (4 kHz)", -12.0, 12.0, 0.0},
    {"cab", "bool", "speaker cabinet on/off", 0.0, 1.0, 1.0},
    {"level_db", "dB", "output level", -36.0, 12.0, -10.0},
};

// Positions in the list, by name.
inline constexpr size_t AMP_MODEL = param_index(AMP_PARAMS, "model");
inline constexpr size_t AMP_GAIN = param_index(AMP_PARAMS, "gain_db");
inline constexpr size_t AMP_BASS = param_index(AMP_PARAMS, "bass");
inline constexpr size_t AMP_MID = param_index(AMP_PARAMS, "mid");
inline constexpr size_t AMP_TREBLE = param_index(AMP_PARAMS, "treble");
inline constexpr size_t AMP_PRESENCE = param_index(AMP_PARAMS, "presence");
inline constexpr size_t AMP_CAB = param_index(AMP_PARAMS, "cab");
inline constexpr size_t AMP_LEVEL = param_index(AMP_PARAMS, "level_db");

}  // namespace plenvor::dsp::more
