#include "dsp/builtin/compressor.h"

#include <algorithm>

#include "dsp/builtin/compressor_params.h"
#include "dsp/envelope.h"
#include "dsp/lanes.h"
#include "dsp/level.h"

namespace plenvor::dsp::builtin {

namespace {

// Frames processed between two hand-overs to the traces.
constexpr size_t TRACE_RUN = 64;

// Static gain reduction (positive dB) for levels `over` dB above the threshold: a quadratic soft
// knee of full width `knee` centred on the threshold, then the ratio's slope. Four frames at once;
// both branches are computed and selected lane by lane.
Lanes reduction_db(Lanes over, float slope, float knee, float half_knee, float double_knee) {
  const Lanes zero = {};
  const Lanes d = over + half_knee;
  const Lanes in_knee = slope * d * d / double_knee;
  const Lanes outside = over > zero ? slope * over : zero;
  if (!(knee > 0.0f)) return outside;
  const Lanes magnitude = over < zero ? -over : over;
  return 2.0f * magnitude <= knee ? in_knee : outside;
}

}  // namespace

Compressor::Compressor() { set_params({}); }

void Compressor::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
}

void Compressor::set_params(const ParamMap& params) {
  const ParamValues v(params, COMPRESSOR_PARAMS);
  threshold_ = v[COMPRESSOR_THRESHOLD];
  const float ratio = v[COMPRESSOR_RATIO];
  ratio_ = ratio > 1.0f ? ratio : 1.0f;
  attack_coef_ = ms_coef(v[COMPRESSOR_ATTACK], sample_rate_);
  release_coef_ = ms_coef(v[COMPRESSOR_RELEASE], sample_rate_);
  knee_ = v[COMPRESSOR_KNEE];
  makeup_ = db_to_linear(v[COMPRESSOR_MAKEUP]);
  mix_ = v[COMPRESSOR_MIX];
  const float range = v[COMPRESSOR_RANGE];
  range_ = range > 0.0f ? range : 0.0f;
  const float key_hpf = v[COMPRESSOR_KEY_HPF];
  key_filter_on_ = key_hpf > 20.5f;
  Biquad high_pass;
  high_pass.set(FilterKind::HighPass, sample_rate_, key_hpf, 0.707f, 0.0f);
  key_filters_.set_lane(0, high_pass);
  key_filters_.set_lane(1, high_pass);
  key_listen_ = v.on(COMPRESSOR_KEY_LISTEN);
}

void Compressor::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = left.size();
  const Sidechain* key = block_key(ctx, n);
  const float slope = 1.0f - 1.0f / ratio_;
  const float half_knee = knee_ * 0.5f;
  const float double_knee = knee_ * 2.0f;
  const float dry = 1.0f - mix_;

  // Runs of frames in passes: the detector of every frame (independent but for the key
  // filters), its static curve four frames at a time, the envelope (the one recursion of the gain
  // path), then the gains four at a time and the outputs. Each frame goes through the same
  // formulas as in a frame-by-frame loop, but the logarithms and powers run four at a time and
  // away from the serial envelope; the traces take each run at once.
  float envelope = envelope_;
  BiquadLanes key_filters = key_filters_;
  for (size_t at = 0; at < n; at += TRACE_RUN) {
    const size_t m = std::min(TRACE_RUN, n - at), lanes = whole_lanes(m);
    const auto io_l = left.subspan(at, m), io_r = right.subspan(at, m);
    float det_l[TRACE_RUN], det_r[TRACE_RUN], targets[TRACE_RUN], gains[TRACE_RUN];
    float input_peaks[TRACE_RUN], output_peaks[TRACE_RUN], key_peaks[TRACE_RUN], envelopes[TRACE_RUN] = {};

    for (size_t k = 0; k < m; ++k) {
      float dl = key ? key->left[at + k] : io_l[k];
      float dr = key ? key->right[at + k] : io_r[k];
      if (key_filter_on_) {
        const Lanes filtered = key_filters.tick(Lanes{dl, dr, 0.0f, 0.0f});
        dl = filtered[0];
        dr = filtered[1];
      }
      det_l[k] = dl;
      det_r[k] = dr;
      input_peaks[k] = peak_of(io_l[k], io_r[k]);
      key_peaks[k] = peak_of(dl, dr);
    }
    std::fill(key_peaks + m, key_peaks + lanes, 0.0f);
    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes over = linear_to_db(load_lanes(key_peaks + k)) - threshold_;
      const Lanes reduction = reduction_db(over, slope, knee_, half_knee, double_knee);
      store_lanes(targets + k, reduction < range_ ? reduction : splat(range_));
    }
    if (!key) std::fill_n(key_peaks, m, 0.0f);

    for (size_t k = 0; k < m; ++k) {
      envelope = follow(envelope, targets[k], attack_coef_, release_coef_);
      envelopes[k] = envelope;
    }

    if (key_listen_) {
      std::copy_n(det_l, m, io_l.begin());
      std::copy_n(det_r, m, io_r.begin());
    } else {
      for (size_t k = 0; k < lanes; k += 4)
        store_lanes(gains + k, db_to_linear(-load_lanes(envelopes + k)) * makeup_);
      for (size_t k = 0; k < m; ++k) {
        io_l[k] = dry * io_l[k] + mix_ * (io_l[k] * gains[k]);
        io_r[k] = dry * io_r[k] + mix_ * (io_r[k] * gains[k]);
      }
    }
    for (size_t k = 0; k < m; ++k) output_peaks[k] = peak_of(io_l[k], io_r[k]);

    traces_.push_block(TRACE_INPUT, {input_peaks, m});
    traces_.push_block(TRACE_OUTPUT, {output_peaks, m});
    traces_.push_block(TRACE_REDUCTION, {envelopes, m});
    traces_.push_block(TRACE_KEY, {key_peaks, m});
  }
  envelope_ = envelope;
  key_filters_ = key_filters;
  traces_.set_meter(METER_REDUCTION, envelope_);
  traces_.set_meter(METER_KEY, key ? 1.0f : 0.0f);
}

void Compressor::reset() {
  envelope_ = 0.0f;
  key_filters_.reset();
}

}  // namespace plenvor::dsp::builtin
