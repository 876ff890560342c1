// Recipe wavetables and user wavetables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "dsp/ulvo/recipes.h"
#include "dsp/ulvo/tables.h"
#include "json/parse.h"
#include "json/write.h"
#include "support/alloc_guard.h"

namespace {

namespace tables = plenvor::dsp::ulvo::tables;
namespace recipes = plenvor::dsp::ulvo::recipes;
using tables::Bin;
using tables::Spectrum;

// Looks a recipe up by exact name. A missing name records a failure that doesn't stop the test and
// falls back to the first recipe, so callers always hold a valid reference, though their later
// checks then run on the wrong row.
const recipes::Recipe& row(const char* name) {
  for (const recipes::Recipe& r : recipes::RECIPES)
    if (std::string(r.name) == name) return r;
  ADD_FAILURE() << "no recipe " << name;
  return recipes::RECIPES[0];
}

// Renders recipe r at position p into a full-size spectrum that starts at zero, so a bin the
// recipe leaves alone reads as silent. A refused kind is reported under the recipe's name, and the
// spectrum is still returned.
Spectrum rendered(const recipes::Recipe& r, float p) {
  Spectrum s(tables::BINS);
  EXPECT_TRUE(recipes::render(r.kind, r.params, s, p)) << r.name;
  return s;
}

// Harmonics louder than -100 dB of the strongest one.
std::vector<size_t> sounding(const Spectrum& s) {
  float top = 0;
  for (const Bin& b : s) top = std::max(top, std::abs(b));
  std::vector<size_t> out;
  // Bin 0 counts towards the peak but is never listed. The comparison is strict, so an all-zero
  // spectrum gives an empty list instead of every harmonic.
  for (size_t k = 1; k < s.size(); ++k)
    if (std::abs(s[k]) > 1e-5f * top) out.push_back(k);
  return out;
}

TEST(UlvoRecipes, RowsAreWhatThePickerShows) {
  // The first and last names pin both ends of the table's order.
  EXPECT_EQ(recipes::RECIPES.front().name, std::string("Soft Saw Stack"));
  EXPECT_EQ(recipes::RECIPES.back().name, std::string("Shift Register"));
  for (const recipes::Recipe& r : recipes::RECIPES) {
    Spectrum s(tables::BINS);
    EXPECT_TRUE(recipes::render(r.kind, r.params, s, 0.5f)) << r.name;
    EXPECT_TRUE(r.frames == 16 || r.frames == 32 || r.frames == 48 || r.frames == 64) << r.name;
  }
  // The non-zero fill lets the last check catch a refused render that clears or partly writes its
  // output.
  Spectrum untouched(tables::BINS, Bin(0.5f, 0.25f));
  // Kinds match exactly: an empty name, a capital letter or a trailing space must each be refused.
  for (const char* kind : {"", "Additive", "noise", "chip "})
    EXPECT_FALSE(recipes::render(kind, recipes::RECIPES[0].params, untouched, 0.5f)) << kind;
  EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](Bin b) { return b == Bin(0.5f, 0.25f); }));
}

TEST(UlvoRecipes, OrgansSetTheirDrawbars) {
  const auto& flute = row("Flute to Full");
  const Spectrum first = rendered(flute, 0.0f);
  EXPECT_EQ(sounding(first), std::vector<size_t>{1});
  EXPECT_NEAR(std::abs(first[1]), 1.0f, 1e-6f);
  const Spectrum full = rendered(flute, 1.0f);
  const std::vector<size_t> bars = {1, 2, 3, 4, 6, 8, 10, 12, 16};
  EXPECT_EQ(sounding(full), bars);
  for (size_t k : bars) EXPECT_NEAR(std::abs(full[k]), 1.0f, 1e-6f) << k;

  const auto& jazz = row("Jazz Organ");
  for (float p : {0.0f, 0.4f, 1.0f}) {
    const Spectrum s = rendered(jazz, p);
    // These 14 harmonics (20, 23, ... 59) must hold the same level at every position, so they
    // don't move with the sweep.
    for (size_t k = 20; k <= 59; k += 3) EXPECT_NEAR(std::abs(s[k]), 0.018f, 1e-6f) << k << " at " << p;
  }
}

TEST(UlvoRecipes, ChipPulsesHaveTheirDuties) {
  // A pulse of duty 1/n has no harmonics at multiples of n.
  const auto& duty = row("Duty Steps");
  // Positions 0, 5/15 and 1 give duties of 1/2, 1/4 and 1/16. At 1/4, for example, harmonics 4, 8,
  // 12 and so on must vanish.
  for (auto [p, n] : {std::pair{0.0f, size_t{2}}, {5.0f / 15.0f, size_t{4}}, {1.0f, size_t{16}}}) {
    const Spectrum s = rendered(duty, p);
    for (size_t k = 1; k < tables::BINS; ++k) {
      if (k % n == 0) {
        EXPECT_LT(std::abs(s[k]), 1e-4f) << k << " at " << p;
      } else if (k < 40) {
        // The lower bound stops at harmonic 40 because a pulse's harmonics fall off as 1/k, so
        // high ones may be small without being absent.
        EXPECT_GT(std::abs(s[k]), 1e-3f) << k << " at " << p;
      }
    }
  }
  // The shift register repeats an 8-step pattern 8 times a cycle at 0, a 64-step one from 0.6 on.
  const auto& shift = row("Shift Register");
  // A waveform that repeats 8 times within the cycle can only hold harmonics that are multiples of
  // 8.
  for (size_t k : sounding(rendered(shift, 0.0f))) EXPECT_EQ(k % 8, 0u) << k;
  const auto wide = sounding(rendered(shift, 0.6f));
  EXPECT_TRUE(std::any_of(wide.begin(), wide.end(), [](size_t k) { return k % 8 != 0; }));
}

TEST(UlvoRecipes, FmIndexesStartWhereTheRowsSay) {
  EXPECT_EQ(sounding(rendered(row("FM 1:3 Stack"), 0.0f)), std::vector<size_t>{1});
  // The outer index holds at 2.5 with the inner modulator silent: sin(t + 2.5 sin 2t), whose
  // odd harmonics are absent.
  const auto inner = sounding(rendered(row("FM Inner Sweep"), 0.0f));
  // More than three harmonics shows that the outer index is already open at position 0; a plain
  // sine would pass the parity check below on its own.
  EXPECT_GT(inner.size(), 3u);
  // A modulator at twice the carrier puts sidebands at 1 ± 2n, and those that fold back from
  // negative frequencies are odd too, so each sounding harmonic must be odd.
  EXPECT_TRUE(std::all_of(inner.begin(), inner.end(), [](size_t k) { return k % 2 == 1; }));
}

TEST(UlvoRecipes, VoicesStopAt12kHz) {
  const auto& bass = row("Bass Vowels");
  for (float p : {0.0f, 0.3f, 0.77f, 1.0f}) {
    const Spectrum s = rendered(bass, p);
    EXPECT_EQ(sounding(s).back(), 146u) << p;
    // The bins past 146 are compared with exact zero, which is stricter than the -100 dB floor
    // used by sounding().
    EXPECT_TRUE(std::all_of(s.begin() + 147, s.end(), [](Bin b) { return b == Bin{}; }));
  }
}

TEST(UlvoRecipes, WalksKeepTheirPartialsAsTheyDrift) {
  const auto& drift = row("Drift A");
  std::vector<size_t> all(24);
  for (size_t k = 0; k < 24; ++k) all[k] = k + 1;
  for (unsigned f = 0; f < drift.frames; ++f) {
    // Dividing by frames - 1 puts the first frame at position 0 and the last at exactly 1.
    const Spectrum s = rendered(drift, static_cast<float>(f) / static_cast<float>(drift.frames - 1));
    // Comparing two booleans checks both directions: harmonics 1 to 24 must be non-zero and those
    // from 25 up exactly zero, in each frame.
    for (size_t k = 1; k < tables::BINS; ++k) EXPECT_EQ(s[k] != Bin{}, k <= 24) << k << " in frame " << f;
  }
  // Without this, a table whose frames were all alike would pass the loop above.
  EXPECT_NE(rendered(drift, 0.0f)[5], rendered(drift, 0.5f)[5]);
}

TEST(UlvoRecipes, GrowlStaysBelowHarmonic700) {
  const auto& growl = row("Shred");
  for (float p : {0.0f, 0.5f, 1.0f}) {
    const Spectrum s = rendered(growl, p);
    EXPECT_TRUE(std::all_of(s.begin() + 700, s.end(), [](Bin b) { return b == Bin{}; })) << p;
    // Guards against an empty or nearly empty spectrum, which would meet the upper limit
    // trivially.
    EXPECT_GT(sounding(s).size(), 50u) << p;
  }
}

TEST(UlvoRecipes, KindsThatSetEveryBinStayInsideShortSpectra) {
  for (const char* name : {"Smear", "Stretch", "Comb Sweep", "Partial Shift", "Growl A", "Gong", "Duty Steps"}) {
    const auto& r = row(name);
    std::vector<Bin> padded(300, Bin(7.0f, 7.0f));
    // The span covers 200 of the 300 bins. The other 100 hold a marker value, so a kind that loops
    // to the full bin count instead of the span's size overwrites it and is caught.
    const std::span<Bin> bins(padded.data(), 200);
    recipes::render(r.kind, r.params, bins, 0.5f);
    EXPECT_TRUE(std::all_of(padded.begin() + 200, padded.end(), [](Bin b) { return b == Bin(7.0f, 7.0f); })) << name;
  }
}

// --- User tables ----------------------------------------------------------------------------

// Records packed by Python's struct module (tests/data/ulvo_user_tables.jsonl).
TEST(UlvoUserTables, RecordsBecomeTheirBins) {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/ulvo_user_tables.jsonl");
  ASSERT_TRUE(in);
  std::string line;
  size_t cases = 0;
  while (std::getline(in, line)) {
    auto doc = plenvor::json::parse_document(line);
    ASSERT_TRUE(doc) << line;
    const plenvor::json::Node root = doc->node();
    auto table = recipes::read_user_table(*root.find("table"));
    ASSERT_TRUE(table) << table.error().message();
    const std::vector<Spectrum> spectra = table->spectra();
    ASSERT_EQ(spectra.size(), root.find("frames")->value().get<size_t>()) << table->name;
    // The `bins` list is sparse: each entry holds frame, harmonic, real part and imaginary part.
    // Bins it doesn't mention stay zero here and so must decode to zero as well.
    std::vector<std::vector<Bin>> want(spectra.size(), std::vector<Bin>(tables::BINS));
    for (const auto& b : root.find("bins")->value())
      want[b[0].get<size_t>()][b[1].get<size_t>()] = Bin(b[2].get<float>(), b[3].get<float>());
    for (size_t f = 0; f < spectra.size(); ++f) {
      ASSERT_EQ(spectra[f].size(), tables::BINS);
      for (size_t k = 0; k < tables::BINS; ++k)
        EXPECT_LT(std::abs(spectra[f][k] - want[f][k]), 1e-6f) << table->name << " frame " << f << " harmonic " << k;
    }
    ++cases;
  }
  // An empty or truncated data file would otherwise pass without checking anything.
  EXPECT_GE(cases, 8u);
}

// Rescans the data file on each call and returns the first readable record with this name.
// Unreadable records are skipped; if nothing matches, or the file can't be opened, it records a
// failure and returns a default table.
recipes::UserTable user(const std::string& name) {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/ulvo_user_tables.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    auto doc = plenvor::json::parse_document(line);
    auto table = recipes::read_user_table(*doc->node().find("table"));
    if (table && table->name == name) return *table;
  }
  ADD_FAILURE() << "no user table " << name;
  return {};
}

TEST(UlvoUserTables, PlayNormalisedAndSilentFramesAsSines) {
  const auto spike = tables::get_user(user("spike"));
  // Level 0 of frame 0, cut to one period before the peak is searched.
  const std::span<const float> w = spike->cycle(0, 0).first(tables::CYCLE);
  EXPECT_NEAR(*std::max_element(w.begin(), w.end()), 3.5f, 1e-4f);
  const auto crest8 = tables::get_user(user("crest 8"));
  EXPECT_NEAR(crest8->cycle(0, 0)[0], 2.0f, 1e-4f);  // 32 cosines peak at phase 0

  // Phase 16384 sounds as -a sin: the cycle's quarter point is the trough.
  recipes::UserTable t = user("full");
  t.data = "AAAAAP//AEA=";  // harmonic 1 silent, harmonic 2 amplitude 1 at phase pi/2
  const auto quarter = tables::get_user(t);
  // Sample 256 of 2048 is an eighth of the cycle, which is a quarter turn for harmonic 2, hence
  // its trough.
  EXPECT_NEAR(quarter->cycle(0, 0)[256], -1.0f, 1e-5f);  // -sin(2t) at t = pi/4

  // Malformed base64 and empty data must not fail: they end in the same samples, bit for bit, as a
  // table built from an empty spectrum after normalising.
  for (const char* data : {"AAAA*AAA", "AAAAAAA", "AAAAAA==", ""}) {
    t.data = data;
    const auto silent = tables::get_user(t);
    const auto sine = tables::build(std::vector<Spectrum>{tables::normalise({})});
    EXPECT_EQ(silent->data, sine.data) << data;
  }
  const tables::Display d = tables::display_user(user("tall"));
  EXPECT_EQ(d.frames, 32u);
}

TEST(UlvoUserTables, HugeDataCostsNoMoreThanTheRecordsUsed) {
  recipes::UserTable t;
  // Both counts are 2^63, so their product, or either one times a 4-byte record, wraps to 0 in 64
  // bits. Sizes have to be limited before they are multiplied.
  t.frames = uint64_t{1} << 63;
  t.harm = uint64_t{1} << 63;
  // Filled outside the counted lambda, so the string's own 50 MB isn't measured. Decoding all of
  // it would allocate about 39 MB and break the limit below.
  t.data.assign(50u << 20, 'A');
  const auto counts = plenvor::test::count_allocs([&] {
    const auto spectra = t.spectra();
    EXPECT_EQ(spectra.size(), 32u);
  });
  // 32 spectra of 1024 bins and the 32 x 1023 records they use, whatever the 50 MB say.
  EXPECT_LT(counts.bytes, 32 * 1024 * 8 + 32 * 1023 * 4 + 16384) << counts;
}

TEST(UlvoUserTables, ReadsBothFormsAndRefusesWithThePlace) {
  const std::string data = R"("AAAAAA==")";
  // The unknown key `extra`, nested value included, is skipped in the object form.
  auto object = recipes::read_user_table(R"({"name":"n","about":"a","frames":2,"harm":3,"extra":[1,{}],"data":)" + data + "}");
  ASSERT_TRUE(object) << object.error().message();
  EXPECT_EQ(object->frames, 2u);
  EXPECT_EQ(object->harm, 3u);
  // The array form carries the same five fields by position: name, about, frames, harm, data.
  auto array = recipes::read_user_table(R"(["n","a",2,3,)" + data + "]");
  ASSERT_TRUE(array) << array.error().message();
  EXPECT_EQ(*array, *object);
  // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold, so the count must
  // be read as unsigned. It is kept as given in the record and limited to 32 only by spectra().
  auto big = recipes::read_user_table(R"(["n","a",9223372036854775808,0,""])");
  ASSERT_TRUE(big) << big.error().message();
  EXPECT_EQ(big->frames, uint64_t{1} << 63);
  EXPECT_EQ(big->spectra().size(), 32u);
  // Writing uses the object form with fields in this order, and the skipped `extra` doesn't come
  // back.
  EXPECT_EQ(plenvor::json::write_compact(recipes::user_table_json(*object)),
            R"({"name":"n","about":"a","frames":2,"harm":3,"data":"AAAAAA=="})");

  struct Case {
    const char* text;
    // Columns count from 1. A bad value is placed at its first character:
    // `{"name":"n","about":"a","frames":` takes 33 characters, so the value is at 34. A duplicate
    // is placed at the second key's opening quote, and a missing field or wrong length at the
    // closing bracket.
    const char* message;
  } cases[] = {
      {R"({"name":"n","about":"a","frames":1,"harm":1})", "missing field `data` at line 1 column 44"},
      {R"({"name":"n","about":"a","frames":1,"harm":1,"data":"","name":"m"})", "duplicate field `name` at line 1 column 55"},
      {R"({"name":1,"about":"a","frames":1,"harm":1,"data":""})", "invalid type: integer `1`, expected a string at line 1 column 9"},
      {R"({"name":"n","about":"a","frames":-1,"harm":1,"data":""})",
       "invalid value: integer `-1`, expected an integer from 0 to 18446744073709551615 at line 1 column 34"},
      {R"({"name":"n","about":"a","frames":1.5,"harm":1,"data":""})",
       "invalid type: floating point `1.5`, expected an integer from 0 to 18446744073709551615 at line 1 column 34"},
      {R"({"name":"n","about":"a","frames":1,"harm":"2","data":""})",
       "invalid type: string \"2\", expected an integer from 0 to 18446744073709551615 at line 1 column 43"},
      {R"({"name":"n","about":"a","frames":1,"harm":1,"data":null})", "invalid type: null, expected a string at line 1 column 52"},
      {R"(["n","a",1,1])", "invalid length 4, expected struct UserTable with 5 elements at line 1 column 13"},
      {R"(["n","a",1,1,"",""])", "invalid length 6, expected struct UserTable with 5 elements at line 1 column 19"},
      {R"("n")", "invalid type: string \"n\", expected struct UserTable at line 1 column 1"},
      {R"({"name":"n","about":"a","frames":18446744073709551616,"harm":1,"data":""})",
       "invalid type: floating point `1.8446744073709552e19`, expected an integer from 0 to 18446744073709551615 at line 1 column 34"},
  };
  // The last case is 2^64, one past the unsigned range, which the parser hands over as floating
  // point; that is why its message names that type.
  for (const Case& c : cases) {
    auto got = recipes::read_user_table(c.text);
    ASSERT_FALSE(got) << c.text;
    // The whole text is compared, so any change to wording or position in the reader's errors has
    // to be made here too.
    EXPECT_EQ(got.error().message(), c.message) << c.text;
  }
}

}  // namespace
