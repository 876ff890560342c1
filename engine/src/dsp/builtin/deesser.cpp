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

DeEsser::DeEsser() {
  attack_ = time_coef(ATTACK_S, sample_rate_);
  release_ = time_coef(RELEASE_S, sample_rate_);
  set_params({});
}

void DeEsser::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  attack_ = time_coef(ATTACK_S, sample_rate);
  release_ = time_coef(RELEASE_S, sample_rate);
  traces_.prepare(sample_rate);
}

void DeEsser::apply_values() {
  const auto& v = values_;
  split_.set(sample_rate_, v[DEESSER_FREQ], SPLIT_Q);
  threshold_ = v[DEESSER_THRESHOLD];
  // An envelope a thousandth below the threshold gives exactly 0 whatever the logarithm's last bit.
  quiet_ = db_to_linear(threshold_) * 0.999f;
  amount_ = v[DEESSER_AMOUNT];
}

void DeEsser::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  const size_t n = left.size();
  const float attack = attack_, release = release_, quiet = quiet_;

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
    float inputs[TRACE_RUN], outputs[TRACE_RUN], envelopes[TRACE_RUN], reductions[TRACE_RUN];

    Lanes bands[TRACE_RUN];
    split_run(split, io_l.data(), io_r.data(), m, bands);
    float highs[TRACE_RUN];
    for (size_t k = 0; k < m; ++k) {
      // Low parts for the output, high parts for the detector only.
      low_l[k] = bands[k][Crossover::LOW_LEFT];
      low_r[k] = bands[k][Crossover::LOW_RIGHT];
      highs[k] = peak_of(bands[k][Crossover::HIGH_LEFT], bands[k][Crossover::HIGH_RIGHT]);
    }
    envelope = recovered(follow_run(envelope, highs, envelopes, m, attack, release));
    split.recover();
    std::fill(envelopes + m, envelopes + lanes, 0.0f);
    float levels[TRACE_RUN];
    const bool loud = levels_db_if_loud(envelopes, levels, lanes, quiet);
    for (size_t k = 0; k < lanes; k += 4) {
      if (!loud || all_below(load_lanes(envelopes + k), quiet)) {
        store_lanes(targets + k, Lanes{});
        continue;
      }
      const Lanes zero = {};
      const Lanes over = load_lanes(levels + k) - threshold_;
      const Lanes above = over > zero ? over : zero;
      store_lanes(targets + k, above < amount_ ? above : splat(amount_));
    }
    reduction = recovered(smooth_run(reduction, targets, reductions, m, REDUCTION_SMOOTHING));
    std::fill(reductions + m, reductions + lanes, 0.0f);
    gains_of_reductions(reductions, gains, lanes);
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
