// Halftime and stutter: the beat grid is cut into windows of length_beats; within an affected
// window a read head replays the recent history in one of four ways (halftime: the window from its
// start at half speed; stutter: its first slice repeated; reverse: the slice before each slice
// boundary played backwards; tape stop: slowing to a halt). Every jump of the head is crossfaded
// from the old head, and the wet amount follows the window's pattern bit through a 5 ms glide.
// No latency. Windows follow the host's beats while the transport plays and a free-running beat
// clock while it is stopped.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/beat_grid.h"
#include "dsp/listed_processor.h"
#include "dsp/tap.h"
#include "dsp/vocal_rhythm/halftime_params.h"

namespace plenvor::dsp::vocal_rhythm::halftime {

enum Mode : uint8_t { HALFTIME = 0, STUTTER = 1, REVERSE = 2, TAPE_STOP = 3 };

// Where a mode's read head stands `elapsed` samples into a window, how fast it moves, its gain
// and the slice it plays.
struct Head {
  double position = 0.0, rate = 1.0;
  float gain = 1.0f;
  int64_t slice = 0;
};
Head head_at(uint8_t mode, double elapsed, double start, double length, double slice_length);

struct StereoSample {
  float left = 0.0f, right = 0.0f;
};

class Halftime final : public ListedProcessor<Halftime, HALFTIME_PARAMS> {
 public:
  // Tap: history traces 0 input peak, 1 output peak; meters 0 the window's phase, 1 the read head's
  // place in the window, 2 the window's step of eight, 3 the wet amount, 4 the window length in
  // seconds, 5 whether that length was capped.
  enum Trace : size_t { TRACE_INPUT = 0, TRACE_OUTPUT = 1 };
  enum Meter : size_t {
    METER_PHASE = 0,
    METER_HEAD = 1,
    METER_STEP = 2,
    METER_WET = 3,
    METER_LENGTH = 4,
    METER_CAPPED = 5,
  };

  Halftime();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }
  double reach_seconds() const override { return double(history_l_.size()) / double(sample_rate_); }

  // The history at a fractional absolute position, held within what can be read (Catmull-Rom
  // between samples).
  StereoSample read(double position) const;
  // The absolute position the next input sample is written to.
  uint64_t write_position() const { return write_; }
  size_t history_length() const { return history_l_.size(); }

 private:
  friend ListedProcessor<Halftime, HALFTIME_PARAMS>;
  void apply_values();

  static constexpr size_t RUN = 64;
  static constexpr int64_t NO_WINDOW = std::numeric_limits<int64_t>::min();

  StereoSample read_at(double position) const;
  void start_fade(const Head& h);
  void run(float* left, float* right, size_t n, double& beat, double beat_step, double new_length);

  std::vector<float> history_l_, history_r_;
  Traces traces_{2, 0};
  uint64_t mask_ = 0;
  uint64_t write_ = 0, oldest_ = 0;
  double length_beats_ = 4.0, slice_beats_ = 0.25;
  int64_t window_ = NO_WINDOW;
  double window_start_ = 0.0, window_length_ = 1.0;
  int64_t slice_ = 0;
  double free_beat_ = 0.0;
  TransportWatch transport_;
  bool heard_ = false;  // a call came since the last reset
  double expected_beat_ = 0.0;
  Head head_;  // where the head read at the previous sample, in mode head_mode_
  uint8_t head_mode_ = HALFTIME;
  double fade_position_ = 0.0, fade_rate_ = 1.0;
  float fade_gain_ = 0.0f;
  float wet_ = 1.0f, wet_coef_ = 1.0f;
  float sample_rate_ = 48000.0f;
  uint32_t pattern_ = 255;
  float mix_ = 1.0f, smooth_ms_ = 4.0f;
  uint32_t fade_left_ = 0, fade_length_ = 8;
  bool active_ = true, window_started_ = false, affected_ = false, capped_ = false, wet_started_ = false;
  uint8_t mode_ = HALFTIME;
  float last_phase_ = 0.0f, last_head_ = 0.0f;
};

}  // namespace plenvor::dsp::vocal_rhythm::halftime
