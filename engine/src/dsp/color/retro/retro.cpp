#include "dsp/color/retro/retro.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "dsp/approx.h"
#include "dsp/avx2_clones.h"
#include "dsp/choice.h"
#include "dsp/color/retro/drive_cascade.h"
#include "dsp/color/retro/retro_params.h"
#include "dsp/denormals.h"  // INPUT_LIMIT
#include "dsp/envelope.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/wide.h"

namespace plenvor::dsp::color::retro {

namespace {
constexpr float BUTTERWORTH_Q = 0.70710677f;
constexpr float OFF = 0.0001f;  // a module whose amount is at most this is skipped
constexpr float TINY = 1e-20f;  // keeps the room's damping out of subnormal numbers in silence
constexpr float ROOM_SECONDS[4] = {0.0137f, 0.0193f, 0.0239f, 0.0291f};
constexpr float CENTS_PER_SAMPLE_STEP = -1731.234f;  // pitch change of a delay that moves one sample a frame

// x - floor(x) for a phase that grew by less than one turn.
float wrapped(float phase) { return phase >= 1.0f ? phase - 1.0f : phase; }

// The four-point Catmull-Rom interpolation between b and c at t in [0, 1), lane by lane for vectors.
template <class V>
V catmull_rom(V a, V b, V c, V d, V t) {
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

void Retro::apply_values() {
  const auto& v = values_;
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
  per_frame_ = 1.0f / sample_rate;
  const size_t wanted = std::max<size_t>(static_cast<size_t>(0.02f * sample_rate), 4);
  const size_t length = std::bit_ceil(wanted);
  for (std::vector<float>& line : lines_) line.assign(length, 0.0f);
  mask_ = static_cast<uint32_t>(length - 1);
  position_ = 0;
  latency_ = static_cast<uint32_t>(std::lround(0.006f * sample_rate));
  // The wobble moves the read at most 3.7 ms (depth 1, drift 1, wow 2.6, flutter 0.1) from the
  // latency; with a margin, the frames of a chunk can write before any of them reads while no read
  // comes within two places of its own write and the oldest stays clear of the chunk's writes.
  const float reach = 0.004f * sample_rate + 4.0f, nearest = static_cast<float>(latency_) - reach;
  const float room = static_cast<float>(length) - static_cast<float>(latency_) - reach;
  line_chunk_ = nearest >= 2.0f && room >= 1.0f ? static_cast<uint32_t>(std::min(room, static_cast<float>(RUN))) : 1u;
  previous_delay_ = static_cast<float>(latency_);
  for (int i = 0; i < 4; ++i) {
    room_[i].assign(std::max<size_t>(static_cast<size_t>(ROOM_SECONDS[i] * sample_rate), 1), 0.0f);
    room_position_[i] = 0;
  }
  Biquad surface, rumble, hiss_highpass, hiss_shelf;
  surface.set(FilterKind::BandPass, sample_rate, 2500.0f, 0.5f, 0.0f);
  rumble.set(FilterKind::LowPass, sample_rate, 28.0f, BUTTERWORTH_Q, 0.0f);
  hiss_highpass.set(FilterKind::HighPass, sample_rate, 1800.0f, 0.6f, 0.0f);
  hiss_shelf.set(FilterKind::HighShelf, sample_rate, 7000.0f, 0.6f, 4.0f);
  for (int lane = 0; lane < 2; ++lane) {
    vinyl_.set_lane(2 * lane, surface);
    vinyl_.set_lane(2 * lane + 1, rumble);
    hiss_highpass_.set_lane(lane, hiss_highpass);
    hiss_shelf_.set_lane(lane, hiss_shelf);
  }
  for (Channel& ch : channels_) ch.oversampler.set(2, sample_rate);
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
  for (Channel& ch : channels_) ch.held = 0.0f;
  for (BiquadLanes* b : {&vinyl_, &hiss_highpass_, &hiss_shelf_}) b->reset();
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
  random_.restart();
  for (Smoothed& g : glides_) g.jump();
  glides_[GATE].unstart();
  tone_.jump();
}

namespace {
// What a delay line keeps of a value: 0 for one that is not finite (a bad sample never stays in a
// line), the input limit for a finite one beyond it (nothing near the float limit lingers there to
// overflow the filters it is read into later).
inline float line_value(float v) {
  return is_finite(v) ? (v > INPUT_LIMIT ? INPUT_LIMIT : (v < -INPUT_LIMIT ? -INPUT_LIMIT : v)) : 0.0f;
}
inline Lanes line_value(Lanes v) {
  const Lanes held = v > INPUT_LIMIT ? splat(INPUT_LIMIT) : (v < -INPUT_LIMIT ? splat(-INPUT_LIMIT) : v);
  return v - v == 0.0f ? held : splat(0.0f);
}
}  // namespace

void Retro::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = std::min(left.size(), right.size());
  float peaks[3] = {};  // noise, input, output
  const bool reading = traces_.reading();  // what is only shown is worked out only while it is read
  if (!lines_[0].empty())
    for (size_t at = 0; at < n; at += RUN)
      run(left.data() + at, right.data() + at, std::min(RUN, n - at), ctx.playing, reading, peaks);
  traces_.set_meter(METER_PITCH, pitch_cents_);
  traces_.set_meter(METER_DROPOUT, dropout_gain_);
  traces_.set_meter(METER_NOISE, peaks[0]);
  traces_.set_meter(METER_INPUT, peaks[1]);
  traces_.set_meter(METER_OUTPUT, peaks[2]);
}

namespace {
// Four words drawn earlier as uniform values in [-1, 1), as Xorshift::uniform_of makes each.
Lanes uniform_lanes(const uint32_t* words) {
  using Words = uint32_t __attribute__((vector_size(16)));
  Words w;
  std::memcpy(&w, words, sizeof w);
  const LaneMask high = __builtin_convertvector(w >> 8u, LaneMask);  // below 2^24: exact
  return __builtin_convertvector(high, Lanes) * (1.0f / 8388608.0f) - 1.0f;
}
}  // namespace

namespace {
// The hum's waveform at phase p (in turns): the mains frequency and four harmonics.
float hum_of(float p) {
  const Lanes s = sin_turns(Lanes{p, 2.0f * p, 3.0f * p, 5.0f * p});
  return 0.6f * s[0] + 0.3f * s[1] + 0.18f * s[2] + 0.08f * s[3] + 0.04f * sin_turns(7.0f * p);
}
}  // namespace

namespace {
// Whether a module runs on any frame of a run: its amount glides one way within a run, so the ends
// tell.
bool any_on(const float* amount, size_t n) { return amount[0] > OFF || amount[n - 1] > OFF; }

// x^p for x >= 1 where a glide keeps it constant over the run: worked out once, else per frame. The
// caller's memo holds the last base and its power, so that a settled amount costs nothing per run.
struct PowerOfRun {
  const float* base;
  float p, constant;
  bool settled;
  PowerOfRun(const float* b, size_t n, float power, float (&memo)[2])
      : base(b), p(power), constant(0.0f), settled(b[0] == b[n - 1]) {
    if (!(memo[0] == b[0])) memo[0] = b[0], memo[1] = exp2_fast(power * log2_fast(b[0]));
    constant = memo[1];
  }
  float operator()(size_t k) const { return settled ? constant : exp2_fast(p * log2_fast(base[k])); }
};

// The tape's curve on `count` values (whole vectors), each with its frame's drive k = 1 + 3m, gain
// k^-0.8 and blend min(m, 1): x + blend (k^-0.8 tanh(v + 0.05 v^2 / (v^2 + 1)) - x) with v = k x.
PLENVOR_AVX2_CLONES void tape_curve(float* x, const float* drive, const float* gain, const float* blend,
                                    size_t count) {
  for (size_t i = 0; i < count; i += 8) {
    const Wide u = load_wide(x + i), v = load_wide(drive + i) * u;
    const Wide shaped = load_wide(gain + i) * tanh_any(v + 0.05f * v * v / (v * v + 1.0f));
    store_wide(x + i, u + load_wide(blend + i) * (shaped - u));
  }
}
}  // namespace

namespace {
// The wobble's delays, in samples, from the drift, the wow's and the flutter's phases and the
// depth: eight frames at a time.
PLENVOR_AVX2_CLONES void wobble_delays(const float* drift, const float* wow, const float* flutter, const float* depth,
                                       float per_ms, float latency, float* delay, size_t count) {
  for (size_t k = 0; k < count; k += 8) {
    const Wide mod = load_wide(drift + k) + 2.6f * sin_any(load_wide(wow + k)) + 0.1f * sin_any(load_wide(flutter + k));
    store_wide(delay + k, per_ms * load_wide(depth + k) * mod + latency);
  }
}
}  // namespace

// One run's per-frame values, handed from stage to stage.
struct Retro::Scratch {
  float g[GLIDES][RUN];
  float pitch[RUN], noise_level[RUN], targets[RUN], dry[2][RUN];
  float noise[2][RUN], drift_targets[RUN], noise_levels[RUN], delay[RUN];
  Lanes y[RUN];
};

// One run's random draws and the noise they make.
void Retro::draw(Scratch& s, size_t n) {
  const auto& g = s.g;
  auto& noise_levels = s.noise_levels;
  auto& drift_targets = s.drift_targets;
  auto& targets = s.targets;
  auto& noise = s.noise;
  // The random draws, in the order the source serves them frame by frame: the noise (for the vinyl
  // whether a crackle starts and its shape, then the words of every frame), a new drift target when
  // the last one has run its time, whether a dropout starts and how deep. The words are made ahead,
  // so the noise's filters run here too (frames whose level is 0 leave them and the hum's phase
  // alone), in locals.
  const bool noisy = any_on(g[NOISE], n) && any_on(g[GATE], n);
  const uint8_t type = noise_type_;
  // At most 15 words a frame: a crackle's 5 and the noise's 5, a drift's 2, a dropout's 3.
  random_.ensure(15 * n);
  const uint32_t* word = random_.words + random_.read;
  const auto unit = [&word] { return Xorshift::unit_of(*word++); };
  float crackle = crackle_, amp0 = crackle_amp_[0], amp1 = crackle_amp_[1];
  float drift_target = drift_target_, dropout_target = dropout_target_;
  uint32_t drift_countdown = drift_countdown_, dropout_countdown = dropout_countdown_;
  const float per_frame = per_frame_;
  BiquadLanes vinyl = vinyl_, highpass = hiss_highpass_, shelf = hiss_shelf_;
  const Lanes vinyl_scale = {0.03f, 0.25f, 0.03f, 0.25f};  // surface left, rumble left, surface right, ...
  float hum_phase = hum_phase_;
  const float hum_step = (type == 2 ? 50.0f : 60.0f) / sample_rate_;
  for (size_t k = 0; k < n; ++k) {
    noise_levels[k] = noise[0][k] = noise[1][k] = 0.0f;
    const float amount = g[NOISE][k], gate = g[GATE][k];
    if (noisy && amount > OFF && gate > OFF) {
      const float level = amount * gate;
      noise_levels[k] = level;
      if (type == 0) {
        float height = crackle;
        if (unit() < (14.0f * amount + 1.5f) * per_frame) {
          const float u = unit();
          const float h = 0.5f * u * u * u + 0.08f;
          height = Xorshift::uniform_of(*word++) > 0.0f ? h : -h;
          amp0 = 0.6f + 0.4f * unit();
          amp1 = 0.6f + 0.4f * unit();
        }
        crackle = height * 0.86f;
        const Lanes v = vinyl.tick(vinyl_scale * uniform_lanes(word + 1));
        const float factor = 0.7f + 0.3f * Xorshift::uniform_of(word[0]);
        noise[0][k] = level * (v[1] + v[0] + amp0 * height * factor);
        noise[1][k] = level * (v[3] + v[2] + amp1 * height * factor);
        word += NOISE_WORDS;
      } else if (type == 1) {
        const Lanes draws = {Xorshift::uniform_of(word[0]), Xorshift::uniform_of(word[1]), 0.0f, 0.0f};
        const Lanes v = shelf.tick(highpass.tick(draws));
        noise[0][k] = 0.035f * level * v[0];
        noise[1][k] = 0.035f * level * v[1];
        word += 2;
      } else {
        hum_phase = wrapped(hum_phase + hum_step);
        noise[0][k] = noise[1][k] = 0.04f * level * hum_of(hum_phase);
      }
    }
    if (drift_countdown == 0) {
      drift_target = Xorshift::uniform_of(*word++);
      const float seconds = (0.8f * unit() + 0.4f) / std::max(wobble_rate_, 0.2f);
      drift_countdown = static_cast<uint32_t>(sample_rate_ * seconds);
    }
    if (drift_countdown > 0) --drift_countdown;
    drift_targets[k] = drift_target;
    const float m = g[MAGNETIC][k];
    if (m > OFF) {
      if (dropout_countdown > 0) {
        --dropout_countdown;
      } else {
        dropout_target = 1.0f;
        if (unit() < 0.7f * m * per_frame) {
          dropout_countdown = static_cast<uint32_t>(sample_rate_ * (0.12f * unit() + 0.03f));
          dropout_target = 1.0f - m * (0.6f * unit() + 0.3f);
        }
      }
    } else {
      dropout_target = 1.0f;
    }
    targets[k] = dropout_target;
  }
  random_.read = static_cast<uint32_t>(word - random_.words);
  crackle_ = crackle;
  crackle_amp_[0] = amp0;
  crackle_amp_[1] = amp1;
  drift_target_ = drift_target;
  drift_countdown_ = drift_countdown;
  dropout_target_ = dropout_target;
  dropout_countdown_ = dropout_countdown;
  vinyl_ = vinyl;
  hiss_highpass_ = highpass;
  hiss_shelf_ = shelf;
  hum_phase_ = hum_phase;
}

// Wow and flutter: the phases and the drift's two one-pole stages, then the delays four frames at
// a time and the pitch deviation they make.
void Retro::wobble(Scratch& s, size_t n, bool reading) {
  auto& g = s.g;
  const auto& drift_targets = s.drift_targets;
  auto& delay = s.delay;
  auto& pitch = s.pitch;
  float wow[RUN], flutter[RUN], drift[RUN];
  {
    float w = wow_phase_, f = flutter_phase_, d0 = drift_[0], d1 = drift_[1];
    const float wow_step = wobble_rate_ / sample_rate_, flutter_step = 6.3f / sample_rate_, c = drift_coef_;
    for (size_t k = 0; k < n; ++k) {
      w = wrapped(w + wow_step);
      f = wrapped(f + flutter_step);
      d0 += (drift_targets[k] - d0) * c;
      d1 += (d0 - d1) * c;
      wow[k] = w;
      flutter[k] = f;
      drift[k] = d1;
    }
    wow_phase_ = w;
    flutter_phase_ = f;
    drift_[0] = d0;
    drift_[1] = d1;
  }
  for (float* v : {wow, flutter, drift, g[WOBBLE]})
    for (size_t k = n; k < whole_wide(n); ++k) v[k] = v[n - 1];
  wobble_delays(drift, wow, flutter, g[WOBBLE], sample_rate_ * 0.001f, static_cast<float>(latency_), delay,
                whole_wide(n));
  // The pitch deviation is shown only: per frame while the tap is read, else the last frame's.
  const float before = previous_delay_;
  if (reading) {
    pitch[0] = (delay[0] - before) * CENTS_PER_SAMPLE_STEP;
    for (size_t k = 1; k < n; ++k) pitch[k] = (delay[k] - delay[k - 1]) * CENTS_PER_SAMPLE_STEP;
  }
  pitch_cents_ = (delay[n - 1] - (n > 1 ? delay[n - 2] : before)) * CENTS_PER_SAMPLE_STEP;
  previous_delay_ = delay[n - 1];
}

// The delay lines: written with the input (and the noise on the wet side), read back at the
// moving delay (4-point Catmull-Rom) and at the latency.
void Retro::read_lines(const float* left, const float* right, Scratch& s, size_t n) {
  const auto& noise = s.noise;
  const auto& delay = s.delay;
  auto& y = s.y;
  auto& dry = s.dry;
  float *wl = lines_[0].data(), *wr = lines_[1].data(), *dl = lines_[2].data(), *dr = lines_[3].data();
  const uint32_t mask = mask_, back = mask_ + 1 - latency_;
  const float length = static_cast<float>(mask_ + 1);
  // The four points around each frame's read (one vector a channel) and its fraction, gathered
  // beside the writes; the interpolation then runs four frames at a time on the points turned
  // into columns.
  Lanes points[2][RUN];
  float frac[RUN];
  for (size_t from = 0; from < n;) {
    // A chunk's writes go first, up to the wrap in one stretch each: its reads reach no place that a
    // later frame of the chunk writes (see prepare), so they find what frame by frame they would.
    const size_t to = std::min<size_t>(n, from + line_chunk_);
    const uint32_t start = (position_ + static_cast<uint32_t>(from)) & mask;
    const size_t stretch = std::min<size_t>(to - from, mask_ + 1 - start);
    write_lines(left + from, right + from, noise[0] + from, noise[1] + from, start, stretch);
    write_lines(left + from + stretch, right + from + stretch, noise[0] + from + stretch,
                noise[1] + from + stretch, 0, to - from - stretch);
    for (size_t k = from; k < to; ++k) {
      const uint32_t position = (position_ + static_cast<uint32_t>(k)) & mask;
      const float at = length + static_cast<float>(position) - delay[k];
      const float whole = static_cast<float>(static_cast<int32_t>(at));  // at is positive
      frac[k] = at - whole;
      const uint32_t first = (static_cast<uint32_t>(whole) - 1) & mask;
      if (first <= mask - 3) {
        points[0][k] = load_lanes(wl + first);
        points[1][k] = load_lanes(wr + first);
      } else {
        const uint32_t i[4] = {first, (first + 1) & mask, (first + 2) & mask, (first + 3) & mask};
        points[0][k] = Lanes{wl[i[0]], wl[i[1]], wl[i[2]], wl[i[3]]};
        points[1][k] = Lanes{wr[i[0]], wr[i[1]], wr[i[2]], wr[i[3]]};
      }
      const uint32_t dry_at = (position + back) & mask;
      dry[0][k] = dl[dry_at];
      dry[1][k] = dr[dry_at];
    }
    from = to;
  }
  position_ = (position_ + static_cast<uint32_t>(n)) & mask;
  for (size_t k = n; k < whole_lanes(n); ++k) {
    frac[k] = 0.0f;
    points[0][k] = points[1][k] = splat(0.0f);
  }
  for (size_t k = 0; k < n; k += 4) {
    Lanes side[2];
    for (int c = 0; c < 2; ++c) {
      Lanes a = points[c][k], b = points[c][k + 1], p = points[c][k + 2], d = points[c][k + 3];
      transpose_lanes(a, b, p, d);  // a: the first point of frames k to k + 3, b the second, ...
      side[c] = catmull_rom(a, b, p, d, load_lanes(frac + k));
    }
    for (size_t j = 0; j < 4 && k + j < n; ++j) y[k + j] = Lanes{side[0][j], side[1][j], 0.0f, 0.0f};
  }
}

// Frames' inputs into the lines at `start` on: the wet lines take the noise too.
void Retro::write_lines(const float* left, const float* right, const float* noise_left, const float* noise_right,
                        uint32_t start, size_t count) {
  float *wl = lines_[0].data() + start, *wr = lines_[1].data() + start;
  float *dl = lines_[2].data() + start, *dr = lines_[3].data() + start;
  size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const Lanes l = load_lanes(left + k), r = load_lanes(right + k);
    store_lanes(wl + k, line_value(l + load_lanes(noise_left + k)));
    store_lanes(wr + k, line_value(r + load_lanes(noise_right + k)));
    store_lanes(dl + k, line_value(l));
    store_lanes(dr + k, line_value(r));
  }
  for (; k < count; ++k) {
    wl[k] = line_value(left[k] + noise_left[k]);
    wr[k] = line_value(right[k] + noise_right[k]);
    dl[k] = line_value(left[k]);
    dr[k] = line_value(right[k]);
  }
}

// Soft drive at twice the rate, both channels side by side: the anti-image filter, the curve on a
// frame's two sub-samples at once, the anti-alias filter.
void Retro::drive(Scratch& s, size_t n) {
  const float* d = s.g[DISTORT];
  if (!any_on(d, n)) return;
  float keep[RUN], bend[RUN], steep[RUN];
  for (size_t k = 0; k < n; ++k) steep[k] = 1.0f + 12.0f * d[k] * d[k];
  const PowerOfRun scale(steep, n, -0.75f, drive_power_);
  for (size_t k = 0; k < n; ++k) keep[k] = 1.0f - d[k], bend[k] = d[k] * scale(k);
  static_assert(RUN <= DRIVE_MAX_FRAMES);
  if (n > JOINED_SKEW && d[0] > OFF && d[n - 1] > OFF) {  // on over the whole run
    if (n >= 6)
      drive_cascade(up_, down_, {keep, bend, steep}, s.y, n);
    else
      drive_joined(up_, down_, {keep, bend, steep}, s.y, n);
    return;
  }
  for (size_t k = 0; k < n; ++k)
    if (d[k] > OFF) drive_frames(up_, down_, {keep + k, bend + k, steep + k}, s.y + k, 1);
}

// Bit and rate reduction.
void Retro::digital(Scratch& s, size_t n) {
  const auto& g = s.g;
  auto& y = s.y;
  if (any_on(g[DIGITAL], n)) {
    for (size_t k = 0; k < n; ++k) {
      const float digital = g[DIGITAL][k];
      if (!(digital > OFF)) continue;
      digital_phase_ += g[RATE][k] / sample_rate_;
      if (digital_phase_ >= 1.0f) {
        digital_phase_ -= static_cast<float>(static_cast<int32_t>(digital_phase_));
        const float q = exp2_fast(g[BITS][k] - 1.0f);
        for (int c = 0; c < 2; ++c) channels_[c].held = rounded(y[k][c] * q) / q;
      }
      y[k][0] += digital * (channels_[0].held - y[k][0]);
      y[k][1] += digital * (channels_[1].held - y[k][1]);
    }
  }
}

// The short dark room: four lines through a Hadamard mix with damped feedback.
void Retro::room(Scratch& s, size_t n) {
  const auto& g = s.g;
  auto& y = s.y;
  if (any_on(g[SPACE], n)) {
    float* line[4] = {room_[0].data(), room_[1].data(), room_[2].data(), room_[3].data()};
    const uint32_t size[4] = {uint32_t(room_[0].size()), uint32_t(room_[1].size()), uint32_t(room_[2].size()),
                              uint32_t(room_[3].size())};
    Lanes damping = {room_damping_[0], room_damping_[1], room_damping_[2], room_damping_[3]};
    // The places in locals: the stores to the lines could otherwise reach them, so that each frame
    // would wait on the last one's stores.
    uint32_t at[4] = {room_position_[0], room_position_[1], room_position_[2], room_position_[3]};
    const float a = room_pole_;
    for (size_t k = 0; k < n; ++k) {
      const float s = g[SPACE][k];
      if (!(s > OFF)) continue;
      const Lanes tap = {line[0][at[0]], line[1][at[1]], line[2][at[2]], line[3][at[3]]};
      const float in = 0.25f * (y[k][0] + y[k][1]);
      const Lanes h = 0.5f * Lanes{tap[0] + tap[1] + tap[2] + tap[3], tap[0] - tap[1] + tap[2] - tap[3],
                                   tap[0] + tap[1] - tap[2] - tap[3], tap[0] - tap[1] - tap[2] + tap[3]};
      damping = (1.0f - a) * h + a * damping + TINY;
      const Lanes feed = in + 0.62f * damping;
      for (int r = 0; r < 4; ++r) {
        line[r][at[r]] = feed[r];
        if (++at[r] == size[r]) at[r] = 0;
      }
      y[k][0] = y[k][0] * (1.0f - 0.3f * s) + s * (tap[0] + 0.7f * tap[2]);
      y[k][1] = y[k][1] * (1.0f - 0.3f * s) + s * (tap[1] + 0.7f * tap[3]);
    }
    for (int r = 0; r < 4; ++r) room_damping_[r] = damping[r], room_position_[r] = at[r];
  }
}

// Tape: saturation, head bump and top loss. The curve runs here; the filters too where the amount
// glides on or off within the run, and otherwise in the finishing pass (the answer is whether they
// are left to it).
bool Retro::magnetic(Scratch& s, size_t n) {
  const float* m = s.g[MAGNETIC];
  auto& y = s.y;
  if (!any_on(m, n)) return false;
  float drive[RUN];
  for (size_t k = 0; k < n; ++k) drive[k] = 1.0f + 3.0f * m[k];
  const PowerOfRun scale(drive, n, -0.8f, tape_power_);
  // Both channels of each frame side by side (left, right of frame k, then of frame k + 1, ...)
  // with the frame's values, padded to whole vectors; blended into the frames where the tape is on.
  const size_t values = 2 * n, whole = whole_wide(values);
  float x[2 * RUN], steep[2 * RUN], gain[2 * RUN], blend[2 * RUN];
  for (size_t k = 0; k < n; ++k) std::memcpy(x + 2 * k, &y[k], 2 * sizeof(float));
  for (size_t i = values; i < whole; ++i) x[i] = 0.0f;
  if (m[0] == m[n - 1]) {  // settled: the same values on every frame
    const float d = drive[0], power = scale(0), b = std::min(m[0], 1.0f);
    for (size_t i = 0; i < whole; ++i) steep[i] = d, gain[i] = power, blend[i] = b;
  } else {
    for (size_t i = 0; i < whole; ++i) {
      const size_t k = i < values ? i / 2 : n - 1;
      steep[i] = drive[k];
      gain[i] = scale(k);
      blend[i] = std::min(m[k], 1.0f);
    }
  }
  tape_curve(x, steep, gain, blend, whole);
  for (size_t k = 0; k < n; ++k)
    if (m[k] > OFF) y[k] = Lanes{x[2 * k], x[2 * k + 1], 0.0f, 0.0f};
  if (m[0] > OFF && m[n - 1] > OFF) return true;
  BiquadLanes bump = head_bump_, loss = top_loss_;
  for (size_t k = 0; k < n; ++k)
    if (m[k] > OFF) y[k] = loss.tick(bump.tick(y[k]));
  head_bump_ = bump;
  top_loss_ = loss;
  return false;
}

// The tape's filters (Tape), the dropout gain, the tone's filters (Low, High), the mix and the output,
// frame by frame in one pass, the running values in locals that the stores to the output cannot
// reach: each stage's recursion waits only on its own previous frame, so the stages overlap.
template <bool Tape, bool Low, bool High>
void Retro::finish(Scratch& s, size_t n, float* left, float* right, float* dropout, float* mono) {
  BiquadLanes bump = head_bump_, loss = top_loss_, low = tone_lowpass_, high = tone_highpass_;
  const float* mix = s.g[MIX];
  const float* out = s.g[OUTPUT];
  float gain = dropout_gain_;
  const float c = dropout_coef_;
  for (size_t k = 0; k < n; ++k) {
    Lanes v = s.y[k];
    if constexpr (Tape) v = loss.tick(bump.tick(v));
    gain += (s.targets[k] - gain) * c;
    dropout[k] = 1.0f - gain;
    v *= gain;
    if constexpr (Low) v = low.tick(v);
    if constexpr (High) v = high.tick(v);
    const float out_l = out[k] * (s.dry[0][k] * (1.0f - mix[k]) + v[0] * mix[k]);
    const float out_r = out[k] * (s.dry[1][k] * (1.0f - mix[k]) + v[1] * mix[k]);
    left[k] = out_l;
    right[k] = out_r;
    mono[k] = (out_l + out_r) * 0.5f;
  }
  dropout_gain_ = gain;
  if constexpr (Tape) head_bump_ = bump, top_loss_ = loss;
  if constexpr (Low) tone_lowpass_ = low;
  if constexpr (High) tone_highpass_ = high;
}

// One run in passes: the serial part (noise, wow and flutter, the delay lines and the dropouts' random
// draws, in the order the random source serves them), then each module that is on over the whole run,
// then the dropout gain, the tone, the mix and the output.
void Retro::run(float* left, float* right, size_t n, bool playing, bool reading, float (&peaks)[3]) {
  const float tone = tone_.tick();
  if (!(std::fabs(tone - designed_tone_) <= 0.0001f)) set_tone(tone);
  if (!(std::fabs(glides_[MAGNETIC].value - designed_magnetic_) <= 0.0001f))
    design_magnetic(glides_[MAGNETIC].value);
  glides_[GATE].set(playing ? 1.0f : 0.0f);
  Scratch s;
  auto& g = s.g;
  for (size_t i = 0; i < GLIDES; ++i) glides_[i].ramp(g[i], n);
  draw(s, n);
  wobble(s, n, reading);
  if (reading) {
    for (size_t k = 0; k < n; ++k) s.noise_level[k] = std::fabs(s.noise[0][k]);
    for (size_t k = 0; k < n; ++k) peaks[1] = std::max(peaks[1], peak_of(left[k], right[k]));
    for (size_t k = 0; k < n; ++k) peaks[0] = std::max(peaks[0], s.noise_level[k]);
  }
  read_lines(left, right, s, n);
  drive(s, n);
  digital(s, n);
  room(s, n);
  const bool tape = magnetic(s, n);

  float dropout[RUN], mono[RUN];
  // One flat table: GCC 12's UBSan checks an index into a nested table of member-function pointers
  // against a value it never computed, and the asan preset stops at the report.
  using Finish = void (Retro::*)(Scratch&, size_t, float*, float*, float*, float*);
  static constexpr Finish FINISH[8] = {
      &Retro::finish<false, false, false>, &Retro::finish<false, false, true>,
      &Retro::finish<false, true, false>,  &Retro::finish<false, true, true>,
      &Retro::finish<true, false, false>,  &Retro::finish<true, false, true>,
      &Retro::finish<true, true, false>,   &Retro::finish<true, true, true>};
  const size_t which = (tape ? 4u : 0u) + (tone_lowpass_on_ ? 2u : 0u) + (tone_highpass_on_ ? 1u : 0u);
  (this->*FINISH[which])(s, n, left, right, dropout, mono);
  if (reading) {
    for (size_t k = 0; k < n; ++k) peaks[2] = std::max(peaks[2], peak_of(left[k], right[k]));
    traces_.push_block(TRACE_PITCH, {s.pitch, n});
    traces_.push_block(TRACE_NOISE, {s.noise_level, n});
    traces_.push_block(TRACE_DROPOUT, {dropout, n});
    traces_.push_audio_block(0, {mono, n});
  }

  // Whatever stopped being finite starts again from silence.
  for (BiquadLanes* b : {&vinyl_, &hiss_highpass_, &hiss_shelf_}) b->recover();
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
