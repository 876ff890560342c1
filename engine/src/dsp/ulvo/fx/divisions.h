// Tempo divisions: a cycle or echo length in beats (quarter notes) by index, shared by the
// synthesizer's LFO sync, the rack's delay sync and the gate's and pump's rates.
#pragma once

#include <cstddef>
#include <string_view>

namespace plenvor::dsp::ulvo::fx {

inline constexpr size_t DIVISION_COUNT = 16;

// Index 0 is "off" (no sync).
inline constexpr float BEATS[DIVISION_COUNT] = {0.0f,        16.0f, 8.0f, 4.0f,        2.0f,   4.0f / 3.0f,
                                                1.5f,        1.0f,  2.0f / 3.0f, 0.75f, 0.5f, 1.0f / 3.0f,
                                                0.375f,      0.25f, 1.0f / 6.0f, 0.125f};

inline constexpr std::string_view DIVISION_NAMES[DIVISION_COUNT] = {
    "off", "4/1", "2/1", "1/1", "1/2", "1/2t", "1/4d", "1/4", "1/4t", "1/8d", "1/8", "1/8t", "1/16d", "1/16", "1/16t", "1/32"};

// The division a row value names: truncated, negatives and NaN to 0, at most the last index.
inline size_t division(float row) {
  if (!(row > 0.0f)) return 0;
  return row >= static_cast<float>(DIVISION_COUNT - 1) ? DIVISION_COUNT - 1 : static_cast<size_t>(row);
}

}  // namespace plenvor::dsp::ulvo::fx
