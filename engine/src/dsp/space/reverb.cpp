/*
 * Reverberates a stereo block in place through the classic network or one of five others, then
 * filters, ducks and mixes the result with the dry signal. apply_values stores targets; process
 * gathers them into a Block and cuts the audio into short runs, and a run passes through fade_run,
 * then classic_block_run or network_run, then finish_run. A new algorithm waits until fade_run has
 * brought the wet gain to zero, when switch_algorithm swaps the network. Both paths share the
 * pre-delay lines and the smoothed controls. prepare must come first, since process leaves the
 * audio untouched while the pre-delay lines are empty.
 */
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
// process sizes its scratch arrays by NETWORK_RUN and hands them to the classic path too, whose
// own arrays use CLASSIC_RUN.
static_assert(CLASSIC_RUN == NETWORK_RUN, "a run of either network is one run of the reverb");
}  // namespace

// Values worked out once per process call. Only the network part changes within a call, when
// switch_algorithm rebuilds it for the new algorithm.
struct Reverb::Block {
  NetworkBlock network;  // algorithms 1 to 5
  float room, damp;      // classic
  size_t classic_predelay;
  float fade_step;
};

Reverb::Reverb() {
  set_params({});
  // Undoes the start that applying the defaults may have given the smoothers, so that the first
  // real settings are not glided to from the defaults.
  for (Smoothed* s : smoothed()) s->unstart();
}

void Reverb::apply_values() {
  const auto& v = values_;
  requested_ = choice(v[REVERB_ALGO], 0, 5);
  // Before the first process call there is no sound to fade, so the choice takes effect directly;
  // afterwards it stays a request until the fade reaches silence.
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
  // From 19990 Hz upwards the high cut counts as off and finish_run skips it.
  high_cut_on_ = v[REVERB_HIGH_CUT] < 19990.0f;
  for (int c = 0; c < 2; ++c) {
    low_cut_[c].set(FilterKind::HighPass, sample_rate_, v[REVERB_LOW_CUT], 0.707f, 0.0f);
    high_cut_[c].set(FilterKind::LowPass, sample_rate_, v[REVERB_HIGH_CUT], 0.707f, 0.0f);
  }
}

void Reverb::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  classic_ = build_classic(sample_rate);
  prepare_network(network_, sample_rate);
  // 2.2 s per channel, 105600 frames at 48 kHz. Swapping in a fresh vector both zeroes the line
  // and gives back the old storage.
  for (auto& p : predelays_)
    std::vector<float>(static_cast<size_t>(std::floor(2.2 * sample_rate)), 0.0f).swap(p);
  predelay_at_ = 0;
  predelay_.set_time(0.15f, sample_rate);
  size_.set_time(0.25f, sample_rate);
  for (Smoothed* s : {&mod_depth_, &early_, &width_, &mix_, &duck_}) s->set_time(0.03f, sample_rate);
  ducking_.level_attack = time_coef(0.0005f, sample_rate);
  ducking_.level_release = time_coef(0.04f, sample_rate);
  ducking_.gain_attack = time_coef(0.008f, sample_rate);
  ducking_.gain_release = time_coef(0.25f, sample_rate);
  // One-pole coefficient for a 30 ms time constant, about 0.0007 at 48 kHz. network_block scales
  // it by 0.12 for the line lengths, which therefore glide more slowly.
  base_coef_ = 1.0f - std::exp(-1.0f / (0.03f * sample_rate));
  traces_.prepare(sample_rate);
}

// Leaves the pre-delay lines alone, so after an algorithm switch the new network is still fed the
// input of the moments before. reset empties them as well.
void Reverb::clear() {
  clear_classic(classic_);
  clear_network(network_);
  for (int c = 0; c < 2; ++c) low_cut_[c].reset(), high_cut_[c].reset(), low_cut_runs_[c].reset();
}

void Reverb::reset() {
  clear();
  for (auto& p : predelays_) zero(p);
  ducking_.level = ducking_.db = 0.0f;
  active_ = requested_;
  fade_ = 1.0f;
  // Makes the next process call take the network's targets at once instead of gliding from the old
  // ones.
  jump_ = true;
  start_phasors(network_);
  for (Smoothed* s : smoothed()) s->jump();
  predelay_.unstart();  // the next block takes its pre-delay at once
  network_.renormalise = 0;
  std::fill(std::begin(network_.damp_coefs), std::end(network_.damp_coefs), 0.0f);
  network_.at = network_.diffuser_at = predelay_at_ = 0;
}

NetworkBlock Reverb::network_block(float rate) {
  NetworkBlock n;
  n.row = &algo_row(active_);
  n.space = active_ == SPACE;
  n.rate = rate;
  if (active_ != CLASSIC) {
    // Worked out again only when the rate or the rate of modulation moves, not on every call.
    if (rotation_for_[0] != mod_rate_ || rotation_for_[1] != rate) {
      // Angle the modulation turns through per frame, kept as a cosine and sine pair so that
      // phasors can be advanced by multiplication. At 1 Hz and 48 kHz it is about 0.00013 radians.
      const float w = 2.0f * float(M_PI) * mod_rate_ / rate;
      rotation_[0] = std::cos(w), rotation_[1] = std::sin(w);
      rotation_for_[0] = mod_rate_, rotation_for_[1] = rate;
    }
    n.rot_c = rotation_[0], n.rot_s = rotation_[1];
  }
  n.targets = line_targets(network_, *n.row, size_.target, decay_s_, damping_, rate);
  n.length_coef = 0.12f * base_coef_;
  n.base_coef = base_coef_;
  for (int c = 0; c < 2; ++c) low_cut_runs_[c].take(low_cut_[c]);
  n.low_cut = low_cut_runs_;
  return n;
}

// The algorithm fade over a run: answers how many frames come before the switch (all of them when
// there is none). hold_first keeps the first frame at the gain the switch left.
size_t Reverb::fade_run(float* fades, size_t frames, float step, bool& hold_first) {
  // A full gain with hold_first clear means nothing to do. process nudges the gain just below 1 to
  // get past this test when an algorithm change is wanted.
  if (!hold_first && fade_ >= 1.0f) {  // no fade under way: the gain holds
    const float held = fade_;
    for (size_t k = 0; k < frames; ++k) fades[k] = held;
    return frames;
  }
  for (size_t k = 0; k < frames; ++k) {
    if (hold_first) {
      hold_first = false;
    } else if (fade_ < 1.0f) {
      // If the request returns to the active algorithm before silence, the gain climbs back from
      // where it is and no switch takes place.
      if (requested_ == active_) {
        fade_ = std::min(fade_ + step, 1.0f);
      } else if ((fade_ -= step) <= 0.0f) {
        fade_ = 0.0f;
        // Frame k gets no gain here. The caller renders the k frames before it, switches, and
        // comes back to the same frame with hold_first set, so it is played by the new network at
        // gain 0.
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
  // The lines were just emptied and the wet signal is silent, so the new lengths can be taken
  // without a glide.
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
  run_network(network_, b.network, pre, in_l, in_r, c, frames, wet_l, wet_r);
  predelay_at_ += frames;
  // Testing for equality is enough because process ends a network run at the wrap at the latest.
  if (predelay_at_ == predelays_[0].size()) predelay_at_ = 0;
}

// Classic over a run: the smoothed values step as they would frame by frame, the mono feed comes
// out of the pre-delay, the network runs the run whole, then the width. The network's write
// position moves on with the frames, as under every algorithm.
void Reverb::classic_block_run(const float* in_l, const float* in_r, size_t frames, const Block& b,
                               float* wet_l, float* wet_r, float* mixes, float* ducks) {
  alignas(16) float unused[CLASSIC_RUN], widths[CLASSIC_RUN], feed[CLASSIC_RUN];
  // Classic makes no use of these ramps, but the smoothers must keep moving so that a later switch
  // to another algorithm finds them where they would have been.
  for (Smoothed* s : {&predelay_, &size_, &mod_depth_, &early_}) s->steps(unused, frames);
  width_.steps(widths, frames);
  mix_.steps(mixes, frames);
  duck_.steps(ducks, frames);
  classic_feed(predelays_[0], predelay_at_, b.classic_predelay, in_l, in_r, frames, feed);
  classic_run(classic_, feed, frames, b.room, b.damp, low_cut_, wet_l, wet_r);
  widen(wet_l, wet_r, widths, 3.0f, frames);
  // Classic runs are not cut at the ends of the network's lines, so the positions may pass the end
  // and need the modulo.
  network_.at = (network_.at + frames) % network_.tails.n;
  network_.diffuser_at = (network_.diffuser_at + frames) % network_.diffusers.n;
}

void Reverb::finish_run(float* left, float* right, float* wet_l, float* wet_r, const float* fades,
                        const float* mixes, const float* ducks, size_t frames) {
  if (frames == 0) return;
  if (high_cut_on_) filter_pair(high_cut_[0], high_cut_[1], wet_l, wet_r, frames);
  alignas(16) float levels[NETWORK_RUN], gains[NETWORK_RUN], wet_peaks[NETWORK_RUN];
  // The duck listens to the dry signal, so its level has to be measured before wet_mix writes the
  // output over left and right.
  dry_levels(left, right, levels, frames);
  duck_gains(ducking_, levels, ducks, gains, frames);
  for (size_t i = 0; i < frames; ++i) gains[i] = std::min(fades[i], 1.0f) * gains[i];
  wet_mix(wet_l, wet_r, gains, mixes, left, right, wet_peaks, frames);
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
  // Held between 1 frame and 0.7 of the line, 1.54 s at 48 kHz. A quarter beat at 120 bpm is 0.125
  // s, or 6000 frames there. A tempo of zero gives infinity, which the upper limit catches.
  const float p = t * rate > 1.0f ? std::min(t * rate, 0.7f * static_cast<float>(pn)) : 1.0f;
  raw_predelay_ = p;
  predelay_.set(p);
  // Just under full gain, so that fade_run sees a fade under way. A fade already running is left
  // at its present gain.
  if (requested_ != active_ && fade_ >= 1.0f) fade_ = 0.999f;

  Block b{};
  b.network = network_block(rate);
  if (network_.lengths[0] == 0.0f || jump_) {
    take_targets(network_, b.network.targets);
    jump_ = false;
  } else {
    glide_to(network_, b.network.targets);
  }
  // Maps the settings onto the classic network's own ranges: a size of 0.5 gives 0.84, and a
  // damping of 0.5 gives 0.2.
  b.room = size_.target * 0.28f + 0.7f;
  b.damp = damping_ * 0.4f;
  b.classic_predelay =
      predelay_sync_ > 0.0f
          ? static_cast<size_t>(p)
          : std::clamp<size_t>(static_cast<size_t>(std::max(rate * predelay_ms_ / 1000.0f, 0.0f)), 1, pn - 1);
  // A full fade takes 15 ms each way: 720 frames at 48 kHz.
  b.fade_step = 1.0f / (0.015f * rate);

  float* io[2] = {left.data(), right.data()};
  bool hold_first = false;
  for (size_t at = 0; at < left.size();) {
    size_t frames = std::min(left.size() - at, NETWORK_RUN);
    if (active_ != CLASSIC) {
      // Runs stop where a line or the pre-delay wraps and where the phasors are renormalised.
      const float depth = std::max(std::fabs(mod_depth_.value), std::fabs(mod_depth_.target));
      // The size moves between its value and its target during the run, so the smaller of the two
      // is the shortest the lines are asked to be. The depth is taken at its larger end for the
      // same reason.
      const float size = std::min(size_.value, size_.target);
      frames = std::min({frames, longest_run(network_, b.network, size, depth),
                         network_.tails.n - network_.at, network_.diffusers.n - network_.diffuser_at,
                         pn - predelay_at_, static_cast<size_t>(256 - network_.renormalise)});
    }
    alignas(16) float fades[NETWORK_RUN], wet[2][NETWORK_RUN], mixes[NETWORK_RUN], ducks[NETWORK_RUN];
    const size_t kept = fade_run(fades, frames, b.fade_step, hold_first);
    if (kept > 0) {
      float* l = io[0] + at;
      float* r = io[1] + at;
      if (active_ == CLASSIC) {
        classic_block_run(l, r, kept, b, wet[0], wet[1], mixes, ducks);
      } else {
        network_run(l, r, kept, b, wet[0], wet[1], mixes, ducks);
      }
      finish_run(l, r, wet[0], wet[1], fades, mixes, ducks, kept);
      at += kept;
    }
    // The fade reached zero inside this run. Only the kept frames have been counted in at, so the
    // next turn of the loop resumes at the silent frame.
    if (kept < frames) {
      switch_algorithm(b);
      hold_first = true;
    }
  }
  for (Biquad* s : {&low_cut_[0], &low_cut_[1], &high_cut_[0], &high_cut_[1]}) flush_state(*s);
  for (BiquadRun& s : low_cut_runs_) s.flush();
  traces_.set_meter(METER_DUCK_DB, ducking_.db);
  traces_.set_meter(METER_ALGO, static_cast<float>(active_));
  // The modulation's angle and the classic decay time are figures for the display only.
  if (traces_.meter_due(left.size())) {
    // atan2 answers from minus pi to pi; dividing by a full turn and adding a half brings that to
    // 0 to 1, with angle zero at 0.5.
    traces_.set_meter(
        METER_MOD_PHASE,
        std::atan2(network_.phasor_sin[0], network_.phasor_cos[0]) / (2.0f * float(M_PI)) + 0.5f);
    // Classic has no use for the decay setting, so its figure is derived from size and damping
    // instead.
    traces_.set_meter(METER_DECAY_S,
                      active_ == CLASSIC ? classic_rt60(size_.target, damping_, rate, 500.0f) : decay_s_);
  }
}

}  // namespace plenvor::dsp::space
