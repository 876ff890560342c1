// One EQ band's settings: its filter type, its place in the stereo signal, and the record the
// filter design, the processor, the parameter operations and the editor's curves all read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "dsp/eq/eq_params.h"

namespace plenvor::dsp::eq {

struct BandType {
  enum Kind : uint8_t { BELL, LOW_SHELF, HIGH_SHELF, LOW_CUT, HIGH_CUT, NOTCH, BAND_PASS, TILT };
  static constexpr unsigned COUNT = 8;

  Kind kind = BELL;

  // Rounded (halves away from zero) and clamped to the types; a non-number gives a bell.
  static BandType from_f(double value);
  // Lower-cased, with everything but ASCII letters and digits dropped ("Low-Shelf" is "lowshelf").
  static std::optional<BandType> from_name(std::string_view text);
  unsigned index() const { return kind; }
  // "bell", "low_shelf", "high_shelf", "low_cut", "high_cut", "notch", "band_pass" or "tilt".
  std::string_view name() const;
  // The Q a band gets when it is set up afresh with this type.
  double default_q() const;
  // Bells, shelves and tilts: the types whose gain (and so whose dynamics) mean something.
  bool has_gain() const { return kind <= HIGH_SHELF || kind == TILT; }
  bool is_cut() const { return kind == LOW_CUT || kind == HIGH_CUT; }

  bool operator==(const BandType&) const = default;
};

struct Place {
  enum Kind : uint8_t { STEREO, LEFT, RIGHT, MID, SIDE };
  static constexpr unsigned COUNT = 5;

  Kind kind = STEREO;

  static Place from_f(double value);
  // Lower-cased only: "left " (with its space) is no place.
  static std::optional<Place> from_name(std::string_view text);
  unsigned index() const { return kind; }
  // "stereo", "left", "right", "mid" or "side".
  std::string_view name() const;
  bool mid_side() const { return kind == MID || kind == SIDE; }
  // Whether the band filters its first channel (left or mid) and its second (right or side).
  bool first() const { return kind == STEREO || kind == LEFT || kind == MID; }
  bool second() const { return kind == STEREO || kind == RIGHT || kind == SIDE; }

  bool operator==(const Place&) const = default;
};

// The nearest of 6, 12, 18, 24, 36, 48, 72 and 96 dB/octave; a tie takes the lower step and a
// non-number gives 6.
double snap_slope(double value);

// A whole number from a parameter value: rounded, halves away from zero, clamped to [0, top]; a
// non-number gives 0.
unsigned whole_in(double value, unsigned top);

// One band's settings as the filter design reads them; a plain value.
struct BandCfg {
  double freq = 0.0;        // Hz
  double gain = 0.0;        // dB (bells, shelves, tilt)
  double q = 0.0;           // width or resonance
  double slope = 0.0;       // dB/octave, one of the snapped steps (cuts)
  double dyn_thresh = 0.0;  // dB
  double dyn_range = 0.0;   // dB, 0 = static
  BandType type;
  Place place;
  bool on = false;
  bool bypass = false;

  // Band `band` (0 is b1, at most 23) of a parameter map; an absent name takes its default.
  // Type, place, slope and the switches are read as the design needs them; the other values are
  // taken as they are.
  static BandCfg from_params(const ParamMap& map, size_t band);
  // The same from a band's ten values in field order (a slice of read_params' values).
  static BandCfg from_values(std::span<const double, BAND_FIELDS> values);

  // Dynamic: a band with a gain whose dynamic range is more than a trace.
  bool dynamic() const { return type.has_gain() && (dyn_range > 0.05 || dyn_range < -0.05); }

  bool operator==(const BandCfg&) const = default;
};

}  // namespace plenvor::dsp::eq
