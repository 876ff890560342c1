// Parameter list of the flanger, in engine-index order.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::modfx {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view FLANGER_HELP =
    "Flanger: a 0.1-10 ms delay swept by an LFO (free or synced), with positive or negative feedback.";
inline constexpr std::string_view FLANGER_FEATURES[] = {"flanger", "stereo"};

// The numbers are minimum, maximum and default. With the default delay and depth the normal sweep
// runs from 2.5 ms down to 2.5 * (1 - 0.8) = 0.5 ms. In through-zero mode it swings around 10 ms
// by depth times delay, so the 10 ms maximum reaches 20 ms, within the flanger's 30 ms lines.
// Feedback stays below 1 in magnitude so that the recirculating signal dies away.
inline constexpr ParamSpec FLANGER_PARAMS[] = {
    {"delay_ms", "ms", "longest delay of the sweep (sets how low the comb reaches)", 0.1, 10.0, 2.5},
    {"rate_hz", "Hz", "sweep rate when sync is 0", 0.02, 10.0, 0.25},
    {"sync", "beats", "sweep cycle locked to the song in beats; 0 = free", 0.0, 16.0, 0.0},
    {"depth", "", "how far the delay sweeps down from delay_ms", 0.0, 1.0, 0.8},
    {"feedback", "", "resonance; positive is metallic, negative hollow", -0.95, 0.95, 0.5},
    {"through_zero", "bool",
     "tape-style flanging: the sweep passes through zero for the deep cancellation (adds 10 ms of latency, "
     "compensated)",
     0.0, 1.0, 0.0},
    {"spread", "deg", "right channel's sweep offset; 0 = mono jet, 90 = wide", 0.0, 180.0, 0.0},
    {"mix", "", "dry/wet; 0.5 gives the deepest comb", 0.0, 1.0, 0.5},
};

// Looked up by key at compile time, so rows can move without editing these constants;
// Flanger::apply_values reads its settings through them.
inline constexpr size_t FLANGER_DELAY = param_index(FLANGER_PARAMS, "delay_ms");
inline constexpr size_t FLANGER_RATE = param_index(FLANGER_PARAMS, "rate_hz");
inline constexpr size_t FLANGER_SYNC = param_index(FLANGER_PARAMS, "sync");
inline constexpr size_t FLANGER_DEPTH = param_index(FLANGER_PARAMS, "depth");
inline constexpr size_t FLANGER_FEEDBACK = param_index(FLANGER_PARAMS, "feedback");
inline constexpr size_t FLANGER_THROUGH_ZERO = param_index(FLANGER_PARAMS, "through_zero");
// Degrees here, but the flanger divides by 360 to get cycles: 90 becomes a quarter-cycle offset.
inline constexpr size_t FLANGER_SPREAD = param_index(FLANGER_PARAMS, "spread");
inline constexpr size_t FLANGER_MIX = param_index(FLANGER_PARAMS, "mix");

}  // namespace plenvor::dsp::modfx
