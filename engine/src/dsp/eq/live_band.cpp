#include "dsp/eq/live_band.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "dsp/avx2_clones.h"

namespace plenvor::dsp::eq {
namespace {

double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The glide of a ratio (frequency, Q): in log terms, `left` of the distance remains. A value that
// is not a positive finite ratio of the target jumps there.
double glide_ratio(double live, double target, double left) {
  if (live == target) return target;
  const double ratio = live / target;
  if (!(ratio > 0.0 && ratio <= DBL_MAX) || std::fabs(std::log(ratio)) < 0.0001) return target;
  return target * std::pow(ratio, left);
}

// Soft knee of 6 dB around the threshold.
double knee(double over) {
  if (over <= -3.0) return 0.0;
  if (over >= 3.0) return over;
  return (over + 3.0) * (over + 3.0) / 12.0;
}

}  // namespace

StepCoefs StepCoefs::of(size_t frames, double sample_rate, double scale) {
  const double m = static_cast<double>(frames);
  return {frames,
          sample_rate,
          scale,
          std::exp(-m / (0.012 * sample_rate)),
          1.0 - std::exp(-m / sample_rate),
          1.0 / (0.006 * sample_rate),
          std::exp(-m / (0.02 * sample_rate))};
}

bool settle(std::span<Pair> memories) {
  const PairMask sign = {INT64_MIN, INT64_MIN};
  const Pair tiny = {1e-30, 1e-30}, largest = {DBL_MAX, DBL_MAX};
  PairMask finite = {-1, -1};
  for (Pair& p : memories) {
    const Pair a = reinterpret_cast<Pair>(reinterpret_cast<PairMask>(p) & ~sign);
    p = masked(p, a >= tiny);
    finite &= a <= largest;  // false for infinities and NaN
  }
  return finite[0] && finite[1];
}

Tick::Tick(const Section& s) {
  auto both = [](double v) { return Pair{v, v}; };
  if (s.one_pole) {
    const double g = s.k;  // g / (1 + g)
    f0 = both(s.m0 + (s.m2 - s.m0) * g), f1 = both(0.0), f2 = both(s.m2);
    c1 = c2 = both(0.0), c3 = both(2.0 * g);
  } else {
    f0 = both(s.m0 + s.m1 * s.a2 + s.m2 * s.a3), f1 = both(s.m1 * s.a1 + s.m2 * s.a2), f2 = both(s.m0 + s.m2);
    c1 = both(2.0 * s.a1 - 1.0), c2 = both(2.0 * s.a2), c3 = both(2.0 * s.a3);
  }
}

unsigned Band::redesign(double sample_rate, double scale) {
  const double gain = live.type.has_gain() ? scale * live.gain + dynamic_gain : 0.0;
  // The tangent only when the frequency moved (dynamics move the gain alone).
  const bool moved = live.freq != corner_freq_ || sample_rate != corner_rate_;
  if (moved) {
    corner_g_ = corner_g(live.freq, sample_rate);
    corner_freq_ = live.freq, corner_rate_ = sample_rate;
  }
  count = design_at(live, corner_g_, sections, gain);
  // The detector is kept current even while the band is static, so that a band made dynamic later
  // listens at once.
  if (moved || live.q != designed_q || !(live.type == detector_type_))
    detector_tick_ = Tick(detector = listening_section_at(live.type, corner_g_, live.q));
  detector_type_ = live.type;
  designed_freq = live.freq;
  designed_gain = gain;
  designed_q = live.q;
  for (unsigned s = 0; s < count; ++s) ticks_[s] = Tick(sections[s]);
  return count;
}

void Band::start(double sample_rate, double scale) {
  corner_rate_ = 0.0;  // design everything afresh
  settled_ = false;
  live = target;
  fade = target.on ? 1.0 : 0.0;
  envelope = dynamic_gain = activity = 0.0;
  clear_memories();
  redesign(sample_rate, scale);
}

bool Band::begin_step(const StepCoefs& c) {
  if (!target.on && fade == 0.0) return false;
  if (settled_ && c.scale == settled_scale_) return true;
  // A band that still sounds glides, even toward another type (it fades out first); a silent
  // band takes new settings at once. Nothing moves in a band that has reached its target and whose
  // dynamics are at rest.
  const bool at_rest = fade > 0.0 && live == target && !live.dynamic() && dynamic_gain == 0.0 &&
                       activity == 0.0 && designed_gain == (live.type.has_gain() ? c.scale * live.gain : 0.0);
  if (fade > 0.0) {
    if (!at_rest) {
      glide(c);
      move_dynamics(c);
    }
  } else if (!(live == target)) {
    rebuild(c);
  }
  listening_ = live.dynamic();
  if (listening_) {
    const double tau = clamp(3.0 / clamp(live.freq, 20.0, 20000.0), 0.004, 0.1);
    release_ = std::exp(-1.0 / (c.sample_rate * tau));
  }
  use_ = used_lanes(live.place);
  mid_side_ = live.place.mid_side();
  const bool fades_in =
      target.on && live.type == target.type && live.slope == target.slope && live.place == target.place;
  fading_ = !(fades_in && fade == 1.0);
  if (fading_) {
    for (size_t k = 0; k < c.frames; ++k)
      fades_[k] = fade = fades_in ? std::fmin(fade + c.fade_step, 1.0) : std::fmax(fade - c.fade_step, 0.0);
  }
  plain_ = count == 1 && live.place.kind == Place::STEREO && !fading_ && !listening_;
  settled_ = at_rest && !fading_;
  settled_scale_ = c.scale;
  return true;
}

void Band::end_step() {
  // Memories that stopped being finite (a NaN or an infinity came in) are cleared, so the band
  // recovers within the step.
  const bool sections_finite = settle(std::span(&memory[0][0], 2 * count));
  if (!settle(detector_memory) || !sections_finite) clear_memories();
  if (envelope < 1e-30 || !(envelope <= DBL_MAX)) envelope = 0.0;
  if (!std::isfinite(dynamic_gain)) dynamic_gain = 0.0;
}

void end_steps(std::span<Band* const> bands, size_t frames) {
  Band* listening[BANDS];
  size_t n = 0;
  for (Band* b : bands)
    if (b->listening()) listening[n++] = b;
  for (size_t k = 0; k < frames; ++k)
    for (size_t i = 0; i < n; ++i) listening[i]->listen(k);
  for (Band* b : bands) b->end_step();
}

namespace {

// Two bands' pairs side by side: the first band's left and right, then the second's. Such a vector
// never crosses a call (its helpers are always inlined), so the compiler's note on how its ABI
// would pass one is off here.
#pragma GCC diagnostic ignored "-Wpsabi"
using Quad = double __attribute__((vector_size(32)));
using QuadMask = long long __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Quad both_halves(Pair a, Pair b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3); }

// Plain bands in series, two to a vector: the pair p holds bands 2p and 2p + 1, working on frames
// i - 2p and i - 2p - 1 in step i, each fed what the band before it gave in step i - 1. Each place
// runs Tick's operations in the same order, so every band gives what its own tick gives.
PLENVOR_AVX2_CLONES void run_plain_in_series(Band* const* bands, size_t n, Pair* work, size_t frames) {
  constexpr size_t PAIRS = (BANDS + 1) / 2;
  Quad f0[PAIRS], f1[PAIRS], f2[PAIRS], c1[PAIRS], c2[PAIRS], c3[PAIRS], s1[PAIRS], s2[PAIRS], y[PAIRS];
  const size_t pairs = (n + 1) / 2;
  const Tick none = {};  // the second place of an odd last pair: all zero, its output unused
  for (size_t p = 0; p < pairs; ++p) {
    const Band& a = *bands[2 * p];
    const Band* b = 2 * p + 1 < n ? bands[2 * p + 1] : nullptr;
    const Tick& ta = a.plain_tick();
    const Tick& tb = b ? b->plain_tick() : none;
    f0[p] = both_halves(ta.f0, tb.f0), f1[p] = both_halves(ta.f1, tb.f1), f2[p] = both_halves(ta.f2, tb.f2);
    c1[p] = both_halves(ta.c1, tb.c1), c2[p] = both_halves(ta.c2, tb.c2), c3[p] = both_halves(ta.c3, tb.c3);
    s1[p] = both_halves(a.memory[0][0], b ? b->memory[0][0] : Pair{});
    s2[p] = both_halves(a.memory[0][1], b ? b->memory[0][1] : Pair{});
    y[p] = Quad{};
  }
  const size_t last = n - 1;  // the band whose output leaves
  for (size_t i = 0; i < frames + last; ++i) {
    // From the last pair down, so that each reads what the pair before it gave in step i - 1.
    for (size_t p = std::min(pairs - 1, i / 2) + 1; p-- > 0;) {
      if (i >= 2 * p + frames + 1) break;  // this pair and those before it are done
      const Pair from_before = p == 0 ? (i < frames ? work[i] : Pair{}) : Pair{y[p - 1][2], y[p - 1][3]};
      const Quad x = both_halves(from_before, Pair{y[p][0], y[p][1]});
      const Quad d = x - s2[p];
      y[p] = f0[p] * d + f1[p] * s1[p] + f2[p] * s2[p];
      const Quad n1 = c1[p] * s1[p] + c2[p] * d, n2 = s2[p] + c2[p] * s1[p] + c3[p] * d;
      // The first and last step of a pair have one band without a frame: it keeps its memories.
      const bool whole = i > 2 * p && i < 2 * p + frames;
      const QuadMask moves = {i < 2 * p + frames ? -1 : 0, i < 2 * p + frames ? -1 : 0, i > 2 * p ? -1 : 0,
                              i > 2 * p ? -1 : 0};
      s1[p] = whole ? n1 : (moves ? n1 : s1[p]);
      s2[p] = whole ? n2 : (moves ? n2 : s2[p]);
    }
    if (i >= last) work[i - last] = Pair{y[last / 2][2 * (last % 2)], y[last / 2][2 * (last % 2) + 1]};
  }
  for (size_t p = 0; p < pairs; ++p) {
    bands[2 * p]->memory[0][0] = Pair{s1[p][0], s1[p][1]};
    bands[2 * p]->memory[0][1] = Pair{s2[p][0], s2[p][1]};
    if (2 * p + 1 < n) {
      bands[2 * p + 1]->memory[0][0] = Pair{s1[p][2], s1[p][3]};
      bands[2 * p + 1]->memory[0][1] = Pair{s2[p][2], s2[p][3]};
    }
  }
}

}  // namespace

void run_in_series(std::span<Band* const> bands, Pair* work, size_t frames) {
  const size_t n = bands.size();
  if (n == 0) return;
  if (n > 1 && std::all_of(bands.begin(), bands.end(), [](const Band* b) { return b->plain(); }))
    return run_plain_in_series(bands.data(), n, work, frames);
  for (size_t i = 0; i + 1 < frames + n; ++i) {
    const size_t first = i >= frames ? i - frames + 1 : 0, last = i < n ? i : n - 1;
    for (size_t j = first; j <= last; ++j) bands[j]->tick(work[i - j], i - j);
  }
}

void Band::rebuild(const StepCoefs& c) {
  live = target;
  envelope = dynamic_gain = activity = 0.0;
  clear_memories();
  redesign(c.sample_rate, c.scale);
}

void Band::glide(const StepCoefs& c) {
  live.freq = glide_ratio(live.freq, target.freq, c.glide);
  live.q = glide_ratio(live.q, target.q, c.glide);
  if (live.gain != target.gain)
    live.gain = std::fabs(live.gain - target.gain) < 0.001
                    ? target.gain
                    : target.gain + c.glide * (live.gain - target.gain);
  live.dyn_thresh = target.dyn_thresh;
  live.dyn_range = target.dyn_range;
  live.on = target.on;
}

void Band::move_dynamics(const StepCoefs& c) {
  if (live.dynamic()) {
    const double f = clamp(live.freq, 20.0, 20000.0);
    const double level = 20.0 * std::log10(envelope > 1e-9 ? envelope : 1e-9);
    const double w = knee(level - live.dyn_thresh);
    const double range = c.scale * live.dyn_range;
    const double size = std::fmin(0.5 * w, std::fabs(range));
    const double goal = range < 0.0 ? -size : size;
    // Attack away from 0 quicker for high bands; release slower the harder the band has worked.
    const double ms = std::fabs(goal) > std::fabs(dynamic_gain)
                          ? clamp(2000.0 / f, 1.0, 40.0)
                          : clamp(30000.0 / f, 80.0, 400.0) * (1.0 + 2.0 * activity);
    dynamic_gain = goal + (dynamic_gain - goal) *
                              std::exp(-static_cast<double>(c.frames) / (c.sample_rate * ms * 0.001));
    const double use = std::fabs(range) > 0.000001 ? std::fmin(std::fabs(dynamic_gain / range), 1.0) : 0.0;
    activity += c.activity * (use - activity);
  } else {
    dynamic_gain *= c.glide;
    if (std::fabs(dynamic_gain) < 0.001) dynamic_gain = 0.0;
    activity = 0.0;
  }
  const double gain = live.type.has_gain() ? c.scale * live.gain + dynamic_gain : 0.0;
  if (live.freq != designed_freq || gain != designed_gain || live.q != designed_q)
    redesign(c.sample_rate, c.scale);
}

void Band::clear_memories() {
  for (auto& section : memory) section[0] = section[1] = Pair{};
  detector_memory[0] = detector_memory[1] = Pair{};
}

}  // namespace plenvor::dsp::eq
