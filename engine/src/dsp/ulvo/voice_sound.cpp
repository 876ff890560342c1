// The sounding half of a voice: oscillators and their warp modulators, the sub oscillator, the
// noise source and the two filters, for one control block.
#include <algorithm>
#include <cmath>

#include "dsp/ulvo/voice.h"

namespace plenvor::dsp::ulvo::voice {
namespace {

// Turns the pitches and offsets already worked out for a block into sound on three stereo buses.
// oscillators() computes four frequencies, has modulators() fill one warp signal for each, renders
// the oscillators that are on and then calls sub(); noise() adds to the same buses. filters()
// reads the buses and edits them in place, so it has to follow all the sources. Phases, filter
// memories and last gains carry over between blocks, and fresh_ makes the sub and the noise begin
// at their new values instead of the stored ones. The frame count must be 1 to osc::MAX_FRAMES.
constexpr size_t SUB_ON = param_index(ULVO_PARAMS, "sub_on");
constexpr size_t NOISE_ON = param_index(ULVO_PARAMS, "noise_on");
constexpr size_t FILTER1_ON = param_index(ULVO_PARAMS, "filter1_on");
constexpr size_t FILTER2_ON = param_index(ULVO_PARAMS, "filter2_on");
constexpr size_t ROUTING = param_index(ULVO_PARAMS, "routing");
constexpr size_t FILTER_BALANCE = param_index(ULVO_PARAMS, "filter_balance");
// The code below reaches rows by fixed distance from an "on" row; these checks stop the build if
// the checked rows move in the parameter table.
static_assert(OSC1_ON + OSC_ROUTE == param_index(ULVO_PARAMS, "osc1_route"));
static_assert(OSC1_ON + OSC_PHASE_RAND == param_index(ULVO_PARAMS, "osc1_phase_rand"));
static_assert(SUB_ON + 5 == param_index(ULVO_PARAMS, "sub_route"));
static_assert(NOISE_ON + 6 == param_index(ULVO_PARAMS, "noise_route"));
static_assert(FILTER1_ON + 7 == param_index(ULVO_PARAMS, "filter1_mix"));

constexpr float QUARTER_PI = 0.78539816339744830962f;
constexpr float SQRT2 = 1.41421356237309505f;
constexpr float TWO_PI = 6.28318530717958647692f;

// Truncates to 0..hi. The negated test also sends NaN to 0, and the bound is tested before the
// cast because converting an out-of-range float is undefined. With hi 3, 2.9 gives 2 and 7 gives
// 3.
uint32_t trunc_u(float v, uint32_t hi) {
  if (!(v > 0.0f)) return 0;
  return v >= static_cast<float>(hi) ? hi : static_cast<uint32_t>(v);
}

float hz(float pitch) { return 440.0f * std::exp2((pitch - 69.0f) / 12.0f); }

// A full cycle is 2^32, so phases wrap by unsigned overflow. The cap of 0.49 cycles per sample
// keeps the step below 2^31, which sub() needs for its signed difference.
uint32_t increment_of(float ratio) {
  return static_cast<uint32_t>(static_cast<double>(std::min(ratio, 0.49f)) * 4294967296.0);
}

// Level and pan gains: level sqrt2 cos, sin of (pan + 1) pi / 4.
std::array<float, 2> pan_gains(float level, float pan) {
  // Centre gives pi / 4 and so a gain of level on both sides; hard left gives sqrt2 times level
  // and 0. The sum of the squares stays the same across the range.
  const float theta = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * QUARTER_PI;
  return {level * SQRT2 * std::cos(theta), level * SQRT2 * std::sin(theta)};
}

}  // namespace

// The octave comes from the raw row, so matrix offsets don't reach it, while semitones and cents
// do. Base 60, octave -1, semi 7 and fine 50 give 55.5.
float Voice::osc_pitch(const Context& c, size_t k) const {
  const size_t base = OSC1_ON + k * OSC_STRIDE;
  return base_ + 12.0f * c.params->raw[base + OSC_OCTAVE] + read(c, base + OSC_SEMI) +
         read(c, base + OSC_FINE) / 100.0f;
}

void Voice::modulators(const Context& c, const std::array<float, 4>& freq, float (*mod)[osc::MAX_FRAMES],
                       size_t n) {
  const Params& p = *c.params;
  for (size_t k = 0; k < 4; ++k) {
    // Whether the oscillator itself is on isn't checked here: one that is switched off can still
    // feed a warp.
    if (!c.warp_mod || !(*c.warp_mod)[k]) {
      std::fill_n(mod[k], n, 0.0f);
      continue;
    }
    const uint32_t inc = increment_of(freq[k] / c.sample_rate);
    if (k == 3) {
      uint32_t phase = sub_phase_;  // the sub advances its own phase
      osc::modulator(*c.sub_table, trunc_u(p.raw[SUB_ON + 1], 3), inc, phase, mod[k], n);
      continue;
    }
    const tables::Table* table = (*c.tables)[k];
    if (!table) {
      std::fill_n(mod[k], n, 0.0f);
      continue;
    }
    const uint32_t F = std::max<uint32_t>(table->frames, 1);
    const float pos = std::clamp(read(c, OSC1_ON + k * OSC_STRIDE + OSC_POS), 0.0f, 1.0f);
    // Nearest frame, without blending: 256 frames at position 0.5 give lround(127.5) = 128.
    const uint32_t frame =
        std::min(static_cast<uint32_t>(std::lround(pos * static_cast<float>(F - 1))), F - 1);
    osc::modulator(*table, frame, inc, osc_[k].mod_phase, mod[k], n);
  }
}

void Voice::oscillators(const Context& c, osc::Buses& buses, size_t n) {
  const Params& p = *c.params;
  std::array<float, 4> freq{};
  for (size_t k = 0; k < 3; ++k) freq[k] = hz(osc_pitch(c, k));
  freq[3] = hz(base_ + 12.0f * p.raw[SUB_ON + 2]);

  float mod[4][osc::MAX_FRAMES];
  // Runs before any rendering, since an oscillator may take its warp from a later one or from the
  // sub.
  modulators(c, freq, mod, n);

  for (size_t k = 0; k < 3; ++k) {
    const size_t b = OSC1_ON + k * OSC_STRIDE;
    if (!(p.raw[b] > 0.5f)) continue;
    osc::Settings s;
    s.table = (*c.tables)[k];
    s.freq = freq[k];
    s.position = read(c, b + OSC_POS);
    s.level = read(c, b + OSC_LEVEL);
    s.pan = read(c, b + OSC_PAN);
    s.detune = read(c, b + OSC_DETUNE);
    s.blend = read(c, b + OSC_BLEND);
    s.width = read(c, b + OSC_WIDTH);
    s.amount = read(c, b + OSC_WARP_AMT);
    s.unison = trunc_u(p.raw[b + OSC_UNISON], 16);
    s.warp = trunc_u(p.raw[b + OSC_WARP], 255);
    s.route = trunc_u(p.raw[b + OSC_ROUTE], 3);
    // The limit of 3 keeps the index inside both freq and mod, where 3 is the sub.
    const uint32_t src = trunc_u(p.raw[b + OSC_WARP_SRC], 3);
    s.mod_freq = freq[src];
    osc::render(osc_[k], s, mod[src], c.sample_rate, buses, n);
  }
  sub(c, freq[3], buses, n);
}

void Voice::sub(const Context& c, float freq, osc::Buses& buses, size_t n) {
  const Params& p = *c.params;
  const uint32_t inc = increment_of(freq / c.sample_rate);
  // The increment glides from the last block's value to this one's. From 1000 to 1640 over 64
  // frames delta is 10, and the last frame steps by exactly 1640. A remainder lost in the division
  // doesn't build up, because the stored value is the exact target.
  const uint32_t from = fresh_ ? inc : sub_increment_;
  sub_increment_ = inc;
  const auto delta = static_cast<int32_t>((static_cast<int64_t>(inc) - static_cast<int64_t>(from)) /
                                          static_cast<int64_t>(n));
  if (!(p.raw[SUB_ON] > 0.5f)) {
    // A silent sub that feeds a warp must still move its phase, as modulators() only advances a
    // copy; otherwise each block would restart the same stretch of the cycle.
    if (c.warp_mod && (*c.warp_mod)[3]) sub_phase_ += static_cast<uint32_t>(n) * inc;
    return;
  }
  const tables::Table& table = *c.sub_table;
  const uint32_t level = osc::level_of(1.0f, static_cast<float>(inc) * (1.0f / 4294967296.0f));
  const uint32_t frame = std::min(trunc_u(p.raw[SUB_ON + 1], 3), std::max<uint32_t>(table.frames, 1) - 1);
  const float* cycle = table.cycle(level, frame).data();
  float x[osc::MAX_FRAMES];
  uint32_t step = from, phase = sub_phase_;
  for (size_t i = 0; i < n; ++i) {
    x[i] = osc::read(cycle, phase);
    // A negative delta works through unsigned wraparound.
    step += static_cast<uint32_t>(delta);
    phase += step;
  }
  sub_phase_ = phase;
  const auto g = pan_gains(read(c, SUB_ON + 3), read(c, SUB_ON + 4));
  const float pl = fresh_ ? g[0] : sub_gain_l_, pr = fresh_ ? g[1] : sub_gain_r_;
  osc::add_routed(x, x, trunc_u(p.raw[SUB_ON + 5], 3), pl, pr, g[0], g[1], buses, n);
  sub_gain_l_ = g[0];
  sub_gain_r_ = g[1];
}

float Voice::noise_sample(size_t ch, uint32_t type, float step) {
  // A reference, so each draw advances the channel's own generator. The state must not be 0, which
  // xorshift maps to itself.
  uint32_t& x = noise_random_[ch];
  switch (type) {
    case 0: return 0.7f * u(x = xs(x));
    case 1: {
      const float w = u(x = xs(x));
      auto& b = pink_[ch];
      b[0] = 0.99765f * b[0] + 0.0990460f * w;
      b[1] = 0.963f * b[1] + 0.2965164f * w;
      b[2] = 0.57f * b[2] + 1.0526913f * w;
      return 0.22f * (b[0] + b[1] + b[2] + 0.1848f * w);
    }
    case 2: {
      brown_[ch] = 0.997f * (brown_[ch] + 0.045f * u(x = xs(x)));
      return 2.6f * brown_[ch];
    }
    default:
      if (step) hold_[ch] = 0.7f * u(x = xs(x));
      return hold_[ch];
  }
}

void Voice::noise(const Context& c, osc::Buses& buses, size_t n) {
  const Params& p = *c.params;
  if (!(p.raw[NOISE_ON] > 0.5f)) return;
  const uint32_t type = trunc_u(p.raw[NOISE_ON + 1], 3);
  const float colour = read(c, NOISE_ON + 5);
  const float sr = c.sample_rate;
  // Held noise draws new values at 16 times the note's frequency: at pitch 60 and 48 kHz the step
  // is about 0.087, a new value every 11 or 12 frames. The cap at 1 means one subtraction is
  // enough to bring the phase back below 1.
  const float advance = std::min(16.0f * hz(pitch_) / sr, 1.0f);
  float out[2][osc::MAX_FRAMES];
  for (size_t i = 0; i < n; ++i) {
    bool step = false;
    if (type == 3) {
      noise_phase_ += advance;
      if (noise_phase_ >= 1.0f) {
        noise_phase_ -= 1.0f;
        step = true;
      }
    }
    out[0][i] = noise_sample(0, type, step);
    out[1][i] = noise_sample(1, type, step);
  }
  if (std::fabs(colour) > 0.01f) {
    // Negative colour is a low-pass falling from 18 kHz towards 200 Hz at -1; positive is a
    // high-pass rising from 40 Hz to 9 kHz at 1.
    const float f = colour < 0.0f ? std::min(18000.0f * std::pow(90.0f, colour), 0.45f * sr)
                                  : std::min(40.0f * std::pow(225.0f, colour), 0.45f * sr);
    const float e = std::exp(-TWO_PI * f / sr);
    for (size_t ch = 0; ch < 2; ++ch) {
      float y = colour_[ch];
      for (size_t i = 0; i < n; ++i) {
        const float x = out[ch][i];
        if (colour < 0.0f) {
          y += (1.0f - e) * (x - y);
          out[ch][i] = y;
        } else {
          // Subtracts the low-pass state from before this sample, so the output must be taken
          // before y is updated.
          out[ch][i] = x - y;
          y += (1.0f - e) * (x - y);
        }
      }
      colour_[ch] = y;
    }
  }
  const float width = p.raw[NOISE_ON + 4];
  // Narrows by pulling the right channel towards the left: 0 makes them equal, 0.5 halves the
  // difference.
  if (width < 0.999f)
    for (size_t i = 0; i < n; ++i) out[1][i] = out[0][i] + width * (out[1][i] - out[0][i]);
  const auto g = pan_gains(read(c, NOISE_ON + 2), read(c, NOISE_ON + 3));
  const float pl = fresh_ ? g[0] : noise_gain_l_, pr = fresh_ ? g[1] : noise_gain_r_;
  osc::add_routed(out[0], out[1], trunc_u(p.raw[NOISE_ON + 6], 3), pl, pr, g[0], g[1], buses, n);
  noise_gain_l_ = g[0];
  noise_gain_r_ = g[1];
}

void Voice::filters(const Context& c, osc::Buses& buses, float* mix_l, float* mix_r, size_t n) {
  const Params& p = *c.params;
  auto settings = [&](size_t on) {
    filter::Settings s;
    s.type = trunc_u(p.raw[on + 1], 255);
    s.cutoff = read(c, on + 2);
    s.resonance = read(c, on + 3);
    s.drive = read(c, on + 4);
    const float kt = p.raw[on + 5];
    // With full tracking, pitch 72 doubles the cutoff and 48 halves it.
    if (kt != 0.0f) s.cutoff *= std::exp2(kt * (pitch_ - 60.0f) / 12.0f);
    s.morph = read(c, on + 6);
    s.mix = read(c, on + 7);
    return s;
  };
  const bool on1 = p.raw[FILTER1_ON] > 0.5f, on2 = p.raw[FILTER2_ON] > 0.5f;
  const float b = read(c, FILTER_BALANCE);
  // Must precede the merge below, so that in series the second filter receives the first one's
  // output.
  if (on1) filter1_.process(settings(FILTER1_ON), buses.l[0], buses.r[0], n);
  float w1, w2;
  if (p.raw[ROUTING] < 0.5f) {
    for (size_t i = 0; i < n; ++i) {
      buses.l[1][i] += buses.l[0][i];
      buses.r[1][i] += buses.r[0][i];
    }
    // In series, balance 0 hears only the first filter, 0.25 half of each, and 0.5 or more only
    // the second. With the second filter off, bus 1 already contains bus 0, so bus 0 gets no
    // weight and isn't counted twice.
    w1 = on2 ? std::max(1.0f - 2.0f * b, 0.0f) : 0.0f;
    w2 = on2 ? std::min(2.0f * b, 1.0f) : 1.0f;
  } else {
    // In parallel both buses are at full gain at 0.5, and moving away fades only one: 0.25 gives 1
    // and 0.5.
    w1 = std::min(2.0f * (1.0f - b), 1.0f);
    w2 = std::min(2.0f * b, 1.0f);
  }
  if (on2) filter2_.process(settings(FILTER2_ON), buses.l[1], buses.r[1], n);
  for (size_t i = 0; i < n; ++i) {
    // Bus 2 skips both filters and the balance. The mix is overwritten, not added to.
    mix_l[i] = buses.l[2][i] + w1 * buses.l[0][i] + w2 * buses.l[1][i];
    mix_r[i] = buses.r[2][i] + w1 * buses.r[0][i] + w2 * buses.r[1][i];
  }
}

}  // namespace plenvor::dsp::ulvo::voice
