/*
 * Pins down how parameter values become text, how typed text becomes a value again, and how a
 * value snaps to the resolution it is shown at. Most tests walk a table of inputs and exact
 * results, so a changed digit, sign or space in the output fails a row. Rounding differs between
 * the paths: text output sends exact ties to the even digit, while quant and note numbers move
 * halves away from zero. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <cmath>
#include <limits>

#include "kit/fmt.h"

namespace plenvor::panels::kit {
namespace {

struct ShowCase {
  Fmt kind;
  double v;
  const char* want;
};

// The layout is picked from the raw value, before rounding: 999.6 is below 1000 and so reads "1000
// Hz", 9999.9 still gets two decimals as "10.00 kHz", and 99.96 keeps its decimal as "100.0 ms"
// where 100 has none. For dB, cents and semitones a value that rounds to zero loses its sign, but
// -0.5 cents sits on the edge and gives "-0 ct". Notes are limited to 0..127, NaN reads as note 0,
// and a kind outside the enum is shown as a note.
TEST(Fmt, ShowEveryKind) {
  const ShowCase cases[] = {
      {Fmt::Hz, 55, "55.0 Hz"},
      {Fmt::Hz, 440, "440 Hz"},
      {Fmt::Hz, 999.6, "1000 Hz"},
      {Fmt::Hz, 1250, "1.25 kHz"},
      {Fmt::Hz, 9999.9, "10.00 kHz"},
      {Fmt::Hz, 12500, "12.5 kHz"},
      {Fmt::Hz, -3, "-3.0 Hz"},
      {Fmt::Hz, NAN, "nan Hz"},
      {Fmt::Db, 0.04, "0.0 dB"},
      {Fmt::Db, -0.04, "0.0 dB"},
      {Fmt::Db, 3, "+3.0 dB"},
      {Fmt::Db, -6, "-6.0 dB"},
      {Fmt::Db, -0.06, "-0.1 dB"},
      {Fmt::Db, 0.05, "+0.1 dB"},
      {Fmt::Plain, 0.125, "0.12"},
      {Fmt::Plain, 0.375, "0.38"},
      {Fmt::Plain, -0.001, "-0.00"},
      {Fmt::Plain, -0.0, "-0.00"},
      {Fmt::Plain, 1e6, "1000000.00"},
      {Fmt::Percent, 0.5, "50 %"},
      {Fmt::Percent, 1, "100 %"},
      {Fmt::Percent, 0.125, "12 %"},
      {Fmt::Percent, 0.135, "14 %"},
      {Fmt::Percent, -0.001, "-0 %"},
      {Fmt::Ms, 12.34, "12.3 ms"},
      {Fmt::Ms, 99.96, "100.0 ms"},
      {Fmt::Ms, 100, "100 ms"},
      {Fmt::Ms, 250.4, "250 ms"},
      {Fmt::Ms, 0.25, "0.2 ms"},
      {Fmt::Ms, 0.35, "0.3 ms"},
      {Fmt::Ratio, 4, "4.0:1"},
      {Fmt::Ratio, 2.25, "2.2:1"},
      {Fmt::Cents, 0.4, "0 ct"},
      {Fmt::Cents, 7, "+7 ct"},
      {Fmt::Cents, -12.6, "-13 ct"},
      {Fmt::Cents, 2.5, "+2 ct"},
      {Fmt::Cents, -0.5, "-0 ct"},
      {Fmt::Semitones, 12, "+12.0 st"},
      {Fmt::Semitones, -0.04, "0.0 st"},
      {Fmt::Semitones, -7, "-7.0 st"},
      {Fmt::Note, 60, "C4"},
      {Fmt::Note, 61.5, "D4"},
      {Fmt::Note, -3, "C-1"},
      {Fmt::Note, 300, "G9"},
      {Fmt::Note, NAN, "C-1"},
      {Fmt::Note, 60.5, "C#4"},
      {static_cast<Fmt>(200), 69, "A4"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports all failing rows, each with
  // its kind and value.
  for (const auto& c : cases)
    EXPECT_EQ(show(c.kind, c.v), c.want) << "kind " << int(c.kind) << " value " << c.v;
}

TEST(Fmt, NumbersRoundTheExactValueTiesToEven) {
  // 0.125 and 0.375 are exact binary values: true ties. 2.675 is stored just below the tie.
  EXPECT_EQ(fixed(0.125, 2), "0.12");
  EXPECT_EQ(fixed(0.375, 2), "0.38");
  EXPECT_EQ(fixed(2.675, 2), "2.67");
  EXPECT_EQ(fixed(2.5, 0), "2");
  EXPECT_EQ(fixed(3.5, 0), "4");
  EXPECT_EQ(fixed(-2.5, 0), "-2");
  // With the third argument set, zero carries the sign it is stored with, and -0.01 keeps its
  // minus after rounding to zero. Plain zero therefore gets a plus here, unlike the unsigned "0.0
  // dB" that show gives.
  EXPECT_EQ(fixed(0, 1, true), "+0.0");
  EXPECT_EQ(fixed(-0.0, 1, true), "-0.0");
  EXPECT_EQ(fixed(-0.01, 1, true), "-0.0");
  // 1e300 has 301 digits before the point, so the result must not be cut to a short fixed buffer.
  EXPECT_EQ(fixed(1e300, 0).size(), 301u);
}

TEST(Fmt, NoteNamesCoverTheByte) {
  EXPECT_EQ(note_name(0), "C-1");
  EXPECT_EQ(note_name(60), "C4");
  EXPECT_EQ(note_name(69), "A4");
  EXPECT_EQ(note_name(127), "G9");
  // The octave is the number divided by 12, less one: 255 is 21 * 12 + 3, hence D# in octave 20.
  // No limit to 127 applies here, unlike in show.
  EXPECT_EQ(note_name(255), "D#20");
  EXPECT_EQ(note_name(11), "B-1");
}

// Units match by exact text, so "hz" takes the general form of two decimals plus the unit. An
// empty unit means a fraction shown as percent, whereas "%" is printed unscaled. Here -0.04 dB
// keeps its minus, which show would drop.
TEST(Fmt, ParamUnitsByText) {
  const struct {
    const char* unit;
    double v;
    const char* want;
  } cases[] = {
      {"", 0.5, "50%"},         {"Q", 0.707, "Q 0.71"},    {"Hz", 55, "55 Hz"},
      {"Hz", 2500, "2.50 kHz"}, {"Hz", 12000, "12.0 kHz"}, {"dB", -0.04, "-0.0 dB"},
      {"dB", 0, "+0.0 dB"},     {"ms", 12.34, "12.3 ms"},  {":1", 4, "4.0:1"},
      {"beats", 0, "free"},     {"beats", -0.0, "free"},   {"beats", 0.25, "0.25 bt"},
      {"st", 3, "3.00 st"},     {"%", 0.5, "0.50 %"},      {"hz", 55, "55.00 hz"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_param(c.unit, c.v), c.want) << c.unit << " " << c.v;
}

// Case and outer spaces don't matter, and a repeated suffix is accepted, but a suffix without a
// number gives none. A "k" multiplies after the exponent is read, so "1e3k" is 1000 * 1000. Notes
// take a number or a name: "Bb3" is (3 + 1) * 12 + 10 = 58.
TEST(Fmt, ParseTypedText) {
  const double none = std::numeric_limits<double>::quiet_NaN();  // marks "gives none"
  const struct {
    Fmt kind;
    const char* text;
    double want;
  } cases[] = {
      {Fmt::Hz, "2.5k", 2500},
      {Fmt::Hz, "2.5 kHz", 2500},
      {Fmt::Hz, "2500", 2500},
      {Fmt::Hz, "+2500 Hz", 2500},
      {Fmt::Hz, "2500hzhz", 2500},
      {Fmt::Hz, "k", none},
      {Fmt::Hz, "kHz", none},
      {Fmt::Hz, "1e3k", 1000000},
      {Fmt::Hz, "  440 HZ ", 440},
      {Fmt::Percent, "50", 0.5},
      {Fmt::Percent, "50%", 0.5},
      {Fmt::Percent, "50 %", 0.5},
      {Fmt::Percent, "50%%", 0.5},
      {Fmt::Ratio, "4:1", 4},
      {Fmt::Ratio, "4", 4},
      {Fmt::Ratio, ":1", none},
      {Fmt::Cents, "+25 cents", 25},
      {Fmt::Cents, "25c", 25},
      {Fmt::Cents, "25 ct", 25},
      {Fmt::Db, "-6 dB", -6},
      {Fmt::Db, "+ 6", none},
      {Fmt::Db, "++6", 6},
      {Fmt::Db, "6dbdb", 6},
      {Fmt::Ms, "12.5 ms", 12.5},
      {Fmt::Semitones, "-7 st", -7},
      {Fmt::Plain, "", none},
      {Fmt::Plain, "abc", none},
      {Fmt::Plain, "1,5", none},
      {Fmt::Plain, "1e3", 1000},
      {Fmt::Plain, "5.", 5},
      {Fmt::Plain, ".5", 0.5},
      {Fmt::Plain, ".", none},
      {Fmt::Plain, "0x10", none},
      {Fmt::Plain, "1e", none},
      {Fmt::Plain, "1 000", none},
      {Fmt::Plain, "-1E-2", -0.01},
      {Fmt::Plain, "1e999", INFINITY},
      {Fmt::Plain, "-1e-999", -0.0},
      {Fmt::Plain, "Infinity", INFINITY},
      {Fmt::Plain, "-inf", -INFINITY},
      {Fmt::Note, "60", 60},
      {Fmt::Note, "C4", 60},
      {Fmt::Note, "c4", 60},
      {Fmt::Note, "Db4", 61},
      {Fmt::Note, "61.5", 61.5},
      {Fmt::Note, "H4", none},
      {Fmt::Note, "C-1", 0},
      {Fmt::Note, "Bb3", 58},
      {static_cast<Fmt>(9), "A4", 69},
      {Fmt::Plain, "C4", none},
  };
  for (const auto& c : cases) {
    const auto got = parse(c.kind, c.text);
    if (std::isnan(c.want)) {
      EXPECT_FALSE(got.has_value()) << int(c.kind) << " '" << c.text << "' gave " << got.value_or(0);
    } else {
      // ASSERT ends the test here, because reading an empty optional on the next line would be
      // undefined.
      ASSERT_TRUE(got.has_value()) << int(c.kind) << " '" << c.text << "'";
      EXPECT_EQ(*got, c.want) << int(c.kind) << " '" << c.text << "'";
    }
  }
  // Typed "nan" is a real result, so it can't be a table row, where NaN stands for none.
  const auto nan = parse(Fmt::Plain, "nan");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
}

// Hz keeps three significant digits, so the step grows with the value: 12.345 gives 12.3 and 12345
// gives 12300. Percent works on the fraction, in steps of 0.01. Plain 0.125 snaps to 0.13 although
// show prints "0.12".
TEST(Fmt, QuantSnapsToTheShownResolution) {
  const struct {
    Fmt kind;
    double v, want;
  } cases[] = {
      {Fmt::Hz, 1234.5, 1230},   {Fmt::Hz, 12345, 12300},       {Fmt::Hz, 123.45, 123},
      {Fmt::Hz, 12.345, 12.3},   {Fmt::Percent, 0.12345, 0.12}, {Fmt::Ms, 123.5, 124},
      {Fmt::Ms, 99.94, 99.9},    {Fmt::Note, 61.5, 62},         {Fmt::Cents, -2.5, -3},
      {Fmt::Db, -0.05, -0.1},    {Fmt::Ratio, 4.04, 4.0},       {Fmt::Semitones, 0.25, 0.3},
      {Fmt::Plain, 0.125, 0.13},
  };
  // The tolerance is needed because multiples of 0.1 or 0.01 have no exact binary form.
  for (const auto& c : cases) EXPECT_NEAR(quant(c.kind, c.v), c.want, 1e-9) << int(c.kind) << " " << c.v;
  EXPECT_TRUE(std::isnan(quant(Fmt::Db, NAN)));
}

}  // namespace
}  // namespace plenvor::panels::kit
