// Parameter list of the FET compressor, in engine-index order.
#pragma once

#include "dsp/classic/snap.h"
#include "dsp/param_list.h"

namespace plenvor::dsp::classic {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view FET_HELP =
    "Fast, aggressive character compressor: the first compressor in a vocal chain to catch peaks, and the "
    "one that smashes drums. Turn `input_db` up to drive it into its fixed threshold (more input = more "
    "compression and more colour), bring `output_db` down to match. Attack in microseconds (20-800), "
    "release "
    "50-1100 ms, ratio 4/8/12/20, and `all` for every ratio at once (over-compression, distortion and "
    "pumping; "
    "use it in parallel with mix 0.3-0.5). Harmonic colour rises with gain reduction.";
inline constexpr std::string_view FET_FEATURES[] = {"compressor", "mixing", "stereo"};

// Positional entries read name, unit, help, minimum, maximum, default. The ratio entry names its
// fields because it also sets a kind and a list of steps. That list is the same FET_RATIOS array
// that snap() uses for this control, so a ratio added there reaches both. The limits 4 and 20 are
// written out separately here and must match the list's first and last entries.
inline constexpr ParamSpec FET_PARAMS[] = {
    {"input_db", "dB", "drive into the fixed threshold: more input means more compression and more colour",
     -12.0, 36.0, 6.0},
    {"output_db", "dB", "output level after compression", -36.0, 12.0, 0.0},
    {"attack_us", "us",
     "attack in microseconds: 20 grabs the very front of a transient, 800 lets some snap through", 20.0,
     800.0, 200.0},
    {"release_ms", "ms", "release: 50 ms is the fast, breathing setting, 1100 ms the smooth one", 50.0,
     1100.0, 250.0},
    {.name = "ratio",
     .unit = ":1",
     .help = "4, 8, 12 or 20 (snaps to the nearest)",
     .min = 4.0,
     .max = 20.0,
     .def = 4.0,
     .kind = ParamKind::Whole,
     .steps = FET_RATIOS},
    {"all", "bool",
     "all ratios at once: harder than 20:1 with an odd knee that over-compresses loud hits, slower attack, "
     "faster "
     "release, more distortion and pumping (drum smash)",
     0.0, 1.0, 0.0},
    {"mix", "", "dry/wet; below 1 is parallel compression", 0.0, 1.0, 1.0},
};

// Positions in the list, by name.
inline constexpr size_t FET_INPUT = param_index(FET_PARAMS, "input_db");
// Looked up by text at compile time, so an entry that moves takes its constant along: as listed,
// this is 1 and FET_MIX is 6.
inline constexpr size_t FET_OUTPUT = param_index(FET_PARAMS, "output_db");
inline constexpr size_t FET_ATTACK = param_index(FET_PARAMS, "attack_us");
inline constexpr size_t FET_RELEASE = param_index(FET_PARAMS, "release_ms");
// rule_for in snap.cpp matches the same text at run time, where a renamed entry would still
// compile but pass through unsnapped.
inline constexpr size_t FET_RATIO = param_index(FET_PARAMS, "ratio");
inline constexpr size_t FET_ALL = param_index(FET_PARAMS, "all");
inline constexpr size_t FET_MIX = param_index(FET_PARAMS, "mix");

}  // namespace plenvor::dsp::classic
