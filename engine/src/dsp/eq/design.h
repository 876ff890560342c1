// From a band's settings to state-variable filter sections, and the response of a design. The
// processor filters with these sections and the editor draws the same designs, so what is drawn
// is what is heard. Sections are minimum phase and add no latency.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "dsp/eq/band.h"

namespace plenvor::dsp::eq {

// One trapezoidal state-variable section, mixing its input (two-pole) or high-pass output
// (one-pole), its band-pass and its low-pass outputs.
struct Section {
  double g = 0.0;   // tan(pi fc / sample rate), possibly scaled
  double k = 0.0;   // damping; a one-pole section keeps g / (1 + g) here
  double m0 = 0.0;  // weight of the input (two-pole) or of the high-pass output (one-pole)
  double m1 = 0.0;  // weight of the band-pass output (two-pole)
  double m2 = 0.0;  // weight of the low-pass output
  double a1 = 0.0;  // 1 / (1 + g (g + k)); 0 in a one-pole section
  double a2 = 0.0;  // g a1
  double a3 = 0.0;  // g a2
  bool one_pole = false;
};

inline constexpr size_t MAX_SECTIONS = 8;
using Sections = std::array<Section, MAX_SECTIONS>;

// Writes the band's design and answers how many sections it uses, applied in order: 1 for every
// type but the cuts, 1 to 8 for the cuts (cascaded Butterworth sections). Frequency, Q and gain are
// limited here, so raw values are safe; the cfg's own gain, switches, place and dynamics are not
// read.
unsigned design(const BandCfg& cfg, Sections& sections, double sample_rate, double gain_db);
// The prewarped corner a design of `freq` uses: tan(pi fc / sample rate), fc limited to
// [5 Hz, 0.49 x sample rate]. A caller that keeps it designs again without the tangent.
double corner_g(double freq, double sample_rate);
unsigned design_at(const BandCfg& cfg, double g, Sections& sections, double gain_db);

// The section a listener uses to hear the region a band of this type works on: a band-pass around
// a bell, notch or band-pass (Q limited to [0.5, 12], unity at its centre), a low-pass below a low
// shelf or high cut, a high-pass above a high shelf, low cut or tilt. The dynamics detector and the
// solo both listen through it.
Section listening_section(BandType type, double freq, double q, double sample_rate);
Section listening_section_at(BandType type, double g, double q);

// The prewarped frequency at which curves are evaluated: tan(pi f / sample rate), f limited to
// [0, 0.4999 x sample rate].
double warp(double sample_rate, double freq);

// A band's design kept for drawing.
struct BandCurve {
  Sections sections = {};
  unsigned count = 0;
  double sample_rate = 0.0;

  BandCurve(const BandCfg& cfg, double sample_rate, double gain_db);

  // Magnitude in dB at the prewarped frequency t; never below -300 dB.
  double db_t(double t) const;
  // The same as a power ratio, never below 1e-30.
  double power_t(double t) const;
};

// The power gain of the first `count` sections at prewarped frequency t (no floor).
double power_at(std::span<const Section> sections, double t);

// The forty analysis points of the loudness estimate, prewarped for one sample rate.
struct LoudnessGrid {
  static constexpr size_t POINTS = 40;
  double sample_rate = 0.0;
  double t[POINTS] = {};

  explicit LoudnessGrid(double sample_rate);
};

// The loudness change in dB that the bands cause: the mean power gain over forty points from 40 Hz
// to 12 kHz (even in log frequency). Bands that are off or bypassed do not count, a band on one
// channel, the mid or the side counts as acting on half the signal; gains are scaled by `scale`
// and dynamics are left out.
double curve_loudness_db(std::span<const BandCfg> cfgs, double sample_rate, double scale);
// The same on a grid made beforehand (for the audio thread: no tangents per call).
double curve_loudness_db(std::span<const BandCfg> cfgs, const LoudnessGrid& grid, double scale);

// The same kept band by band, so that a change of one band measures only that band again: each
// band's factor at the grid's points (all 1 for a band that is off), and the loudness of a curve
// from the factors of all its bands.
using LoudnessPoints = std::array<double, LoudnessGrid::POINTS>;
void band_loudness(const BandCfg& cfg, const LoudnessGrid& grid, double scale, LoudnessPoints& out);
double loudness_db(std::span<const LoudnessPoints> bands);

}  // namespace plenvor::dsp::eq
