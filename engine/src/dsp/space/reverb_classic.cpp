#include "dsp/space/reverb_classic.h"

#include <algorithm>

#include "dsp/avx2_clones.h"
#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/space/reverb_stages.h"
#include "dsp/space/reverb_table.h"
#include "dsp/wide.h"

namespace plenvor::dsp::space {

namespace {

constexpr size_t COMBS = 16;  // both sides' combs, left first

#define PLENVOR_JOIN(a, b) __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7)
#define PLENVOR_LOW_HALF(e) __builtin_shufflevector(e, e, 0, 1, 2, 3)
#define PLENVOR_HIGH_HALF(e) __builtin_shufflevector(e, e, 4, 5, 6, 7)

// n floats from one place to another (an inline loop: a library call per stretch costs more than
// the copy).
[[gnu::always_inline]] inline void copy_floats(const float* __restrict from, size_t n, float* __restrict to) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) store_lanes(to + i, load_lanes(from + i));
  for (; i < n; ++i) to[i] = from[i];
}

// Calls f(position, frame, count) for each stretch of a ring of `size` places that n frames from
// `at` cover (two at most when n <= size); answers the position after them.
template <class F>
[[gnu::always_inline]] inline size_t stretches(size_t size, size_t at, size_t n, F&& f) {
  for (size_t done = 0; done < n;) {
    const size_t count = std::min(n - done, size - at);
    f(at, done, count);
    done += count;
    at += count;
    if (at == size) at = 0;
  }
  return at;
}

size_t scaled_length(float scale, int samples) {
  return std::max<size_t>(static_cast<size_t>(scale * float(samples)), 1);
}

// One all-pass over a run of its input, in place: o = line[at], line[at] = v + 0.5 o, v = o - v.
[[gnu::always_inline]] inline void allpass_run(Allpass& ap, float* __restrict v, size_t n) {
  float* line = ap.line.data();
  ap.at = stretches(ap.line.size(), ap.at, n, [&](size_t at, size_t frame, size_t count) {
    float* __restrict l = line + at;
    float* __restrict s = v + frame;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
      const Lanes o = load_lanes(l + i), in = load_lanes(s + i);
      store_lanes(l + i, flush_small(in + 0.5f * o));
      store_lanes(s + i, o - in);
    }
    for (; i < count; ++i) {
      const float o = l[i], in = s[i];
      l[i] = flush_small(in + 0.5f * o);
      s[i] = o - in;
    }
  });
}

// Four vectors of four exchanged across the diagonal: lane j of row k becomes lane k of row j.
[[gnu::always_inline]] inline void transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d) {
  const Lanes ab_low = __builtin_shufflevector(a, b, 0, 4, 1, 5),
              ab_high = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const Lanes cd_low = __builtin_shufflevector(c, d, 0, 4, 1, 5),
              cd_high = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(ab_low, cd_low, 0, 1, 4, 5);
  b = __builtin_shufflevector(ab_low, cd_low, 2, 3, 6, 7);
  c = __builtin_shufflevector(ab_high, cd_high, 0, 1, 4, 5);
  d = __builtin_shufflevector(ab_high, cd_high, 2, 3, 6, 7);
}

// n frames (at most the shortest line) through the combs and all-passes.
[[gnu::always_inline]] inline void classic_step(Classic& net, const float* x, size_t n, float room,
                                                float damp, Biquad* low_cut, float* left, float* right) {
  // Each comb's reads for the run (comb k of side c at c x 8 + k), whole vectors long, then in
  // their place what it writes back; the pad past n is zero and never written back.
  constexpr size_t SPAN = whole_lanes(CLASSIC_RUN);
  alignas(16) float taps[COMBS][SPAN];
  auto comb = [&net](size_t k) -> Comb& { return net.combs[k / 8][k % 8]; };
  const size_t padded = whole_lanes(n);
  for (size_t k = 0; k < COMBS; ++k) {
    const float* line = comb(k).line.data();
    stretches(comb(k).line.size(), comb(k).at, n,
              [&](size_t at, size_t frame, size_t count) { copy_floats(line + at, count, taps[k] + frame); });
    std::fill(taps[k] + n, taps[k] + padded, 0.0f);
  }
  // Each side's sum of its combs' reads, in comb order.
  float* sums[2] = {left, right};
  for (size_t c = 0; c < 2; ++c) {
    float* __restrict sum = sums[c];
    for (size_t i = 0; i < n; ++i) sum[i] = 0.0f + taps[c * 8][i];  // as a sum from 0: never -0
    for (size_t k = 1; k < 8; ++k)
      for (size_t i = 0; i < n; ++i) sum[i] += taps[c * 8 + k][i];
    // The all-passes need only the combs' reads: their outputs are ready before the recursions.
    for (Allpass& ap : net.allpasses[c]) allpass_run(ap, sum, n);
  }
  // The damping recursions, a side's eight combs to a vector, four frames at a time: the reads of
  // each four combs turned to one vector per frame, stepped, and the writes turned back. The low
  // cut's recursion, on both sides at once, runs beside them.
  Wide states[2];
  for (size_t c = 0; c < 2; ++c)
    for (size_t k = 0; k < 8; ++k) states[c][k] = comb(8 * c + k).state;
  BiquadLanes cut = paired(low_cut[0], low_cut[1]);
  const float keep = 1.0f - damp;
  for (size_t f = 0; f < n; f += 4) {
    // A last group short of four frames runs whole on copies of its last feed value; the states
    // stop at its last real frame.
    const size_t last = std::min<size_t>(n - f, 4) - 1;
    float feed[4];
    for (size_t j = 0; j < 4; ++j) feed[j] = x[f + std::min(j, last)];
    for (size_t j = f; j <= f + last; ++j) {
      const Lanes y = cut.tick(Lanes{left[j], right[j], 0.0f, 0.0f});
      left[j] = y[0], right[j] = y[1];
    }
    for (size_t c = 0; c < 2; ++c) {
      Lanes low[4], high[4];
      for (size_t k = 0; k < 4; ++k) {
        low[k] = load_lanes(taps[8 * c + k] + f);
        high[k] = load_lanes(taps[8 * c + 4 + k] + f);
      }
      transpose(low[0], low[1], low[2], low[3]);
      transpose(high[0], high[1], high[2], high[3]);
      Wide state = states[c], after[4];
      for (size_t j = 0; j < 4; ++j) {
        const Wide o = PLENVOR_JOIN(low[j], high[j]);
        state = flush_small(o * keep + state * damp);
        const Wide written = flush_small(feed[j] + state * room);
        low[j] = PLENVOR_LOW_HALF(written);
        high[j] = PLENVOR_HIGH_HALF(written);
        after[j] = state;
      }
      states[c] = after[last];
      transpose(low[0], low[1], low[2], low[3]);
      transpose(high[0], high[1], high[2], high[3]);
      for (size_t k = 0; k < 4; ++k) {
        store_lanes(taps[8 * c + k] + f, low[k]);
        store_lanes(taps[8 * c + 4 + k] + f, high[k]);
      }
    }
  }
  for (size_t c = 0; c < 2; ++c)
    for (size_t k = 0; k < 8; ++k) comb(8 * c + k).state = states[c][k];
  unpair(cut, low_cut[0], low_cut[1]);
  for (size_t k = 0; k < COMBS; ++k) {
    float* line = comb(k).line.data();
    comb(k).at = stretches(comb(k).line.size(), comb(k).at, n, [&](size_t at, size_t frame, size_t count) {
      copy_floats(taps[k] + frame, count, line + at);
    });
  }
}

}  // namespace

Classic build_classic(float sample_rate) {
  Classic net;
  const float scale = sample_rate / 44100.0f;
  size_t shortest = CLASSIC_RUN;
  for (int c = 0; c < 2; ++c) {
    const int spread = c == 0 ? 0 : CLASSIC_SPREAD;
    for (int k = 0; k < 8; ++k) {
      net.combs[c][k].line.assign(scaled_length(scale, CLASSIC_COMBS[k] + spread), 0.0f);
      shortest = std::min(shortest, net.combs[c][k].line.size());
    }
    for (int k = 0; k < 4; ++k) {
      net.allpasses[c][k].line.assign(scaled_length(scale, CLASSIC_ALLPASSES[k] + spread), 0.0f);
      shortest = std::min(shortest, net.allpasses[c][k].line.size());
    }
  }
  net.longest_run = shortest;
  return net;
}

void clear_classic(Classic& net) {
  for (auto& side : net.combs)
    for (Comb& c : side) std::fill(c.line.begin(), c.line.end(), 0.0f), c.state = 0.0f;
  for (auto& side : net.allpasses)
    for (Allpass& a : side) std::fill(a.line.begin(), a.line.end(), 0.0f);
}

void classic_feed(std::vector<float>& line, size_t& at, size_t delay, const float* left, const float* right,
                  size_t n, float* x) {
  const size_t size = line.size();
  float* data = line.data();
  size_t from = at + size - delay;
  if (from >= size) from -= size;
  auto write = [&] {
    at = stretches(size, at, n, [&](size_t to, size_t frame, size_t count) {
      for (size_t i = 0; i < count; ++i)
        data[to + i] = flush_small(held_for_memory(left[frame + i] + right[frame + i]) * 0.015f);
    });
  };
  auto read = [&] {
    stretches(size, from, n, [&](size_t at_read, size_t frame, size_t count) {
      copy_floats(data + at_read, count, x + frame);
    });
  };
  // A delay shorter than the run reads what the run itself writes; a longer one reads only older
  // values, some of which the run's writes may replace.
  if (delay < n) {
    write(), read();
  } else {
    read(), write();
  }
}

PLENVOR_AVX2_CLONES void classic_run(Classic& net, const float* x, size_t n, float room, float damp,
                                     Biquad* low_cut, float* left, float* right) {
  for (size_t start = 0; start < n; start += net.longest_run) {
    const size_t count = std::min(n - start, net.longest_run);
    classic_step(net, x + start, count, room, damp, low_cut, left + start, right + start);
  }
}

}  // namespace plenvor::dsp::space
