// The multi-sampled player's 12 parameters in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::sampled {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view SAMPLED_HELP =
    "Vorl, the signature sampled-instrument player: plays real recorded instruments from the instrument "
    "library (recorded with the maker's capture tool or imported from SFZ).";
// Plain tags for the host; nothing here ties them to the parameters.
inline constexpr std::string_view SAMPLED_FEATURES[] = {"sampler", "stereo"};

// clang-format off
inline constexpr ParamSpec SAMPLED_PARAMS[] = {
    {"level_db", "dB", "output level", -36.0, 12.0, 0.0},
    {"tone", "", "tilt around 700 Hz: -1 darker (lows up 6 dB, highs down 6 dB), +1 brighter", -1.0, 1.0, 0.0},
    {"release_ms", "ms", "release time to -60 dB after a key is let go", 5.0, 2000.0, 120.0},
    {"legato", "bool", "fretted instruments: overlapping notes on one string play hammer-ons, pull-offs and slides", 0.0, 1.0, 1.0},
    {"slide_ms", "ms", "fretted legato without a recorded transition: glide time; 0 restarts the note without a pluck", 0.0, 400.0, 0.0},
    {"release_noise", "", "level of the recorded release sounds", 0.0, 1.0, 0.5},
    {"fret_noise", "", "level of fret-shift and slide noises", 0.0, 1.0, 0.4},
    {"humanize", "", "velocity jitter, start delay up to 6 ms and detune up to 3 cents", 0.0, 1.0, 0.0},
    {"vel_curve", "", "velocity curve: -1 soft (squares), 0 linear, 1 hard (square root)", -1.0, 1.0, 0.0},
    {"string_lock", "", "fretted: 0 free string choice, n always string n counted from the highest", 0.0, 8.0, 0.0},
    {"chan_strings", "bool", "fretted: MIDI channel n plays string n counted from the highest", 0.0, 1.0, 0.0},
    {"blend", "", "mix of the two outputs of two-output instruments (equal power)", 0.0, 1.0, 0.0},
};
// clang-format on

inline constexpr size_t SAMPLED_LEVEL = param_index(SAMPLED_PARAMS, "level_db");
// Looked up by name, so a constant follows its row when the list is reordered; a renamed row needs
// the new name here too.
inline constexpr size_t SAMPLED_TONE = param_index(SAMPLED_PARAMS, "tone");
// The profiles divide by 1000 and use at least 1 ms: 120 becomes 0.12 s.
inline constexpr size_t SAMPLED_RELEASE = param_index(SAMPLED_PARAMS, "release_ms");
// Also decides whether letting a key go returns to one still held on the same string.
inline constexpr size_t SAMPLED_LEGATO = param_index(SAMPLED_PARAMS, "legato");
// The fretted profile glides only from 1 ms up; anything shorter restarts the note.
inline constexpr size_t SAMPLED_SLIDE = param_index(SAMPLED_PARAMS, "slide_ms");
// At 0 no release voice is started at all, since Cx::fire() turns down levels up to 0.0005.
inline constexpr size_t SAMPLED_RELEASE_NOISE = param_index(SAMPLED_PARAMS, "release_noise");
// Scaled by 0.6 and the distance for shifts, by 0.5 for slides.
inline constexpr size_t SAMPLED_FRET_NOISE = param_index(SAMPLED_PARAMS, "fret_noise");
inline constexpr size_t SAMPLED_HUMANIZE = param_index(SAMPLED_PARAMS, "humanize");
inline constexpr size_t SAMPLED_VEL_CURVE = param_index(SAMPLED_PARAMS, "vel_curve");
// A number above the instrument's string count leaves the choice free, such as 8 on six strings.
inline constexpr size_t SAMPLED_STRING_LOCK = param_index(SAMPLED_PARAMS, "string_lock");
// Goes before string_lock while the channel number has a string.
inline constexpr size_t SAMPLED_CHAN_STRINGS = param_index(SAMPLED_PARAMS, "chan_strings");
inline constexpr size_t SAMPLED_BLEND = param_index(SAMPLED_PARAMS, "blend");
// Sizes the player's value array, which therefore grows with the list.
inline constexpr size_t SAMPLED_PARAM_COUNT = std::size(SAMPLED_PARAMS);

}  // namespace plenvor::dsp::sampled
