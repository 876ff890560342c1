// Stepped controls of the classic compressors: which values each may take.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace plenvor::dsp::classic {

inline constexpr float BUSCOMP_RATIOS[] = {2.0f, 4.0f, 10.0f};
inline constexpr float BUSCOMP_ATTACKS_MS[] = {0.1f, 0.3f, 1.0f, 3.0f, 10.0f, 30.0f};
inline constexpr float BUSCOMP_RELEASES_S[] = {0.1f, 0.3f, 0.6f, 1.2f};
inline constexpr float FET_RATIOS[] = {4.0f, 8.0f, 12.0f, 20.0f};

// Position of the entry nearest to x in log distance; ties go to the earlier entry.
size_t nearest(std::span<const float> values, float x);

// The allowed value nearest to `value` for a stepped control of a classic compressor; every
// other (id, name) pair passes through unchanged.
double snap(std::string_view id, std::string_view name, double value);

// Whether a control snaps to a list of whole numbers (the ratios), so that a host may show it as
// stepped.
bool snaps_to_whole_numbers(std::string_view id, std::string_view name);

}  // namespace plenvor::dsp::classic
