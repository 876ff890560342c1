#include "dsp/space/echo.h"

#include <xmmintrin.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/approx.h"
#include "dsp/avx2_clones.h"
#include "dsp/choice.h"
#include "dsp/envelope.h"
#include "dsp/flush.h"
#include "dsp/level.h"
#include "dsp/space/echo_params.h"
#include "dsp/space/echo_repeats.h"

namespace plenvor::dsp::space {

namespace {
// Lanes 0 and 2: the first lines, the only ones the ping-pong and space-echo routings use.
const LaneMask FIRST_LINES = {-1, 0, -1, 0};

// x held to [lo, hi]; NaN reads as lo, so that no delay can make an index out of a NaN.
float hold(float x, float lo, float hi) { return x > lo ? (x < hi ? x : hi) : lo; }

Lanes keep_first_lines(Lanes updated, Lanes old) { return FIRST_LINES ? updated : old; }

// flush_small(held_for_memory(v)) in fewer steps: the minimum and maximum make the same selects
// (NaN passes both, as it does there), and once held a value is finite or NaN, so that the one test
// |v| >= FLUSH_BELOW (which NaN fails) decides what is kept.
Lanes for_line(Lanes v) {
  const Lanes held = _mm_max_ps(splat(-MEMORY_LIMIT), _mm_min_ps(splat(MEMORY_LIMIT), v));
  const LaneMask keep = abs_lanes(held) >= FLUSH_BELOW;
  return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(held) & keep);
}

void hold_unused_lanes(BiquadLanes& now, const BiquadLanes& before) {
  now.s1 = keep_first_lines(now.s1, before.s1);
  now.s2 = keep_first_lines(now.s2, before.s2);
}
}  // namespace

Echo::Echo() {
  set_params({});
  for (Smoothed* s : smoothed()) s->unstart();
}

void Echo::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  length_ = static_cast<size_t>(std::floor(LINE_SECONDS * sample_rate));
  std::vector<float>(length_ * 4, 0.0f).swap(lines_);
  write_ = 0;
  delay_.set_time(2000.0f / 48000.0f, sample_rate);  // 2000 samples at 48 kHz
  fade_step_ = 1.0f / (0.05f * sample_rate);
  fade_ = 1.0f;
  for (Smoothed* s : smoothed()) s->set_time(0.03f, sample_rate);
  duck_level_attack_ = time_coef(0.0005f, sample_rate);
  duck_level_release_ = time_coef(0.04f, sample_rate);
  duck_gain_attack_ = time_coef(0.008f, sample_rate);
  duck_gain_release_ = time_coef(0.25f, sample_rate);
  colour_hz_ = 0.0f;
  traces_.prepare(sample_rate);
}

void Echo::apply_values() {
  const auto& v = values_;
  time_ms_ = v[ECHO_TIME];
  sync_ = v[ECHO_SYNC];
  feedback_.set(v[ECHO_FEEDBACK]);
  ping_pong_ = v.on(ECHO_PING_PONG);
  mix_.set(v[ECHO_MIX]);
  style_ = choice(v[ECHO_STYLE], 0, 4);
  feel_.set(v[ECHO_FEEL] / 100.0f);
  saturation_.set(v[ECHO_SATURATION]);
  wobble_.set(v[ECHO_WOBBLE]);
  duck_.set(v[ECHO_DUCK]);
  width_.set(v[ECHO_WIDTH]);
  heads_ = choice(v[ECHO_HEADS], 0, 6);
  Biquad design;
  design.set(FilterKind::HighPass, sample_rate_, v[ECHO_LOW_CUT], 0.707f, 0.0f);
  for (int lane = 0; lane < 4; ++lane) high_pass_.set_lane(lane, design);
  design.set(FilterKind::LowPass, sample_rate_, v[ECHO_HIGH_CUT], 0.707f, 0.0f);
  for (int lane = 0; lane < 4; ++lane) low_pass_.set_lane(lane, design);
}

void Echo::reset() {
  std::fill(lines_.begin(), lines_.end(), 0.0f);
  high_pass_.reset();
  low_pass_.reset();
  colour_.reset();
  duck_level_ = duck_db_ = 0.0f;
  delay_.value = delay_.target = 0.0f;
  fade_ = 1.0f;
  write_ = 0;
  slow_ = fast_ = 0.0f;
  for (Smoothed* s : smoothed()) s->jump();
}

// The four lines read at one delay d (samples, within [1, length - 2]) from write position w,
// interpolating linearly between the two frames around it: two loads of four lanes.
inline Lanes Echo::read(float d, size_t w) const {
  const int whole = static_cast<int>(d);
  const float frac = d - static_cast<float>(whole);
  size_t at = w + length_ - static_cast<size_t>(whole);
  at -= at >= length_ ? length_ : 0;
  const size_t before = (at == 0 ? length_ : at) - 1;
  const Lanes later = load_lanes(lines_.data() + at * 4), earlier = load_lanes(lines_.data() + before * 4);
  return later + frac * (earlier - later);
}

// read() over n frames from write position w at a delay that holds still: each frame's earlier
// sample is the frame before's later one, so that a frame costs one load.
template <class Take>
void Echo::read_run(float d, size_t w, size_t n, Take take) const {
  const int whole = static_cast<int>(d);
  const float frac = d - static_cast<float>(whole);
  size_t at = w + length_ - static_cast<size_t>(whole);
  at -= at >= length_ ? length_ : 0;
  const float* lines = lines_.data();
  Lanes earlier = load_lanes(lines + ((at == 0 ? length_ : at) - 1) * 4);
  for (size_t k = 0; k < n; ++k) {
    const Lanes later = load_lanes(lines + at * 4);
    take(k, later + frac * (earlier - later));
    earlier = later;
    at = at + 1 == length_ ? 0 : at + 1;
  }
}

// A section of the loop with the output folded into the state's update: the same transposed
// form and state, but s1 reaches the next s1 through one product and one difference, which
// halves the chain from frame to frame that bounds the loop's filtering.
struct FoldedSection {
  Lanes b0, c1, c2, a1, a2, s1, s2;  // c1 = b1 - a1 b0, c2 = b2 - a2 b0

  explicit FoldedSection(const BiquadLanes& b)
      : b0(b.b0), c1(b.b1 - b.a1 * b.b0), c2(b.b2 - b.a2 * b.b0), a1(b.a1), a2(b.a2), s1(b.s1), s2(b.s2) {}
  Lanes tick(Lanes x) {
    const Lanes y = b0 * x + s1;
    const Lanes next = (c1 * x + s2) - a1 * s1;
    s2 = c2 * x - a2 * s1;
    s1 = next;
    return y;
  }
  void store(BiquadLanes& b) const {
    b.s1 = s1;
    b.s2 = s2;
  }
};

// The loop's three sections folded, in order; the colour section runs where the style has one.
struct FoldedLoop {
  FoldedSection high_pass, low_pass, colour;

  FoldedLoop(const BiquadLanes& h, const BiquadLanes& l, const BiquadLanes& c)
      : high_pass(h), low_pass(l), colour(c) {}
  template <bool COLOURED>
  Lanes tick(Lanes x) {
    x = low_pass.tick(high_pass.tick(x));
    if constexpr (COLOURED) x = colour.tick(x);
    return x;
  }
  void store(BiquadLanes& h, BiquadLanes& l, BiquadLanes& c) const {
    high_pass.store(h);
    low_pass.store(l);
    colour.store(c);
  }
};

// The loop's filters and saturator on the four lines' reads. Run on local copies of the sections,
// so that their states stay in registers across a pass.
struct LoopFilters {
  BiquadLanes high_pass, low_pass, colour;
  bool coloured;
  bool analog;

  // The filters over a stretch of frames, in order (out may be in).
  void filter(const Lanes* in, Lanes* out, size_t n) {
    FoldedLoop f = folded();
    if (coloured) {
      for (size_t i = 0; i < n; ++i) out[i] = f.tick<true>(in[i]);
    } else {
      for (size_t i = 0; i < n; ++i) out[i] = f.tick<false>(in[i]);
    }
    store(f);
  }
  FoldedLoop folded() const { return FoldedLoop(high_pass, low_pass, colour); }
  void store(const FoldedLoop& f) { f.store(high_pass, low_pass, colour); }
  // The saturator at drive s, lane by lane; a drive of 0.0001 or less passes the value.
  Lanes saturate(Lanes y, Lanes s) const {
    const Lanes k = 1.0f + 5.0f * s;
    const Lanes out = analog ? (tanh_lanes(k * y + 0.15f) - 0.14888504f) / k  // an offset curve
                             : tanh_lanes(k * y) / k;
    return s <= 0.0001f ? y : out;
  }
  // The saturator over a run, in place. Where only the first lines run (`pairs`), two frames share
  // one vector.
  void saturate_run(Lanes* x, const float* drives, size_t n, bool pairs) const {
    size_t i = 0;
    for (; pairs && i + 2 <= n; i += 2) {
      const Lanes both = __builtin_shufflevector(x[i], x[i + 1], 0, 4, 2, 6);
      const Lanes y = saturate(both, Lanes{drives[i], drives[i + 1], drives[i], drives[i + 1]});
      x[i] = __builtin_shufflevector(y, x[i], 0, 5, 2, 7);
      x[i + 1] = __builtin_shufflevector(y, x[i + 1], 1, 5, 3, 7);
    }
    for (; i < n; ++i) x[i] = saturate(x[i], splat(drives[i]));
  }
  // Ping-pong and space echo use only the first lines: the others' sections hold still.
  void hold_second_lines(const LoopFilters& before) {
    hold_unused_lanes(high_pass, before.high_pass);
    hold_unused_lanes(low_pass, before.low_pass);
    hold_unused_lanes(colour, before.colour);
  }
};

// The wobble's offsets in samples over a run (0 where it rests). The phases advance frame by frame
// only while the wobble is on; the sines then go four frames at a time.
bool Echo::wobble_offsets(const float* amounts, float* out, size_t n) {
  // A smoothed value only moves toward its target: both ends of a run at rest mean all of it is.
  if (amounts[0] <= 0.0001f && amounts[n - 1] <= 0.0001f) {
    std::fill_n(out, whole_lanes(n), 0.0f);
    return false;
  }
  const float slow_step = 0.55f / sample_rate_, fast_step = 6.3f / sample_rate_;
  const float span = 0.001f * sample_rate_;
  float slows[CHUNK], fasts[CHUNK], on[CHUNK];
  for (size_t i = 0; i < n; ++i) {
    if (amounts[i] > 0.0001f) {
      // Branches rather than selects: a phase wraps a few times a second, and the chain from one
      // frame's phase to the next stays a single addition.
      slow_ += slow_step;
      fast_ += fast_step;
      if (slow_ >= 1.0f) [[unlikely]]
        slow_ -= 1.0f;
      if (fast_ >= 1.0f) [[unlikely]]
        fast_ -= 1.0f;
    }
    slows[i] = slow_;
    fasts[i] = fast_;
    on[i] = amounts[i];
  }
  for (float* v : {slows, fasts, on}) pad_lanes(v, n);
  for (size_t i = 0; i < n; i += 4) {
    const Lanes b = load_lanes(on + i), f = load_lanes(fasts + i);
    const Lanes s =
        2.0f * sin_turns(load_lanes(slows + i)) + 0.12f * sin_turns(f) + 0.05f * sin_turns(2.71f * f);
    store_lanes(out + i, b > 0.0001f ? b * span * s : Lanes{});
  }
  return true;
}

// One pass's ramps and read delays, worked out before the stretches that read and write.
struct Echo::Plan {
  float buffers[5][CHUNK];
  const float *delays, *gains, *feels, *drives, *wobbles;
  float weights[CHUNK], wobble[CHUNK], firsts[CHUNK], seconds[CHUNK], old_firsts[CHUNK], old_seconds[CHUNK];
  std::span<const float> heads;
  float top, shortest;
  bool fading, steady, split, old_split;
};

// The pass's ramps, then pass 1 (below).
template <Echo::Routing R>
[[gnu::always_inline]] inline void Echo::plan_reads(Plan& p, size_t n) {
  const float top = p.top = static_cast<float>(length_ - 2);
  const std::span<const float> heads = p.heads = head_set(heads_);
  auto& buffers = p.buffers;
  const float* delays = p.delays = delay_.ramp(buffers[0], n);
  p.gains = feedback_.ramp(buffers[1], n);
  const float* feels = p.feels = feel_.ramp(buffers[2], n);
  p.drives = saturation_.ramp(buffers[3], n);
  const float* wobbles = p.wobbles = wobble_.ramp(buffers[4], n);

  // Pass 1: the crossfade weights and the wobble, only while they run; then the read delays four
  // frames at a time (new first, new second, old first, old second; space echo: the delay of a head
  // multiple of 1 and the wobble) and the shortest delay of the run.
  auto &weights = p.weights, &wobble = p.wobble, &firsts = p.firsts, &seconds = p.seconds;
  auto &old_firsts = p.old_firsts, &old_seconds = p.old_seconds;
  const bool fading = fade_ < 1.0f;
  if (fading) {
    for (size_t i = 0; i < n; ++i) {
      float c = 1.0f;
      if (fade_ < 1.0f) {
        fade_ = std::min(fade_ + fade_step_, 1.0f);
        c = 0.5f - 0.5f * sin_turns(0.25f + 0.5f * fade_);  // 0.5 - 0.5 cos(pi fade)
      }
      weights[i] = c;
    }
  }
  const bool wobbling = wobble_offsets(wobbles, wobble, n);
  // The smoothed values only move toward their targets, so equal ends mean a run that holds still:
  // then every read of a line comes from one delay.
  const bool steady = !fading && !wobbling && delays[0] == delays[n - 1] &&
                      (R == Routing::SpaceEcho || feels[0] == feels[n - 1]);
  for (float* v : {buffers[0], buffers[2], wobble}) pad_lanes(v, n);
  const auto held = [top](Lanes x) {
    x = x > 1.0f ? x : splat(1.0f);  // NaN reads as 1
    return x < top ? x : splat(top);
  };
  const float first_head = heads[0];  // the smallest multiple
  Lanes least = splat(top);
  LaneMask apart = {}, old_apart = {};                // where the two delays (the two old ones) differ
  for (size_t i = 0; i < (steady ? 1 : n); i += 4) {  // steady: the first frames tell all
    const Lanes actual = load_lanes(delays + i), u = load_lanes(feels + i), m = load_lanes(wobble + i);
    if constexpr (R == Routing::SpaceEcho) {
      const Lanes d = held(first_head * actual + m);
      least = least < d ? least : d;
    } else {
      const Lanes da = held(actual * (1.0f + u) + m), db = held(actual * (1.0f - u) + 0.8f * m);
      store_lanes(firsts + i, da);
      store_lanes(seconds + i, db);
      apart |= da != db;
      Lanes shortest = da < db ? da : db;
      if (fading) {
        const Lanes oa = held(previous_ * (1.0f + u)), ob = held(previous_ * (1.0f - u));
        store_lanes(old_firsts + i, oa);
        store_lanes(old_seconds + i, ob);
        old_apart |= oa != ob;
        shortest = shortest < oa ? shortest : oa;
        shortest = shortest < ob ? shortest : ob;
      }
      least = least < shortest ? least : shortest;
    }
  }
  float shortest = top;
  for (int lane = 0; lane < 4; ++lane) shortest = std::min(shortest, least[lane]);
  const bool split = any_lane(apart);
  const bool old_split = any_lane(old_apart);
  p.fading = fading;
  p.steady = steady;
  p.shortest = shortest;
  p.split = split;
  p.old_split = old_split;
}

// Stereo reads each channel's first line at the first delay and its second at the second;
// ping-pong reads the left first line at the first delay, the right first at the second. Where
// the two delays are equal throughout (no swing, no wobble) one read serves all four lines.
template <Echo::Routing R>
Lanes Echo::join(Lanes a, Lanes b) {
  if constexpr (R == Routing::Stereo) return __builtin_shufflevector(a, b, 0, 5, 2, 7);
  return __builtin_shufflevector(a, b, 0, 1, 6, 7);
}

// Pass 2, the reads of the m frames from frame `at`: the loop's reads into ys and, in space echo,
// the heads' sum into fs.
template <Echo::Routing R>
[[gnu::always_inline]] inline void Echo::read_stretch(const Plan& p, size_t at, size_t m, Lanes* ys,
                                                      Lanes* fs) const {
  const float top = p.top;
  const std::span<const float> heads = p.heads;
  const float head_norm = 1.0f / std::sqrt(static_cast<float>(heads.size()));
  const float *delays = p.delays, *wobble = p.wobble, *weights = p.weights;
  const float *firsts = p.firsts, *seconds = p.seconds, *old_firsts = p.old_firsts,
              *old_seconds = p.old_seconds;
  const bool steady = p.steady, fading = p.fading, split = p.split, old_split = p.old_split;
  const auto join = [](Lanes a, Lanes b) { return Echo::join<R>(a, b); };
  const auto read_pair = [this, join](float da, float db, bool apart_here, size_t w) {
    const Lanes a = read(da, w);
    return apart_here ? join(a, read(db, w)) : a;
  };
  if (steady) {
    if constexpr (R == Routing::SpaceEcho) {
      for (size_t h = 0; h < heads.size(); ++h) {
        const bool first = h == 0, last = h + 1 == heads.size();
        read_run(hold(heads[h] * delays[0] + wobble[0], 1.0f, top), write_, m, [&](size_t k, Lanes y) {
          fs[at + k] = (first ? Lanes{} : fs[at + k]) + y;
          if (last) ys[at + k] = y;  // the largest multiple: the loop's read
        });
      }
      for (size_t k = at; k < at + m; ++k) fs[k] *= head_norm;
    } else {
      read_run(firsts[0], write_, m, [&](size_t k, Lanes y) { ys[at + k] = y; });
      if (split) {
        read_run(seconds[0], write_, m, [&](size_t k, Lanes y) { ys[at + k] = join(ys[at + k], y); });
      }
    }
  }
  for (size_t k = 0; k < (steady ? 0 : m); ++k) {
    const size_t i = at + k;
    size_t w = write_ + k;
    w -= w >= length_ ? length_ : 0;
    if constexpr (R == Routing::SpaceEcho) {
      Lanes tap = {}, y = {};
      for (float h : heads) tap += (y = read(hold(h * delays[i] + wobble[i], 1.0f, top), w));
      ys[i] = y;  // the largest multiple comes last: the loop's read
      fs[i] = tap * head_norm;
    } else {
      Lanes y = read_pair(firsts[i], seconds[i], split, w);
      const float c = weights[i];
      if (fading && c < 1.0f) y = (1.0f - c) * read_pair(old_firsts[i], old_seconds[i], old_split, w) + c * y;
      ys[i] = y;
    }
  }
}

// Pass 4, feedback and the writes of the m frames from frame `at`, and their wet output. looped(i)
// gives frame i's read after the loop's filters (and saturator).
template <Echo::Routing R, class Looped>
[[gnu::always_inline]] inline void Echo::write_stretch(const Plan& p, const float* in_l, const float* in_r,
                                                       const Lanes* ys, const Lanes* fs, float* wet_l,
                                                       float* wet_r, size_t at, size_t m, Looped looped) {
  const float* gains = p.gains;
  float* lines = lines_.data();
  size_t w = write_;
  for (size_t i = at; i < at + m; ++i) {
    float* frame = lines + w * 4;
    w = w + 1 == length_ ? 0 : w + 1;
    const float g = gains[i];
    Lanes fed, wet;
    if constexpr (R == Routing::SpaceEcho) {
      fed = keep_first_lines(Lanes{in_l[i], 0.0f, in_r[i], 0.0f} + g * looped(i), load_lanes(frame));
      wet = fs[i];
    } else if constexpr (R == Routing::Stereo) {
      const Lanes f = g * looped(i);
      // Each line takes the other line of its channel: repeats alternate between the two delays.
      fed = Lanes{in_l[i], 0.0f, in_r[i], 0.0f} + __builtin_shufflevector(f, f, 1, 0, 3, 2);
      const Lanes y = ys[i];
      wet = Lanes{y[0] + y[1], 0.0f, y[2] + y[3], 0.0f};
    } else {
      // Ping-pong: the left line takes the mono input and the right's repeats, the right line the left's.
      const Lanes f = g * looped(i);
      const Lanes crossed = __builtin_shufflevector(f, f, 2, 1, 0, 3);
      fed =
          keep_first_lines(Lanes{0.5f * (in_l[i] + in_r[i]), 0.0f, 0.0f, 0.0f} + crossed, load_lanes(frame));
      wet = ys[i];
    }
    store_lanes(frame, for_line(fed));
    wet_l[i] = wet[0];
    wet_r[i] = wet[2];
  }
  write_ = (write_ + m) % length_;
}

template <Echo::Routing R>
[[gnu::always_inline]] inline void Echo::run_lines(const float* in_l, const float* in_r, float* wet_l,
                                                   float* wet_r, size_t n) {
  Plan p;
  plan_reads<R>(p, n);
  const float* drives = p.drives;
  // Every read of a stretch shorter than the shortest delay comes from before its first write:
  // the stretch reads first, then runs the loop, then writes.
  const size_t stretch = std::max<size_t>(static_cast<size_t>(p.shortest), 1);
  LoopFilters loop{high_pass_, low_pass_, colour_, colour_hz_ > 0.0f, style_ == ANALOG};
  const bool saturating = drives[0] > 0.0001f || drives[n - 1] > 0.0001f;
  Lanes ys[CHUNK], fs[CHUNK];
  for (size_t at = 0; at < n; at += stretch) {
    const size_t m = std::min(stretch, n - at);
    // Pass 2: the reads.
    read_stretch<R>(p, at, m, ys, fs);
    // Pass 3: the loop's filters, the one frame-by-frame recursion (ping-pong and space echo use
    // only the first lines: the others' sections hold still). Without the saturator they run inside
    // pass 4, whose work then overlaps the recursion.
    const LoopFilters before = loop;
    if (saturating) {
      Lanes* looped = R == Routing::SpaceEcho ? ys : fs;
      loop.filter(ys + at, looped + at, m);
      loop.saturate_run(looped + at, drives + at, m, R != Routing::Stereo);
      // Pass 4: feedback and the writes.
      write_stretch<R>(p, in_l, in_r, ys, fs, wet_l, wet_r, at, m, [looped](size_t i) { return looped[i]; });
    } else {
      FoldedLoop f = loop.folded();
      if (loop.coloured) {
        write_stretch<R>(p, in_l, in_r, ys, fs, wet_l, wet_r, at, m,
                         [&](size_t i) { return f.tick<true>(ys[i]); });
      } else {
        write_stretch<R>(p, in_l, in_r, ys, fs, wet_l, wet_r, at, m,
                         [&](size_t i) { return f.tick<false>(ys[i]); });
      }
      loop.store(f);
    }
    if constexpr (R != Routing::Stereo) loop.hold_second_lines(before);
  }
  high_pass_ = loop.high_pass;
  low_pass_ = loop.low_pass;
  colour_ = loop.colour;
}

// The lines' pass of one routing, built for the baseline and for AVX2 (the stages inline into each).
PLENVOR_AVX2_CLONES void Echo::lines_pass(Routing routing, const float* in_l, const float* in_r, float* wet_l,
                                          float* wet_r, size_t n) {
  switch (routing) {
    case Routing::Stereo: run_lines<Routing::Stereo>(in_l, in_r, wet_l, wet_r, n); break;
    case Routing::PingPong: run_lines<Routing::PingPong>(in_l, in_r, wet_l, wet_r, n); break;
    case Routing::SpaceEcho: run_lines<Routing::SpaceEcho>(in_l, in_r, wet_l, wet_r, n); break;
  }
}

// The duck over a run: the two followers frame by frame in one loop (so that the second overlaps
// the first), the gains four frames at a time after it. With the amount at rest and no reduction
// left both followers stop at 0, for a gain of exactly 1.
void Echo::duck_run(const float* level, const float* ducks, float* wet_l, float* wet_r, size_t n) {
  float reductions[CHUNK];
  float e = duck_level_, r = duck_db_;
  for (size_t i = 0; i < n; ++i) {
    if (ducks[i] <= 0.0001f && r < 0.001f) {
      reductions[i] = e = r = 0.0f;
      continue;
    }
    e = flush_small(follow(e, level[i], duck_level_attack_, duck_level_release_));
    const float above = (6.0205999f * log2_fast(std::max(e, 1e-9f)) + 45.0f) / 20.0f;
    const float goal = 24.0f * ducks[i] * std::clamp(above, 0.0f, 1.0f);
    reductions[i] = r = flush_small(follow(r, goal, duck_gain_attack_, duck_gain_release_));
  }
  duck_level_ = e;
  duck_db_ = r;
  pad_lanes(reductions, n);
  for (size_t i = 0; i < n; i += 4) {
    const Lanes gain = exp2_lanes(load_lanes(reductions + i) * -0.16609640f);  // 10^(-dB / 20)
    store_lanes(wet_l + i, load_lanes(wet_l + i) * gain);
    store_lanes(wet_r + i, load_lanes(wet_r + i) * gain);
  }
}

// Duck, width, meters and the dry/wet mix, over one pass's frames.
void Echo::finish(float* left, float* right, float* wet_l, float* wet_r, size_t n) {
  float level[CHUNK], wet_peak[CHUNK];
  // The louder side of each frame, four frames at a time (the tail padded with the last frame); a
  // non-finite left sample reads as silence to the duck's follower.
  float* io[2] = {left, right};
  float outs[2][CHUNK];
  for (int c = 0; c < 2; ++c) {
    std::copy_n(io[c], n, outs[c]);
    pad_lanes(outs[c], n);
  }
  for (size_t i = 0; i < n; i += 4) {
    const Lanes l = abs_lanes(load_lanes(outs[0] + i)), r = abs_lanes(load_lanes(outs[1] + i));
    store_lanes(level + i, flush_small(l < r ? r : l));  // std::max's order
  }
  for (float* v : {wet_l, wet_r}) pad_lanes(v, n);
  float ramps[3][CHUNK];
  const float* ducks = duck_.ramp(ramps[0], n);
  const float* widths = width_.ramp(ramps[1], n);
  const float* mixes = mix_.ramp(ramps[2], n);
  // The duck only moves toward its target: with both at rest and no reduction left, the whole
  // pass is idle.
  if (ducks[0] <= 0.0001f && ducks[n - 1] <= 0.0001f && duck_db_ < 0.001f) {
    duck_level_ = duck_db_ = 0.0f;
  } else {
    duck_run(level, ducks, wet_l, wet_r, n);
  }
  // Width and the mix, four frames at a time; the padding of the scratch runs is never written back.
  for (float* v : {ramps[1], ramps[2]}) pad_lanes(v, n);
  const auto as_is = [](float v) { return std::fabs(v - 1.0f) <= 0.00001f; };
  const bool widening = !as_is(widths[0]) || !as_is(widths[n - 1]);
  for (size_t i = 0; i < n; i += 4) {
    const Lanes v = load_lanes(widths + i), mix = load_lanes(mixes + i);
    Lanes wl = load_lanes(wet_l + i), wr = load_lanes(wet_r + i);
    if (widening) {
      const Lanes mid = (wl + wr) * 0.5f, side = (wl - wr) * 0.5f * v;
      const LaneMask same = abs_lanes(v - 1.0f) <= 0.00001f;
      wl = same ? wl : mid + side;
      wr = same ? wr : mid - side;
    }
    store_lanes(wet_peak + i, peak_of(wl, wr));
    store_lanes(outs[0] + i, (1.0f - mix) * load_lanes(outs[0] + i) + mix * wl);
    store_lanes(outs[1] + i, (1.0f - mix) * load_lanes(outs[1] + i) + mix * wr);
  }
  for (int c = 0; c < 2; ++c) std::copy_n(outs[c], n, io[c]);
  traces_.push_block(TRACE_INPUT, {level, n});
  traces_.push_block(TRACE_WET, {wet_peak, n});
}

void Echo::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  if (lines_.empty()) return;
  const float t = sync_ > 0.0f ? static_cast<float>(sync_ * 60.0 / ctx.bpm) : time_ms_ * 0.001f;
  const float ratio = head_ratio(style_, heads_);
  const float target = hold(t * sample_rate_, 1.0f, static_cast<float>(length_ - 2) / ratio);
  delay_.target = target;
  if (delay_.value == 0.0f) delay_.value = target;
  if ((style_ == DIGITAL || style_ == PING_PONG) && fade_ >= 1.0f &&
      std::fabs(target - delay_.value) > std::max(0.04f * delay_.value, 0.002f * sample_rate_)) {
    previous_ = delay_.value;
    delay_.value = target;
    fade_ = 0.0f;
  }
  const float colour = colour_hz(style_, target / sample_rate_).value_or(0.0f);
  if (std::fabs(colour - colour_hz_) > 1.0f) {
    if (colour_hz_ == 0.0f) colour_.reset();
    colour_hz_ = colour;
    if (colour > 0.0f) {
      Biquad design;
      design.set(FilterKind::LowPass, sample_rate_, colour, style_ == ANALOG ? 0.62f : 0.5f, 0.0f);
      for (int lane = 0; lane < 4; ++lane) colour_.set_lane(lane, design);
    }
  }
  const Routing routing = style_ == SPACE_ECHO                ? Routing::SpaceEcho
                          : style_ == PING_PONG || ping_pong_ ? Routing::PingPong
                                                              : Routing::Stereo;
  float wet_l[CHUNK], wet_r[CHUNK];
  for (size_t at = 0; at < left.size(); at += CHUNK) {
    const size_t n = std::min(CHUNK, left.size() - at);
    float* l = left.data() + at;
    float* r = right.data() + at;
    lines_pass(routing, l, r, wet_l, wet_r, n);
    finish(l, r, wet_l, wet_r, n);
  }
  flush_state(high_pass_);
  flush_state(low_pass_);
  flush_state(colour_);
  traces_.set_meter(METER_DELAY_S, delay_.value / sample_rate_);
  traces_.set_meter(METER_DUCK_DB, duck_db_);
  traces_.set_meter(METER_WOBBLE, slow_);
  traces_.set_meter(METER_FEEL, feel_.value);
}

}  // namespace plenvor::dsp::space
