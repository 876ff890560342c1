// The wavetable synthesizer's retired factory preset names and the names that replaced them, so
// that sounds saved under an old name keep loading. No state.
#pragma once

#include <string>
#include <string_view>

namespace plenvor::dsp::ulvo::renamed {

// The present name of a retired preset name (compared trimmed, ignoring ASCII case); any other
// name unchanged (untrimmed).
std::string preset_name(std::string_view name);

}  // namespace plenvor::dsp::ulvo::renamed
