// The analog-style synthesizer's former name and its retired preset names: the mappings through
// which user presets and sound lists saved under the old names keep working. No state.
#pragma once

#include <string>
#include <string_view>

#include "dsp/params.h"

namespace plenvor::dsp::kavra::legacy {

// The present name of a retired factory preset ("Kavra Organ" gives "Hearth Organ"), compared
// trimmed and ignoring ASCII case; any other name comes back unchanged (untrimmed).
std::string preset_name(std::string_view name);

// "kavra" for the former instrument id ("sunfell" in any ASCII case, nothing trimmed); any other
// id unchanged.
std::string canonical_ty(std::string_view id);

// Adds "osc1_octave", "osc2_octave" and "osc3_octave" at 1 where the map lacks them: presets of
// the former instrument stored no octaves and played every oscillator at 16'.
void upgrade_user_params(ParamMap& params);

// A sound id ("inst:<kind>", "preset:<kind>:<name>") under today's names: the former instrument
// id becomes "kavra" and retired preset names, the wavetable synthesizer's included, their
// present names. Other ids come back unchanged.
std::string sound_id(std::string_view id);

}  // namespace plenvor::dsp::kavra::legacy
