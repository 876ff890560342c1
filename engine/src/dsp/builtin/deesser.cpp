#include "dsp/builtin/deesser.h"

#include <algorithm>

#include "dsp/builtin/deesser_params.h"
#include "dsp/envelope.h"
#include "dsp/lanes.h"
#include "dsp/level.h"

namespace plenvor::dsp::builtin {

namespace {
constexpr float SPLIT_Q = 0.707f;
constexpr float ATTACK_S = 0.0005f;
constexpr float RELEASE_S = 0.04f;
// Per-sample smoothing of the reduction, the same at every sample rate (200 samples).
constexpr float REDUCTION_SMOOTHING = 0.995f;
// Frames processed between two hand-overs to the traces.
constexpr size_t TRACE_RUN = 64;
}  // namespace

DeEsser::DeEsser() { set_params({}); }

void DeEsser::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
}

void DeEsser::set_params(const ParamMap& params) {
  const ParamValues v(params, DEESSER_PARAMS);
  split_.set(sample_rate_, v[DEESSER_FREQ], SPLIT_Q);
  threshold_ = v[DEESSER_THRESHOLD];
  amount_ = v[DEESSER_AMOUNT];
}

void DeEsser::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  const size_t n = left.size();
  const float attack = time_coef(ATTACK_S, sample_rate_);
  const float release = time_coef(RELEASE_S, sample_rate_);

  // Runs of frames in passes: the split with the envelope that follows its high band, the target
  // reductions four frames at a time, the smoothed reduction, the gains four at a time, then the
  // outputs. Each frame goes through the same formulas as in a frame-by-frame loop, but the
  // logarithms and powers run four at a time and away from the recursions; the traces take each
  // run at once.
  Crossover split = split_;
  float envelope = envelope_, reduction = reduction_;
  for (size_t at = 0; at < n; at += TRACE_RUN) {
    const size_t m = std::min(TRACE_RUN, n - at), lanes = whole_lanes(m);
    const auto io_l = left.subspan(at, m), io_r = right.subspan(at, m);
    float low_l[TRACE_RUN], low_r[TRACE_RUN], targets[TRACE_RUN], gains[TRACE_RUN];
    float inputs[TRACE_RUN], outputs[TRACE_RUN], envelopes[TRACE_RUN] = {}, reductions[TRACE_RUN] = {};

    for (size_t k = 0; k < m; ++k) {
      // Low parts for the output, high parts for the detector only.
      const Lanes bands = split.split(io_l[k], io_r[k]);
      low_l[k] = bands[Crossover::LOW_LEFT];
      low_r[k] = bands[Crossover::LOW_RIGHT];
      envelope = follow(envelope, peak_of(bands[Crossover::HIGH_LEFT], bands[Crossover::HIGH_RIGHT]), attack,
                        release);
      envelopes[k] = envelope;
    }
    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes zero = {};
      const Lanes over = linear_to_db(load_lanes(envelopes + k)) - threshold_;
      const Lanes above = over > zero ? over : zero;
      store_lanes(targets + k, above < amount_ ? above : splat(amount_));
    }
    for (size_t k = 0; k < m; ++k) {
      reduction = targets[k] + REDUCTION_SMOOTHING * (reduction - targets[k]);
      reductions[k] = reduction;
    }
    for (size_t k = 0; k < lanes; k += 4) store_lanes(gains + k, db_to_linear(-load_lanes(reductions + k)));
    for (size_t k = 0; k < m; ++k) {
      const float xl = io_l[k], xr = io_r[k];
      // What is turned down is the input minus its low band, so that at g = 1 the output is the input.
      const float ol = low_l[k] + (xl - low_l[k]) * gains[k];
      const float orr = low_r[k] + (xr - low_r[k]) * gains[k];
      io_l[k] = ol;
      io_r[k] = orr;
      inputs[k] = (xl + xr) * 0.5f;
      outputs[k] = (ol + orr) * 0.5f;
    }

    traces_.push_audio_block(AUDIO_INPUT, {inputs, m});
    traces_.push_audio_block(AUDIO_OUTPUT, {outputs, m});
    traces_.push_block(TRACE_REDUCTION, {reductions, m});
    traces_.push_block(TRACE_ENVELOPE, {envelopes, m});
  }
  split_ = split;
  envelope_ = envelope;
  reduction_ = reduction;
  traces_.set_meter(METER_REDUCTION, reduction_);
  traces_.set_meter(METER_ENVELOPE, linear_to_db(envelope_));
}

void DeEsser::reset() {
  envelope_ = 0.0f;
  reduction_ = 0.0f;
  split_.reset();
}

}  // namespace plenvor::dsp::builtin
