// Resonance suppressor: a short-time Fourier transform with 75 % overlap (one frame of latency)
// follows a smoothed power spectrum, finds the bins that stick out of a local baseline by more than
// the threshold within the focus range, and pulls only those down, spread over a notch width, with
// attack and release per bin. Both channels (or mid and side) share one complex transform each way
// per frame, packed as real and imaginary parts.
#pragma once

#include <cmath>
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/listed_processor.h"
#include "dsp/tap.h"
#include "fft/fft.h"
#include "dsp/vocal_rhythm/resonance_params.h"

namespace plenvor::dsp::vocal_rhythm::resonance {

enum Stereo : uint8_t { LINKED = 0, MID_SIDE = 1, MID_ONLY = 2, SIDE_ONLY = 3 };

// The periodic Hann window of n points.
void hann_window(std::span<float> out);

class Resonance final : public ListedProcessor<Resonance, RESONANCE_PARAMS> {
 public:
  // Tap: audio rings 0 the input and 1 the output (each (left + right) / 2), ring 2 the largest cut
  // of each of 128 display bands per frame; meters 0 the largest cut in dB, 1 the Nyquist frequency,
  // 2 the frame length, 3 set once a frame has run.
  enum Ring : size_t { RING_INPUT = 0, RING_OUTPUT = 1, RING_BANDS = 2 };
  enum Meter : size_t { METER_CUT = 0, METER_NYQUIST = 1, METER_FRAME = 2, METER_RUNNING = 3 };
  static constexpr size_t BANDS = 128;

  Resonance();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  uint32_t latency() const override { return uint32_t(frame_); }
  std::shared_ptr<FxTap> tap() const override { return tap_; }

  // The cut of each bin of a channel in dB (0 untouched), as the last frame left it.
  std::span<const float> reduction(size_t channel) const { return {reduction_[channel].data(), bins_}; }
  std::span<const float> focus() const { return {focus_.data(), bins_}; }
  size_t frame_length() const { return frame_; }

 private:
  friend ListedProcessor<Resonance, RESONANCE_PARAMS>;
  void apply_values();

  using Complex = std::complex<float>;

  void tables();
  void focus_table();  // low and high
  void notch_table();  // sharpness
  float focus_low_ = NAN, focus_high_ = NAN, notch_sharpness_ = NAN;  // what the tables were built for
  void coefficients();
  void run_frame();
  void reduce(size_t channel);

  std::shared_ptr<FxTap> tap_;
  std::unique_ptr<fft::ComplexTransform<float>> forward_, inverse_;
  std::vector<float> window_;
  std::array<std::vector<float>, 2> input_, output_, accumulator_;
  std::vector<Complex> xa_, xb_;  // the two channels' spectra of the frame
  std::array<std::vector<float>, 2> power_, reduction_;
  std::vector<float> level_, local_max_, baseline_, raw_, spread_, gains_a_, gains_b_;
  std::vector<double> prefix_;
  std::vector<float> focus_;
  std::vector<uint16_t> notch_, radius_;
  std::array<std::array<uint16_t, 2>, BANDS> band_bins_{};
  size_t frame_ = 0, hop_ = 0, bins_ = 0, fill_ = 0;
  size_t max_half_width_base_ = 2;
  float gain_ = 1.0f, gain_coef_ = 1.0f;
  float sample_rate_ = 48000.0f;
  float depth_db_ = 6.0f, sharpness_ = -1.0f, threshold_db_ = 5.0f;
  float low_hz_ = -1.0f, high_hz_ = -1.0f;
  float attack_ms_ = 5.0f, release_ms_ = 120.0f;
  float attack_coef_ = 1.0f, release_coef_ = 1.0f, smoothing_coef_ = 1.0f;
  float mix_ = 1.0f, gain_target_ = 1.0f;
  bool delta_ = false, gain_started_ = false;
  uint8_t stereo_ = LINKED;
};

}  // namespace plenvor::dsp::vocal_rhythm::resonance
