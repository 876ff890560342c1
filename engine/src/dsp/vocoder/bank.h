// The vocoder's filter bank: 8 to 32 bands spaced geometrically over a range, each a sixth-order
// band-pass (three identical constant-peak sections) on the voice and another on the excitation.
// The voice's level in a band, followed with an attack and a release, is imposed on the
// excitation's band. Bands run four at a time, one band per lane.
#pragma once

#include <array>
#include <cstddef>
#include <limits>

#include "dsp/lanes.h"

namespace plenvor::dsp::vocoder {

inline constexpr size_t MAX_BANDS = 32;
inline constexpr size_t BAND_GROUPS = MAX_BANDS / 4;
inline constexpr size_t SECTIONS = 3;

// What the bank is built from (the settings in force).
struct BankSettings {
  size_t bands = 20;
  float low_hz = 90.0f, high_hz = 9000.0f;
  float sharpness = 0.5f;
  float tilt_db = 0.0f;
  float width = 0.35f;
  float attack_ms = 3.0f, release_ms = 60.0f;
};

// One section's coefficients for four bands: H(z) = b0 (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct SectionCoefs {
  Lanes b0{}, a1{}, a2{};
};

// Four bands side by side.
struct BandGroup {
  SectionCoefs analysis, synthesis;
  Lanes analysis_s1[SECTIONS]{}, analysis_s2[SECTIONS]{};
  Lanes synthesis_s1[SECTIONS]{}, synthesis_s2[SECTIONS]{};
  Lanes mod_env{}, carrier_env{};
  Lanes gain{};  // recomputed every control tick
  Lanes tilt{};  // 0 mutes a band (and every lane beyond the active count)
  Lanes left = splat(1.0f), right = splat(1.0f);
  Lanes peak{};  // largest |output| since the last display frame
};

// The one band's design, for tests and the panel: a constant-peak band-pass at `freq_hz`.
struct BandDesign {
  float b0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};
BandDesign band_design(float freq_hz, float q, float sample_rate);

// The layout of a range: the spacing r of neighbouring centres, the sections' Q, and the level
// normaliser that keeps the bank's summed power flat.
struct BankLayout {
  size_t bands = 8;
  float low = 0.0f, high = 0.0f;  // the range after limiting
  float ratio = 1.0f;             // high / low
  float spacing = 1.0f;           // r = ratio^(1/bands)
  float q = 0.5f;
  float normaliser = 1.0f;
};
BankLayout bank_layout(const BankSettings& s, float sample_rate);
// Centre of band k (before any formant shift).
float band_centre(const BankLayout& layout, size_t k);

struct Bank {
  std::array<BandGroup, BAND_GROUPS> groups{};
  size_t active = 8;       // bands in use
  size_t built_count = 0;  // the `bands` setting at the last build (0 before the first)
  float built_low = 0.0f, built_high = 0.0f, built_sharpness = 0.0f;
  float built_formant = std::numeric_limits<float>::max();
  float normaliser = 1.0f;
  float q = 0.5f;
  float attack = 0.1f, release = 0.001f;  // per-sample follower coefficients

  // Recomputes every coefficient, tilt gain, stereo weight, the normaliser and the follower
  // coefficients; states and envelopes are kept, so a rebuild with the same count is seamless.
  void build(const BankSettings& s, float formant_st, float sample_rate);
  // Zeroes every filter state, both envelopes and the output peaks.
  void clear();
  // The band gains from the carrier envelopes (once per control tick).
  void update_gains(float clarity);
  // `count` frames (at most RUN): the voice m and the excitation e in, the summed wet left and right
  // out. While frozen the analysis filters stand still and the voice's envelopes hold.
  void run(const float* m, const float* e, float* wet_left, float* wet_right, size_t count, bool freeze,
           float carrier_decay);
  // Clears any band whose state stopped being finite (once per run).
  void recover();

  float mod_env(size_t k) const { return groups[k / 4].mod_env[k % 4]; }
  float carrier_env(size_t k) const { return groups[k / 4].carrier_env[k % 4]; }
  float peak(size_t k) const { return groups[k / 4].peak[k % 4]; }
  float tilt(size_t k) const { return groups[k / 4].tilt[k % 4]; }
  float left(size_t k) const { return groups[k / 4].left[k % 4]; }
  float right(size_t k) const { return groups[k / 4].right[k % 4]; }
  float gain(size_t k) const { return groups[k / 4].gain[k % 4]; }
  BandDesign analysis(size_t k) const;
  BandDesign synthesis(size_t k) const;
  size_t active_groups() const { return (active + 3) / 4; }

  static constexpr size_t RUN = 16;
};

}  // namespace plenvor::dsp::vocoder
