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

// Frames worked out together: the smoothed values, the fade and the shared stages take a run at a
// time, and the classic network runs it whole.
constexpr size_t RUN = CLASSIC_RUN;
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
  classic_ = build_classic(sample_rate);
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
  ducking_.level_attack = time_coef(0.0005f, sample_rate);
  ducking_.level_release = time_coef(0.04f, sample_rate);
  ducking_.gain_attack = time_coef(0.008f, sample_rate);
  ducking_.gain_release = time_coef(0.25f, sample_rate);
  base_coef_ = 1.0f - std::exp(-1.0f / (0.03f * sample_rate));
  traces_.prepare(sample_rate);
}

void Reverb::start_phasors() {
  for (size_t k = 0; k < LINES; ++k) {
    phasor_cos_[k] = std::cos(0.77f * float(k));
    phasor_sin_[k] = std::sin(0.77f * float(k));
  }
}

void Reverb::clear() {
  clear_classic(classic_);
  for (size_t j = 0; j < LINES; ++j) zero(tails_[j]), zero(line_allpasses_[j]);
  for (auto& chain : diffusers_)
    for (auto& d : chain) zero(d);
  std::fill(std::begin(damp_states_), std::end(damp_states_), 0.0f);
  for (int c = 0; c < 2; ++c) low_cut_[c].reset(), high_cut_[c].reset();
}

void Reverb::reset() {
  clear();
  for (auto& p : predelays_) zero(p);
  ducking_.level = ducking_.db = 0.0f;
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
  // The eight lines, four at a time: the delays, the reads, the line all-passes, the damping.
  const float depth = rate * row.mod_depth_ms / 1000.0f * mod_depth_.value;
  const float top = static_cast<float>(tn - 2);
  const float allpass_base = rate * std::min(ss, 1.0f) * row.line_allpass_ms / 1000.0f;
  const bool line_allpass = row.line_allpass_ms > 0.0f;
  Lanes outs[2];
  for (size_t h = 0; h < LINES; h += 4) {
    const Lanes c = load_lanes(phasor_cos_ + h), s = load_lanes(phasor_sin_ + h);
    Lanes delay = load_lanes(lengths_ + h) + depth * s * (1.0f + 0.25f * c);
    delay = delay > 1.0f ? (delay < top ? delay : splat(top)) : splat(1.0f);
    Lanes y;
    for (int k = 0; k < 4; ++k) y[k] = read(tails_[h + k], tail_at_, delay[k]);
    if (line_allpass) {
      const Lanes spread = h == 0 ? Lanes{0.8f, 0.85f, 0.9f, 0.95f} : Lanes{1.0f, 1.05f, 1.1f, 1.15f};
      Lanes ad = allpass_base * spread + 0.3f * depth * c;
      ad = ad > 1.0f ? (ad < top ? ad : splat(top)) : splat(1.0f);
      Lanes d;
      for (int k = 0; k < 4; ++k) d[k] = read(line_allpasses_[h + k], tail_at_, ad[k]);
      const Lanes v = flush_small(y + 0.6f * d);
      for (int k = 0; k < 4; ++k) line_allpasses_[h + k][tail_at_] = v[k];
      y = d - 0.6f * v;
    }
    const Lanes coef = load_lanes(damp_coefs_ + h);
    y = flush_small((1.0f - coef) * y + coef * load_lanes(damp_states_ + h));
    store_lanes(damp_states_ + h, y);
    outs[h / 4] = y * load_lanes(gains_ + h);
  }
  // Feedback through the Householder matrix: lossless mixing, so the gains alone set the decay.
  const Lanes both = outs[0] + outs[1];
  const float sum = (both[0] + both[1]) + (both[2] + both[3]);
  const Lanes fed_in = {x[0], x[1], x[0], x[1]};
  for (size_t h = 0; h < LINES; h += 4) {
    const Lanes v = flush_small(fed_in + outs[h / 4] - 0.25f * sum);
    for (int k = 0; k < 4; ++k) tails_[h + k][tail_at_] = v[k];
  }
  const Lanes left_signs[2] = {{1, 1, -1, 1}, {-1, -1, 1, -1}},
              right_signs[2] = {{1, -1, 1, 1}, {-1, 1, -1, -1}};
  const Lanes tl_lanes = outs[0] * left_signs[0] + outs[1] * left_signs[1];
  const Lanes tr_lanes = outs[0] * right_signs[0] + outs[1] * right_signs[1];
  const float tl = (tl_lanes[0] + tl_lanes[1]) + (tl_lanes[2] + tl_lanes[3]);
  const float tr = (tr_lanes[0] + tr_lanes[1]) + (tr_lanes[2] + tr_lanes[3]);
  const float tail_part = std::min(2.0f * (1.0f - e), 1.0f),
              early_part = row.early_level * std::min(2.0f * e, 1.0f);
  float wl = low_cut_[0].tick(0.5f * row.output_gain * (tl * tail_part + early[0] * early_part));
  float wr = low_cut_[1].tick(0.5f * row.output_gain * (tr * tail_part + early[1] * early_part));
  const float w = width_.value;
  out_l = wl * (0.5f + w / 2) + wr * (0.5f - w / 2);
  out_r = wr * (0.5f + w / 2) + wl * (0.5f - w / 2);
  // Rotate the modulation phasors (odd ones a little faster), renormalised now and then.
  const Lanes rot_s = {b.rot_s, 1.13f * b.rot_s, b.rot_s, 1.13f * b.rot_s};
  for (size_t h = 0; h < LINES; h += 4) {
    const Lanes c = load_lanes(phasor_cos_ + h), sn = load_lanes(phasor_sin_ + h);
    store_lanes(phasor_cos_ + h, c * b.rot_c - sn * rot_s);
    store_lanes(phasor_sin_ + h, c * rot_s + sn * b.rot_c);
  }
  if (++renormalise_ >= 256) {
    renormalise_ = 0;
    for (size_t j = 0; j < LINES; ++j) {
      float& c = phasor_cos_[j];
      float& sn = phasor_sin_[j];
      const float len = std::max(std::sqrt(c * c + sn * sn), 0.000001f);
      c /= len, sn /= len;
    }
  }
  if (++predelay_at_ == pn) predelay_at_ = 0;
}

// The algorithm fade over a run: each frame's fade gain into `fades`. Answers the frame at which a
// fade out reaches silence and the network is to switch, or n when none does.
size_t Reverb::fade_run(float* fades, size_t n, float step) {
  if (fade_ >= 1.0f) {
    std::fill(fades, fades + n, fade_);
    return n;
  }
  size_t switch_at = n;
  unsigned playing = active_;
  for (size_t i = 0; i < n; ++i) {
    if (fade_ < 1.0f) {
      if (requested_ == playing) {
        fade_ = std::min(fade_ + step, 1.0f);
      } else if ((fade_ -= step) <= 0.0f) {
        fade_ = 0.0f;
        playing = requested_;
        switch_at = i;
      }
    }
    fades[i] = fade_;
  }
  return switch_at;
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
  // Classic reads none of the per-line quantities (a switch to another algorithm takes them afresh),
  // so under it they hold still.
  decltype(per_line()) targets;
  if (active_ == CLASSIC) {
    std::copy(lengths_, lengths_ + LINES, targets.length);
    std::copy(gains_, gains_ + LINES, targets.gain);
    std::copy(damp_coefs_, damp_coefs_ + LINES, targets.coef);
  } else {
    targets = per_line();
  }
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
  const size_t tail_n = tails_[0].size();

  for (size_t start = 0; start < left.size(); start += RUN) {
    const size_t n = std::min(RUN, left.size() - start);
    float* const dry_l = left.data() + start;
    float* const dry_r = right.data() + start;
    // The run's smoothed values; the network reads the current ones from their records, frame by frame.
    float ks[RUN], sizes[RUN], depths[RUN], earlies[RUN], widths[RUN], mixes[RUN], ducks[RUN];
    predelay_.steps(ks, n), size_.steps(sizes, n), mod_depth_.steps(depths, n), early_.steps(earlies, n);
    width_.steps(widths, n), mix_.steps(mixes, n), duck_.steps(ducks, n);
    const float ends[5] = {predelay_.value, size_.value, mod_depth_.value, early_.value, width_.value};
    float fades[RUN];
    const size_t switch_at = fade_run(fades, n, b.fade_step);

    // The active network over frames [first, first + count), then the high cut.
    float wet_l[RUN], wet_r[RUN];
    auto render = [&](size_t first, size_t count) {
      if (count == 0) return;
      if (active_ == CLASSIC) {
        float feed[RUN];
        classic_feed(predelays_[0], predelay_at_, b.classic_predelay, dry_l + first, dry_r + first, count,
                     feed);
        classic_run(classic_, feed, count, b.room, b.damp, low_cut_, wet_l + first, wet_r + first);
        widen(wet_l + first, wet_r + first, widths + first, 3.0f, count);
        tail_at_ = (tail_at_ + count) % tail_n;
      } else {
        for (size_t i = first; i < first + count; ++i) {
          predelay_.value = ks[i], size_.value = sizes[i], mod_depth_.value = depths[i];
          early_.value = earlies[i], width_.value = widths[i];
          for (size_t h = 0; h < LINES; h += 4) {
            const auto glide = [h](float* v, const float* target, float coef) {
              const Lanes now = load_lanes(v + h);
              store_lanes(v + h, now + (load_lanes(target + h) - now) * coef);
            };
            glide(lengths_, targets.length, length_coef);
            glide(gains_, targets.gain, base_coef_);
            glide(damp_coefs_, targets.coef, base_coef_);
          }
          network(dry_l[i], dry_r[i], b, wet_l[i], wet_r[i]);
          if (++tail_at_ == tail_n) tail_at_ = 0;
        }
      }
      if (high_cut_on_) filter_pair(high_cut_[0], high_cut_[1], wet_l + first, wet_r + first, count);
    };
    render(0, switch_at);
    if (switch_at < n) {
      // Silent: switch the network over, clear it and start fading the new one in. The frame of
      // the switch still runs on the old one's per-line quantities; the new ones from the next.
      active_ = requested_;
      clear();
      jump_ = true;
      render(switch_at, 1);
      targets = per_line();
      std::copy(targets.length, targets.length + LINES, lengths_);
      std::copy(targets.gain, targets.gain + LINES, gains_);
      std::copy(targets.coef, targets.coef + LINES, damp_coefs_);
      b.row = &algo_row(active_);
      jump_ = false;
      render(switch_at + 1, n - switch_at - 1);
    }
    predelay_.value = ends[0], size_.value = ends[1], mod_depth_.value = ends[2];
    early_.value = ends[3], width_.value = ends[4];

    // The shared stages: the duck, the fade, the wet gain, the traces and the mix.
    float levels[RUN], gains[RUN], wet_peaks[RUN];
    dry_levels(dry_l, dry_r, levels, n);
    duck_gains(ducking_, levels, ducks, gains, n);
    for (size_t i = 0; i < n; ++i) gains[i] = std::min(fades[i], 1.0f) * gains[i];
    wet_mix(wet_l, wet_r, gains, mixes, dry_l, dry_r, wet_peaks, n);
    traces_.push_block(TRACE_INPUT, {levels, n});
    traces_.push_block(TRACE_WET, {wet_peaks, n});
  }
  for (Biquad* s : {&low_cut_[0], &low_cut_[1], &high_cut_[0], &high_cut_[1]}) flush_state(*s);
  traces_.set_meter(METER_DUCK_DB, ducking_.db);
  traces_.set_meter(METER_MOD_PHASE,
                    std::atan2(phasor_sin_[0], phasor_cos_[0]) / (2.0f * float(M_PI)) + 0.5f);
  traces_.set_meter(METER_ALGO, static_cast<float>(active_));
  traces_.set_meter(METER_DECAY_S,
                    active_ == CLASSIC ? classic_rt60(size_.target, damping_, rate, 500.0f) : decay_s_);
}

}  // namespace plenvor::dsp::space
