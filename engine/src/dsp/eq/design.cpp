/*
 * Computes the filter sections of an EQ band, their response, and the loudness change of a whole
 * curve. design() turns the frequency into a prewarped corner, and design_at() turns that, with Q
 * and gain, into weights on a section's outputs. The response functions evaluate the same weights
 * at a prewarped frequency t, which must come from the same sample rate as the design. The
 * loudness functions multiply the bands' power gains at each grid point and then average over the
 * points.
 */
#include "dsp/eq/design.h"

#include <cmath>

namespace plenvor::dsp::eq {
namespace {

constexpr double SQRT2 = 1.414213562373095;
constexpr double BUTTERWORTH_Q = 0.7071067811865476;

// v limited to [lo, hi]; a non-number gives `otherwise`.
double limit(double v, double lo, double hi, double otherwise) {
  if (v != v) return otherwise;
  return v < lo ? lo : (v > hi ? hi : v);
}

// Staying below half the sample rate keeps the tangent in corner_g finite and positive.
double corner(double freq, double sample_rate) { return limit(freq, 5.0, 0.49 * sample_rate, 5.0); }

Section two_pole(double g, double k, double m0, double m1, double m2) {
  Section s{g, k, m0, m1, m2};
  s.a1 = 1.0 / (1.0 + g * (g + k));
  s.a2 = g * s.a1;
  s.a3 = g * s.a2;
  return s;
}

Section one_pole(double g, bool high_pass) {
  Section s{g, g / (1.0 + g), high_pass ? 1.0 : 0.0, 0.0, high_pass ? 0.0 : 1.0};
  s.one_pole = true;
  return s;
}

// A Butterworth cascade of order slope / 6; Q moves only the most resonant pair.
unsigned design_cut(bool low_cut, double g, double q, double slope, Sections& out) {
  const int order = static_cast<int>(std::lround(snap_slope(slope) / 6.0));
  unsigned n = 0;
  if (order % 2) out[n++] = one_pole(g, low_cut);
  // The first pair has the smallest sine, so the least damping. At q = 0.7071 its k equals the
  // plain Butterworth value, 0.765 for 24 dB/octave; 6 dB/octave has no pair, so Q does nothing
  // there. A slope of 96 gives order 16, eight pairs, which just fills Sections.
  for (int j = 0; j < order / 2; ++j) {
    const double k = j == 0 ? SQRT2 * std::sin(M_PI / (2.0 * order)) / q
                            : 2.0 * std::sin((2.0 * j + 1.0) * M_PI / (2.0 * order));
    out[n++] = low_cut ? two_pole(g, k, 1.0, -k, -1.0) : two_pole(g, k, 0.0, 0.0, 1.0);
  }
  return n;
}

// |H|^2 of one section at e = t / g.
double section_power(const Section& s, double t) {
  const double e = t / s.g;
  double nr, ni, dr, di;
  if (s.one_pole) {
    nr = s.m2, ni = e * s.m0, dr = 1.0, di = e;
  } else {
    // With s = je the denominator is 1 - e^2 + jek; the numerator is the weighted sum of input,
    // band-pass and low-pass over that denominator.
    const double r = 1.0 - e * e;
    nr = s.m0 * r + s.m2, ni = e * (s.m0 * s.k + s.m1), dr = r, di = e * s.k;
  }
  return (nr * nr + ni * ni) / (dr * dr + di * di);
}

}  // namespace

double corner_g(double freq, double sample_rate) {
  return std::tan(M_PI * corner(freq, sample_rate) / sample_rate);
}

unsigned design(const BandCfg& cfg, Sections& out, double sample_rate, double gain_db) {
  return design_at(cfg, corner_g(cfg.freq, sample_rate), out, gain_db);
}

unsigned design_at(const BandCfg& cfg, double g, Sections& out, double gain_db) {
  const double q = limit(cfg.q, 0.05, 40.0, BUTTERWORTH_Q);
  if (cfg.type.is_cut()) return design_cut(cfg.type.kind == BandType::LOW_CUT, g, q, cfg.slope, out);

  // The square root of the amplitude gain: 12 dB gives a = 1.995 and a * a = 3.98.
  const double a = std::pow(10.0, limit(gain_db, -60.0, 60.0, 0.0) / 40.0);
  const double k = 1.0 / q;
  switch (cfg.type.kind) {
    case BandType::BELL: {
      // At the centre the response is a * a; dividing the damping by a makes a negative gain the
      // exact mirror of the equal boost.
      const double kb = 1.0 / (q * a);
      out[0] = two_pole(g, kb, 1.0, kb * (a * a - 1.0), 0.0);
      break;
    }
    // Dividing g by the root of a puts half the gain in dB at the set frequency: a 12 dB shelf
    // passes 6 dB there. Lows reach a * a, highs stay at 1.
    case BandType::LOW_SHELF: out[0] = two_pole(g / std::sqrt(a), k, 1.0, k * (a - 1.0), a * a - 1.0); break;
    case BandType::HIGH_SHELF:
      out[0] = two_pole(g * std::sqrt(a), k, a * a, k * a * (1.0 - a), 1.0 - a * a);
      break;
    case BandType::NOTCH: out[0] = two_pole(g, k, 1.0, -k, 0.0); break;
    case BandType::BAND_PASS: out[0] = two_pole(g, k, 0.0, k, 0.0); break;
    // The high shelf divided by a, so it pivots at the set frequency: 12 dB lowers the lows by 6
    // dB and raises the highs by 6 dB.
    default: out[0] = two_pole(g * std::sqrt(a), k, a, k * (1.0 - a), (1.0 - a * a) / a); break;  // tilt
  }
  return 1;
}

Section listening_section(BandType type, double freq, double q, double sample_rate) {
  return listening_section_at(type, corner_g(freq, sample_rate), q);
}

Section listening_section_at(BandType type, double g, double q) {
  switch (type.kind) {
    case BandType::LOW_SHELF:
    case BandType::HIGH_CUT: return two_pole(g, SQRT2, 0.0, 0.0, 1.0);
    case BandType::HIGH_SHELF:
    case BandType::LOW_CUT:
    case BandType::TILT: return two_pole(g, SQRT2, 1.0, -SQRT2, -1.0);
    default: {
      const double k = 1.0 / limit(q, 0.5, 12.0, 1.0);
      return two_pole(g, k, 0.0, k, 0.0);
    }
  }
}

double warp(double sample_rate, double freq) {
  const double f = freq > 0.0 ? freq : 0.0;
  return std::tan((f < 0.4999 * sample_rate ? f : 0.4999 * sample_rate) * M_PI / sample_rate);
}

// sections must stay declared before count: members initialise in declaration order, and design()
// fills sections while count is being set.
BandCurve::BandCurve(const BandCfg& cfg, double sr, double gain_db)
    : count(design(cfg, sections, sr, gain_db)), sample_rate(sr) {}

double power_at(std::span<const Section> sections, double t) {
  double p = 1.0;
  for (const Section& s : sections) p *= section_power(s, t);
  return p;
}

double BandCurve::power_t(double t) const {
  // Just the used sections: an unused one has g = 0, which section_power would divide by.
  const double p = power_at(std::span(sections).first(count), t);
  return p > 1e-30 ? p : 1e-30;
}

double BandCurve::db_t(double t) const { return 10.0 * std::log10(power_t(t)); }

LoudnessGrid::LoudnessGrid(double sr) : sample_rate(sr) {
  for (size_t i = 0; i < POINTS; ++i)
    t[i] = warp(sr, 40.0 * std::pow(300.0, static_cast<double>(i) / (POINTS - 1)));
}

double curve_loudness_db(std::span<const BandCfg> cfgs, double sample_rate, double scale) {
  return curve_loudness_db(cfgs, LoudnessGrid(sample_rate), scale);
}

// Each band's power gain is taken as a power ratio straight from its sections (floored as db_t
// floors it) rather than through dB and back: the same value without a logarithm and a power per
// point.
void band_loudness(const BandCfg& cfg, const LoudnessGrid& grid, double scale, LoudnessPoints& out) {
  constexpr size_t N = LoudnessGrid::POINTS;
  for (double& p : out) p = 1.0;
  if (!cfg.on || cfg.bypass) return;
  Sections sections;
  const unsigned count = design(cfg, sections, grid.sample_rate, scale * cfg.gain);
  double power[N];
  for (size_t i = 0; i < N; ++i) power[i] = 1.0;
  for (unsigned s = 0; s < count; ++s)
    for (size_t i = 0; i < N; ++i) power[i] *= section_power(sections[s], grid.t[i]);
  const bool stereo = cfg.place.kind == Place::STEREO;
  for (size_t i = 0; i < N; ++i) {
    const double p = power[i] > 1e-30 ? power[i] : 1e-30;
    // The untouched half of the signal keeps a gain of 1: a power gain of 4 on the left alone
    // counts as 2.5, about 4 dB instead of 6.
    out[i] = stereo ? p : 0.5 * p + 0.5;
  }
}

namespace {

double mean_db(const LoudnessPoints& points) {
  double sum = 0.0;
  for (double p : points) sum += p;
  const double mean = sum / LoudnessGrid::POINTS;
  return 10.0 * std::log10(mean > 1e-12 ? mean : 1e-12);
}

}  // namespace

// A band that is off contributes a factor of exactly 1, which leaves the product as it was.
double loudness_db(std::span<const LoudnessPoints> bands) {
  LoudnessPoints points;
  // Power gains of bands in series multiply, so the product starts from 1; with no bands it stays
  // there and the result is 0 dB.
  points.fill(1.0);
  for (const LoudnessPoints& band : bands)
    for (size_t i = 0; i < points.size(); ++i) points[i] *= band[i];
  return mean_db(points);
}

double curve_loudness_db(std::span<const BandCfg> cfgs, const LoudnessGrid& grid, double scale) {
  LoudnessPoints points, band;
  points.fill(1.0);
  for (const BandCfg& cfg : cfgs) {
    band_loudness(cfg, grid, scale, band);
    for (size_t i = 0; i < points.size(); ++i) points[i] *= band[i];
  }
  return mean_db(points);
}

}  // namespace plenvor::dsp::eq
