/*
 * Plays one voice per pad, started by MIDI notes and summed into a stereo output. process clears
 * the buffers and gives play_block two callbacks: render for stretches of frames and apply for
 * messages. render adds each sounding pad through render_pad, then saturates the sum. apply_values
 * turns parameters into cached recipes and gains, which render_pad reads afresh on each call, so a
 * change also reaches voices already sounding.
 */
#include "dsp/drums/drums.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/drums/drums_params.h"
#include "dsp/run_math.h"

namespace plenvor::dsp::drums {
namespace {

// Pads render in runs of this many frames: the recursions of every source take one pass, the
// sines one more, then the sum, declick and panning.
constexpr size_t RUN = 64;
// About -80 dB: a voice ends once its choke or its loudest source falls below this.
constexpr float SILENT = 0.0001f;
// Starting just below 1 is what marks a voice as choked, since render_pad lowers choke only when
// it is under 1. From there it takes about 1840 samples to pass SILENT, 38 ms at 48 kHz.
constexpr float CHOKE_START = 0.999f, CHOKE_FALL = 0.995f;
constexpr float METAL_RATIOS[6] = {2.0f, 3.0f, 4.16f, 5.43f, 6.79f, 8.21f};

// A level in dB as a gain; -60 dB and below is silence.
float level_of(float db) { return db <= -60.0f ? 0.0f : std::pow(10.0f, db / 20.0f); }

// A state-variable filter's coefficients for a cutoff f and damping k.
struct Svf {
  float a1 = 0, a2 = 0, a3 = 0, k = 0;
  Svf(float f, float sr, float damping) : k(damping) {
    // The tangent grows without bound at half the sample rate, so f must stay below that;
    // render_pad clamps it to 0.45 sr.
    const float g = std::tan(std::numbers::pi_v<float> * f / sr);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  // One sample: band (b) and low (l) outputs.
  void tick(float x, float& s1, float& s2, float& b, float& l) const {
    const float t = x - s2;
    b = a1 * s1 + a2 * t;
    l = s2 + a2 * s1 + a3 * t;
    // Trapezoidal update: each output is the mean of the old and new state, so the new state is
    // twice the output less the old one.
    s1 = 2.0f * b - s1;
    s2 = 2.0f * l - s2;
  }
};

// What a pad's voice needs for one segment, worked out from its recipe and the kit settings.
struct Segment {
  // Per-sample multipliers for the tone, noise and metal envelopes and for the pitch sweep.
  float kt, kn, km, kp;
  Svf noise, metal;
  float pan_left, pan_right;
  float low, depth;  // the sweep's end and its distance from the start, in Hz
  float gain;
};

}  // namespace

// Goes through apply_values so that recipes and gains are filled before the first note;
// recipes_kit_ starts at SIZE_MAX, which matches no kit and forces the recipes to be built.
Drums::Drums() { set_params({}); }

void Drums::prepare(float sample_rate, uint32_t /*max_block*/) {
  // No coefficients need rebuilding here, because render_pad derives them from the rate on every
  // call.
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
}

void Drums::set_params(const ParamMap& params) {
  values_.read(params);
  apply_values();
}

bool Drums::set_param_real(uint32_t index, double value) {
  if (!values_.set(index, value)) return false;
  apply_values();
  return true;
}

void Drums::apply_values() {
  const LastValues<DRUMS_PARAM_COUNT>& v = values_;
  const auto kit = static_cast<size_t>(v.choice(DRUMS_KIT, 0, KITS - 1));
  // The recipes follow the kit alone.
  if (kit != recipes_kit_) {
    recipes_kit_ = kit;
    for (size_t pad = 0; pad < PADS; ++pad) recipes_[pad] = recipe(pad, kit);
  }
  for (size_t pad = 0; pad < PADS; ++pad) pad_level_[pad] = level_of(v[DRUMS_KICK + PAD_TABLE[pad].group]);
  // Semitones to a frequency ratio: +12 gives 2, -12 gives 0.5.
  tune_ = std::exp2(v[DRUMS_TUNE] / 12.0f);
  decay_ = v[DRUMS_DECAY];
  tone_ = v[DRUMS_TONE];
  drive_ = v[DRUMS_DRIVE];
  out_gain_ = level_of(v[DRUMS_GAIN]);
}

// Also drops pending declick ramps and restores the noise seed.
void Drums::reset() { voices_.fill(DrumVoice{}); }

void Drums::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = std::min(left.size(), right.size());
  std::fill_n(left.begin(), n, 0.0f);
  std::fill_n(right.begin(), n, 0.0f);
  play_block(
      ctx.midi, n,
      [&](size_t from, size_t to) { render(left.data() + from, right.data() + from, to - from); },
      [&](const ChannelMessage& m) { apply(m); });
  float mid[RUN];
  for (size_t at = 0; at < n; at += RUN) {
    const size_t m = std::min(RUN, n - at);
    for (size_t i = 0; i < m; ++i) mid[i] = (left[at + i] + right[at + i]) * 0.5f;
    traces_.push_audio_block(0, {mid, m});
  }
  for (size_t pad = 0; pad < PADS; ++pad) traces_.set_meter(pad, meter_of(pad));
}

// Estimates the level from the envelopes instead of measuring samples; the pad, drive and output
// gains are not included.
float Drums::meter_of(size_t pad) const {
  const DrumVoice& v = voices_[pad];
  if (!v.active) return 0.0f;
  const Recipe& r = recipes_[pad];
  const float loudest = std::max({r.tone * v.tone_env, r.noise * v.noise_env, r.metal * v.metal_env});
  return std::min(v.choke * v.velocity * loudest, 1.0f);
}

void Drums::apply(const ChannelMessage& m) {
  if (m.ends_all()) {
    for (DrumVoice& v : voices_)
      if (v.active) v.choke = std::min(v.choke, CHOKE_START);
    return;
  }
  if (m.kind != Message::NOTE_ON) return;  // pads are one-shots: note offs do nothing
  const auto pad = pad_for_note(m.number);
  if (!pad) return;
  DrumVoice& v = voices_[*pad];
  // Restarting cuts the old sound off mid-wave, so its last sample becomes the start of a ramp to
  // zero. A voice that has already ended keeps whatever remains of an earlier ramp.
  if (v.active) {
    v.declick_from = v.last_out;
    v.declick_left = DECLICK;
  }
  // These three fields outlive the restart: the ramp must play on under the new hit, and the
  // running noise state gives repeated hits different noise.
  const uint32_t seed = v.noise_state;
  const float from = v.declick_from;
  const uint32_t left = v.declick_left;
  v = DrumVoice{};
  v.noise_state = seed;
  v.declick_from = from;
  v.declick_left = left;
  // Velocity 127 gives 1 and 64 gives about 0.33.
  v.velocity = std::pow(static_cast<float>(m.value) / 127.0f, 1.6f);
  v.tone_env = v.noise_env = v.metal_env = 1.0f;
  v.active = true;
  if (*pad == CLOSED_HAT && voices_[OPEN_HAT].active) voices_[OPEN_HAT].choke = CHOKE_START;
}

void Drums::render(float* left, float* right, size_t count) {
  bool any = false;
  for (size_t pad = 0; pad < PADS; ++pad) {
    const DrumVoice& v = voices_[pad];
    // A voice that has ended still renders while its declick ramp has samples left.
    if (!v.active && v.declick_left == 0) continue;
    any = true;
    render_pad(pad, left, right, count);
  }
  if (!any) return;
  // Output stage: a tanh saturator normalised so that full drive keeps the level of a hit.
  const float d = 1.0f + 5.0f * drive_;
  // Dividing by tanh(0.8 d) makes an input of 1 leave at 0.8 * out_gain_ for any drive: the
  // divisor is about 0.66 at drive 0 (d = 1) and almost 1 at drive 1 (d = 6).
  const float scale = 0.8f * out_gain_ / std::max(std::tanh(0.8f * d), 0.2f);
  for (float* channel : {left, right}) {
    for (size_t i = 0; i < count; ++i) channel[i] *= 0.8f * d;
    tanh_run({channel, count});
    for (size_t i = 0; i < count; ++i) channel[i] *= scale;
  }
}

void Drums::render_pad(size_t pad, float* left, float* right, size_t count) {
  DrumVoice& v = voices_[pad];
  const Recipe& r = recipes_[pad];
  const float sr = sample_rate_;
  // Length of one noise burst, 528 samples at 48 kHz; at least 1 because it is used as a divisor
  // below.
  const uint32_t burst = std::max(static_cast<uint32_t>(0.011f * sr), 1u);
  const uint32_t click_len = static_cast<uint32_t>(0.0012f * sr);
  // The silence test waits this long (1641 samples at 48 kHz) because the bursts and the click do
  // not show in the envelopes.
  const uint32_t settle = 3 * burst + click_len;

  // Multiplier that takes an envelope to 1/e in the given time. The 2 ms floor also avoids a
  // division by zero for sources whose recipe leaves the decay at 0.
  auto coef = [&](float seconds) { return std::exp(-1.0f / (sr * std::max(seconds, 0.002f))); };
  const float brightness = std::exp2(tone_);
  const float top = 0.45f * sr;
  // Values follow Segment's member order. Panning is equal-power, scaled so that the centre gives
  // 1 on both sides; pan 0.3 gives about 0.84 left and 1.14 right.
  const Segment s{
      coef(r.tone_decay * decay_),
      coef(r.noise_decay * decay_),
      coef(r.metal_decay * decay_),
      coef(r.sweep_s),
      Svf(std::clamp(r.filter_hz * brightness, 40.0f, top), sr, 1.0f / std::max(r.filter_q, 0.3f)),
      Svf(std::clamp(6800.0f * brightness, 1000.0f, top), sr, 1.2f),
      std::sqrt(2.0f) * std::sqrt((1.0f - r.pan) / 2.0f),
      std::sqrt(2.0f) * std::sqrt((1.0f + r.pan) / 2.0f),
      r.sweep_to * tune_,
      (r.sweep_from - r.sweep_to) * tune_,
      r.gain * pad_level_[pad],
  };
  // Rebuilt from the age of the hit, so the sweep continues across calls without a field of its
  // own in the voice.
  float sweep = std::pow(s.kp, static_cast<float>(v.since_hit));
  float metal_inc[6];
  // Cycles per sample: metal_hz 40 at tune 1 gives oscillators from 400 Hz up to about 1642 Hz.
  for (size_t k = 0; k < 6; ++k) metal_inc[k] = 5.0f * r.metal_hz * tune_ / sr * METAL_RATIOS[k];

  float tone_phase[RUN], tone_amp[RUN], noise[RUN], metal[RUN], click_arg[RUN], click_amp[RUN], gain[RUN];
  for (size_t at = 0; at < count; at += RUN) {
    const size_t m = std::min(RUN, count - at);
    // The recursions, frame by frame, while the voice is active.
    size_t alive = 0;
    bool ended = false;
    while (v.active && alive < m) {
      // Counted before the end test, so the frame in which the voice ends is still output.
      const size_t i = alive++;
      const uint32_t c = v.since_hit;
      tone_phase[i] = 0.0f;
      tone_amp[i] = 0.0f;
      if (r.tone > 0.0f) {
        v.tone_phase += (s.low + s.depth * sweep) / sr;
        if (v.tone_phase >= 1.0f) v.tone_phase -= 1.0f;
        tone_phase[i] = v.tone_phase;
        tone_amp[i] = r.tone * v.tone_env;
        v.tone_env *= s.kt;
        sweep *= s.kp;
      }
      noise[i] = 0.0f;
      if (r.noise > 0.0f) {
        // Xorshift generator: a nonzero state never becomes 0, where it would stick.
        uint32_t st = v.noise_state;
        st ^= st << 13;
        st ^= st >> 17;
        st ^= st << 5;
        v.noise_state = st;
        const float w = 2.0f * static_cast<float>(st) / 4294967296.0f - 1.0f;
        float b, l;
        s.noise.tick(w, v.noise_s1, v.noise_s2, b, l);
        const float out = r.filter_mode == LOW_PASS    ? l
                          : r.filter_mode == BAND_PASS ? 1.6f * b
                                                       : w - s.noise.k * b - l;
        float env;
        // Three ramps from 1 towards 0, one after another. noise_env is not decayed meanwhile, so
        // the tail after them starts from full level.
        if (r.bursts && c < 3 * burst) {
          env = 1.0f - static_cast<float>(c % burst) / static_cast<float>(burst);
        } else {
          env = v.noise_env;
          v.noise_env *= s.kn;
        }
        noise[i] = r.noise * out * env;
      }
      metal[i] = 0.0f;
      if (r.metal > 0.0f) {
        float x = 0.0f;
        for (size_t k = 0; k < 6; ++k) {
          float& p = v.metal_phase[k];
          p += metal_inc[k];
          if (p >= 1.0f) p -= 1.0f;
          // Six square waves, averaged below to stay within -1 to 1.
          x += p < 0.5f ? 1.0f : -1.0f;
        }
        x /= 6.0f;
        float b, l;
        s.metal.tick(x, v.metal_s1, v.metal_s2, b, l);
        metal[i] = r.metal * v.metal_env * (x - 1.2f * b - l) * 1.6f;
        v.metal_env *= s.km;
      }
      // sin(pi c / L) as a sine of c / 2L cycles.
      const bool clicking = r.click > 0.0f && c < click_len;
      click_amp[i] = clicking ? r.click : 0.0f;
      click_arg[i] = clicking ? static_cast<float>(c) / static_cast<float>(2 * click_len) : 0.0f;
      gain[i] = s.gain * v.velocity * v.choke;
      if (v.choke < 1.0f) v.choke *= CHOKE_FALL;
      ++v.since_hit;
      // Weighting by the recipe's levels matters: a source at level 0 is skipped above and its
      // envelope stays at 1, which would otherwise keep the voice alive forever.
      const float loudest = std::max({r.tone * v.tone_env, r.noise * v.noise_env, r.metal * v.metal_env});
      if (v.choke < SILENT || (loudest < SILENT && v.since_hit > settle)) {
        v.active = false;
        ended = true;
      }
    }
    // Only the first `alive` entries have been written, so the passes stop there.
    sin_turns({tone_phase, alive});
    sin_turns({click_arg, alive});
    for (size_t i = 0; i < alive; ++i)
      tone_amp[i] =
          (tone_amp[i] * tone_phase[i] + noise[i] + metal[i] + click_amp[i] * click_arg[i]) * gain[i];
    if (alive > 0) v.last_out = ended ? 0.0f : tone_amp[alive - 1];
    // Declick ramp, panning and the sum.
    for (size_t i = 0; i < m; ++i) {
      if (i >= alive && v.declick_left == 0) break;
      // Past the voice's end only the ramp is left to add.
      float out = i < alive ? tone_amp[i] : 0.0f;
      if (v.declick_left > 0) {
        // Falls from 96/96 of the old sample to 1/96 in the last step.
        out += v.declick_from * static_cast<float>(v.declick_left) / static_cast<float>(DECLICK);
        --v.declick_left;
      }
      left[at + i] += s.pan_left * out;
      right[at + i] += s.pan_right * out;
    }
    if (!v.active && v.declick_left == 0) break;
  }
}

}  // namespace plenvor::dsp::drums
