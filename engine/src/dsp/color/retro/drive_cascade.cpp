#include "dsp/color/retro/drive_cascade.h"

#include "dsp/approx.h"
#include "dsp/avx2_clones.h"
#include "dsp/wide.h"

namespace plenvor::dsp::color::retro {

namespace {
constexpr float TINY = 1e-20f;  // keeps the recursions out of subnormal numbers in silence
constexpr int SECTIONS = Oversampler::SECTIONS;

// Frame k's two sub-samples (left, right of the first, left, right of the second) after the curve.
[[gnu::always_inline]] inline Lanes shaped(const DriveCurve& c, size_t k, Lanes sub) {
  return c.keep[k] * sub + c.bend[k] * tanh_lanes(c.steep[k] * sub);
}

[[gnu::always_inline]] inline Lanes low_half(const Wide& v) {
  return __builtin_shufflevector(v, v, 0, 1, 2, 3);
}
[[gnu::always_inline]] inline Lanes high_half(const Wide& v) {
  return __builtin_shufflevector(v, v, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline Wide halves(Lanes low, Lanes high) {
  return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Sections j and j + 3 side by side, each with the up section's lanes 0 and 1 and the down
// section's lanes 0 and 1 (up left, up right, down left, down right): the arithmetic of
// BiquadLanes::tick lane by lane.
struct SectionPair {
  Wide b0, b1, b2, a1, a2, s1, s2;

  [[gnu::always_inline]] Wide tick(const Wide& x) {
    const Wide y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
  }
};

[[gnu::always_inline]] inline SectionPair paired(const BiquadLanes* up, const BiquadLanes* down, int j) {
  const auto lanes = [&](Lanes BiquadLanes::*m) {
    return halves(__builtin_shufflevector(up[j].*m, down[j].*m, 0, 1, 4, 5),
                  __builtin_shufflevector(up[j + 3].*m, down[j + 3].*m, 0, 1, 4, 5));
  };
  return {lanes(&BiquadLanes::b0), lanes(&BiquadLanes::b1), lanes(&BiquadLanes::b2), lanes(&BiquadLanes::a1),
          lanes(&BiquadLanes::a2), lanes(&BiquadLanes::s1), lanes(&BiquadLanes::s2)};
}

// The running state of a pair alone.
struct PairState {
  Wide s1, s2;
};

[[gnu::always_inline]] inline void unpaired(const PairState& p, BiquadLanes* up, BiquadLanes* down, int j) {
  const auto give = [&](Lanes both, Lanes BiquadLanes::*m, int at) {
    up[at].*m = __builtin_shufflevector(both, up[at].*m, 0, 1, 6, 7);
    down[at].*m = __builtin_shufflevector(both, down[at].*m, 2, 3, 6, 7);
  };
  give(low_half(p.s1), &BiquadLanes::s1, j);
  give(low_half(p.s2), &BiquadLanes::s2, j);
  give(high_half(p.s1), &BiquadLanes::s1, j + 3);
  give(high_half(p.s2), &BiquadLanes::s2, j + 3);
}

// Steps from a sub-sample entering section 0's up lanes to entering its down lanes: the five
// sections after it, the wait for a second frame and the curve's latency fit between, so no step
// waits for the curve.
constexpr size_t PART_STEPS = 2;  // steps between the curve's parts
constexpr size_t LAG = 16;
// Steps from a sub-sample entering section 0's up lanes to leaving section 5's down lanes.
constexpr size_t DEPTH = LAG + SECTIONS - 1;
constexpr size_t STEPS = 2 * DRIVE_MAX_FRAMES + DEPTH + 4;
constexpr size_t CURVE_AT = SECTIONS + 2;  // step at which frames 0 and 1 have left the up lanes
// The curve of a pair of frames ends 2 PART_STEPS steps after it starts, before their down lanes
// read it.
static_assert(LAG > CURVE_AT + 2 * PART_STEPS);
// The lanes of one section's up or down side in a pair: low half up, low down, high up, high down.
constexpr WideInt GROUP_LANES[4] = {{-1, -1, 0, 0, 0, 0, 0, 0},
                                    {0, 0, -1, -1, 0, 0, 0, 0},
                                    {0, 0, 0, 0, -1, -1, 0, 0},
                                    {0, 0, 0, 0, 0, 0, -1, -1}};
}  // namespace

// A wavefront through the twelve cascaded sections: at step t, section j's up lanes take
// sub-sample t - j and its down lanes sub-sample t - j - LAG, so every section's input is what the
// one before it gave on the step before, and a step waits on one section's recursion, not on the
// whole cascade. Pairs hold sections (0, 3), (1, 4), (2, 5): only the hand-over from section 2 to
// 3 moves between halves. The curve runs on two frames at a time, in parts, off the steps' path.
// Where the wavefront fills and drains, lanes without a sub-sample tick on whatever reaches them:
// each lane group takes back its state from before the run on its first step and leaves its state
// in `done` after its last.
PLENVOR_WIDE_CLONES void drive_cascade(BiquadLanes (&up)[SECTIONS], BiquadLanes (&down)[SECTIONS],
                                       const DriveCurve& curve, Lanes* y, size_t n) {
  const size_t subs = 2 * n, steps = subs + DEPTH;
  // Inputs of section 0 (up lanes; down lanes two floats a step, left and right) and outputs of
  // section 5; the curve's factors of frame k in places 4k to 4k + 3, over whole pairs of frames.
  Lanes feed_up[STEPS], tail[STEPS];
  float feed_down[2 * STEPS];
  float keep[4 * DRIVE_MAX_FRAMES + 4], bend[4 * DRIVE_MAX_FRAMES + 4], steep[4 * DRIVE_MAX_FRAMES + 4];
  for (size_t k = 0; k < n; ++k) feed_up[2 * k] = y[k] * 2.0f + TINY, feed_up[2 * k + 1] = splat(TINY);
  for (size_t t = subs; t < steps; ++t) feed_up[t] = splat(TINY);
  for (size_t i = 0; i < 2 * LAG; ++i) feed_down[i] = TINY;
  for (size_t i = 2 * (subs + LAG); i < 2 * steps; ++i) feed_down[i] = TINY;
  for (size_t k = 0; k < n; ++k) {
    store_lanes(keep + 4 * k, splat(curve.keep[k]));
    store_lanes(bend + 4 * k, splat(curve.bend[k]));
    store_lanes(steep + 4 * k, splat(curve.steep[k]));
  }
  if (n & 1) {  // a last frame without a partner: the curve gives TINY on its padding
    store_lanes(keep + 4 * n, Lanes{});
    store_lanes(bend + 4 * n, Lanes{});
    store_lanes(steep + 4 * n, Lanes{});
  }

  SectionPair p0 = paired(up, down, 0), p1 = paired(up, down, 1), p2 = paired(up, down, 2);
  const PairState start[3] = {{p0.s1, p0.s2}, {p1.s1, p1.s2}, {p2.s1, p2.s2}};
  PairState done[3] = {start[0], start[1], start[2]};
  Wide y0 = {}, y1 = {}, y2 = {};
  // The lane group whose sub-samples start (or end) `delay` steps after the run's: the up (down)
  // lanes of section delay (delay - LAG).
  const auto at_group = [&](size_t delay, auto act) {
    const bool is_down = delay >= LAG;
    const size_t j = is_down ? delay - LAG : delay;
    if (j >= SECTIONS) return;
    const WideInt lanes = GROUP_LANES[2 * (j / 3) + is_down];
    if (j % 3 == 0) act(p0, start[0], done[0], lanes);
    if (j % 3 == 1) act(p1, start[1], done[1], lanes);
    if (j % 3 == 2) act(p2, start[2], done[2], lanes);
  };
  const auto restore = [](SectionPair& p, const PairState& from, PairState&, WideInt lanes) {
    p.s1 = lanes ? from.s1 : p.s1;
    p.s2 = lanes ? from.s2 : p.s2;
  };
  const auto keep_done = [](SectionPair& p, const PairState&, PairState& to, WideInt lanes) {
    to.s1 = lanes ? p.s1 : to.s1;
    to.s2 = lanes ? p.s2 : to.s2;
  };
  // The curve of frames 2b and 2b + 1 in parts: x = steep sub and keep sub with the split of the
  // power's exponent, the power, then tanh and the sum.
  const size_t pairs = (n + 1) / 2;
  Wide shaped_x[DRIVE_MAX_FRAMES / 2 + 1], kept[DRIVE_MAX_FRAMES / 2 + 1], power[DRIVE_MAX_FRAMES / 2 + 1];
  Exp2Split<Wide> exponent[DRIVE_MAX_FRAMES / 2 + 1];
  const auto curve_start = [&](size_t b) {
    const size_t from = 4 * b + SECTIONS - 1;
    const Wide sub = halves(__builtin_shufflevector(tail[from], tail[from + 1], 0, 1, 4, 5),
                            __builtin_shufflevector(tail[from + 2], tail[from + 3], 0, 1, 4, 5));
    const Wide x = load_wide(steep + 8 * b) * sub;
    shaped_x[b] = x;
    kept[b] = load_wide(keep + 8 * b) * sub;
    exponent[b] = exp2_split_nonpositive(tanh_exponent(x));
  };
  const auto curve_exp2 = [&](size_t b) { power[b] = exp2_joined(exponent[b]); };
  const auto curve_end = [&](size_t b) {
    const Wide v = kept[b] + load_wide(bend + 8 * b) * tanh_from(shaped_x[b], power[b]);
    store_wide(feed_down + 2 * (4 * b + LAG), v + TINY);
  };
  for (size_t t = 0; t < steps; ++t) {
    if (t > 0 && t <= DEPTH) at_group(t, restore);
    Lanes feed = feed_up[t];
    feed[2] = feed_down[2 * t];
    feed[3] = feed_down[2 * t + 1];
    const Wide x0 = halves(feed, low_half(y2));
    const Wide next0 = p0.tick(x0), next1 = p1.tick(y0), next2 = p2.tick(y1);
    tail[t] = high_half(next2);
    y0 = next0, y1 = next1, y2 = next2;
    if (t + 1 >= subs) at_group(t + 1 - subs, keep_done);
    // Frames 2b and 2b + 1 have left the up lanes (their sub-samples 4b to 4b + 3, one a step): the
    // curve in three parts PART_STEPS apart, then into the down lanes.
    if (t < CURVE_AT) continue;
    const size_t u = t - CURVE_AT;
    if (u % 4 == 0 && u / 4 < pairs) curve_start(u / 4);
    if (u >= PART_STEPS && (u - PART_STEPS) % 4 == 0 && (u - PART_STEPS) / 4 < pairs)
      curve_exp2((u - PART_STEPS) / 4);
    if (u >= 2 * PART_STEPS && (u - 2 * PART_STEPS) % 4 == 0 && (u - 2 * PART_STEPS) / 4 < pairs)
      curve_end((u - 2 * PART_STEPS) / 4);
  }

  for (size_t k = 0; k < n; ++k) y[k] = __builtin_shufflevector(tail[2 * k + DEPTH], Lanes{}, 2, 3, 4, 5);
  for (int i = 0; i < 3; ++i) unpaired(done[i], up, down, i);
}

namespace {
// Frame k through the up cascade and the curve: its two sub-samples (left, right of each).
Lanes up_frame(BiquadLanes (&up)[SECTIONS], const DriveCurve& curve, const Lanes* y, size_t k) {
  Lanes u0 = y[k] * 2.0f + TINY, u1 = splat(TINY);
  for (BiquadLanes& s : up) u0 = s.tick(u0);
  for (BiquadLanes& s : up) u1 = s.tick(u1);
  return shaped(curve, k, Lanes{u0[0], u0[1], u1[0], u1[1]});
}

// Frame k's curved sub-samples through the down cascade, the first kept.
void down_frame(BiquadLanes (&down)[SECTIONS], Lanes* y, size_t k, Lanes sub) {
  Lanes w0 = Lanes{sub[0], sub[1], 0.0f, 0.0f} + TINY, w1 = Lanes{sub[2], sub[3], 0.0f, 0.0f} + TINY;
  for (BiquadLanes& s : down) w0 = s.tick(w0);
  for (BiquadLanes& s : down) w1 = s.tick(w1);
  y[k] = w0;
}

// One section whose lanes 0 and 1 are a's and lanes 2 and 3 are lanes 0 and 1 of b, state included;
// split hands the lanes back.
BiquadLanes joined(const BiquadLanes& a, const BiquadLanes& b) {
  const auto join = [](Lanes x, Lanes y) { return __builtin_shufflevector(x, y, 0, 1, 4, 5); };
  BiquadLanes s;
  s.b0 = join(a.b0, b.b0);
  s.b1 = join(a.b1, b.b1);
  s.b2 = join(a.b2, b.b2);
  s.a1 = join(a.a1, b.a1);
  s.a2 = join(a.a2, b.a2);
  s.s1 = join(a.s1, b.s1);
  s.s2 = join(a.s2, b.s2);
  return s;
}
void split(const BiquadLanes& s, BiquadLanes& a, BiquadLanes& b) {
  a.s1 = __builtin_shufflevector(s.s1, a.s1, 0, 1, 6, 7);
  a.s2 = __builtin_shufflevector(s.s2, a.s2, 0, 1, 6, 7);
  b.s1 = __builtin_shufflevector(s.s1, b.s1, 2, 3, 6, 7);
  b.s2 = __builtin_shufflevector(s.s2, b.s2, 2, 3, 6, 7);
}
}  // namespace

void drive_joined(BiquadLanes (&up)[SECTIONS], BiquadLanes (&down)[SECTIONS], const DriveCurve& curve,
                  Lanes* y, size_t n) {
  Lanes sub[DRIVE_MAX_FRAMES];  // frame k's two sub-samples after the curve: left, right of each
  for (size_t k = 0; k < JOINED_SKEW; ++k) sub[k] = up_frame(up, curve, y, k);
  BiquadLanes both[SECTIONS];
  for (int j = 0; j < SECTIONS; ++j) both[j] = joined(up[j], down[j]);
  for (size_t k = JOINED_SKEW; k < n; ++k) {
    const Lanes late = sub[k - JOINED_SKEW];
    Lanes first = Lanes{y[k][0], y[k][1], 0.0f, 0.0f} * 2.0f + Lanes{0.0f, 0.0f, late[0], late[1]} + TINY;
    Lanes second = Lanes{0.0f, 0.0f, late[2], late[3]} + TINY;
    for (BiquadLanes& s : both) first = s.tick(first);
    for (BiquadLanes& s : both) second = s.tick(second);
    y[k - JOINED_SKEW] = Lanes{first[2], first[3], 0.0f, 0.0f};
    sub[k] = shaped(curve, k, Lanes{first[0], first[1], second[0], second[1]});
  }
  for (int j = 0; j < SECTIONS; ++j) split(both[j], up[j], down[j]);
  for (size_t k = n - JOINED_SKEW; k < n; ++k) down_frame(down, y, k, sub[k]);
}

void drive_frames(BiquadLanes (&up)[SECTIONS], BiquadLanes (&down)[SECTIONS], const DriveCurve& curve,
                  Lanes* y, size_t n) {
  for (size_t k = 0; k < n; ++k) down_frame(down, y, k, up_frame(up, curve, y, k));
}

}  // namespace plenvor::dsp::color::retro
