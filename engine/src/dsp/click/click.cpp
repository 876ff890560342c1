/*
 * Adds metronome clicks to a stereo block at sample-exact places on the beat grid. The block is
 * cut at each tick: the sounding voices are rendered up to it, a new voice is started there, and
 * the search resumes one sample later. Two voices take turns, so a click's tail can ring on under
 * the next. Ticks are searched for afresh in every block; only the voices carry over.
 */
#include "dsp/click/click.h"

#include <algorithm>
#include <cmath>

#include "dsp/click/click_params.h"
#include "dsp/run_math.h"
#include "dsp/beat_grid.h"
#include "tempo/tempo_map.h"

namespace plenvor::dsp::click {
namespace {

// Voices render in runs of this many samples: the arguments, then the sines and curves, then the
// sum, each in its own pass.
constexpr size_t RUN = 64;
// Every click restarts from this seed, so the noise in a tick sounds the same each time.
constexpr uint32_t NOISE_SEED = 625341585;
constexpr float SUBDIVISION_GAIN = 0.39810717f;  // -8 dB

struct SoundSpec {
  float bar_hz, beat_hz, subdivision_hz, seconds;
};
constexpr SoundSpec SOUNDS[4] = {
    {1600, 1000, 1250, 0.03f},  // beep
    {2350, 1800, 1500, 0.06f},  // wood
    {4200, 3200, 2600, 0.02f},  // tick
    {760, 560, 480, 0.25f},     // bell
};

// The second partial's frequency ratio and the decay's time constant of each sound.
constexpr double PARTIAL[4] = {0.0, 1.58, 0.0, 1.504};
// Zero means no exponential decay, as zero above means no second partial. The bell falls to about
// exp(-0.25 / 0.055), or 1%, by its end.
constexpr double DECAY_S[4] = {0.0, 0.009, 0.0025, 0.055};

double frac(double x) { return x - std::floor(x); }

}  // namespace

// Overwrites `out`, with zeros once the voice has ended. Phase and decay are worked out from
// `elapsed`, not accumulated, so splitting a click over several calls does not break its waveform.
void Voice::render(float* out, size_t count, float sample_rate) {
  const double sr = sample_rate;
  const size_t s = std::min<size_t>(sound, BELL);
  float first[RUN], second[RUN], decay[RUN];
  for (size_t at = 0; at < count; at += RUN) {
    const size_t m = std::min(RUN, count - at);
    float* o = out + at;
    const size_t live = std::min<size_t>(m, remaining);
    for (size_t i = 0; i < live; ++i) {
      const double t = static_cast<double>(elapsed + i) / sr;
      // Whole turns are dropped while still in double, which keeps the float argument precise:
      // 1250 Hz at 0.01 s is 12.5 turns, passed on as 0.5.
      first[i] = static_cast<float>(frac(t * freq));
      second[i] = static_cast<float>(frac(t * (PARTIAL[s] * freq)));
      decay[i] = static_cast<float>(DECAY_S[s] > 0.0 ? -t / DECAY_S[s] : 0.0);
    }
    sin_turns({first, live});
    if (PARTIAL[s] > 0.0) sin_turns({second, live});
    if (DECAY_S[s] > 0.0) exp_run({decay, live});
    switch (s) {
      case BEEP:
        for (size_t i = 0; i < live; ++i) {
          // The beep has no decay constant; this squared ramp shapes it instead, giving a quarter
          // of the level at half its length.
          const float r = static_cast<float>(remaining - i) / static_cast<float>(length);
          first[i] = r * r * first[i];
        }
        break;
      case WOOD:
        for (size_t i = 0; i < live; ++i) first[i] = 0.8f * decay[i] * (first[i] + 0.55f * second[i]);
        break;
      case TICK:
        for (size_t i = 0; i < live; ++i) {
          noise = noise * 1664525u + 1013904223u;
          // The shift leaves 23 bits, which a float holds exactly, mapped to -1 up to just below
          // 1: 0 gives -1 and 4194304 gives 0.
          const float white = 2.0f * static_cast<float>(noise >> 9) / 8388608.0f - 1.0f;
          const double t = static_cast<double>(elapsed + i) / sr;
          first[i] = decay[i] * first[i];
          // Added after the decay, so the noise follows only its own linear fade over 1.5 ms,
          // about 72 samples at 48 kHz.
          if (t < 0.0015) first[i] += 0.6f * white * static_cast<float>(1.0 - t / 0.0015);
        }
        break;
      default:
        // The curve comes before the decay, so the saturation keeps its strength while the bell
        // dies away.
        for (size_t i = 0; i < live; ++i) second[i] = 1.6f * (first[i] + 0.8f * second[i]);
        tanh_run({second, live});
        for (size_t i = 0; i < live; ++i) first[i] = 0.75f * decay[i] * second[i];
        break;
    }
    // A 0.5 ms fade before the end.
    const float fade = 0.0005f * sample_rate;
    // At 48 kHz the fade is 24 samples: with 12 left the gain is 0.5, and the last sample gets
    // 1/24.
    for (size_t i = 0; i < live; ++i)
      o[i] = std::min(static_cast<float>(remaining - i) / fade, 1.0f) * first[i] * amplitude;
    std::fill(o + live, o + m, 0.0f);
    // Both counters move only after the passes above, which all index from the run's start.
    remaining -= static_cast<uint32_t>(live);
    elapsed += static_cast<uint32_t>(live);
  }
}

float Voice::next(float sample_rate) {
  float out;
  render(&out, 1, sample_rate);
  return out;
}

Click::Click() : tap_(std::make_shared<FxTap>(0, 0)) { set_params({}); }

void Click::prepare(float sample_rate, uint32_t /*max_block*/) { sample_rate_ = std::max(sample_rate, 1.0f); }

// A voice copies its sound, pitch and amplitude when it starts, so changes here are heard from the
// next click on.
void Click::apply_values() {
  const auto& v = values_;
  sound_ = static_cast<uint8_t>(v.choice(CLICK_SOUND, 0, 3));
  accent_ = v[CLICK_ACCENT] >= 0.5f;
  accent_db_ = std::clamp(v[CLICK_ACCENT_DB], 0.0f, 12.0f);
  subdivision_ = static_cast<uint32_t>(v.choice(CLICK_SUBDIVISION, 1, 4));
  level_ = std::pow(10.0f, std::clamp(v[CLICK_LEVEL], -36.0f, 6.0f) / 20.0f);
}

void Click::reset() { voices_.fill(Voice{}); }

// Finds the first tick whose rounded-up sample is not before `position`, which may lie past the
// block's start. Gives nothing if four attempts yield no usable sample.
std::optional<GridTick> Click::tick_at_or_after(uint32_t subdivision, const ProcessCtx& ctx,
                                                uint64_t position, float sample_rate) {
  const double sr = sample_rate;
  const double numerator = std::max(ctx.meter[0], 1u), denominator = std::max(ctx.meter[1], 1u);
  const double sub = std::max(subdivision, 1u);
  // Without a tempo map the grid is the song's beats, as far as the call reaches at its tempo.
  const BeatSpan song = song_beats(ctx, sr, ctx.bpm > 1.0 ? ctx.bpm : 1.0);  // NaN too
  const double call_start = static_cast<double>(ctx.position);
  double t = static_cast<double>(position) / sr;
  for (int attempt = 0; attempt < 4; ++attempt) {
    double when;  // in samples
    uint8_t kind;
    if (ctx.tempo_map) {
      const tempo::Tick tick = ctx.tempo_map->next_tick(t, subdivision);
      when = tick.sec * sr;
      kind = tick.kind;
    } else {
      const double length = 4.0 / denominator / sub;  // beats
      const double n = std::max(std::ceil(song.at(t * sr - call_start) / length - 1e-7), 0.0);
      when = call_start + song.frame_of(n * length);
      kind = std::fmod(n, numerator * sub) == 0.0 ? BAR : std::fmod(n, sub) != 0.0 ? SUBDIVISION : BEAT;
    }
    const double sample = std::max(std::ceil(when - 1e-6), 0.0);
    // The upper bound lies below 2^64, so the cast is defined; a NaN fails the test as well.
    if (sample >= static_cast<double>(position) && sample < 1.8e19)
      return GridTick{static_cast<uint64_t>(sample), kind};
    // The tick fell before `position`, so look again from 1 microsecond after it.
    t = when / sr + 1e-6;
  }
  return std::nullopt;
}

void Click::start(uint8_t kind) {
  const SoundSpec& spec = SOUNDS[sound_];
  // With the accent off, a bar's first tick gets the beat's pitch and unity gain.
  const bool accented = kind == BAR && accent_;
  const float freq = accented ? spec.bar_hz : kind == SUBDIVISION ? spec.subdivision_hz : spec.beat_hz;
  const float gain = accented              ? std::pow(10.0f, accent_db_ / 20.0f)
                     : kind == SUBDIVISION ? SUBDIVISION_GAIN
                                           : 1.0f;
  const float amplitude = level_ * gain;
  tap_->set_meter(METER_KIND, static_cast<float>(kind));
  tap_->set_meter(METER_AMPLITUDE, amplitude);
  // Takes the voice started longer ago, cutting it off if it still sounds.
  Voice& v = voices_[next_voice_];
  v.length = v.remaining = static_cast<uint32_t>(spec.seconds * sample_rate_);
  v.elapsed = 0;
  v.amplitude = amplitude;
  v.freq = freq;
  v.noise = NOISE_SEED;
  v.sound = sound_;
  next_voice_ ^= 1;
}

// Mixes into the block rather than replacing it, and stops early once both voices are spent.
void Click::render(float* left, float* right, size_t count) {
  float a[RUN], b[RUN];
  for (size_t at = 0; at < count; at += RUN) {
    const size_t m = std::min(RUN, count - at);
    if (voices_[0].remaining == 0 && voices_[1].remaining == 0) return;
    voices_[0].render(a, m, sample_rate_);
    voices_[1].render(b, m, sample_rate_);
    for (size_t i = 0; i < m; ++i) {
      const float out = a[i] + b[i];
      left[at + i] += out;
      right[at + i] += out;
    }
  }
}

void Click::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = std::min(left.size(), right.size());
  const uint64_t position = ctx.position;
  std::optional<GridTick> tick;
  // When stopped, no new clicks start, but voices already sounding ring out.
  if (ctx.playing) tick = tick_at_or_after(subdivision_, ctx, position, sample_rate_);
  size_t done = 0;
  while (done < n) {
    size_t end = n;
    // The unsigned difference cannot wrap, since a returned tick is never before the position
    // asked for. With a block at 1000 and a tick at 1200, 200 frames are rendered first.
    if (tick && tick->sample - position < n) end = static_cast<size_t>(tick->sample - position);
    render(left.data() + done, right.data() + done, end - done);
    done = end;
    if (end == n) break;
    start(tick->kind);
    // The extra 1 keeps the same tick from being found again, which would stall the loop.
    tick = tick_at_or_after(subdivision_, ctx, position + end + 1, sample_rate_);
  }
}

}  // namespace plenvor::dsp::click
