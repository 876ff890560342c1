// Parameter list of the algorithmic reverb, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::space {

// Value names, one per value from the minimum.
inline constexpr std::string_view REVERB_ALGO_NAMES[] = {"classic", "plate",   "hall",
                                                         "room",    "chamber", "space"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view REVERB_HELP =
    "Algorithmic reverb: algo 1 plate (vocals, snares), 2 hall (big and smooth), 3 room (tight, drums), 4 "
    "chamber (dense and warm), 5 space (huge, slowly evolving tails up to 100 s, for pads and ambient "
    "washes), 0 classic (the original).";
inline constexpr std::string_view REVERB_FEATURES[] = {"reverb", "stereo"};

// The fields of a row are name, unit, help, minimum, maximum, default and, for an enum, its value
// names. A row's place is its engine index, so inserting or moving a row renumbers those after it.
// The algo row spans 0 to 5 and so needs six entries in REVERB_ALGO_NAMES: a new algorithm means
// raising the maximum and adding a name together.
inline constexpr ParamSpec REVERB_PARAMS[] = {
    {"size", "",
     "room dimensions: bigger spaces have sparser, later echoes (in classic it also sets the decay)", 0.0,
     1.0, 0.6},
    {"damping", "", "how much faster the highs die than the lows", 0.0, 1.0, 0.4},
    {"predelay_ms", "ms", "gap before the reverb starts, keeps the dry sound clear (when predelay_sync is 0)",
     0.0, 500.0, 20.0},
    {"low_cut", "Hz", "high-pass on the reverb: keeps the low end clean", 20.0, 1000.0, 200.0},
    {"width", "", "stereo width of the reverb", 0.0, 1.0, 1.0},
    {"mix", "", "dry/wet (use 1.0 on a send bus)", 0.0, 1.0, 0.2},
    {"algo", "enum",
     "0 classic (the original), 1 plate, 2 hall, 3 room, 4 chamber, 5 space (huge, evolving, very long)", 0.0,
     5.0, 1.0, REVERB_ALGO_NAMES},
    {"decay_s", "s", "time for the tail to fall 60 dB (not used by classic, where size sets it)", 0.1, 100.0,
     1.8},
    {"predelay_sync", "beats",
     "pre-delay locked to the tempo in beats (0.25 = 1/16, 0.125 = 1/32); 0 = use predelay_ms", 0.0, 1.0,
     0.0},
    {"high_cut", "Hz", "low-pass on the reverb: darker, further away; 20 kHz = off", 1000.0, 20000.0,
     20000.0},
    {"mod_depth", "", "movement in the tail: smooths metallic ringing, chorus-like when high", 0.0, 1.0, 0.3},
    {"mod_rate", "Hz", "speed of that movement", 0.05, 5.0, 0.6},
    {"early", "", "early reflections against the tail: 0 tail only, 0.5 both, 1 reflections only", 0.0, 1.0,
     0.5},
    {"duck", "", "reverb ducks while the dry signal plays and blooms in the gaps (1 = up to 24 dB)", 0.0, 1.0,
     0.0},
};

// These indices are looked up by row name at compile time, so they follow the table when its rows
// are reordered; renaming a row means changing the string here as well.
inline constexpr size_t REVERB_SIZE = param_index(REVERB_PARAMS, "size");
inline constexpr size_t REVERB_DAMPING = param_index(REVERB_PARAMS, "damping");
inline constexpr size_t REVERB_PREDELAY = param_index(REVERB_PARAMS, "predelay_ms");
inline constexpr size_t REVERB_LOW_CUT = param_index(REVERB_PARAMS, "low_cut");
inline constexpr size_t REVERB_WIDTH = param_index(REVERB_PARAMS, "width");
inline constexpr size_t REVERB_MIX = param_index(REVERB_PARAMS, "mix");
inline constexpr size_t REVERB_ALGO = param_index(REVERB_PARAMS, "algo");
inline constexpr size_t REVERB_DECAY = param_index(REVERB_PARAMS, "decay_s");
// Beats turn into time through the tempo, so this can ask for more than predelay_ms does: 1 beat
// is 500 ms at 120 bpm, the maximum of predelay_ms, but 1000 ms at 60 bpm.
inline constexpr size_t REVERB_PREDELAY_SYNC = param_index(REVERB_PARAMS, "predelay_sync");
// The top of the range doubles as the off setting and is also the default, so a change to the
// maximum has to keep all three in step.
inline constexpr size_t REVERB_HIGH_CUT = param_index(REVERB_PARAMS, "high_cut");
inline constexpr size_t REVERB_MOD_DEPTH = param_index(REVERB_PARAMS, "mod_depth");
inline constexpr size_t REVERB_MOD_RATE = param_index(REVERB_PARAMS, "mod_rate");
inline constexpr size_t REVERB_EARLY = param_index(REVERB_PARAMS, "early");
// At the full 24 dB the reverb's amplitude drops to about 0.063 (10^(-24/20)).
inline constexpr size_t REVERB_DUCK = param_index(REVERB_PARAMS, "duck");

}  // namespace plenvor::dsp::space
