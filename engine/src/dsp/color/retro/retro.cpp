#include "dsp/color/retro/retro.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "dsp/approx.h"
#include "dsp/choice.h"
#include "dsp/color/retro/retro_params.h"
#include "dsp/envelope.h"
#include "dsp/lanes.h"
#include "dsp/level.h"

namespace plenvor::dsp::color::retro {

namespace {
constexpr float BUTTERWORTH_Q = 0.70710677f;
constexpr float OFF = 0.0001f;  // a module whose amount is at most this is skipped
constexpr float TINY = 1e-20f;  // keeps the room's damping out of subnormal numbers in silence
constexpr float ROOM_SECONDS[4] = {0.0137f, 0.0193f, 0.0239f, 0.0291f};
constexpr float CENTS_PER_SAMPLE_STEP = -1731.234f;  // pitch change of a delay that moves one sample a frame

// x - floor(x) for a phase that grew by less than one turn.
float wrapped(float phase) { return phase >= 1.0f ? phase - 1.0f : phase; }

// The four-point Catmull-Rom interpolation between b and c at t in [0, 1).
float catmull_rom(float a, float b, float c, float d, float t) {
  return b + 0.5f * t * (c - a + t * (2.0f * a - 5.0f * b + 4.0f * c - d + t * (3.0f * (b - c) + d - a)));
}

// round(x) half away from zero, for |x| below 2^30 (larger values are held there first).
float rounded(float x) {
  x = x > 1073741824.0f ? 1073741824.0f : (x < -1073741824.0f ? -1073741824.0f : x);
  return static_cast<float>(static_cast<int32_t>(x + (x >= 0.0f ? 0.5f : -0.5f)));
}
}  // namespace

Retro::Retro() {
  traces_.signed_trace(TRACE_PITCH);
  set_params({});
  for (Smoothed& s : glides_) s.unstart();
  tone_.unstart();
}

void Retro::set_params(const ParamMap& params) {
  const ParamValues v(params, RETRO_PARAMS);
  const float magnitude = v.held(RETRO_MAGNITUDE, 0.0f, 1.0f);
  const auto amount = [&](size_t index) { return v.held(index, 0.0f, 1.0f) * magnitude; };
  glides_[NOISE].set(amount(RETRO_NOISE));
  glides_[WOBBLE].set(amount(RETRO_WOBBLE));
  glides_[DISTORT].set(amount(RETRO_DISTORT));
  glides_[DIGITAL].set(amount(RETRO_DIGITAL));
  glides_[SPACE].set(amount(RETRO_SPACE));
  glides_[MAGNETIC].set(amount(RETRO_MAGNETIC));
  glides_[MIX].set(v.held(RETRO_MIX, 0.0f, 1.0f));
  glides_[OUTPUT].set(db_to_linear(v[RETRO_OUTPUT]));
  glides_[BITS].set(v.held(RETRO_BITS, 2.0f, 24.0f));
  const float rate_hz = v[RETRO_RATE];
  glides_[RATE].set(rate_hz > 100.0f ? rate_hz : 100.0f);
  tone_.set(v.held(RETRO_TONE, -1.0f, 1.0f));
  noise_type_ = static_cast<uint8_t>(choice(v[RETRO_NOISE_TYPE], 0, 3));
  wobble_rate_ = v.held(RETRO_WOBBLE_RATE, 0.05f, 8.0f);
}

void Retro::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  const size_t wanted = std::max<size_t>(static_cast<size_t>(0.02f * sample_rate), 4);
  const size_t length = std::bit_ceil(wanted);
  for (std::vector<float>& line : lines_) line.assign(length, 0.0f);
  mask_ = static_cast<uint32_t>(length - 1);
  position_ = 0;
  latency_ = static_cast<uint32_t>(std::lround(0.006f * sample_rate));
  previous_delay_ = static_cast<float>(latency_);
  for (int i = 0; i < 4; ++i) {
    room_[i].assign(std::max<size_t>(static_cast<size_t>(ROOM_SECONDS[i] * sample_rate), 1), 0.0f);
    room_position_[i] = 0;
  }
  for (Channel& ch : channels_) {
    ch.surface.set(FilterKind::BandPass, sample_rate, 2500.0f, 0.5f, 0.0f);
    ch.rumble.set(FilterKind::LowPass, sample_rate, 28.0f, BUTTERWORTH_Q, 0.0f);
    ch.hiss_highpass.set(FilterKind::HighPass, sample_rate, 1800.0f, 0.6f, 0.0f);
    ch.hiss_shelf.set(FilterKind::HighShelf, sample_rate, 7000.0f, 0.6f, 4.0f);
    ch.oversampler.set(2, sample_rate);
  }
  for (int lane = 0; lane < 2; ++lane)
    for (int k = 0; k < Oversampler::SECTIONS; ++k) {
      up_[k].set_lane(lane, channels_[lane].oversampler.up_sections[k]);
      down_[k].set_lane(lane, channels_[lane].oversampler.down_sections[k]);
    }
  for (size_t g = 0; g < GATE; ++g) glides_[g].set_time(0.025f, sample_rate);
  glides_[GATE].set_time(0.06f, sample_rate);
  tone_.set_time(0.025f, sample_rate / static_cast<float>(RUN));
  drift_coef_ = 1.0f - time_coef(0.35f, sample_rate);
  dropout_coef_ = 1.0f - time_coef(0.015f, sample_rate);
  room_pole_ = std::exp(-2.0f * 3.14159265f * 2600.0f / sample_rate);
  designed_tone_ = designed_magnetic_ = NAN;
  set_tone(tone_.value);
  design_magnetic(glides_[MAGNETIC].value);
  traces_.prepare(sample_rate);
}

void Retro::set_tone(float tone) {
  designed_tone_ = tone;
  Biquad low, high;
  low.set(FilterKind::LowPass, sample_rate_, tone < 0.0f ? 20000.0f * std::pow(0.08f, -tone) : 20000.0f,
          BUTTERWORTH_Q, 0.0f);
  high.set(FilterKind::HighPass, sample_rate_, tone < 0.0f ? 10.0f : 10.0f * std::pow(60.0f, tone),
           BUTTERWORTH_Q, 0.0f);
  for (int lane = 0; lane < 2; ++lane) {
    tone_lowpass_.set_lane(lane, low);
    tone_highpass_.set_lane(lane, high);
  }
  tone_lowpass_on_ = tone < -0.01f;
  tone_highpass_on_ = tone > 0.01f;
}

void Retro::design_magnetic(float amount) {
  designed_magnetic_ = amount;
  Biquad bump, loss;
  bump.set(FilterKind::Peak, sample_rate_, 85.0f, 1.1f, 4.0f * amount);
  loss.set(FilterKind::LowPass, sample_rate_, 20000.0f * std::pow(0.45f, amount), 0.6f, 0.0f);
  for (int lane = 0; lane < 2; ++lane) {
    head_bump_.set_lane(lane, bump);
    top_loss_.set_lane(lane, loss);
  }
}

void Retro::clear_lines() {
  for (std::vector<float>& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
  for (std::vector<float>& line : room_) std::fill(line.begin(), line.end(), 0.0f);
  std::fill(std::begin(room_damping_), std::end(room_damping_), 0.0f);
}

// Back to the state of a fresh instance: silent lines and filters, the random source, the phases,
// the drift and the dropouts from the start, every glide at its target and the transport gate
// taking the next transport state at once.
void Retro::reset() {
  clear_lines();
  position_ = 0;
  std::fill(std::begin(room_position_), std::end(room_position_), 0u);
  for (Channel& ch : channels_) {
    for (Biquad* b : {&ch.hiss_highpass, &ch.hiss_shelf, &ch.surface, &ch.rumble}) b->reset();
    ch.held = 0.0f;
  }
  for (BiquadLanes& b : up_) b.reset();
  for (BiquadLanes& b : down_) b.reset();
  for (BiquadLanes* b : {&head_bump_, &top_loss_, &tone_lowpass_, &tone_highpass_}) b->reset();
  crackle_amp_[0] = crackle_amp_[1] = crackle_ = 0.0f;
  hum_phase_ = wow_phase_ = flutter_phase_ = 0.0f;
  drift_target_ = drift_[0] = drift_[1] = 0.0f;
  drift_countdown_ = 0;
  previous_delay_ = static_cast<float>(latency_);
  pitch_cents_ = digital_phase_ = 0.0f;
  dropout_gain_ = dropout_target_ = 1.0f;
  dropout_countdown_ = 0;
  random_ = Xorshift{};
  for (Smoothed& g : glides_) g.jump();
  glides_[GATE].unstart();
  tone_.jump();
}

void Retro::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = std::min(left.size(), right.size());
  float peaks[3] = {};  // noise, input, output
  if (!lines_[0].empty())
    for (size_t at = 0; at < n; at += RUN)
      run(left.data() + at, right.data() + at, std::min(RUN, n - at), ctx.playing, peaks);
  traces_.set_meter(METER_PITCH, pitch_cents_);
  traces_.set_meter(METER_DROPOUT, dropout_gain_);
  traces_.set_meter(METER_NOISE, peaks[0]);
  traces_.set_meter(METER_INPUT, peaks[1]);
  traces_.set_meter(METER_OUTPUT, peaks[2]);
}

// One frame of generated noise at `level` (the amount times the transport gate); the left
// channel's value is returned, the right one's stored.
float Retro::noise_frame(float amount, float level, float& right) {
  Channel &l = channels_[0], &r = channels_[1];
  if (noise_type_ == 0) {
    float click = crackle_;
    if (random_.unit() < (14.0f * amount + 1.5f) / sample_rate_) {
      const float u = random_.unit();
      const float height = 0.5f * u * u * u + 0.08f;
      click = random_.uniform() > 0.0f ? height : -height;
      crackle_amp_[0] = 0.6f + 0.4f * random_.unit();
      crackle_amp_[1] = 0.6f + 0.4f * random_.unit();
    }
    crackle_ = click * 0.86f;
    const float factor = 0.7f + 0.3f * random_.uniform();
    const float surface_l = l.surface.tick(0.03f * random_.uniform());
    const float rumble_l = l.rumble.tick(0.25f * random_.uniform());
    const float surface_r = r.surface.tick(0.03f * random_.uniform());
    const float rumble_r = r.rumble.tick(0.25f * random_.uniform());
    right = level * (rumble_r + surface_r + crackle_amp_[1] * click * factor);
    return level * (rumble_l + surface_l + crackle_amp_[0] * click * factor);
  }
  if (noise_type_ == 1) {
    const float hiss_l = l.hiss_shelf.tick(l.hiss_highpass.tick(random_.uniform()));
    const float hiss_r = r.hiss_shelf.tick(r.hiss_highpass.tick(random_.uniform()));
    right = 0.035f * level * hiss_r;
    return 0.035f * level * hiss_l;
  }
  hum_phase_ = wrapped(hum_phase_ + (noise_type_ == 2 ? 50.0f : 60.0f) / sample_rate_);
  const float p = hum_phase_;
  const Lanes s = sin_turns(Lanes{p, 2.0f * p, 3.0f * p, 5.0f * p});
  const float hum = 0.6f * s[0] + 0.3f * s[1] + 0.18f * s[2] + 0.08f * s[3] + 0.04f * sin_turns(7.0f * p);
  right = 0.04f * level * hum;
  return right;
}

// Advances the wow, the flutter and the drift one frame; gives the wet path's delay in samples.
float Retro::wobble_frame(float depth) {
  wow_phase_ = wrapped(wow_phase_ + wobble_rate_ / sample_rate_);
  flutter_phase_ = wrapped(flutter_phase_ + 6.3f / sample_rate_);
  if (drift_countdown_ == 0) {
    drift_target_ = random_.uniform();
    const float seconds = (0.8f * random_.unit() + 0.4f) / std::max(wobble_rate_, 0.2f);
    drift_countdown_ = static_cast<uint32_t>(sample_rate_ * seconds);
  }
  if (drift_countdown_ > 0) --drift_countdown_;
  drift_[0] += (drift_target_ - drift_[0]) * drift_coef_;
  drift_[1] += (drift_[0] - drift_[1]) * drift_coef_;
  const Lanes s = sin_turns(Lanes{wow_phase_, flutter_phase_, 0.0f, 0.0f});
  const float mod = drift_[1] + 2.6f * s[0] + 0.1f * s[1];
  return sample_rate_ * depth * mod * 0.001f + static_cast<float>(latency_);
}

void Retro::run(float* left, float* right, size_t n, bool playing, float (&peaks)[3]) {
  const float tone = tone_.tick();
  if (!(std::fabs(tone - designed_tone_) <= 0.0001f)) set_tone(tone);
  if (!(std::fabs(glides_[MAGNETIC].value - designed_magnetic_) <= 0.0001f))
    design_magnetic(glides_[MAGNETIC].value);
  glides_[GATE].set(playing ? 1.0f : 0.0f);
  float g[GLIDES][RUN];
  for (size_t i = 0; i < GLIDES; ++i) glides_[i].ramp(g[i], n);

  float pitch[RUN], noise_level[RUN], dropout[RUN], mono[RUN];
  const float length = static_cast<float>(mask_ + 1);
  for (size_t k = 0; k < n; ++k) {
    const float xl = left[k], xr = right[k];
    peaks[1] = std::max(peaks[1], peak_of(xl, xr));

    // Noise, while the transport plays.
    float noise_l = 0.0f, noise_r = 0.0f;
    const float amount = g[NOISE][k], gate = g[GATE][k];
    if (amount > OFF && gate > OFF) noise_l = noise_frame(amount, amount * gate, noise_r);
    noise_level[k] = std::fabs(noise_l);
    peaks[0] = std::max(peaks[0], noise_level[k]);

    // Wow and flutter: the wet path reads the line at a moving delay, the dry one at the latency.
    const float delay = wobble_frame(g[WOBBLE][k]);
    pitch_cents_ = (delay - previous_delay_) * CENTS_PER_SAMPLE_STEP;
    previous_delay_ = delay;
    pitch[k] = pitch_cents_;
    const float in_l = xl + noise_l, in_r = xr + noise_r;
    lines_[0][position_] = is_finite(in_l) ? in_l : 0.0f;  // a bad sample never stays in a line
    lines_[1][position_] = is_finite(in_r) ? in_r : 0.0f;
    lines_[2][position_] = is_finite(xl) ? xl : 0.0f;
    lines_[3][position_] = is_finite(xr) ? xr : 0.0f;
    const float at = length + static_cast<float>(position_) - delay;
    const float whole = static_cast<float>(static_cast<int32_t>(at));  // at is positive
    const float t = at - whole;
    const uint32_t i = static_cast<uint32_t>(whole);
    Lanes y;
    for (int c = 0; c < 2; ++c) {
      const float* line = lines_[c].data();
      y[c] = catmull_rom(line[(i - 1) & mask_], line[i & mask_], line[(i + 1) & mask_], line[(i + 2) & mask_],
                         t);
    }
    y[2] = y[3] = 0.0f;
    const uint32_t dry_at = (position_ + mask_ + 1 - latency_) & mask_;
    const float dry_l = lines_[2][dry_at], dry_r = lines_[3][dry_at];
    position_ = (position_ + 1) & mask_;

    // Soft drive at twice the rate, both channels side by side.
    const float d = g[DISTORT][k];
    if (d > OFF) {
      const float k12 = 1.0f + 12.0f * d * d;
      const float scale = exp2_fast(-0.75f * log2_fast(k12));
      Lanes u0 = y * 2.0f + TINY, u1 = splat(TINY);
      for (BiquadLanes& s : up_) u0 = s.tick(u0);
      for (BiquadLanes& s : up_) u1 = s.tick(u1);
      const Lanes both = {u0[0], u0[1], u1[0], u1[1]};
      const Lanes w = (1.0f - d) * both + d * scale * tanh_lanes(k12 * both);
      Lanes w0 = Lanes{w[0], w[1], 0.0f, 0.0f} + TINY, w1 = Lanes{w[2], w[3], 0.0f, 0.0f} + TINY;
      for (BiquadLanes& s : down_) w0 = s.tick(w0);
      for (BiquadLanes& s : down_) w1 = s.tick(w1);
      y = w0;
    }

    // Bit and rate reduction.
    const float digital = g[DIGITAL][k];
    if (digital > OFF) {
      digital_phase_ += g[RATE][k] / sample_rate_;
      if (digital_phase_ >= 1.0f) {
        digital_phase_ -= static_cast<float>(static_cast<int32_t>(digital_phase_));
        const float q = exp2_fast(g[BITS][k] - 1.0f);
        for (int c = 0; c < 2; ++c) channels_[c].held = rounded(y[c] * q) / q;
      }
      y[0] += digital * (channels_[0].held - y[0]);
      y[1] += digital * (channels_[1].held - y[1]);
    }

    // The short dark room: four lines through a Hadamard mix with damped feedback.
    const float s = g[SPACE][k];
    if (s > OFF) {
      float tap[4];
      for (int r = 0; r < 4; ++r) tap[r] = room_[r][room_position_[r]];
      const float in = 0.25f * (y[0] + y[1]);
      const float h[4] = {
          0.5f * (tap[0] + tap[1] + tap[2] + tap[3]), 0.5f * (tap[0] - tap[1] + tap[2] - tap[3]),
          0.5f * (tap[0] + tap[1] - tap[2] - tap[3]), 0.5f * (tap[0] - tap[1] - tap[2] + tap[3])};
      for (int r = 0; r < 4; ++r) {
        room_damping_[r] = (1.0f - room_pole_) * h[r] + room_pole_ * room_damping_[r] + TINY;
        room_[r][room_position_[r]] = in + 0.62f * room_damping_[r];
        if (++room_position_[r] == room_[r].size()) room_position_[r] = 0;
      }
      y[0] = y[0] * (1.0f - 0.3f * s) + s * (tap[0] + 0.7f * tap[2]);
      y[1] = y[1] * (1.0f - 0.3f * s) + s * (tap[1] + 0.7f * tap[3]);
    }

    // Tape: dropouts, saturation, head bump and top loss.
    const float m = g[MAGNETIC][k];
    if (m > OFF) {
      if (dropout_countdown_ > 0) {
        --dropout_countdown_;
      } else {
        dropout_target_ = 1.0f;
        if (random_.unit() < 0.7f * m / sample_rate_) {
          dropout_countdown_ = static_cast<uint32_t>(sample_rate_ * (0.12f * random_.unit() + 0.03f));
          dropout_target_ = 1.0f - m * (0.6f * random_.unit() + 0.3f);
        }
      }
      const float drive = 1.0f + 3.0f * m;
      const Lanes v = drive * y;
      const Lanes shaped =
          exp2_fast(-0.8f * log2_fast(drive)) * tanh_lanes(v + 0.05f * v * v / (v * v + 1.0f));
      y = y + std::min(m, 1.0f) * (shaped - y);
      y = top_loss_.tick(head_bump_.tick(y));
    } else {
      dropout_target_ = 1.0f;
    }
    dropout_gain_ += (dropout_target_ - dropout_gain_) * dropout_coef_;
    y *= dropout_gain_;
    dropout[k] = 1.0f - dropout_gain_;

    if (tone_lowpass_on_) y = tone_lowpass_.tick(y);
    if (tone_highpass_on_) y = tone_highpass_.tick(y);

    const float mix = g[MIX][k], out = g[OUTPUT][k];
    const float out_l = out * (dry_l * (1.0f - mix) + y[0] * mix);
    const float out_r = out * (dry_r * (1.0f - mix) + y[1] * mix);
    left[k] = out_l;
    right[k] = out_r;
    mono[k] = (out_l + out_r) * 0.5f;
    peaks[2] = std::max(peaks[2], peak_of(out_l, out_r));
  }
  traces_.push_block(TRACE_PITCH, {pitch, n});
  traces_.push_block(TRACE_NOISE, {noise_level, n});
  traces_.push_block(TRACE_DROPOUT, {dropout, n});
  traces_.push_audio_block(0, {mono, n});

  // Whatever stopped being finite starts again from silence.
  for (Channel& ch : channels_)
    for (Biquad* b : {&ch.hiss_highpass, &ch.hiss_shelf, &ch.surface, &ch.rumble}) b->recover();
  for (BiquadLanes& b : up_) b.recover();
  for (BiquadLanes& b : down_) b.recover();
  for (BiquadLanes* b : {&head_bump_, &top_loss_, &tone_lowpass_, &tone_highpass_}) b->recover();
  bool room_ok = true;
  for (float v : room_damping_) room_ok &= is_finite(v);
  if (!room_ok) {
    for (std::vector<float>& line : room_) std::fill(line.begin(), line.end(), 0.0f);
    std::fill(std::begin(room_damping_), std::end(room_damping_), 0.0f);
  }
  for (Channel& ch : channels_)
    if (!is_finite(ch.held)) ch.held = 0.0f;
}

}  // namespace plenvor::dsp::color::retro
