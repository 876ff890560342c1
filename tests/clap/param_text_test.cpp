#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "clap/desc.h"
#include "clap/param_text.h"
#include "clap/params.h"
#include "dsp/classic/snap.h"

namespace {

using plenvor::clap::ParamDef;
using plenvor::clap::ParamKind;
using plenvor::clap::Table;
using plenvor::clap::value_text;
using plenvor::dsp::BuiltinInfo;
using plenvor::dsp::ParamSpec;
namespace params = plenvor::clap::params;

// One parameter of each kind and unit.
constexpr std::string_view TYPE_NAMES[] = {"bell", "low shelf", "high shelf"};
constexpr ParamSpec PARAMS[] = {
    {"level_db", "dB", "", -80.0, 0.0, -45.0},                             // 0
    {"time_ms", "ms", "", 5.0, 5000.0, 120.0},                             // 1
    {"freq_hz", "Hz", "", 0.0, 20000.0, 1000.0},                           // 2
    {"pitch_st", "st", "", -24.0, 24.0, 0.0},                              // 3
    {"ratio", ":1", "", 1.0, 20.0, 4.0},                                   // 4
    {"mix", "%", "", 0.0, 100.0, 50.0},                                    // 5
    {"decay_s", "s", "", 0.1, 100.0, 1.0},                                 // 6
    {"amount", "", "", -1e30, 1e30, 0.25},                                 // 7
    {"q", "Q", "", 0.1, 18.0, 0.71},                                       // 8
    {"count", "voices", "", 1.0, 16.0, 3.0},                               // 9
    {"b", "band", "", 0.0, 23.0, 0.0},                                     // 10
    {"type", "enum", "0 bell, 1 low shelf, 2 high shelf", 0.0, 2.0, 0.0, TYPE_NAMES},  // 11
    {"mode", "enum", "modes", 0.0, 3.0, 1.0},                              // 12: a choice without names
    {"on", "bool", "", 0.0, 1.0, 0.0},                                     // 13
};
constexpr BuiltinInfo ROW = {"texts", "Texts", "Texts.", PARAMS, false};

const Table& fixture() {
  static const Table t = Table::build(ROW, false);
  return t;
}

constexpr uint32_t GATE_ROW = 17, THRESHOLD = 0, RELEASE = 4, SC_EXTERNAL = 5;
constexpr uint32_t DB = 0, MS = 1, HZ = 2, ST = 3, RATIO = 4, PCT = 5, SEC = 6, PLAIN = 7, Q = 8, VOICES = 9,
                   BAND = 10, TYPE = 11, MODE = 12, ON = 13;

TEST(ParamText, ValueToText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Table& gate = params::table(GATE_ROW);
  const Table& t = fixture();
  struct Case {
    const Table* t;
    uint32_t pos;
    double v;
    const char* want;
  };
  const Case cases[] = {
      {&gate, THRESHOLD, -45.0, "-45.0 dB"},
      {&gate, THRESHOLD, 3.0, "0.0 dB"},  // clamped
      {&gate, THRESHOLD, nan, "-45.0 dB"},
      {&gate, RELEASE, 120.0, "120.0 ms"},
      {&gate, RELEASE, 1000.0, "1.00 s"},
      {&gate, SC_EXTERNAL, 0.4, "Off"},
      {&gate, SC_EXTERNAL, 0.5, "On"},
      {&t, DB, -0.04, "-0.0 dB"},  // a negative value keeps its sign
      {&t, DB, -0.25, "-0.2 dB"},  // ties to even
      {&t, MS, 999.94, "999.9 ms"},
      {&t, MS, 1234.5, "1.23 s"},
      {&t, HZ, 2500.0, "2.50 kHz"},
      {&t, HZ, 440.0, "440.0 Hz"},
      {&t, ST, 0.0, "+0.00 st"},
      {&t, ST, -1.25, "-1.25 st"},
      {&t, ST, 12.0, "+12.00 st"},
      {&t, RATIO, 4.0, "4.0:1"},
      {&t, PCT, 2.5, "2%"},
      {&t, PCT, 3.5, "4%"},
      {&t, SEC, 1.5, "1.50 s"},
      {&t, PLAIN, 0.125, "0.125"},
      {&t, PLAIN, 1e20, "100000000000000000000.000"},  // never exponent form
      {&t, PLAIN, nan, "0.250"},
      {&t, Q, 0.375, "0.38 Q"},
      {&t, VOICES, 3.4, "3 voices"},
      {&t, BAND, 4.5, "5"},
      {&t, TYPE, 1.0, "low shelf"},
      {&t, TYPE, 7.0, "high shelf"},  // cleaned into the range first
      {&t, MODE, 2.0, "2"},
      {&t, ON, 1.0, "On"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.t->value_to_text(c.pos, c.v), c.want) << c.t->defs[c.pos].name << " " << c.v;
}

TEST(ParamText, ChoiceBeyondItsNamesShowsItsInteger) {
  ParamDef d;
  d.kind = ParamKind::Choice;
  d.min = 0.0;
  d.max = 5.0;
  d.value_names = std::vector<std::string>{"bell", "low shelf", "high shelf"};
  EXPECT_EQ(value_text(d, 1.0), "low shelf");
  EXPECT_EQ(value_text(d, 4.0), "4");
  d.min = 1.0;
  EXPECT_EQ(value_text(d, 1.0), "bell");
  EXPECT_EQ(value_text(d, 0.0), "bell");  // below the minimum counts as the first name
}

TEST(ParamText, TextToValue) {
  const Table& gate = params::table(GATE_ROW);
  const Table& t = fixture();
  using std::nullopt;
  struct Case {
    const Table* t;
    uint32_t pos;
    const char* text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {&gate, THRESHOLD, "-12.5 dB", -12.5},
      {&gate, THRESHOLD, "-100", -80.0},
      {&gate, THRESHOLD, "\xc2\xa0-12 dB\xe3\x80\x80", -12.0},  // Unicode white space around it
      {&gate, RELEASE, "0.5 s", 500.0},
      {&gate, RELEASE, "0.5s", 500.0},
      {&gate, RELEASE, "0.5 S", 500.0},
      {&gate, RELEASE, "0.5 sec", 5.0},  // only exactly "s" means seconds; 0.5 is then cleaned
      {&gate, RELEASE, "1e400", 120.0},  // too large: infinite, so the default
      {&gate, SC_EXTERNAL, "YES", 1.0},
      {&gate, SC_EXTERNAL, " true ", 1.0},
      {&gate, SC_EXTERNAL, "1", 1.0},
      {&gate, SC_EXTERNAL, "Off", 0.0},
      {&gate, SC_EXTERNAL, "0.7", 1.0},
      {&gate, SC_EXTERNAL, "maybe", nullopt},
      {&t, HZ, "2.5 kHz", 2500.0},
      {&t, HZ, "2.5KHZ", 2500.0},
      {&t, HZ, "2.5k", 2.5},
      {&t, HZ, "2.5 hz", 2.5},
      {&t, MS, "2 s", 2000.0},
      {&t, DB, "-3 kHz", -3.0},  // the suffix counts only for its own unit
      {&t, TYPE, "LOW SHELF", 1.0},
      {&t, TYPE, "low_shelf", 1.0},
      {&t, TYPE, " High Shelf ", 2.0},
      {&t, TYPE, "2", 2.0},
      {&t, TYPE, "9", 2.0},
      {&t, TYPE, "notch", nullopt},
      {&t, MODE, "3", 3.0},
      {&t, VOICES, "3.6 voices", 4.0},
      {&t, PLAIN, "1e3", 1000.0},
      {&t, PLAIN, "+.5", 0.5},
      {&t, PLAIN, "5.", 5.0},
      {&t, PLAIN, "-2E-1x", -0.2},
      {&t, PLAIN, "1e-400", 0.0},
      {&t, PLAIN, "", nullopt},
      {&t, PLAIN, "   ", nullopt},
      {&t, PLAIN, "abc", nullopt},
      {&t, PLAIN, "--1", nullopt},
      {&t, PLAIN, "12e", nullopt},
      {&t, PLAIN, "1-2", nullopt},
      {&t, PLAIN, ".", nullopt},
      {&t, PLAIN, "e5", nullopt},
      {&t, PLAIN, "nan", nullopt},
      {&t, PLAIN, "inf", nullopt},
      {&t, PLAIN, "0x10", 0.0},  // the number ends at the x
      {&t, PLAIN, "1,5", 1.0},   // a decimal comma ends the number
      {&t, PLAIN,
       "\xff"
       "12",
       nullopt},  // not UTF-8
      {&t, PLAIN, "12 \xc3", nullopt},
      {&t, PLAIN, "12 \xed\xa0\x80", nullopt},  // an encoded surrogate
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.t->text_to_value(c.pos, c.text), c.want) << c.t->defs[c.pos].name << " '" << c.text << "'";
}

TEST(ParamText, SwitchWordsAndNamesAreTakenAsTheyAre) {
  // A choice named from a minimum that is not whole: the name gives minimum + index unchanged,
  // while a number is cleaned (rounded).
  static constexpr std::string_view NAMES[] = {"a", "b"};
  constexpr ParamSpec P[] = {{"pick", "enum", "0 a, 1 b", 0.25, 1.0, 0.25, NAMES}};
  Table t = Table::build(BuiltinInfo{"odd", "Odd", "Odd.", P, false}, false);
  ASSERT_TRUE(t.defs[0].value_names);
  EXPECT_EQ(t.text_to_value(0, "b"), 1.25);
  EXPECT_EQ(t.text_to_value(0, "1"), 1.0);
}

// Every kind: the text of a value reads back as the same cleaned value when the text shows the
// value exactly, and reading a text is stable: its value's text reads back the same.
TEST(ParamText, RoundTrip) {
  const Table& t = fixture();
  struct Case {
    uint32_t pos;
    double v;
  };
  const Case exact[] = {
      {DB, -45.0},    {DB, 0.0},    {MS, 5.0},     {MS, 120.5},    {MS, 1500.0}, {HZ, 0.0},
      {HZ, 999.9},    {HZ, 2500.0}, {HZ, 20000.0}, {ST, -1.25},    {ST, 0.0},    {ST, 24.0},
      {RATIO, 4.0},   {RATIO, 2.5}, {PCT, 37.0},   {SEC, 0.1},     {SEC, 12.34}, {PLAIN, -0.5},
      {PLAIN, 0.125}, {Q, 0.71},    {VOICES, 3.0}, {VOICES, 16.0}, {BAND, 23.0}, {TYPE, 0.0},
      {TYPE, 1.0},    {TYPE, 2.0},  {MODE, 3.0},   {ON, 0.0},      {ON, 1.0},
  };
  for (const auto& c : exact) {
    std::string text = t.value_to_text(c.pos, c.v);
    EXPECT_EQ(t.text_to_value(c.pos, text), t.clean(c.pos, c.v)) << t.defs[c.pos].name << " " << text;
  }
  for (uint32_t pos = 0; pos < t.defs.size(); ++pos) {
    const auto& d = t.defs[pos];
    double lo = std::max(d.min, -30000.0), hi = std::min(d.max, 30000.0);
    for (int k = 0; k <= 1000; ++k) {
      double v = lo + (hi - lo) * k / 1000.0;
      std::optional<double> once = t.text_to_value(pos, t.value_to_text(pos, v));
      ASSERT_TRUE(once) << d.name << " " << v;
      std::string text = t.value_to_text(pos, *once);
      EXPECT_EQ(t.text_to_value(pos, text), once) << d.name << " " << v << " " << text;
    }
  }
}

}  // namespace

namespace {

// Every parameter of every plug-in row: the text shown for a value reads back within 1 % of the
// range of the value the plug-in holds (the cleaned one: a stepped or snapping control holds its
// step, and answers it to the host), so a typed-in text sets what was shown. Controls that snap to
// whole numbers are stepped for the host as well.
TEST(ParamText, EveryRowsTextsReadBack) {
  for (const auto& row : plenvor::clap::defs()) {
    const Table t = Table::build(row);
    for (uint32_t pos = 0; pos < t.defs.size(); ++pos) {
      const auto& d = t.defs[pos];
      const double span = d.max - d.min, lo = std::max(d.min, -1e6), hi = std::min(d.max, 1e6);
      for (int k = 0; k <= 400; ++k) {
        const double v = lo + (hi - lo) * k / 400.0;
        const double held = t.clean(pos, v);
        const std::string text = t.value_to_text(pos, held);
        const std::optional<double> back = t.text_to_value(pos, text);
        ASSERT_TRUE(back) << row.id << " " << d.name << " " << text;
        EXPECT_LE(std::fabs(*back - held), 0.01 * span)
            << row.id << " " << d.name << ": " << held << " shows as \"" << text << "\", read back as "
            << *back;
        if (std::fabs(*back - held) > 0.01 * span) break;  // one message per parameter
      }
      if (d.kind == ParamKind::Continuous) {
        EXPECT_FALSE(plenvor::dsp::classic::snaps_to_whole_numbers(row.id, d.name))
            << row.id << " " << d.name;
      }
    }
  }
}

}  // namespace

namespace {

// A parameter without a unit has the empty unit, so hosts and knobs show a bare number ("0.50",
// not "0.50 -"): no row carries a placeholder unit made only of punctuation.
TEST(ParamText, UnitlessParametersShowABareNumber) {
  for (const auto& row : plenvor::clap::defs()) {
    const Table t = Table::build(row);
    for (uint32_t pos = 0; pos < t.defs.size(); ++pos) {
      const auto& d = t.defs[pos];
      const bool placeholder =
          !d.unit.empty() && std::all_of(d.unit.begin(), d.unit.end(), [](char c) { return std::ispunct(c) && c != '%'; });
      EXPECT_FALSE(placeholder) << row.id << " " << d.name << " has the unit \"" << d.unit << "\"";
      if (!d.unit.empty() || d.kind != ParamKind::Continuous) continue;
      const std::string text = t.value_to_text(pos, t.clean(pos, d.def));
      EXPECT_TRUE(!text.empty() && std::isdigit(static_cast<unsigned char>(text.back())))
          << row.id << " " << d.name << " shows \"" << text << "\"";
    }
  }
}

}  // namespace
