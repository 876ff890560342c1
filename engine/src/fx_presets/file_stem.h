// File names made from names people type: preset names and plug-in kind ids.
#pragma once

#include <string>
#include <string_view>

namespace plenvor::fx_presets {

// Trimmed; letters and digits of any script, the space and & ' + - . kept; every other character
// (and every byte that is not UTF-8) becomes "_". An empty result is "preset", and a result made of
// dots alone (".", "..") has its dots made "_", so that a stem never names a folder above its own.
std::string file_stem(std::string_view name);

}  // namespace plenvor::fx_presets
