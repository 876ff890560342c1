// The amp rig effect: stereo in, stereo out, a guitar or bass DI played through the installed
// rig by two parametric amp channels. A new rig's cabinet is designed off the audio thread into a
// Prepared record; the audio thread fades out over 6 ms, swaps it in whole and fades back in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsp/param_list.h"
#include "dsp/processor.h"
#include "dsp/tap.h"
#include "dsp/tovrin/rig/chan.h"
#include "dsp/tovrin/rig/network.h"
#include "dsp/tovrin/rig/target.h"
#include "dsp/tovrin/rig/tovrin_params.h"
#include "tovrin/rig_record.h"

namespace plenvor::tovrin::rig {

// A rig made ready off the audio thread; it owns its contents.
struct Prepared {
  std::unique_ptr<Rig> rig;
  Cabinet cabs[2];  // the cabinet at the processor's rate, one per channel
  std::shared_ptr<const TargetAudio> target;
  std::unique_ptr<LearnedRt> learned;  // the network runtime, none for a parametric rig
};

// [main-thread] The rig with its cabinet designed at `rate`.
std::unique_ptr<Prepared> prepared(Rig rig, float rate);

// The knob values a rig and the ten parameters give.
struct Goal {
  Knobs knobs;
  float ab = 0.0f;
};
Goal retarget(const Rig& rig, const dsp::LastValues<std::size(TOVRIN_PARAMS)>& params);

class Tovrin final : public dsp::Processor {
 public:
  // Meter slots of the tap; audio ring 0 carries the output's mid signal.
  enum Meter : size_t {
    METER_INPUT = 0,
    METER_DRIVE = 1,
    METER_OUTPUT = 2,
    METER_SAG_DB = 3,
    METER_TARGET_POS = 4,
    METER_AB = 5
  };

  Tovrin();

  void prepare(float sample_rate, uint32_t max_block) override;
  void set_params(const dsp::ParamMap& params) override;
  void set_state(std::optional<std::string_view> state) override;
  bool set_param_real(uint32_t index, double value) override;
  void process(std::span<float> left, std::span<float> right, const dsp::ProcessCtx& ctx) override;
  void reset() override;
  // The bridges' delay of the network runtime playing, or of the one waiting when a rig waits.
  uint32_t latency() const override { return latency_.load(std::memory_order_relaxed); }
  std::shared_ptr<dsp::FxTap> tap() const override { return traces_.tap(); }

  const Rig& rig() const { return *rig_; }
  bool pending() const { return pending_ != nullptr; }
  const Knobs& smoothed() const { return smoothed_; }
  const Knobs& goal() const { return goal_.knobs; }
  const Chan& chan(int side) const { return chans_[side]; }
  const LearnedRt* network() const { return learned_.get(); }
  // Whether the last block played one channel for both sides.
  bool mono() const { return was_mono_; }

 private:
  void retarget_goal() { goal_ = retarget(*rig_, params_); }
  void install(Prepared& p);
  void install_at_once(Prepared& p);
  void smooth(size_t n);
  void play_sides(std::span<float> left, std::span<float> right, bool mono, const Knobs& before);
  void play_network(std::span<float> left, std::span<float> right, bool mono, const Knobs& before);
  void apply_fade(std::span<float> left, std::span<float> right, bool mono);
  void follow_loudness(std::span<const float> left, std::span<const float> right);
  void mix_target(std::span<float> left, std::span<float> right);
  void publish(std::span<const float> left, std::span<const float> right, float input_peak);
  // Both amp channels (and a network runtime's) back to their settled state.
  void clear_channels();

  Chan chans_[2];
  std::unique_ptr<Rig> rig_;
  std::unique_ptr<Prepared> pending_;
  std::unique_ptr<Prepared> retired_;
  std::unique_ptr<LearnedRt> learned_;
  std::atomic<uint32_t> latency_{0};
  dsp::Traces traces_{0, 1};
  std::optional<std::string> state_text_;
  const Voicing* voicing_;
  dsp::LastValues<std::size(TOVRIN_PARAMS)> params_{TOVRIN_PARAMS};
  uint64_t mono_run_ = 0;
  std::shared_ptr<const TargetAudio> target_;
  size_t target_pos_ = 0;
  float sample_rate_ = 48000.0f;
  float fade_ = 1.0f;
  Knobs smoothed_;
  Goal goal_;
  float ab_mix_ = 0.0f;
  float out_ms_ = 0.0f;
  bool snap_ = true;
  bool was_mono_ = false;
  bool was_playing_ = false;
  // Prepared and not yet played: a state given now is the one the first block plays.
  bool fresh_ = true;
};

}  // namespace plenvor::tovrin::rig
