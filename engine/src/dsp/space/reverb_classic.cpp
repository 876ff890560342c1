#include "dsp/space/reverb_classic.h"

#include <algorithm>

#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/space/reverb_table.h"

namespace plenvor::dsp::space {

namespace {

constexpr size_t COMBS = 16;  // both sides' combs, left first: the lanes of one frame

// Calls f(position, frame, count) for each stretch of a ring of `size` places that n frames from
// `at` cover (two at most when n <= size); answers the position after them.
template <class F>
size_t stretches(size_t size, size_t at, size_t n, F&& f) {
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
void allpass_run(Allpass& ap, float* __restrict v, size_t n) {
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

// n frames (at most the shortest line) through the combs and all-passes.
void classic_step(Classic& net, const float* x, size_t n, float room, float damp, float* left, float* right) {
  // What each comb reads, frame by frame (lane c x 8 + k for comb k of side c); each side's sum of them.
  alignas(16) float taps[CLASSIC_RUN * COMBS];
  float* sums[2] = {left, right};
  for (size_t c = 0; c < 2; ++c) {
    float* __restrict sum = sums[c];
    std::fill(sum, sum + n, 0.0f);
    for (size_t k = 0; k < 8; ++k) {
      const Comb& comb = net.combs[c][k];
      const float* line = comb.line.data();
      stretches(comb.line.size(), comb.at, n, [&](size_t at, size_t frame, size_t count) {
        const float* __restrict from = line + at;
        for (size_t i = 0; i < count; ++i) sum[frame + i] += from[i];
        float* __restrict to = taps + frame * COMBS + c * 8 + k;
        for (size_t i = 0; i < count; ++i) to[i * COMBS] = from[i];
      });
    }
  }
  // The damping recursions, four combs to a vector; each frame's taps become what the combs write.
  Lanes states[4];
  for (size_t v = 0; v < 4; ++v)
    for (size_t k = 0; k < 4; ++k) states[v][k] = net.combs[v / 2][(v % 2) * 4 + k].state;
  const float keep = 1.0f - damp;
  for (size_t i = 0; i < n; ++i) {
    const Lanes feed = splat(x[i]);
    float* frame = taps + i * COMBS;
    for (size_t v = 0; v < 4; ++v) {
      states[v] = flush_small(load_lanes(frame + 4 * v) * keep + states[v] * damp);
      store_lanes(frame + 4 * v, flush_small(feed + states[v] * room));
    }
  }
  for (size_t v = 0; v < 4; ++v)
    for (size_t k = 0; k < 4; ++k) net.combs[v / 2][(v % 2) * 4 + k].state = states[v][k];
  for (size_t c = 0; c < 2; ++c) {
    for (size_t k = 0; k < 8; ++k) {
      Comb& comb = net.combs[c][k];
      float* line = comb.line.data();
      comb.at = stretches(comb.line.size(), comb.at, n, [&](size_t at, size_t frame, size_t count) {
        float* __restrict to = line + at;
        const float* __restrict from = taps + frame * COMBS + c * 8 + k;
        for (size_t i = 0; i < count; ++i) to[i] = from[i * COMBS];
      });
    }
    for (Allpass& ap : net.allpasses[c]) allpass_run(ap, sums[c], n);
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
        data[to + i] = flush_small((left[frame + i] + right[frame + i]) * 0.015f);
    });
  };
  auto read = [&] {
    stretches(size, from, n, [&](size_t at_read, size_t frame, size_t count) {
      std::copy(data + at_read, data + at_read + count, x + frame);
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

void classic_run(Classic& net, const float* x, size_t n, float room, float damp, float* left, float* right) {
  for (size_t start = 0; start < n; start += net.longest_run) {
    const size_t count = std::min(n - start, net.longest_run);
    classic_step(net, x + start, count, room, damp, left + start, right + start);
  }
}

}  // namespace plenvor::dsp::space
