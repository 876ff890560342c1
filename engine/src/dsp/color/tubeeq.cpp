#include "dsp/color/tubeeq.h"

#include <algorithm>
#include <cmath>

#include "dsp/choice.h"
#include "dsp/color/tubeeq_params.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/wide.h"

namespace plenvor::dsp::color::tubeeq {

namespace {
constexpr float LOW_FREQS[] = {20.0f, 30.0f, 60.0f, 100.0f};
constexpr float HIGH_FREQS[] = {3000.0f, 4000.0f, 5000.0f, 8000.0f, 10000.0f, 12000.0f, 16000.0f};
constexpr float ATTEN_FREQS[] = {5000.0f, 10000.0f, 20000.0f};
constexpr float CHANGED = 1e-5f;  // the EQ glides redesign the sections once they move this far
constexpr float TINY = 1e-20f;    // keeps the recursions out of subnormal numbers in silence

template <class Values, size_t N>
float switched(const Values& v, size_t index, const float (&table)[N]) {
  return table[choice(v[index], 0, N - 1)];
}

// Four sections' left and right lanes (lanes 0 and 1 of each) side by side in eight places, the
// first section's in places 0 and 1. Each place runs BiquadLanes::tick's operations in the same
// order, so it gives bit for bit what its section gives.
struct Cascade {
  Wide b0, b1, b2, a1, a2, s1, s2;

  [[gnu::always_inline]] explicit Cascade(BiquadLanes* const (&sections)[4]) {
    for (int p = 0; p < 8; ++p) {
      const BiquadLanes& b = *sections[p / 2];
      b0[p] = b.b0[p % 2], b1[p] = b.b1[p % 2], b2[p] = b.b2[p % 2];
      a1[p] = b.a1[p % 2], a2[p] = b.a2[p % 2];
      s1[p] = b.s1[p % 2], s2[p] = b.s2[p % 2];
    }
  }
  [[gnu::always_inline]] void store(BiquadLanes* const (&sections)[4]) const {
    for (int p = 0; p < 8; ++p) {
      sections[p / 2]->s1[p % 2] = s1[p];
      sections[p / 2]->s2[p % 2] = s2[p];
    }
  }
  [[gnu::always_inline]] Wide tick(Wide x) {
    const Wide y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
  }
  // The same, where the places in `moves` alone take their new state.
  [[gnu::always_inline]] Wide tick_where(WideInt moves, Wide x) {
    const Wide y = b0 * x + s1;
    const Wide n1 = b1 * x - a1 * y + s2, n2 = b2 * x - a2 * y;
    s1 = moves ? n1 : s1;
    s2 = moves ? n2 : s2;
    return y;
  }
};

void design_both(BiquadLanes& lanes, FilterKind kind, float rate, float hz, float q, float db) {
  Biquad b;
  b.set(kind, rate, hz, q, db);
  lanes.set_lane(0, b);
  lanes.set_lane(1, b);
}

// The curve of the values, however they are held.
template <class Values>
Curve curve_of(const Values& v) {
  return Curve{
      switched(v, TUBEEQ_LOW_FREQ, LOW_FREQS),     v[TUBEEQ_LOW_BOOST],  v[TUBEEQ_LOW_ATTEN],
      switched(v, TUBEEQ_HIGH_FREQ, HIGH_FREQS),   v[TUBEEQ_HIGH_BOOST], v.held(TUBEEQ_HIGH_BW, 0.0f, 1.0f),
      switched(v, TUBEEQ_ATTEN_FREQ, ATTEN_FREQS), v[TUBEEQ_HIGH_ATTEN]};
}

}  // namespace

Curve Curve::from_params(const ParamMap& params) { return curve_of(ParamValues(params, TUBEEQ_PARAMS)); }

TubeEq::TubeEq() {
  design_both(dc_blocker_, FilterKind::HighPass, sample_rate_, 5.0f, 0.707f, 0.0f);
  set_params({});
  for (Smoothed& s : eq_) s.unstart();
  drive_.unstart();
  output_.unstart();
}

void TubeEq::apply_values() {
  const auto& v = values_;
  const Curve c = curve_of(v);
  const float targets[EQ_VALUES] = {std::log2(c.low_freq_hz),   c.low_boost_db,  c.low_atten_db,
                                    std::log2(c.high_freq_hz),  c.high_boost_db, c.high_width,
                                    std::log2(c.atten_freq_hz), c.high_atten_db};
  for (size_t i = 0; i < EQ_VALUES; ++i) eq_[i].set(targets[i]);
  drive_.set(v.held(TUBEEQ_DRIVE, 0.0f, 1.0f));
  output_.set(db_to_linear(v[TUBEEQ_OUTPUT]));
  if (designed_[0] != designed_[0]) {
    for (Smoothed& s : eq_) s.jump();
    update_filters(true);
  }
}

void TubeEq::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  for (Smoothed& s : eq_) s.set_time(0.025f, sample_rate / static_cast<float>(RUN));
  drive_.set_time(0.02f, sample_rate);
  output_.set_time(0.02f, sample_rate);
  design_both(dc_blocker_, FilterKind::HighPass, sample_rate, 5.0f, 0.707f, 0.0f);
  traces_.prepare(sample_rate);
  update_filters(true);
}

void TubeEq::update_filters(bool force) {
  float v[EQ_VALUES];
  bool moved = force;
  for (size_t i = 0; i < EQ_VALUES; ++i) {
    v[i] = eq_[i].tick();
    moved |= !(std::fabs(v[i] - designed_[i]) < CHANGED);
  }
  if (!moved) return;
  std::copy(v, v + EQ_VALUES, designed_);
  const float low = std::exp2(v[0]), high = std::exp2(v[3]), atten = std::exp2(v[6]);
  design_both(low_boost_, FilterKind::LowShelf, sample_rate_, 1.6f * low, 1.1f, v[1]);
  design_both(low_atten_, FilterKind::LowShelf, sample_rate_, 4.0f * low, 0.9f, -0.6f * v[2]);
  design_both(high_bell_, FilterKind::Peak, sample_rate_, high, 2.4f * std::pow(0.17f, v[5]), v[4]);
  design_both(high_atten_, FilterKind::HighShelf, sample_rate_, atten, 0.55f, -v[7]);
}

void TubeEq::reset() {
  for (BiquadLanes* b : {&low_boost_, &low_atten_, &high_bell_, &high_atten_, &dc_blocker_}) b->reset();
}

void TubeEq::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  const size_t n = std::min(left.size(), right.size());
  float harmonics_peak = 0.0f, output_peak = 0.0f;
  for (size_t at = 0; at < n; at += RUN)
    run(left.data() + at, right.data() + at, std::min(RUN, n - at), harmonics_peak, output_peak);
  traces_.set_meter(METER_HARMONICS, harmonics_peak);
  traces_.set_meter(METER_OUTPUT, output_peak);
}

// Both channels at once, the four EQ sections side by side (section j on frame i - j while section
// j + 1 is on frame i - j - 1), then the tube stage and the DC blocker on the EQ's output of frame
// i - 4 in the same step, so that their recursions overlap.
PLENVOR_AVX2_CLONES void TubeEq::run(float* left, float* right, size_t n, float& harmonics_peak,
                                     float& output_peak) {
  update_filters(false);
  float drive[RUN], gain[RUN], mono_in[RUN], mono_out[RUN];
  drive_.ramp(drive, n);
  output_.ramp(gain, n);
  for (size_t k = 0; k < n; ++k) mono_in[k] = (left[k] + right[k]) * 0.5f;
  BiquadLanes* const eq[4] = {&low_boost_, &low_atten_, &high_bell_, &high_atten_};
  Cascade cascade(eq);
  BiquadLanes dc = dc_blocker_;
  const WideInt lag = {0, 0, 1, 1, 2, 2, 3, 3};
  const int frames = static_cast<int>(n);
  Lanes peaks = {};
  Wide y = {};
  for (size_t i = 0; i < n + 4; ++i) {
    const Wide last = y;  // places 6 and 7: the EQ's output of frame i - 4
    if (i < n + 3) {
      const Wide in = i < n ? Wide{left[i], right[i]} + TINY : Wide{};
      const Wide x = __builtin_shufflevector(last, in, 8, 9, 0, 1, 2, 3, 4, 5);
      if (i >= 3 && i < n) {
        y = cascade.tick(x);
      } else {  // filling or emptying: the sections without a frame of this run keep their state
        const WideInt frame = static_cast<int>(i) - lag;
        y = cascade.tick_where((frame >= 0) & (frame < frames), x);
      }
    }
    if (i < 4) continue;
    const size_t k = i - 4;
    const Lanes eq_out = {last[6], last[7], 0.0f, 0.0f};
    Lanes c = eq_out < -1.5f ? splat(-1.5f) : eq_out;
    c = c > 1.5f ? splat(1.5f) : c;
    const Lanes h = tube_harmonics(c, drive[k]);
    const Lanes out = dc.tick(eq_out + h) * gain[k];
    left[k] = out[0];
    right[k] = out[1];
    mono_out[k] = (out[0] + out[1]) * 0.5f;
    peaks = peak_of(peaks, Lanes{h[0], h[1], out[0], out[1]});
  }
  cascade.store(eq);
  dc_blocker_.s1 = dc.s1;
  dc_blocker_.s2 = dc.s2;
  harmonics_peak = std::max({harmonics_peak, peaks[0], peaks[1]});
  output_peak = std::max({output_peak, peaks[2], peaks[3]});
  traces_.push_audio_block(RING_INPUT, {mono_in, n});
  traces_.push_audio_block(RING_OUTPUT, {mono_out, n});
  for (BiquadLanes* b : {&low_boost_, &low_atten_, &high_bell_, &high_atten_, &dc_blocker_}) b->recover();
}

}  // namespace plenvor::dsp::color::tubeeq
