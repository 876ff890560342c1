#include "dsp/builtin/compressor.h"

#include <algorithm>

#include "dsp/builtin/compressor_curve.h"
#include "dsp/builtin/compressor_params.h"
#include "dsp/envelope.h"
#include "dsp/lanes.h"
#include "dsp/level.h"

namespace plenvor::dsp::builtin {

namespace {

// Frames processed between two hand-overs to the traces.
constexpr size_t TRACE_RUN = 128;

// Frames of silence for the key trace of a block without a key.
constexpr float SILENCE[TRACE_RUN] = {};

// Static gain reduction (positive dB) for levels `over` dB above the threshold: a quadratic soft
// knee of full width `knee` centred on the threshold, then the ratio's slope (`knee_scale` is the
// slope over twice the knee). Four frames at once; both branches are computed and selected lane by
// lane. Levels below the knee's start give exactly 0.
Lanes reduction_db(Lanes over, float slope, float knee, float half_knee, float knee_scale) {
  const Lanes zero = {};
  const Lanes outside = over > zero ? slope * over : zero;
  if (!(knee > 0.0f)) return outside;
  const Lanes d = over + half_knee;
  const Lanes in_knee = knee_scale * d * d;
  const Lanes magnitude = over < zero ? -over : over;
  return 2.0f * magnitude <= knee ? in_knee : outside;
}

}  // namespace

float compressor_reduction_db(float level_db, float threshold_db, float ratio, float knee_db) {
  const float slope = 1.0f - 1.0f / (ratio > 1.0f ? ratio : 1.0f);
  const float knee_scale = knee_db > 0.0f ? slope / (knee_db * 2.0f) : 0.0f;
  return reduction_db(splat(level_db - threshold_db), slope, knee_db, knee_db * 0.5f, knee_scale)[0];
}

Compressor::Compressor() { set_params({}); }

void Compressor::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
  makeup_.prepare(sample_rate);
  mix_.prepare(sample_rate);
}

void Compressor::apply_values() {
  const auto& v = values_;
  threshold_ = v[COMPRESSOR_THRESHOLD];
  const float ratio = v[COMPRESSOR_RATIO];
  ratio_ = ratio > 1.0f ? ratio : 1.0f;
  attack_coef_ = ms_coef(v[COMPRESSOR_ATTACK], sample_rate_);
  release_coef_ = ms_coef(v[COMPRESSOR_RELEASE], sample_rate_);
  knee_ = v[COMPRESSOR_KNEE];
  makeup_.set(db_to_linear(v[COMPRESSOR_MAKEUP]));
  mix_.set(v[COMPRESSOR_MIX]);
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
  const float knee_scale = knee_ > 0.0f ? slope / (knee_ * 2.0f) : 0.0f;
  // Below the knee's start (the threshold with a hard knee) the static curve gives exactly 0; a
  // level a thousandth under that level reaches it whatever the logarithm's last bit.
  const float quiet = db_to_linear(knee_ > 0.0f ? threshold_ - half_knee : threshold_) * 0.999f;

  // Runs of frames in passes: the detector of every frame (independent but for the key filters),
  // the peaks, the static curve four frames at a time, the envelope (the one recursion of the gain
  // path), then the gains four at a time and the outputs. Each frame goes through the same
  // formulas as in a frame-by-frame loop, but the logarithms and powers run four at a time (and
  // not at all where the result is known) and away from the serial envelope; the traces take each
  // run at once.
  float envelope = envelope_;
  BiquadLanes key_filters = key_filters_;
  for (size_t at = 0; at < n; at += TRACE_RUN) {
    const size_t m = std::min(TRACE_RUN, n - at), lanes = whole_lanes(m);
    const auto io_l = left.subspan(at, m), io_r = right.subspan(at, m);
    float filtered_l[TRACE_RUN], filtered_r[TRACE_RUN], targets[TRACE_RUN], gains[TRACE_RUN],
        makeups[TRACE_RUN], mixes[TRACE_RUN];
    float input_peaks[TRACE_RUN], output_peaks[TRACE_RUN], key_peaks[TRACE_RUN], envelopes[TRACE_RUN];

    const float* det_l = key ? key->left.data() + at : io_l.data();
    const float* det_r = key ? key->right.data() + at : io_r.data();
    if (key_filter_on_) {
      for (size_t k = 0; k < m; ++k) {
        const Lanes filtered = key_filters.tick(Lanes{det_l[k], det_r[k], 0.0f, 0.0f});
        filtered_l[k] = filtered[0];
        filtered_r[k] = filtered[1];
      }
      key_filters.recover();
      det_l = filtered_l;
      det_r = filtered_r;
    }
    peaks_of(io_l.data(), io_r.data(), input_peaks, m);
    std::fill(input_peaks + m, input_peaks + lanes, 0.0f);
    // Without key and filter the detector hears the input itself: its peaks are the input's.
    float* detected = input_peaks;
    if (det_l != io_l.data()) {
      peaks_of(det_l, det_r, key_peaks, m);
      std::fill(key_peaks + m, key_peaks + lanes, 0.0f);
      detected = key_peaks;
    }

    float levels[TRACE_RUN];
    const bool loud = levels_db_if_loud(detected, levels, lanes, quiet);
    // Levels under `quiet` give exactly 0 through the curve as well: no test per group.
    if (loud) {
      for (size_t k = 0; k < lanes; k += 4) {
        const Lanes reduction =
            reduction_db(load_lanes(levels + k) - threshold_, slope, knee_, half_knee, knee_scale);
        store_lanes(targets + k, reduction < range_ ? reduction : splat(range_));
      }
    } else {
      std::fill_n(targets, lanes, 0.0f);
    }
    const bool reducing = loud || envelope != 0.0f;

    // With no reduction now or ahead the envelope stays exactly 0.
    if (reducing) {
      envelope = recovered(follow_run(envelope, targets, envelopes, m, attack_coef_, release_coef_));
      std::fill(envelopes + m, envelopes + lanes, 0.0f);
    } else {
      std::fill_n(envelopes, lanes, 0.0f);
    }

    makeup_.fill(makeups, m);  // the glides run on while the key is heard
    mix_.fill(mixes, m);
    std::fill(makeups + m, makeups + lanes, 0.0f);
    if (key_listen_) {
      if (det_l != io_l.data()) {  // without key and filter the detector is the input itself
        std::copy_n(det_l, m, io_l.begin());
        std::copy_n(det_r, m, io_r.begin());
      }
    } else {
      gains_of_reductions(envelopes, gains, lanes);
      for (size_t k = 0; k < lanes; ++k) gains[k] *= makeups[k];
      for (size_t k = 0; k < m; ++k) {
        const float wet = mixes[k], dry = 1.0f - wet;
        io_l[k] = dry * io_l[k] + wet * (io_l[k] * gains[k]);
        io_r[k] = dry * io_r[k] + wet * (io_r[k] * gains[k]);
      }
    }
    peaks_of(io_l.data(), io_r.data(), output_peaks, m);

    traces_.push_block(TRACE_INPUT, {input_peaks, m});
    traces_.push_block(TRACE_OUTPUT, {output_peaks, m});
    traces_.push_block(TRACE_REDUCTION, {envelopes, m});
    traces_.push_block(TRACE_KEY, {key ? detected : SILENCE, m});
  }
  envelope_ = envelope;
  key_filters_ = key_filters;
  traces_.set_meter(METER_REDUCTION, envelope_);
  traces_.set_meter(METER_KEY, key ? 1.0f : 0.0f);
}

void Compressor::reset() {
  envelope_ = 0.0f;
  makeup_.settle();
  mix_.settle();
  key_filters_.reset();
}

}  // namespace plenvor::dsp::builtin
