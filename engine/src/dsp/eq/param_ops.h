// Operations on the EQ's parameter map, the whole of its state: merging incoming values (presets,
// commands, saved state), adding a band in the first free slot, and converting maps written in the
// EQ's earlier layout (three bells and a high-pass, low shelf, high shelf and low-pass section).
// Every band value is written through put, so the maps made here are always clean; setting any
// property of a band switches it on unless the same merge sets its on switch.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/eq/band.h"
#include "dsp/params.h"

namespace plenvor::dsp::eq {

// The message when every band is on.
inline constexpr std::string_view NO_FREE_BAND =
    "all 24 EQ bands are in use \u2014 turn one off first (bN_on = 0)";

// Writes field `field` (0 to 9) of band `band` (0 to 23): switches become 0 or 1, type and place are
// rounded (halves away from zero), the slope is snapped to its steps; then the value is limited to
// the parameter's range. A non-number stores the parameter's default (the slope snaps it to 6 and
// a switch reads it as off, as everywhere else).
void put(ParamMap& map, size_t band, size_t field, double value);

// Fresh settings of a type at a frequency: gain 0, the type's default Q, 12 dB/octave, stereo,
// static dynamics at the default threshold, not bypassed. The on switch is left as it is.
void init_band(ParamMap& map, size_t band, BandType type, double freq);

// Puts `cfg` into the first band that is off (the map migrated first when it needs it) and switches
// it on. Answers the band's number (1 to 24), or NO_FREE_BAND with the map otherwise unchanged.
Result<unsigned> add_band(ParamMap& map, const BandCfg& cfg);

// The band (0 to 23) that serves a section of the earlier layout: the first band on with that
// type, else the preferred band when it is off (set up afresh unless it already has the type),
// else the first band that is off, set up afresh; NO_FREE_BAND when every band is on.
Result<size_t> legacy_band(ParamMap& map, BandType type, size_t preferred, double default_freq);

// Whether a name is a key of the earlier sections ("hp_on", "hp_freq", "ls_gain", "ls_freq",
// "hs_gain", "hs_freq", "lp_on", "lp_freq"): no parameter any more, but read by migrate.
bool legacy_key(std::string_view name);

// True for an empty map, a map without b1_on, or one holding keys of the earlier sections.
bool needs_migration(const ParamMap& map);

// Replaces the map by its conversion to the 24-band layout: every parameter present, values of the
// present layout kept, the earlier bells as bells b1 to b3 and the earlier sections as bands b4 to
// b7, each on exactly when it did something.
void migrate(ParamMap& map);

// Merges `incoming` into the EQ's stored map, entry by entry in key order (migrating the stored map
// first when it needs it). Fails with a message for a name the EQ does not have or when an earlier
// section finds no free band; entries before the failing one stay merged.
Status merge(ParamMap& stored, const ParamMap& incoming);

// The message for a parameter name the EQ does not have.
std::string unknown(std::string_view name);

// Every parameter of the EQ at its default.
ParamMap defaults();

}  // namespace plenvor::dsp::eq
