// Parameter list of the styled stereo echo, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::space {

// Value names, one per value from the minimum.
inline constexpr std::string_view ECHO_STYLE_NAMES[] = {"digital", "tape", "analog", "space echo",
                                                        "ping-pong"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view ECHO_HELP =
    "Styled stereo echo: style 0 digital (clean), 1 tape (saturation, wow and flutter, repeats that "
    "darken), 2 analog (dark, a little lo-fi), 3 space echo (three playback heads, pick them with heads), 4 "
    "ping-pong.";
// Constant data with no dynamic initialisation; inline lets each source file that includes this
// header share one definition.
inline constexpr std::string_view ECHO_FEATURES[] = {"delay", "stereo"};

// Value names, one per value from the minimum.
inline constexpr std::string_view ECHO_HEADS_NAMES[] = {"Head 1",    "Head 2",    "Head 3",     "Heads 1+2",
                                                        "Heads 2+3", "Heads 1+3", "Heads 1+2+3"};

// A row gives name, unit, help text, minimum, maximum and default. The two enum rows also carry a
// name table, which needs one entry per whole value from the minimum: five for style's 0 to 4,
// seven for heads' 0 to 6. Widening either range means extending its table too.
inline constexpr ParamSpec ECHO_PARAMS[] = {
    {"time_ms", "ms", "delay time when sync is 0", 1.0, 2000.0, 350.0},
    {"sync", "beats",
     "tempo-synced time in beats; 0 = free. 0.25 = 1/16, 0.5 = 1/8, 0.75 = dotted 1/8, 1 = 1/4, 1.5 = dotted "
     "1/4, 1/3 = 1/8 triplet, 2/3 = 1/4 triplet",
     0.0, 4.0, 0.0},
    {"feedback", "", "how much of each repeat comes round again: more = more repeats", 0.0, 0.95, 0.35},
    {"ping_pong", "bool", "repeats alternate left and right (any style except space echo)", 0.0, 1.0, 0.0},
    {"low_cut", "Hz", "high-pass inside the loop: each repeat thinner", 20.0, 2000.0, 150.0},
    {"high_cut", "Hz", "low-pass inside the loop: each repeat darker", 500.0, 20000.0, 7000.0},
    {"mix", "", "dry/wet (use 1.0 on a send bus)", 0.0, 1.0, 0.25},
    {"style", "enum", "0 digital, 1 tape, 2 analog, 3 space echo, 4 ping-pong", 0.0, 4.0, 0.0,
     ECHO_STYLE_NAMES},
    {"feel", "%", "swing between repeat pairs: + lays the second back (33 = triplet swing), - pushes it",
     -50.0, 50.0, 0.0},
    {"saturation", "",
     "drive inside the loop: repeats thicken and compress, and high feedback stays under control", 0.0, 1.0,
     0.0},
    {"wobble", "", "wow and flutter: slow and fast pitch drift on the repeats", 0.0, 1.0, 0.0},
    {"duck", "", "repeats duck while the dry signal plays and come back in the gaps (1 = up to 24 dB)", 0.0,
     1.0, 0.0},
    {"width", "", "stereo width of the repeats: 0 mono, 1 as is, 2 extra wide", 0.0, 2.0, 1.0},
    {"heads", "enum",
     "space echo playback heads: 0 '1', 1 '2', 2 '3', 3 '1+2', 4 '2+3', 5 '1+3', 6 '1+2+3' (multiples of the "
     "time)",
     0.0, 6.0, 6.0, ECHO_HEADS_NAMES},
};

// Positions in the list, by name.
inline constexpr size_t ECHO_TIME = param_index(ECHO_PARAMS, "time_ms");
// A value above 0 takes the place of time_ms: 0.75 beats at 120 bpm is 0.75 * 60 / 120 = 0.375 s.
// The index is worked out at compile time from the name, so it follows a row that moves, but a
// renamed row has to be renamed here as well.
inline constexpr size_t ECHO_SYNC = param_index(ECHO_PARAMS, "sync");
// The top of 0.95 keeps the loop gain below 1: each pass loses about 0.45 dB, so the list in
// repeats() reaches its -70 dB floor after 158 entries, under its cap of 256.
inline constexpr size_t ECHO_FEEDBACK = param_index(ECHO_PARAMS, "feedback");
inline constexpr size_t ECHO_PING_PONG = param_index(ECHO_PARAMS, "ping_pong");
// repeats() reads neither of the two cuts, so the levels it lists fall by the feedback gain alone.
inline constexpr size_t ECHO_LOW_CUT = param_index(ECHO_PARAMS, "low_cut");
inline constexpr size_t ECHO_HIGH_CUT = param_index(ECHO_PARAMS, "high_cut");
inline constexpr size_t ECHO_MIX = param_index(ECHO_PARAMS, "mix");
// The values are the numbers of the Style enum in echo_repeats.h, so a style that is added or
// moved has to change in both places.
inline constexpr size_t ECHO_STYLE = param_index(ECHO_PARAMS, "style");
// A percentage, divided by 100 before use: 33 stretches the first gap of a pair to 1.33 times the
// delay and shortens the second to 0.67.
inline constexpr size_t ECHO_FEEL = param_index(ECHO_PARAMS, "feel");
inline constexpr size_t ECHO_SATURATION = param_index(ECHO_PARAMS, "saturation");
inline constexpr size_t ECHO_WOBBLE = param_index(ECHO_PARAMS, "wobble");
inline constexpr size_t ECHO_DUCK = param_index(ECHO_PARAMS, "duck");
inline constexpr size_t ECHO_WIDTH = param_index(ECHO_PARAMS, "width");
// The value picks a head set by position in HEAD_SETS, so the names, the range and that table have
// to keep the same order.
inline constexpr size_t ECHO_HEADS = param_index(ECHO_PARAMS, "heads");

}  // namespace plenvor::dsp::space
