// Parameter list of the drum-kit sampler, in engine-index order: the kit-level values, which a
// kit's selected mix shifts around its own calibration.
#pragma once

#include "dsp/param_list.h"

namespace plenvor::dsp::tonnell {

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view TONNELL_HELP =
    "Signature drum sampler: plays sampled drum kits (acoustic, electronic, percussion, lo-fi) from the kit "
    "library.";
inline constexpr std::string_view TONNELL_FEATURES[] = {"drum-machine", "sampler", "drum", "stereo"};

// Value names, one per value from the minimum, as the editor shows them.
inline constexpr std::string_view TONNELL_RR_MODE_NAMES[] = {"Cycle", "Random"};

// Columns are name, unit, help, minimum, maximum, default and, for an enum, its value names:
// level_db spans -36 to 6 dB and starts at -3. Row position is the engine index, so a row inserted
// in the middle renumbers the rows after it. The range of rr_mode must stay in step with
// TONNELL_RR_MODE_NAMES: two names cover the values 0 and 1.
inline constexpr ParamSpec TONNELL_PARAMS[] = {
    {"level_db", "dB", "kit output level", -36.0, 6.0, -3.0},
    {"glue", "", "glue compressor on the whole kit: 0 off, 0.3 gentle, 0.7 squashed", 0.0, 1.0, 0.0},
    {"room", "",
     "room send return: how much of the kit is heard in a small room (each pad's `room` sets its share)", 0.0,
     1.0, 0.0},
    {"room_size", "", "size of the room", 0.0, 1.0, 0.35},
    {"room_decay_s", "s", "room decay time", 0.2, 4.0, 0.8},
    {"humanize_ms", "ms", "random lateness per hit, 0 = off. 2-6 ms loosens a programmed beat", 0.0, 20.0,
     0.0},
    {"humanize_vel", "", "random velocity per hit (1 = up to +-24), 0 = off", 0.0, 1.0, 0.0},
    {"layer_xfade", "vel", "crossfade width between velocity layers in velocity steps; 0 = hard switch", 0.0,
     32.0, 0.0},
    {"polyphony", "voices", "voices before the quietest one is stolen (it fades, never clicks)", 4.0, 64.0,
     32.0},
    {"rr_mode", "enum", "round robins: 0 cycle in order, 1 random (never the same twice in a row)", 0.0, 1.0,
     0.0, TONNELL_RR_MODE_NAMES},
    {"bus_low_db", "dB", "kit bus EQ: low shelf at 90 Hz (weight)", -12.0, 12.0, 0.0},
    {"bus_mid_db", "dB", "kit bus EQ: bell at 450 Hz (cut for less box, add for wood)", -12.0, 12.0, 0.0},
    {"bus_presence_db", "dB", "kit bus EQ: bell at 3.5 kHz (attack and snap)", -12.0, 12.0, 0.0},
    {"bus_air_db", "dB", "kit bus EQ: high shelf at 10 kHz (air, cymbal shine)", -12.0, 12.0, 0.0},
    {"parallel", "",
     "parallel compression: a hard-squashed copy of the kit mixed under it (sustain, density, excitement)",
     0.0, 1.0, 0.0},
    {"bus_drive", "",
     "kit bus saturation/clipper, 4x oversampled: rounds off the peaks so the kit sits denser at the same "
     "loudness",
     0.0, 1.0, 0.0},
};

// Taken from the table itself, 16 at present, so an added row is counted without an edit here.
inline constexpr size_t TONNELL_PARAM_COUNT = std::size(TONNELL_PARAMS);
// The P_ constants are computed at compile time from the row names, so they follow a row that
// moves. A row that is renamed needs the same new text here. This one is 0, the first row.
inline constexpr size_t P_LEVEL_DB = param_index(TONNELL_PARAMS, "level_db");
inline constexpr size_t P_GLUE = param_index(TONNELL_PARAMS, "glue");
inline constexpr size_t P_ROOM = param_index(TONNELL_PARAMS, "room");
inline constexpr size_t P_ROOM_SIZE = param_index(TONNELL_PARAMS, "room_size");
// The constant drops the unit suffix of its row; the lookup still needs the full name with "_s".
inline constexpr size_t P_ROOM_DECAY = param_index(TONNELL_PARAMS, "room_decay_s");
inline constexpr size_t P_HUMANIZE_MS = param_index(TONNELL_PARAMS, "humanize_ms");
inline constexpr size_t P_HUMANIZE_VEL = param_index(TONNELL_PARAMS, "humanize_vel");
inline constexpr size_t P_LAYER_XFADE = param_index(TONNELL_PARAMS, "layer_xfade");
inline constexpr size_t P_POLYPHONY = param_index(TONNELL_PARAMS, "polyphony");
inline constexpr size_t P_RR_MODE = param_index(TONNELL_PARAMS, "rr_mode");
// The first of four adjacent bus EQ rows, index 10. The other three have no constant of their own:
// P_BUS_LOW + 1, + 2 and + 3 are mid, presence and air only as long as those rows stay together in
// this order.
inline constexpr size_t P_BUS_LOW = param_index(TONNELL_PARAMS, "bus_low_db");
// Index 14, not 11, because the three unnamed EQ rows lie between this row and bus_low_db.
inline constexpr size_t P_PARALLEL = param_index(TONNELL_PARAMS, "parallel");
inline constexpr size_t P_BUS_DRIVE = param_index(TONNELL_PARAMS, "bus_drive");

}  // namespace plenvor::dsp::tonnell
