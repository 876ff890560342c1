// The synthesizer told in plain words: display texts of values and modulation depths, macro
// labels, envelope lines and the description of a whole sound (summary lines and its routes).
// Read-only over a parameter set; any thread but the audio thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dsp/params.h"
#include "json/value.h"

namespace plenvor::dsp::ulvo::patch {

// The number in plain decimal, the fewest digits that read back as the same double, no exponent
// ("3", "-6", "0.125"); with `sign` a positive number gets a leading "+".
std::string number_text(double v, bool sign = false);

// v rounded (halves away from zero) to 1 decimal place from 10, 2 from 1, 3 below 1, whole from 100.
double short_form(double v);

// The display text of value x of a row, with its unit ("1.23 kHz", "1.5 s", "-6 dB", "on", "saw").
std::string text(size_t row, double x);

// A modulation depth (-1 to 1) on a destination row in that row's unit ("+4.98 oct", "-25% of range").
std::string depth_text(size_t row, double amount);

// What macro knob m + 1 (m = 0 to 3) moves: the first two distinct labels of its routes joined
// with " + "; empty when it moves nothing.
std::string macro_label(const ParamMap& params, size_t macro);

// Envelope e + 1 (e = 0 to 3) in one line: "A 2 ms D 300 ms S 1 R 120 ms".
std::string env_text(const ParamMap& params, size_t envelope);

// A parameter name without its unit ending and with spaces: "fx_delay_time_ms" gives "fx delay time".
std::string short_label(std::string_view name);

// {"free_mod_slots", "mods", "preset", "summary"} of a sound, in that key order.
json::Value describe(const ParamMap& params, const std::optional<std::string>& preset);

}  // namespace plenvor::dsp::ulvo::patch
