#include "dsp/tovrin/cab/cab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "dsp/crossover.h"
#include "dsp/tovrin/rig/chan.h"
#include "dsp/tovrin/rig/fir_run.h"
#include "dsp/tovrin/rig/split_fft.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using namespace plenvor::tovrin;
using plenvor::test::golden_rows;

// |H| in dB of an FIR at a frequency.
double fir_db(const std::vector<float>& h, double freq, double rate) {
  std::complex<double> sum;
  for (size_t k = 0; k < h.size(); ++k) sum += double(h[k]) * std::polar(1.0, -2.0 * std::numbers::pi * freq * double(k) / rate);
  return 20.0 * std::log10(std::abs(sum));
}

TEST(TovrinCab, DefaultCurvesMatchTheSectionsThroughFreqz) {
  const auto rows = golden_rows("tovrin_cab_prior.csv");
  ASSERT_EQ(rows.size(), 120u);
  const std::vector<float> curves[2] = {cab::prior(Instrument::guitar), cab::prior(Instrument::bass)};
  for (const auto& row : rows) {
    const float got = curves[size_t(row[0])][size_t(row[1])];
    EXPECT_NEAR(got, row[2], 0.01) << "instrument " << row[0] << " point " << row[1];
    EXPECT_GE(got, -60.0f);
    EXPECT_LE(got, 12.0f);
  }
  EXPECT_EQ(curves[1][59], -60.0f);  // limited, exactly
}

TEST(TovrinCab, EmptySectionListIsNegativeZero) {
  const float db = cab::filters_db({}, 1000.0f);
  EXPECT_EQ(db, 0.0f);
  EXPECT_TRUE(std::signbit(db));
}

TEST(TovrinCab, CurveReadingHoldsItsEnds) {
  std::vector<float> curve(60);
  for (size_t i = 0; i < 60; ++i) curve[i] = float(i);
  EXPECT_EQ(cab::at(curve, 10.0f), 0.0f);
  EXPECT_EQ(cab::at(curve, std::nanf("")), 0.0f);
  EXPECT_EQ(cab::at(curve, 30000.0f), 59.0f);
  EXPECT_NEAR(cab::at(curve, 100.0f), 12.0f, 1e-5);
  EXPECT_NEAR(cab::at(curve, 25.0f * std::exp2(12.5f / 6.0f)), 12.5f, 1e-4);
}

TEST(TovrinCab, MinimumPhaseMatchesTheHomomorphicReconstruction) {
  const auto rows = golden_rows("tovrin_min_phase.csv");
  ASSERT_EQ(rows.size(), 1025u);
  ASSERT_EQ(rows[0].size(), 60u);
  const std::vector<float> curve(rows[0].begin(), rows[0].end());
  const auto taps = cab::min_phase(curve, 1024, 48000.0f);
  ASSERT_EQ(taps.size(), 1024u);
  for (size_t i = 0; i < taps.size(); ++i) EXPECT_NEAR(taps[i], rows[i + 1][0], 2e-6) << "tap " << i;
  // The magnitude follows the curve where 1024 taps resolve it (the fade smooths the lowest points).
  for (size_t i = 12; i < 58; ++i)
    EXPECT_NEAR(fir_db(taps, cab::point_hz(i), 48000.0), curve[i], 0.75) << "point " << i;
}

TEST(TovrinCab, FlatCurveIsAnImpulseAndShortDesignsAreNotFaded) {
  const std::vector<float> flat(60, 0.0f);
  const auto taps = cab::min_phase(flat, 64, 48000.0f);
  EXPECT_NEAR(taps[0], 1.0f, 1e-6);
  for (size_t i = 1; i < taps.size(); ++i) EXPECT_NEAR(taps[i], 0.0f, 1e-6);
  const std::vector<float> loud(60, 6.0f);
  const auto three = cab::min_phase(loud, 3, 48000.0f);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_NEAR(three[0], std::pow(10.0f, 6.0f / 20.0f), 1e-5);  // no fade on the last tap either
}

TEST(TovrinCab, DesignLimitsTheCurveToMinus80AndPlus30) {
  const auto high = cab::min_phase(std::vector<float>(60, 45.0f), 64, 48000.0f);
  EXPECT_NEAR(high[0], std::pow(10.0f, 30.0f / 20.0f), 1e-3);
  const auto low = cab::min_phase(std::vector<float>(60, -200.0f), 64, 48000.0f);
  EXPECT_NEAR(low[0], 1e-4f, 1e-9);
}

std::vector<float> formula_x() {
  std::vector<float> x(10000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = float(0.5 * std::sin(0.37 * double(i)) * std::cos(0.011 * double(i)));
  return x;
}

std::vector<float> formula_h() {
  std::vector<float> h(700);
  for (size_t k = 0; k < h.size(); ++k) h[k] = float(std::exp(-double(k) / 90.0) * std::sin(0.9 * double(k)) * 0.05);
  return h;
}

TEST(TovrinCab, ConvolutionMatchesFftconvolve) {
  const auto rows = golden_rows("tovrin_convolve.csv");
  ASSERT_GT(rows.size(), 1400u);
  const auto y = cab::convolve(formula_x(), formula_h());
  ASSERT_EQ(y.size(), 10000u);
  for (const auto& row : rows) EXPECT_NEAR(y[size_t(row[0])], row[1], 1e-6) << "sample " << row[0];
}

TEST(TovrinCab, ConvolutionKeepsTheInputLength) {
  const std::vector<float> x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(cab::convolve(x, {}), x);
  std::vector<float> h(5000, 0.0f);
  h[0] = 2.0f;
  const auto y = cab::convolve(x, h);
  ASSERT_EQ(y.size(), 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(y[i], 2.0f * x[i], 1e-4);
  EXPECT_TRUE(cab::convolve({}, h).empty());
}

TEST(TovrinCab, FirLengthFollowsTheRate) {
  struct Case {
    Instrument instrument;
    float rate;
    size_t taps;
  };
  for (const Case& c : {Case{Instrument::guitar, 48000, 1024}, Case{Instrument::bass, 48000, 2048},
                        Case{Instrument::guitar, 44100, 941}, Case{Instrument::bass, 44100, 1882},
                        Case{Instrument::guitar, 1000, 64}})
    EXPECT_EQ(cab::fir_taps(c.instrument, c.rate), c.taps) << c.rate;
}

}  // namespace

namespace {

// The two bodies of the cabinet FIR give the convolution of the input, whether the samples run
// in groups (the write position on the vector grid, a whole group left in the call) or alone (a
// group about to wrap, a call of a few samples, a call that starts off the grid), and whether
// the FIR is shorter than a group or has a tail no vector width divides.
TEST(TovrinFir, BothBodiesGiveTheConvolutionInGroupsAndAlone) {
  using plenvor::tovrin::rig::Fir;
  struct Case {
    size_t taps;
    size_t block;  // samples per call
  };
  const auto x = formula_x();
  const auto h = formula_h();
  for (const Case c : {Case{700, 64}, Case{700, 37}, Case{64, 9}, Case{13, 64}, Case{5, 64}, Case{1, 16}}) {
    const std::vector<float> taps(h.begin(), h.begin() + std::ptrdiff_t(c.taps));
    const auto reference = cab::convolve(std::span(x).first(3000), taps);
    for (int body = 0; body < 2; ++body) {
      if (body == 1 && !plenvor::dsp::kernels::fused_available) continue;
      Fir fir;
      fir.reserve(c.taps);
      fir.load(taps);
      std::vector<float> out(3000);
      for (size_t at = 0; at < 3000; at += c.block) {
        auto* run = body == 0 ? plenvor::tovrin::rig::kernels::fir_run_plain : plenvor::tovrin::rig::kernels::fir_run_fused;
        run(fir.view(), x.data() + at, out.data() + at, std::min(c.block, 3000 - at));
      }
      float worst = 0.0f;
      for (size_t i = 0; i < 3000; ++i) worst = std::max(worst, std::fabs(out[i] - reference[i]));
      EXPECT_LT(worst, 1e-6f) << c.taps << " taps, blocks of " << c.block << ", body " << body;
    }
  }
}

// Both bodies of the split 64-point transform give the DFT (summed in double) in natural order,
// and with the parts swapped its inverse: on noise, an impulse off zero, and a tone between bins.
TEST(TovrinFir, SplitTransformIsTheDftBothWays) {
  namespace rig = plenvor::tovrin::rig;
  constexpr size_t N = rig::SPLIT_POINTS;
  alignas(32) float twiddles[2 * N];
  rig::split_twiddles(twiddles);
  const std::vector<float> noise = plenvor::test::pink_noise(3, 2 * N, 0.8);
  std::vector<std::vector<std::complex<double>>> signals(3, std::vector<std::complex<double>>(N));
  for (size_t n = 0; n < N; ++n) {
    signals[0][n] = {noise[n], noise[N + n]};
    signals[2][n] = std::polar(0.5, 2.0 * std::numbers::pi * 5.3 * double(n) / double(N));
  }
  signals[1][5] = 1.0;
  for (int body = 0; body < 2; ++body) {
    if (body == 1 && !plenvor::dsp::kernels::fused_available) continue;
    auto* run = body == 0 ? rig::kernels::split_transform64_plain : rig::kernels::split_transform64_fused;
    for (const auto& x : signals) {
      double bound = 0.0;
      for (const auto& v : x) bound += std::abs(v);
      for (const double direction : {-1.0, 1.0}) {
        alignas(32) float re[N], im[N];
        for (size_t n = 0; n < N; ++n) {
          re[n] = float(x[n].real());
          im[n] = float(x[n].imag());
        }
        if (direction < 0)
          run(re, im, twiddles);
        else
          run(im, re, twiddles);
        double worst = 0.0;
        for (size_t k = 0; k < N; ++k) {
          std::complex<double> want;
          for (size_t n = 0; n < N; ++n)
            want += std::complex<double>(float(x[n].real()), float(x[n].imag())) *
                    std::polar(1.0, direction * 2.0 * std::numbers::pi * double(n * k) / double(N));
          worst = std::max(worst, std::abs(want - std::complex<double>(re[k], im[k])));
        }
        EXPECT_LT(worst, 1e-6 * bound) << "body " << body << ", direction " << direction;
      }
    }
  }
}

// Without an output the history still takes every sample: a run that only writes, then one
// that sums, gives what one run of both gives.
TEST(TovrinFir, AHistoryWrittenWithoutOutputContinuesTheSameRun) {
  using plenvor::tovrin::rig::Fir;
  const auto x = formula_x();
  const auto h = formula_h();
  Fir whole, split;
  for (Fir* f : {&whole, &split}) {
    f->reserve(h.size());
    f->load(h);
  }
  std::vector<float> a(1200), b(1200);
  plenvor::tovrin::rig::fir_run(whole.view(), x.data(), a.data(), 1200);
  plenvor::tovrin::rig::fir_run(split.view(), x.data(), nullptr, 500);
  plenvor::tovrin::rig::fir_run(split.view(), x.data() + 500, b.data() + 500, 700);
  for (size_t i = 500; i < 1200; ++i) {
    ASSERT_NEAR(b[i], a[i], 1e-6) << i;
  }
}

// The partitioned cabinet gives the direct form's output, whatever the blocks the host plays: on
// noise with a silent stretch longer than the FIR in the middle, and on an impulse, which must
// bring back the taps themselves. Partitions of 32, 64 and 128, a last partition cut short, and
// a FIR too short to partition.
TEST(TovrinFir, PartitionedCabinetGivesTheDirectFormInEveryBlockSize) {
  using plenvor::tovrin::rig::Cabinet;
  using plenvor::tovrin::rig::Fir;
  struct Case {
    size_t taps;
    size_t partition;
  };
  const auto guitar = cab::min_phase(cab::prior(Instrument::guitar), 1024, 48000.0f);
  const auto bass = cab::min_phase(cab::prior(Instrument::bass), 2048, 48000.0f);
  constexpr size_t LENGTH = 9000;
  std::vector<float> noise = plenvor::test::pink_noise(7, LENGTH, 0.5);
  std::fill(noise.begin() + 3000, noise.begin() + 5500, 0.0f);
  std::vector<float> impulse(LENGTH, 0.0f);
  impulse[333] = 1.0f;
  for (const Case c : {Case{1024, 64}, Case{2048, 64}, Case{1000, 64}, Case{1024, 32}, Case{2048, 128}, Case{100, 64}}) {
    const auto& source = c.taps > 1024 ? bass : guitar;
    const std::vector<float> taps(source.begin(), source.begin() + std::ptrdiff_t(c.taps));
    for (const std::vector<float>* x : {&noise, &impulse}) {
      Fir direct;
      direct.reserve(taps.size());
      direct.load(taps);
      std::vector<float> want(LENGTH);
      plenvor::tovrin::rig::fir_run(direct.view(), x->data(), want.data(), LENGTH);
      float peak = 0.0f;
      for (float v : want) peak = std::max(peak, std::fabs(v));
      for (const size_t block : {size_t{1}, size_t{16}, size_t{37}, size_t{256}, size_t{1024}}) {
        Cabinet cabinet = Cabinet::make(taps, c.partition);
        ASSERT_EQ(cabinet.n, c.taps);
        std::vector<float> got(LENGTH);
        for (size_t at = 0; at < LENGTH; at += block)
          cabinet.run(x->data() + at, got.data() + at, std::min(block, LENGTH - at));
        float worst = 0.0f;
        for (size_t i = 0; i < LENGTH; ++i) worst = std::max(worst, std::fabs(got[i] - want[i]));
        EXPECT_LT(worst, 2e-6f * peak) << c.taps << " taps in partitions of " << c.partition << ", blocks of "
                                       << block << (x == &impulse ? ", impulse" : ", noise");
        if (x == &impulse) {
          EXPECT_EQ(got[332], 0.0f);  // silence before the impulse stays exactly silent
        }
      }
    }
  }
}

// Against scipy's fftconvolve, and through runs that only keep the history (a cabinet blended
// out) ending inside a partition, between partitions and across several.
TEST(TovrinFir, PartitionedCabinetMatchesFftconvolveThroughRunsWithoutOutput) {
  using plenvor::tovrin::rig::Cabinet;
  const auto rows = golden_rows("tovrin_convolve.csv");
  ASSERT_GT(rows.size(), 1400u);
  const auto x = formula_x();
  const auto h = formula_h();
  for (const size_t silent_to : {size_t{0}, size_t{500}, size_t{640}, size_t{3000}}) {
    Cabinet cabinet = Cabinet::make(h, 64);
    std::vector<float> y(x.size());
    for (size_t at = 0; at < x.size(); at += 37) {
      const size_t m = std::min<size_t>(37, x.size() - at);
      cabinet.run(x.data() + at, at < silent_to ? nullptr : y.data() + at, m);
    }
    for (const auto& row : rows) {
      const auto i = size_t(row[0]);
      if (i >= silent_to + 37) {
        ASSERT_NEAR(y[i], row[1], 1e-6) << "sample " << i << ", output from " << silent_to;
      }
    }
  }
}

}  // namespace
