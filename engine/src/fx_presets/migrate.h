// Moves the analog-style synthesizer's user data from its former name to the present one:
// "presets/sunfell/*" into "presets/kavra/" and "presets/sunfell-favourites.txt" into
// "presets/kavra-favourites.txt". Runs before every preset lookup; reports nothing and never
// fails: what it cannot move stays for the next call. An existing file of the present name is
// never replaced.
#pragma once

namespace plenvor::fx_presets {

void migrate_legacy();

}  // namespace plenvor::fx_presets
