// Parameter list of the lo-fi colour box, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::color::retro {

// Value names, one per value from the minimum.
inline constexpr std::string_view RETRO_NOISE_TYPE_NAMES[] = {"vinyl crackle", "tape hiss", "hum 50 Hz",
                                                              "hum 60 Hz"};

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view RETRO_HELP =
    "Lo-fi colour box for vintage texture on anything: samples, keys, drums, vocals, the whole beat. Six "
    "modules, each off at 0: noise (noise_type 0 vinyl crackle, 1 tape hiss, 2 hum 50 Hz, 3 hum 60 Hz; "
    "generated, plays only while the transport runs), wobble (wow and flutter, wobble_rate_hz sets the slow "
    "drift; free-running, not tempo-synced), distort (soft drive), digital (bit depth `bits` and "
    "sample-rate reduction `rate_hz`), space (a short dark room) and magnetic (tape saturation, head bump, "
    "top-end loss and random dropouts). tone darkens (negative) or thins (positive) the result; magnitude "
    "scales every module at once; mix blends with the dry signal. 6 ms latency, compensated.";
inline constexpr std::string_view RETRO_FEATURES[] = {"distortion", "lo-fi", "stereo"};

// Each row gives name, unit, help, minimum, maximum and default, and noise_type adds its value
// names. Row order is the engine index, so inserting or moving a row renumbers the ones after it.
// The defaults leave five modules on and only digital at 0, so bits and rate_hz have nothing to
// act on until digital is raised. RETRO_NOISE_TYPE_NAMES must keep one entry per step from 0 to 3:
// value 2 picks "hum 50 Hz".
inline constexpr ParamSpec RETRO_PARAMS[] = {
    {"noise", "", "noise level (crackle, hiss or hum)", 0.0, 1.0, 0.15},
    {"noise_type", "enum", "0 vinyl crackle, 1 tape hiss, 2 hum 50 Hz, 3 hum 60 Hz", 0.0, 3.0, 0.0,
     RETRO_NOISE_TYPE_NAMES},
    {"wobble", "", "wow and flutter depth (pitch drift)", 0.0, 1.0, 0.2},
    {"wobble_rate_hz", "Hz", "speed of the slow pitch drift (wow); flutter stays fast", 0.1, 6.0, 0.6},
    {"distort", "", "soft drive", 0.0, 1.0, 0.15},
    {"digital", "", "blend of the bit-crushed, down-sampled signal", 0.0, 1.0, 0.0},
    {"bits", "bits", "bit depth of the digital module", 4.0, 16.0, 10.0},
    {"rate_hz", "Hz", "sample rate of the digital module", 1000.0, 48000.0, 12000.0},
    {"space", "", "short dark room", 0.0, 1.0, 0.1},
    {"magnetic", "", "tape: saturation, head bump, softer top and dropouts", 0.0, 1.0, 0.2},
    {"tone", "", "master tone: negative darker, positive thinner", -1.0, 1.0, -0.15},
    {"magnitude", "", "scales every module at once", 0.0, 1.0, 1.0},
    {"mix", "", "dry/wet", 0.0, 1.0, 1.0},
    {"output_db", "dB", "output level", -12.0, 12.0, 0.0},
};

// These indices are looked up by name at compile time, so they follow a row that moves, but
// renaming a row means changing its string here too.
inline constexpr size_t RETRO_NOISE = param_index(RETRO_PARAMS, "noise");
inline constexpr size_t RETRO_NOISE_TYPE = param_index(RETRO_PARAMS, "noise_type");
inline constexpr size_t RETRO_WOBBLE = param_index(RETRO_PARAMS, "wobble");
inline constexpr size_t RETRO_WOBBLE_RATE = param_index(RETRO_PARAMS, "wobble_rate_hz");
inline constexpr size_t RETRO_DISTORT = param_index(RETRO_PARAMS, "distort");
inline constexpr size_t RETRO_DIGITAL = param_index(RETRO_PARAMS, "digital");
inline constexpr size_t RETRO_BITS = param_index(RETRO_PARAMS, "bits");
// Not the wobble's rate: this one sets how long the digital module holds a sample. At 12000 Hz in
// a 48000 Hz stream, that is four frames.
inline constexpr size_t RETRO_RATE = param_index(RETRO_PARAMS, "rate_hz");
inline constexpr size_t RETRO_SPACE = param_index(RETRO_PARAMS, "space");
inline constexpr size_t RETRO_MAGNETIC = param_index(RETRO_PARAMS, "magnetic");
// The sign picks the filter in Retro::set_tone, so the default of -0.15 falls on the low-pass
// side.
inline constexpr size_t RETRO_TONE = param_index(RETRO_PARAMS, "tone");
// Retro's Glide list has no entry for this one.
inline constexpr size_t RETRO_MAGNITUDE = param_index(RETRO_PARAMS, "magnitude");
inline constexpr size_t RETRO_MIX = param_index(RETRO_PARAMS, "mix");
// In decibels, not a gain factor: the ends of the range, -12 and 12, are gains of about 0.25 and
// 3.98.
inline constexpr size_t RETRO_OUTPUT = param_index(RETRO_PARAMS, "output_db");

}  // namespace plenvor::dsp::color::retro
