// Parameter list of the parametric EQ, in engine-index order: four global parameters, then ten for
// each of the 24 bands, band by band (b1_on ... b1_bypass, b2_on ...). The band entries are
// generated once at compile time; every reader finds a band parameter's name, range and default
// through band_param(band, field).
#pragma once

#include <array>
#include <cstddef>

#include "dsp/param_list.h"

namespace plenvor::dsp::eq {

inline constexpr size_t BANDS = 24;
inline constexpr size_t GLOBAL_PARAMS = 4;
inline constexpr size_t BAND_FIELDS = 10;
inline constexpr size_t PARAM_COUNT = GLOBAL_PARAMS + BANDS * BAND_FIELDS;

// A band parameter's place among its band's ten.
enum Field : size_t {
  FIELD_ON,
  FIELD_TYPE,
  FIELD_FREQ,
  FIELD_GAIN,
  FIELD_Q,
  FIELD_SLOPE,
  FIELD_PLACE,
  FIELD_DYN_THRESH,
  FIELD_DYN_RANGE,
  FIELD_BYPASS,
};

// Each band's frequency when nothing sets it, b1 first.
inline constexpr double BAND_DEFAULT_FREQ[BANDS] = {300,  1000, 3500, 80,    120,   8000,  18000, 200,
                                                    500,  2000, 5000, 12000, 60,    150,   400,   800,
                                                    1500, 2500, 4500, 6500,  10000, 15000, 40,    100};

// The position of a band parameter in the list; band 0 is b1.
constexpr size_t band_param(size_t band, size_t field) { return GLOBAL_PARAMS + band * BAND_FIELDS + field; }

namespace detail {

// The generated texts: names "b<N>_<field>" and the on switch's help "band <N> on/off".
struct BandTexts {
  char names[BANDS][BAND_FIELDS][16] = {};
  char on_help[BANDS][16] = {};
};

constexpr size_t write(char* out, size_t at, std::string_view s) {
  for (char c : s) out[at++] = c;
  return at;
}

constexpr size_t write_number(char* out, size_t at, size_t n) {
  if (n >= 10) out[at++] = static_cast<char>('0' + n / 10);
  out[at++] = static_cast<char>('0' + n % 10);
  return at;
}

inline constexpr std::string_view FIELD_NAMES[BAND_FIELDS] = {
    "on", "type", "freq", "gain", "q", "slope", "place", "dyn_thresh", "dyn_range", "bypass"};

consteval BandTexts make_band_texts() {
  BandTexts t;
  for (size_t b = 0; b < BANDS; ++b) {
    for (size_t f = 0; f < BAND_FIELDS; ++f) {
      size_t at = write(t.names[b][f], 0, "b");
      at = write_number(t.names[b][f], at, b + 1);
      at = write(t.names[b][f], at, "_");
      write(t.names[b][f], at, FIELD_NAMES[f]);
    }
    size_t at = write(t.on_help[b], 0, "band ");
    at = write_number(t.on_help[b], at, b + 1);
    write(t.on_help[b], at, " on/off");
  }
  return t;
}

inline constexpr BandTexts BAND_TEXTS = make_band_texts();

inline constexpr std::string_view BAND_TYPE_NAMES[] = {"bell",     "low shelf", "high shelf", "low cut",
                                                       "high cut", "notch",     "band-pass",  "tilt"};
inline constexpr std::string_view PLACEMENT_NAMES[] = {"stereo", "left", "right", "mid", "side"};

// One band field's description; the on switch's help and the frequency's default vary by band.
inline constexpr ParamSpec FIELD_SPECS[BAND_FIELDS] = {
    {"", "bool", "", 0, 1, 0},
    {"", "enum", "0 bell, 1 low shelf, 2 high shelf, 3 low cut, 4 high cut, 5 notch, 6 band-pass, 7 tilt", 0,
     7, 0, BAND_TYPE_NAMES},
    {"", "Hz", "frequency", 10, 30000, 0},
    {"", "dB", "gain (bell, shelves, tilt)", -30, 30, 0},
    {"", "Q", "width / resonance", 0.05, 40, 1},
    {"", "dB/oct", "cut steepness: 6, 12, 18, 24, 36, 48, 72 or 96", 6, 96, 12},
    {"", "enum", "0 stereo, 1 left, 2 right, 3 mid, 4 side", 0, 4, 0, PLACEMENT_NAMES},
    {"", "dB", "dynamic: level inside this band where its gain starts to move", -90, 0, -30},
    {"", "dB",
     "dynamic: most the gain moves above the threshold. Negative compresses, positive expands, 0 = static "
     "band",
     -30, 30, 0},
    {"", "bool", "keep the band's settings but take it out of the signal", 0, 1, 0},
};

struct ParamTable {
  ParamSpec list[PARAM_COUNT];
};

consteval ParamTable make_params() {
  ParamTable t = {{
      {"output_db", "dB", "output trim", -24, 24, 0},
      {"auto_gain", "bool", "compensate the loudness change the curve causes", 0, 1, 0},
      {"scale", "", "scales every band's gain and dynamic range: 0 = flat, 1 = as set, 2 = doubled", 0, 2, 1},
      {"solo_band", "band", "listen to only what band N affects; 0 = off", 0, 24, 0},
  }};
  for (size_t b = 0; b < BANDS; ++b) {
    for (size_t f = 0; f < BAND_FIELDS; ++f) {
      ParamSpec spec = FIELD_SPECS[f];
      spec.name = BAND_TEXTS.names[b][f];
      if (f == FIELD_ON) spec.help = BAND_TEXTS.on_help[b];
      if (f == FIELD_FREQ) spec.def = BAND_DEFAULT_FREQ[b];
      t.list[band_param(b, f)] = spec;
    }
  }
  return t;
}

inline constexpr ParamTable PARAM_TABLE = make_params();

}  // namespace detail

// The help text (its first sentence is the plug-in's description) and the features a host files
// the plug-in under.
inline constexpr std::string_view EQ_HELP =
    "Parametric EQ with up to 24 bands (b1…b24). Each band: on, type (bell, low/high shelf, low/high cut, "
    "notch, band-pass, tilt), freq, gain, Q, slope for cuts, stereo placement (stereo/left/right/mid/side) "
    "and an optional dynamic range that compresses or expands just that band. Setting any property of a "
    "band turns it on; eq_band_add picks a free band for you. Zero latency, minimum phase.";
inline constexpr std::string_view EQ_FEATURES[] = {"equalizer", "mixing", "stereo"};

inline constexpr const ParamSpec (&EQ_PARAMS)[PARAM_COUNT] = detail::PARAM_TABLE.list;

// The description of one band parameter; band 0 is b1.
constexpr const ParamSpec& band_spec(size_t band, size_t field) { return EQ_PARAMS[band_param(band, field)]; }

// Positions in the list, by name.
inline constexpr size_t EQ_OUTPUT = param_index(EQ_PARAMS, "output_db");
inline constexpr size_t EQ_AUTO_GAIN = param_index(EQ_PARAMS, "auto_gain");
inline constexpr size_t EQ_SCALE = param_index(EQ_PARAMS, "scale");
inline constexpr size_t EQ_SOLO_BAND = param_index(EQ_PARAMS, "solo_band");

// Every parameter's value in list order: the map's value, or the default where the map has none.
// One pass over the map with one name comparison per entry and parameter, no lookups, no
// allocation: cheap enough for every parameter change on the audio thread.
using ParamArray = std::array<double, PARAM_COUNT>;
void read_params(const ParamMap& map, ParamArray& values);

static_assert(param_index(EQ_PARAMS, "b1_on") == band_param(0, FIELD_ON));
static_assert(param_index(EQ_PARAMS, "b24_bypass") == band_param(23, FIELD_BYPASS));

}  // namespace plenvor::dsp::eq
