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
// The crossfade from old crossovers to new ones.
constexpr float FADE_SECONDS = 0.02f;

// The three bands of both channels over a run of frames: [band][channel][frame], low first.
struct BandRun {
  float v[Multiband::BANDS][2][TRACE_RUN];
};

// Three bands of a run: the low parts from `low` (lanes 0 and 1), mid and high from `upper`.
void unpack_bands(const Lanes* low, const Lanes* upper, size_t m, BandRun& out) {
  for (size_t k = 0; k < m; ++k) {
    out.v[0][0][k] = low[k][Crossover::LOW_LEFT];
    out.v[0][1][k] = low[k][Crossover::LOW_RIGHT];
    out.v[1][0][k] = upper[k][Crossover::LOW_LEFT];
    out.v[1][1][k] = upper[k][Crossover::LOW_RIGHT];
    out.v[2][0][k] = upper[k][Crossover::HIGH_LEFT];
    out.v[2][1][k] = upper[k][Crossover::HIGH_RIGHT];
  }
}

// The low part of each frame passed through the upper crossover's all-pass, and its upper part
// split there into mid and high.
void signal_bands(Crossover& low_split, BiquadLanes& allpass, Crossover& high_split, const float* left,
                  const float* right, size_t m, BandRun& out) {
  Lanes first[TRACE_RUN], low[TRACE_RUN], upper[TRACE_RUN];
  three_band_run(low_split, &allpass, high_split, left, right, m, first, low, upper);
  unpack_bands(low, upper, m, out);
}

// The key's bands for its detectors (no all-pass: only their levels count).
void key_bands(Crossover& low_split, Crossover& high_split, const float* left, const float* right, size_t m,
               BandRun& out) {
  Lanes first[TRACE_RUN], upper[TRACE_RUN];
  three_band_run(low_split, nullptr, high_split, left, right, m, first, nullptr, upper);
  unpack_bands(first, upper, m, out);
}

// signal_bands and key_bands of the same splits in one pass.
void signal_and_key_bands(ThreeBandSplits signal, ThreeBandSplits key, const float* left, const float* right,
                          const float* key_left, const float* key_right, size_t m, BandRun& band,
                          BandRun& key_band) {
  Lanes first[TRACE_RUN], low[TRACE_RUN], upper[TRACE_RUN], key_first[TRACE_RUN], key_upper[TRACE_RUN];
  keyed_three_band_run(signal, key, left, right, key_left, key_right, m, first, low, upper, key_first,
                       key_upper);
  unpack_bands(low, upper, m, band);
  unpack_bands(key_first, key_upper, m, key_band);
}

// into = into x w + old x (1 - w), frame by frame.
void crossfade(BandRun& into, const BandRun& old, const float* w, size_t m) {
  for (size_t b = 0; b < Multiband::BANDS; ++b)
    for (size_t c = 0; c < 2; ++c)
      for (size_t k = 0; k < m; ++k)
        into.v[b][c][k] = into.v[b][c][k] * w[k] + old.v[b][c][k] * (1.0f - w[k]);
}

}  // namespace

void Multiband::Splits::design(float sample_rate, float low_hz, float high_hz) {
  for (Crossover* c : {&low, &key_low}) c->set(sample_rate, low_hz, CROSSOVER_Q);
  for (Crossover* c : {&high, &key_high}) c->set(sample_rate, high_hz, CROSSOVER_Q);
  const Biquad matched = crossover_allpass(sample_rate, high_hz, CROSSOVER_Q);
  for (int lane = 0; lane < 4; ++lane) allpass.set_lane(lane, matched);
  low_freq = low_hz;
  high_freq = high_hz;
}

void Multiband::Splits::reset() {
  for (Crossover* c : {&low, &high, &key_low, &key_high}) c->reset();
  allpass.reset();
}

void Multiband::Splits::recover() {
  for (Crossover* c : {&low, &high, &key_low, &key_high}) c->recover();
  allpass.recover();
}

Multiband::Multiband() { set_params({}); }

void Multiband::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
  for (GainGlide& g : gains_) g.prepare(sample_rate);
  const float fade = sample_rate * FADE_SECONDS;
  fade_length_ = fade >= 1.0f ? static_cast<uint32_t>(fade) : 1u;
  running_ = false;
}

void Multiband::apply_values() {
  const auto& v = values_;
  const float low_freq = v[MULTIBAND_LOW_FREQ];
  const float high_value = v[MULTIBAND_HIGH_FREQ];
  low_freq_ = low_freq;
  high_freq_ = high_value > 1.5f * low_freq ? high_value : 1.5f * low_freq;
  // The settings a processor starts with, and a new sample rate, are designed at once; changes
  // while it runs crossfade (process).
  if (!running_ || (fade_left_ == 0 && low_freq_ == splits_.low_freq && high_freq_ == splits_.high_freq))
    splits_.design(sample_rate_, low_freq_, high_freq_);
  for (size_t b = 0; b < BANDS; ++b) {
    thresholds_[b] = v[BAND_PARAMS[b][0]];
    const float ratio = v[BAND_PARAMS[b][1]];
    ratios_[b] = ratio > 1.0f ? ratio : 1.0f;
    gains_[b].set(db_to_linear(v[BAND_PARAMS[b][2]]));
  }
  attack_coef_ = ms_coef(v[MULTIBAND_ATTACK], sample_rate_);
  release_coef_ = ms_coef(v[MULTIBAND_RELEASE], sample_rate_);
}

void Multiband::follow_settings() {
  if (fade_left_ > 0 || (low_freq_ == splits_.low_freq && high_freq_ == splits_.high_freq)) return;
  fading_ = splits_;
  splits_.design(sample_rate_, low_freq_, high_freq_);
  splits_.reset();
  fade_left_ = fade_length_;
}

void Multiband::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = left.size();
  const Sidechain* key = block_key(ctx, n);
  running_ = true;
  float block_peaks[BANDS] = {};
  float slopes[BANDS], quiet[BANDS];
  for (size_t b = 0; b < BANDS; ++b) {
    slopes[b] = 1.0f - 1.0f / ratios_[b];
    // A level a thousandth below the threshold gives exactly 0 whatever the logarithm's last bit.
    quiet[b] = db_to_linear(thresholds_[b]) * 0.999f;
  }

  // Runs of frames in passes: the splits and detector levels, the target reductions four frames
  // at a time, the three envelopes (the recursions, side by side), the gains four at a time, then
  // the output sums. Each frame goes through the same formulas as in a frame-by-frame loop, but
  // the logarithms and powers run four at a time and away from the recursions; the traces take
  // each run at once.
  float envelopes[BANDS] = {envelopes_[0], envelopes_[1], envelopes_[2]};
  for (size_t at = 0; at < n; at += TRACE_RUN) {
    const size_t m = std::min(TRACE_RUN, n - at), lanes = whole_lanes(m);
    const auto io_l = left.subspan(at, m), io_r = right.subspan(at, m);
    follow_settings();
    BandRun band, key_band, old;
    float levels[BANDS][TRACE_RUN], targets[BANDS][TRACE_RUN], reductions[BANDS][TRACE_RUN];
    float band_gains[BANDS][TRACE_RUN], inputs[TRACE_RUN], outputs[TRACE_RUN], fade[TRACE_RUN];

    for (size_t k = 0; k < m; ++k) inputs[k] = (io_l[k] + io_r[k]) * 0.5f;
    // During a crossfade the new splits' share of each frame, rising in a straight line.
    const size_t fading = std::min<size_t>(fade_left_, m);
    for (size_t k = 0; k < fading; ++k) fade[k] = 1.0f - float(fade_left_ - k - 1) / float(fade_length_);
    std::fill(fade + fading, fade + m, 1.0f);

    const float* kl = key ? key->left.data() + at : nullptr;
    const float* kr = key ? key->right.data() + at : nullptr;
    if (key)
      signal_and_key_bands({&splits_.low, &splits_.allpass, &splits_.high},
                           {&splits_.key_low, nullptr, &splits_.key_high}, io_l.data(), io_r.data(), kl, kr,
                           m, band, key_band);
    else
      signal_bands(splits_.low, splits_.allpass, splits_.high, io_l.data(), io_r.data(), m, band);
    if (fading) {
      signal_bands(fading_.low, fading_.allpass, fading_.high, io_l.data(), io_r.data(), m, old);
      crossfade(band, old, fade, m);
      if (key) {
        key_bands(fading_.key_low, fading_.key_high, kl, kr, m, old);
        crossfade(key_band, old, fade, m);
      }
    }
    const BandRun& heard = key ? key_band : band;
    for (size_t b = 0; b < BANDS; ++b)
      for (size_t k = 0; k < m; ++k) levels[b][k] = peak_of(heard.v[b][0][k], heard.v[b][1][k]);
    fade_left_ -= static_cast<uint32_t>(fading);
    splits_.recover();
    fading_.recover();

    for (size_t b = 0; b < BANDS; ++b) {
      std::fill(levels[b] + m, levels[b] + lanes, 0.0f);
      for (size_t k = 0; k < m; ++k)
        block_peaks[b] = block_peaks[b] > levels[b][k] ? block_peaks[b] : levels[b][k];
      float db[TRACE_RUN];
      const bool loud = levels_db_if_loud(levels[b], db, lanes, quiet[b]);
      for (size_t k = 0; k < lanes; k += 4) {
        if (!loud || all_below(load_lanes(levels[b] + k), quiet[b])) {
          store_lanes(targets[b] + k, Lanes{});
          continue;
        }
        const Lanes zero = {};
        const Lanes over = load_lanes(db + k) - thresholds_[b];
        store_lanes(targets[b] + k, (over > zero ? over : zero) * slopes[b]);  // a hard knee, no cap
      }
    }
    // The three envelopes side by side in lanes 0 to 2.
    Lanes followed = {envelopes[0], envelopes[1], envelopes[2], 0.0f};
    for (size_t k = 0; k < m; ++k) {
      followed = follow(followed, Lanes{targets[0][k], targets[1][k], targets[2][k], 0.0f}, attack_coef_,
                        release_coef_);
      for (size_t b = 0; b < BANDS; ++b) reductions[b][k] = followed[b];
    }
    for (size_t b = 0; b < BANDS; ++b) envelopes[b] = recovered(followed[b]);
    for (size_t b = 0; b < BANDS; ++b) {
      std::fill(reductions[b] + m, reductions[b] + lanes, 0.0f);
      float output_gains[TRACE_RUN];
      gains_[b].fill(output_gains, m);
      std::fill(output_gains + m, output_gains + lanes, 0.0f);
      gains_of_reductions(reductions[b], band_gains[b], lanes);
      for (size_t k = 0; k < lanes; ++k) band_gains[b][k] *= output_gains[k];
    }

    for (size_t k = 0; k < m; ++k) {
      float out_l = 0.0f, out_r = 0.0f;
      for (size_t b = 0; b < BANDS; ++b) {
        out_l += band.v[b][0][k] * band_gains[b][k];
        out_r += band.v[b][1][k] * band_gains[b][k];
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
  for (size_t b = 0; b < BANDS; ++b) {
    envelopes_[b] = envelopes[b];
    traces_.set_meter(METER_REDUCTION + b, envelopes_[b]);
    traces_.set_meter(METER_LEVEL + b, linear_to_db(block_peaks[b]));
  }
}

void Multiband::reset() {
  for (auto& e : envelopes_) e = 0.0f;
  for (GainGlide& g : gains_) g.settle();
  // A crossfade under way ends at its new splits.
  fade_left_ = 0;
  splits_.design(sample_rate_, low_freq_, high_freq_);
  splits_.reset();
}

}  // namespace plenvor::dsp::more
