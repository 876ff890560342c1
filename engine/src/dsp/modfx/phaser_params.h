// Parameter list of the stereo phaser, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::modfx {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view PHASER_HELP =
    "Stereo phaser: 2-12 all-pass stages swept by an LFO, free (rate_hz) or locked to the song (sync in "
    "beats per cycle).";
inline constexpr std::string_view PHASER_FEATURES[] = {"phaser", "stereo"};

// Each row gives name, unit, help, minimum, maximum and default. The range of stages matches the
// kernel tables in phaser_chain.h, indexed by 2 to PHASER_SECTIONS (12), so a higher maximum needs
// more sections there. Feedback stops at 0.9 either way: an all-pass section passes every
// frequency at unit gain, so with settled coefficients the loop's gain stays below one and its
// ringing dies away.
inline constexpr ParamSpec PHASER_PARAMS[] = {
    {"stages", "stages", "all-pass stages: 2 is subtle, 4-6 the classic swirl, 8-12 deep and vocal", 2.0,
     12.0, 6.0},
    {"rate_hz", "Hz", "sweep rate when sync is 0", 0.02, 10.0, 0.4},
    {"sync", "beats", "sweep cycle locked to the song in beats (1 = a quarter note, 4 = a bar); 0 = free",
     0.0, 16.0, 0.0},
    {"depth", "", "how far the notches sweep (up to ±2.5 octaves)", 0.0, 1.0, 0.7},
    {"feedback", "", "resonance: sharper, ringing notches; negative moves them", -0.9, 0.9, 0.3},
    {"center_hz", "Hz", "middle of the sweep", 100.0, 4000.0, 800.0},
    {"spread", "deg", "right channel's sweep offset; 0 = mono, 180 = opposite", 0.0, 180.0, 90.0},
    {"mix", "", "dry/wet; 0.5 gives the deepest notches", 0.0, 1.0, 0.5},
};

// Looking the rows up by name keeps these constants right when rows move; a renamed row needs the
// same new name here.
inline constexpr size_t PHASER_STAGES = param_index(PHASER_PARAMS, "stages");
inline constexpr size_t PHASER_RATE = param_index(PHASER_PARAMS, "rate_hz");
inline constexpr size_t PHASER_SYNC = param_index(PHASER_PARAMS, "sync");
inline constexpr size_t PHASER_DEPTH = param_index(PHASER_PARAMS, "depth");
inline constexpr size_t PHASER_FEEDBACK = param_index(PHASER_PARAMS, "feedback");
inline constexpr size_t PHASER_CENTER = param_index(PHASER_PARAMS, "center_hz");
inline constexpr size_t PHASER_SPREAD = param_index(PHASER_PARAMS, "spread");
inline constexpr size_t PHASER_MIX = param_index(PHASER_PARAMS, "mix");

}  // namespace plenvor::dsp::modfx
