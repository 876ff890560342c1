/*
 * Runs one synthesizer voice: its envelopes, LFOs, modulation, glide and output gain. start sets
 * up a note, slide moves it to another pitch, release lets it ring out, and render produces one
 * block at a time until it calls kill. Each render first runs control, which advances the
 * modulation sources, turns routes into per-row offsets and updates the pitch; the audio stages
 * then run and a gain ramp mixes them into the output. Offsets are in control-position units, and
 * read applies them through the row's curve.
 */
#include "dsp/ulvo/voice.h"

#include <algorithm>
#include <cmath>

namespace plenvor::dsp::ulvo::voice {
namespace {

// Floors the stage times, in milliseconds, so that no stage divides by zero. A hold at or below it
// is skipped altogether.
constexpr float MIN_STAGE_MS = 0.01f;

float wrapped(float phase) {
  phase -= std::floor(phase);
  return phase < 0.0f ? phase + 1.0f : phase;
}

// Callers add offsets to this row: 1 is the rate, 2 the tempo sync, 3 restart on a retriggered
// slide, 4 a per-voice LFO instead of the shared one, and 9 the first of 16 step values.
size_t lfo_row(size_t i) { return LFO1_SHAPE + i * LFO_STRIDE; }

constexpr size_t PITCH = param_index(ULVO_PARAMS, "pitch");
constexpr size_t FINE = param_index(ULVO_PARAMS, "fine");
constexpr size_t BEND_RANGE = param_index(ULVO_PARAMS, "bend_range");
constexpr size_t MPE_BEND_RANGE = param_index(ULVO_PARAMS, "mpe_bend_range");
constexpr size_t VELOCITY_AMP = param_index(ULVO_PARAMS, "velocity_amp");

}  // namespace

// Bends t while keeping 0 at 0 and 1 at 1. At t = 0.5 a curve of 1 gives about 0.95 and a curve of
// -1 about 0.05. Near zero the quotient approaches 0/0, hence the straight line.
float env_shape(float t, float c) {
  if (std::fabs(c) < 0.001f) return t;
  return (1.0f - std::exp(-6.0f * c * t)) / (1.0f - std::exp(-6.0f * c));
}

float Env::advance(const EnvSettings& s, float dt) {
  // Time left over when a stage ends is spent in the next one, so short stages do not stretch to a
  // whole block. With a 2 ms attack, no hold and a 5 ms step, t reaches 2.5 and 3 ms carry into
  // the decay.
  float carry = dt;
  for (;;) {
    switch (stage) {
      case ATTACK: {
        const float T = std::max(s.attack, MIN_STAGE_MS);
        // t is the elapsed fraction of the stage, so modulating the attack time midway changes the
        // speed but makes no jump in level.
        t += carry / T;
        if (t < 1.0f) return level = start + (1.0f - start) * env_shape(t, s.attack_curve);
        carry = (t - 1.0f) * T;
        level = 1.0f;
        stage = s.hold > MIN_STAGE_MS ? HOLD : DECAY;
        t = 0.0f;
        continue;
      }
      case HOLD: {
        const float T = std::max(s.hold, MIN_STAGE_MS);
        t += carry / T;
        level = 1.0f;
        if (t < 1.0f) return level;
        carry = (t - 1.0f) * T;
        stage = DECAY;
        t = 0.0f;
        continue;
      }
      case DECAY: {
        const float T = std::max(s.decay, MIN_STAGE_MS);
        t += carry / T;
        if (t < 1.0f) return level = 1.0f - (1.0f - s.sustain) * env_shape(t, s.decay_curve);
        stage = SUSTAIN;
        return level = s.sustain;
      }
      case SUSTAIN: return level = s.sustain;
      case RELEASE: {
        const float T = std::max(s.release, MIN_STAGE_MS);
        t += carry / T;
        // Scales down from start, not from the sustain level, so a release that begins mid-attack
        // falls from wherever the envelope stood.
        if (t < 1.0f) return level = start * (1.0f - env_shape(t, s.release_curve));
        stage = IDLE;
        return level = 0.0f;
      }
      default: return level = 0.0f;
    }
  }
}

void Lfo::wrap() {
  random = xs(random);
  phase -= std::floor(phase);
  // The old target becomes the new starting value before a fresh one is drawn, which keeps the
  // smooth random shape continuous across cycles.
  previous = next;
  next = u(random);
}

float Lfo::advance(const LfoSettings& s, std::span<const float> values, size_t count, float dt) {
  // dt is in milliseconds and the rate in cycles per second: 2 Hz over 5 ms adds 0.01.
  phase += dt * s.rate / 1000.0f;
  if (phase >= 1.0f) wrap();
  clock += dt;
  const float fade = s.fade > 0.5f ? std::min(clock / s.fade, 1.0f) : 1.0f;
  return output = fade * shape_at(s, values, count, phase);
}

float Lfo::shape_at(const LfoSettings& s, std::span<const float> values, size_t count, float x) const {
  switch (s.shape) {
    case SINE: return std::sin(6.28318530717958647692f * x);
    case TRIANGLE: return x < 0.25f ? 4.0f * x : x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f;
    case SAW_UP: return 2.0f * x - 1.0f;
    case SAW_DOWN: return 1.0f - 2.0f * x;
    case SQUARE: return x < 0.5f ? 1.0f : -1.0f;
    case SAMPLE_HOLD: return previous;
    case SMOOTH_RANDOM: return previous + x * x * (3.0f - 2.0f * x) * (next - previous);
    default: break;
  }
  const size_t n = std::min({static_cast<size_t>(std::max<uint32_t>(s.steps, 2)), std::max<size_t>(count, 1),
                             values.size(), size_t{16}});
  if (n == 0) return 0.0f;
  // Held just under 1 so that the step index stays below n.
  x = std::clamp(x, 0.0f, 0.999999f);
  const float p = x * static_cast<float>(n);
  const size_t i = static_cast<size_t>(p);
  const float a = values[i % n];
  const float b = values[(i + 1) % n];
  if (s.smooth <= 0.001f) return a;
  // Holds the step, then glides to the next during its last part, whose length is s.smooth. With
  // 0.25, a point 0.875 into the step gives f = 0.5. The last step glides back to the first.
  const float f = std::clamp((p - static_cast<float>(i) - (1.0f - s.smooth)) / s.smooth, 0.0f, 1.0f);
  return a + f * (b - a);
}

void Lfo::restart(const LfoSettings& s, uint32_t& owner) {
  // owner is advanced in place, so LFOs restarted one after another draw from different states.
  // Setting the low bit below keeps the seed nonzero.
  owner = xs(owner);
  phase = wrapped(s.phase);
  clock = 0.0f;
  const uint32_t r1 = xs(owner | 1u);
  const uint32_t r2 = xs(r1);
  previous = u(r1);
  next = u(r2);
  random = r2;
  output = 0.0f;
}

float Voice::read(const Context& c, size_t row) const {
  const float o = offsets_[row];
  // Without an offset the ready value is used and the curve is skipped. Otherwise the offset moves
  // the control position: on a 20 to 20000 Hz row at 0.5, an offset of 0.1 gives about 1262 Hz.
  if (o == 0.0f) return c.params->working[row];
  return from_norm(meta()[row], c.params->position[row] + o);
}

EnvSettings Voice::env_p(const Context& c, size_t i) const {
  const size_t r = ENV1_ATTACK_MS + i * ENV_STRIDE;
  const auto& raw = c.params->raw;
  // The first five rows are modulation destinations and go through read; the three curves are not,
  // so they are taken raw.
  return {read(c, r), read(c, r + 1), read(c, r + 2), read(c, r + 3), read(c, r + 4),
          raw[r + 5], raw[r + 6], raw[r + 7]};
}

void Voice::restart_lfo(const Context& c, size_t i, uint32_t& x) { lfo_[i].restart((*c.lfo)[i], x); }

void Voice::start(const Context& c, uint8_t note, uint8_t channel, uint64_t serial, uint32_t seed, float velocity,
                  float origin) {
  state_ = HELD;
  note_ = note;
  channel_ = channel;
  velocity_ = velocity;
  serial_ = serial;
  target_ = note;
  pitch_ = origin;
  const float glide = c.params->working[GLIDE_MS];
  // Semitones per millisecond, so a glide lasts the same time over any interval: 60 to 72 in 100
  // ms gives 0.12.
  glide_rate_ = glide > 0.5f ? std::fabs(static_cast<float>(note) - origin) / glide : 0.0f;
  // A single random state is threaded through the LFOs, oscillator phases and noise seeds, so
  // changing the order of draws changes how a given seed sounds.
  uint32_t x = xs(seed | 1u);
  random_value_ = u(x);
  for (Env& e : env_) {
    e.enter(ATTACK, 0.0f);
    e.level = 0.0f;
  }
  for (size_t i = 0; i < 4; ++i) restart_lfo(c, i, x);
  x = xs(x);
  for (size_t k = 0; k < 3; ++k) {
    const size_t base = OSC1_ON + k * OSC_STRIDE;
    const float phase = c.params->raw[base + OSC_PHASE], rand = c.params->raw[base + OSC_PHASE_RAND];
    osc::State& o = osc_[k];
    for (uint32_t& ph : o.phase) {
      x = xs(x);
      ph = osc::start_phase(phase, rand, static_cast<float>(x >> 8) / 16777216.0f);
    }
    o.mod_phase = 0;
    o.fresh = true;
  }
  sub_phase_ = 0;
  x = xs(x);
  random_ = x;
  noise_random_[0] = x | 1u;
  const uint32_t mixed = x * 0x9e3779b9u;
  // Clearing the low bit and then flipping it with an odd constant leaves this seed odd, so like
  // the first it is never zero.
  noise_random_[1] = (((mixed >> 19) | (mixed << 13)) & ~1u) ^ 0x5bd1e995u;
  noise_phase_ = 0.0f;
  filter1_.reset();
  filter2_.reset();
  for (auto& p : pink_) p.fill(0.0f);
  brown_.fill(0.0f);
  hold_.fill(0.0f);
  colour_.fill(0.0f);
  for (size_t k = 0; k < touched_count_; ++k) offsets_[touched_[k]] = 0.0f;
  touched_count_ = 0;
  sources_.fill(0.0f);
  gain_ = 0.0f;
  fade_ = 1.0f;
  fresh_ = true;
}

void Voice::prepare(float sample_rate) {
  filter1_.prepare(sample_rate);
  filter2_.prepare(sample_rate);
}

void Voice::slide(const Context& c, uint8_t note, bool retrigger, uint64_t serial, float velocity) {
  note_ = note;
  serial_ = serial;
  target_ = note;
  const float glide = c.params->working[GLIDE_MS];
  if (glide > 0.5f)
    glide_rate_ = std::fabs(static_cast<float>(note) - pitch_) / glide;
  else
    pitch_ = note;
  // A held voice without retrigger changes pitch only, keeping its velocity and envelopes. A voice
  // that is no longer held restarts even without retrigger.
  if (state_ == HELD && !retrigger) return;
  velocity_ = velocity;
  state_ = HELD;
  fade_ = 1.0f;
  // Attacks restart from the present level instead of 0, which avoids a jump in loudness.
  for (Env& e : env_) e.enter(ATTACK, e.level);
  for (size_t i = 0; i < 4; ++i)
    if (c.params->raw[lfo_row(i) + 3] > 0.5f) restart_lfo(c, i, random_);
}

void Voice::release() {
  if (state_ != HELD) return;
  state_ = RELEASED;
  for (Env& e : env_)
    if (e.stage != IDLE && e.stage != RELEASE) e.enter(RELEASE, e.level);
}

void Voice::kill() {
  state_ = FREE;
  for (Env& e : env_) e = Env{};
  gain_ = 0.0f;
}

void Voice::control(const Context& c, float block_ms) {
  const Params& p = *c.params;

  // Envelopes and LFOs run before the offsets are rebuilt, so modulation of their own times and
  // rates takes effect one block late. Envelope 0 runs even when unrouted because it shapes the
  // output gain.
  for (size_t i = 0; i < 4; ++i)
    if (i == 0 || (*c.env_used)[i]) sources_[SRC_ENV1 + i] = env_[i].advance(env_p(c, i), block_ms);

  for (size_t i = 0; i < 4; ++i) {
    if (!(*c.lfo_used)[i]) continue;
    const size_t r = lfo_row(i);
    if (p.raw[r + 4] <= 0.5f) {
      sources_[SRC_LFO1 + i] = (*c.global_lfo)[i];
      continue;
    }
    LfoSettings s = (*c.lfo)[i];
    // The rate is recomputed from its offset only with sync at 0; a tempo-synced LFO keeps the
    // rate already in its settings.
    if (offsets_[r + 1] != 0.0f && static_cast<uint32_t>(p.raw[r + 2]) == 0)
      s.rate = from_norm(meta()[r + 1], p.position[r + 1] + offsets_[r + 1]);
    sources_[SRC_LFO1 + i] = lfo_[i].advance(s, std::span(p.raw).subspan(r + 9, 16), 16, block_ms);
  }

  sources_[SRC_VELOCITY] = velocity_;
  sources_[SRC_KEYTRACK] = std::clamp((pitch_ - 60.0f) / 60.0f, -1.0f, 1.0f);
  sources_[SRC_AFTERTOUCH] = c.aftertouch;
  sources_[SRC_MODWHEEL] = c.mod_wheel;
  sources_[SRC_PITCHBEND] = c.pitch_bend;
  sources_[SRC_RANDOM] = random_value_;
  for (size_t i = 0; i < 4; ++i) sources_[SRC_MACRO1 + i] = (*c.macros)[i];
  sources_[SRC_CHAOS] = c.chaos;
  sources_[SRC_FOLLOWER] = c.follower;
  sources_[SRC_NOTE_PRESSURE] = channel_ == 0 ? c.aftertouch : (*c.pressure)[channel_];
  sources_[SRC_NOTE_SLIDE] = (*c.slide)[channel_];

  // Clears only the rows touched last block, then lets several routes to one destination add up.
  for (size_t k = 0; k < touched_count_; ++k) offsets_[touched_[k]] = 0.0f;
  touched_count_ = 0;
  for (const Row& r : c.voice_rows->list()) {
    float& o = offsets_[r.dest];
    if (o == 0.0f && touched_count_ < touched_.size()) touched_[touched_count_++] = r.dest;
    o += row_value(r, sources_);
  }

  if (pitch_ != target_) {
    // Snaps to the target once the remaining distance fits in one step, so the glide cannot
    // overshoot.
    const float step = block_ms * glide_rate_;
    if (glide_rate_ > 0.0f && std::fabs(target_ - pitch_) > step)
      pitch_ += target_ > pitch_ ? step : -step;
    else
      pitch_ = target_;
  }

  // In semitones, with fine in cents: pitch 60, fine 50 and half a bend over a range of 2 give
  // 61.5.
  base_ = pitch_ + read(c, PITCH) + read(c, FINE) / 100.0f + c.pitch_bend * p.raw[BEND_RANGE];
  if (channel_ != 0) base_ += (*c.bend)[channel_] * p.raw[MPE_BEND_RANGE];
}

void Voice::render(const Context& c, float* left, float* right, size_t n) {
  n = std::min<size_t>(n, osc::MAX_FRAMES);
  if (n == 0 || state_ == FREE) return;
  const float block_ms = 1000.0f * static_cast<float>(n) / c.sample_rate;
  const Params& p = *c.params;
  control(c, block_ms);

  osc::Buses buses;
  for (size_t b = 0; b < 3; ++b) {
    std::fill_n(buses.l[b], n, 0.0f);
    std::fill_n(buses.r[b], n, 0.0f);
  }
  oscillators(c, buses, n);
  noise(c, buses, n);
  float mix_l[osc::MAX_FRAMES], mix_r[osc::MAX_FRAMES];
  filters(c, buses, mix_l, mix_r, n);

  const float va = p.raw[VELOCITY_AMP];
  // With full sensitivity a velocity of 0.5 gives a gain of 0.25; with none the gain stays 1.
  const float velocity_gain = (1.0f - va) + va * velocity_ * velocity_;
  // Loses 0.25 per millisecond, so a full fade takes 4 ms.
  if (state_ == FADING) fade_ = std::max(fade_ - 0.25f * block_ms, 0.0f);
  // Each block ramps from the previous block's gain to the new one, and a new voice starts from 0,
  // which avoids clicks at block edges.
  const float previous = fresh_ ? 0.0f : gain_;
  gain_ = velocity_gain * env_[0].level * fade_ * 0.4f;
  const float step = (gain_ - previous) / static_cast<float>(n);
  for (size_t i = 0; i < n; ++i) {
    const float g = previous + static_cast<float>(i + 1) * step;
    left[i] += g * mix_l[i];
    right[i] += g * mix_r[i];
  }
  fresh_ = false;

  const size_t sustain = ENV1_ATTACK_MS + 3;
  // Frees a voice whose key is still down once it has decayed to a zero sustain. The offset must
  // be zero too, because modulation could raise the sustain again.
  const bool silent_sustain = gain_ == 0.0f && env_[0].stage == SUSTAIN && p.working[sustain] == 0.0f &&
                              offsets_[sustain] == 0.0f;
  // Comes after mixing, so the final ramp down to zero has already been written.
  if (env_[0].stage == IDLE || silent_sustain || (state_ == FADING && fade_ == 0.0f)) kill();
}

}  // namespace plenvor::dsp::ulvo::voice
