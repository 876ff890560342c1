// Building band-limited wavetables, the loudness rule, the caches and previews, the factory generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <set>
#include <string>
#include <vector>

#include "dsp/audio_thread.h"
#include "dsp/ulvo/recipes.h"
#include "dsp/ulvo/tables.h"
#include "fft/fft.h"
#include "support/golden.h"

namespace {

namespace tables = plenvor::dsp::ulvo::tables;
using tables::Bin;
using tables::Spectrum;

// Checks band-limited wavetables by going back and forth between harmonics and samples: a spectrum
// is written by hand or taken from a generator, turned into cycles, and then compared with a
// direct formula or measured again by a double-precision transform. Bin k stands for Re(X_k e^(i k
// t)), so a plain sine is -i and a cosine is 1; the helpers and expected values share that
// convention. Other tests pin the clamping of table indices, the lifetime of cached tables and the
// calls that abort the program. The parameterised suite at the end applies the band-limit and
// loudness checks to tables fetched by index.
constexpr double PI = 3.14159265358979323846;

// Harmonic magnitudes and phases of one stored cycle, measured in double precision: X_k such that
// the cycle is the sum of Re(X_k e^(i k t)).
std::vector<std::complex<double>> measure(std::span<const float> cycle) {
  plenvor::fft::RealTransform<double> t =
      plenvor::fft::made_or_bad_alloc(plenvor::fft::RealTransform<double>::make(tables::CYCLE));
  // A stored cycle carries one extra sample that repeats the first, so the copy stops at CYCLE;
  // the repeat is not part of the period being transformed.
  std::copy(cycle.begin(), cycle.begin() + tables::CYCLE, t.signal().begin());
  t.forward();
  std::vector<std::complex<double>> x(t.spectrum().begin(), t.spectrum().end());
  // A cosine of amplitude A leaves A * CYCLE / 2 in bin k, its other half belonging to -k, so 2 /
  // CYCLE gives A back. Bin 0 has no such twin and comes out at twice the mean, which is harmless
  // where it is expected to be zero.
  for (auto& v : x) v *= 2.0 / tables::CYCLE;
  return x;
}

double peak_of(std::span<const float> w) {
  double p = 0;
  for (float v : w) p = std::max(p, std::fabs(static_cast<double>(v)));
  return p;
}

// Sums the squares in double, so rounding over a whole cycle stays well below the tolerances used
// here. The span must not be empty, because its size is the divisor.
double rms_of(std::span<const float> w) {
  double e = 0;
  for (float v : w) e += static_cast<double>(v) * v;
  return std::sqrt(e / static_cast<double>(w.size()));
}

// The harmonics 1 to count are equal and in phase, so they all peak together at t = 0: the peak is
// count and the RMS is sqrt(count / 2). Peak/RMS is therefore sqrt(2 * count), for example 8 for
// 32 harmonics. count must stay below BINS.
Spectrum cosines(size_t count) {
  Spectrum s(tables::BINS);
  for (size_t k = 1; k <= count; ++k) s[k] = 1.0f;
  return s;
}

TEST(UlvoTables, LevelsHalveTheHarmonicsEveryOctave) {
  // Two levels make an octave: the entries are 1023 / 2^(level / 2) rounded down, such as 1023 /
  // 1.414 = 723 at level 1 and 511 at level 2. The last would round to 0 and is held at 1, so the
  // top level still has a fundamental.
  const std::vector<uint32_t> want = {1023, 723, 511, 361, 255, 180, 127, 90, 63, 45, 31,
                                      22,   15,  11,  7,   5,   3,   2,   1,  1,  1};
  for (size_t level = 0; level < tables::LEVELS; ++level) EXPECT_EQ(tables::harmonics_at(level), want[level]) << level;
  // A level is chosen so that its top harmonic stays below half the rate.
  EXPECT_EQ(tables::level_for(1.0f / 2046.0f), 0u);
  // At 1 / 2046 cycles per sample, harmonic 1023 lands exactly on half the rate and level 0 is
  // still accepted. One percent faster puts it at 0.505, so level 1 must take over, where 723
  // harmonics reach about 0.357.
  EXPECT_EQ(tables::level_for(1.01f / 2046.0f), 1u);
  EXPECT_EQ(tables::level_for(0.49f), 20u);
  EXPECT_EQ(tables::level_for(0.0f), 0u);
  for (size_t level = 0; level < tables::LEVELS; ++level) {
    // Steps through the increments just under each level's limit; the factor 0.999 keeps the
    // product strictly below 0.5 despite rounding.
    const float inc = std::pow(2.0f, static_cast<float>(level) / 2.0f) / 2046.0f * 0.999f;
    if (inc > 0.49f) break;
    const uint32_t chosen = tables::level_for(inc);
    EXPECT_LT(inc * static_cast<float>(tables::harmonics_at(chosen)), 0.5f) << level;
  }
}

TEST(UlvoTables, ToTimeSumsTheHarmonicsAskedFor) {
  // The second argument caps the harmonics that are summed. Bin 200 is filled but lies above the
  // cap of 100, so any trace of it would show as an error of up to 0.25.
  Spectrum s(tables::BINS);
  s[1] = Bin(0.0f, -1.0f);   // sin t
  s[3] = Bin(0.5f, 0.0f);    // 0.5 cos 3t
  s[200] = Bin(0.25f, 0.0f); // beyond m
  const std::vector<float> w = tables::to_time(s, 100);
  ASSERT_EQ(w.size(), tables::CYCLE);
  for (size_t n : {0u, 1u, 300u, 1024u, 2047u}) {
    const double t = 2 * PI * static_cast<double>(n) / tables::CYCLE;
    EXPECT_NEAR(w[n], std::sin(t) + 0.5 * std::cos(3 * t), 1e-5) << n;
  }
}

// The loudness rule: peak 1 up to a peak/RMS of 4, RMS 0.25 up to 14, peak 3.5 beyond.
TEST(UlvoTables, NormaliseFollowsTheLoudnessRule) {
  // A square wave has odd harmonics of 4 / (pi k). Cut off at the top bin it overshoots at its
  // edges, so its RMS after scaling to peak 1 has no round value and is left unchecked.
  Spectrum square(tables::BINS);
  for (size_t k = 1; k < tables::BINS; k += 2) square[k] = Bin(0.0f, -4.0f / (static_cast<float>(PI) * k));
  Spectrum sine(tables::BINS);
  sine[1] = Bin(0.0f, -1.0f);
  // The stacks give the numbers for the upper two branches. 32 cosines have peak 32 and RMS 4, a
  // ratio of 8, so RMS 0.25 means peak 2. 200 cosines have peak 200 and RMS 10, a ratio of 20, so
  // the peak stops at 3.5 and the RMS is 3.5 / 20 = 0.175.
  struct Case {
    const char* name;
    Spectrum in;
    double peak;
    double rms;  // < 0: not checked
  } cases[] = {
      {"sine", sine, 1.0, std::sqrt(0.5)},
      {"quiet sine", [] { Spectrum s(tables::BINS); s[1] = Bin(0.0f, -0.01f); return s; }(), 1.0, std::sqrt(0.5)},
      {"square", square, 1.0, -1},
      {"crest 8", cosines(32), 2.0, 0.25},
      {"spike", cosines(200), 3.5, 0.175},
      {"silent", Spectrum(tables::BINS), 1.0, std::sqrt(0.5)},
      {"empty", Spectrum{}, 1.0, std::sqrt(0.5)},
  };
  for (const Case& c : cases) {
    const Spectrum out = tables::normalise(c.in);
    ASSERT_EQ(out.size(), tables::BINS) << c.name;
    EXPECT_EQ(out[0], Bin{}) << c.name;
    const std::vector<float> w = tables::to_time(out, tables::MAX_HARMONIC);
    EXPECT_NEAR(peak_of(w), c.peak, 1e-5 * c.peak) << c.name;
    if (c.rms >= 0) {
      EXPECT_NEAR(rms_of(w), c.rms, 1e-5) << c.name;
    }
  }
  // A silent spectrum becomes exactly the unit sine; DC and bins past 1023 are dropped.
  Spectrum loud(3000);
  // Both filled bins are ones that normalise discards, so nothing audible remains and the result
  // must be the silent case's sine, not a scaled copy of the input.
  loud[0] = 5.0f;
  loud[2000] = 1.0f;
  const Spectrum unit = tables::normalise(loud);
  EXPECT_EQ(unit[1], Bin(0.0f, -1.0f));
  EXPECT_EQ(unit[0], Bin{});
}

TEST(UlvoTables, BuildKeepsEachLevelBelowItsTopHarmonic) {
  // A saw over two frames; the second frame a cosine stack, so phases matter too.
  Spectrum saw(tables::BINS);
  // A saw's 1 / k slope gives harmonics of very different sizes on the sine axis, while the second
  // frame puts equal ones on the cosine axis.
  for (size_t k = 1; k < tables::BINS; ++k) saw[k] = Bin(0.0f, -1.0f / static_cast<float>(k));
  const std::vector<Spectrum> spectra = {tables::normalise(saw), tables::normalise(cosines(1023))};
  const tables::Table t = tables::build(spectra);
  ASSERT_EQ(t.frames, 2u);
  ASSERT_EQ(t.data.size(), 2 * tables::LEVELS * tables::POINTS);
  for (size_t f = 0; f < 2; ++f) {
    for (size_t level = 0; level < tables::LEVELS; ++level) {
      const std::span<const float> c = t.cycle(level, f);
      // The repeated sample lets a reader interpolate past the last point without wrapping its
      // index, so it has to match bit for bit.
      EXPECT_EQ(c[tables::CYCLE], c[0]) << level;
      const auto x = measure(c);
      const size_t h = tables::harmonics_at(level);
      for (size_t k = 1; k < x.size(); ++k) {
        // The wanted values come straight from the input spectra, so a level must keep its
        // remaining harmonics at their original size. Rescaling a level after dropping harmonics
        // would fail here and would change the loudness between levels.
        const std::complex<double> want = k <= h ? std::complex<double>(spectra[f][k]) : 0.0;
        ASSERT_NEAR(std::abs(x[k] - want), 0.0, 2e-6) << "frame " << f << " level " << level << " harmonic " << k;
      }
      EXPECT_NEAR(std::abs(x[0]), 0.0, 1e-6);
    }
  }
}

TEST(UlvoTables, BuildCountsFrames) {
  // No spectra at all still yields one frame, of silence, so a table has something to read at
  // frame 0.
  const tables::Table none = tables::build({});
  EXPECT_EQ(none.frames, 1u);
  EXPECT_EQ(none.data.size(), tables::LEVELS * tables::POINTS);
  EXPECT_EQ(*std::max_element(none.data.begin(), none.data.end()), 0.0f);
  // More spectra than a table may hold are accepted, and the frame count is cut to MAX_FRAMES.
  const std::vector<Spectrum> many(300, tables::normalise({}));
  EXPECT_EQ(tables::build(many).frames, tables::MAX_FRAMES);
}

TEST(UlvoTablesDeathTest, CallerFaultsStopTheProgram) {
  // The threadsafe style starts the test binary afresh for each death check instead of continuing
  // in a bare fork, which matters once other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Spectrum short_one(100);
  // Asking for harmonics up to 100 needs bins 0 to 100, that is 101 of them, so 100 bins are one
  // too few. The next call has bins enough but asks for harmonic 1024, past the top of 1023, and
  // stops with the same message.
  EXPECT_DEATH((void)tables::to_time(short_one, 100), "too short");
  EXPECT_DEATH((void)tables::to_time(Spectrum(2000), 1024), "too short");
  EXPECT_DEATH((void)tables::build(std::vector<Spectrum>{Spectrum(1023)}), "too short");
  const tables::Display d = tables::display_of(std::vector<Spectrum>{tables::normalise({})});
  EXPECT_EQ(d.frame(0).size(), tables::PREVIEW_POINTS);
  EXPECT_DEATH((void)d.frame(1), "preview frame");
}

TEST(UlvoTablesDeathTest, BuildingOnTheAudioThreadStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The input is prepared before any thread is marked, so the abort below can come from build
  // itself.
  const std::vector<Spectrum> one = {tables::normalise({})};
  EXPECT_DEATH(
      {
        plenvor::dsp::AudioThreadMark audio;
        (void)tables::build(one);
      },
      "on the audio thread");
  EXPECT_DEATH(
      {
        plenvor::dsp::AudioThreadMark audio;
        (void)tables::get(3);
      },
      "on the audio thread");
  {
    // The marks nest: when the inner one ends, the outer must still hold, and the flag clears
    // after the last one is gone. A plain on/off flag reset by the inner mark would fail here.
    plenvor::dsp::AudioThreadMark outer;
    { plenvor::dsp::AudioThreadMark inner; }
    EXPECT_TRUE(plenvor::dsp::on_audio_thread());
  }
  EXPECT_FALSE(plenvor::dsp::on_audio_thread());
}

TEST(UlvoTables, CacheHoldsTablesOnlyWhileSomeoneDoes) {
  const auto last = tables::get(159);
  // An index past the factory tables is clamped to the last one, 159, and shares its cached
  // object.
  EXPECT_EQ(tables::get(200), last);
  EXPECT_EQ(last->frames, tables::frames_of(159));

  std::weak_ptr<const tables::Table> seen;
  {
    const auto held = tables::get(5);
    seen = held;
    EXPECT_EQ(tables::get(5), held);
  }
  EXPECT_TRUE(seen.expired());  // nothing else keeps it
  const auto again = tables::get(5);
  // The old weak pointer stays expired although table 5 exists again, which shows that this is a
  // newly built object. Its data must equal a direct build, so a rebuild gives the same samples as
  // before.
  EXPECT_TRUE(seen.expired());
  EXPECT_EQ(again->frames, 16u);
  EXPECT_EQ(again->data, tables::build(tables::factory_spectra(5, 16)).data);
}

TEST(UlvoTables, PreviewsSpanTheWholeTable) {
  ASSERT_EQ(tables::frames_of(7), 64u);
  // 64 frames are thinned to 48 for the preview. The comparison below requires the first and last
  // to sit exactly at positions 0 and 1, so the thinning spreads over the whole range instead of
  // stopping short.
  const auto d = tables::display(7);
  ASSERT_EQ(d->frames, 48u);
  EXPECT_EQ(tables::display(7), d);
  EXPECT_EQ(tables::display(500), tables::display(159));
  const tables::Display ends = tables::display_of(std::vector<Spectrum>{tables::spectrum(7, 0.0f), tables::spectrum(7, 1.0f)});
  for (size_t n = 0; n < tables::PREVIEW_POINTS; ++n) {
    EXPECT_EQ(d->frame(0)[n], ends.frame(0)[n]);
    EXPECT_EQ(d->frame(47)[n], ends.frame(1)[n]);
  }
  // 100 harmonics, every eighth sample.
  Spectrum s(tables::BINS);
  // Harmonic 100 is the last one drawn and 101 must vanish. Preview point i is sample 8i of 2048,
  // hence the angle 2 pi * 100 * i / 256.
  s[100] = 1.0f;
  s[101] = 1.0f;
  const tables::Display one = tables::display_of(std::vector<Spectrum>{s});
  for (size_t i = 0; i < tables::PREVIEW_POINTS; ++i)
    EXPECT_NEAR(one.frame(0)[i], std::cos(2 * PI * 100 * static_cast<double>(i) / 256), 1e-5) << i;
  EXPECT_EQ(tables::display(2)->frames, 32u);
  EXPECT_EQ(tables::display(0)->frames, 4u);
}

TEST(UlvoTables, NamesListEveryTableOnce) {
  const auto& names = tables::names();
  // 160 factory tables, 0 to 159, are followed by three user slots at 160 to 162. Since the index
  // is what a parameter stores, moving a name would change which table a saved value selects.
  ASSERT_EQ(names.size(), 163u);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 163u);
  EXPECT_EQ(names[0], "Basic Shapes");
  EXPECT_EQ(names[51], "Metal Clusters");
  EXPECT_EQ(names[52], "Soft Saw Stack");
  EXPECT_EQ(names[159], "Shift Register");
  EXPECT_EQ(names[160], "User 1");
  EXPECT_EQ(names[162], "User 3");
  // The same address on a second call shows that the list is kept, so references to it stay
  // usable.
  EXPECT_EQ(&tables::names(), &names);
}

TEST(UlvoTables, UnitHashMatchesTheIntegerModel) {
  const auto rows = plenvor::test::golden_rows("ulvo_unit_hash.csv");
  // A minimum row count keeps the loop from passing on a nearly empty data file. Dividing by 2^24
  // merely shifts the exponent, so a 24-bit integer is exact as a float and strict equality is
  // fair.
  ASSERT_GE(rows.size(), 8u);
  for (const auto& r : rows)
    EXPECT_EQ(tables::unit_hash(static_cast<uint32_t>(r[0])), static_cast<float>(r[1] / 16777216.0)) << r[0];
}

// Spectra of numpy models of a spectral and two time generators and two time-domain recipes.
TEST(UlvoTables, SpectraMatchNumpyModels) {
  const auto rows = plenvor::test::golden_rows("ulvo_reference_harmonics.csv");
  ASSERT_GT(rows.size(), 500u);
  // Rows hold table, position, harmonic, real and imaginary part. Collecting the distinct table
  // and position pairs first means each spectrum is computed once, however many harmonics are
  // listed for it.
  std::set<std::pair<unsigned, float>> seen;
  for (const auto& r : rows) {
    const auto index = static_cast<unsigned>(r[0]);
    const auto position = static_cast<float>(r[1]);
    seen.insert({index, position});
  }
  for (const auto& [index, position] : seen) {
    const Spectrum s = tables::spectrum(index, position);
    for (const auto& r : rows) {
      // Both sides went through the same cast to float, so comparing positions for equality finds
      // the right rows.
      if (static_cast<unsigned>(r[0]) != index || static_cast<float>(r[1]) != position) continue;
      const auto k = static_cast<size_t>(r[2]);
      EXPECT_NEAR(std::abs(std::complex<double>(s[k]) - std::complex<double>(r[3], r[4])), 0.0, 2e-4)
          << "table " << index << " at " << position << " harmonic " << k;
    }
  }
}

// Tables whose cycles feed back run several frames side by side; each frame must be the one its
// position gives alone ("FM Feedback", and "fm" recipes with feedback, with and without a second
// modulator, over a frame count that leaves the last group of four short).
TEST(UlvoTables, FramesBuiltSideBySideAreTheFramesAlone) {
  for (unsigned index : {32u, 119u, 123u, 126u}) {
    const unsigned frames = 7;
    const std::vector<Spectrum> together = tables::factory_spectra(index, frames);
    ASSERT_EQ(together.size(), frames);
    for (unsigned f = 0; f < frames; ++f) {
      // Seven frames divide the range into six steps, so frame f sits at f / 6 and the last at
      // exactly 1. Groups of four leave three frames for the second group.
      const Spectrum alone = tables::spectrum(index, static_cast<float>(f) / static_cast<float>(frames - 1));
      for (size_t k = 1; k < tables::BINS; ++k)
        ASSERT_LT(std::abs(together[f][k] - alone[k]), 1e-5f) << "table " << index << " frame " << f << " harmonic " << k;
    }
  }
}

// Generator cases: which harmonics sound (above -100 dB of the strongest) at a position.
TEST(UlvoTables, GeneratorsPlaceTheirPartials) {
  const auto sounding = [](unsigned index, float p) {
    const Spectrum s = tables::spectrum(index, p);
    float top = 0;
    for (const Bin& b : s) top = std::max(top, std::abs(b));
    std::vector<size_t> out;
    for (size_t k = 1; k < s.size(); ++k)
      if (std::abs(s[k]) > 1e-5f * top) out.push_back(k);
    return out;
  };
  const auto odd_only = [](const std::vector<size_t>& ks) {
    return std::all_of(ks.begin(), ks.end(), [](size_t k) { return k % 2 == 1; });
  };
  const std::vector<size_t> fundamental = {1};
  EXPECT_EQ(sounding(0, 0.16f), fundamental);  // still the sine
  // Table 0 switches shape between 0.16 and 0.17. A triangle has odd harmonics falling as 1 / k^2,
  // so the third is 1/9 of the first, with the opposite sign.
  const auto triangle = tables::spectrum(0, 0.17f);
  EXPECT_TRUE(odd_only(sounding(0, 0.17f)));
  EXPECT_NEAR(std::abs(triangle[3]) / std::abs(triangle[1]), 1.0 / 9.0, 1e-5);
  EXPECT_LT(triangle[1].imag() * triangle[3].imag(), 0.0f) << "alternating signs";
  EXPECT_TRUE(odd_only(sounding(2, 0.0f)));      // 50 % pulse
  EXPECT_EQ(sounding(16, 0.0f), fundamental);    // octaves start as a sine
  EXPECT_EQ(sounding(32, 0.0f), fundamental);    // feedback FM without feedback
  EXPECT_EQ(sounding(44, 0.0f), fundamental);    // no crush blended in at 0
  const std::vector<size_t> octaves = {1, 2};
  EXPECT_EQ(sounding(16, 1.0f / 6.0f), octaves);
  for (float p : {0.0f, 1.0f}) {
    const Spectrum s = tables::spectrum(12, p);
    // The search starts at bin 2 to pass over DC and the fundamental, so it finds the emphasised
    // partial even when the fundamental is louder.
    const auto loudest = std::max_element(s.begin() + 2, s.end(), [](Bin a, Bin b) { return std::abs(a) < std::abs(b); });
    EXPECT_EQ(loudest - s.begin(), p == 0.0f ? 2 : 40);
    const auto ks = sounding(12, p);
    EXPECT_LT(ks.back(), 64u);
  }
  // Row 2 at 1: duty 0.04, so harmonics at multiples of 25 vanish.
  const Spectrum narrow = tables::spectrum(2, 1.0f);
  // A pulse of duty d has harmonics in proportion to sin(pi k d) / k. With d = 0.04, k = 25 gives
  // sin(pi) = 0, while k = 24 gives 1/24, about 0.042 of the fundamental, well above the bound.
  EXPECT_LT(std::abs(narrow[25]), 1e-5f * std::abs(narrow[1]));
  EXPECT_GT(std::abs(narrow[24]), 1e-3f * std::abs(narrow[1]));
}

// Every generator and one table of every recipe kind, built whole: each level holds nothing above
// its top harmonic (100 dB down at least), repeats its first sample at the end, and keeps level 0's
// harmonics up to its top; the loudness rule holds for every frame.
class UlvoFactoryTable : public ::testing::TestWithParam<unsigned> {};

TEST_P(UlvoFactoryTable, IsBandLimitedAtEveryLevel) {
  const unsigned index = GetParam();
  const auto table = tables::get(index);
  ASSERT_EQ(table->frames, tables::frames_of(index));
  for (size_t f = 0; f < table->frames; ++f) {
    const auto base = measure(table->cycle(0, f));
    double top = 0;
    for (const auto& x : base) top = std::max(top, std::abs(x));
    const std::span<const float> w0 = table->cycle(0, f).first(tables::CYCLE);
    // This holds RMS over peak, so 0.25 / crest is a quarter of the peak/RMS ratio. A ratio of 8
    // gives a peak of 2, a sine's 1.41 is raised to 1, and 20 would give 5 but stops at 3.5.
    const double crest = std::max(rms_of(w0) / peak_of(w0), 1e-6);
    EXPECT_NEAR(peak_of(w0), std::clamp(0.25 / crest, 1.0, 3.5), 1e-4) << "frame " << f;
    for (size_t level = 0; level < tables::LEVELS; ++level) {
      const std::span<const float> c = table->cycle(level, f);
      ASSERT_EQ(c[tables::CYCLE], c[0]);
      const auto x = measure(c);
      const size_t h = tables::harmonics_at(level);
      double above = 0;
      double differs = 0;
      // Splits the harmonics at the level's limit: those above must be gone, those below must
      // match level 0. Both bounds are relative to the strongest harmonic, so they suit quiet and
      // loud frames alike.
      for (size_t k = 1; k < x.size(); ++k) {
        if (k > h) above = std::max(above, std::abs(x[k]));
        else differs = std::max(differs, std::abs(x[k] - base[k]));
      }
      ASSERT_LT(above, 1e-5 * top) << "frame " << f << " level " << level;
      ASSERT_LT(differs, 1e-5 * top) << "frame " << f << " level " << level;
    }
  }
}

std::vector<unsigned> factory_set() {
  std::vector<unsigned> set;
  for (unsigned i = 0; i < tables::GENERATED_TABLES; ++i) set.push_back(i);
  std::set<std::string> kinds;
  for (unsigned r = 0; r < plenvor::dsp::ulvo::recipes::RECIPE_TABLES; ++r)
    if (kinds.insert(plenvor::dsp::ulvo::recipes::RECIPES[r].kind).second) set.push_back(52 + r);
  return set;
}

INSTANTIATE_TEST_SUITE_P(UlvoGeneratorsAndRecipeKinds, UlvoFactoryTable, ::testing::ValuesIn(factory_set()));

}  // namespace
