// Two DC blockers, each over its own channel in place, with the same results as DcBlocker::run, in
// three passes over each chunk of samples: every group of four's own response (no recursion), the
// chain of carries from group to group (one multiply and one add per four samples, the two
// channels' chains side by side), then the outputs. A group that would flush a tiny output or meets
// a value that is not finite hands the rest of its chunk to DcRun, which treats both as run() does;
// every group before it has had exactly run()'s arithmetic.
#pragma once

#include <cfloat>
#include <cstddef>

#include "dsp/dc_blocker.h"
#include "dsp/lanes.h"

namespace plenvor::dsp {

namespace dc_pair_detail {

constexpr size_t CHUNK = 64;

// One channel's chunk: its input's group responses, the outputs carried into each group, and the
// blocker's state before the chunk.
struct Scan {
  float own[CHUNK];
  float carry[CHUNK / 4 + 1];
  float x1, y1;
};

// Each group's response to its own differences alone (the carried output left out), as
// DcRun::group forms it.
inline void group_responses(Scan& s, const float* x, size_t groups, float pole) {
  const Lanes zero = {};
  const float p2 = pole * pole;
  Lanes before = splat(s.x1);
  for (size_t g = 0; g < groups; ++g) {
    const Lanes in = load_lanes(x + 4 * g);
    Lanes d = in - __builtin_shufflevector(before, in, 3, 4, 5, 6);  // differences
    d += pole * __builtin_shufflevector(d, zero, 4, 0, 1, 2);        // + R d[i-1]
    d += p2 * __builtin_shufflevector(d, zero, 4, 5, 0, 1);          // + R^2 (pairs)
    store_lanes(s.own + 4 * g, d);
    before = in;
  }
}

// Writes the outputs of the chunk's groups and hands the state back; from the first group whose
// outputs DcRun would treat specially, DcRun does the rest of the chunk.
inline void write_outputs(Scan& s, DcBlocker& dc, float* x, size_t n, float pole) {
  const size_t groups = n / 4;
  const float p2 = pole * pole;
  const Lanes powers = {pole, p2, p2 * pole, p2 * p2};
  const Lanes tiny = splat(1e-20f), huge = splat(FLT_MAX), zero = {};
  float last_x = s.x1;
  for (size_t g = 0; g < groups; ++g) {
    const Lanes y = load_lanes(s.own + 4 * g) + powers * s.carry[g];
    const Lanes magnitude = abs_lanes(y);
    if (!all_lanes((magnitude <= huge) & ((magnitude >= tiny) | (magnitude == zero)))) {
      dc.x1 = last_x, dc.y1 = s.carry[g];
      DcRun run(dc, pole);
      for (size_t h = g; h < groups; ++h) run.group(x + 4 * h);
      run.finish(x + 4 * groups, n - 4 * groups);
      return;
    }
    last_x = x[4 * g + 3];
    store_lanes(x + 4 * g, magnitude == zero ? zero : y);  // -0 reads 0, as DcRun gives it
  }
  dc.x1 = last_x, dc.y1 = s.carry[groups];
  for (size_t k = 4 * groups; k < n; ++k) x[k] = dc.tick(x[k], pole);
}

}  // namespace dc_pair_detail

inline void dc_run_pair(DcBlocker& a, DcBlocker& b, float* x, float* y, size_t n, float pole) {
  using namespace dc_pair_detail;
  const float p2 = pole * pole, p4 = p2 * p2;
  for (size_t at = 0; at < n; at += CHUNK) {
    const size_t m = n - at < CHUNK ? n - at : CHUNK, groups = m / 4;
    Scan sa, sb;
    sa.x1 = a.x1, sa.y1 = a.y1, sb.x1 = b.x1, sb.y1 = b.y1;
    group_responses(sa, x + at, groups, pole);
    group_responses(sb, y + at, groups, pole);
    // The outputs carried from group to group: the last lane of y = own + powers * carry.
    float ca = sa.y1, cb = sb.y1;
    sa.carry[0] = ca, sb.carry[0] = cb;
    for (size_t g = 0; g < groups; ++g) {
      ca = sa.own[4 * g + 3] + p4 * ca;
      cb = sb.own[4 * g + 3] + p4 * cb;
      sa.carry[g + 1] = ca, sb.carry[g + 1] = cb;
    }
    write_outputs(sa, a, x + at, m, pole);
    write_outputs(sb, b, y + at, m, pole);
  }
}

}  // namespace plenvor::dsp
