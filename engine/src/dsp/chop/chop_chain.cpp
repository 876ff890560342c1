// The slicer's block: hand-over of a loaded source, the voices between the block's events, and
// the chain after them.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/beat_grid.h"
#include "dsp/chop/chop.h"
#include "held/held_samples.h"

namespace plenvor::dsp::chop {
namespace {

// Beats per wobble cycle, indexed by the stepped rate setting: at 120 bpm an entry of 0.5 gives
// four cycles a second.
constexpr double WOBBLE_PERIODS[] = {4.0, 2.0, 1.0, 0.5, 0.25, 2.0 / 3.0};
// An effect whose amount is not above this is skipped altogether.
constexpr float EFFECT_FLOOR = 0.001f;

// Above 0.8 the output bends smoothly toward 1.0.
inline float soft_clip(float y) {
  const float a = std::fabs(y);
  if (a <= 0.8f) return y;
  // The curve leaves 0.8 with a slope of 1, so there is no kink where it takes over: 1.0 comes out
  // at about 0.95 and 1.2 at about 0.99.
  return std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), y);
}

}  // namespace

void Chop::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  if (!source_) {
    // take() hands over a raw pointer that is now ours, so it goes straight into a unique_ptr.
    // Doing this before any rendering means a recording starts to be used at a block's edge.
    if (Holder* offered = pending_->take()) adopt(std::unique_ptr<Holder>(offered));
  }
  tap_->set_meter(SLOT_HAS_SOURCE, source_ ? 1.0f : 0.0f);
  tap_->set_meter(SLOT_SELECTED, static_cast<float>(selected_));
  bpm_ = ctx.bpm;
  const size_t n = std::min(left.size(), right.size());
  activity_.fill(0.0f);
  size_t next_event = 0;
  // The work buffers hold CHUNK frames, so a longer block is cut up: 10000 frames run as 4096,
  // 4096 and 1808.
  for (size_t at = 0; at < n; at += CHUNK) {
    const size_t len = std::min(CHUNK, n - at);
    // The chunk's events: those before its end (the last chunk takes the rest).
    size_t last = next_event;
    while (last < ctx.midi.size() && (at + len == n || ctx.midi[last].frame < at + len)) ++last;
    ProcessCtx chunk_ctx = context_from(ctx, at);
    // The events travel separately as a span whose frames still count from the start of the block;
    // run_chunk subtracts the offset.
    chunk_ctx.midi = {};
    run_chunk(left.data() + at, right.data() + at, len, at, chunk_ctx, ctx.midi.subspan(next_event, last - next_event));
    next_event = last;
  }
  held::hold_samples(left.data(), n, held::OUTPUT_LIMIT);
  held::hold_samples(right.data(), n, held::OUTPUT_LIMIT);
  publish_after_block();
}

// Renders the voices up to each event before handling it, so a note starts on its own frame: with
// an offset of 4096, an event at frame 5000 lands at 904. The chain then runs once over the whole
// chunk.
void Chop::run_chunk(float* left, float* right, size_t n, size_t offset, const ProcessCtx& ctx,
                     std::span<const MidiEvent> events) {
  std::fill_n(work_l_.data(), n, 0.0f);
  std::fill_n(work_r_.data(), n, 0.0f);
  size_t done = 0;
  for (const MidiEvent& e : events) {
    // Frames relative to the chunk; events before the rendering position apply at once.
    const size_t at = e.frame > offset ? std::min<size_t>(e.frame - offset, n) : 0;
    if (at > done) {
      render(done, at);
      done = at;
    }
    handle(read_message(e));
  }
  if (n > done) render(done, n);
  if (choice(CHOP_FILTER, 3) != 0) filter(n, ctx);
  drive_and_crush(n);
  effects(n, ctx);
  output(left, right, n);
}

void Chop::filter(size_t n, const ProcessCtx& ctx) {
  const int kind = choice(CHOP_FILTER, 3);
  const double wobble = v_[CHOP_WOBBLE], period = WOBBLE_PERIODS[choice(CHOP_WOBBLE_RATE, 5)];
  const double rate = sample_rate_;
  // While the song plays, the phase follows its position, so the wobble falls the same way
  // wherever playback began: beat 5 with a period of 2 is 2.5 cycles, phase 0.5. When stopped it
  // runs on from the last phase.
  if (ctx.playing) {
    const double cycles = song_beats(ctx, rate, ctx.bpm).start / period;
    wobble_phase_ = std::isfinite(cycles) ? cycles - std::floor(cycles) : 0.0;
  }
  const double step = ctx.bpm / 60.0 / rate / period;
  // The damping of the filter: 2 at no resonance, 0.1 at a resonance of 1. Less damping gives a
  // sharper peak.
  const float k = static_cast<float>(2.0 - 1.9 * v_[CHOP_RESONANCE]);
  const double lo = 30.0, hi = 0.45 * rate;
  const auto coefficient = [&](double lfo) {
    // A full wobble sweeps from 2.5 octaves below the cutoff to 2.5 above, so 1000 Hz moves
    // between about 177 and 5657 Hz. The upper clamp keeps the tangent below away from half the
    // sample rate, where it grows without bound.
    const double fc = std::clamp(v_[CHOP_CUTOFF] * std::exp2(wobble * 5.0 * lfo - wobble * 2.5), lo, hi);
    return static_cast<float>(std::tan(std::numbers::pi * fc / rate));
  };
  // With no wobble the exponent is 0, so this one coefficient at the plain cutoff serves the whole
  // chunk.
  float g = coefficient(0.0);
  float* io[2] = {work_l_.data(), work_r_.data()};
  for (size_t i = 0; i < n; ++i) {
    if (wobble > 0.0) {
      g = coefficient(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * wobble_phase_));
      wobble_phase_ += step;
      wobble_phase_ -= std::floor(wobble_phase_);
    }
    // A state-variable filter with trapezoidal integrators; s1_ and s2_ carry its state from
    // sample to sample and across chunks.
    const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
    for (int c = 0; c < 2; ++c) {
      const float x = io[c][i];
      const float d = x - s2_[c];
      const float b = a1 * s1_[c] + a2 * d;
      const float l = s2_[c] + a2 * s1_[c] + a3 * d;
      s1_[c] = 2.0f * b - s1_[c];
      s2_[c] = 2.0f * l - s2_[c];
      // Kind 1 is low-pass, 2 high-pass and 3 band-pass; scaling the band by k holds its peak at
      // unity whatever the resonance.
      io[c][i] = kind == 1 ? l : kind == 2 ? x - k * b - l : k * b;
    }
  }
}

void Chop::drive_and_crush(size_t n) {
  float* l = work_l_.data();
  float* r = work_r_.data();
  const auto drive = static_cast<float>(v_[CHOP_DRIVE]);
  if (drive > EFFECT_FLOOR) {
    const float pre = 14.0f * drive + 1.0f;
    for (size_t i = 0; i < n; ++i) {
      l[i] = std::tanh(pre * l[i]) * makeup_;
      r[i] = std::tanh(pre * r[i]) * makeup_;
    }
  }
  const auto crush = static_cast<float>(v_[CHOP_CRUSH]);
  if (crush > EFFECT_FLOOR) {
    // Crush sets both how long a sample is held and how coarse its steps are: 0.5 holds 7 samples
    // at 512 steps per unit, 1 holds 25 at 8.
    const float hold = 24.0f * crush * crush + 1.0f, levels = std::exp2(15.0f - 12.0f * crush);
    for (size_t i = 0; i < n; ++i) {
      crush_count_ += 1.0f;
      if (crush_count_ >= hold) {
        // Subtracting instead of zeroing carries the fraction over, so a hold of 2.5 alternates
        // between 2 and 3 samples and keeps the right average.
        crush_count_ -= hold;
        crushed_[0] = std::round(l[i] * levels) / levels;
        crushed_[1] = std::round(r[i] * levels) / levels;
      }
      l[i] = crushed_[0];
      r[i] = crushed_[1];
    }
  }
}

void Chop::effects(size_t n, const ProcessCtx& ctx) {
  ProcessCtx fx_ctx = ctx;
  fx_ctx.midi = {};
  // The inner effects work on the slicer's own sound, so the side-chain given to the whole
  // instrument is not passed on.
  fx_ctx.sidechain.reset();
  const std::span<float> l(work_l_.data(), n), r(work_r_.data(), n);
  if (v_[CHOP_SQUASH] > EFFECT_FLOOR) ott_->process(l, r, fx_ctx);
  if (v_[CHOP_COMP] > EFFECT_FLOOR) comp_->process(l, r, fx_ctx);
  if (v_[CHOP_DELAY] > EFFECT_FLOOR) delay_->process(l, r, fx_ctx);
  if (v_[CHOP_REVERB] > EFFECT_FLOOR) reverb_->process(l, r, fx_ctx);
}

void Chop::output(float* left, float* right, size_t n) {
  float gain = gain_, peak = peak_;
  const float target = target_gain_;
  for (size_t i = 0; i < n; ++i) {
    // Closes 0.2 % of the remaining distance per sample, a time constant of about 500 samples or
    // 10 ms at 48 kHz.
    gain += (target - gain) * 0.002f;
    const float l = soft_clip(gain * work_l_[i]), r = soft_clip(gain * work_r_[i]);
    left[i] = l;
    right[i] = r;
    peak = std::max({peak, std::fabs(l), std::fabs(r)});
  }
  gain_ = gain;
  peak_ = peak;
}

void Chop::publish_after_block() {
  float sounding = 0.0f;
  const Voice* newest = nullptr;
  for (const Voice& v : voices_) {
    if (v.state == FREE) continue;
    sounding += 1.0f;
    if (!newest || v.stamp > newest->stamp) newest = &v;
  }
  tap_->set_meter(SLOT_VOICES, sounding);
  // The meter is only raised here, so a short peak is not overwritten by a quieter block after it;
  // peak_ itself starts again from 0.
  tap_->set_meter(SLOT_PEAK, std::max(tap_->meter(SLOT_PEAK), peak_));
  peak_ = 0.0f;
  // A voice's position counts source frames, so the recording's own rate turns it into seconds.
  // The playhead follows the voice with the highest stamp and is -1 when none sounds.
  const double rate = source_ ? source_->source->pcm.rate : sample_rate_;
  tap_->set_meter(SLOT_PLAYHEAD, newest ? static_cast<float>(newest->pos / rate) : -1.0f);
  for (size_t s = 0; s < ACTIVITY_SLOTS; ++s)
    if (activity_[s] > tap_->meter(SLOT_ACTIVITY + s)) tap_->set_meter(SLOT_ACTIVITY + s, activity_[s]);
}

}  // namespace plenvor::dsp::chop
