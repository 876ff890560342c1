// Parametric EQ: up to 24 bands in series, each a bell, shelf, cut, notch, band-pass or tilt, on
// both channels, one channel, the mid or the side, optionally dynamic; a gain scale, an output trim,
// automatic loudness compensation and a solo that plays only what one band affects. Minimum phase,
// no latency. Parameters glide; a band whose type, slope or placement changes fades out, is rebuilt
// and fades back in, so changes never click.
#pragma once

#include <array>
#include <cmath>
#include <memory>

#include "dsp/eq/live_band.h"
#include "dsp/processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp::eq {

class Eq final : public Processor {
 public:
  // Meters 0 to 23: each band's dynamic gain in dB; meter 24: the auto gain in dB.
  static constexpr size_t METER_AUTO_GAIN = 24;
  // Audio rings: the input and the output, each (left + right) / 2.
  static constexpr size_t AUDIO_INPUT = 0, AUDIO_OUTPUT = 1;

  Eq();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  // One value by list position: only its band is retargeted.
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // The running bands and the loudness compensation, for inspection (audio thread only).
  const Band& band(size_t i) const { return (*bands_)[i]; }
  double auto_gain_db() const { return auto_gain_; }

 private:
  void retarget(size_t band);
  // Output trim, auto gain, scale and solo from the values.
  void apply_globals();
  // The curve's loudness in dB for the auto gain.
  double curve_loudness();
  void start_over();
  // The sounding bands and whether all of them are at rest, found afresh on the next block.
  void forget_steady();
  void find_sounding();
  void solo(Pair* work, const Pair* dry, size_t frames, double fade_step);
  void write_mono(size_t ring, std::span<const float> left, std::span<const float> right);
  double apply_gain(float* left, float* right, size_t frames, double target, double coef);
  void run_steady(std::span<Band* const> bands, std::span<float> left, std::span<float> right,
                  double out_target, double out_coef);
  double write_out(const Pair* work, float* left, float* right, size_t frames, double target,
                   double coef) const;

  Traces traces_{0, 2};
  std::unique_ptr<std::array<Band, BANDS>> bands_ = std::make_unique<std::array<Band, BANDS>>();
  // The pipeline's form of the steady bands, kept from one block to the next.
  std::unique_ptr<Wavefront> wave_ = std::make_unique<Wavefront>();
  std::array<BandCfg, BANDS> targets_{};  // each band's settings as last handed over
  // Each band's share of the curve's loudness, measured at the scale below; stale once its
  // settings moved.
  std::unique_ptr<std::array<LoudnessPoints, BANDS>> band_loudness_ =
      std::make_unique<std::array<LoudnessPoints, BANDS>>();
  std::array<bool, BANDS> loudness_stale_{};
  double loudness_scale_ = NAN;
  ParamArray values_{};
  LoudnessGrid grid_{48000.0};
  StepCoefs full_step_;  // the coefficients of a whole step at the present scale's rate
  Pair solo_memory_[2] = {};
  Section solo_filter_;
  double sample_rate_ = 48000.0;
  double output_trim_ = 0.0;  // dB
  double auto_gain_ = 0.0;    // dB, 0 while off
  double scale_target_ = 0.0;
  double scale_ = 0.0;        // gliding toward the target
  double output_gain_ = 0.0;  // linear, gliding
  double out_target_ = 1.0;   // linear, where the output gain glides: trim and auto gain
  double out_coef_ = 0.0;     // the output gain's glide, a one-pole of 10 ms
  double solo_mix_ = 0.0;     // 0 to 1
  unsigned solo_target_ = 0;  // band number, 0 = off
  unsigned solo_band_ = 0;    // the band the solo filter follows now
  // The bands that sound (on, or fading out) and whether they are all at rest, with no solo and no
  // scale gliding: as found after the last change of settings or of the bands.
  std::array<Band*, BANDS> sounding_{};
  size_t sounding_count_ = 0;
  bool steady_ = false;
  bool steady_known_ = false;
  bool steady_meters_shown_ = false;  // the tap holds the resting bands' meters
  bool auto_gain_on_ = false;
  bool initialised_ = false;  // the first set_params after prepare starts every band over
};

}  // namespace plenvor::dsp::eq
