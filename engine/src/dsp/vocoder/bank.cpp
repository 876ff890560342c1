/*
 * Splits a voice and an excitation into matching bands and imposes the voice's level, band by
 * band, on the excitation. A layout spaces the bands evenly in pitch; build turns it into filter
 * coefficients, tilt and left and right weights, packed four bands to a group. After build,
 * update_gains must run for a new tilt or normaliser to reach the active bands, and it also
 * follows the carrier envelopes that run leaves behind. Filter memories and envelopes persist
 * between runs; clear zeroes them, and recover zeroes just the lanes that stopped being finite.
 */
#include "dsp/vocoder/bank.h"

#include <algorithm>
#include <cmath>

#include "dsp/run_math.h"

namespace plenvor::dsp::vocoder {
namespace {

// sqrt(2^(1/3) - 1): with it the -3 dB width of three cascaded sections is one band spacing.
constexpr double THREE_SECTION_WIDTH = 0.5098246;

// The power response of one band (three sections) at frequency ratio x from its centre.
double band_power(double q, double x) {
  // Swapping x for 1 / x flips only the sign of d, so the response is symmetric in pitch; it is 1
  // at the centre, and the cube accounts for the three sections.
  const double d = x - 1.0 / x;
  return 1.0 / std::pow(1.0 + q * q * d * d, 3.0);
}

// The ceiling of 0.49 of the rate keeps the design angle below pi, where its sine, and so alpha,
// stays positive.
float band_limit(float f, float sample_rate) { return std::min(std::max(f, 10.0f), 0.49f * sample_rate); }

void set_lane(Lanes& v, size_t lane, float x) { v[lane] = x; }

// Lanes whose value stopped being finite.
inline LaneMask not_finite(Lanes v) { return !(v - v == Lanes{}); }

// Four bands' three sections in series over a run: one input sample for all four lanes, the third
// section's outputs out.
void run_cascade(const SectionCoefs& c, Lanes* state1, Lanes* state2, const float* in, Lanes* out,
                 size_t count) {
  Lanes s1[SECTIONS], s2[SECTIONS];
  for (size_t j = 0; j < SECTIONS; ++j) s1[j] = state1[j], s2[j] = state2[j];
  for (size_t i = 0; i < count; ++i) {
    Lanes y = splat(in[i]);
    for (size_t j = 0; j < SECTIONS; ++j) {
      // A band-pass has b1 = 0 and b2 = -b0, so b0, a1 and a2 are enough. The output y becomes the
      // next section's input.
      const Lanes bx = c.b0 * y;
      y = bx + s1[j];
      s1[j] = s2[j] - c.a1 * y;
      s2[j] = -bx - c.a2 * y;
    }
    out[i] = y;
  }
  for (size_t j = 0; j < SECTIONS; ++j) state1[j] = s1[j], state2[j] = s2[j];
}

}  // namespace

// A band-pass with unit gain at its centre, divided through by 1 + alpha. At 1 kHz, q 5 and 48
// kHz, alpha is 0.01305 and b0 is 0.01288. The floor of 0.1 on q keeps the division finite.
BandDesign band_design(float freq_hz, float q, float sample_rate) {
  const double w = 2.0 * M_PI * double(freq_hz) / double(sample_rate);
  const double alpha = std::sin(w) / (2.0 * std::max(double(q), 0.1));
  return {float(alpha / (1.0 + alpha)), float(-2.0 * std::cos(w) / (1.0 + alpha)),
          float((1.0 - alpha) / (1.0 + alpha))};
}

BankLayout bank_layout(const BankSettings& s, float sample_rate) {
  BankLayout l;
  l.bands = std::clamp<size_t>(s.bands, 8, MAX_BANDS);
  l.low = s.low_hz;
  // The top is raised to at least two octaves above the bottom, but the ceiling of 0.45 of the
  // rate is applied last and wins.
  l.high = std::min(std::max(s.high_hz, 4.0f * l.low), 0.45f * sample_rate);
  l.ratio = l.high / l.low;
  const double r = std::pow(double(l.ratio), 1.0 / double(l.bands));
  l.spacing = float(r);
  // Sharpness 0.5 is neutral, 1 multiplies q by 2.83 and 0 by 0.35. From 100 Hz to 10 kHz in 16
  // bands, r is 1.334 and the neutral q about 1.77.
  const double q =
      std::exp2(3.0 * (double(s.sharpness) - 0.5)) * THREE_SECTION_WIDTH * std::sqrt(r) / (r - 1.0);
  l.q = float(std::clamp(q, 0.5, 60.0));
  // The summed power of neighbouring bands at a centre and halfway between two centres.
  double sum = 0.0;
  for (int k = -8; k <= 8; ++k)
    sum += band_power(l.q, std::pow(r, k)) + band_power(l.q, std::pow(r, k + 0.5));
  // Two sums went into the total, so 2 / sum is one over their average: the level is evened out
  // between a centre and a midpoint.
  l.normaliser = float(std::clamp(2.0 / sum, 0.25, 8.0));
  return l;
}

// The half step puts a centre in the middle of its band on a pitch scale: from 100 Hz to 10 kHz in
// 16 bands, the first lies at 115 Hz and the last at 8660 Hz.
float band_centre(const BankLayout& layout, size_t k) {
  return float(double(layout.low) * std::pow(double(layout.ratio), (double(k) + 0.5) / double(layout.bands)));
}

void Bank::build(const BankSettings& s, float formant_st, float sample_rate) {
  const BankLayout l = bank_layout(s, sample_rate);
  active = l.bands;
  q = l.q;
  normaliser = l.normaliser;
  const double shift = std::exp2(double(formant_st) / 12.0);
  const double centre = std::sqrt(double(l.low) * double(l.high));
  const double octaves = std::max(std::log2(double(l.ratio)), 1.0);
  for (size_t k = 0; k < MAX_BANDS; ++k) {
    BandGroup& g = groups[k / 4];
    const size_t lane = k % 4;
    if (k >= active) {
      // Unused lanes pass nothing and add nothing.
      for (SectionCoefs* c : {&g.analysis, &g.synthesis}) {
        set_lane(c->b0, lane, 0.0f);
        set_lane(c->a1, lane, 0.0f);
        set_lane(c->a2, lane, 0.0f);
      }
      // update_gains multiplies by tilt, so a zero here keeps an unused lane silent after later
      // gain updates as well.
      set_lane(g.tilt, lane, 0.0f);
      set_lane(g.gain, lane, 0.0f);
      set_lane(g.left, lane, 1.0f);
      set_lane(g.right, lane, 1.0f);
      continue;
    }
    const float fc = band_centre(l, k);
    const BandDesign a = band_design(band_limit(fc, sample_rate), l.q, sample_rate);
    // The formant shift moves the synthesis band alone: at +12, what the voice does at 500 Hz
    // shapes the excitation at 1000 Hz.
    const float fs = float(double(fc) * shift);
    const BandDesign z = band_design(band_limit(fs, sample_rate), l.q, sample_rate);
    set_lane(g.analysis.b0, lane, a.b0);
    set_lane(g.analysis.a1, lane, a.a1);
    set_lane(g.analysis.a2, lane, a.a2);
    set_lane(g.synthesis.b0, lane, z.b0);
    set_lane(g.synthesis.a1, lane, z.a1);
    set_lane(g.synthesis.a2, lane, z.a2);
    // Linear in octaves from -tilt at the bottom of the range to +tilt at the top; a band the
    // formant shift pushes out of the audible range is silent.
    float tilt = 0.0f;
    if (fs > 20.0f && fs < 0.45f * sample_rate)
      tilt = float(std::pow(10.0, 2.0 * s.tilt_db * std::log2(fs / centre) / octaves / 20.0));
    set_lane(g.tilt, lane, tilt);
    // Neighbours alternate sides; the lowest bands stay centred.
    const float w = std::clamp((fs - 150.0f) / 350.0f, 0.0f, 1.0f);
    // The spread fades in from 150 to 500 Hz. At full width above that, an even band gets 1.75
    // left and 0.25 right, an odd one the reverse, so the two weights add up to 2.
    const float side = (k % 2 ? s.width : -s.width) * 0.75f * w;
    set_lane(g.left, lane, 1.0f - side);
    set_lane(g.right, lane, 1.0f + side);
  }
  // Stored as requested, before clamping: a request for 4 bands records 4 although 8 are active.
  built_count = s.bands;
  built_low = s.low_hz;
  built_high = s.high_hz;
  built_sharpness = s.sharpness;
  built_formant = formant_st;
  // The step of a one-pole per sample: 5 ms at 48 kHz gives 1 - exp(-1 / 240) = 0.0042. The floor
  // of 0.01 ms avoids dividing by zero.
  attack = float(1.0 - std::exp(-1.0 / (std::max(double(s.attack_ms), 0.01) * 0.001 * sample_rate)));
  release = float(1.0 - std::exp(-1.0 / (std::max(double(s.release_ms), 0.01) * 0.001 * sample_rate)));
}

// Coefficients, weights and gains stay, so the bank can run on without another build.
void Bank::clear() {
  for (BandGroup& g : groups) {
    for (size_t i = 0; i < SECTIONS; ++i)
      g.analysis_s1[i] = g.analysis_s2[i] = g.synthesis_s1[i] = g.synthesis_s2[i] = Lanes{};
    g.mod_env = g.carrier_env = g.peak = Lanes{};
  }
}

void Bank::update_gains(float clarity) {
  // g = 2.2 normaliser tilt / (0.08^(1 - clarity) max(carrier, 0.008)^clarity)
  const float fixed = 2.2f * normaliser / std::pow(0.08f, 1.0f - clarity);
  const size_t n = active_groups();
  // At clarity 0 the carrier's level drops out and the power need not be computed.
  if (clarity == 0.0f) {
    for (size_t g = 0; g < n; ++g) groups[g].gain = fixed * groups[g].tilt;
    return;
  }
  float levelled[MAX_BANDS];
  for (size_t g = 0; g < n; ++g) {
    const Lanes env = groups[g].carrier_env;
    // The floor bounds the boost of a quiet carrier: at clarity 1 the factor stops at 2.2 / 0.008
    // = 275. At a level of 0.08 the factor is 27.5 for any clarity.
    store_lanes(levelled + 4 * g, env > 0.008f ? env : splat(0.008f));
  }
  const std::span<float> run(levelled, 4 * n);
  log2_run(run);
  // Turns log2(x) into the exponent of x^(-clarity), which exp_run then evaluates.
  for (float& x : run) x *= -clarity * float(M_LN2);
  exp_run(run);
  for (size_t g = 0; g < n; ++g) groups[g].gain = fixed * groups[g].tilt * load_lanes(levelled + 4 * g);
}

void Bank::run(const float* m, const float* e, float* wet_left, float* wet_right, size_t count, bool freeze,
               float carrier_decay) {
  // These buffers hold RUN samples, so count must not exceed RUN. They start at zero because the
  // groups add into them.
  Lanes left[RUN] = {}, right[RUN] = {};
  Lanes env[RUN], z[RUN];
  const Lanes rise = splat(attack), fall = splat(release);
  for (size_t gi = 0; gi < active_groups(); ++gi) {
    BandGroup& g = groups[gi];
    // The voice: three sections, then its follower.
    if (!freeze) {
      run_cascade(g.analysis, g.analysis_s1, g.analysis_s2, m, env, count);
      Lanes v = g.mod_env;
      for (size_t i = 0; i < count; ++i) {
        const Lanes x = abs_lanes(env[i]);
        v += (x - v) * (x > v ? rise : fall);
        env[i] = v;
      }
      g.mod_env = v;
    } else {
      // A frozen voice keeps its last envelope, and its filters stand still until freeze ends.
      for (size_t i = 0; i < count; ++i) env[i] = g.mod_env;
    }
    // The excitation: three sections.
    run_cascade(g.synthesis, g.synthesis_s1, g.synthesis_s2, e, z, count);
    // Its peak follower: instant attack, a 40 ms decay.
    Lanes c = g.carrier_env;
    for (size_t i = 0; i < count; ++i) {
      const Lanes a = abs_lanes(z[i]);
      c = a > c ? a : c + (a - c) * carrier_decay;
    }
    g.carrier_env = c;
    // The voice's level on the carrier's band, placed left and right.
    const Lanes gain = g.gain, lw = g.left, rw = g.right;
    Lanes peak = g.peak;
    for (size_t i = 0; i < count; ++i) {
      const Lanes v = z[i] * env[i] * gain;
      const Lanes a = abs_lanes(v);
      // Keeps the highest output level since the last clear or recovery; it does not decay here.
      peak = a > peak ? a : peak;
      left[i] += v * lw;
      right[i] += v * rw;
    }
    g.peak = peak;
  }
  for (size_t i = 0; i < count; ++i) {
    // Adds the four lanes into one sample. The outputs are written after the inputs have been read
    // for the last time.
    wet_left[i] = (left[i][0] + left[i][1]) + (left[i][2] + left[i][3]);
    wet_right[i] = (right[i][0] + right[i][1]) + (right[i][2] + right[i][3]);
  }
}

void Bank::recover() {
  for (size_t gi = 0; gi < active_groups(); ++gi) {
    BandGroup& g = groups[gi];
    // Voice and carrier faults are kept apart, so a bad voice sample does not wipe the
    // excitation's filters in the same lane. Without this, a NaN would circulate in the
    // recursions.
    LaneMask voice = not_finite(g.mod_env), carrier = not_finite(g.carrier_env) | not_finite(g.peak);
    for (size_t j = 0; j < SECTIONS; ++j) {
      voice |= not_finite(g.analysis_s1[j]) | not_finite(g.analysis_s2[j]);
      carrier |= not_finite(g.synthesis_s1[j]) | not_finite(g.synthesis_s2[j]);
    }
    if (!any_lane(voice | carrier)) continue;
    for (size_t j = 0; j < SECTIONS; ++j) {
      g.analysis_s1[j] = voice ? Lanes{} : g.analysis_s1[j];
      g.analysis_s2[j] = voice ? Lanes{} : g.analysis_s2[j];
      g.synthesis_s1[j] = carrier ? Lanes{} : g.synthesis_s1[j];
      g.synthesis_s2[j] = carrier ? Lanes{} : g.synthesis_s2[j];
    }
    g.mod_env = voice ? Lanes{} : g.mod_env;
    g.carrier_env = carrier ? Lanes{} : g.carrier_env;
    g.peak = carrier ? Lanes{} : g.peak;
  }
}

// Band k lies in group k / 4, lane k % 4: band 6 is lane 2 of group 1.
BandDesign Bank::analysis(size_t k) const {
  const BandGroup& g = groups[k / 4];
  return {g.analysis.b0[k % 4], g.analysis.a1[k % 4], g.analysis.a2[k % 4]};
}

BandDesign Bank::synthesis(size_t k) const {
  const BandGroup& g = groups[k / 4];
  return {g.synthesis.b0[k % 4], g.synthesis.a1[k % 4], g.synthesis.a2[k % 4]};
}

}  // namespace plenvor::dsp::vocoder
