// The value names of the wavetable synthesizer's choice rows, in value order from 0: the lists its
// parameter rows point at (each from the row's minimum) and its vocabulary reads.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace plenvor::dsp::ulvo {

inline constexpr size_t DEST_COUNT = 142;
inline constexpr size_t SOURCE_COUNT = 23;
inline constexpr size_t TABLE_CHOICES = 163;

// clang-format off
inline constexpr std::string_view MODES[] = {"poly", "mono", "legato"};
inline constexpr std::string_view ROUTINGS[] = {"serial", "parallel"};
inline constexpr std::string_view WARPS[] = {"off", "sync", "bend_plus", "bend_minus", "pwm",
                                      "mirror", "fm", "ring", "phase_dist", "quantize"};
inline constexpr std::string_view WARP_SOURCES[] = {"osc1", "osc2", "osc3", "sub"};
inline constexpr std::string_view ROUTES[] = {"filter1", "filter2", "both", "direct"};
inline constexpr std::string_view SUB_SHAPES[] = {"sine", "triangle", "saw", "square"};
inline constexpr std::string_view NOISES[] = {"white", "pink", "brown", "digital"};
inline constexpr std::string_view FILTER_TYPES[] = {"lp12", "lp24", "hp12", "hp24", "bp",
                                             "notch", "peak", "ladder", "comb", "formant"};
inline constexpr std::string_view LFO_SHAPES[] = {"sine",   "triangle",    "saw_up",        "saw_down",
                                           "square", "sample_hold", "smooth_random", "steps"};
// Position 0 is "off". A rate row with minimum 1 can point at the second entry and still share
// this numbering, in which "1/4" is 7.
inline constexpr std::string_view SYNCS[] = {"off", "4/1", "2/1",  "1/1",   "1/2",  "1/2t",  "1/4d", "1/4",
                                      "1/4t", "1/8d", "1/8", "1/8t", "1/16d", "1/16", "1/16t", "1/32"};
// mod_rows passes a position in this list on as a route's source number: "velocity" is 9 and
// "note_slide" is 22.
inline constexpr std::string_view SOURCES[] = {"none",       "env1",       "env2",      "env3",     "env4",
                                        "lfo1",       "lfo2",       "lfo3",      "lfo4",     "velocity",
                                        "keytrack",   "aftertouch", "modwheel",  "pitchbend", "random",
                                        "macro1",     "macro2",     "macro3",    "macro4",   "chaos",
                                        "follower",   "note_pressure", "note_slide"};
inline constexpr std::string_view DIST_TYPES[] = {"soft", "tube", "hard", "fuzz", "fold",
                                           "bitcrush", "diode", "sinefold", "downsample", "asym"};
// Here "lp" is a full name. In FILTER_TYPES it is only an alias for "lp12", and that alias is
// limited to rows whose names start with "filter".
inline constexpr std::string_view RACK_FILTER_TYPES[] = {"lp", "hp", "bp", "notch"};
inline constexpr std::string_view COMP_MODES[] = {"compressor", "multiband"};
inline constexpr std::string_view SHIMMER_PITCHES[] = {"octave", "fifth", "two_octaves", "octave_down"};
inline constexpr std::string_view CHORDS[] = {"unison", "octaves", "fifths", "major", "minor", "sus"};
inline constexpr std::string_view GATE_PATTERNS[] = {"eighths",  "sixteenths", "offbeat", "gallop",
                                              "tresillo", "syncopated", "broken",  "rolling"};
inline constexpr std::string_view SHIFTER_MODES[] = {"shift", "ring"};
inline constexpr std::string_view WAH_DIRECTIONS[] = {"up", "down"};
inline constexpr std::string_view WAH_TYPES[] = {"bp", "lp"};
inline constexpr std::string_view PUMP_SHAPES[] = {"sidechain", "hard", "swell", "reverse", "offbeat", "chop", "tremolo"};
inline constexpr std::string_view PUMP_TRIGGERS[] = {"tempo", "sidechain"};
// clang-format on

// The wavetable names (the generated tables, the recipe tables, "User 1" to "User 3").
extern const std::array<std::string_view, TABLE_CHOICES> TABLE_NAMES;
// "none", then the names of the 142 modulation destinations in destination order.
extern const std::array<std::string_view, DEST_COUNT + 1> DEST_NAMES;

}  // namespace plenvor::dsp::ulvo
