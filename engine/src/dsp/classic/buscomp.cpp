#include "dsp/classic/buscomp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dsp/classic/buscomp_params.h"
#include "dsp/classic/snap.h"
#include "dsp/envelope.h"
#include "dsp/knee.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/run_math.h"

namespace plenvor::dsp::classic {

namespace {

// Frames processed between two hand-overs to the traces.
constexpr size_t RUN = 64;
constexpr float KNEE_DB = 3.0f;

}  // namespace

BusComp::BusComp() { set_params({}); }

void BusComp::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  for (Smoother* s : {&threshold_, &slope_, &makeup_, &mix_}) s->set_time(0.02f, sample_rate);
  fast_fall_ = time_coef(0.1f, sample_rate);
  slow_fall_ = time_coef(1.2f, sample_rate);
  slow_rise_ = time_coef(0.4f, sample_rate);
  designed_hz_ = 0.0f;
  traces_.prepare(sample_rate);
  initialised_ = false;
}

void BusComp::apply_values() {
  const auto& v = values_;
  threshold_.target = v[BUSCOMP_THRESHOLD];
  slope_.target = 1.0f - 1.0f / BUSCOMP_RATIOS[nearest(BUSCOMP_RATIOS, v[BUSCOMP_RATIO])];
  makeup_.target = db_to_linear(v[BUSCOMP_MAKEUP]);
  mix_.target = std::clamp(v[BUSCOMP_MIX], 0.0f, 1.0f);
  attack_coef_ = ms_coef(BUSCOMP_ATTACKS_MS[nearest(BUSCOMP_ATTACKS_MS, v[BUSCOMP_ATTACK])], sample_rate_);
  release_coef_ =
      ms_coef(1000.0f * BUSCOMP_RELEASES_S[nearest(BUSCOMP_RELEASES_S, v[BUSCOMP_RELEASE])], sample_rate_);
  const bool auto_release = v.on(BUSCOMP_AUTO_RELEASE);
  // Leaving automatic release hands the larger envelope to the fast one, so the reduction holds.
  if (auto_release_ && !auto_release) fast_ = std::max(fast_, slow_);
  auto_release_ = auto_release;
  const float hz = v[BUSCOMP_SC_HPF];
  if (std::fabs(hz - designed_hz_) > 0.001f) {
    designed_hz_ = hz;
    // The filter rests while it is off, and starts from rest when it comes on.
    if (!key_filter_on_) key_filters_.reset();
    key_filter_on_ = hz > 20.5f;
    Biquad high_pass;
    high_pass.set(FilterKind::HighPass, sample_rate_, hz, 0.70710677f, 0.0f);
    key_filters_.set_lane(0, high_pass);
    key_filters_.set_lane(1, high_pass);
  }
  if (!initialised_) {
    for (Smoother* s : {&threshold_, &slope_, &makeup_, &mix_}) s->jump();
    initialised_ = true;
  }
}

void BusComp::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = left.size();
  const Sidechain* key = block_key(ctx, n);
  // Runs of frames in passes: the detector (the key filters are a recursion), its static curve
  // four frames at a time, the envelopes (recursions), then the gains four at a time.
  for (size_t at = 0; at < n; at += RUN) {
    const size_t m = std::min(RUN, n - at), lanes = whole_lanes(m);
    float* io_l = left.data() + at;
    float* io_r = right.data() + at;
    float threshold[RUN], slope[RUN], makeup[RUN], mix[RUN];
    float input_peaks[RUN], key_peaks[RUN] = {}, targets[RUN], reductions[RUN] = {}, gains[RUN];
    float output_peaks[RUN];
    threshold_.run(threshold, m);
    slope_.run(slope, m);
    makeup_.run(makeup, m);
    mix_.run(mix, m);
    for (size_t k = m; k < lanes; ++k) threshold[k] = slope[k] = makeup[k] = 0.0f;

    for (size_t k = 0; k < m; ++k) input_peaks[k] = peak_of(io_l[k], io_r[k]);
    detect(key ? key->left.data() + at : io_l, key ? key->right.data() + at : io_r, key_peaks, m);

    // The detected levels in dB: linear_to_db over the run, its logarithms in one call.
    float levels[RUN];
    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes peak = load_lanes(key_peaks + k);
      store_lanes(levels + k, peak > 1e-9f ? peak : splat(1e-9f));
    }
    log2_run({levels, lanes});
    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes over = 6.0205999f * load_lanes(levels + k) - load_lanes(threshold + k);
      store_lanes(targets + k, soft_knee_db(over, load_lanes(slope + k), splat(KNEE_DB)));
    }

    float fast = fast_, slow = slow_;
    for (size_t k = 0; k < m; ++k) {
      const float t = targets[k];
      if (auto_release_) {
        fast = follow(fast, t, attack_coef_, fast_fall_);
        slow = follow(slow, t, slow_rise_, slow_fall_);
        if (fast < 0.000001f) fast = 0.0f;
        if (slow < 0.000001f) slow = 0.0f;
        reductions[k] = std::max(fast, slow);
      } else {
        fast = follow(fast, t, attack_coef_, release_coef_);
        if (fast < 0.000001f) fast = 0.0f;
        slow = std::min(slow, fast);
        reductions[k] = fast;
      }
    }
    fast_ = fast;
    slow_ = slow;

    // db_to_linear(-reduction), its powers of ten in one call, times the make-up.
    for (size_t k = 0; k < lanes; k += 4) store_lanes(gains + k, -load_lanes(reductions + k) / 20.0f);
    exp10_run({gains, lanes});
    for (size_t k = 0; k < lanes; k += 4) store_lanes(gains + k, load_lanes(makeup + k) * load_lanes(gains + k));
    for (size_t k = 0; k < m; ++k) {
      io_l[k] = io_l[k] + mix[k] * (io_l[k] * gains[k] - io_l[k]);
      io_r[k] = io_r[k] + mix[k] * (io_r[k] * gains[k] - io_r[k]);
      output_peaks[k] = peak_of(io_l[k], io_r[k]);
    }
    if (!key) std::fill_n(key_peaks, m, 0.0f);

    traces_.push_block(TRACE_INPUT, {input_peaks, m});
    traces_.push_block(TRACE_OUTPUT, {output_peaks, m});
    traces_.push_block(TRACE_REDUCTION, {reductions, m});
    traces_.push_block(TRACE_KEY, {key_peaks, m});
  }
  traces_.set_meter(METER_REDUCTION, auto_release_ ? std::max(fast_, slow_) : fast_);
  traces_.set_meter(METER_KEY, key ? 1.0f : 0.0f);
  traces_.set_meter(METER_SLOW, auto_release_ ? slow_ : 0.0f);
}

// The detector's level of each frame of the key (the input, or the sidechain): its peak, through
// the high-pass while that is on. A non-finite sample is not heard, and a filter it reached starts
// again from rest.
void BusComp::detect(const float* key_l, const float* key_r, float* peaks, size_t m) {
  if (!key_filter_on_) {
    for (size_t k = 0; k < m; ++k) {
      const float d = peak_of(key_l[k], key_r[k]);
      peaks[k] = d <= FLT_MAX ? d : 0.0f;
    }
    return;
  }
  BiquadLanes filters = key_filters_;  // a local copy, so its state stays in registers
  for (size_t k = 0; k < m; ++k) {
    const Lanes filtered = filters.tick(Lanes{key_l[k], key_r[k], 0.0f, 0.0f});
    float d = peak_of(filtered[0], filtered[1]);
    if (!(d <= FLT_MAX)) {
      d = 0.0f;
      filters.reset();
    }
    peaks[k] = d;
  }
  key_filters_.s1 = filters.s1;
  key_filters_.s2 = filters.s2;
}

void BusComp::reset() {
  fast_ = slow_ = 0.0f;
  key_filters_.reset();
}

}  // namespace plenvor::dsp::classic
