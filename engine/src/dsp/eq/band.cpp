/*
 * Turns loose text and raw parameter numbers into the typed settings of an EQ band. Numbers are
 * rounded and clamped into the enums, text is normalised and matched against alias tables, and
 * slopes snap to fixed steps. A parameter map is first laid out as values in field order, so a map
 * and a value slice go through the same conversion and give the same record.
 */
#include "dsp/eq/band.h"

#include <cmath>
#include <string>

#include "dsp/eq/eq_params.h"
#include "text/case.h"

namespace plenvor::dsp::eq {
namespace {

struct Named {
  std::string_view name;
  uint8_t index;
};

// Keys hold just lower-case letters, since from_name strips punctuation and spaces before
// matching. Cuts are named for what they remove, so "highpass" is a low cut.
constexpr Named TYPE_NAMES[] = {
    {"bell", BandType::BELL},          {"peak", BandType::BELL},          {"peaking", BandType::BELL},
    {"lowshelf", BandType::LOW_SHELF}, {"ls", BandType::LOW_SHELF},       {"highshelf", BandType::HIGH_SHELF},
    {"hs", BandType::HIGH_SHELF},      {"lowcut", BandType::LOW_CUT},     {"highpass", BandType::LOW_CUT},
    {"hp", BandType::LOW_CUT},         {"hpf", BandType::LOW_CUT},        {"highcut", BandType::HIGH_CUT},
    {"lowpass", BandType::HIGH_CUT},   {"lp", BandType::HIGH_CUT},        {"lpf", BandType::HIGH_CUT},
    {"notch", BandType::NOTCH},        {"bandpass", BandType::BAND_PASS}, {"bp", BandType::BAND_PASS},
    {"tilt", BandType::TILT},          {"tiltshelf", BandType::TILT},
};

constexpr Named PLACE_NAMES[] = {
    {"stereo", Place::STEREO}, {"st", Place::STEREO},   {"both", Place::STEREO}, {"left", Place::LEFT},
    {"l", Place::LEFT},        {"right", Place::RIGHT}, {"r", Place::RIGHT},     {"mid", Place::MID},
    {"m", Place::MID},         {"center", Place::MID},  {"centre", Place::MID},  {"side", Place::SIDE},
    {"sides", Place::SIDE},    {"s", Place::SIDE},
};

template <size_t N>
std::optional<uint8_t> look_up(const Named (&table)[N], std::string_view name) {
  for (const Named& n : table)
    if (n.name == name) return n.index;
  return std::nullopt;
}

constexpr double SLOPES[] = {6, 12, 18, 24, 36, 48, 72, 96};

}  // namespace

unsigned whole_in(double value, unsigned top) {
  if (!(value > 0.0)) return 0;  // negatives and non-numbers
  const double r = std::round(value);
  // Compared as a double before the cast, because converting an infinite or oversized double to
  // unsigned is undefined; with top 7, 2.5 gives 3 and 1e12 gives 7.
  return r >= top ? top : static_cast<unsigned>(r);
}

BandType BandType::from_f(double value) { return {static_cast<Kind>(whole_in(value, COUNT - 1))}; }

std::optional<BandType> BandType::from_name(std::string_view text) {
  std::string key;
  for (char c : text::to_lower(text))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
  if (auto i = look_up(TYPE_NAMES, key)) return BandType{static_cast<Kind>(*i)};
  return std::nullopt;
}

std::string_view BandType::name() const {
  // Indexed by kind, so the order must follow the Kind enum. from_name reads each of these back
  // once it has dropped the underscore.
  static constexpr std::string_view NAMES[COUNT] = {"bell",     "low_shelf", "high_shelf", "low_cut",
                                                    "high_cut", "notch",     "band_pass",  "tilt"};
  return NAMES[kind];
}

double BandType::default_q() const {
  switch (kind) {
    case NOTCH: return 4.0;
    case TILT: return 0.5;
    case BELL:
    case BAND_PASS: return 1.0;
    // Shelves and cuts: 1 / sqrt(2), which makes a 12 dB/octave cut a plain Butterworth.
    default: return 0.7071067811865476;
  }
}

Place Place::from_f(double value) { return {static_cast<Kind>(whole_in(value, COUNT - 1))}; }

std::optional<Place> Place::from_name(std::string_view text) {
  if (auto i = look_up(PLACE_NAMES, text::to_lower(text))) return Place{static_cast<Kind>(*i)};
  return std::nullopt;
}

std::string_view Place::name() const {
  static constexpr std::string_view NAMES[COUNT] = {"stereo", "left", "right", "mid", "side"};
  return NAMES[kind];
}

double snap_slope(double value) {
  // Starting from 6 with a strict comparison settles the odd cases: 30 is 6 away from both 24 and
  // 36 and stays at 24, while an infinity is equally far from every step and stays at 6.
  double kept = SLOPES[0];
  for (double s : SLOPES)
    if (std::fabs(value - s) < std::fabs(value - kept)) kept = s;
  return kept;
}

BandCfg BandCfg::from_params(const ParamMap& map, size_t band) {
  double values[BAND_FIELDS];
  // The index into values is the field number, the order from_values relies on.
  for (size_t f = 0; f < BAND_FIELDS; ++f) {
    const ParamSpec& spec = band_spec(band, f);
    auto it = map.find(spec.name);
    values[f] = it == map.end() ? spec.def : it->second;
  }
  return from_values(values);
}

BandCfg BandCfg::from_values(std::span<const double, BAND_FIELDS> v) {
  BandCfg c;
  c.on = v[FIELD_ON] > 0.5;
  c.type = BandType::from_f(v[FIELD_TYPE]);
  c.freq = v[FIELD_FREQ];
  c.gain = v[FIELD_GAIN];
  c.q = v[FIELD_Q];
  c.slope = snap_slope(v[FIELD_SLOPE]);
  c.place = Place::from_f(v[FIELD_PLACE]);
  c.dyn_thresh = v[FIELD_DYN_THRESH];
  c.dyn_range = v[FIELD_DYN_RANGE];
  c.bypass = v[FIELD_BYPASS] > 0.5;
  return c;
}

}  // namespace plenvor::dsp::eq
