// The procedural factory tables 0 to 51: one generator per table, a function of the position p.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/ulvo/partials.h"
#include "dsp/ulvo/tables.h"

namespace plenvor::dsp::ulvo::tables {
namespace {

using namespace partials;

float kf(size_t k) { return static_cast<float>(k); }

// Sum of three formant bumps at frequency x with weights 1, w2, w3 and widths F_n / q.
float vowel_bumps(float x, const std::array<float, 3>& f, float q, float w2, float w3) {
  // Widths grow with the formant's frequency, so the bumps stay equally sharp in proportion: at q
  // = 9 a 900 Hz formant is 100 Hz wide, an 1800 Hz one 200 Hz.
  return bump(x, f[0], f[0] / q) + w2 * bump(x, f[1], f[1] / q) + w3 * bump(x, f[2], f[2] / q);
}

// The a-e-i-o-u vowels over the position range.
std::array<float, 3> vowel_sweep(float p) {
  const float v = 4.0f * clamp01(p);
  // The cap at 3 keeps row + 1 on the last vowel when p = 1, where the blend becomes 1. At p =
  // 0.3, v is 1.2: row 1, a fifth of the way to row 2.
  const float i = std::min(std::floor(v), 3.0f);
  const auto row = static_cast<size_t>(i);
  return formants(row, row + 1, v - i);
}

// Writes one cycle of f(t, theta) into the samples.
template <class F>
void cycle(std::span<float> out, F&& f) {
  for (size_t n = 0; n < out.size(); ++n) {
    const float t = long_t(n);
    out[n] = f(t, TWO_PI * t);
  }
}

void gen_basic_shapes(float p, std::span<Bin> b) {
  // Rounding makes the position switch between shapes instead of blending them: p = 0.4 gives 1.2
  // and so the triangle, p = 0.5 gives 1.5 and rounds up to the saw. The results are whole
  // numbers, so comparing floats with == is exact.
  const float m = std::round(3.0f * p);
  if (m == 0.0f) {
    sine(b, 1, 1.0f);
  } else if (m == 1.0f) {
    // A triangle has odd harmonics only, falling with the square of k and alternating in sign: 1,
    // -1/9, 1/25 and so on.
    for (size_t j = 0; j <= 511; ++j) {
      const size_t k = 2 * j + 1;
      sine(b, k, (j % 2 ? -1.0f : 1.0f) / (kf(k) * kf(k)));
    }
  } else if (m == 2.0f) {
    for (size_t k = 1; k <= TOP; ++k) sine(b, k, 1.0f / kf(k));
  } else {
    for (size_t k = 1; k <= TOP; k += 2) sine(b, k, 1.0f / kf(k));
  }
}

void gen_saw(float p, std::span<Bin> b) {
  // The exponent runs from 1 to 2.2, so the second harmonic drops from 0.5 to about 0.22 while the
  // fundamental stays at 1.
  for (size_t k = 1; k <= TOP; ++k) sine(b, k, 1.0f / std::pow(kf(k), 1.0f + 1.2f * p));
}

void gen_square_pwm(float p, std::span<Bin> b) {
  const float d = 0.5f - 0.46f * p;
  for (size_t k = 1; k <= TOP; ++k) {
    // At p = 0 the width d is 0.5, which makes phi a multiple of pi for even k: their sine
    // vanishes and the odd harmonics of a square are left.
    const float phi = kf(k) * PI * d;
    cosine(b, k, 2.0f * std::sin(phi) / kf(k), phi);
  }
}

void gen_triangle_fold(float p, std::span<float> out) {
  const float g = 5.0f * p + 1.0f;
  // The triangle rises from -1 at t = 0 to 1 at t = 0.5 and falls back. With the gain and the
  // offset, fold gets values from 0 to 2 at p = 0 and from -5 to 7 at p = 1.
  cycle(out, [&](float t, float) { return fold(g * (1.0f - 4.0f * std::fabs(t - 0.5f)) + 1.0f); });
}

void gen_sine_to_saw(float p, std::span<Bin> b) {
  const float q = (1.0f - p) * (1.0f - p);
  // At p = 0 the exponent is -45 (k - 1), which leaves only the fundamental; at p = 1 q is 0 and
  // the plain 1/k saw remains. The 0.02 prevents a division by zero at p = 0.
  for (size_t k = 1; k <= TOP; ++k) sine(b, k, std::exp(-0.9f * q * (kf(k) - 1.0f) / (p + 0.02f)) / kf(k));
}

void gen_saw_to_square(float p, std::span<Bin> b) {
  // Only the even harmonics fade with p, which leaves the odd ones at 1/k: a square.
  for (size_t k = 1; k <= TOP; ++k) sine(b, k, (k % 2 ? 1.0f : 1.0f - p) / kf(k));
}

void gen_double_saw(float p, std::span<Bin> b) {
  for (size_t k = 1; k <= TOP; ++k) {
    sine(b, k, 0.5f / kf(k));
    // A phase proportional to k shifts the second saw in time, by half a cycle at p = 1. There the
    // odd harmonics cancel and the even ones add up, one octave higher. This relies on the two
    // calls adding up in bin k.
    phased(b, k, 0.5f / kf(k), kf(k) * PI * p);
  }
}

void gen_saw_sync_sweep(float p, std::span<float> out) {
  const float r = 7.0f * p + 1.0f;
  // The last 1/24 of the cycle fades to 0, so the wave ends at zero wherever the slave stands when
  // r is not whole, as at p = 0.5, where r is 4.5.
  cycle(out, [&](float t, float) { return std::min(24.0f * (1.0f - t), 1.0f) * (1.0f - 2.0f * frac(r * t)); });
}

void gen_square_sync_sweep(float p, std::span<float> out) {
  const float r = 7.0f * p + 1.0f;
  cycle(out, [&](float t, float) {
    const float w = std::min(24.0f * (1.0f - t), 1.0f);
    return frac(r * t) < 0.5f ? w : -w;
  });
}

void gen_sine_sync_sweep(float p, std::span<float> out) {
  const float r = 11.0f * p + 1.0f;
  // The window is 0 at both ends of the cycle, so a sine cut off midway by a fractional r causes
  // no jump at the wrap.
  cycle(out, [&](float, float th) { return std::sin(r * th) * (0.5f - 0.5f * std::cos(th)); });
}

void gen_rounded_analog(float p, std::span<float> out) {
  const float c = 6.0f * p + 0.5f;
  // Dividing by the curve's full travel makes the ramp run from 1 to -1 for any curvature. As c is
  // at least 0.5 over the position range, the divisor does not come near 0.
  const float full = 1.0f - std::exp(-c);
  cycle(out, [&](float t, float) { return 1.0f - 2.0f * (1.0f - std::exp(-c * t)) / full; });
}

void gen_acid_blend(float p, std::span<Bin> b) {
  for (size_t k = 1; k <= TOP; ++k) {
    sine(b, k, (1.0f - p) / kf(k));
    // The pulse has a fixed width of 0.42, and p only crossfades the levels: both parts go into
    // the same bin k and have to add up there.
    const float phi = 0.42f * kf(k) * PI;
    cosine(b, k, 2.0f * p * std::sin(phi) / kf(k), phi);
  }
}

void gen_harmonic_sweep(float p, std::span<Bin> b) {
  sine(b, 1, 1.0f);
  const float c = 38.0f * p + 2.0f;
  for (size_t k = 2; k <= 63; ++k) {
    // The peak's centre c moves smoothly between whole harmonics, so one swells as its neighbour
    // fades. At p = 0 c is 2: harmonic 2 gets 0.9 and harmonic 3 about 0.3.
    const float d = (kf(k) - c) / 0.7f;
    sine(b, k, 0.9f / (d * d + 1.0f));
  }
}

void gen_resonant_sweep(float p, std::span<Bin> b) {
  // Squaring p gives the low cutoffs more of the travel: halfway the cutoff is at harmonic 21, not
  // 41.
  const float c = 80.0f * p * p + 1.0f;
  for (size_t k = 1; k <= TOP; ++k) {
    const float x = kf(k) / c;
    const float x2 = x * x;
    sine(b, k, (1.0f / (x2 * x2 + 1.0f) + 1.6f * bump(kf(k), c, 0.06f * c + 0.6f)) / kf(k));
  }
}

void gen_odd_build(float p, std::span<Bin> b) {
  // A front climbs through the odd harmonics, and each one fades in as the front covers the two
  // steps before it. At p = 0.125 the front is at 6: harmonic 5 is full, 7 is at half of its level
  // and 9 is silent.
  for (size_t k = 1; k <= 95; k += 2) sine(b, k, clamp01((40.0f * p + 1.0f - kf(k)) / 2.0f + 1.0f) / kf(k));
}

void gen_even_build(float p, std::span<Bin> b) {
  sine(b, 1, 1.0f);
  // At p = 0 the clamp gives 0 even for harmonic 2, so the table starts as a pure sine.
  for (size_t k = 2; k <= 94; k += 2) sine(b, k, 0.8f * clamp01((40.0f * p - kf(k)) / 2.0f + 1.0f) / kf(k));
}

void gen_octaves(float p, std::span<Bin> b) {
  // Bins 1, 2, 4 up to 64 enter in turn, each over a sixth of the range. At p = 0.25 the first
  // octave is full, the second is half in and the third is silent.
  for (size_t j = 0; j <= 6; ++j)
    sine(b, size_t{1} << j, clamp01(6.0f * p - kf(j) + 1.0f) / (1.0f + 0.5f * kf(j)));
}

void gen_fifths_stack(float p, std::span<Bin> b) {
  static constexpr size_t HARMONICS[] = {1, 2, 3, 4, 6, 8, 12, 16, 24};
  for (size_t j = 0; j < 9; ++j) sine(b, HARMONICS[j], clamp01(8.0f * p - kf(j) + 1.0f) / (1.0f + 0.4f * kf(j)));
}

void gen_spectral_comb(float p, std::span<Bin> b) {
  for (size_t k = 1; k <= TOP; ++k) {
    // The logarithm spaces the notches by equal ratios, about 4.8 apart in frequency, and they
    // move down as p rises. Over the range the cosine makes two whole turns, so both ends of the
    // table have the same spectrum.
    const float c = 0.5f + 0.5f * std::cos(4.0f * PI * p + 4.0f * std::log(kf(k)));
    sine(b, k, c * c / kf(k));
  }
}

void gen_harmonic_build(float p, std::span<Bin> b) {
  const float a = 63.0f * p + 1.0f;
  // The fraction of a fades in the newest harmonic: at p = 0.5 a is 32.5, so 32 is full and 33 is
  // at half of its level.
  for (size_t k = 1; k <= 79; ++k) sine(b, k, clamp01(a - kf(k) + 1.0f) / std::sqrt(kf(k)));
}

void gen_bright_tilt(float p, std::span<Bin> b) {
  // The exponent falls from 2.2 to 0.5 to brighten the tone. Turning the phase of each third
  // harmonic changes the waveform but not the strengths.
  for (size_t k = 1; k <= TOP; ++k) phased(b, k, 1.0f / std::pow(kf(k), 2.2f - 1.7f * p), k % 3 == 0 ? 0.4f : 0.0f);
}

void gen_vowels(float p, std::span<Bin> b) {
  // Harmonic k is weighed as if the note were 110 Hz, which ties the formants to harmonic numbers:
  // one at 880 Hz sits on the eighth and moves with the pitch played.
  const std::array<float, 3> f = vowel_sweep(p);
  for (size_t k = 1; k <= TOP; ++k)
    sine(b, k, vowel_bumps(110.0f * kf(k), f, 9.0f, 0.6f, 0.35f) / std::pow(kf(k), 0.6f));
}

void gen_formant_sweep(float p, std::span<Bin> b) {
  const float c = 44.0f * p + 2.0f;
  // The bump widens as it climbs, from 1.16 to 4.68 harmonics, and the constant 0.25 below keeps a
  // quiet saw under it.
  const float w = 0.08f * c + 1.0f;
  for (size_t k = 1; k <= TOP; ++k) sine(b, k, (2.5f * bump(kf(k), c, w) + 0.25f) / kf(k));
}

void gen_choir(float p, std::span<Bin> b) {
  // All three formant centres move in straight lines and come down with p, the first from 730 to
  // 300 Hz.
  const std::array<float, 3> f = {730.0f - 430.0f * p, 1090.0f - 220.0f * p, 2440.0f - 200.0f * p};
  for (size_t k = 1; k <= TOP; ++k)
    sine(b, k, vowel_bumps(180.0f * kf(k), f, 6.0f, 0.6f, 0.35f) / std::pow(kf(k), 1.1f));
}

void gen_throat(float p, std::span<Bin> b) {
  // The first bump comes down from harmonic 26 to 8 while the second climbs from 3 to 23; they
  // meet near harmonic 15 at p = 0.6.
  for (size_t k = 1; k <= TOP; ++k)
    sine(b, k, (1.6f * bump(kf(k), 26.0f - 18.0f * p, 1.6f) + 2.0f * bump(kf(k), 20.0f * p + 3.0f, 1.2f) + 0.3f) / kf(k));
}

void gen_talk(float p, std::span<Bin> b) {
  static constexpr size_t ORDER[] = {0, 3, 1, 2};
  const float v = 3.0f * p;
  // The cap at 2 keeps row + 1 inside the four entries of ORDER at p = 1, where f becomes 1 and
  // the last vowel is reached.
  const float i = std::min(std::floor(v), 2.0f);
  const float f = v - i;
  const auto row = static_cast<size_t>(i);
  // The smoothed blend lingers near each vowel and moves quickly between them: a quarter of the
  // way, f = 0.25, counts as only 0.16.
  const std::array<float, 3> fm = formants(ORDER[row], ORDER[row + 1], f * f * (3.0f - 2.0f * f));
  for (size_t k = 1; k <= TOP; ++k) sine(b, k, vowel_bumps(82.0f * kf(k), fm, 16.0f, 0.6f, 0.35f) / std::sqrt(kf(k)));
}

void gen_whisper(float p, std::span<Bin> b) {
  const std::array<float, 3> f = vowel_sweep(p);
  for (size_t k = 1; k <= 399; ++k) {
    // The seed depends on the harmonic and not on p, so the phases stay put while the position
    // moves and only the levels change. The multiplication wraps in 32 bits, which is well defined
    // for unsigned values.
    const uint32_t seed = 0x9E3779B9u + static_cast<uint32_t>(k - 1) * 0x9E3779B9u;
    phased(b, k, vowel_bumps(140.0f * kf(k), f, 5.0f, 0.7f, 0.5f) / std::pow(kf(k), 0.3f), TWO_PI * unit_hash(seed));
  }
}

// out = sin(c t + index sin(m t)), the sines four at a time.
void fm_cycle(std::span<float> out, float carrier, float index, float mod) {
  // The output doubles as scratch space: this pass leaves the modulator's angles, which are turned
  // into sines in place and then added to the carrier's angles. Both ratios must be whole numbers
  // for the cycle to close without a jump.
  for (size_t n = 0; n < out.size(); ++n) out[n] = mod * (TWO_PI * long_t(n));
  sines(out);
  for (size_t n = 0; n < out.size(); ++n) out[n] = carrier * (TWO_PI * long_t(n)) + index * out[n];
  sines(out);
}

void gen_fm_1_1(float p, std::span<float> out) { fm_cycle(out, 1.0f, 8.0f * p, 1.0f); }

void gen_fm_2_1(float p, std::span<float> out) { fm_cycle(out, 1.0f, 8.0f * p, 2.0f); }

void gen_fm_3_1(float p, std::span<float> out) { fm_cycle(out, 1.0f, 7.0f * p, 3.0f); }

// The names put the modulator's ratio first while fm_cycle takes the carrier's first: here the
// carrier is 2 and the modulator 1.
void gen_fm_1_2(float p, std::span<float> out) { fm_cycle(out, 2.0f, 7.0f * p, 1.0f); }

void gen_fm_bell(float p, std::span<float> out) { fm_cycle(out, 2.0f, 5.0f * p, 7.0f); }

void gen_fm_feedback(float p, std::span<float> out) {
  const float b = 0.725f * p;
  float y1 = 0.0f;
  float y2 = 0.0f;
  // Each pass starts from the last two outputs of the one before, so the feedback settles and the
  // end of the cycle joins its start. Only the fourth pass stays in the buffer.
  for (size_t pass = 0; pass < 4; ++pass) {
    for (size_t n = 0; n < out.size(); ++n) {
      const float y = std::sin(TWO_PI * long_t(n) + b * (y1 + y2));
      y2 = y1;
      y1 = y;
      out[n] = y;
    }
  }
}

void gen_fm_keys(float p, std::span<float> out) {
  cycle(out, [&](float, float th) {
    // At p = 0 both modulation terms vanish and a sine with a little octave is left; the octave
    // fades out as the modulation grows.
    return std::sin(th + 2.2f * p * std::sin(th) + 0.25f * p * std::sin(14.0f * th)) +
           0.12f * (1.0f - p) * std::sin(2.0f * th);
  });
}

void gen_fm_growl(float p, std::span<float> out) {
  // sin(t + (4p + 1) sin(t + (2.5p + 0.5) sin 3t))
  fm_cycle(out, 1.0f, 2.5f * p + 0.5f, 3.0f);
  // The buffer holds the inner pair's sines at this point and now modulates a new carrier, with an
  // index from 1 to 5.
  for (size_t n = 0; n < out.size(); ++n) out[n] = TWO_PI * long_t(n) + (4.0f * p + 1.0f) * out[n];
  sines(out);
}

void gen_drawbar_organ(float p, std::span<Bin> b) {
  static constexpr size_t K[] = {1, 2, 3, 4, 6, 8, 10, 12, 16};
  static constexpr float ONSET[] = {0, 0, 0.15f, 0.3f, 0.45f, 0.55f, 0.7f, 0.8f, 0.9f};
  static constexpr float LEVEL[] = {1, 0.9f, 0.8f, 0.7f, 0.6f, 0.6f, 0.5f, 0.5f, 0.5f};
  // A bar fades in over the eighth of the range before its onset and is full when p reaches it:
  // the third starts at 0.025 and is full at 0.15. The first two are full from the start.
  for (size_t j = 0; j < 9; ++j) sine(b, K[j], LEVEL[j] * clamp01(8.0f * (p - ONSET[j]) + 1.0f));
}

void gen_pipe_organ(float p, std::span<Bin> b) {
  for (size_t k = 1; k <= 39; ++k) {
    // Multiples of 3 or 4 get far more of the added sound than the rest: at p = 1 harmonic 12
    // gains about 0.14, harmonic 11 only 0.007.
    const float extra = (k % 3 == 0 || k % 4 == 0) ? 0.5f / std::sqrt(kf(k)) : 0.08f / kf(k);
    phased(b, k, 1.0f / std::pow(kf(k), 1.6f) + p * extra, 0.3f * kf(k));
  }
}

void gen_bell_partials(float p, std::span<Bin> b) {
  static constexpr size_t K[] = {1, 2, 3, 5, 7, 11, 14, 19, 27, 38};
  static constexpr float W[] = {1, 0.6f, 0.35f, 0.5f, 0.3f, 0.4f, 0.22f, 0.25f, 0.15f, 0.1f};
  // The exponent grows with j, so low positions hold back the higher partials most, while the
  // fundamental, with exponent 0, stays at 1. At p = 1 the weights in W apply unchanged.
  for (size_t j = 0; j < 10; ++j)
    phased(b, K[j], W[j] * std::pow(0.12f + 0.88f * p, 0.45f * kf(j)), 1.3f * kf(j));
}

void gen_glass(float p, std::span<Bin> b) {
  static constexpr size_t K[] = {1, 4, 9, 13, 22, 31, 47, 62};
  // The + 2 makes the first two partials full at p = 0. The others enter one by one, and the last
  // is full from p = 6/7 on.
  for (size_t j = 0; j < 8; ++j)
    phased(b, K[j], clamp01(7.0f * p - kf(j) + 2.0f) / (1.0f + 0.35f * kf(j)), 0.7f * kf(j));
}

void gen_tine(float p, std::span<Bin> b) {
  sine(b, 1, 1.0f);
  sine(b, 2, 0.12f + 0.2f * p);
  sine(b, 3, 0.05f + 0.1f * p);
  phased(b, 15, 0.1f + 0.25f * p, 0.5f);
  phased(b, 21, 0.2f * p, 1.0f);
}

void gen_mallet(float p, std::span<Bin> b) {
  sine(b, 1, 1.0f);
  sine(b, 4, 0.25f + 0.4f * p);
  sine(b, 10, 0.08f + 0.3f * p);
  sine(b, 20, 0.15f * p);
}

void gen_strings(float p, std::span<Bin> b) {
  const float e = 1.25f - 0.3f * p;
  // This scales only the upper resonance, at 2600 Hz, so the position brightens the tone while the
  // 480 Hz one keeps its weight.
  const float body = p + 0.4f;
  for (size_t k = 1; k <= TOP; ++k) {
    const float x = 196.0f * kf(k);
    const uint32_t seed = 0x34E7165Eu + static_cast<uint32_t>(k - 1) * 0x9E3779B9u;
    phased(b, k, (bump(x, 480.0f, 220.0f) + 0.55f + 0.8f * body * bump(x, 2600.0f, 900.0f)) / std::pow(kf(k), e),
           0.9f * unit_hash(seed));
  }
}

void gen_brass(float p, std::span<Bin> b) {
  // a is the harmonic where the level has dropped to half of a saw's; well above it the level
  // falls as the fourth power of k. It opens from 2 to 24.
  const float a = 22.0f * p + 2.0f;
  for (size_t k = 1; k <= TOP; ++k) {
    const float x = kf(k) / a;
    sine(b, k, 1.0f / (kf(k) * (x * x * x + 1.0f)));
  }
}

void gen_soft_pad(float p, std::span<Bin> b) {
  // The offset 1.9 k lets the harmonics swell at different positions. A full turn over the range
  // makes p = 0 and p = 1 sound the same.
  for (size_t k = 1; k <= 23; ++k)
    phased(b, k, (0.5f + 0.5f * std::sin(TWO_PI * p + 1.9f * kf(k))) / std::pow(kf(k), 1.5f), 0.6f * kf(k));
}

void gen_bit_crush(float p, std::span<float> out) {
  const float levels = std::pow(2.0f, 6.0f - 5.0f * p);
  // The stepped sine is faded in over the first eighth of the range, so p = 0 gives the untouched
  // sine and not one of 64 levels.
  const float m = std::min(8.0f * p, 1.0f);
  cycle(out, [&](float, float th) {
    const float s = std::sin(th);
    return s + m * (std::round(levels * s) / levels - s);
  });
}

void gen_stairs(float p, std::span<float> out) {
  const float n = std::max(std::round(48.0f - 45.0f * p), 3.0f);
  // Dividing by n - 1 lets the last step reach -1: with n = 3 the steps are 1, 0 and -1. The cap
  // holds that value should n t round up to n.
  cycle(out, [&](float t, float) { return 1.0f - 2.0f * std::min(std::floor(n * t) / (n - 1.0f), 1.0f); });
}

void gen_digital_grit(float p, std::span<float> out) {
  const auto m = static_cast<uint32_t>(std::trunc(62.0f * p)) + 1;
  cycle(out, [&](float t, float) {
    const auto w = static_cast<uint32_t>(std::trunc(256.0f * t));
    // At m = 1, w = 8 gives 8 ^ 2 = 10. The mask keeps the result within 0 to 255, which the next
    // line maps to -1 to 1, with a falling saw mixed in.
    const uint32_t bits = (w ^ (m * (w >> 2))) & 255u;
    return 0.4f * (1.0f - 2.0f * t) + 0.6f * (static_cast<float>(bits) / 127.5f - 1.0f);
  });
}

void gen_shaper(float p, std::span<float> out) {
  const float x = 15.0f * p + 1.0f;
  // Blending two whole harmonics, instead of using x itself as the frequency, closes the cycle at
  // each position: at p = 0.5 x is 8.5, so 8 and 9 sound equally loud.
  const float c = std::floor(x);
  const float f = x - c;
  cycle(out, [&](float, float th) {
    return 0.6f * (1.0f - f) * std::sin(c * th) + 0.6f * f * std::sin((c + 1.0f) * th) + 0.7f * std::sin(th);
  });
}

void gen_wavefolder(float p, std::span<float> out) {
  const float d = 11.0f * p + 1.0f;
  // At drive 1 the sine's peak just reaches pi/2, where the outer sine tops out, so nothing folds
  // yet; a higher drive pushes it over the top and back down.
  cycle(out, [&](float, float th) { return std::sin(d * (PI / 2.0f) * std::sin(th)); });
}

void gen_rectified(float p, std::span<float> out) {
  cycle(out, [&](float, float th) {
    const float s = std::sin(th);
    // 0.64 and, below, 1.27 are close to the averages 2/pi and 4/pi of the rectified waves, so
    // taking them off keeps the result centred on zero. Both branches give h at p = 0.5, so the
    // morph has no step there.
    const float h = 2.0f * std::max(s, 0.0f) - 0.64f;
    if (p < 0.5f) return s + 2.0f * p * (h - s);
    return h + (2.0f * p - 1.0f) * (2.0f * std::fabs(s) - 1.27f - h);
  });
}

void gen_spectral_noise(float p, std::span<Bin> b) {
  const float e = 1.4f - 1.4f * p;
  for (size_t k = 1; k <= TOP; ++k) {
    const auto j = static_cast<uint32_t>(k - 1);
    // Level and phase draw on different hash sequences, so a loud harmonic has no particular
    // phase. Levels vary by harmonic, and p changes only the slope, down to none at p = 1.
    phased(b, k, (0.4f + 0.6f * unit_hash(0x78DDE6E4u + j * 0xDAA66D2Bu)) / std::pow(kf(k), e),
           TWO_PI * unit_hash(0x9E3779B9u + j * 0x9E3779B9u));
  }
}

void gen_metal_clusters(float p, std::span<Bin> b) {
  const float c = 60.0f * p + 12.0f;
  for (size_t k = 1; k <= TOP; ++k) {
    const auto j = static_cast<uint32_t>(k - 1);
    // Harmonics whose hash is above 0.72 are loud and the rest nearly silent. The choice depends
    // on k alone, so the same clusters stay in place while p moves the low-end roll-off below from
    // harmonic 12 to 72.
    const float g = unit_hash(0x6A99B4ACu + j * 0x5384540Fu) > 0.72f ? 1.0f : 0.06f;
    const float rise = std::min(kf(k) / c, 1.0f);
    phased(b, k, rise * rise * g / std::pow(kf(k), 0.35f), TWO_PI * unit_hash(0xD93F681Du + j * 0x9E3779B9u));
  }
}

// Each of these two helpers fills the pointer that matches its kind and leaves the other null, so
// the kind must be checked before calling through either.
constexpr TableGen Spectral(void (*f)(float, std::span<Bin>)) { return {GenKind::Spectral, f, nullptr}; }
constexpr TableGen Time(void (*f)(float, std::span<float>)) { return {GenKind::Time, nullptr, f}; }

}  // namespace

// An entry's place is its table number: Basic Shapes is 0 and Metal Clusters 51. The array's size
// is fixed by GENERATED_TABLES, so too many entries fail to compile, while too few leave empty
// ones at the end.
const std::array<TableDef, GENERATED_TABLES> DEFS = {{
    {Spectral(gen_basic_shapes), "Basic Shapes", "analog",
     "sine, triangle, saw, square at positions 0, 1/3, 2/3, 1", 4},
    {Spectral(gen_saw), "Saw", "analog",
     "classic saw; position rolls the top off toward a soft, dull saw", 16},
    {Spectral(gen_square_pwm), "Square PWM", "analog",
     "pulse wave, 50 % width at 0 narrowing to 4 % at 1", 32},
    {Time(gen_triangle_fold), "Triangle Fold", "analog",
     "triangle that folds over itself into brighter, hollow shapes", 32},
    {Spectral(gen_sine_to_saw), "Sine to Saw", "analog",
     "sine at 0 gaining harmonics until it is a full saw", 16},
    {Spectral(gen_saw_to_square), "Saw to Square", "analog",
     "saw at 0 morphing through a hollow mix to a square", 16},
    {Spectral(gen_double_saw), "Double Saw", "analog",
     "two saws an offset apart: thick at 0, phasing to an octave-up saw at 1", 32},
    {Time(gen_saw_sync_sweep), "Saw Sync Sweep", "sync",
     "hard-synced saw, slave ratio 1 to 8", 64},
    {Time(gen_square_sync_sweep), "Square Sync Sweep", "sync",
     "hard-synced square, slave ratio 1 to 8", 64},
    {Time(gen_sine_sync_sweep), "Sine Sync Sweep", "sync",
     "windowed synced sine: a vocal, resonant sweep with no buzz", 64},
    {Time(gen_rounded_analog), "Rounded Analog", "analog",
     "saw with a capacitor-style curved ramp and softened edge, rounder toward 1", 16},
    {Spectral(gen_acid_blend), "Acid Blend", "analog",
     "saw at 0 to a slightly narrow pulse at 1, for squelchy mono lines", 16},
    {Spectral(gen_harmonic_sweep), "Harmonic Sweep", "evolving",
     "fundamental plus one loud harmonic that climbs from the 2nd to the 40th", 64},
    {Spectral(gen_resonant_sweep), "Resonant Sweep", "spectral",
     "saw through a resonant low-pass that opens as position rises", 64},
    {Spectral(gen_odd_build), "Odd Build", "spectral",
     "odd harmonics added one at a time: sine to clarinet to square", 32},
    {Spectral(gen_even_build), "Even Build", "spectral",
     "fundamental with even harmonics added one at a time: warm and tube-like", 32},
    {Spectral(gen_octaves), "Octaves", "spectral",
     "sine with octaves stacked on top one by one", 16},
    {Spectral(gen_fifths_stack), "Fifths Stack", "spectral",
     "octaves and fifths stacked: organ-like power-chord colour", 16},
    {Spectral(gen_spectral_comb), "Spectral Comb", "evolving",
     "saw with notches that slide through the spectrum, like a phaser frozen in the wave", 64},
    {Spectral(gen_harmonic_build), "Harmonic Build", "spectral",
     "harmonics 1 to 64 at equal strength, added in order: thin to brassy to buzzing", 64},
    {Spectral(gen_bright_tilt), "Bright Tilt", "spectral",
     "soft triangle-like tone at 0 tilting to an edgy, fizzing spectrum at 1", 32},
    {Spectral(gen_vowels), "Vowels", "vocal",
     "sung vowels: a, e, i, o, u across the position range", 64},
    {Spectral(gen_formant_sweep), "Formant Sweep", "vocal",
     "one strong formant sweeping up a saw: a wah frozen in the wave", 64},
    {Spectral(gen_choir), "Choir", "vocal",
     "soft choir: ah at 0 closing to oo at 1", 32},
    {Spectral(gen_throat), "Throat", "growl",
     "two formants crossing each other: growls and yoys for bass", 64},
    {Spectral(gen_talk), "Talk", "vocal",
     "narrow-band vowels a, o, e, i with hard consonant-like edges between", 64},
    {Spectral(gen_whisper), "Whisper", "vocal",
     "breathy vowels: formants over noise-like scattered phases", 32},
    {Time(gen_fm_1_1), "FM 1:1", "fm",
     "sine modulated by itself at the same pitch, index 0 to 8: sine to a bright saw-like buzz", 64},
    {Time(gen_fm_2_1), "FM 2:1", "fm",
     "modulator an octave up, index 0 to 8: hollow, square-like to metallic", 64},
    {Time(gen_fm_3_1), "FM 3:1", "fm",
     "modulator at the third harmonic: nasal, reedy, then clangorous", 64},
    {Time(gen_fm_1_2), "FM 1:2", "fm",
     "carrier an octave above the modulator: sub-octave growl under the note", 64},
    {Time(gen_fm_bell), "FM Bell", "fm",
     "carrier 2, modulator 7: glassy bell partials that spread with position", 64},
    {Time(gen_fm_feedback), "FM Feedback", "fm",
     "operator feeding back into itself: sine to saw to noise-edged", 64},
    {Time(gen_fm_keys), "FM Keys", "fm",
     "electric-piano tine: mellow at 0, barking at 1 (map velocity to position)", 32},
    {Time(gen_fm_growl), "FM Growl", "growl",
     "two stacked modulators: thick moving mid-range for aggressive bass", 64},
    {Spectral(gen_drawbar_organ), "Drawbar Organ", "organ",
     "drawbar registrations from a flute stop to full organ", 16},
    {Spectral(gen_pipe_organ), "Pipe Organ", "organ",
     "principal pipe at 0 adding mixtures and a reedy edge", 16},
    {Spectral(gen_bell_partials), "Bell Partials", "metallic",
     "struck-bell spectrum: hum, strike and bright partials growing with position", 32},
    {Spectral(gen_glass), "Glass", "metallic",
     "thin, high, widely spaced partials: glass harmonica to icy shimmer", 32},
    {Spectral(gen_tine), "Tine", "metallic",
     "sine body with a high, quiet bell overtone: soft keys and music boxes", 16},
    {Spectral(gen_mallet), "Mallet", "metallic",
     "marimba-like bar: fundamental with the 4th and 10th partials", 16},
    {Spectral(gen_strings), "Strings", "spectral",
     "bowed-string spectrum: saw with body resonances, brighter with position", 16},
    {Spectral(gen_brass), "Brass", "spectral",
     "brass spectrum that opens up with position (map an envelope to position)", 32},
    {Spectral(gen_soft_pad), "Soft Pad", "evolving",
     "few low harmonics drifting in strength: a slow, warm pad source", 32},
    {Time(gen_bit_crush), "Bit Crush", "digital",
     "sine reduced from smooth to 2-bit steps", 32},
    {Time(gen_stairs), "Stairs", "digital",
     "saw sampled-and-held into fewer and fewer steps", 32},
    {Time(gen_digital_grit), "Digital Grit", "digital",
     "bit-logic patterns: harsh, buzzy, chiptune-to-glitch", 64},
    {Time(gen_shaper), "Shaper", "digital",
     "sine through rising polynomial shapers: a harmonic at a time, clean but hard", 32},
    {Time(gen_wavefolder), "Wavefolder", "digital",
     "sine pushed through a folder, drive 1x to 12x: west-coast buzz and whine", 64},
    {Time(gen_rectified), "Rectified", "digital",
     "sine to half-rectified to full-rectified: octave-up, hollow, reedy", 16},
    {Spectral(gen_spectral_noise), "Spectral Noise", "noise",
     "pitched noise: every harmonic at a random phase, dark at 0 to white at 1", 32},
    {Spectral(gen_metal_clusters), "Metal Clusters", "metallic",
     "dense inharmonic-sounding clusters high in the spectrum: cymbals and hats when played high", 32},
}};

}  // namespace plenvor::dsp::ulvo::tables
