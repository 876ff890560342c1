// The three-band squash: fixed fourth-order crossovers at 120 Hz and 2500 Hz, each band lifted
// when quiet and lowered when loud by one gain law, scaled by one amount. `OttUnit` offers it as
// a unit of its own, with its band levels and gains as meters.
#pragma once

#include <array>
#include <cmath>

#include "dsp/crossover.h"
#include "dsp/lanes.h"
#include "dsp/ulvo/fx/unit.h"

namespace plenvor::dsp::ulvo::fx {

class Ott {
 public:
  static constexpr size_t BANDS = 3;
  static constexpr float FLOOR_DB = -90.0f;

  // The gain law in dB at a band level in dB: up to 18 dB of lift below -34 dB, fading out
  // between -60 and -80 dB; 0.75 dB less per dB above -16 dB.
  static float law(float level_db);
  static float gain_db(float level_db, float amount) { return amount * law(level_db); }

  // Stores the rate and designs the crossovers (keeps the running states).
  void set(float sample_rate);
  // Clears the crossovers; band envelopes back to FLOOR_DB.
  void reset();
  // In place; times in ms, make-up linear.
  void process(float* left, float* right, size_t n, float amount, float attack_ms, float release_ms, float makeup,
               float mix);

  // Band envelopes in dB: low, mid, high.
  const std::array<float, BANDS>& envelopes() const { return env_; }

 private:
  // At most UNIT_BLOCK frames.
  void chunk(float* left, float* right, size_t n, float amount, float attack_ms, float release_ms, float makeup,
             float mix);
  // The band envelopes through rows[b][0 … whole) of band levels, in their place.
  void follow(float (*rows)[UNIT_BLOCK], size_t whole, size_t n, float attack_ms, float release_ms);

  // Fourth-order Linkwitz-Riley splits (two 0.707-Q sections of each kind, both channels side by
  // side): the input at 120 Hz, its part above at 2500 Hz.
  Crossover low_split_, high_split_;
  // Band envelopes in dB: low, mid, high.
  std::array<float, BANDS> env_{FLOOR_DB, FLOOR_DB, FLOOR_DB};
  float sample_rate_ = 48000.0f;
  // The envelope coefficients per band (the fourth lane 0) and the times they were designed for.
  Lanes attack_ = {}, release_ = {};
  float attack_ms_ = NAN, release_ms_ = NAN;
};

class OttUnit final : public Unit {
 public:
  // Rows: amount, attack_ms, release_ms, makeup_db, mix.
  static constexpr size_t ROWS = 5;

  void prepare(float sample_rate, uint32_t /*max_block*/) override { ott_.set(sample_rate); }
  void reset() override { ott_.reset(); }
  void run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& ctx) override;
  // out[0 … 2] the band envelopes (dB), out[3 … 5] the gain each band receives (dB).
  void meters(std::span<float, 8> out) const override;

 private:
  Ott ott_;
  float amount_ = 0.0f;
};

}  // namespace plenvor::dsp::ulvo::fx
