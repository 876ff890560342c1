// Value kinds of the panels: the text each kind shows, the text a user may type back, and the
// resolution a value is snapped to (the resolution of the text shown).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plenvor::panels::kit {

// One byte; every byte above 8 behaves as Note.
enum class Fmt : uint8_t { Hz, Db, Plain, Percent, Ms, Ratio, Cents, Semitones, Note };

std::string show(Fmt kind, double v);
std::optional<double> parse(Fmt kind, std::string_view text);
double quant(Fmt kind, double v);

std::string fmt_hz(double v);
// Value text for a parameter whose unit is known only as text ("", "Q", "Hz", "dB", "beats", ...).
std::string fmt_param(std::string_view unit, double v);
// "C-1" for 0, "C4" for 60, "G9" for 127.
std::string note_name(uint8_t note);

// v in fixed notation with `decimals` digits, correctly rounded from the exact double with ties
// to even; a leading "-" for every negative value (negative zero too), and with `sign` a "+"
// whenever there is no "-".
std::string fixed(double v, int decimals, bool sign = false);

// x rounded to a whole number, halves away from zero.
double round_half_away(double x);

}  // namespace plenvor::panels::kit
