// Parameter list of the tube EQ, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::color::tubeeq {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view TUBEEQ_HELP =
    "Passive-style program EQ with tube warmth, for weight and air that never sounds harsh. Low section: "
    "pick low_freq (0 = 20, 1 = 30, 2 = 60, 3 = 100 Hz), then low_boost_db raises a shelf there and "
    "low_atten_db cuts a shelf a little higher; use both together for the classic tight, deep low end (the "
    "bottom comes up, the mud just above goes down). High section: high_boost_db is a bell at high_freq (0 "
    "= 3k, 1 = 4k, 2 = 5k, 3 = 8k, 4 = 10k, 5 = 12k, 6 = 16k) whose width is high_bw (0 sharp, 1 broad); "
    "high_atten_db is a gentle shelf cut at high_atten_freq (0 = 5k, 1 = 10k, 2 = 20k) to smooth the very "
    "top. drive adds subtle even harmonics. Kick, bass, vocals, the mix bus and the master.";
inline constexpr std::string_view TUBEEQ_FEATURES[] = {"equalizer", "mixing", "stereo"};

// Value names, one per value from the minimum.
inline constexpr std::string_view TUBEEQ_LOW_FREQ_NAMES[] = {"20 Hz", "30 Hz", "60 Hz", "100 Hz"};
// Has to match `HIGH_FREQS` in tubeeq.cpp entry for entry: value 4 shows "10 kHz" and picks 10000
// Hz there. The row's maximum is the last position, 6.
inline constexpr std::string_view TUBEEQ_HIGH_FREQ_NAMES[] = {"3 kHz",  "4 kHz",  "5 kHz", "8 kHz",
                                                              "10 kHz", "12 kHz", "16 kHz"};
// Goes with `ATTEN_FREQS` in tubeeq.cpp in the same way, with 2 as the last position.
inline constexpr std::string_view TUBEEQ_ATTEN_FREQ_NAMES[] = {"5 kHz", "10 kHz", "20 kHz"};

// The frequency rows hold positions, not Hz. With the defaults, low_freq 2 means 60 Hz, and
// `update_filters` places the boost shelf at 1.6 * 60 = 96 Hz and the cut shelf at 4 * 60 = 240
// Hz.
inline constexpr ParamSpec TUBEEQ_PARAMS[] = {
    {"low_freq", "enum", "low section frequency: 0 = 20 Hz, 1 = 30 Hz, 2 = 60 Hz, 3 = 100 Hz", 0.0, 3.0, 2.0,
     TUBEEQ_LOW_FREQ_NAMES},
    {"low_boost_db", "dB", "low shelf boost at low_freq", 0.0, 12.0, 3.0},
    {"low_atten_db", "dB",
     "cut shelf above low_freq (on its own a 10 dB setting cuts about 6 dB); with the boost it tightens the "
     "low end: bottom up, mud down",
     0.0, 12.0, 2.0},
    {"high_freq", "enum", "high boost frequency: 0 = 3k, 1 = 4k, 2 = 5k, 3 = 8k, 4 = 10k, 5 = 12k, 6 = 16k",
     0.0, 6.0, 4.0, TUBEEQ_HIGH_FREQ_NAMES},
    {"high_boost_db", "dB", "high bell boost at high_freq", 0.0, 12.0, 2.0},
    {"high_bw", "", "high boost width: 0 sharp, 1 broad", 0.0, 1.0, 0.6},
    {"high_atten_freq", "enum", "high cut shelf frequency: 0 = 5k, 1 = 10k, 2 = 20k", 0.0, 2.0, 2.0,
     TUBEEQ_ATTEN_FREQ_NAMES},
    {"high_atten_db", "dB", "high shelf cut at high_atten_freq", 0.0, 12.0, 0.0},
    {"drive", "", "tube warmth: subtle even harmonics, more on louder signals", 0.0, 1.0, 0.25},
    {"output_db", "dB", "output level", -12.0, 12.0, 0.0},
};

inline constexpr size_t TUBEEQ_LOW_FREQ = param_index(TUBEEQ_PARAMS, "low_freq");
inline constexpr size_t TUBEEQ_LOW_BOOST = param_index(TUBEEQ_PARAMS, "low_boost_db");
// The setting is scaled by -0.6 on its way to the shelf, so 10 gives -6 dB and the default of 2
// gives -1.2 dB.
inline constexpr size_t TUBEEQ_LOW_ATTEN = param_index(TUBEEQ_PARAMS, "low_atten_db");
inline constexpr size_t TUBEEQ_HIGH_FREQ = param_index(TUBEEQ_PARAMS, "high_freq");
inline constexpr size_t TUBEEQ_HIGH_BOOST = param_index(TUBEEQ_PARAMS, "high_boost_db");
// Turned into the bell's Q as 2.4 * 0.17^width: 0 gives 2.4, the default 0.6 about 0.83, and 1
// about 0.41.
inline constexpr size_t TUBEEQ_HIGH_BW = param_index(TUBEEQ_PARAMS, "high_bw");
inline constexpr size_t TUBEEQ_ATTEN_FREQ = param_index(TUBEEQ_PARAMS, "high_atten_freq");
// Held as a positive amount of cut; `update_filters` negates it for the shelf's gain.
inline constexpr size_t TUBEEQ_HIGH_ATTEN = param_index(TUBEEQ_PARAMS, "high_atten_db");
// Scales both terms of `tube_harmonics`, so at 0 the stage adds nothing. At the default 0.25 a
// sample of 1 gains 0.055 - 0.0125 = 0.0425.
inline constexpr size_t TUBEEQ_DRIVE = param_index(TUBEEQ_PARAMS, "drive");
// Converted to a linear gain before it is smoothed, so a change glides in gain rather than in dB.
inline constexpr size_t TUBEEQ_OUTPUT = param_index(TUBEEQ_PARAMS, "output_db");

}  // namespace plenvor::dsp::color::tubeeq
