// The EQ's parameter list, band model and filter design, measured against the analog prototypes
// of tools/oracles/eq_golden.py.
#include "dsp/eq/design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "dsp/eq/band.h"
#include "dsp/eq/display.h"
#include "dsp/eq/eq_params.h"
#include "dsp/registry.h"
#include "support/golden.h"

namespace {

using namespace plenvor::dsp::eq;
using plenvor::dsp::ParamMap;
using plenvor::dsp::ParamSpec;
using plenvor::test::golden_rows;

// Checks the EQ from its parameter table down to its filter sections. Bands are built by cfg_of or
// read from a ParamMap, designed into sections, and their dB response is read at a frequency first
// mapped by warp, which must be given the same sample rate as the design. Expected values come
// from golden rows, from closed forms such as a bell reading its gain at its own frequency, or
// from a second calculation, loudness_by_definition. A golden row holds type, sample rate,
// frequency, Q, gain and slope, then pairs of frequency and dB from index 6 on.
constexpr double BUTTERWORTH_Q = 0.7071067811865476;

// Gain and place keep the defaults of BandCfg. The designs take gain as an argument of their own,
// so only the loudness test sets it on the band.
BandCfg cfg_of(unsigned type, double freq, double q, double slope) {
  BandCfg c;
  c.type = BandType::from_f(type);
  c.freq = freq;
  c.q = q;
  c.slope = slope;
  c.on = true;
  return c;
}

TEST(EqParams, ListHoldsGlobalsThenTenPerBand) {
  // The position of a name here is its field index, so the order must follow the FIELD_ constants.
  const char* fields[] = {"on",    "type",  "freq",       "gain",      "q",
                          "slope", "place", "dyn_thresh", "dyn_range", "bypass"};
  const auto* row = plenvor::dsp::builtin_info("eq");
  ASSERT_NE(row, nullptr);
  // 4 globals and 24 bands of 10 fields: 4 + 240 = 244.
  ASSERT_EQ(row->params.size(), 244u);
  // Compares addresses: the registry must point at this very table, not at a copy of it.
  EXPECT_EQ(row->params.data(), EQ_PARAMS);
  EXPECT_EQ(EQ_PARAMS[EQ_OUTPUT].name, "output_db");
  EXPECT_EQ(EQ_PARAMS[EQ_SOLO_BAND].unit, "band");
  EXPECT_EQ(EQ_OUTPUT, 0u);
  EXPECT_EQ(EQ_SOLO_BAND, 3u);
  const double freqs[] = {300, 1000, 3500, 80,  120,  8000, 18000, 200,  500,   2000,  5000, 12000,
                          60,  150,  400,  800, 1500, 2500, 4500,  6500, 10000, 15000, 40,   100};
  for (size_t b = 0; b < BANDS; ++b) {
    for (size_t f = 0; f < BAND_FIELDS; ++f) {
      const ParamSpec& spec = EQ_PARAMS[band_param(b, f)];
      EXPECT_EQ(spec.name, "b" + std::to_string(b + 1) + "_" + fields[f]);
      EXPECT_EQ(&band_spec(b, f), &spec);
    }
    EXPECT_EQ(band_spec(b, FIELD_ON).help, "band " + std::to_string(b + 1) + " on/off");
    EXPECT_EQ(band_spec(b, FIELD_FREQ).def, freqs[b]);
    EXPECT_EQ(band_spec(b, FIELD_ON).def, 0.0) << "every band starts off";
  }
  // Indices start at 0 and names at 1, so band 7 here is b8 and band 23 is b24.
  const ParamSpec& slope = band_spec(7, FIELD_SLOPE);
  EXPECT_EQ(slope.unit, "dB/oct");
  EXPECT_EQ(slope.min, 6.0);
  EXPECT_EQ(slope.max, 96.0);
  EXPECT_EQ(slope.def, 12.0);
  EXPECT_EQ(band_spec(23, FIELD_DYN_RANGE).min, -30.0);
  EXPECT_EQ(band_spec(23, FIELD_Q).min, 0.05);
}

struct NameCase {
  const char* text;
  int want;  // the index found, or -1 for none
};

// The index each text names through `from_name` (BandType's or Place's).
template <class Named>
void expect_names(std::initializer_list<NameCase> cases) {
  for (const auto& c : cases) {
    const std::optional<Named> found = Named::from_name(c.text);
    // A name not found becomes -1, so refusals and found indices go through one comparison.
    EXPECT_EQ(found ? int(found->index()) : -1, c.want) << c.text;
  }
}

// One walk over a map finds the same values as a lookup of every name.
TEST(EqParams, ReadParamsFindsEveryValueOrItsDefault) {
  ParamMap full;
  // Every slot gets a value of its own (slot 12 holds 12.25), so a value read into the wrong slot
  // shows.
  for (size_t i = 0; i < PARAM_COUNT; ++i) full[std::string(EQ_PARAMS[i].name)] = double(i) + 0.25;
  // Key order is not table order: b10_gain sorts before b1_on because '0' comes before '_'. The
  // last map holds only near misses of real names, so every value must come out as its default.
  const ParamMap maps[] = {
      {},
      full,
      {{"a", 1}, {"b1_x", 2}, {"b10_gain", 3}, {"b1_on", 4}, {"b24_bypass", 5}, {"output_db", 6}, {"zzz", 7}},
      {{"solo_band", 9}, {"b9_q", 2}},
      {{"b", 1}, {"b2", 2}, {"b2_", 3}, {"b2_freq_", 4}, {"b2_fre", 5}},
  };
  for (const auto& map : maps) {
    ParamArray values;
    read_params(map, values);
    for (size_t i = 0; i < PARAM_COUNT; ++i) {
      auto it = map.find(EQ_PARAMS[i].name);
      EXPECT_EQ(values[i], it == map.end() ? EQ_PARAMS[i].def : it->second) << EQ_PARAMS[i].name;
    }
  }
}

TEST(EqBand, TypeAndPlaceNames) {
  // Case and separators do not count, and even the '!' of "notch!" is dropped, but a bare "shelf"
  // names neither of the two shelves.
  expect_names<BandType>({
      {"Low-Shelf", BandType::LOW_SHELF},
      {"LOW SHELF", BandType::LOW_SHELF},
      {"low_shelf", BandType::LOW_SHELF},
      {"HPF", BandType::LOW_CUT},
      {"lowpass", BandType::HIGH_CUT},
      {"shelf", -1},
      {"Peaking", BandType::BELL},
      {"band-pass", BandType::BAND_PASS},
      {"Tilt Shelf", BandType::TILT},
      {"", -1},
      {"notch!", BandType::NOTCH},
      {"\uFF28\uFF30", -1},                   // full-width letters lower to full-width letters: not ASCII
      {"H\u0130GH-CUT", BandType::HIGH_CUT},  // a dotted capital I lowers to i and a dropped combining dot
  });
  // Places are matched more strictly than types: case is ignored, yet the trailing space in "left
  // " already makes it unknown.
  expect_names<Place>({
      {"Centre", Place::MID},
      {"both", Place::STEREO},
      {"left ", -1},
      {"L", Place::LEFT},
      {"SIDES", Place::SIDE},
      {"mid-side", -1},
      {"R", Place::RIGHT},
      {"", -1},
  });
}

TEST(EqBand, NumbersToTypesPlacesAndSlopes) {
  struct Case {
    double value;
    unsigned type, place;
  };
  // Values round to the nearest index, halves upwards, then stay within 0 to 7 for types and 0 to
  // 4 for places: 4.5 becomes 5, which is a type but is held at 4 as a place. NaN gives 0.
  const Case cases[] = {
      {7.6, BandType::TILT, Place::SIDE},
      {2.5, BandType::LOW_CUT, Place::MID},
      {-1, 0, Place::STEREO},
      {NAN, 0, 0},
      {1.49, 1, 1},
      {INFINITY, 7, 4},
      {4.5, 5, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BandType::from_f(c.value).index(), c.type) << c.value;
    EXPECT_EQ(Place::from_f(c.value).index(), c.place) << c.value;
  }
  // A value halfway between two slopes goes to the lower one: 30 lies between 24 and 36 and gives
  // 24. Values outside the list take its nearest end, and NaN takes 6.
  const double slopes[][2] = {{9, 6},   {15, 12}, {30, 24}, {60, 48}, {84, 72},  {100, 96}, {NAN, 6},
                              {-50, 6}, {21, 18}, {42, 36}, {36, 36}, {1e9, 96}, {72.1, 72}};
  for (const auto& s : slopes) EXPECT_EQ(snap_slope(s[0]), s[1]) << s[0];
}

TEST(EqBand, FromParamsReadsDefaultsAndShapesValues) {
  const BandCfg b1 = BandCfg::from_params({}, 0);
  EXPECT_EQ(b1.freq, 300.0);
  EXPECT_EQ(b1.gain, 0.0);
  EXPECT_EQ(b1.q, 1.0);
  EXPECT_EQ(b1.slope, 12.0);
  EXPECT_EQ(b1.dyn_thresh, -30.0);
  EXPECT_EQ(b1.dyn_range, 0.0);
  EXPECT_EQ(b1.type.kind, BandType::BELL);
  EXPECT_EQ(b1.place.kind, Place::STEREO);
  EXPECT_FALSE(b1.on);
  EXPECT_FALSE(b1.bypass);
  EXPECT_EQ(BandCfg::from_params({}, 23).freq, 100.0);

  const ParamMap map = {{"b12_on", 0.51},    {"b12_type", 3.4},       {"b12_freq", 5},
                        {"b12_gain", 45},    {"b12_q", 0.01},         {"b12_slope", 30},
                        {"b12_place", 9},    {"b12_dyn_thresh", -95}, {"b12_dyn_range", -31},
                        {"b12_bypass", 0.5}, {"b1_freq", 77}};
  // Index 11 reads the b12_ keys. Switches, type, slope and place are shaped (3.4 to type 3, 30 to
  // 24, 9 to place 4), while the other numbers pass through even when out of range.
  const BandCfg b12 = BandCfg::from_params(map, 11);
  EXPECT_TRUE(b12.on);
  EXPECT_EQ(b12.type.kind, BandType::LOW_CUT);
  EXPECT_EQ(b12.freq, 5.0);  // taken as it is
  EXPECT_EQ(b12.gain, 45.0);
  EXPECT_EQ(b12.q, 0.01);
  EXPECT_EQ(b12.slope, 24.0);
  EXPECT_EQ(b12.place.kind, Place::SIDE);
  EXPECT_EQ(b12.dyn_thresh, -95.0);
  EXPECT_EQ(b12.dyn_range, -31.0);
  // A switch is on only above one half: 0.5 is off, 0.51 is on.
  EXPECT_FALSE(b12.bypass);
  EXPECT_EQ(BandCfg::from_params(map, 0).freq, 77.0);
}

// Every design against its analog prototype, through the bilinear transform with prewarp.
TEST(EqDesign, CurvesMatchTheAnalogPrototypes) {
  const auto rows = golden_rows("eq_response.csv");
  // Without this, a golden file that came up empty would let the loop below pass with nothing
  // checked.
  ASSERT_GT(rows.size(), 200u);
  for (const auto& r : rows) {
    const double sr = r[1], gain = r[4];
    const BandCurve curve(cfg_of(unsigned(r[0]), r[2], r[3], r[5]), sr, gain);
    for (size_t i = 6; i + 1 < r.size(); i += 2) {
      if (r[i + 1] < -200.0) continue;  // below what either side resolves
      EXPECT_NEAR(curve.db_t(warp(sr, r[i])), r[i + 1], 0.05)
          << "type " << r[0] << " at " << r[2] << " Hz, " << sr << " Hz, Q " << r[3] << ", gain " << gain
          << ", slope " << r[5] << ": " << r[i] << " Hz";
    }
  }
}

// The editor's curves: every golden design asked for in one call, each over its own frequencies.
TEST(EqDesign, DisplayCurvesAreTheDesignsOverTheirColumns) {
  const auto rows = golden_rows("eq_response.csv");
  for (const auto& r : rows) {
    // Curves are drawn at 8 kHz or more, so rows designed for a lower rate would not match their
    // golden values.
    if (r[1] < 8000) continue;
    std::vector<double> freqs;
    for (size_t i = 6; i + 1 < r.size(); i += 2) freqs.push_back(r[i]);
    // The same design twice, the second at 3 dB more: rows come out curve after curve.
    const plenvor::dsp::eq::CurveAsk asks[] = {{cfg_of(unsigned(r[0]), r[2], r[3], r[5]), r[4]},
                                                {cfg_of(unsigned(r[0]), r[2], r[3], r[5]), r[4] + 3}};
    const std::vector<double> db = plenvor::dsp::eq::curves_db(asks, r[1], freqs);
    ASSERT_EQ(db.size(), 2 * freqs.size());
    for (size_t i = 0; i < freqs.size(); ++i) {
      if (r[6 + 2 * i + 1] < -200.0) continue;
      EXPECT_NEAR(db[i], r[6 + 2 * i + 1], 0.05) << "type " << r[0] << " at " << r[2] << " Hz: " << freqs[i] << " Hz";
    }
    // Asked for alone, the second curve must equal its half of the joint answer exactly: a curve
    // may not depend on the others in the call.
    const std::vector<double> second = plenvor::dsp::eq::curves_db(std::span(asks).subspan(1), r[1], freqs);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), db.begin() + static_cast<long>(freqs.size())));
  }
  // Below 8 kHz the curves are drawn at 8 kHz, and frequencies past 0.4999 of it read as the limit.
  const plenvor::dsp::eq::CurveAsk bell[] = {{cfg_of(BandType::BELL, 3000, 1, 12), 6}};
  // 0.4999 x 8000 = 3999.2, so the second frequency sits on the limit and the third is pulled back
  // to it.
  const double at[] = {3000, 3999.2, 10000};
  const std::vector<double> low = plenvor::dsp::eq::curves_db(bell, 2000, at);
  const std::vector<double> floor = plenvor::dsp::eq::curves_db(bell, 8000, at);
  EXPECT_EQ(low, floor);
  EXPECT_DOUBLE_EQ(floor[1], floor[2]);
  EXPECT_NEAR(floor[0], 6, 1e-9);
}

TEST(EqDesign, SectionCounts) {
  struct Case {
    unsigned type;
    double slope;
    unsigned count;
    bool first_one_pole;
  };
  // A section gives 12 dB/oct and a one-pole section 6, placed first: 18 needs one of each, 96
  // needs eight full ones. A slope of 30 snaps to 24 first, hence two. Bells and tilts take one
  // section whatever the slope.
  const Case cases[] = {
      {BandType::LOW_CUT, 6, 1, true},    {BandType::LOW_CUT, 12, 1, false},
      {BandType::LOW_CUT, 18, 2, true},   {BandType::HIGH_CUT, 36, 3, false},
      {BandType::HIGH_CUT, 72, 6, false}, {BandType::LOW_CUT, 96, 8, false},
      {BandType::HIGH_CUT, 30, 2, false}, {BandType::BELL, 96, 1, false},
      {BandType::TILT, 18, 1, false},
  };
  for (const auto& c : cases) {
    Sections s;
    EXPECT_EQ(design(cfg_of(c.type, 1000, 1, c.slope), s, 48000, 6), c.count) << c.type << " " << c.slope;
    EXPECT_EQ(s[0].one_pole, c.first_one_pole) << c.type << " " << c.slope;
    for (unsigned i = 1; i < c.count; ++i) EXPECT_FALSE(s[i].one_pole);
  }
}

TEST(EqDesign, LimitsAndFlatDesigns) {
  // Beyond 0.49 x the sample rate the corner stays there.
  Sections s;
  design(cfg_of(BandType::BELL, 30000, 1, 12), s, 44100, 6);
  // 0.49 x 44100 = 21609 Hz, and g is the prewarped corner tan(pi f / sr).
  EXPECT_DOUBLE_EQ(s[0].g, std::tan(M_PI * 21609.0 / 44100.0));
  // A bell of 0 dB mixes in no band-pass and reads 0 dB everywhere.
  const BandCurve flat(cfg_of(BandType::BELL, 1000, 3, 12), 48000, 0);
  EXPECT_EQ(flat.sections[0].m1, 0.0);
  for (double f = 10; f < 24000; f *= 1.5) EXPECT_NEAR(flat.db_t(warp(48000, f)), 0.0, 1e-12) << f;
  // At its own frequency a bell reads its gain, a notch the floor.
  EXPECT_NEAR(BandCurve(cfg_of(BandType::BELL, 1000, 1, 12), 48000, 6).db_t(warp(48000, 1000)), 6.0, 1e-9);
  const BandCurve notch(cfg_of(BandType::NOTCH, 1000, 4, 12), 48000, 0);
  // Reading at the section's own g lands exactly on the null, so the comparison does not depend on
  // warp and the design rounding alike.
  EXPECT_EQ(notch.db_t(notch.sections[0].g), -300.0);
  // Raw values a panel might pass: nothing undefined comes out.
  for (double bad : {double(NAN), -5.0, double(INFINITY)}) {
    // The same bad value goes in as frequency, Q and slope, and as the gain below.
    BandCfg c = cfg_of(BandType::LOW_SHELF, bad, bad, bad);
    const BandCurve curve(c, 48000, bad);
    for (double f : {20.0, 1000.0, 20000.0}) EXPECT_TRUE(std::isfinite(curve.db_t(warp(48000, f)))) << bad;
  }
  EXPECT_EQ(warp(48000, -10), 0.0);
  // The limit is 0.4999 x 48000 = 23995.2 Hz, where the tangent is about 3183, so the ratio is
  // compared to keep the tolerance relative.
  EXPECT_NEAR(warp(48000, 30000) / std::tan(0.4999 * M_PI), 1.0, 1e-9);
}

TEST(EqDesign, ListeningSectionsPassTheBandsRegion) {
  enum Region { PASS, STOP };
  struct Case {
    unsigned type;
    Region low, high;  // 1/16 and 16 x the frequency
    double centre_db;  // at the frequency
  };
  // -3.0103 dB is half power, 10 log10(0.5): what a low-pass or high-pass reads at its corner,
  // where a band-pass has its 0 dB peak.
  const Case cases[] = {
      {BandType::BELL, STOP, STOP, 0},           {BandType::NOTCH, STOP, STOP, 0},
      {BandType::BAND_PASS, STOP, STOP, 0},      {BandType::LOW_SHELF, PASS, STOP, -3.0103},
      {BandType::HIGH_CUT, PASS, STOP, -3.0103}, {BandType::HIGH_SHELF, STOP, PASS, -3.0103},
      {BandType::TILT, STOP, PASS, -3.0103},     {BandType::LOW_CUT, STOP, PASS, -3.0103},
  };
  for (const auto& c : cases) {
    const Section s = listening_section(BandType::from_f(c.type), 1000, 1, 96000);
    // power_at returns power, not amplitude, hence 10 and not 20 times the logarithm.
    auto db_at = [&](double f) { return 10 * std::log10(power_at({&s, 1}, warp(96000, f))); };
    EXPECT_NEAR(db_at(1000), c.centre_db, 1e-3) << c.type;
    for (const auto& [f, region] : {std::pair{1000.0 / 16, c.low}, std::pair{16000.0, c.high}}) {
      if (region == PASS) {
        EXPECT_NEAR(db_at(f), 0.0, 0.01) << c.type << " at " << f;
      } else {
        // An analog band-pass of Q 1 reads about -24 dB four octaves from its centre, so -20 holds
        // for the gentlest of these slopes.
        EXPECT_LT(db_at(f), -20) << c.type << " at " << f;
      }
    }
  }
  // The band-pass narrows with Q, within [0.5, 12].
  auto width_db = [](double q) {
    const Section s = listening_section(BandType::from_f(BandType::BELL), 1000, q, 96000);
    return 10 * std::log10(power_at({&s, 1}, warp(96000, 2000)));
  };
  EXPECT_EQ(width_db(0.1), width_db(0.5));
  EXPECT_EQ(width_db(40), width_db(12));
  EXPECT_LT(width_db(12), width_db(2));
}

// The estimate defined through each band's dB curve, point by point, as the loudness rule reads.
double loudness_by_definition(const std::vector<BandCfg>& cfgs, double sr, double scale) {
  double sum = 0;
  for (int i = 0; i < 40; ++i) {
    // 40 points evenly spaced in pitch from 40 Hz to 40 x 300 = 12000 Hz; dividing by 39 includes
    // both ends.
    const double t = warp(sr, 40.0 * std::pow(300.0, i / 39.0));
    double point = 1;
    for (const auto& c : cfgs) {
      if (!c.on || c.bypass) continue;
      const double p = std::pow(10.0, BandCurve(c, sr, scale * c.gain).db_t(t) / 10.0);
      // Bands in series multiply their powers. A band placed on one part of the signal changes
      // half of the power, so p = 4 counts as 2.5.
      point *= c.place.kind == Place::STEREO ? p : 0.5 * p + 0.5;
    }
    sum += point;
  }
  // The floor keeps the logarithm finite, at -120 dB, when the mean power vanishes.
  return 10 * std::log10(std::max(sum / 40, 1e-12));
}

TEST(EqDesign, CurveLoudness) {
  EXPECT_EQ(curve_loudness_db({}, 48000, 1), 0.0);
  BandCfg bell = cfg_of(BandType::BELL, 1000, 1, 12);
  bell.gain = 6;
  BandCfg off = bell, bypassed = bell;
  off.on = false;
  bypassed.bypass = true;
  EXPECT_EQ(curve_loudness_db(std::vector{off, bypassed}, 48000, 1), 0.0);

  const double stereo = curve_loudness_db(std::vector{bell}, 48000, 1);
  BandCfg side = bell;
  side.place = Place::from_f(Place::SIDE);
  const double on_side = curve_loudness_db(std::vector{side}, 48000, 1);
  EXPECT_GT(stereo, 0.5);
  // Off stereo the power gained at each point halves, so the dB value comes out near half, a
  // little above it because of the logarithm.
  EXPECT_NEAR(on_side / stereo, 0.5, 0.1);
  EXPECT_EQ(curve_loudness_db(std::vector{bell}, 48000, 0), 0.0);

  // A busy curve: cuts, shelves, a notch deep enough to reach the floor, and placements.
  std::vector<BandCfg> busy;
  for (unsigned i = 0; i < 24; ++i) {
    // The remainders cycle at different lengths, so types, Qs, places and slopes meet in many
    // combinations, with corners from 30 Hz to about 12.5 kHz.
    BandCfg c = cfg_of(i % 8, 30.0 * std::pow(1.3, i), 0.5 + i % 5, 6.0 * (1 + i % 16));
    c.gain = (i % 2 ? -1.0 : 1.0) * (i + 3);
    c.place = Place::from_f(i % 5);
    // One band in the middle is bypassed, so both calculations must skip it.
    c.bypass = i == 9;
    busy.push_back(c);
  }
  for (double scale : {0.0, 0.5, 1.0, 2.0})
    for (double sr : {44100.0, 96000.0}) {
      EXPECT_NEAR(curve_loudness_db(busy, sr, scale), loudness_by_definition(busy, sr, scale), 1e-9)
          << scale << " " << sr;
    }
}

}  // namespace
