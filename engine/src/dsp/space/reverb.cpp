#include "dsp/space/reverb.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/choice.h"
#include "dsp/envelope.h"
#include "dsp/flush.h"
#include "dsp/level.h"
#include "dsp/space/reverb_display.h"
#include "dsp/space/reverb_params.h"
#include "dsp/space/reverb_table.h"

namespace plenvor::dsp::space {

namespace {
void zero(std::vector<float>& v) { std::fill(v.begin(), v.end(), 0.0f); }

// One classic comb or all-pass step over its line.
template <class T>
float& slot(T& unit) {
  return unit.line[unit.at];
}
template <class T>
void advance(T& unit) {
  if (++unit.at == unit.line.size()) unit.at = 0;
}
}  // namespace

struct Reverb::Block {
  NetworkBlock network;  // algorithms 1 to 5
  float room, damp;      // classic
  size_t classic_predelay;
  float fade_step;
};

Reverb::Reverb() {
  set_params({});
  for (Smoothed* s : smoothed()) s->unstart();
}

void Reverb::set_params(const ParamMap& params) {
  const ParamValues v(params, REVERB_PARAMS);
  requested_ = choice(v[REVERB_ALGO], 0, 5);
  if (!started_) active_ = requested_;
  size_.set(v[REVERB_SIZE]);
  damping_ = v[REVERB_DAMPING];
  decay_s_ = std::max(v[REVERB_DECAY], 0.05f);
  predelay_ms_ = v[REVERB_PREDELAY];
  predelay_sync_ = v[REVERB_PREDELAY_SYNC];
  width_.set(v[REVERB_WIDTH]);
  mix_.set(v[REVERB_MIX]);
  mod_depth_.set(v[REVERB_MOD_DEPTH]);
  mod_rate_ = v[REVERB_MOD_RATE];
  early_.set(v[REVERB_EARLY]);
  duck_.set(v[REVERB_DUCK]);
  high_cut_on_ = v[REVERB_HIGH_CUT] < 19990.0f;
  for (int c = 0; c < 2; ++c) {
    low_cut_[c].set(FilterKind::HighPass, sample_rate_, v[REVERB_LOW_CUT], 0.707f, 0.0f);
    high_cut_[c].set(FilterKind::LowPass, sample_rate_, v[REVERB_HIGH_CUT], 0.707f, 0.0f);
  }
}

void Reverb::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  const float scale = sample_rate / 44100.0f;
  for (int c = 0; c < 2; ++c) {
    const int spread = c == 0 ? 0 : CLASSIC_SPREAD;
    for (int k = 0; k < 8; ++k) {
      const size_t n = std::max<size_t>(static_cast<size_t>(scale * float(CLASSIC_COMBS[k] + spread)), 1);
      classic_.combs[c][k] = Comb{std::vector<float>(n, 0.0f)};
    }
    for (int k = 0; k < 4; ++k) {
      const size_t n = std::max<size_t>(static_cast<size_t>(scale * float(CLASSIC_ALLPASSES[k] + spread)), 1);
      classic_.allpasses[c][k] = Allpass{std::vector<float>(n, 0.0f)};
    }
  }
  prepare_network(network_, sample_rate);
  for (auto& p : predelays_)
    std::vector<float>(static_cast<size_t>(std::floor(2.2 * sample_rate)), 0.0f).swap(p);
  predelay_at_ = 0;
  predelay_.set_time(0.15f, sample_rate);
  size_.set_time(0.25f, sample_rate);
  for (Smoothed* s : {&mod_depth_, &early_, &width_, &mix_, &duck_}) s->set_time(0.03f, sample_rate);
  duck_level_attack_ = time_coef(0.0005f, sample_rate);
  duck_level_release_ = time_coef(0.04f, sample_rate);
  duck_gain_attack_ = time_coef(0.008f, sample_rate);
  duck_gain_release_ = time_coef(0.25f, sample_rate);
  base_coef_ = 1.0f - std::exp(-1.0f / (0.03f * sample_rate));
  traces_.prepare(sample_rate);
}

void Reverb::clear() {
  for (auto& side : classic_.combs)
    for (Comb& c : side) zero(c.line), c.state = 0.0f;
  for (auto& side : classic_.allpasses)
    for (Allpass& a : side) zero(a.line);
  clear_network(network_);
  for (int c = 0; c < 2; ++c) low_cut_[c].reset(), high_cut_[c].reset();
}

void Reverb::reset() {
  clear();
  for (auto& p : predelays_) zero(p);
  duck_level_ = duck_db_ = 0.0f;
  active_ = requested_;
  fade_ = 1.0f;
  jump_ = true;
  start_phasors(network_);
  for (Smoothed* s : smoothed()) s->jump();
  predelay_.unstart();  // the next block takes its pre-delay at once
  network_.renormalise = 0;
  std::fill(std::begin(network_.damp_coefs), std::end(network_.damp_coefs), 0.0f);
  network_.at = predelay_at_ = 0;
}

void Reverb::classic(float in_l, float in_r, const Block& b, float& out_l, float& out_r) {
  std::vector<float>& pre = predelays_[0];
  const size_t pn = pre.size();
  size_t from = predelay_at_ + pn - b.classic_predelay;
  if (from >= pn) from -= pn;
  const float x = pre[from];
  pre[predelay_at_] = flush_small((in_l + in_r) * 0.015f);
  float sums[2] = {0.0f, 0.0f};
  for (int c = 0; c < 2; ++c) {
    for (Comb& comb : classic_.combs[c]) {
      const float o = slot(comb);
      comb.state = flush_small(o * (1.0f - b.damp) + comb.state * b.damp);
      slot(comb) = flush_small(x + comb.state * b.room);
      advance(comb);
      sums[c] += o;
    }
    for (Allpass& ap : classic_.allpasses[c]) {
      const float o = slot(ap);
      slot(ap) = flush_small(sums[c] + 0.5f * o);
      sums[c] = o - sums[c];
      advance(ap);
    }
  }
  const float l = low_cut_[0].tick(sums[0]), r = low_cut_[1].tick(sums[1]);
  const float w = width_.value;
  out_l = 3.0f * (l * (0.5f + w / 2) + r * (0.5f - w / 2));
  out_r = 3.0f * (r * (0.5f + w / 2) + l * (0.5f - w / 2));
  if (++predelay_at_ == pn) predelay_at_ = 0;
}

NetworkBlock Reverb::network_block(float rate) {
  NetworkBlock n;
  n.row = &algo_row(active_);
  n.space = active_ == SPACE;
  n.rate = rate;
  if (active_ != CLASSIC) {
    const float w = 2.0f * float(M_PI) * mod_rate_ / rate;
    n.rot_c = std::cos(w), n.rot_s = std::sin(w);
  }
  n.targets = line_targets(network_, *n.row, size_.target, decay_s_, damping_, rate);
  n.length_coef = 0.12f * base_coef_;
  n.base_coef = base_coef_;
  return n;
}

// The algorithm fade over a run: answers how many frames come before the switch (all of them when
// there is none). hold_first keeps the first frame at the gain the switch left.
size_t Reverb::fade_run(float* fades, size_t frames, float step, bool& hold_first) {
  for (size_t k = 0; k < frames; ++k) {
    if (hold_first) {
      hold_first = false;
    } else if (fade_ < 1.0f) {
      if (requested_ == active_) {
        fade_ = std::min(fade_ + step, 1.0f);
      } else if ((fade_ -= step) <= 0.0f) {
        fade_ = 0.0f;
        return k;
      }
    }
    fades[k] = fade_;
  }
  return frames;
}

// Silent: switch the network over, clear it and take the new algorithm's quantities at once; the
// fade back in starts with the next frame. The phasors keep this block's rotation.
void Reverb::switch_algorithm(Block& b) {
  active_ = requested_;
  clear();
  const float rot_c = b.network.rot_c, rot_s = b.network.rot_s;
  b.network = network_block(sample_rate_);
  b.network.rot_c = rot_c, b.network.rot_s = rot_s;
  take_targets(network_, b.network.targets);
  jump_ = false;
}

void Reverb::network_run(const float* in_l, const float* in_r, size_t frames, const Block& b, float* wet_l,
                         float* wet_r, float* mixes, float* ducks) {
  alignas(16) float ramps[5][NETWORK_RUN];
  const NetworkControls c{predelay_.ramp(ramps[0], frames), size_.ramp(ramps[1], frames),
                          mod_depth_.ramp(ramps[2], frames), early_.ramp(ramps[3], frames),
                          width_.ramp(ramps[4], frames)};
  mix_.ramp(mixes, frames);
  duck_.ramp(ducks, frames);
  for (float* ramp : ramps) pad_lanes(ramp, frames);  // the network works in whole vectors
  const PredelayLines pre{{predelays_[0].data(), predelays_[1].data()}, predelays_[0].size(), predelay_at_};
  run_network(network_, b.network, pre, in_l, in_r, c, frames, low_cut_, wet_l, wet_r);
  predelay_at_ += frames;
  if (predelay_at_ == predelays_[0].size()) predelay_at_ = 0;
}

void Reverb::classic_run(const float* in_l, const float* in_r, size_t frames, const Block& b, float* wet_l,
                         float* wet_r, float* mixes, float* ducks) {
  for (size_t i = 0; i < frames; ++i) {
    for (Smoothed* s : smoothed()) s->tick();
    classic(in_l[i], in_r[i], b, wet_l[i], wet_r[i]);
    mixes[i] = mix_.value;
    ducks[i] = duck_.value;
    if (++network_.at == network_.tails.n) network_.at = 0;
  }
}

// The duck's gains over a run from the input levels: the level follower, the reduction it asks for
// and its glide, then the gains. While the duck is on throughout the run these go in passes.
void Reverb::duck_gains(const float* levels, const float* ducks, size_t frames, float* gains) {
  if (ducks[0] <= 0.0001f && ducks[frames - 1] <= 0.0001f && duck_db_ < 0.001f) {
    duck_level_ = duck_db_ = 0.0f;
    std::fill_n(gains, frames, 1.0f);
    return;
  }
  if (!(ducks[0] > 0.0001f && ducks[frames - 1] > 0.0001f)) {  // turning off (or on) within the run
    for (size_t i = 0; i < frames; ++i) {
      gains[i] = 1.0f;
      if (ducks[i] <= 0.0001f && duck_db_ < 0.001f) {
        duck_level_ = duck_db_ = 0.0f;
        continue;
      }
      duck_level_ = flush_small(follow(duck_level_, levels[i], duck_level_attack_, duck_level_release_));
      const float above = (6.0205999f * log2_fast(std::max(duck_level_, 1e-9f)) + 45.0f) / 20.0f;
      const float goal = 24.0f * ducks[i] * std::clamp(above, 0.0f, 1.0f);
      duck_db_ = flush_small(follow(duck_db_, goal, duck_gain_attack_, duck_gain_release_));
      gains[i] = exp2_fast(duck_db_ * -0.16609640f);  // 10^(-dB / 20)
    }
    return;
  }
  const size_t groups = whole_lanes(frames);
  alignas(16) float db[NETWORK_RUN];
  for (size_t i = 0; i < frames; ++i)
    gains[i] = duck_level_ =
        flush_small(follow(duck_level_, levels[i], duck_level_attack_, duck_level_release_));
  pad_lanes(gains, frames);
  linear_to_db_run(gains, db, groups);
  for (size_t i = 0; i < frames; ++i) {
    const float goal = 24.0f * ducks[i] * std::clamp((db[i] + 45.0f) / 20.0f, 0.0f, 1.0f);
    db[i] = duck_db_ = flush_small(follow(duck_db_, goal, duck_gain_attack_, duck_gain_release_));
  }
  pad_lanes(db, frames);
  gains_of_reductions(db, gains, groups);
}

void Reverb::finish_run(float* left, float* right, float* wet_l, float* wet_r, const float* fades,
                        const float* mixes, const float* ducks, size_t frames) {
  if (frames == 0) return;
  if (high_cut_on_) {
    Biquad cut_l = high_cut_[0], cut_r = high_cut_[1];  // in registers through the recursion
    for (size_t i = 0; i < frames; ++i) wet_l[i] = cut_l.tick(wet_l[i]), wet_r[i] = cut_r.tick(wet_r[i]);
    high_cut_[0] = cut_l, high_cut_[1] = cut_r;
  }
  alignas(16) float levels[NETWORK_RUN] = {}, gains[NETWORK_RUN], wet_peaks[NETWORK_RUN];
  for (size_t i = 0; i < frames; ++i)
    levels[i] = flush_small(std::max(std::fabs(left[i]), std::fabs(right[i])));
  duck_gains(levels, ducks, frames, gains);
  for (size_t i = 0; i < frames; ++i) {
    const float gain = std::min(fades[i], 1.0f) * gains[i];
    const float wl = flush_small(wet_l[i] * gain), wr = flush_small(wet_r[i] * gain);
    wet_peaks[i] = std::max(std::fabs(wl), std::fabs(wr));
    const float mix = mixes[i];
    left[i] = mix * wl + (1.0f - mix) * left[i];
    right[i] = mix * wr + (1.0f - mix) * right[i];
  }
  traces_.push_block(TRACE_INPUT, {levels, frames});
  traces_.push_block(TRACE_WET, {wet_peaks, frames});
}

void Reverb::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  if (predelays_[0].empty()) return;
  started_ = true;
  const float rate = sample_rate_;
  const size_t pn = predelays_[0].size();
  const float t =
      predelay_sync_ > 0.0f ? static_cast<float>(predelay_sync_ * 60.0 / ctx.bpm) : predelay_ms_ / 1000.0f;
  const float p = t * rate > 1.0f ? std::min(t * rate, 0.7f * static_cast<float>(pn)) : 1.0f;
  raw_predelay_ = p;
  predelay_.set(p);
  if (requested_ != active_ && fade_ >= 1.0f) fade_ = 0.999f;

  Block b{};
  b.network = network_block(rate);
  if (network_.lengths[0] == 0.0f || jump_) {
    take_targets(network_, b.network.targets);
    jump_ = false;
  } else {
    glide_to(network_, b.network.targets);
  }
  b.room = size_.target * 0.28f + 0.7f;
  b.damp = damping_ * 0.4f;
  b.classic_predelay =
      predelay_sync_ > 0.0f
          ? static_cast<size_t>(p)
          : std::clamp<size_t>(static_cast<size_t>(std::max(rate * predelay_ms_ / 1000.0f, 0.0f)), 1, pn - 1);
  b.fade_step = 1.0f / (0.015f * rate);

  float* io[2] = {left.data(), right.data()};
  bool hold_first = false;
  for (size_t at = 0; at < left.size();) {
    size_t frames = std::min(left.size() - at, NETWORK_RUN);
    if (active_ != CLASSIC) {
      // Runs stop where a line or the pre-delay wraps and where the phasors are renormalised.
      const float depth = std::max(std::fabs(mod_depth_.value), std::fabs(mod_depth_.target));
      const float size = std::min(size_.value, size_.target);
      frames =
          std::min({frames, longest_run(network_, b.network, size, depth), network_.tails.n - network_.at,
                    pn - predelay_at_, static_cast<size_t>(256 - network_.renormalise)});
    }
    alignas(16) float fades[NETWORK_RUN], wet[2][NETWORK_RUN], mixes[NETWORK_RUN], ducks[NETWORK_RUN];
    const size_t kept = fade_run(fades, frames, b.fade_step, hold_first);
    if (kept > 0) {
      float* l = io[0] + at;
      float* r = io[1] + at;
      if (active_ == CLASSIC) {
        classic_run(l, r, kept, b, wet[0], wet[1], mixes, ducks);
      } else {
        network_run(l, r, kept, b, wet[0], wet[1], mixes, ducks);
      }
      finish_run(l, r, wet[0], wet[1], fades, mixes, ducks, kept);
      at += kept;
    }
    if (kept < frames) {
      switch_algorithm(b);
      hold_first = true;
    }
  }
  for (Biquad* s : {&low_cut_[0], &low_cut_[1], &high_cut_[0], &high_cut_[1]}) flush_state(*s);
  traces_.set_meter(METER_DUCK_DB, duck_db_);
  traces_.set_meter(METER_MOD_PHASE,
                    std::atan2(network_.phasor_sin[0], network_.phasor_cos[0]) / (2.0f * float(M_PI)) + 0.5f);
  traces_.set_meter(METER_ALGO, static_cast<float>(active_));
  traces_.set_meter(METER_DECAY_S,
                    active_ == CLASSIC ? classic_rt60(size_.target, damping_, rate, 500.0f) : decay_s_);
}

}  // namespace plenvor::dsp::space
