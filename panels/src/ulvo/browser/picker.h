// The wavetable picker's grouping: the 13 families in display order, a table's family and the
// number of family columns a width holds. The picker itself is `ulvo_picker` (views.h).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace plenvor::panels::ulvo::browser {

inline constexpr std::array<std::string_view, 13> TABLE_FAMILIES = {
    "analog", "sync", "digital", "spectral", "evolving", "vocal", "fm",
    "growl",  "metallic", "organ", "noise", "chiptune", "user"};

// The family of table 0..162 (the three user slots are "user").
std::string_view table_family(size_t index);
// floor(width / 150) held to 3..13.
size_t picker_columns(float width);

}  // namespace plenvor::panels::ulvo::browser
