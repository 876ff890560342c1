/*
 * Writes drum-kit values as short display texts and converts them to and from knob positions. The
 * per-pad text is chosen by field index first and by unit after that, so fields with wording of
 * their own are caught before the general unit rules; what no rule claims is written as a
 * percentage. Knob positions come from the shared parameter maps, fed with the field's own range.
 */
#include "tonnell/values.h"

#include <cmath>

#include "kit/fmt.h"
#include "param/drag_maps.h"

namespace plenvor::panels::tonnell {
namespace {

using kit::fixed;
using kit::round_half_away;

dsp::ParamSpec spec_of(const state::Field& row) {
  return dsp::ParamSpec{row.name, row.unit, row.help, row.min, row.max, row.def};
}

// Values within 0.05 of zero get one fixed text, so -0.04 reads "0.0 dB" without a minus.
std::string db(double x) { return std::fabs(x) < 0.05 ? "0.0 dB" : fixed(x, 1, true) + " dB"; }

}  // namespace

std::string fmt_ms(double ms) {
  if (ms >= 1000) return fixed(ms / 1000, 2) + " s";
  if (ms >= 100) return fixed(ms, 0) + " ms";
  return fixed(ms, 1) + " ms";
}

std::string show(size_t index, double x) {
  const state::Field& row = state::PAD_FIELDS[index];
  const std::string_view unit = row.unit;
  if (index == state::PAN) {
    if (std::fabs(x) < 0.005) return "C";
    return (x < 0 ? "L" : "R") + fixed(std::fabs(x) * 100, 0);
  }
  // These tests leave a margin and must precede the unit rules: a decay of 9999.7 reads "full",
  // and a high-pass at 20.3 reads "off".
  if (index == state::DECAY_MS && x >= 9999.5) return "full";
  if (index == state::LOWPASS_HZ && x >= 19990) return "off";
  if (index == state::HIGHPASS_HZ && x <= 20.5) return "off";
  if (index == state::CHOKE) {
    // Rounded before comparing, so -0.6 counts as -1 and reads "kit".
    const double n = round_half_away(x);
    if (n == -1) return "kit";
    if (n == 0) return "none";
    return fixed(n, 0);
  }
  if (unit == "dB") return db(x);
  if (unit == "st") {
    if (std::fabs(x) < 0.05) return "0 st";
    // Near-whole shifts drop the decimal: 2.004 is written as 2, while 2.5 keeps one place.
    if (std::fabs(x - round_half_away(x)) < 0.01) return fixed(x, 0, true) + " st";
    return fixed(x, 1, true) + " st";
  }
  if (unit == "ct") return fixed(x, 0, true) + " ct";
  if (index == state::EQ_MID1_Q || index == state::EQ_MID2_Q) return "Q " + fixed(x, 1);
  if (unit == ":1") return x <= 1.001 ? "off" : fixed(x, 1) + ":1";
  if (unit == "enum") {
    static constexpr const char* TYPES[] = {"soft", "tape", "tube", "hard"};
    const double n = round_half_away(x);
    // The range test guards the array index; a value outside 0..3 gives an empty text.
    return n >= 0 && n <= 3 ? TYPES[static_cast<size_t>(n)] : "";
  }
  if (unit == "ms") return fmt_ms(x);
  if (unit == "Hz") return kit::fmt_hz(x);
  return fixed(x * 100, 0) + " %";
}

double norm_f(const state::Field& row, double x) { return param::norm_f(spec_of(row), x); }
double denorm_f(const state::Field& row, double position) { return param::denorm_f(spec_of(row), position); }

std::string fmt_level(double x) { return db(x); }
std::string fmt_off_percent(double x) { return x < 0.005 ? "off" : fixed(x * 100, 0) + " %"; }
std::string fmt_percent(double x) { return fixed(x * 100, 0) + " %"; }
std::string fmt_seconds(double x) { return fixed(x, 2) + " s"; }
std::string fmt_loosen(double x) { return x < 0.05 ? "off" : fixed(x, 1) + " ms"; }
// Full scale is 24, so 0.5 is shown as 12 either way.
std::string fmt_vary_vel(double x) { return x < 0.005 ? "off" : "\u00B1" + fixed(x * 24, 0); }
std::string fmt_xfade(double x) { return x < 0.5 ? "hard" : fixed(x, 0) + " vel"; }
std::string fmt_voices(double x) { return fixed(x, 0); }

}  // namespace plenvor::panels::tonnell
