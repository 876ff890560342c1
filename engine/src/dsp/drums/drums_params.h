// Parameter list of the synthesized drum kit, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::drums {

// Value names, one per value from the minimum.
inline constexpr std::string_view DRUMS_KIT_NAMES[] = {"Studio", "Deep", "Electro", "Dusty"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view DRUMS_HELP =
    "Twelve synthesized drum pads on the General MIDI notes: kick 36, rim 37, snare 38, clap 39, low tom "
    "41, closed hat 42, mid tom 45, open hat 46, high tom 48, crash 49, ride 51, perc 56.";
inline constexpr std::string_view DRUMS_FEATURES[] = {"drum-machine", "drum", "stereo"};

inline constexpr ParamSpec DRUMS_PARAMS[] = {
    {"kit", "enum", "0 Studio, 1 Deep (long low kick), 2 Electro (hard, bright), 3 Dusty (short, dark)", 0.0,
     3.0, 0.0, DRUMS_KIT_NAMES},
    {"tune_st", "st", "tune the whole kit", -12.0, 12.0, 0.0},
    {"decay", "", "decay time multiplier: under 1 tighter, over 1 longer", 0.3, 2.5, 1.0},
    {"tone", "", "darker (-) or brighter (+) noise and cymbals", -1.0, 1.0, 0.0},
    {"drive", "", "saturation on the kit", 0.0, 1.0, 0.15},
    {"kick_db", "dB", "kick level", -24.0, 12.0, 0.0},
    {"snare_db", "dB", "snare, clap and rim level", -24.0, 12.0, 0.0},
    {"hats_db", "dB", "closed and open hat level", -24.0, 12.0, 0.0},
    {"toms_db", "dB", "tom level", -24.0, 12.0, 0.0},
    {"cymbals_db", "dB", "crash and ride level", -24.0, 12.0, 0.0},
    {"perc_db", "dB", "perc level", -24.0, 12.0, 0.0},
    {"gain_db", "dB", "output level", -36.0, 6.0, -6.0},
};

// Positions in the list, by name.
inline constexpr size_t DRUMS_PARAM_COUNT = std::size(DRUMS_PARAMS);
inline constexpr size_t DRUMS_KIT = param_index(DRUMS_PARAMS, "kit");
inline constexpr size_t DRUMS_TUNE = param_index(DRUMS_PARAMS, "tune_st");
inline constexpr size_t DRUMS_DECAY = param_index(DRUMS_PARAMS, "decay");
inline constexpr size_t DRUMS_TONE = param_index(DRUMS_PARAMS, "tone");
inline constexpr size_t DRUMS_DRIVE = param_index(DRUMS_PARAMS, "drive");
inline constexpr size_t DRUMS_KICK = param_index(DRUMS_PARAMS, "kick_db");
inline constexpr size_t DRUMS_GAIN = param_index(DRUMS_PARAMS, "gain_db");
// The six group levels follow one another from kick_db on, in group order.
inline constexpr size_t DRUMS_GROUP_LEVELS = 6;
static_assert(param_index(DRUMS_PARAMS, "perc_db") == DRUMS_KICK + DRUMS_GROUP_LEVELS - 1);

}  // namespace plenvor::dsp::drums
