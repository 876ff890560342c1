#include "dsp/space/reverb.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/choice.h"
#include "dsp/envelope.h"
#include "dsp/flush.h"
#include "dsp/space/reverb_display.h"
#include "dsp/space/reverb_params.h"
#include "dsp/space/reverb_table.h"

namespace plenvor::dsp::space {

namespace {
float hold(float d, size_t n) { return d > 1.0f ? std::min(d, static_cast<float>(n - 2)) : 1.0f; }

// A line read `d` samples before `at`, interpolating linearly (d already held to [1, n - 2]).
float read(const std::vector<float>& line, size_t at, float d) {
  const size_t n = line.size();
  const size_t whole = static_cast<size_t>(d);
  const float frac = d - static_cast<float>(whole);
  size_t later = at + n - whole;
  if (later >= n) later -= n;
  const size_t earlier = later == 0 ? n - 1 : later - 1;
  return line[later] + frac * (line[earlier] - line[later]);
}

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
  const AlgoRow* row;
  float rot_c, rot_s;  // the phasors' rotation per sample
  float room, damp;    // classic
  size_t classic_predelay;
  float fade_step;
  float length_coef;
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
  const size_t tail = static_cast<size_t>(std::floor(0.26 * sample_rate)) + 8;
  for (size_t j = 0; j < LINES; ++j) {
    std::vector<float>(tail, 0.0f).swap(tails_[j]);
    std::vector<float>(tail, 0.0f).swap(line_allpasses_[j]);
  }
  for (auto& chain : diffusers_)
    for (auto& d : chain) std::vector<float>(tail, 0.0f).swap(d);
  for (auto& p : predelays_)
    std::vector<float>(static_cast<size_t>(std::floor(2.2 * sample_rate)), 0.0f).swap(p);
  tail_at_ = predelay_at_ = 0;
  predelay_.set_time(0.15f, sample_rate);
  size_.set_time(0.25f, sample_rate);
  for (Smoothed* s : {&mod_depth_, &early_, &width_, &mix_, &duck_}) s->set_time(0.03f, sample_rate);
  start_phasors();
  duck_level_attack_ = time_coef(0.0005f, sample_rate);
  duck_level_release_ = time_coef(0.04f, sample_rate);
  duck_gain_attack_ = time_coef(0.008f, sample_rate);
  duck_gain_release_ = time_coef(0.25f, sample_rate);
  base_coef_ = 1.0f - std::exp(-1.0f / (0.03f * sample_rate));
  traces_.prepare(sample_rate);
}

void Reverb::start_phasors() {
  for (size_t k = 0; k < LINES; ++k) {
    phasors_[k][0] = std::cos(0.77f * float(k));
    phasors_[k][1] = std::sin(0.77f * float(k));
  }
}

void Reverb::clear() {
  for (auto& side : classic_.combs)
    for (Comb& c : side) zero(c.line), c.state = 0.0f;
  for (auto& side : classic_.allpasses)
    for (Allpass& a : side) zero(a.line);
  for (size_t j = 0; j < LINES; ++j) zero(tails_[j]), zero(line_allpasses_[j]);
  for (auto& chain : diffusers_)
    for (auto& d : chain) zero(d);
  std::fill(std::begin(damp_states_), std::end(damp_states_), 0.0f);
  for (int c = 0; c < 2; ++c) low_cut_[c].reset(), high_cut_[c].reset();
}

void Reverb::reset() {
  clear();
  for (auto& p : predelays_) zero(p);
  duck_level_ = duck_db_ = 0.0f;
  active_ = requested_;
  fade_ = 1.0f;
  jump_ = true;
  start_phasors();
  for (Smoothed* s : smoothed()) s->jump();
  predelay_.unstart();  // the next block takes its pre-delay at once
  renormalise_ = 0;
  std::fill(std::begin(damp_coefs_), std::end(damp_coefs_), 0.0f);
  tail_at_ = predelay_at_ = 0;
}

void Reverb::network(float in_l, float in_r, const Block& b, float& out_l, float& out_r) {
  const AlgoRow& row = *b.row;
  const float rate = sample_rate_;
  const float k = predelay_.value, ss = std::clamp(size_.value, 0.0f, 1.0f) + 0.5f, e = early_.value;
  // Pre-delay.
  predelays_[0][predelay_at_] = flush_small(in_l);
  predelays_[1][predelay_at_] = flush_small(in_r);
  const size_t pn = predelays_[0].size();
  float x[2] = {read(predelays_[0], predelay_at_, hold(k, pn)),
                read(predelays_[1], predelay_at_, hold(k, pn))};
  // Early reflections: each tap on its own side, and a quieter, later copy on the other.
  float early[2] = {0.0f, 0.0f};
  if (active_ != PLATE) {
    for (int t = 0; t < 8; ++t) {
      const float d = k + rate * ss * row.taps[t][0] / 1000.0f, g = row.taps[t][1];
      const int near = t % 2, far = 1 - near;
      early[near] += g * read(predelays_[near], predelay_at_, hold(d, pn));
      early[far] += 0.6f * g * read(predelays_[far], predelay_at_, hold(1.07f * d, pn));
    }
  }
  // Diffusion: four all-passes on each side.
  const size_t tn = tails_[0].size();
  for (int c = 0; c < 2; ++c) {
    for (int j = 0; j < 4; ++j) {
      std::vector<float>& line = diffusers_[c][j];
      const float delay = rate * ss * row.diffusers[j] / 1000.0f * (c == 0 ? 1.0f : 1.071f);
      const float d = read(line, tail_at_, hold(delay, tn));
      const float v = flush_small(x[c] + row.diffuser_gain * d);
      line[tail_at_] = v;
      x[c] = d - row.diffuser_gain * v;
    }
  }
  // The eight lines.
  const float depth = rate * row.mod_depth_ms / 1000.0f * mod_depth_.value;
  float outs[LINES], sum = 0.0f;
  for (size_t j = 0; j < LINES; ++j) {
    const float c = phasors_[j][0], s = phasors_[j][1];
    float y = read(tails_[j], tail_at_, hold(lengths_[j] + depth * s * (1.0f + 0.25f * c), tn));
    if (row.line_allpass_ms > 0.0f) {
      const float delay =
          rate * std::min(ss, 1.0f) * row.line_allpass_ms * (0.8f + 0.05f * float(j)) / 1000.0f +
          0.3f * depth * c;
      const float d = read(line_allpasses_[j], tail_at_, hold(delay, tn));
      const float v = flush_small(y + 0.6f * d);
      line_allpasses_[j][tail_at_] = v;
      y = d - 0.6f * v;
    }
    y = (1.0f - damp_coefs_[j]) * y + damp_coefs_[j] * damp_states_[j];
    damp_states_[j] = y = flush_small(y);
    outs[j] = y * gains_[j];
    sum += outs[j];
  }
  // Feedback through the Householder matrix: lossless mixing, so the gains alone set the decay.
  for (size_t j = 0; j < LINES; ++j) tails_[j][tail_at_] = flush_small(x[j % 2] + outs[j] - 0.25f * sum);
  const float tl = outs[0] + outs[1] - outs[2] + outs[3] - outs[4] - outs[5] + outs[6] - outs[7];
  const float tr = outs[0] - outs[1] + outs[2] + outs[3] - outs[4] + outs[5] - outs[6] - outs[7];
  const float tail_part = std::min(2.0f * (1.0f - e), 1.0f),
              early_part = row.early_level * std::min(2.0f * e, 1.0f);
  float wl = low_cut_[0].tick(0.5f * row.output_gain * (tl * tail_part + early[0] * early_part));
  float wr = low_cut_[1].tick(0.5f * row.output_gain * (tr * tail_part + early[1] * early_part));
  const float w = width_.value;
  out_l = wl * (0.5f + w / 2) + wr * (0.5f - w / 2);
  out_r = wr * (0.5f + w / 2) + wl * (0.5f - w / 2);
  // Rotate the modulation phasors (odd ones a little faster), renormalised now and then.
  for (size_t j = 0; j < LINES; ++j) {
    const float s = j % 2 ? 1.13f * b.rot_s : b.rot_s;
    const float c = phasors_[j][0], sn = phasors_[j][1];
    phasors_[j][0] = c * b.rot_c - sn * s;
    phasors_[j][1] = c * s + sn * b.rot_c;
  }
  if (++renormalise_ >= 256) {
    renormalise_ = 0;
    for (auto& p : phasors_) {
      const float len = std::max(std::sqrt(p[0] * p[0] + p[1] * p[1]), 0.000001f);
      p[0] /= len, p[1] /= len;
    }
  }
  if (++predelay_at_ == pn) predelay_at_ = 0;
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

  auto per_line = [&] {
    const AlgoRow& row = algo_row(active_);
    const float s = std::clamp(size_.target, 0.0f, 1.0f) + 0.5f, smax = std::min(s, 1.0f);
    const float lmax = 0.26f * rate - 200.0f, d = decay_s_ * rate;
    float length[LINES], gain[LINES], coef[LINES];
    for (size_t i = 0; i < LINES; ++i) {
      length[i] = std::min(rate * s * row.lines[i] / 1000.0f, lmax);
      const float extra =
          active_ == SPACE ? rate * smax * row.line_allpass_ms * (0.8f + 0.05f * float(i)) / 1000.0f : 0.0f;
      const float log_gain = -3.0f * (length[i] + extra) / d;
      gain[i] = std::pow(10.0f, log_gain);
      coef[i] = damping_ < 0.001f ? 0.0f : damping_coef(log_gain, damping_, rate);
    }
    struct Targets {
      float length[LINES], gain[LINES], coef[LINES];
    };
    Targets out;
    std::copy(length, length + LINES, out.length);
    std::copy(gain, gain + LINES, out.gain);
    std::copy(coef, coef + LINES, out.coef);
    return out;
  };
  auto targets = per_line();
  if (lengths_[0] == 0.0f || jump_) {
    std::copy(targets.length, targets.length + LINES, lengths_);
    std::copy(targets.gain, targets.gain + LINES, gains_);
    std::copy(targets.coef, targets.coef + LINES, damp_coefs_);
    jump_ = false;
  }
  Block b{};
  b.row = &algo_row(active_);
  if (active_ == CLASSIC) {
    b.rot_c = 1.0f, b.rot_s = 0.0f;
  } else {
    const float w = 2.0f * float(M_PI) * mod_rate_ / rate;
    b.rot_c = std::cos(w), b.rot_s = std::sin(w);
  }
  b.room = size_.target * 0.28f + 0.7f;
  b.damp = damping_ * 0.4f;
  b.classic_predelay =
      predelay_sync_ > 0.0f
          ? static_cast<size_t>(p)
          : std::clamp<size_t>(static_cast<size_t>(std::max(rate * predelay_ms_ / 1000.0f, 0.0f)), 1, pn - 1);
  b.fade_step = 1.0f / (0.015f * rate);
  const float length_coef = 0.12f * base_coef_;

  for (size_t i = 0; i < left.size(); ++i) {
    const float in_l = left[i], in_r = right[i];
    predelay_.tick();
    size_.tick();
    for (size_t j = 0; j < LINES; ++j) {
      lengths_[j] += (targets.length[j] - lengths_[j]) * length_coef;
      gains_[j] += (targets.gain[j] - gains_[j]) * base_coef_;
      damp_coefs_[j] += (targets.coef[j] - damp_coefs_[j]) * base_coef_;
    }
    mod_depth_.tick(), early_.tick(), width_.tick(), mix_.tick(), duck_.tick();
    if (fade_ < 1.0f) {
      if (requested_ == active_) {
        fade_ = std::min(fade_ + b.fade_step, 1.0f);
      } else if ((fade_ -= b.fade_step) <= 0.0f) {
        // Silent: switch the network over, clear it and start fading the new one in.
        fade_ = 0.0f;
        active_ = requested_;
        clear();
        jump_ = true;
      }
    }
    float out_l, out_r;
    if (active_ == CLASSIC) {
      classic(in_l, in_r, b, out_l, out_r);
    } else {
      network(in_l, in_r, b, out_l, out_r);
    }
    if (++tail_at_ == tails_[0].size()) tail_at_ = 0;
    if (high_cut_on_) out_l = high_cut_[0].tick(out_l), out_r = high_cut_[1].tick(out_r);
    const float level = flush_small(std::max(std::fabs(in_l), std::fabs(in_r)));
    float duck_gain = 1.0f;
    if (duck_.value <= 0.0001f && duck_db_ < 0.001f) {
      duck_level_ = duck_db_ = 0.0f;
    } else {
      duck_level_ = flush_small(follow(duck_level_, level, duck_level_attack_, duck_level_release_));
      const float above = (6.0205999f * log2_fast(std::max(duck_level_, 1e-9f)) + 45.0f) / 20.0f;
      const float goal = 24.0f * duck_.value * std::clamp(above, 0.0f, 1.0f);
      duck_db_ = flush_small(follow(duck_db_, goal, duck_gain_attack_, duck_gain_release_));
      duck_gain = exp2_fast(duck_db_ * -0.16609640f);  // 10^(-dB / 20)
    }
    const float gain = std::min(fade_, 1.0f) * duck_gain;
    const float wl = flush_small(out_l * gain), wr = flush_small(out_r * gain);
    traces_.push(TRACE_INPUT, level);
    traces_.push(TRACE_WET, std::max(std::fabs(wl), std::fabs(wr)));
    const float mix = mix_.value;
    left[i] = mix * wl + (1.0f - mix) * in_l;
    right[i] = mix * wr + (1.0f - mix) * in_r;
    if (jump_) {  // an algorithm switch happened: the new network's quantities from the next block
      targets = per_line();
      std::copy(targets.length, targets.length + LINES, lengths_);
      std::copy(targets.gain, targets.gain + LINES, gains_);
      std::copy(targets.coef, targets.coef + LINES, damp_coefs_);
      b.row = &algo_row(active_);
      jump_ = false;
    }
  }
  for (Biquad* s : {&low_cut_[0], &low_cut_[1], &high_cut_[0], &high_cut_[1]}) flush_state(*s);
  traces_.set_meter(METER_DUCK_DB, duck_db_);
  traces_.set_meter(METER_MOD_PHASE,
                    std::atan2(phasors_[0][1], phasors_[0][0]) / (2.0f * float(M_PI)) + 0.5f);
  traces_.set_meter(METER_ALGO, static_cast<float>(active_));
  traces_.set_meter(METER_DECAY_S,
                    active_ == CLASSIC ? classic_rt60(size_.target, damping_, rate, 500.0f) : decay_s_);
}

}  // namespace plenvor::dsp::space
