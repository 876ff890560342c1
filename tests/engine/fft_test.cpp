// The FFT service against the transform's definition, in both precisions and directions.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fft/fft.h"
#include "support/alloc_guard.h"

namespace {

using plenvor::fft::ComplexTransform;
using plenvor::fft::Direction;
using plenvor::fft::made_or_bad_alloc;
using plenvor::fft::RealTransform;
using Wide = std::complex<long double>;

// The transform by its definition, in long double.
std::vector<Wide> dft(const std::vector<Wide>& x, Direction direction) {
  const size_t n = x.size();
  const long double sign = direction == Direction::Forward ? -1.0L : 1.0L;
  // Each of the n turns is computed once from its own angle, not by multiplying up from the one
  // before, so rounding does not build up along the table.
  std::vector<Wide> turns(n);
  for (size_t m = 0; m < n; ++m) {
    const long double angle = sign * 2.0L * M_PIl * static_cast<long double>(m) / static_cast<long double>(n);
    turns[m] = Wide(std::cos(angle), std::sin(angle));
  }
  std::vector<Wide> out(n);
  for (size_t k = 0; k < n; ++k) {
    Wide sum = 0;
    // A turn repeats every n steps, so j * k wraps into the table: for n = 8, j = 3 and k = 5 make
    // 15, which is turn 7. Nothing is divided by n in either direction, so forward then inverse
    // gives n times the input.
    for (size_t j = 0; j < n; ++j) sum += x[j] * turns[(j * k) % n];
    out[k] = sum;
  }
  return out;
}

// The same arguments give the same values again, so a failure repeats.
std::vector<Wide> random_values(size_t n, unsigned seed, bool real) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Wide> v(n);
  for (auto& x : v) x = Wide(u(rng), real ? 0.0 : u(rng));
  return v;
}

// Largest error over the largest magnitude of the reference.
template <class Values>
double relative_error(const Values& got, const std::vector<Wide>& want) {
  // The reference decides how many values are compared, so got must hold at least as many. The
  // scale starts above 0 so that an all-zero reference does not divide by 0.
  long double err = 0, scale = 1e-30L;
  for (size_t i = 0; i < want.size(); ++i) {
    err = std::max(err, std::abs(Wide(got[i].real(), got[i].imag()) - want[i]));
    scale = std::max(scale, std::abs(want[i]));
  }
  return static_cast<double>(err / scale);
}

const size_t SIZES[] = {1, 2, 3, 8, 12, 64, 997, 1024};

template <class Real>
void check_complex(double tolerance) {
  for (size_t n : SIZES)
    for (Direction d : {Direction::Forward, Direction::Inverse}) {
      ComplexTransform<Real> t = made_or_bad_alloc(ComplexTransform<Real>::make(n, d));
      ASSERT_EQ(t.size(), n);
      const auto x = random_values(n, static_cast<unsigned>(n), false);
      for (size_t i = 0; i < n; ++i)
        t.data()[i] = {static_cast<Real>(x[i].real()), static_cast<Real>(x[i].imag())};
      // The reference gets the input as Real holds it, so rounding x to float does not count as an
      // error of the transform. It must be copied before run(), which puts the result over the
      // input in data().
      std::vector<Wide> rounded(n);
      for (size_t i = 0; i < n; ++i) rounded[i] = Wide(t.data()[i].real(), t.data()[i].imag());
      t.run();
      EXPECT_LT(relative_error(t.data(), dft(rounded, d)), tolerance)
          << n << (d == Direction::Forward ? " forward" : " inverse");
    }
}

TEST(Fft, ComplexTransformsMatchTheDefinition) {
  check_complex<float>(2e-6);
  check_complex<double>(1e-14);
}

template <class Real>
void check_real(double tolerance) {
  for (size_t n : SIZES) {
    RealTransform<Real> t = made_or_bad_alloc(RealTransform<Real>::make(n));
    ASSERT_EQ(t.size(), n);
    // The spectrum of a real signal mirrors itself, bin n - k being the conjugate of bin k, so
    // bins 0 to n / 2 are enough: 5 for 8 points, 2 for 3, 1 for 1.
    ASSERT_EQ(t.spectrum().size(), n / 2 + 1);
    const auto x = random_values(n, static_cast<unsigned>(n) + 7, true);
    std::vector<Wide> rounded(n);
    for (size_t i = 0; i < n; ++i) {
      t.signal()[i] = static_cast<Real>(x[i].real());
      rounded[i] = t.signal()[i];
    }
    t.forward();
    const auto want = dft(rounded, Direction::Forward);
    EXPECT_LT(relative_error(t.spectrum(), {want.begin(), want.begin() + long(n / 2 + 1)}), tolerance) << n;
    // Back again: n times the signal, and the spectrum as it was.
    const std::vector<std::complex<Real>> bins(t.spectrum().begin(), t.spectrum().end());
    // Without this, at n = 1 the old signal would already equal the expected result and an inverse
    // that wrote nothing would pass.
    std::fill(t.signal().begin(), t.signal().end(), Real(0));
    t.inverse();
    std::vector<Wide> scaled(n);
    for (size_t i = 0; i < n; ++i) scaled[i] = rounded[i] * static_cast<long double>(n);
    std::vector<std::complex<Real>> back(t.signal().begin(), t.signal().end());
    EXPECT_LT(relative_error(back, scaled), tolerance) << n;
    EXPECT_TRUE(std::equal(bins.begin(), bins.end(), t.spectrum().begin())) << n;
  }
}

TEST(Fft, RealTransformsMatchTheDefinitionBothWays) {
  check_real<float>(2e-6);
  check_real<double>(1e-14);
}

// An inverse free to spend its spectrum gives the same signal back.
TEST(Fft, RealTransformsThatSpendTheSpectrumInvertAlike) {
  for (size_t n : SIZES) {
    auto kept = made_or_bad_alloc(RealTransform<float>::make(n));
    auto spent = made_or_bad_alloc(RealTransform<float>::make(n, plenvor::fft::AfterInverse::SpendSpectrum));
    const auto x = random_values(n, static_cast<unsigned>(n) + 3, true);
    for (auto* t : {&kept, &spent}) {
      for (size_t i = 0; i < n; ++i) t->signal()[i] = static_cast<float>(x[i].real());
      t->forward();
      t->inverse();
    }
    for (size_t i = 0; i < n; ++i) {
      // Neither direction scales, so the signal returns n times as large and the tolerance grows
      // with it: about 0.002 at n = 1024.
      EXPECT_NEAR(spent.signal()[i], static_cast<float>(n) * static_cast<float>(x[i].real()), 2e-6 * double(n)) << n;
      EXPECT_NEAR(spent.signal()[i], kept.signal()[i], 2e-6 * double(n)) << n;
    }
  }
}

// A size out of range is answered, not thrown; 1 point is the smallest transform.
TEST(Fft, SizesOutsideTheRangeAreRefusedWithoutAThrow) {
  const std::string refusal = "an FFT needs from 1 to 2^26 points";
  // Zero and one past the limit are the nearest sizes outside the range; the size 1 at the end
  // shows that the lower bound itself is accepted.
  EXPECT_NO_THROW({
    const auto zero = ComplexTransform<float>::make(0, Direction::Forward);
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error().message, refusal);
    const auto real_zero = RealTransform<double>::make(0);
    ASSERT_FALSE(real_zero.ok());
    EXPECT_EQ(real_zero.error().message, refusal);
    const auto over = ComplexTransform<double>::make(plenvor::fft::MAX_POINTS + 1, Direction::Inverse);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().message, refusal);
    const auto real_over = RealTransform<float>::make(plenvor::fft::MAX_POINTS + 1);
    ASSERT_FALSE(real_over.ok());
    EXPECT_TRUE(ComplexTransform<float>::make(1, Direction::Inverse).ok());
    EXPECT_TRUE(RealTransform<float>::make(1).ok());
  });
}

TEST(Fft, RunningAllocatesNothing) {
  ComplexTransform<float> c = made_or_bad_alloc(ComplexTransform<float>::make(4096, Direction::Forward));
  RealTransform<double> r = made_or_bad_alloc(RealTransform<double>::make(2048));
  c.data()[1] = 1.0f;
  r.signal()[3] = 1.0;
  EXPECT_NO_ALLOC({
    c.run();
    r.forward();
    r.inverse();
  });
  // A unit impulse at 1 has magnitude 1 in every bin, so any bin will do; this relies on the other
  // points being 0 since make.
  EXPECT_NEAR(std::abs(c.data()[5]), 1.0f, 1e-6f);
}

TEST(Fft, MovedTransformsKeepWorking) {
  ComplexTransform<double> a = made_or_bad_alloc(ComplexTransform<double>::make(16, Direction::Forward));
  ComplexTransform<double> b(std::move(a));
  b.data()[0] = 2.0;
  b.run();
  EXPECT_EQ(b.data()[9], std::complex<double>(2.0, 0.0));
  ComplexTransform<double> c = made_or_bad_alloc(ComplexTransform<double>::make(4, Direction::Inverse));
  // c already holds a 4-point transform, so the assignment replaces a live transform rather than
  // filling an empty one.
  c = std::move(b);
  EXPECT_EQ(c.size(), 16u);
  RealTransform<float> r = made_or_bad_alloc(RealTransform<float>::make(8));
  RealTransform<float> s = made_or_bad_alloc(RealTransform<float>::make(4));
  s = std::move(r);
  s.signal()[0] = 1.0f;
  s.forward();
  // Bin 4 is the last of the 5 bins of 8 points; the 4-point transform s began with has just 3.
  EXPECT_EQ(s.spectrum()[4], std::complex<float>(1.0f, 0.0f));
}

// Transforms made, run and destroyed on several threads at once: planning takes turns, running
// does not need to, and every result stays right.
TEST(Fft, ConcurrentPlanningAndRunning) {
  std::vector<std::thread> threads;
  // One slot per thread, so counting needs no lock; the main thread reads them after every join.
  std::vector<int> failures(6, 0);
  for (int k = 0; k < 6; ++k)
    threads.emplace_back([k, &failures] {
      for (int round = 0; round < 20; ++round) {
        // 64, 128 or 256 points, so threads k and k + 3 plan the same real size. The complex size
        // adds the round, 64 to 83 for the smallest, so it changes every time.
        const size_t n = size_t{64} << (k % 3);
        RealTransform<float> t = made_or_bad_alloc(RealTransform<float>::make(n));
        ComplexTransform<double> c = made_or_bad_alloc(
            ComplexTransform<double>::make(n + static_cast<size_t>(round), Direction::Inverse));
        t.signal()[1] = 1.0f;  // a unit impulse at 1: bin k is e^(-2 pi i k / n)
        t.forward();
        const double angle = -2.0 * M_PI * 3.0 / static_cast<double>(n);
        if (std::abs(t.spectrum()[3] - std::complex<float>(std::cos(angle), std::sin(angle))) > 1e-5f)
          ++failures[k];
        c.data()[0] = 1.0;
        c.run();
        // The impulse sits at point 0, so each bin is 1 in either direction, the last one
        // included.
        if (std::abs(c.data()[c.size() - 1] - 1.0) > 1e-12) ++failures[k];
      }
    });
  for (auto& t : threads) t.join();
  for (int k = 0; k < 6; ++k) EXPECT_EQ(failures[k], 0) << k;
}

}  // namespace
