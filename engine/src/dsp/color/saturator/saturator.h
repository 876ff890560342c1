// Stereo waveshaper with nine curves, per-curve emphasis, tone shaping after the curve, loudness
// compensation, parallel mix and 2x or 4x oversampling. A mode change crossfades the two curves
// over 12 ms.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "dsp/biquad.h"
#include "dsp/biquad_lanes.h"
#include "dsp/color/oversampler.h"
#include "dsp/color/saturator/saturator_params.h"
#include "dsp/processor.h"
#include "dsp/tap.h"

namespace plenvor::dsp::color::saturator {

// A one-pole glide toward a target; the first target given is taken at once.
struct Smoother {
  float present = 0.0f, target = 0.0f, coef = 0.001f;
  bool initialised = false;

  void aim(float value) {
    target = value;
    if (!initialised) {
      present = value;
      initialised = true;
    }
  }
  float step() { return present += (target - present) * coef; }
  // A glide at its target takes no step: one would leave it there.
  bool settled() const { return present == target; }
};

class Saturator final : public Processor {
 public:
  // Meters: input peak, output peak, curve-input peak, make-up gain in dB. Audio ring 0: output.
  enum Meter : size_t { METER_INPUT = 0, METER_OUTPUT = 1, METER_CURVE_INPUT = 2, METER_MAKEUP_DB = 3 };

  Saturator();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const ParamMap& params) override;
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }

  // Designs the mode's emphasis, head bump and DC blocker for the present mode, rate and factor.
  void set_character();
  // Advances the tilt, low-cut and tone glides one step and redesigns their sections when they
  // moved (or when forced).
  void update_filters(bool force);

 private:
  // The values last handed over, so that one change is applied without reading the map.
  void apply_values();
  LastValues<std::size(SATURATOR_PARAMS)> values_{SATURATOR_PARAMS};

  struct Channel {
    Oversampler oversampler;
    Biquad tilt_low, tilt_high, pre_emphasis, de_emphasis, head_bump, low_cut, tone, dc_blocker;
  };

  // The running filters: both channels side by side (lane 0 left, lane 1 right), their
  // coefficients copied from the two channels' designs.
  struct Running {
    BiquadLanes up[Oversampler::SECTIONS], down[Oversampler::SECTIONS];
    BiquadLanes tilt_low, tilt_high, pre_emphasis, de_emphasis, head_bump, low_cut, tone, dc_blocker;
  };
  void sync_running();
  bool step_glides(size_t frames, float* drive, float* makeup, float* mix, float* out_gain, float* xfade);
  void mix_run(const float* u, float* shaped, const float* mix, const float* makeup, size_t frames) const;
  void clear_oversampling();
  void recover_filters();

  Traces traces_{0, 1};
  Smoother drive_, makeup_, mix_, output_, tilt_, low_cut_, tone_;
  uint64_t factor_ = 2;
  Channel channels_[2];  // the designs
  Running running_;
  float sample_rate_ = 48000.0f;
  float crossfade_ = 0.0f;
  float crossfade_step_ = 0.01f;
  float cached_tilt_ = NAN, cached_low_cut_ = NAN, cached_tone_ = NAN;  // what the filters were designed for
  bool low_cut_on_ = false;
  bool emphasised_ = false;  // the mode has pre- and de-emphasis (and a head bump)
  bool configured_ = false;
  // The compensation's settings, whether it is still to be measured for them, and the frames
  // run since it last was.
  static constexpr uint64_t COMP_INTERVAL = 64;
  void measure_comp();
  float comp_drive_ = NAN;
  uint8_t comp_mode_ = 0;
  bool comp_auto_ = false;
  bool comp_pending_ = false;
  uint64_t since_comp_ = COMP_INTERVAL;
  uint8_t mode_ = 0;
  uint8_t previous_mode_ = 0;
};

}  // namespace plenvor::dsp::color::saturator
