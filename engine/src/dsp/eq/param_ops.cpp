/*
 * Keeps the equaliser's settings, a map from parameter name to number, in the 24-band layout and
 * turns older key names into it. merge is the main path: it migrates the stored map when needed,
 * then tries each incoming key as a band key, a global parameter and an earlier section key, in
 * that order. Its band writes go through put, which cleans the value, while band_value reads a
 * missing key as the default. Bands are counted from 0 in the code and from 1 in the key names.
 */
#include "dsp/eq/param_ops.h"

#include <cmath>

#include "dsp/eq/eq_params.h"

namespace plenvor::dsp::eq {
namespace {

// A section of the earlier layout and the band it became.
struct LegacySection {
  std::string_view prefix;  // "hp", "ls", "hs", "lp"
  // Counted from 0, so 3 is the band whose keys start with "b4_".
  size_t band;
  BandType::Kind type;
  double freq;                 // its default frequency
  std::string_view freq_key;   // its keys
  std::string_view level_key;  // the gain of a shelf, the on switch of a cut
};

constexpr LegacySection LEGACY[] = {
    {"hp", 3, BandType::LOW_CUT, 80, "hp_freq", "hp_on"},
    {"ls", 4, BandType::LOW_SHELF, 120, "ls_freq", "ls_gain"},
    {"hs", 5, BandType::HIGH_SHELF, 8000, "hs_freq", "hs_gain"},
    {"lp", 6, BandType::HIGH_CUT, 18000, "lp_freq", "lp_on"},
};

bool is_cut(const LegacySection& s) { return BandType{s.type}.is_cut(); }

// The earlier bells: b1 to b3, with their default frequencies.
constexpr double LEGACY_BELL_FREQ[] = {300, 1000, 3500};

std::optional<double> find(const ParamMap& map, std::string_view name) {
  auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// A band's value in the map, or its default.
double band_value(const ParamMap& map, size_t band, size_t field) {
  const ParamSpec& spec = band_spec(band, field);
  return find(map, spec.name).value_or(spec.def);
}

bool band_on(const ParamMap& map, size_t band) { return band_value(map, band, FIELD_ON) > 0.5; }

BandType band_type(const ParamMap& map, size_t band) {
  return BandType::from_f(band_value(map, band, FIELD_TYPE));
}

std::optional<size_t> first_off(const ParamMap& map) {
  for (size_t b = 0; b < BANDS; ++b)
    if (!band_on(map, b)) return b;
  return std::nullopt;
}

// Limited to the parameter's range; a non-number takes the default.
double limited(const ParamSpec& spec, double v) {
  // NaN is the one value unequal to itself. Both range tests below would be false for it and let
  // it through.
  if (v != v) return spec.def;
  return v < spec.min ? spec.min : (v > spec.max ? spec.max : v);
}

// The band number of a key "b<N>_<field>": N decimal (leading zeros and one leading "+" allowed),
// 1 to 24, and a field name of a band.
struct BandKey {
  size_t band, field;
};
// For "b12_dyn_range" the first underscore ends the digits, so n is 12, the field is "dyn_range"
// and the band is 11. An empty answer is not yet an error: merge goes on to the other kinds of
// key.
std::optional<BandKey> band_key(std::string_view key) {
  if (!key.starts_with('b')) return std::nullopt;
  const size_t underscore = key.find('_', 1);
  if (underscore == std::string_view::npos) return std::nullopt;
  std::string_view digits = key.substr(1, underscore - 1);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<size_t>(c - '0');
    if (n > BANDS) return std::nullopt;  // also keeps long runs of digits from overflowing
  }
  if (n < 1) return std::nullopt;
  const std::string_view field = key.substr(underscore + 1);
  for (size_t f = 0; f < BAND_FIELDS; ++f)
    if (detail::FIELD_NAMES[f] == field) return BandKey{n - 1, f};
  return std::nullopt;
}

const ParamSpec* global_spec(std::string_view name) {
  // Relies on the global parameters being the first GLOBAL_PARAMS entries of EQ_PARAMS.
  for (size_t i = 0; i < GLOBAL_PARAMS; ++i)
    if (EQ_PARAMS[i].name == name) return &EQ_PARAMS[i];
  return nullptr;
}

const LegacySection* legacy_section(std::string_view key) {
  // The size test guards key[2] and also makes substr(3) in merge valid. A bare "hp_" passes with
  // an empty suffix, which merge then refuses.
  if (key.size() < 3 || key[2] != '_') return nullptr;
  for (const LegacySection& s : LEGACY)
    if (key.starts_with(s.prefix)) return &s;
  return nullptr;
}

}  // namespace

void put(ParamMap& map, size_t band, size_t field, double value) {
  const ParamSpec& spec = band_spec(band, field);
  switch (field) {
    case FIELD_ON:
    // A comparison with NaN is false, so a switch given NaN becomes 0 here and does not reach the
    // default in limited.
    case FIELD_BYPASS: value = value > 0.5 ? 1.0 : 0.0; break;
    case FIELD_TYPE:
    case FIELD_PLACE: value = std::round(value); break;
    case FIELD_SLOPE: value = snap_slope(value); break;
    default: break;
  }
  map.insert_or_assign(std::string(spec.name), limited(spec, value));
}

void init_band(ParamMap& map, size_t band, BandType type, double freq) {
  put(map, band, FIELD_TYPE, type.index());
  put(map, band, FIELD_FREQ, freq);
  put(map, band, FIELD_GAIN, 0.0);
  put(map, band, FIELD_Q, type.default_q());
  put(map, band, FIELD_SLOPE, 12.0);
  put(map, band, FIELD_PLACE, Place::STEREO);
  put(map, band, FIELD_DYN_THRESH, band_spec(band, FIELD_DYN_THRESH).def);
  put(map, band, FIELD_DYN_RANGE, 0.0);
  put(map, band, FIELD_BYPASS, 0.0);
}

Result<unsigned> add_band(ParamMap& map, const BandCfg& cfg) {
  if (needs_migration(map)) migrate(map);
  // Looked up after the migration, which can itself switch bands on.
  const std::optional<size_t> free = first_off(map);
  if (!free) return Error{std::string(NO_FREE_BAND)};
  const size_t b = *free;
  put(map, b, FIELD_TYPE, cfg.type.index());
  put(map, b, FIELD_FREQ, cfg.freq);
  put(map, b, FIELD_GAIN, cfg.gain);
  put(map, b, FIELD_Q, cfg.q);
  put(map, b, FIELD_SLOPE, cfg.slope);
  put(map, b, FIELD_PLACE, cfg.place.index());
  put(map, b, FIELD_DYN_THRESH, cfg.dyn_thresh);
  put(map, b, FIELD_DYN_RANGE, cfg.dyn_range);
  put(map, b, FIELD_BYPASS, cfg.bypass ? 1.0 : 0.0);
  put(map, b, FIELD_ON, 1.0);
  return static_cast<unsigned>(b + 1);
}

// The band answered may be off, and its switch is left to the caller. With b4 off, "hp_freq" sets
// it up as a low cut; a later "hp_on" finds the type already there and keeps that frequency.
Result<size_t> legacy_band(ParamMap& map, BandType type, size_t preferred, double default_freq) {
  for (size_t b = 0; b < BANDS; ++b)
    if (band_on(map, b) && band_type(map, b) == type) return b;
  if (!band_on(map, preferred)) {
    if (!(band_type(map, preferred) == type)) init_band(map, preferred, type, default_freq);
    return preferred;
  }
  const std::optional<size_t> free = first_off(map);
  if (!free) return Error{std::string(NO_FREE_BAND)};
  init_band(map, *free, type, default_freq);
  return *free;
}

// Compares whole names, so "hp_gain" is not a key here although its prefix is that of a section.
bool legacy_key(std::string_view name) {
  for (const LegacySection& s : LEGACY)
    if (name == s.freq_key || name == s.level_key) return true;
  return false;
}

bool needs_migration(const ParamMap& map) {
  if (map.empty() || !map.contains("b1_on")) return true;
  for (const LegacySection& s : LEGACY)
    if (map.contains(s.freq_key) || map.contains(s.level_key)) return true;
  return false;
}

void migrate(ParamMap& map) {
  // The old values are set aside because the map is rebuilt from the defaults; names that are not
  // among them are dropped.
  const ParamMap old = std::move(map);
  map = defaults();
  for (const auto& [name, value] : old)
    if (auto it = map.find(name); it != map.end()) it->second = value;

  // Both layouts have names such as "b1_gain", so the lack of "b1_on" is what marks the earlier
  // one. There a bell was active through its gain alone: "b2_gain" = -3 with no frequency gives b2
  // on at 1000 Hz, and a gain of 0 leaves it off.
  if (!old.contains("b1_on")) {
    for (size_t b = 0; b < std::size(LEGACY_BELL_FREQ); ++b) {
      const std::string n = "b" + std::to_string(b + 1);
      const double gain = find(old, n + "_gain").value_or(0.0);
      init_band(map, b, BandType{BandType::BELL}, find(old, n + "_freq").value_or(LEGACY_BELL_FREQ[b]));
      put(map, b, FIELD_GAIN, gain);
      put(map, b, FIELD_Q, find(old, n + "_q").value_or(1.0));
      put(map, b, FIELD_ON, std::fabs(gain) > 0.01 ? 1.0 : 0.0);
    }
  }
  if (old.empty()) return;
  for (const LegacySection& s : LEGACY) {
    if (!old.contains(s.freq_key) && !old.contains(s.level_key)) continue;
    // Runs after the copy above, so a section's keys win over values stored for the same band. A
    // missing level counts as 0: "hp_freq" alone sets b4 up but leaves it off.
    init_band(map, s.band, BandType{s.type}, find(old, s.freq_key).value_or(s.freq));
    const double level = find(old, s.level_key).value_or(0.0);
    if (is_cut(s)) {
      put(map, s.band, FIELD_ON, level);
    } else {
      put(map, s.band, FIELD_GAIN, level);
      put(map, s.band, FIELD_ON, std::fabs(level) > 0.01 ? 1.0 : 0.0);
    }
  }
}

Status merge(ParamMap& stored, const ParamMap& incoming) {
  if (needs_migration(stored)) migrate(stored);
  // Per band: touched when a property other than the on switch came in, switched when the switch
  // itself did.
  bool touched[BANDS] = {}, switched[BANDS] = {};
  for (const auto& [key, value] : incoming) {
    if (const std::optional<BandKey> k = band_key(key)) {
      put(stored, k->band, k->field, value);
      (k->field == FIELD_ON ? switched : touched)[k->band] = true;
      continue;
    }
    if (const ParamSpec* spec = global_spec(key)) {
      // These hold whole numbers, so 2.6 becomes 3 before the range is applied.
      const bool whole = spec->unit == "bool" || spec->unit == "band";
      stored.insert_or_assign(key, limited(*spec, whole ? std::round(value) : value));
      continue;
    }
    // A key of the earlier layout: a frequency, a shelf's gain or a cut's on switch.
    const LegacySection* s = legacy_section(key);
    const std::string_view suffix = s ? std::string_view(key).substr(3) : std::string_view();
    // BAND_FIELDS, one past the last field, stands for no match. A cut takes "freq" and "on", a
    // shelf "freq" and "gain", so "hp_gain" and "ls_on" are refused.
    const size_t field = suffix == "freq"                       ? FIELD_FREQ
                         : s && !is_cut(*s) && suffix == "gain" ? FIELD_GAIN
                         : s && is_cut(*s) && suffix == "on"    ? FIELD_ON
                                                                : BAND_FIELDS;
    if (!s || field == BAND_FIELDS) return Error{unknown(key)};
    const BandType type{s->type};
    // Handled before legacy_band, which could set up a band or fail for want of a free one just to
    // switch something off. With no active band of the type nothing changes.
    if (field == FIELD_ON && !(value > 0.5)) {
      for (size_t b = 0; b < BANDS; ++b) {  // the first active band of the type goes off
        if (band_on(stored, b) && band_type(stored, b) == type) {
          put(stored, b, FIELD_ON, 0.0);
          break;
        }
      }
      continue;
    }
    const auto served = legacy_band(stored, type, s->band, s->freq);
    if (!served) return served.error();
    const size_t b = *served;
    put(stored, b, field, value);
    // A gain of 0 is stored but does not switch the band off.
    if (field == FIELD_GAIN && std::fabs(value) > 0.01) put(stored, b, FIELD_ON, 1.0);
  }
  // Decided after the loop so that the order of keys does not matter: "b3_freq" comes before
  // "b3_on", and a band sent with both keeps the switch it was sent.
  for (size_t b = 0; b < BANDS; ++b)
    if (touched[b] && !switched[b]) put(stored, b, FIELD_ON, 1.0);
  return {};
}

std::string unknown(std::string_view name) {
  // The list is literal text, so a change to the band count or the field names must be repeated
  // here.
  return "'eq' has no parameter '" + std::string(name) +
         "'. Valid: output_db, auto_gain, scale, solo_band, and for each band b1\u2026b24: bN_on, bN_type, "
         "bN_freq, bN_gain, bN_q, bN_slope, bN_place, bN_dyn_thresh, bN_dyn_range, bN_bypass (see fx_params)";
}

ParamMap defaults() {
  ParamMap map;
  for (const ParamSpec& spec : EQ_PARAMS) map.emplace(spec.name, spec.def);
  return map;
}

}  // namespace plenvor::dsp::eq
