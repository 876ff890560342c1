// Styled stereo echo: digital, tape, analog, a multi-head space echo and ping-pong. The repeats run
// through a feedback loop holding a high-pass, a low-pass, a style's colour low-pass and an
// optional saturator; the time can follow the tempo, and the repeats can swing, wobble, duck
// under the dry signal and be widened.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "dsp/biquad_lanes.h"
#include "dsp/listed_processor.h"
#include "dsp/smoothed.h"
#include "dsp/space/echo_params.h"
#include "dsp/tap.h"

namespace plenvor::dsp::space {

class Echo final : public ListedProcessor<Echo, ECHO_PARAMS> {
 public:
  // Tap: history traces 0 input peak, 1 wet peak; meters 0 the delay in seconds, 1 the duck's
  // gain reduction in dB, 2 the slow wobble phase, 3 the smoothed feel (a fraction).
  enum Trace : size_t { TRACE_INPUT = 0, TRACE_WET = 1 };
  enum Meter : size_t { METER_DELAY_S = 0, METER_DUCK_DB = 1, METER_WOBBLE = 2, METER_FEEL = 3 };

  Echo();

  void prepare(float sample_rate, uint32_t max_block) override;
  void process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) override;
  void reset() override;
  std::shared_ptr<FxTap> tap() const override { return traces_.tap(); }
  double reach_seconds() const override { return double(length_) / double(sample_rate_); }

 private:
  friend ListedProcessor<Echo, ECHO_PARAMS>;
  void apply_values();

  enum class Routing { Stereo, PingPong, SpaceEcho };
  static constexpr size_t CHUNK = 256;  // frames per pass over the scratch buffers

  void lines_pass(Routing routing, const float* in_l, const float* in_r, float* wet_l, float* wet_r,
                  size_t n);
  template <Routing R>
  void run_lines(const float* in_l, const float* in_r, float* wet_l, float* wet_r, size_t n);
  // run_lines' stages: the ramps and read delays, a stretch's reads, a stretch's writes.
  struct Plan;
  template <Routing R>
  void plan_reads(Plan& p, size_t n);
  template <Routing R>
  static Lanes join(Lanes a, Lanes b);
  template <Routing R>
  void read_stretch(const Plan& p, size_t at, size_t m, Lanes* ys, Lanes* fs) const;
  template <Routing R, class Looped>
  void write_stretch(const Plan& p, const float* in_l, const float* in_r, const Lanes* ys, const Lanes* fs,
                     float* wet_l, float* wet_r, size_t at, size_t m, Looped looped);
  Lanes read(float delay, size_t w) const;
  template <class Take>
  void read_run(float delay, size_t w, size_t n, Take take) const;
  bool wobble_offsets(const float* amounts, float* out, size_t n);
  std::array<Smoothed*, 7> smoothed() {
    return {&feedback_, &mix_, &feel_, &saturation_, &wobble_, &duck_, &width_};
  }
  void finish(float* left, float* right, float* wet_l, float* wet_r, size_t n);
  void duck_run(const float* level, const float* ducks, float* wet_l, float* wet_r, size_t n);

  // The four lines interleaved frame by frame: left first, left second, right first, right second
  // (the lanes of every per-line quantity below follow the same order).
  std::vector<float> lines_;
  size_t length_ = 0;  // frames per line
  Traces traces_{2, 0};
  Smoothed feedback_, mix_, feel_, saturation_, wobble_, duck_, width_;
  size_t write_ = 0;
  unsigned style_ = 0;
  unsigned heads_ = 6;
  BiquadLanes high_pass_, low_pass_, colour_;
  float duck_level_ = 0.0f, duck_db_ = 0.0f;
  float duck_level_attack_ = 0.0f, duck_level_release_ = 0.0f;
  float duck_gain_attack_ = 0.0f, duck_gain_release_ = 0.0f;
  float sample_rate_ = 48000.0f;
  Smoothed delay_{0.0f, 0.0f, 0.0005f, true};  // samples, gliding; 0 until the first block
  float previous_ = 0.0f;                      // the delay a crossfade leaves
  float fade_ = 1.0f, fade_step_ = 0.001f;
  float time_ms_ = 0.0f, sync_ = 0.0f;  // set from the parameter list's defaults
  float colour_hz_ = 0.0f;              // 0: colour filter off
  float slow_ = 0.0f, fast_ = 0.0f;     // wobble phases, cycles
  bool ping_pong_ = false;
};

}  // namespace plenvor::dsp::space
