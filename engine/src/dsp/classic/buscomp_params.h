// Parameter list of the bus compressor, in engine-index order.
#pragma once

#include "dsp/classic/snap.h"
#include "dsp/param_list.h"

namespace plenvor::dsp::classic {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view BUSCOMP_HELP =
    "VCA mix-bus glue compressor, stereo linked and feed-forward. Ratio 2/4/10, attack 0.1/0.3/1/3/10/30 "
    "ms, "
    "release 0.1/0.3/0.6/1.2 s or auto_release (fast after hits, slow under sustained compression). For 1-3 "
    "dB "
    "of glue on a mix or drum bus, or slammed in parallel (mix < 1). sc_hpf_hz keeps the low end from "
    "pumping "
    "it. Takes a sidechain key (fx_sidechain).";
inline constexpr std::string_view BUSCOMP_FEATURES[] = {"compressor", "mastering", "stereo"};

// BusComp takes this array as a template argument, and inline gives every source file the same
// object, so the class is one type everywhere. Positional entries read name, unit, help, minimum,
// maximum, default: threshold_db runs from -40 to 0 and starts at -10, and swapped numbers would
// still compile. The entries that set steps name their fields instead.
inline constexpr ParamSpec BUSCOMP_PARAMS[] = {
    {"threshold_db", "dB", "level above which gain reduction starts", -40.0, 0.0, -10.0},
    {.name = "ratio",
     .unit = ":1",
     .help = "2, 4 or 10 (snaps to the nearest)",
     .min = 2.0,
     .max = 10.0,
     .def = 4.0,
     .kind = ParamKind::Whole,
     .steps = BUSCOMP_RATIOS},
    {.name = "attack_ms",
     .unit = "ms",
     .help = "0.1, 0.3, 1, 3, 10 or 30 ms (snaps to the nearest); 10-30 keeps the punch on a mix",
     .min = 0.1,
     .max = 30.0,
     .def = 10.0,
     .steps = BUSCOMP_ATTACKS_MS},
    {.name = "release_s",
     .unit = "s",
     .help = "0.1, 0.3, 0.6 or 1.2 s (snaps to the nearest); ignored while auto_release is on",
     .min = 0.1,
     .max = 1.2,
     .def = 0.6,
     .steps = BUSCOMP_RELEASES_S},
    {"auto_release", "bool",
     "program-dependent release: fast after single hits, slow under sustained compression (the usual mix-bus "
     "setting)",
     0.0, 1.0, 1.0},
    {"makeup_db", "dB", "make-up gain", -6.0, 18.0, 0.0},
    {"mix", "", "dry/wet; below 1 is parallel compression", 0.0, 1.0, 1.0},
    {"sc_hpf_hz", "Hz",
     "high-pass on what the detector hears (its input or the sidechain key); 20 = off, 60-150 stops kick and "
     "bass "
     "pumping the mix",
     20.0, 500.0, 20.0},
};

// Positions in the list, by name.
inline constexpr size_t BUSCOMP_THRESHOLD = param_index(BUSCOMP_PARAMS, "threshold_db");
// Found by name, so an entry inserted above moves this index along with it, but a renamed entry
// needs the same new string here. The gain slope is 1 - 1/ratio: 0.5, 0.75 and 0.9 for ratios 2, 4
// and 10.
inline constexpr size_t BUSCOMP_RATIO = param_index(BUSCOMP_PARAMS, "ratio");
inline constexpr size_t BUSCOMP_ATTACK = param_index(BUSCOMP_PARAMS, "attack_ms");
// In seconds, while the attack is in milliseconds: the default 0.6 is 600 ms.
inline constexpr size_t BUSCOMP_RELEASE = param_index(BUSCOMP_PARAMS, "release_s");
// On by default, so release_s has no effect until this is turned off.
inline constexpr size_t BUSCOMP_AUTO_RELEASE = param_index(BUSCOMP_PARAMS, "auto_release");
inline constexpr size_t BUSCOMP_MAKEUP = param_index(BUSCOMP_PARAMS, "makeup_db");
inline constexpr size_t BUSCOMP_MIX = param_index(BUSCOMP_PARAMS, "mix");
// The minimum is also the default and means off, so the detector hears the full range until this
// is raised above 20.
inline constexpr size_t BUSCOMP_SC_HPF = param_index(BUSCOMP_PARAMS, "sc_hpf_hz");

}  // namespace plenvor::dsp::classic
