// Parameter list of the saturator, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::color::saturator {

// Value names, one per value from the minimum.
inline constexpr std::string_view SATURATOR_MODE_NAMES[] = {
    "soft", "warm", "hard clip", "fuzz", "tube preamp", "console", "tape", "pentode", "transistor"};
// The position is the parameter's value, so 0 gives "2x" and 1 gives "4x". A further factor needs
// a name here and a higher maximum in the `oversample` row.
inline constexpr std::string_view SATURATOR_OVERSAMPLE_NAMES[] = {"2x", "4x"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view SATURATOR_HELP =
    "Saturation and distortion with nine characters (mode): 0 soft (smooth, the original tape curve), 1 "
    "warm (asymmetric, the original tube curve), 2 hard clip, 3 fuzz, 4 tube preamp (even harmonics, rounds "
    "the top), 5 console (transformer weight, the lows saturate first), 6 tape (soft top, head bump, "
    "glues), 7 pentode (aggressive, bites), 8 transistor (hard, buzzy fuzz). drive_db pushes into the "
    "curve; punish adds 18 dB more for destruction. After the curve: tilt_db (dark to bright), low_cut_hz "
    "and tone_hz (high cut). mix below 1 for parallel saturation. auto_gain keeps the loudness about the "
    "same as drive changes, so judge the colour, not the volume. Oversampled 2x (oversample 0) or 4x "
    "(oversample 1).";
inline constexpr std::string_view SATURATOR_FEATURES[] = {"distortion", "stereo"};

// Each row gives name, unit, description, minimum, maximum and default, then the value names where
// the parameter is a choice. `Saturator` sizes its `values_` from this array, so a new row
// enlarges that store as well. The `mode` row runs from 0 to 8, the numbers of the `Mode` enum in
// shape.h, and has to stay in step with it.
inline constexpr ParamSpec SATURATOR_PARAMS[] = {
    {"drive_db", "dB", "input drive into the curve", 0.0, 36.0, 6.0},
    {"mode", "enum",
     "0 soft, 1 warm, 2 hard clip, 3 fuzz, 4 tube preamp, 5 console, 6 tape, 7 pentode, 8 transistor", 0.0,
     8.0, 4.0, SATURATOR_MODE_NAMES},
    {"tone_hz", "Hz", "high cut on the saturated signal", 500.0, 20000.0, 20000.0},
    {"mix", "", "dry/wet (parallel saturation below 1)", 0.0, 1.0, 1.0},
    {"output_db", "dB", "output trim", -24.0, 12.0, 0.0},
    {"tilt_db", "dB", "tone tilt around 700 Hz on the saturated signal: negative darker, positive brighter",
     -6.0, 6.0, 0.0},
    {"low_cut_hz", "Hz", "low cut on the saturated signal; 20 = off", 20.0, 1000.0, 20.0},
    {"punish", "bool", "18 dB of extra drive, for crushed and destroyed sounds", 0.0, 1.0, 0.0},
    {"auto_gain", "bool", "keep the output about as loud as the input whatever the drive", 0.0, 1.0, 1.0},
    {"oversample", "enum", "0 = 2x, 1 = 4x (cleaner top end on hard modes, more CPU)", 0.0, 1.0, 0.0,
     SATURATOR_OVERSAMPLE_NAMES},
};

// Positions in the list, by name.
inline constexpr size_t SATURATOR_DRIVE = param_index(SATURATOR_PARAMS, "drive_db");
// Looked up by name at compile time, so moving a row moves its constant too: `mode` is the second
// row and gives 1. Renaming a row means changing the string here as well.
inline constexpr size_t SATURATOR_MODE = param_index(SATURATOR_PARAMS, "mode");
// The default equals the maximum, 20000 Hz, so the high cut starts at the top of its range.
inline constexpr size_t SATURATOR_TONE = param_index(SATURATOR_PARAMS, "tone_hz");
inline constexpr size_t SATURATOR_MIX = param_index(SATURATOR_PARAMS, "mix");
inline constexpr size_t SATURATOR_OUTPUT = param_index(SATURATOR_PARAMS, "output_db");
inline constexpr size_t SATURATOR_TILT = param_index(SATURATOR_PARAMS, "tilt_db");
// The default equals the minimum, 20 Hz, which the row defines as off.
inline constexpr size_t SATURATOR_LOW_CUT = param_index(SATURATOR_PARAMS, "low_cut_hz");
inline constexpr size_t SATURATOR_PUNISH = param_index(SATURATOR_PARAMS, "punish");
inline constexpr size_t SATURATOR_AUTO_GAIN = param_index(SATURATOR_PARAMS, "auto_gain");
// The value found at this index is a choice, not a factor: 0 stands for 2x and 1 for 4x.
inline constexpr size_t SATURATOR_OVERSAMPLE = param_index(SATURATOR_PARAMS, "oversample");

}  // namespace plenvor::dsp::color::saturator
