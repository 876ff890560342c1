/*
 * Renders one block of a unison wavetable oscillator and adds it to stereo buses. render picks a
 * single table level from pitch and warp, sums the copies into local buffers, then lets add_routed
 * apply the output gain. Phases are unsigned 32-bit fractions of a cycle, so a wrap is plain
 * integer overflow. State carries phases, increments, frame position and gains between blocks,
 * which therefore have to be rendered in order. While its fresh flag is set, a block starts at its
 * targets instead of gliding, and render clears the flag last.
 */
#include "dsp/ulvo/osc.h"

#include <algorithm>
#include <cmath>

namespace plenvor::dsp::ulvo::osc {
namespace {

constexpr float TWO_PI = 6.28318530717958647692f;
constexpr float QUARTER_PI = 0.78539816339744830962f;
constexpr float SQRT2 = 1.41421356237309505f;
constexpr float LN2_12 = 0.69314718055994530942f / 12.0f;
constexpr float JITTER[16] = {0.0f,    0.031f, -0.024f, 0.047f, -0.038f, 0.019f, -0.051f, 0.027f,
                              -0.013f, 0.042f, -0.029f, 0.011f, -0.044f, 0.035f, -0.017f, 0.023f};

// Turns cycles per sample into a 32-bit phase step: 0.25 becomes 1073741824. The 0.49 cap holds
// steps below half a cycle, so the difference of two also fits an int32_t delta.
uint32_t increment_of(float ratio) {
  return static_cast<uint32_t>(static_cast<double>(std::min(ratio, 0.49f)) * 4294967296.0);
}

// Estimates how much faster than the phase the read position moves at its steepest, for choosing
// the table level. Sync at full amount gives 8 and pwm 1 / 0.08 = 12.5; phase distortion would
// give 25 and is cut to 16.
float bandwidth(const Settings& s) {
  const float a = s.amount;
  float b = 1.0f;
  switch (s.warp) {
    case SYNC: b = 1.0f + 7.0f * a; break;
    case BEND_PLUS:
    case BEND_MINUS: b = std::exp2(2.5f * a); break;
    case PWM: b = 1.0f / std::max(1.0f - 0.92f * a, 1e-6f); break;
    case MIRROR: b = 1.0f + a; break;
    case FM: b = 1.0f + 4.0f * a * a * TWO_PI * std::min(s.mod_freq / std::max(s.freq, 1.0f), 8.0f); break;
    case PHASE_DIST: b = 0.5f / std::max(0.5f - 0.48f * a, 1e-6f); break;
    default: break;
  }
  return std::min(b, 16.0f);
}

// The read position y in [0, 1] of a warped phase x (fm reads its modulator sample m).
inline float warped(uint32_t warp, float a, float x, float m, float power, float q) {
  switch (warp) {
    case SYNC: {
      const float y = (1.0f + 7.0f * a) * x;
      return y - std::floor(y);
    }
    case BEND_PLUS: return std::pow(x, power);
    case BEND_MINUS: return 1.0f - std::pow(1.0f - x, power);
    case PWM: return std::min(x / (1.0f - 0.92f * a), 1.0f);
    case MIRROR: return x < 0.5f ? (1.0f + a) * x : 2.0f * a + (1.0f - 3.0f * a) * x;
    case FM: {
      const float y = x + 4.0f * a * a * m;
      return y - std::floor(y);
    }
    case PHASE_DIST: {
      const float k = 0.5f - 0.48f * a;
      return x < k ? 0.5f * x / k : 0.5f + 0.5f * (x - k) / (1.0f - k);
    }
    default: return std::floor(x * q) / q;  // quantize
  }
}

inline float read_at(const float* cycle, float y) {
  // Stops just under 2048 so that i is at most 2047; cycle[i + 1] can still reach index 2048, so a
  // cycle needs 2049 samples.
  const float r = std::clamp(y * 2048.0f, 0.0f, 2047.999f);
  const auto i = static_cast<uint32_t>(r);
  const float f = r - static_cast<float>(i);
  return cycle[i] + f * (cycle[i + 1] - cycle[i]);
}

struct Copy {
  float gain_l, gain_r;
  uint32_t from, to;
};

// Spread, detune, increment and pan gains of copy u of U.
Copy copy_of(State& st, const Settings& s, size_t u, size_t U, float centre, float side, float sr) {
  float t = 0.0f;
  if (U > 1) {
    t = 2.0f * static_cast<float>(u) / static_cast<float>(U - 1) - 1.0f;
    t += std::fabs(t) * (1.0f - std::fabs(t)) * JITTER[u % 16] * 8.0f / static_cast<float>(U);
    t = std::clamp(t, -1.0f, 1.0f);
  }
  const float x = s.detune * t * LN2_12;
  // The second-order series stands in for exp(x): one semitone up gives 1.05943 against the exact
  // 1.05946.
  const uint32_t inc = increment_of(s.freq * (1.0f + x + 0.5f * x * x) / sr);
  const uint32_t from = st.fresh ? inc : st.increment[u];
  st.increment[u] = inc;
  const bool centred = U % 2 == 1 ? u == (U - 1) / 2 : (u == U / 2 - 1 || u == U / 2);
  const float g = U == 1 ? 1.0f : centred ? centre : side;
  if (U == 1) return {g, g, from, inc};
  const float sq = std::sqrt(std::fabs(t));
  float sign = t < 0.0f ? -1.0f : 1.0f;
  // Flips the side of every other pair, so that the sharp copies don't all land on the right: with
  // four copies the marks are 4, 2, 2, 4 and the inner two swap.
  const auto mark = static_cast<uint32_t>(std::abs(2 * static_cast<long>(u) - static_cast<long>(U - 1)) + 1);
  if (mark & 2u) sign = -sign;
  const float pan =
      std::clamp(sign * (std::min(s.width, 1.0f) * sq + std::clamp(s.width - 1.0f, 0.0f, 1.0f) * (1.0f - sq)),
                 -1.0f, 1.0f);
  const float theta = (pan + 1.0f) * QUARTER_PI;
  return {g * SQRT2 * std::cos(theta), g * SQRT2 * std::sin(theta), from, inc};
}

struct Frames {
  const float* a;
  const float* b;
  float start, morph;  // morph from `start` to `morph` across the block
};

Frames frames_of(State& st, const Settings& s, uint32_t level) {
  const tables::Table& table = *s.table;
  const uint32_t F = std::max<uint32_t>(table.frames, 1);
  const float p = std::clamp(s.position, 0.0f, 1.0f) * static_cast<float>(F - 1);
  const uint32_t i = std::min(static_cast<uint32_t>(p), F - 1);
  const uint32_t j = std::min(i + 1, F - 1);
  const float morph = j == i ? 0.0f : p - static_cast<float>(i);
  float start = morph;
  // A glide makes sense only between the same two frames. With five frames, position 0.3 gives p =
  // 1.2: coming from 1.6 the morph slides from 0.6 to 0.2, coming from 2.6 it is 0.2 at once.
  if (!st.fresh && std::min(static_cast<uint32_t>(st.frame_pos), F - 1) == i)
    start = j == i ? 0.0f : st.frame_pos - static_cast<float>(i);
  st.frame_pos = p;
  return {table.cycle(level, i).data(), table.cycle(level, j).data(), start, morph};
}

void plain_copy(const Frames& fr, const Copy& c, uint32_t& phase, float* l, float* r, size_t n) {
  // Signed and widened because the step may fall as well as rise. The division truncates, so inc
  // can end slightly short of c.to, but the next block starts from the stored target and the error
  // does not build up.
  const auto delta = static_cast<int32_t>((static_cast<int64_t>(c.to) - static_cast<int64_t>(c.from)) /
                                          static_cast<int64_t>(n));
  uint32_t inc = c.from;
  uint32_t ph = phase;
  if (fr.start != 0.0f || fr.morph != 0.0f) {
    const float dm = (fr.morph - fr.start) / static_cast<float>(n);
    float m = fr.start;
    for (size_t i = 0; i < n; ++i) {
      m += dm;
      const float a = read(fr.a, ph);
      const float v = a + m * (read(fr.b, ph) - a);
      l[i] += c.gain_l * v;
      r[i] += c.gain_r * v;
      inc += static_cast<uint32_t>(delta);
      ph += inc;
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      const float v = read(fr.a, ph);
      l[i] += c.gain_l * v;
      r[i] += c.gain_r * v;
      inc += static_cast<uint32_t>(delta);
      ph += inc;
    }
  }
  phase = ph;
}

void warped_copy(const Settings& s, const Frames& fr, const Copy& c, const float* mod, uint32_t& phase,
                 float* l, float* r, size_t n) {
  const auto delta = static_cast<int32_t>((static_cast<int64_t>(c.to) - static_cast<int64_t>(c.from)) /
                                          static_cast<int64_t>(n));
  const float a = s.amount;
  const float power = std::exp2(2.5f * a);
  const float q = std::max(std::round(std::exp2(8.0f - 7.0f * a)), 2.0f);
  // No glide here, unlike plain_copy: a changed morph applies from the first sample of the block.
  const float m = fr.morph;
  const float sync_depth = std::min(8.0f * a, 1.0f);
  uint32_t inc = c.from;
  uint32_t ph = phase;
  for (size_t i = 0; i < n; ++i) {
    const float x = static_cast<float>(ph) * (1.0f / 4294967296.0f);
    const float y = warped(s.warp, a, x, mod ? mod[i] : 0.0f, power, q);
    float v = read_at(fr.a, y);
    if (m != 0.0f) v += m * (read_at(fr.b, y) - v);
    // Sync jumps where the phase wraps, so both ends of the cycle fade to zero over 1/24 of its
    // length. The fade deepens with the amount, from none at 0 to full at 0.125.
    if (s.warp == SYNC) v *= 1.0f - sync_depth * (1.0f - std::min({24.0f * x, 24.0f * (1.0f - x), 1.0f}));
    l[i] += c.gain_l * v;
    r[i] += c.gain_r * v;
    inc += static_cast<uint32_t>(delta);
    ph += inc;
  }
  phase = ph;
}

}  // namespace

uint32_t level_of(float b, float inc) { return tables::level_for(std::max(b * std::min(inc, 0.49f), 1e-9f)); }

uint32_t start_phase(float phase, float rand, float r) {
  double p = static_cast<double>(phase) + static_cast<double>(rand) * static_cast<double>(r);
  p -= std::floor(p);
  // A tiny negative p can leave the floor step as exactly 1, and 2^32 does not fit; the cap turns
  // it into the last phase.
  return static_cast<uint32_t>(std::min(p * 4294967296.0, 4294967295.0));
}

void add_routed(const float* x, const float* y, uint32_t route, float pl, float pr, float l, float r,
                Buses& buses, size_t n) {
  const float inv = 1.0f / static_cast<float>(n);
  const float dl = (l - pl) * inv, dr = (r - pr) * inv;
  auto add = [&](size_t bus) {
    float* bl = buses.l[bus];
    float* br = buses.r[bus];
    for (size_t i = 0; i < n; ++i) {
      // Counting from 1 puts the last sample on the target gain, where the next block's ramp
      // begins.
      const float fi = static_cast<float>(i + 1);
      bl[i] += (pl + fi * dl) * x[i];
      br[i] += (pr + fi * dr) * y[i];
    }
  };
  switch (route) {
    case FILTER1: add(0); break;
    case FILTER2: add(1); break;
    case BOTH:
      add(0);
      add(1);
      break;
    default: add(2); break;
  }
}

void render(State& st, const Settings& s, const float* mod, float sample_rate, Buses& buses, size_t n) {
  n = std::min(n, MAX_FRAMES);
  if (n == 0 || !s.table) return;
  const size_t U = std::clamp<uint32_t>(s.unison, 1, MAX_UNISON);
  const float b = bandwidth(s);
  // One level serves all copies, so it allows for the sharpest: 0.06 per unit of detune lies just
  // above a semitone's 0.0595.
  const uint32_t level = level_of(b, s.freq * (1.0f + 0.06f * s.detune) / sample_rate);
  const Frames fr = frames_of(st, s, level);

  const float side = s.blend / std::sqrt(static_cast<float>(U));
  const float c = U % 2 == 0 ? 2.0f : 1.0f;
  // Keeps the squares of the copy gains summing to 1: four copies at blend 1 get 0.5 each, while
  // at blend 0 the middle two get 0.707 and the others nothing.
  const float centre = std::sqrt(std::max(0.0f, (1.0f - (static_cast<float>(U) - c) * side * side) / c));

  float sum_l[MAX_FRAMES] = {};
  float sum_r[MAX_FRAMES] = {};
  // Ring leaves the read position alone and is applied to the finished sum below; values past
  // QUANTIZE play unwarped.
  const bool plain = s.warp == OFF || s.warp == RING || s.warp > QUANTIZE;
  for (size_t u = 0; u < U; ++u) {
    const Copy cp = copy_of(st, s, u, U, centre, side, sample_rate);
    if (plain)
      plain_copy(fr, cp, st.phase[u], sum_l, sum_r, n);
    else
      warped_copy(s, fr, cp, mod, st.phase[u], sum_l, sum_r, n);
  }
  if (s.warp == RING && s.amount > 0.0f) {
    for (size_t i = 0; i < n; ++i) {
      const float g = (1.0f - s.amount) + s.amount * (mod ? mod[i] : 0.0f);
      sum_l[i] *= g;
      sum_r[i] *= g;
    }
  }

  const float theta = (std::clamp(s.pan, -1.0f, 1.0f) + 1.0f) * QUARTER_PI;
  const float gl = s.level * SQRT2 * std::cos(theta), gr = s.level * SQRT2 * std::sin(theta);
  const float pl = st.fresh ? gl : st.gain_l, pr = st.fresh ? gr : st.gain_r;
  add_routed(sum_l, sum_r, s.route, pl, pr, gl, gr, buses, n);
  st.gain_l = gl;
  st.gain_r = gr;
  st.fresh = false;
}

void modulator(const tables::Table& table, uint32_t frame, uint32_t inc, uint32_t& phase, float* out,
               size_t n) {
  const uint32_t level = level_of(1.0f, static_cast<float>(inc) * (1.0f / 4294967296.0f));
  // A frame past the end reads the last one, and there is no morph between frames.
  const float* cycle = table.cycle(level, std::min(frame, std::max<uint32_t>(table.frames, 1) - 1)).data();
  uint32_t ph = phase;
  for (size_t i = 0; i < n; ++i) {
    out[i] = read(cycle, ph);
    ph += inc;
  }
  phase = ph;
}

}  // namespace plenvor::dsp::ulvo::osc
