// Parameter list of the click, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::click {

// The help text (its first sentence is the plug-in's description).
inline constexpr std::string_view CLICK_HELP =
    "The metronome as a track: a click on every beat of the session's tempo and meter maps (an eighth-note "
    "click in 17/8, the bar's first beat accented), with its own fader, mute, solo, inserts and output.";

// Value names, one per value from the minimum.
inline constexpr std::string_view CLICK_SOUND_NAMES[] = {"Beep", "Wood", "Tick", "Bell"};

inline constexpr ParamSpec CLICK_PARAMS[] = {
    {"sound", "enum",
     "0 Beep (sine, like the transport metronome), 1 Wood (wood block), 2 Tick (short and bright, cuts "
     "through "
     "loud headphones), 3 Bell (low clang)",
     0.0, 3.0, 0.0, CLICK_SOUND_NAMES},
    {"accent", "bool", "1 = the first beat of every bar is louder and higher", 0.0, 1.0, 1.0},
    {"accent_db", "dB", "how much louder the first beat of the bar is", 0.0, 12.0, 6.0},
    {"subdivision", "",
     "clicks per beat: 1 beats only, 2 eighths in 4/4, 3 triplets, 4 sixteenths (subdivisions are quieter)",
     1.0, 4.0, 1.0},
    {"level_db", "dB", "level of a beat click (the fader comes after this)", -36.0, 6.0, -6.0},
};

// Positions in the list, by name.
inline constexpr size_t CLICK_SOUND = param_index(CLICK_PARAMS, "sound");
inline constexpr size_t CLICK_ACCENT = param_index(CLICK_PARAMS, "accent");
inline constexpr size_t CLICK_ACCENT_DB = param_index(CLICK_PARAMS, "accent_db");
inline constexpr size_t CLICK_SUBDIVISION = param_index(CLICK_PARAMS, "subdivision");
inline constexpr size_t CLICK_LEVEL = param_index(CLICK_PARAMS, "level_db");

}  // namespace plenvor::dsp::click
