#include "dsp/more/multiband.h"

#include <algorithm>
#include <initializer_list>

#include "dsp/envelope.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/more/multiband_params.h"

namespace plenvor::dsp::more {

namespace {

constexpr float CROSSOVER_Q = 0.70710677f;
// Each band's threshold, ratio and output gain.
constexpr size_t BAND_PARAMS[Multiband::BANDS][3] = {
    {MULTIBAND_LOW_THRESHOLD, MULTIBAND_LOW_RATIO, MULTIBAND_LOW_GAIN},
    {MULTIBAND_MID_THRESHOLD, MULTIBAND_MID_RATIO, MULTIBAND_MID_GAIN},
    {MULTIBAND_HIGH_THRESHOLD, MULTIBAND_HIGH_RATIO, MULTIBAND_HIGH_GAIN},
};
// Frames processed between two hand-overs to the traces.
constexpr size_t TRACE_RUN = 64;

// Left and right of the three bands of one frame, low first.
struct Bands {
  float left[Multiband::BANDS], right[Multiband::BANDS];
};

// The low part of `first` passed through the upper crossover's all-pass (its LP plus its HP), and
// the upper part of `first` split there into mid and high.
Bands three_bands(Lanes first, Crossover& allpass, Crossover& high_split) {
  const Lanes matched = allpass.split(low_pair(first));
  const Lanes low = matched + high_pair(matched);
  const Lanes upper = high_split.split(high_pair(first));
  return {{low[0], upper[Crossover::LOW_LEFT], upper[Crossover::HIGH_LEFT]},
          {low[1], upper[Crossover::LOW_RIGHT], upper[Crossover::HIGH_RIGHT]}};
}

}  // namespace

Multiband::Multiband() { set_params({}); }

void Multiband::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
}

void Multiband::set_params(const ParamMap& params) {
  const ParamValues v(params, MULTIBAND_PARAMS);
  const float low_freq = v[MULTIBAND_LOW_FREQ];
  const float high_value = v[MULTIBAND_HIGH_FREQ];
  const float high_freq = high_value > 1.5f * low_freq ? high_value : 1.5f * low_freq;
  for (Crossover* c : {&low_split_, &key_low_split_}) c->set(sample_rate_, low_freq, CROSSOVER_Q);
  for (Crossover* c : {&high_split_, &low_allpass_, &key_high_split_})
    c->set(sample_rate_, high_freq, CROSSOVER_Q);
  for (size_t b = 0; b < BANDS; ++b) {
    thresholds_[b] = v[BAND_PARAMS[b][0]];
    const float ratio = v[BAND_PARAMS[b][1]];
    ratios_[b] = ratio > 1.0f ? ratio : 1.0f;
    gains_[b] = db_to_linear(v[BAND_PARAMS[b][2]]);
  }
  attack_coef_ = ms_coef(v[MULTIBAND_ATTACK], sample_rate_);
  release_coef_ = ms_coef(v[MULTIBAND_RELEASE], sample_rate_);
}

void Multiband::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = left.size();
  const Sidechain* key = block_key(ctx, n);
  float block_peaks[BANDS] = {};
  float slopes[BANDS];
  for (size_t b = 0; b < BANDS; ++b) slopes[b] = 1.0f - 1.0f / ratios_[b];

  // Runs of frames in passes: the splits and detector levels, the target reductions four frames
  // at a time, the three envelopes (the recursions, side by side), the gains four at a time, then
  // the output sums. Each frame goes through the same formulas as in a frame-by-frame loop, but
  // the logarithms and powers run four at a time and away from the recursions; the traces take
  // each run at once.
  Crossover low_split = low_split_, high_split = high_split_, low_allpass = low_allpass_;
  Crossover key_low_split = key_low_split_, key_high_split = key_high_split_;
  float envelopes[BANDS] = {envelopes_[0], envelopes_[1], envelopes_[2]};
  for (size_t at = 0; at < n; at += TRACE_RUN) {
    const size_t m = std::min(TRACE_RUN, n - at), lanes = whole_lanes(m);
    const auto io_l = left.subspan(at, m), io_r = right.subspan(at, m);
    float band_l[BANDS][TRACE_RUN], band_r[BANDS][TRACE_RUN], levels[BANDS][TRACE_RUN];
    float targets[BANDS][TRACE_RUN], reductions[BANDS][TRACE_RUN], band_gains[BANDS][TRACE_RUN];
    float inputs[TRACE_RUN], outputs[TRACE_RUN];

    for (size_t k = 0; k < m; ++k) {
      inputs[k] = (io_l[k] + io_r[k]) * 0.5f;
      const Bands band = three_bands(low_split.split(io_l[k], io_r[k]), low_allpass, high_split);
      for (size_t b = 0; b < BANDS; ++b) {
        band_l[b][k] = band.left[b];
        band_r[b][k] = band.right[b];
        levels[b][k] = peak_of(band.left[b], band.right[b]);
      }
    }
    if (key) {
      for (size_t k = 0; k < m; ++k) {
        const Lanes first = key_low_split.split(key->left[at + k], key->right[at + k]);
        const Lanes upper = key_high_split.split(high_pair(first));
        levels[0][k] = peak_of(first[Crossover::LOW_LEFT], first[Crossover::LOW_RIGHT]);
        levels[1][k] = peak_of(upper[Crossover::LOW_LEFT], upper[Crossover::LOW_RIGHT]);
        levels[2][k] = peak_of(upper[Crossover::HIGH_LEFT], upper[Crossover::HIGH_RIGHT]);
      }
    }

    for (size_t b = 0; b < BANDS; ++b) {
      std::fill(levels[b] + m, levels[b] + lanes, 0.0f);
      for (size_t k = 0; k < m; ++k)
        block_peaks[b] = block_peaks[b] > levels[b][k] ? block_peaks[b] : levels[b][k];
      for (size_t k = 0; k < lanes; k += 4) {
        const Lanes zero = {};
        const Lanes over = linear_to_db(load_lanes(levels[b] + k)) - thresholds_[b];
        store_lanes(targets[b] + k, (over > zero ? over : zero) * slopes[b]);  // a hard knee, no cap
      }
    }
    for (size_t k = 0; k < m; ++k) {
      for (size_t b = 0; b < BANDS; ++b) {
        envelopes[b] = follow(envelopes[b], targets[b][k], attack_coef_, release_coef_);
        reductions[b][k] = envelopes[b];
      }
    }
    for (size_t b = 0; b < BANDS; ++b) {
      std::fill(reductions[b] + m, reductions[b] + lanes, 0.0f);
      for (size_t k = 0; k < lanes; k += 4)
        store_lanes(band_gains[b] + k, db_to_linear(-load_lanes(reductions[b] + k)) * gains_[b]);
    }

    for (size_t k = 0; k < m; ++k) {
      float out_l = 0.0f, out_r = 0.0f;
      for (size_t b = 0; b < BANDS; ++b) {
        out_l += band_l[b][k] * band_gains[b][k];
        out_r += band_r[b][k] * band_gains[b][k];
      }
      io_l[k] = out_l;
      io_r[k] = out_r;
      outputs[k] = (out_l + out_r) * 0.5f;
    }

    traces_.push_audio_block(AUDIO_INPUT, {inputs, m});
    traces_.push_audio_block(AUDIO_OUTPUT, {outputs, m});
    for (size_t b = 0; b < BANDS; ++b) {
      traces_.push_block(TRACE_REDUCTION + b, {reductions[b], m});
      traces_.push_block(TRACE_LEVEL + b, {levels[b], m});
    }
  }
  low_split_ = low_split;
  high_split_ = high_split;
  low_allpass_ = low_allpass;
  key_low_split_ = key_low_split;
  key_high_split_ = key_high_split;
  for (size_t b = 0; b < BANDS; ++b) {
    envelopes_[b] = envelopes[b];
    traces_.set_meter(METER_REDUCTION + b, envelopes_[b]);
    traces_.set_meter(METER_LEVEL + b, linear_to_db(block_peaks[b]));
  }
}

void Multiband::reset() {
  for (auto& e : envelopes_) e = 0.0f;
  for (Crossover* c : {&low_split_, &high_split_, &low_allpass_, &key_low_split_, &key_high_split_})
    c->reset();
}

}  // namespace plenvor::dsp::more
