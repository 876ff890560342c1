// Parameter lists of the seven rack units offered as effects of their own, in engine-index order,
// which is the order of each unit's rows.
#pragma once

#include "dsp/param_list.h"
#include "dsp/ulvo/value_names.h"

namespace plenvor::dsp::ulvo::fx {

// Value names, one per value from the minimum.
inline constexpr std::string_view SHIMMER_PITCH_NAMES[] = {"octave up", "fifth up", "two octaves up",
                                                           "octave down"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view SHIMMER_HELP =
    "Long, lush reverb (up to 40 s) with a pitch-shifted halo fed back into the tail, and freeze.";
inline constexpr std::string_view SHIMMER_FEATURES[] = {"reverb", "pitch-shifter", "stereo"};

inline constexpr ParamSpec SHIMMER_PARAMS[] = {
    {"decay_s", "s", "time for the tail to die away", 0.3, 40.0, 6.0},
    {"size", "", "size of the space", 0.0, 1.0, 0.8},
    {"damping", "", "high-frequency damping", 0.0, 1.0, 0.3},
    {"shimmer", "", "how much of the tail is fed back pitch-shifted: the rising halo", 0.0, 1.0, 0.4},
    {"pitch", "enum", "0 octave up, 1 fifth up, 2 two octaves up, 3 octave down", 0.0, 3.0, 0.0,
     SHIMMER_PITCH_NAMES},
    {"mod", "", "slow movement inside the tail", 0.0, 1.0, 0.3},
    {"freeze", "bool", "freezes the tail and takes no new sound", 0.0, 1.0, 0.0},
    {"predelay_ms", "ms", "pre-delay", 0.0, 250.0, 20.0},
    {"low_cut", "Hz", "high-pass on the wet signal", 20.0, 1000.0, 180.0},
    {"mix", "", "dry/wet (use 1.0 on a bus)", 0.0, 1.0, 0.3},
};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view OTT_HELP =
    "Three-band upward and downward compression: squeezes the loud parts and lifts quiet detail, the hyped, "
    "aggressive sound used on basses, leads and drum buses.";
inline constexpr std::string_view OTT_FEATURES[] = {"compressor", "stereo"};

inline constexpr ParamSpec OTT_PARAMS[] = {
    {"amount", "", "depth of both the downward and the upward compression", 0.0, 1.0, 0.5},
    {"attack_ms", "ms", "attack (the low band is slower, the high band faster)", 0.1, 200.0, 10.0},
    {"release_ms", "ms", "release", 10.0, 2000.0, 120.0},
    {"makeup_db", "dB", "output gain", -12.0, 24.0, 0.0},
    {"mix", "", "dry/wet", 0.0, 1.0, 1.0},
};

// Value names, one per value from the minimum.
inline constexpr std::string_view DISTORTION_TYPE_NAMES[] = {
    "soft",     "tube",  "hard clip", "fuzz",       "fold",
    "bitcrush", "diode", "sine fold", "downsample", "asymmetric"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view DISTORTION_HELP =
    "Ten distortion curves (tape, tube, clip, fuzz, fold, bitcrush, diode, sine fold, downsample, "
    "asymmetric) with a high-pass before and a low-pass after, and a mode that keeps the dynamics.";
inline constexpr std::string_view DISTORTION_FEATURES[] = {"distortion", "stereo"};

inline constexpr ParamSpec DISTORTION_PARAMS[] = {
    {"type", "enum",
     "0 soft (tape), 1 tube, 2 hard clip, 3 fuzz, 4 fold, 5 bitcrush, 6 diode, 7 sine fold, 8 downsample, 9 "
     "asymmetric",
     0.0, 9.0, 1.0, DISTORTION_TYPE_NAMES},
    {"drive_db", "dB", "drive; the output is level-compensated", 0.0, 36.0, 12.0},
    {"tone_hz", "Hz", "low-pass after the shaper", 500.0, 20000.0, 20000.0},
    {"mix", "", "dry/wet", 0.0, 1.0, 1.0},
    {"pre_hz", "Hz", "high-pass before the shaper", 20.0, 2000.0, 20.0},
    {"dynamics", "", "1 = output follows the input's level, so drive changes tone and not loudness", 0.0, 1.0,
     0.0},
};

// Value names, one per value from the minimum.
inline constexpr std::string_view SHIFTER_MODE_NAMES[] = {"frequency shift", "ring modulator"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view SHIFTER_HELP =
    "Frequency shifter / ring modulator.";
inline constexpr std::string_view SHIFTER_FEATURES[] = {"frequency-shifter", "stereo"};

inline constexpr ParamSpec SHIFTER_PARAMS[] = {
    {"shift_hz", "Hz",
     "shift every partial by this many Hz (not a pitch shift). Small values = endless phasing", -2000.0,
     2000.0, 20.0},
    {"mode", "enum", "0 frequency shift, 1 ring modulator", 0.0, 1.0, 0.0, SHIFTER_MODE_NAMES},
    {"feedback", "", "feedback", 0.0, 0.9, 0.0},
    {"spread", "", "1 = the right channel shifts the opposite way", 0.0, 1.0, 0.0},
    {"mix", "", "dry/wet", 0.0, 1.0, 0.5},
};

// The cycle lengths the gate's and the pump's rate rows name.
inline constexpr std::string_view RATE_HELP =
    "cycle length: 1 = 4 bars, 2 = 2 bars, 3 = 1 bar, 4 = 1/2, 5 = 1/2t, 6 = 1/4d, 7 = 1/4, 8 = 1/4t, 9 = "
    "1/8d, "
    "10 = 1/8, 11 = 1/8t, 12 = 1/16d, 13 = 1/16, 14 = 1/16t, 15 = 1/32";
// Their names: the tempo-synced times after "off".
inline constexpr auto RATE_NAMES = std::span(SYNCS).subspan<1>();

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view GATER_HELP =
    "Tempo-synced gate with eight 16-step patterns: turns a held chord or pad into a rhythm.";
inline constexpr std::string_view GATER_FEATURES[] = {"glitch", "stereo"};

inline constexpr ParamSpec GATER_PARAMS[] = {
    {"rate", "enum", RATE_HELP, 1.0, 15.0, 13.0, RATE_NAMES},
    {"pattern", "enum",
     "16-step pattern: 0 eighths, 1 sixteenths, 2 offbeat, 3 gallop, 4 tresillo, 5 syncopated, 6 broken, 7 "
     "rolling",
     0.0, 7.0, 3.0, ulvo::GATE_PATTERNS},  // the names, not the step strings of fx/gate.h
    {"depth", "", "how far closed steps are turned down", 0.0, 1.0, 1.0},
    {"smooth", "", "edge softness", 0.0, 1.0, 0.1},
    {"mix", "", "dry/wet", 0.0, 1.0, 1.0},
};

// Value names, one per value from the minimum.
inline constexpr std::string_view AUTOWAH_DIRECTION_NAMES[] = {"up", "down"};
inline constexpr std::string_view AUTOWAH_TYPE_NAMES[] = {"band-pass", "low-pass"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view AUTOWAH_HELP =
    "Envelope-following wah: the harder you play, the further the filter opens (or closes).";
inline constexpr std::string_view AUTOWAH_FEATURES[] = {"filter", "stereo"};

inline constexpr ParamSpec AUTOWAH_PARAMS[] = {
    {"low_hz", "Hz", "where the filter sits with no signal", 100.0, 2000.0, 350.0},
    {"range", "oct.", "octaves the filter travels at full level", 0.0, 5.0, 2.5},
    {"sensitivity", "", "how easily playing opens it", 0.0, 1.0, 0.5},
    {"res", "", "resonance: the quack", 0.0, 1.0, 0.55},
    {"direction", "enum", "0 up (opens when you play hard), 1 down", 0.0, 1.0, 0.0, AUTOWAH_DIRECTION_NAMES},
    {"type", "enum", "0 band-pass (classic wah), 1 low-pass (keeps the low end)", 0.0, 1.0, 0.0,
     AUTOWAH_TYPE_NAMES},
    {"speed_ms", "ms", "how fast it falls back", 5.0, 1000.0, 120.0},
    {"mix", "", "dry/wet", 0.0, 1.0, 1.0},
};

// Value names, one per value from the minimum.
inline constexpr std::string_view PUMP_SHAPE_NAMES[] = {"sidechain", "hard duck", "swell",  "reverse",
                                                        "offbeat",   "chop",      "tremolo"};
inline constexpr std::string_view PUMP_TRIGGER_NAMES[] = {"tempo", "sidechain"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view PUMP_HELP =
    "Tempo-synced volume shaper: sidechain-style ducking on every beat without a sidechain, plus swell, "
    "reverse, offbeat, chop and tremolo shapes.";
inline constexpr std::string_view PUMP_FEATURES[] = {"compressor", "stereo"};

inline constexpr ParamSpec PUMP_PARAMS[] = {
    {"rate", "enum", RATE_HELP, 1.0, 15.0, 7.0, RATE_NAMES},
    {"shape", "enum",
     "0 sidechain (duck on the beat), 1 hard duck, 2 swell, 3 reverse, 4 offbeat, 5 chop, 6 tremolo", 0.0,
     6.0, 0.0, PUMP_SHAPE_NAMES},
    {"depth", "", "how far it ducks", 0.0, 1.0, 0.8},
    {"smooth", "", "edge softness", 0.0, 1.0, 0.2},
    {"mix", "", "dry/wet", 0.0, 1.0, 1.0},
    {"trigger", "enum",
     "0 tempo, 1 sidechain (ducks when its sidechain source plays, e.g. the kick, instead of on the beat)",
     0.0, 1.0, 0.0, PUMP_TRIGGER_NAMES},
};

// The longest of the lists above.
inline constexpr size_t MOST_ROWS = 10;

}  // namespace plenvor::dsp::ulvo::fx
