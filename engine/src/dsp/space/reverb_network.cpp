#include "dsp/space/reverb_network.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "dsp/avx2_clones.h"
#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/space/reverb_display.h"
#include "dsp/wide.h"
#include "dsp/wide_pairs.h"

namespace plenvor::dsp::space {

namespace {

constexpr size_t RUN = NETWORK_RUN;
constexpr size_t GUARD = NETWORK_RUN + 1;
constexpr size_t LINES = NETWORK_LINES;

// The small steps below go inline into both builds of the runs.
#define ALWAYS_INLINE [[gnu::always_inline]] inline
// A lambda goes inline too: otherwise it would be built for the baseline alone.
#define ALWAYS_INLINE_LAMBDA __attribute__((always_inline))

// held_for_memory lane by lane.
using dsp::held_for_memory;
ALWAYS_INLINE Wide held_for_memory(Wide v) {
  return v > MEMORY_LIMIT ? wide(MEMORY_LIMIT) : (v < -MEMORY_LIMIT ? wide(-MEMORY_LIMIT) : v);
}

// A delay held to [1, top] (NaN reads as 1), lane by lane: the floor first, then the top (above 1).
ALWAYS_INLINE Wide held(Wide d, float top) {
  const Wide low = d > 1.0f ? d : wide(1.0f);
  return low < top ? low : wide(top);
}

// A delay held to [1, top] (NaN reads as 1).
ALWAYS_INLINE float held(float d, float top) { return d > 1.0f ? (d < top ? d : top) : 1.0f; }

// Reads a line of n samples written up to (and not including) position at + i, at the delay of
// each frame i, interpolating linearly: later + frac x (earlier - later). Pads out to whole vectors
// with zeros.
void read_each(const float* line, size_t n, size_t at, const float* delays, size_t frames, float* out) {
  for (size_t i = 0; i < frames; ++i) {
    const size_t whole = static_cast<size_t>(delays[i]);
    const float frac = delays[i] - static_cast<float>(whole);
    size_t later = at + i + n - whole;
    if (later >= n) later -= n;
    const size_t earlier = later == 0 ? n - 1 : later - 1;
    out[i] = line[later] + frac * (line[earlier] - line[later]);
  }
  std::fill(out + frames, out + whole_wide(frames), 0.0f);
}

// p[i] + frac x (p[i - 1] - p[i]) for frames rounded up to whole eight-lane vectors, into out or
// added to it times a gain.
ALWAYS_INLINE void interpolate(const float* p, float frac, size_t frames, float* out) {
  for (size_t i = 0; i < frames; i += 8) {
    const Wide later = load_wide(p + i), earlier = load_wide(p + i - 1);
    store_wide(out + i, later + frac * (earlier - later));
  }
}
ALWAYS_INLINE void interpolate_add(const float* p, float frac, size_t frames, float gain, float* acc) {
  for (size_t i = 0; i < frames; i += 8) {
    const Wide later = load_wide(p + i), earlier = load_wide(p + i - 1);
    store_wide(acc + i, load_wide(acc + i) + gain * (later + frac * (earlier - later)));
  }
}

// Where a read at one delay for the whole run starts: the later sample of frame 0 and the fraction.
// Answers whether the run is one straight stretch of the line (whole vectors), else it wraps.
ALWAYS_INLINE bool straight(size_t n, size_t at, float delay, size_t frames, size_t& later, float& frac) {
  const size_t whole = static_cast<size_t>(delay);
  frac = delay - static_cast<float>(whole);
  later = at + n - whole;
  if (later >= n) later -= n;
  return later != 0 && later + whole_wide(frames) <= n;
}

// read_each at one delay for the whole run. Fills whole eight-lane vectors (out holds them).
ALWAYS_INLINE void read_fixed(const float* line, size_t n, size_t at, float delay, size_t frames,
                              float* out) {
  size_t later;
  float frac;
  if (straight(n, at, delay, frames, later, frac))
    return interpolate(line + later, frac, whole_wide(frames), out);
  float delays[RUN];
  std::fill_n(delays, frames, delay);
  read_each(line, n, at, delays, frames, out);
}

// acc[i] += gain x the read of read_fixed.
ALWAYS_INLINE void add_fixed(const float* line, size_t n, size_t at, float delay, size_t frames, float gain,
                             float* acc) {
  size_t later;
  float frac;
  if (straight(n, at, delay, frames, later, frac))
    return interpolate_add(line + later, frac, whole_wide(frames), gain, acc);
  float read[RUN];
  read_fixed(line, n, at, delay, frames, read);
  for (size_t i = 0; i < frames; ++i) acc[i] += gain * read[i];
}

// The early reflections while the pre-delay and the size hold still (per_ms: samples per
// millisecond of the table's times): each side's line read at eight delays, the reads summed into
// `early` in the taps' order, as add_fixed tap after tap would, but in registers. Answers false,
// with nothing added, when a read would wrap.
ALWAYS_INLINE bool settled_reflections(const AlgoRow& row, const PredelayLines& pre, float per_ms,
                                       float predelay, size_t frames, float (*early)[RUN]) {
  const float top = static_cast<float>(pre.n - 2);
  const float* starts[2][8];
  float fracs[2][8], gains[2][8];
  for (int t = 0; t < 8; ++t) {
    const float d = predelay + per_ms * row.taps[t][0] / 1000.0f;
    const int near = t % 2;
    for (int side = 0; side < 2; ++side) {
      const int s = side == 0 ? near : 1 - near;
      size_t later;
      if (!straight(pre.n, pre.at, held(side == 0 ? d : 1.07f * d, top), frames, later, fracs[s][t]))
        return false;
      starts[s][t] = pre.line[s] + later;
      gains[s][t] = side == 0 ? row.taps[t][1] : 0.6f * row.taps[t][1];
    }
  }
  for (int s = 0; s < 2; ++s) {
    for (size_t i = 0; i < whole_wide(frames); i += 8) {
      Wide sum = load_wide(early[s] + i);
      for (int t = 0; t < 8; ++t) {
        const Wide later = load_wide(starts[s][t] + i), earlier = load_wide(starts[s][t] + i - 1);
        sum = sum + gains[s][t] * (later + fracs[s][t] * (earlier - later));
      }
      store_wide(early[s] + i, sum);
    }
  }
  return true;
}

// read_each on a guarded line.
void read_guarded_each(const float* line, size_t n, size_t at, const float* delays, size_t frames,
                       float* out) {
  for (size_t i = 0; i < frames; ++i) {
    const size_t whole = static_cast<size_t>(delays[i]);
    const float frac = delays[i] - static_cast<float>(whole);
    size_t later = at + i + n - whole;
    if (later > n) later -= n;
    out[i] = line[later] + frac * (line[later - 1] - line[later]);
  }
  std::fill(out + frames, out + whole_wide(frames), 0.0f);
}

// A smoothed value's run (always monotonic) that holds still.
ALWAYS_INLINE bool constant(const float* v, size_t frames) { return v[0] == v[frames - 1]; }

// rows[i][0..7] for frames i (a multiple of four rows) into columns[j][i].
ALWAYS_INLINE void to_columns(const float (*rows)[LINES], size_t frames, float (*columns)[RUN]) {
  for (size_t i = 0; i < frames; i += 4) {
    for (size_t h = 0; h < LINES; h += 4) {
      Lanes v[4];
      for (int k = 0; k < 4; ++k) v[k] = load_lanes(rows[i + k] + h);
      transpose_lanes(v[0], v[1], v[2], v[3]);
      for (int k = 0; k < 4; ++k) store_lanes(columns[h + k] + i, v[k]);
    }
  }
}

// An 8 x 8 block in place: v[k][j] becomes v[j][k] (eight frames of eight lines into eight
// lines of eight frames).
ALWAYS_INLINE void transpose_wide(Wide (&v)[8]) {
  Wide t[8], u[8];
  for (int k = 0; k < 8; k += 2) {
    t[k] = __builtin_shufflevector(v[k], v[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[k + 1] = __builtin_shufflevector(v[k], v[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int k = 0; k < 8; k += 4) {
    u[k] = __builtin_shufflevector(t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[k + 1] = __builtin_shufflevector(t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[k + 2] = __builtin_shufflevector(t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[k + 3] = __builtin_shufflevector(t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int k = 0; k < 4; ++k) {
    v[k] = __builtin_shufflevector(u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    v[k + 4] = __builtin_shufflevector(u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// The end of a run's write into line `l` of n samples from `at`: frames [from, frames) from
// `values`, then the guard kept in step.
ALWAYS_INLINE void end_line(float* l, size_t n, size_t at, const float* values, size_t from, size_t frames) {
  for (size_t i = from; i < frames; ++i) l[at + i] = values[i];
  if (at < GUARD)
    for (size_t k = at; k < std::min(at + frames, GUARD); ++k) l[n + k] = l[k];
}

// GuardedLines::write on line `l` of n samples.
ALWAYS_INLINE void write_line(float* l, size_t n, size_t at, const float* values, size_t frames) {
  size_t i = 0;
  for (; i + 4 <= frames; i += 4) store_lanes(l + at + i, load_lanes(values + i));
  end_line(l, n, at, values, i, frames);
}

using WideUint = unsigned __attribute__((vector_size(32)));

// Where each line's read at `delay` falls for a frame: the earlier sample's place in the lines'
// allocation (from `base`, the frame's place at a delay of 0, less one) and the fraction.
ALWAYS_INLINE void place_reads(Wide delay, WideInt base, int wrap, WideInt offsets, int* places,
                               float* fracs) {
  const WideInt whole = __builtin_convertvector(delay, WideInt);
  // base - whole lies in [1, 2 wrap): less wrap when that is not below 0 (then as an unsigned
  // number it is the smaller).
  const WideUint place_u = reinterpret_cast<WideUint>(base - whole), less = place_u - wrap;
  WideInt place = reinterpret_cast<WideInt>(less < place_u ? less : place_u);
  store_wide(fracs, delay - __builtin_convertvector(whole, Wide));
  place += offsets;
  std::memcpy(places, &place, sizeof place);
}

// The damping filters' inputs over a run, (1 - coef) x the read, and their coefficients and the
// gains after them (a row per frame, or one row for the run when glide_step is 0).
struct DampSteps {
  const float (*feeds)[LINES];
  const float* coefs;
  const float* gains;
  size_t glide_step, frames;
};

// The damping, the run's one recursion over the lines: state = feed + coef x state, each state
// through flush_small, the outputs (state x gain) into outs.
ALWAYS_INLINE void damp_flushed(const DampSteps& d, float* states, float (*outs)[LINES]) {
  Wide state = load_wide(states);
  for (size_t i = 0; i < d.frames; ++i) {
    state = flush_small(load_wide(d.feeds[i]) + load_wide(d.coefs + d.glide_step * i) * state);
    store_wide(outs[i], state * load_wide(d.gains + d.glide_step * i));
  }
  store_wide(states, state);
}

// The lines' part of a run: per frame the modulated delays, the reads, the line all-passes (space),
// the damping filters and the gains, the eight lines side by side; then the Householder feedback
// written back into the lines and the two output taps. fed_l and fed_r hold the diffused inputs
// (padded to whole vectors); tl and tr receive the taps.
PLENVOR_AVX2_CLONES void run_lines(Network& net, const NetworkBlock& b, const NetworkControls& c,
                                   const float* fed_l, const float* fed_r, size_t frames, float* tl,
                                   float* tr) {
  const AlgoRow& row = *b.row;
  const size_t n = net.tails.n;
  const float top = static_cast<float>(n - 2);
  const float mod_scale = b.rate * row.mod_depth_ms / 1000.0f;
  const Wide rot_s = {b.rot_s, 1.13f * b.rot_s, b.rot_s, 1.13f * b.rot_s,
                      b.rot_s, 1.13f * b.rot_s, b.rot_s, 1.13f * b.rot_s};
  const int stride = static_cast<int>(net.tails.stride);
  const WideInt offsets = WideInt{0, 1, 2, 3, 4, 5, 6, 7} * stride;
  const int first = static_cast<int>(net.at + n) - 1;  // frame 0's earlier sample at a delay of 0
  const int wrap = static_cast<int>(n);
  const Wide spreads = {0.8f, 0.85f, 0.9f, 0.95f, 1.0f, 1.05f, 1.1f, 1.15f};

  // Per frame: the glides, the delays and where the reads fall, and (space) the all-pass delays.
  alignas(32) int places[RUN][LINES], ap_places[RUN][LINES];
  alignas(32) float fracs[RUN][LINES], ap_fracs[RUN][LINES];
  alignas(32) float gains[RUN][LINES], coefs[RUN][LINES];
  const size_t glide_step = net.gliding ? LINES : 0;
  const float* gain_at = net.gliding ? gains[0] : net.gains;
  const float* coef_at = net.gliding ? coefs[0] : net.damp_coefs;
  Wide pc = load_wide(net.phasor_cos), ps = load_wide(net.phasor_sin);
  Wide lengths = load_wide(net.lengths);
  WideInt moved = {-1};  // whether the last frame's glide changed anything
  alignas(32) float depths[RUN];  // the modulation's swing in samples
  for (size_t i = 0; i < frames; ++i) depths[i] = mod_scale * c.depth[i];
  const bool space = b.space, gliding = net.gliding;
  WideInt base = WideInt{} + first;  // frame i's earlier sample at a delay of 0
  for (size_t i = 0; i < frames; ++i, base += 1) {
    if (gliding) {
      const auto glide = [&moved](float* v, const float* target, float coef) {
        const Wide now = load_wide(v), next = now + (load_wide(target) - now) * coef;
        moved |= next != now;
        store_wide(v, next);
        return next;
      };
      moved = WideInt{};
      lengths = glide(net.lengths, b.targets.length, b.length_coef);
      store_wide(gains[i], glide(net.gains, b.targets.gain, b.base_coef));
      store_wide(coefs[i], glide(net.damp_coefs, b.targets.coef, b.base_coef));
    }
    const float depth = depths[i];
    place_reads(held(lengths + depth * ps * (1.0f + 0.25f * pc), top), base, wrap, offsets, places[i],
                fracs[i]);
    if (space) {
      const float ss = std::clamp(c.size[i], 0.0f, 1.0f) + 0.5f;
      const float allpass_base = b.rate * std::min(ss, 1.0f) * row.line_allpass_ms / 1000.0f;
      place_reads(held(allpass_base * spreads + 0.3f * depth * pc, top), base, wrap, offsets, ap_places[i],
                  ap_fracs[i]);
    }
    const Wide cn = pc, sn = ps;  // rotate (odd lines a little faster)
    pc = cn * b.rot_c - sn * rot_s;
    ps = cn * rot_s + sn * b.rot_c;
  }
  store_wide(net.phasor_cos, pc);
  store_wide(net.phasor_sin, ps);
  // Once a glide's step changes nothing it never will again, until the targets move.
  bool still = true;
  for (int k = 0; k < 8; ++k) still &= moved[k] == 0;
  if (net.gliding && still) net.gliding = false;

  // The reads, the line all-passes and the damping, frame by frame (the damping is the recursion).
  // flush_small changes only tiny and non-finite values, so the recursion goes without it (a
  // multiply and an add per frame) and the run is done again with it only when one came up.
  alignas(32) float outs[RUN][LINES], passes[RUN][LINES], feeds[RUN][LINES];
  const float* tails = net.tails.data.data();
  const float* allpasses = net.allpasses.data.data();
  Wide state = load_wide(net.damp_states);
  // What flush_small would change, watched on the magnitudes' bits: a state below 1e-20 but not 0
  // (its bits less one, as an unsigned number, below those of 1e-20 less one) or not finite.
  WideUint smallest = ~WideUint{};
  WideInt largest = {};
  const auto damp = [&](auto step) ALWAYS_INLINE_LAMBDA {  // glide_step, as a constant
    for (size_t i = 0; i < frames; ++i) {
      Wide earlier, later;
      read_pairs(tails, places[i], earlier, later);
      Wide y = later + load_wide(fracs[i]) * (earlier - later);
      if (space) {
        read_pairs(allpasses, ap_places[i], earlier, later);
        const Wide d = later + load_wide(ap_fracs[i]) * (earlier - later);
        const Wide v = flush_small(y + 0.6f * d);
        store_wide(passes[i], v);
        y = d - 0.6f * v;
      }
      const Wide coef = load_wide(coef_at + step * i), feed = (1.0f - coef) * y;
      store_wide(feeds[i], feed);
      state = feed + coef * state;
      const WideInt bits = reinterpret_cast<WideInt>(state) & 0x7fffffff;
      const WideUint less = reinterpret_cast<WideUint>(bits - 1);
      smallest = less < smallest ? less : smallest;
      largest = bits > largest ? bits : largest;
      store_wide(outs[i], state * load_wide(gain_at + step * i));
    }
  };
  if (gliding) {
    damp(std::integral_constant<size_t, LINES>{});
  } else {
    damp(std::integral_constant<size_t, 0>{});
  }
  constexpr unsigned TINY = std::bit_cast<unsigned>(FLUSH_BELOW) - 1, FINITE = 0x7f7fffff;
  bool redo = false;
  for (int k = 0; k < 8; ++k) redo |= smallest[k] < TINY || largest[k] > static_cast<int>(FINITE);
  if (redo) {
    damp_flushed({feeds, coef_at, gain_at, glide_step, frames}, net.damp_states, outs);
  } else {
    store_wide(net.damp_states, state);
  }

  // Eight frames at a time, the lines as columns: the Householder feedback (each line receives its
  // side's diffused input plus its own output minus a quarter of the sum of all eight) and the taps.
  const size_t whole_frames = whole_wide(frames);
  for (size_t i = frames; i < whole_frames; ++i) store_wide(outs[i], Wide{}), store_wide(passes[i], Wide{});
  // Whole vectors of frames within the run go straight into the lines, the last part one into
  // `writes`: a copy pass afterwards would cost a library call per line and run.
  alignas(32) float writes[LINES][RUN];
  float* lines[LINES];
  for (size_t j = 0; j < LINES; ++j) lines[j] = net.tails.line(j) + net.at;
  for (size_t i = 0; i < whole_frames; i += 8) {
    Wide o[LINES];
    for (size_t k = 0; k < 8; ++k) o[k] = load_wide(outs[i + k]);
    transpose_wide(o);
    Wide both[4];
    for (int k = 0; k < 4; ++k) both[k] = o[k] + o[k + 4];
    const Wide sum = (both[0] + both[1]) + (both[2] + both[3]);
    const Wide fl = load_wide(fed_l + i), fr = load_wide(fed_r + i);
    for (size_t j = 0; j < LINES; ++j)
      store_wide(i + 8 <= frames ? lines[j] + i : writes[j] + i,
                 flush_small((j % 2 ? fr : fl) + o[j] - 0.25f * sum));
    // tL = o0 + o1 - o2 + o3 - o4 - o5 + o6 - o7, tR = o0 - o1 + o2 + o3 - o4 + o5 - o6 - o7, in pairs.
    const Wide l0 = o[0] + o[4] * -1.0f, l1 = o[1] + o[5] * -1.0f, l2 = o[2] * -1.0f + o[6],
               l3 = o[3] + o[7] * -1.0f;
    store_wide(tl + i, (l0 + l1) + (l2 + l3));
    const Wide r0 = o[0] + o[4] * -1.0f, r1 = o[1] * -1.0f + o[5], r2 = o[2] + o[6] * -1.0f,
               r3 = o[3] + o[7] * -1.0f;
    store_wide(tr + i, (r0 + r1) + (r2 + r3));
  }
  for (size_t j = 0; j < LINES; ++j)
    end_line(net.tails.line(j), n, net.at, writes[j], frames & ~size_t{7}, frames);
  if (b.space) {
    to_columns(passes, whole_lanes(frames), writes);
    for (size_t j = 0; j < LINES; ++j) write_line(net.allpasses.line(j), n, net.at, writes[j], frames);
  }
}

}  // namespace

void GuardedLines::allocate(size_t count, size_t samples) {
  n = samples;
  stride = samples + GUARD;
  std::vector<float>(count * stride, 0.0f).swap(data);
}

void GuardedLines::clear() { std::fill(data.begin(), data.end(), 0.0f); }

void GuardedLines::write(size_t j, size_t at, const float* values, size_t frames) {
  write_line(data.data() + j * stride, n, at, values, frames);
}

void prepare_network(Network& net, float sample_rate) {
  const size_t n = static_cast<size_t>(std::floor(0.26 * sample_rate)) + 8;
  net.tails.allocate(LINES, n);
  net.allpasses.allocate(LINES, n);
  // The longest diffuser delay: the longest time in the table at the largest size, on the right.
  float longest_ms = 0.0f;
  for (const AlgoRow& row : ALGO_ROWS)
    longest_ms = std::max(longest_ms, *std::max_element(row.diffusers, row.diffusers + 4));
  net.diffusers.allocate(
      8, static_cast<size_t>(std::ceil(sample_rate * 1.5f * longest_ms * 1.071f / 1000.0f)) + 8);
  net.at = net.diffuser_at = 0;
  start_phasors(net);
}

void clear_network(Network& net) {
  net.tails.clear();
  net.allpasses.clear();
  net.diffusers.clear();
  std::fill(std::begin(net.damp_states), std::end(net.damp_states), 0.0f);
}

void start_phasors(Network& net) {
  for (size_t k = 0; k < LINES; ++k) {
    net.phasor_cos[k] = std::cos(0.77f * float(k));
    net.phasor_sin[k] = std::sin(0.77f * float(k));
  }
}

const LineTargets& line_targets(Network& net, const AlgoRow& row, float size, float decay_s, float damping,
                                float rate) {
  TargetsCache& cache = net.cache;
  if (cache.row == &row && cache.size == size && cache.decay_s == decay_s && cache.damping == damping &&
      cache.rate == rate)
    return cache.targets;
  cache.row = &row, cache.size = size, cache.decay_s = decay_s, cache.damping = damping, cache.rate = rate;
  const bool space = &row == &algo_row(SPACE);
  const float s = std::clamp(size, 0.0f, 1.0f) + 0.5f, smax = std::min(s, 1.0f);
  const float lmax = 0.26f * rate - 200.0f, d = decay_s * rate;
  LineTargets& t = cache.targets;
  for (size_t i = 0; i < LINES; ++i) {
    t.length[i] = std::min(rate * s * row.lines[i] / 1000.0f, lmax);
    const float extra =
        space ? rate * smax * row.line_allpass_ms * (0.8f + 0.05f * float(i)) / 1000.0f : 0.0f;
    const float log_gain = -3.0f * (t.length[i] + extra) / d;
    t.gain[i] = std::pow(10.0f, log_gain);
    t.coef[i] = damping < 0.001f ? 0.0f : damping_coef(log_gain, damping, rate);
  }
  return t;
}

void take_targets(Network& net, const LineTargets& t) {
  std::copy_n(t.length, LINES, net.lengths);
  std::copy_n(t.gain, LINES, net.gains);
  std::copy_n(t.coef, LINES, net.damp_coefs);
  net.gliding = false;
}

void glide_to(Network& net, const LineTargets& t) {
  for (size_t j = 0; j < LINES; ++j)
    if (net.lengths[j] != t.length[j] || net.gains[j] != t.gain[j] || net.damp_coefs[j] != t.coef[j])
      net.gliding = true;
}

size_t longest_run(const Network& net, const NetworkBlock& b, float size, float depth) {
  const AlgoRow& row = *b.row;
  // The phasors' magnitude stays near 1.
  const float ss = std::clamp(size, 0.0f, 1.0f) + 0.5f;
  const float swing = b.rate * row.mod_depth_ms / 1000.0f * depth;
  float shortest = b.rate * ss * *std::min_element(row.diffusers, row.diffusers + 4) / 1000.0f;
  for (size_t j = 0; j < LINES; ++j)
    shortest = std::min(shortest, std::min(net.lengths[j], b.targets.length[j]) - 1.3f * swing);
  if (b.space)
    shortest = std::min(shortest,
                        b.rate * std::min(ss, 1.0f) * row.line_allpass_ms * 0.8f / 1000.0f - 0.31f * swing);
  if (!(shortest >= 2.0f)) return 1;
  return std::min(RUN, static_cast<size_t>(shortest) - 1);
}

// The diffusion while the size holds still (rate_ss: the rate times the clamped size + 0.5): for
// each vector of frames, the four all-passes of each side one after another in registers, with
// the same steps as stage by stage over the run. Every read lies before the run, so each stage
// reads its line as the run goes. Whole vectors within the run go straight into the lines, the
// last part one into `rest`.
ALWAYS_INLINE void settled_diffusion(Network& net, const AlgoRow& row, float rate_ss, float top, size_t frames,
                                     float (*x)[RUN + 3]) {
  const float a = row.diffuser_gain;
  const size_t n = net.diffusers.n, at = net.diffuser_at;
  const float* reads[2][4];
  float* writes[2][4];
  float fracs[2][4];
  for (int s = 0; s < 2; ++s) {
    for (int j = 0; j < 4; ++j) {
      float* line = net.diffusers.line(4 * s + j);
      const float delay = held(rate_ss * row.diffusers[j] / 1000.0f * (s == 0 ? 1.0f : 1.071f), top);
      const size_t whole = static_cast<size_t>(delay);
      fracs[s][j] = delay - static_cast<float>(whole);
      size_t later = at + n - whole;  // 1 to n: line[n] is line[0] again
      if (later > n) later -= n;
      reads[s][j] = line + later;
      writes[s][j] = line + at;
    }
  }
  alignas(32) float rest[2][4][RUN];
  const size_t whole_run = frames & ~size_t{7};
  for (size_t i = 0; i < whole_wide(frames); i += 8) {
    for (int s = 0; s < 2; ++s) {
      Wide xs = load_wide(x[s] + i);
      for (int j = 0; j < 4; ++j) {
        const Wide newer = load_wide(reads[s][j] + i), earlier = load_wide(reads[s][j] + i - 1);
        const Wide d = newer + fracs[s][j] * (earlier - newer);
        const Wide v = flush_small(xs + a * d);
        store_wide(i < whole_run ? writes[s][j] + i : rest[s][j] + i, v);
        xs = d - a * v;
      }
      store_wide(x[s] + i, xs);
    }
  }
  for (int s = 0; s < 2; ++s)
    for (int j = 0; j < 4; ++j)
      end_line(net.diffusers.line(4 * s + j), n, at, rest[s][j], whole_run, frames);
}

PLENVOR_AVX2_CLONES void run_network(Network& net, const NetworkBlock& b, const PredelayLines& pre,
                                     const float* in_l, const float* in_r, const NetworkControls& c,
                                     size_t frames, float* out_l, float* out_r) {
  const AlgoRow& row = *b.row;
  const float rate = b.rate;
  const float pre_top = static_cast<float>(pre.n - 2);
  const bool settled = constant(c.predelay, frames) && constant(c.size, frames);
  const size_t groups = whole_lanes(frames), wides = whole_wide(frames);  // the controls are padded to groups
  alignas(16) float ss[RUN], delays[RUN];
  for (size_t i = 0; i < groups; i += 4) {
    const Lanes size = load_lanes(c.size + i);
    store_lanes(ss + i, (size > 0.0f ? (size < 1.0f ? size : splat(1.0f)) : splat(0.0f)) + 0.5f);
  }

  // The pre-delay: the run goes in first (every read lies at least a frame back).
  const float* in[2] = {in_l, in_r};
  alignas(16) float x[2][RUN + 3];
  for (int s = 0; s < 2; ++s) {
    float* into = pre.line[s] + pre.at;
    size_t i = 0;
    for (; i + 8 <= frames; i += 8) store_wide(into + i, flush_small(held_for_memory(load_wide(in[s] + i))));
    for (; i < frames; ++i) into[i] = flush_small(held_for_memory(in[s][i]));
    if (settled) {
      read_fixed(pre.line[s], pre.n, pre.at, held(c.predelay[0], pre_top), frames, x[s]);
    } else {
      for (size_t i = 0; i < frames; ++i) delays[i] = held(c.predelay[i], pre_top);
      read_each(pre.line[s], pre.n, pre.at, delays, frames, x[s]);
    }
    for (size_t i = frames; i < wides; ++i) x[s][i] = 0.0f;
  }

  // Early reflections: each tap on its own side, and a quieter, later copy on the other.
  alignas(16) float early[2][RUN];
  for (float* side : early) std::fill_n(side, groups, 0.0f);  // what the run reads, not the whole run
  // None in plate, and none heard while `early` stays at 0.
  const bool reflections = row.early_level > 0.0f && (c.early[0] != 0.0f || c.early[frames - 1] != 0.0f);
  if (reflections &&
      !(settled && settled_reflections(row, pre, rate * ss[0], c.predelay[0], frames, early))) {
    for (int t = 0; t < 8; ++t) {
      const float g = row.taps[t][1];
      const int near = t % 2, far = 1 - near;
      for (int side = 0; side < 2; ++side) {
        const float scale = side == 0 ? 1.0f : 1.07f, gain = side == 0 ? g : 0.6f * g;
        const int s = side == 0 ? near : far;
        if (settled) {
          const float d = c.predelay[0] + rate * ss[0] * row.taps[t][0] / 1000.0f;
          add_fixed(pre.line[s], pre.n, pre.at, held(side == 0 ? d : scale * d, pre_top), frames, gain,
                    early[s]);
        } else {
          alignas(16) float read[RUN];
          for (size_t i = 0; i < frames; ++i) {
            const float d = c.predelay[i] + rate * ss[i] * row.taps[t][0] / 1000.0f;
            delays[i] = held(side == 0 ? d : scale * d, pre_top);
          }
          read_each(pre.line[s], pre.n, pre.at, delays, frames, read);
          for (size_t i = 0; i < frames; ++i) early[s][i] += gain * read[i];
        }
      }
    }
  }

  // Diffusion: four all-passes on each side, each over the whole run. The delays are held as the
  // tails' would be; the diffusers' lines are longer than any of them.
  const float top = static_cast<float>(net.tails.n - 2), a = row.diffuser_gain;
  const size_t n = net.diffusers.n, at = net.diffuser_at;
  const bool settled_size = constant(c.size, frames);
  if (settled_size) settled_diffusion(net, row, rate * ss[0], top, frames, x);
  for (int s = 0; s < 2 && !settled_size; ++s) {
    for (int j = 0; j < 4; ++j) {
      const size_t index = 4 * s + j;
      alignas(16) float d[RUN], v[RUN];
      float* line = net.diffusers.line(index);
      // Whole vectors within the run go straight into the line, the last part one into v.
      const auto pass = [&](size_t i, Wide dl) {
        const Wide vl = flush_small(load_wide(x[s] + i) + a * dl);
        store_wide(i + 8 <= frames ? line + at + i : v + i, vl);
        store_wide(x[s] + i, dl - a * vl);
      };
      for (size_t i = 0; i < frames; ++i)
        delays[i] = held(rate * ss[i] * row.diffusers[j] / 1000.0f * (s == 0 ? 1.0f : 1.071f), top);
      read_guarded_each(line, n, at, delays, frames, d);
      for (size_t i = 0; i < wides; i += 8) pass(i, load_wide(d + i));
      end_line(line, n, at, v, frames & ~size_t{7}, frames);
    }
  }

  alignas(16) float tl[RUN + 3], tr[RUN + 3];
  run_lines(net, b, c, x[0], x[1], frames, tl, tr);

  // The taps against the reflections (vectors of frames), the low cut (the two sides' recursions
  // together, the sections held in registers) and the width.
  const float out_gain = 0.5f * row.output_gain;
  alignas(16) float wet[2][RUN];
  for (size_t i = 0; i < groups; i += 4) {
    const Lanes e = load_lanes(c.early + i), two_e = 2.0f * e, rest = 2.0f * (1.0f - e);
    const Lanes tail_part = rest < 1.0f ? rest : splat(1.0f);
    const Lanes early_part = row.early_level * (two_e < 1.0f ? two_e : splat(1.0f));
    store_lanes(wet[0] + i,
                out_gain * (load_lanes(tl + i) * tail_part + load_lanes(early[0] + i) * early_part));
    store_lanes(wet[1] + i,
                out_gain * (load_lanes(tr + i) * tail_part + load_lanes(early[1] + i) * early_part));
  }
  biquad_run_pair(b.low_cut[0], b.low_cut[1], wet[0], wet[1], frames);
  for (size_t i = 0; i < groups; i += 4) {
    const Lanes wl = load_lanes(wet[0] + i), wr = load_lanes(wet[1] + i), w = load_lanes(c.width + i);
    store_lanes(out_l + i, wl * (0.5f + w / 2) + wr * (0.5f - w / 2));
    store_lanes(out_r + i, wr * (0.5f + w / 2) + wl * (0.5f - w / 2));
  }

  net.diffuser_at += frames;
  if (net.diffuser_at == n) net.diffuser_at = 0;
  net.at += frames;
  if (net.at == net.tails.n) net.at = 0;
  net.renormalise += static_cast<uint32_t>(frames);
  if (net.renormalise >= 256) {
    net.renormalise = 0;
    for (size_t j = 0; j < LINES; ++j) {
      float& pc = net.phasor_cos[j];
      float& ps = net.phasor_sin[j];
      const float len = std::max(std::sqrt(pc * pc + ps * ps), 0.000001f);
      pc /= len, ps /= len;
    }
  }
}

}  // namespace plenvor::dsp::space
