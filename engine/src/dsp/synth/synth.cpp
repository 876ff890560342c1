/*
 * Renders a block by zeroing the outputs, then giving play_block two callbacks: render for
 * stretches of frames and apply for MIDI messages. Messages only start voices or change their
 * stage; render then sums the voices that are not idle into a mono run and adds it to both sides.
 * Phase, level, stage and filter state live in each voice, so a note continues across runs and
 * blocks. apply_values derives the per-sample steps and coefficients that all voices share.
 */
#include "dsp/synth/synth.h"

#include <algorithm>
#include <cmath>

#include "dsp/blep.h"
#include "dsp/run_math.h"
#include "dsp/synth/synth_params.h"

namespace plenvor::dsp::synth {
namespace {

// Voices render in runs of this many frames: envelope, oscillator, filter and gain each take a
// pass over the run.
constexpr size_t RUN = 64;

}  // namespace

Synth::Synth() { set_params({}); }

void Synth::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
}

void Synth::apply_values() {
  const auto& v = values_;
  const double sr = sample_rate_;
  wave_ = static_cast<uint8_t>(v.choice(SYNTH_WAVE, 0, 255));
  // Full scale divided by the attack in samples: 5 ms at 48 kHz is 240 samples, so 1/240 each. The
  // floor of one sample caps the step at 1.
  attack_step_ = static_cast<float>(1.0 / std::max(v[SYNTH_ATTACK] * 0.001 * sr, 1.0));
  // The time constant is a quarter of the decay time: after the full decay, e^-4, about 2%, of the
  // distance to sustain remains.
  decay_mult_ = static_cast<float>(std::exp(-1.0 / (sr * std::max(v[SYNTH_DECAY] * 0.25, 0.01) * 0.001)));
  sustain_ = v[SYNTH_SUSTAIN];
  // e^-6.9 is about 0.001, so the level drops by 60 dB over the release time.
  release_mult_ = static_cast<float>(std::exp(-1.0 / (sr * std::max(v[SYNTH_RELEASE] / 6.9, 0.01) * 0.001)));
  cutoff_ = v[SYNTH_CUTOFF];
  resonance_ = v[SYNTH_RESONANCE];
  gain_ = std::pow(10.0f, v[SYNTH_GAIN] / 20.0f);
  Biquad design;
  design.set(FilterKind::LowPass, sample_rate_, cutoff_, resonance_, 0.0f);
  // Only coefficients are copied; each voice keeps its filter state, so a sounding note carries on
  // through a parameter change.
  for (Voice& voice : voices_) {
    voice.filter.b0 = design.b0;
    voice.filter.b1 = design.b1;
    voice.filter.b2 = design.b2;
    voice.filter.a1 = design.a1;
    voice.filter.a2 = design.a2;
  }
}

void Synth::reset() {
  for (Voice& voice : voices_) {
    voice.stage = IDLE;
    voice.level = 0.0f;
  }
}

void Synth::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = std::min(left.size(), right.size());
  std::fill_n(left.begin(), n, 0.0f);
  std::fill_n(right.begin(), n, 0.0f);
  play_block(
      ctx.midi, n,
      [&](size_t from, size_t to) { render(left.data() + from, right.data() + from, to - from); },
      [&](const ChannelMessage& m) { apply(m); });
  traces_.push_audio_block(0, left.first(n));
  float sounding = 0.0f, loudest = 0.0f;
  for (const Voice& voice : voices_)
    if (voice.stage != IDLE) {
      sounding += 1.0f;
      loudest = std::max(loudest, voice.level);
    }
  traces_.set_meter(METER_VOICES, sounding);
  traces_.set_meter(METER_LEVEL, loudest);
}

void Synth::apply(const ChannelMessage& m) {
  switch (m.kind) {
    case Message::NOTE_ON: start(m); break;
    case Message::NOTE_OFF:
      // Releases every held voice on this note, since repeated notes may occupy several; voices
      // already releasing are left alone.
      for (Voice& voice : voices_)
        if (voice.note == m.number && voice.stage >= ATTACK && voice.stage <= SUSTAIN) voice.stage = RELEASE;
      break;
    case Message::ALL_SOUND_OFF:
    case Message::ALL_NOTES_OFF:
      for (Voice& voice : voices_)
        if (voice.stage != IDLE) voice.stage = RELEASE;
      break;
    default: break;
  }
}

void Synth::start(const ChannelMessage& m) {
  ++notes_;
  // The first idle voice, else the earliest started (the lower index on a tie), restarted
  // without a fade.
  Voice* chosen = nullptr;
  for (Voice& voice : voices_)
    if (voice.stage == IDLE) {
      chosen = &voice;
      break;
    }
  if (!chosen) {
    chosen = &voices_[0];
    for (Voice& voice : voices_)
      if (voice.serial < chosen->serial) chosen = &voice;
  }
  Voice& v = *chosen;
  v.note = m.number;
  v.velocity = static_cast<float>(m.value) / 127.0f;
  // Note 69 is 440 Hz and 12 notes double it; at 48 kHz note 69 advances about 0.00917 of a cycle
  // per sample.
  v.increment = static_cast<float>(440.0 * std::exp2((m.number - 69) / 12.0) / sample_rate_);
  v.phase = 0.0f;
  v.level = 0.0f;
  v.stage = ATTACK;
  v.serial = notes_;
  v.filter.set(FilterKind::LowPass, sample_rate_, cutoff_, resonance_, 0.0f);
  v.filter.reset();
}

void Synth::render(float* left, float* right, size_t count) {
  float mix[RUN];
  for (size_t at = 0; at < count; at += RUN) {
    const size_t m = std::min(RUN, count - at);
    bool any = false;
    for (Voice& voice : voices_) {
      if (voice.stage == IDLE) continue;
      // Cleared only once a sounding voice turns up, so a silent run costs no mixing.
      if (!any) std::fill_n(mix, m, 0.0f);
      any = true;
      render_voice(voice, mix, m);
    }
    if (!any) continue;
    for (size_t i = 0; i < m; ++i) {
      left[at + i] += mix[i];
      right[at + i] += mix[i];
    }
  }
}

void Synth::render_voice(Voice& v, float* mix, size_t count) {
  // Envelope: the level after each sample's step; the run ends where the release falls silent.
  float env[RUN];
  float level = v.level;
  uint8_t stage = v.stage;
  size_t n = 0;
  for (; n < count; ++n) {
    if (stage == ATTACK) {
      level += attack_step_;
      if (level >= 1.0f) {
        level = 1.0f;
        stage = DECAY;
      }
    } else if (stage == DECAY) {
      // Closes in on sustain without reaching it, so the stage changes within 0.001; SUSTAIN has
      // no branch below and holds that level.
      level = sustain_ + decay_mult_ * (level - sustain_);
      if (std::fabs(level - sustain_) < 0.001f) stage = SUSTAIN;
    } else if (stage == RELEASE) {
      level *= release_mult_;
      // Below -80 dB the voice goes idle, and n stops at the samples already written, which bounds
      // every later pass.
      if (level < 1e-4f) {
        stage = IDLE;
        break;
      }
    }
    env[n] = level;
  }
  v.level = level;
  v.stage = stage;

  // Oscillator.
  float osc[RUN];
  float p = v.phase;
  const float dt = v.increment;
  switch (wave_) {
    case SAW:
      for (size_t i = 0; i < n; ++i) {
        osc[i] = blep_saw(p, dt);
        p = advance_phase(p, dt);
      }
      break;
    case SQUARE:
      for (size_t i = 0; i < n; ++i) {
        // Phase measured from the falling edge, half a cycle on: 0.7 gives 1.2, wrapped to 0.2.
        // Its correction is subtracted because that edge goes down.
        float half = p + 0.5f;
        if (half >= 1.0f) half -= 1.0f;
        osc[i] = (p < 0.5f ? 1.0f : -1.0f) + poly_blep(p, dt) - poly_blep(half, dt);
        p = advance_phase(p, dt);
      }
      break;
    case SINE:
      for (size_t i = 0; i < n; ++i) {
        // Phases are stored first, so the sine is evaluated in one pass over the run.
        osc[i] = p;
        p = advance_phase(p, dt);
      }
      sin_turns({osc, n});
      break;
    default:
      for (size_t i = 0; i < n; ++i) {
        // Triangle, and any other wave value: phase 0 gives 1, 0.25 gives 0, 0.5 gives -1.
        osc[i] = 4.0f * std::fabs(p - 0.5f) - 1.0f;
        p = advance_phase(p, dt);
      }
      break;
  }
  v.phase = p;

  // Filter, in place.
  Biquad& f = v.filter;
  for (size_t i = 0; i < n; ++i) osc[i] = f.tick(osc[i]);
  // The filter is recursive, so a NaN or infinity in its state would carry into later runs.
  if (!std::isfinite(f.s1) || !std::isfinite(f.s2)) f.reset();

  // Gain.
  const float velocity = v.velocity;
  for (size_t i = 0; i < n; ++i) mix[i] += gain_ * osc[i] * env[i] * velocity;
}

}  // namespace plenvor::dsp::synth
