#include "dsp/eq/live_band.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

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

// W doubles to a vector: the pairs of W / 2 bands side by side, band v + s V in places 2s and 2s + 1
// of vector v, for V vectors. Eight (four bands) where the processor has AVX-512; four (two bands)
// elsewhere, where a pipeline of eight-double vectors would not fit AVX2's sixteen registers. Such a
// vector never crosses a call (its helpers are always inlined), so the compiler's note on how its
// ABI would pass one is off here.
#pragma GCC diagnostic ignored "-Wpsabi"
template <size_t W>
struct Lanes;
template <>
struct Lanes<8> {
  using Vec = double __attribute__((vector_size(64)));
  using Mask = long long __attribute__((vector_size(64)));
};
template <>
struct Lanes<4> {
  using Vec = double __attribute__((vector_size(32)));
  using Mask = long long __attribute__((vector_size(32)));
};
constexpr size_t MAX_VECTORS = Wavefront::VECTORS;

template <class Vec, class Mask>
[[gnu::always_inline]] inline Vec pick(Mask use, Vec a, Vec b) {
  return reinterpret_cast<Vec>((reinterpret_cast<Mask>(a) & use) | (reinterpret_cast<Mask>(b) & ~use));
}
// A vector from `lanes`, aligned to its size, read in one move (GCC lets a vector alias its
// elements). A copy by std::memcpy is cut into 16-byte moves where the tuning is generic, and a
// vector read back whole from two halves just stored waits until both stores have landed.
template <class Vec, class T>
[[gnu::always_inline]] inline Vec load(const T* lanes) {
  return *reinterpret_cast<const Vec*>(lanes);
}
template <class Vec, class T>
[[gnu::always_inline]] inline Vec splat(T v) {
  return Vec{} + v;
}
// Whether any place has its sign bit set.
template <class Mask>
[[gnu::always_inline]] inline bool any_sign(Mask m) {
  if constexpr (sizeof(Mask) == 64) {
    const Mask a = m | __builtin_shufflevector(m, m, 4, 5, 6, 7, 0, 1, 2, 3);
    const Mask b = a | __builtin_shufflevector(a, a, 2, 3, 0, 1, 6, 7, 4, 5);
    const Mask c = b | __builtin_shufflevector(b, b, 1, 0, 3, 2, 5, 4, 7, 6);
    return c[0] < 0;
  } else {
    const Mask b = m | __builtin_shufflevector(m, m, 2, 3, 0, 1);
    const Mask c = b | __builtin_shufflevector(b, b, 1, 0, 3, 2);
    return c[0] < 0;
  }
}

// Steps between a band's frame and the next band's: band j works on frame i - LAG j in step i. Two
// keep a band's output a step clear of the next band's use where the vectors are too few to hide the
// latency of the operations between them; where there are three or more, one step of lag costs
// nothing in the steady run and halves the steps that fill and drain the pipeline.
template <size_t V, size_t W>
constexpr size_t LAG = W == 4 && V >= 3 ? 1 : 2;

// Whether band j closes one of its steps in step i of a run: it works on frame i - lag j there, and
// its steps end on frames STEP - 1, 2 STEP - 1 ... of the run.
constexpr bool closes(size_t band, size_t step, size_t lag) {
  return (lag * band + STEP - 1) % STEP == step % STEP;
}

// The filters of the bands in series, each vector's section coefficients and memories. UNIT: every
// band's f2 is exactly 1 (bells, notches), so its product is s2 itself, bit for bit.
template <size_t V, bool UNIT, size_t W>
struct Series {
  using Vec = typename Lanes<W>::Vec;
  using VecMask = typename Lanes<W>::Mask;
  static constexpr size_t LAG = eq::LAG<V, W>;
  // y: each band's output in the last step, before: in the one before it (kept for a lag of two).
  Vec f0[V], f1[V], f2[V], c1[V], c2[V], c3[V], s1[V], s2[V], y[V], before[V];
  VecMask band_of[V];  // each place's band

  [[gnu::always_inline]] explicit Series(const Wavefront& w) {
    for (size_t v = 0; v < V; ++v) {
      f0[v] = load<Vec>(w.coefs[v][0]), f1[v] = load<Vec>(w.coefs[v][1]), f2[v] = load<Vec>(w.coefs[v][2]);
      c1[v] = load<Vec>(w.coefs[v][3]), c2[v] = load<Vec>(w.coefs[v][4]), c3[v] = load<Vec>(w.coefs[v][5]);
      s1[v] = load<Vec>(w.memories[v][0]), s2[v] = load<Vec>(w.memories[v][1]);
      y[v] = before[v] = Vec{};
      // Whole vectors only (no lane written alone), so that every vector stays in registers.
      if constexpr (W == 8)
        band_of[v] = VecMask{0, 0, 1, 1, 2, 2, 3, 3} * static_cast<long long>(V) + static_cast<long long>(v);
      else
        band_of[v] = VecMask{0, 0, 1, 1} * static_cast<long long>(V) + static_cast<long long>(v);
    }
  }

  // Band 0's input in the first place of vector 0, the last vector's outputs moved one place on.
  [[gnu::always_inline]] static Vec enter(Vec in, Vec last) {
    if constexpr (W == 8)
      return __builtin_shufflevector(in, last, 0, 1, 8, 9, 10, 11, 12, 13);
    else
      return __builtin_shufflevector(in, last, 0, 1, 4, 5);
  }

  // One step of every band: band j takes what band j - 1 gave LAG steps before, band 0 the pair in
  // places 0 and 1 of `in` (the rest unused). Only the vectors in the bit mask ACTIVE step; the others
  // keep their memories and outputs as they are.
  template <uint32_t ACTIVE = ~0u>
  [[gnu::always_inline]] void step(Vec in) {
    const Vec last = LAG == 2 ? before[V - 1] : y[V - 1];
    step_down<ACTIVE>(in, last, std::make_index_sequence<V>());
  }
  template <uint32_t ACTIVE, size_t... u>
  [[gnu::always_inline]] void step_down(Vec in, Vec last, std::index_sequence<u...>) {
    (step_vector<ACTIVE, V - 1 - u>(in, last), ...);  // the last vector first: each reads the one before
  }
  template <uint32_t ACTIVE, size_t v>
  [[gnu::always_inline]] void step_vector(Vec in, Vec last) {
    if constexpr (ACTIVE >> v & 1) {
      Vec x;
      if constexpr (v > 0)
        x = LAG == 2 ? before[v - 1] : y[v - 1];
      else
        x = enter(in, last);
      const Vec d = x - s2[v];
      if constexpr (LAG == 2) before[v] = y[v];
      y[v] = f0[v] * d + f1[v] * s1[v] + (UNIT ? s2[v] : f2[v] * s2[v]);
      const Vec n1 = c1[v] * s1[v] + c2[v] * d, n2 = s2[v] + c2[v] * s1[v] + c3[v] * d;
      s1[v] = n1;
      s2[v] = n2;
    }
  }

  // The memories of vector v at the end of their bands' steps: values under 1e-30 become 0, as
  // Band::end_step settles them (one that is not finite stays so; see run_in_series). `below` holds
  // the bits of 1e-30 in the places due and 0 elsewhere, where no magnitude is lower. The test is on
  // the magnitudes' bits, whose order is that of the values, and reads the sign bit of a difference
  // rather than a comparison, which some compilers build lane by lane for vectors of this size.
  [[gnu::always_inline]] void settle(size_t v, VecMask below) {
    const VecMask magnitude = splat<VecMask>(static_cast<long long>(INT64_MAX));
    const VecMask b1 = reinterpret_cast<VecMask>(s1[v]), b2 = reinterpret_cast<VecMask>(s2[v]);
    s1[v] = reinterpret_cast<Vec>(b1 & ~(((b1 & magnitude) - below) >> 63));
    s2[v] = reinterpret_cast<Vec>(b2 & ~(((b2 & magnitude) - below) >> 63));
  }

  // Sign bits where settle(v, below) would change a memory: a magnitude under the bound in a place
  // due, the memory not +0 (-0 settles to +0).
  [[gnu::always_inline]] VecMask unsettled(size_t v, VecMask below) const {
    const VecMask magnitude = splat<VecMask>(static_cast<long long>(INT64_MAX));
    const VecMask b1 = reinterpret_cast<VecMask>(s1[v]), b2 = reinterpret_cast<VecMask>(s2[v]);
    return (((b1 & magnitude) - below) & (b1 | -b1)) | (((b2 & magnitude) - below) & (b2 | -b2));
  }

  // Band j's output in the last step, j being at place `at` of vector `v`.
  [[gnu::always_inline]] Pair output(size_t v, size_t at) const {
    Vec t = y[0];
    for (size_t u = 1; u < V; ++u)
      if (u == v) t = y[u];
    double lanes[W];
    std::memcpy(lanes, &t, sizeof lanes);
    return Pair{lanes[at], lanes[at + 1]};
  }

  // Whether every memory of the first n bands is finite.
  [[gnu::always_inline]] bool finite(size_t n) const {
    VecMask bad = {};
    for (size_t v = 0; v < V; ++v) {
      const VecMask in_use = band_of[v] < static_cast<long long>(n);
      bad |= in_use & ~((s1[v] - s1[v] == Vec{}) & (s2[v] - s2[v] == Vec{}));
    }
    return !any_sign(bad);
  }

  // The memories into the kept form (the bands take them when it is forgotten).
  void store(Wavefront& w) const {
    for (size_t v = 0; v < V; ++v) {
      *reinterpret_cast<Vec*>(w.memories[v][0]) = s1[v];
      *reinterpret_cast<Vec*>(w.memories[v][1]) = s2[v];
    }
  }
};

// Whether a place of vector v may close its band's step in step K of every STEP steps (places past
// the last band included: settling their zeros leaves them as they are).
template <size_t V, size_t W>
constexpr bool may_close(size_t v, size_t step) {
  for (size_t s = 0; s < W / 2; ++s)
    if (closes(v + s * V, step, LAG<V, W>)) return true;
  return false;
}

// The bits of the settling bound (1e-30).
constexpr long long TINY = std::bit_cast<long long>(1e-30);

// Step k of every STEP, vector v: the bits of the settling bound in the places whose band closes one
// of its steps there, 0 in the others. Places past the last band are included: their memories stay
// +0 (or not finite), which settling leaves as they are; so one table serves every count of bands.
template <size_t V, size_t W>
struct ClosingTable {
  alignas(64) long long bits[STEP][V][W];
};
template <size_t V, size_t W>
consteval ClosingTable<V, W> closing_table() {
  ClosingTable<V, W> t{};
  for (size_t k = 0; k < STEP; ++k)
    for (size_t v = 0; v < V; ++v)
      for (size_t s = 0; s < W / 2; ++s)
        t.bits[k][v][2 * s] = t.bits[k][v][2 * s + 1] = closes(v + s * V, k, LAG<V, W>) ? TINY : 0;
  return t;
}
template <size_t V, size_t W>
constexpr ClosingTable<V, W> CLOSING = closing_table<V, W>();

// The steps of plain bands in series over a run of frames (see series_pipeline). FULL: the bands
// fill every place, so the last one is in the last place of the last vector.
template <size_t V, bool FULL, bool UNIT, size_t W>
struct Pipeline {
  using Vec = typename Lanes<W>::Vec;
  using VecMask = typename Lanes<W>::Mask;
  static constexpr size_t SLOTS = W / 2;
  static_assert(SLOTS - 1 <= INPUT_SLACK);
  Series<V, UNIT, W> f;
  const Pair* in;
  Pair* out;
  size_t frames, lag, out_v, out_at;  // out: the last band's vector and place
  // Whether some band closes a step before its last frame in the steps from frames - 1 on; if none
  // does, settling there can wait for finish, which settles every band after its last frame.
  bool drain_settles;
  static constexpr size_t LAG = eq::LAG<V, W>;
  VecMask frame_lag[V];  // each place's lag behind the step: LAG times its band
  // Step i: the vectors with a band whose frame i - LAG j closes one of its steps (where the count
  // of bands is not known when compiling; see closing_vectors_at).
  std::array<uint32_t, STEP> closing_vectors = {};
  // The places where settling would have changed a memory in the steps that did not settle.
  VecMask unsettled = {};
  // Each place's memories before its band's first frame, and after its last one.
  Vec first_s1[V], first_s2[V], last_s1[V], last_s2[V];

  [[gnu::always_inline]] Pipeline(const Wavefront& w, const Pair* in_, Pair* out_, size_t frames_)
      : f(w),
        in(in_),
        out(out_),
        frames(frames_),
        lag(LAG * (w.count - 1)),
        out_v((w.count - 1) % V),
        out_at(2 * ((w.count - 1) / V)),
        drain_settles(frames <= lag + 1 || (frames - 1) / STEP != (frames - 1 - lag) / STEP) {
    for (size_t v = 0; v < V; ++v) frame_lag[v] = static_cast<long long>(LAG) * f.band_of[v];
    if constexpr (!KNOWN_BANDS) {
      closing_vectors = closing_vectors_for(w.count);
      for (size_t v = 0; v < V; ++v) {
        first_s1[v] = f.s1[v], first_s2[v] = f.s2[v];
        last_s1[v] = f.s1[v], last_s2[v] = f.s2[v];
      }
    }
  }

  // Two bands to a vector, up to twelve bands: the count of bands is known here, and the pipeline
  // fills within a step of STEP frames, so its first steps are unrolled: a vector steps from its
  // first band's first frame on, and the memories taken back are those of one known place a step.
  static constexpr bool KNOWN_BANDS = W == 4 && V * W <= 24;
  static constexpr size_t N = 2 * V - (FULL ? 0 : 1);  // the bands, where two share a vector
  static constexpr size_t FILL = LAG * (N - 1);        // the last band's first frame is in this step
  static_assert(!KNOWN_BANDS || FILL + 1 < STEP);      // no band closes a step while filling
  static constexpr VecMask FIRST = {-1, -1, 0, 0}, SECOND = {0, 0, -1, -1};
  // closing_vectors for n bands, and for the N bands where they are known when compiling.
  static constexpr std::array<uint32_t, STEP> closing_vectors_for(size_t n) {
    std::array<uint32_t, STEP> vectors{};
    for (size_t j = 0; j < n; ++j) vectors[(LAG * j + STEP - 1) % STEP] |= 1u << (j % V);
    return vectors;
  }
  static constexpr std::array<uint32_t, STEP> CLOSING_VECTORS = closing_vectors_for(N);
  [[gnu::always_inline]] uint32_t closing_vectors_at(size_t i) const {
    return KNOWN_BANDS ? CLOSING_VECTORS[i % STEP] : closing_vectors[i % STEP];
  }
  // Settles the places whose band closes one of its steps in step i.
  [[gnu::always_inline]] void settle_closing(size_t i) {
    for (size_t v = 0; v < V; ++v)
      if (closing_vectors_at(i) >> v & 1) f.settle(v, closing(i, v));
  }
  // Keeps the memories of the places whose band had its last frame `ending` steps ago (LAG j for
  // band j).
  [[gnu::always_inline]] void keep_last(long long ending) {
    for (size_t v = 0; v < V; ++v) {
      const VecMask ends = frame_lag[v] == ending;
      last_s1[v] = pick(ends, f.s1[v], last_s1[v]);
      last_s2[v] = pick(ends, f.s2[v], last_s2[v]);
    }
  }

  // The vectors whose first band has had its first frame by step i.
  static constexpr uint32_t started(size_t i) {
    uint32_t vectors = 0;
    for (size_t v = 0; v < V; ++v)
      if (LAG * v <= i) vectors |= 1u << v;
    return vectors;
  }
  // Steps 0 to FILL. The band in the second place of vector v stepped on what it was handed
  // before its first frame, so it takes back its memories there.
  template <size_t... I>
  [[gnu::always_inline]] void fill(const Wavefront& w, std::index_sequence<I...>) {
    (fill_step<I>(w), ...);
  }
  template <size_t I>
  [[gnu::always_inline]] void fill_step(const Wavefront& w) {
    if constexpr (I % LAG == 0 && I / LAG >= V && I / LAG < N) {
      constexpr size_t v = I / LAG - V;
      f.s1[v] = pick(SECOND, load<Vec>(w.memories[v][0]), f.s1[v]);
      f.s2[v] = pick(SECOND, load<Vec>(w.memories[v][1]), f.s2[v]);
    }
    f.template step<started(I)>(input(I));
    if constexpr (I == FILL) out[0] = output();
  }

  // Steps frames - 1 to frames - 1 + FILL, in a loop where every vector steps: unrolled, with the
  // idle vectors left out, they measured slower (more code to run once a call). Band j's memories
  // after its last frame, in step LAG j of these, are kept for finish.
  [[gnu::always_inline]] void drain() {
    // Set here rather than at the start, so that they take no registers in the whole steps; every
    // band's place is replaced below, and a place past the last band keeps what it has.
    for (size_t v = 0; v < V; ++v) last_s1[v] = f.s1[v], last_s2[v] = f.s2[v];
    for (size_t d = 0; d <= FILL; ++d) {
      const size_t i = frames - 1 + d;
      f.step(d == 0 ? input(i) : Vec{});
      if (drain_settles) settle_closing(i);
      keep_last(static_cast<long long>(d));
      out[i - FILL] = output();
    }
  }

  // Step i's places of vector v whose frame closes a step, holding the bits of the settling bound.
  [[gnu::always_inline]] static VecMask closing(size_t i, size_t v) {
    return load<VecMask>(CLOSING<V, W>.bits[i % STEP][v]);
  }

  // Frame i in the first two places of a vector: one load of a vector's pairs from there, so that no lane
  // is inserted alone (the input array has INPUT_SLACK pairs past its last frame).
  [[gnu::always_inline]] Vec input(size_t i) const {
    Vec x;
    std::memcpy(&x, in + i, sizeof x);
    return x;
  }

  [[gnu::always_inline]] Pair output() const {
    if constexpr (FULL) return Pair{f.y[V - 1][W - 2], f.y[V - 1][W - 1]};
    return f.output(out_v, out_at);
  }

  // A step in which every band has a frame and none its last.
  [[gnu::always_inline]] void whole(size_t i) {
    f.step(input(i));
    settle_closing(i);
    out[i - lag] = output();
  }

  // The whole steps from `from` to `to` among the STEP steps from `base`, a multiple of STEP,
  // without settling: each notes in `unsettled` the places where settling would have changed a
  // memory. Which vectors may settle in each step is known when compiling. Settling is thus kept
  // off the chain of operations each step waits on; in the rare run where it would have changed a
  // memory (a value under 1e-30 but not +0), the run is not kept (see series_pipeline).
  template <size_t K, size_t... v>
  [[gnu::always_inline]] void whole_at(size_t base, size_t from, size_t to, std::index_sequence<v...>) {
    const size_t i = base + K;
    if (i < from || i >= to) return;
    f.step(input(i));
    ((may_close<V, W>(v, K) ? void(unsettled |= f.unsettled(v, closing(K, v))) : void()), ...);
    out[i - lag] = output();
  }
  template <size_t... K>
  [[gnu::always_inline]] void whole_steps(size_t base, size_t from, size_t to, std::index_sequence<K...>) {
    (whole_at<K>(base, from, to, std::make_index_sequence<V>()), ...);
  }

  // A step where some bands have no frame: the first and last ones, where the count of bands is not
  // known when compiling.
  // Every place steps as in a whole step (a masked step would cost more than the lanes it spares);
  // a band that has no frame yet works on what it is handed and takes back its memories on its
  // first frame, and one past its last frame goes on as it likes, its memories kept as they were
  // after that frame.
  [[gnu::always_inline]] void edge(size_t i) {
    const auto at = static_cast<long long>(i);
    if (i <= lag && i % LAG == 0)
      for (size_t v = 0; v < V; ++v) {
        const VecMask starts = frame_lag[v] == at;
        f.s1[v] = pick(starts, first_s1[v], f.s1[v]);
        f.s2[v] = pick(starts, first_s2[v], f.s2[v]);
      }
    f.step(i < frames ? input(i) : Vec{});
    // A band's first step closes on its frame STEP - 1, so before that step every place due works
    // on what it was handed before its first frame, which its start replaces.
    if (i + 1 >= STEP && (i + 1 < frames || drain_settles)) settle_closing(i);
    if (i + 1 >= frames && (i + 1 - frames) % LAG == 0) keep_last(at + 1 - static_cast<long long>(frames));
    if (i >= lag) out[i - lag] = output();
  }

  // After the last step: the memories each band had after its last frame, settled as at the end of
  // every run, become the vectors' memories.
  [[gnu::always_inline]] void finish() {
    for (size_t v = 0; v < V; ++v) {
      f.s1[v] = last_s1[v], f.s2[v] = last_s2[v];
      f.settle(v, splat<VecMask>(TINY));
    }
  }
};

// Plain bands in series over `frames` frames: band j works on frame i - LAG j in step i, fed what
// band j - 1 gave in step i - LAG, and settles its memories after the last frame of each of its
// steps of STEP frames and after the last frame. Each place runs Tick's operations in the same
// order, so every band gives what its own tick gives. Answers whether the run holds: every memory
// stayed finite, and none was left unsettled where it should have settled. Only then are the
// memories stored; otherwise the caller takes the run again band by band.
template <size_t V, bool FULL, bool UNIT, size_t W>
[[gnu::always_inline]] inline bool series_pipeline(Wavefront& w, const Pair* in, Pair* out, size_t frames) {
  using P = Pipeline<V, FULL, UNIT, W>;
  P p(w, in, out, frames);
  const size_t steps = frames + p.lag, whole_end = frames - 1;
  size_t i = 0;
  if constexpr (P::KNOWN_BANDS) {
    p.fill(w, std::make_index_sequence<P::FILL + 1>());
    i = P::FILL + 1;
  } else {
    for (; i <= p.lag; ++i) p.edge(i);  // the last band's first frame is in step lag
  }
  // Up to twelve bands, runs of STEP steps unrolled; more would outgrow the instruction cache.
  if constexpr (V * W <= 24) {
    for (size_t base = i / STEP * STEP; i < whole_end; base += STEP) {
      const size_t to = std::min(whole_end, base + STEP);
      p.whole_steps(base, i, to, std::make_index_sequence<STEP>());
      i = to;
    }
  } else {
    for (; i < whole_end; ++i) p.whole(i);
  }
  if constexpr (P::KNOWN_BANDS)
    p.drain();
  else
    for (; i < steps; ++i) p.edge(i);
  p.finish();
  if (any_sign(p.unsettled) || !p.f.finite(w.count)) return false;
  p.f.store(w);
  return true;
}

// The pipeline for V vectors, full or not.
template <size_t V, bool UNIT, size_t W>
[[gnu::always_inline]] inline bool pipeline_of(Wavefront& w, const Pair* in, Pair* out, size_t frames) {
  if (w.count % (W / 2) == 0) return series_pipeline<V, true, UNIT, W>(w, in, out, frames);
  return series_pipeline<V, false, UNIT, W>(w, in, out, frames);
}

// Bands whose f2 is 1 take the pipeline without that product where runs are unrolled (up to twelve
// bands); more bands keep one form, to keep the code small.
template <size_t V, size_t W>
[[gnu::always_inline]] inline bool pipeline_at(Wavefront& w, const Pair* in, Pair* out, size_t frames) {
  if constexpr (V * W <= 24)
    if (w.unit) return pipeline_of<V, true, W>(w, in, out, frames);
  return pipeline_of<V, false, W>(w, in, out, frames);
}
template <size_t W, size_t... V>
[[gnu::always_inline]] inline bool pipeline_for(Wavefront& w, const Pair* in, Pair* out, size_t frames,
                                                std::index_sequence<V...>) {
  const size_t vectors = (w.count + W / 2 - 1) / (W / 2);
  bool finite = true;
  (void)((vectors == V + 1 && (finite = pipeline_at<V + 1, W>(w, in, out, frames), true)) || ...);
  return finite;
}
static_assert(BANDS < 32 && (STEP & (STEP - 1)) == 0);
// Built for AVX-512 alone (x86-64-v4): it runs only where the processor has it.
[[gnu::target("arch=x86-64-v4")]] bool run_plain_in_series_8(Wavefront& w, const Pair* in, Pair* out,
                                                             size_t frames) {
  return pipeline_for<8>(w, in, out, frames, std::make_index_sequence<BANDS / 4>());
}
// Each count of vectors built on its own: the registers of one pipeline are then laid out for it
// alone, and its speed does not depend on how the compiler treats the others.
template <size_t V>
[[gnu::noinline]] PLENVOR_AVX2_CLONES bool run_plain_in_series_4(Wavefront& w, const Pair* in, Pair* out,
                                                                 size_t frames) {
  return pipeline_at<V, 4>(w, in, out, frames);
}
template <size_t... V>
bool run_plain_in_series_4(Wavefront& w, const Pair* in, Pair* out, size_t frames,
                           std::index_sequence<V...>) {
  const size_t vectors = (w.count + 1) / 2;
  bool finite = true;
  (void)((vectors == V + 1 && (finite = run_plain_in_series_4<V + 1>(w, in, out, frames), true)) || ...);
  return finite;
}
bool run_plain_in_series(Wavefront& w, const Pair* in, Pair* out, size_t frames) {
  if (w.lanes == 8) return run_plain_in_series_8(w, in, out, frames);
  return run_plain_in_series_4(w, in, out, frames, std::make_index_sequence<BANDS / 2>());
}

// The plain bands into the pipeline's form: band j in vector j % V, places 2 (j / V) and the next.
// The places past the last band get zero coefficients and memories; their outputs go unused.
void gather(Wavefront& w, std::span<Band* const> bands) {
  w.forget();  // the bands held before take their memories back
  w.lanes = pipeline_lanes();
  const size_t slots = w.lanes / 2, n = bands.size(), vectors = (n + slots - 1) / slots;
  const Tick none = {};
  w.count = n;
  w.unit = true;
  for (size_t v = 0; v < vectors; ++v)
    for (size_t s = 0; s < slots; ++s) {
      const size_t j = v + s * vectors, at = 2 * s;
      const Tick& k = j < n ? bands[j]->plain_tick() : none;
      const Pair* coefs[6] = {&k.f0, &k.f1, &k.f2, &k.c1, &k.c2, &k.c3};
      for (size_t c = 0; c < 6; ++c)
        w.coefs[v][c][at] = (*coefs[c])[0], w.coefs[v][c][at + 1] = (*coefs[c])[1];
      for (size_t m = 0; m < 2; ++m) {
        const Pair memory = j < n ? bands[j]->memory[0][m] : Pair{};
        w.memories[v][m][at] = memory[0], w.memories[v][m][at + 1] = memory[1];
      }
      if (j < n) w.unit = w.unit && k.f2[0] == 1.0 && k.f2[1] == 1.0;
    }
  std::copy(bands.begin(), bands.end(), w.bands);
  w.kept = true;
}

bool holds(const Wavefront& w, std::span<Band* const> bands) {
  return w.kept && w.lanes == pipeline_lanes() && w.count == bands.size() &&
         std::equal(bands.begin(), bands.end(), w.bands);
}

// Band j works on frame i - j in step i, so the bands' recursions run side by side.
void tick_in_series(std::span<Band* const> bands, Pair* work, size_t frames) {
  const size_t n = bands.size();
  for (size_t i = 0; i + 1 < frames + n; ++i) {
    const size_t first = i >= frames ? i - frames + 1 : 0, last = i < n ? i : n - 1;
    for (size_t j = first; j <= last; ++j) bands[j]->tick(work[i - j], i - j);
  }
}

// The pipeline fills and drains over 2 (n - 1) steps at the cost of whole ones: still far cheaper
// than ticking band after band on any run longer than a step.
bool pipelines(std::span<Band* const> bands, size_t frames) {
  return !bands.empty() && frames > STEP && frames <= LONGEST_RUN &&
         std::all_of(bands.begin(), bands.end(), [](const Band* b) { return b->plain(); });
}

}  // namespace

namespace {
// Read once when the library loads, so that the audio thread never waits on a first-use guard.
bool has_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}
const bool HAS_AVX512 = has_avx512();
std::atomic<size_t> chosen_lanes{0};
}  // namespace

void Wavefront::forget() {
  if (!kept) return;
  kept = false;
  const size_t slots = lanes / 2, vectors = (count + slots - 1) / slots;
  for (size_t j = 0; j < count; ++j) {
    const size_t v = j % vectors, at = 2 * (j / vectors);
    bands[j]->memory[0][0] = Pair{memories[v][0][at], memories[v][0][at + 1]};
    bands[j]->memory[0][1] = Pair{memories[v][1][at], memories[v][1][at + 1]};
  }
}

size_t pipeline_lanes() {
  const size_t chosen = chosen_lanes.load(std::memory_order_relaxed);
  return chosen ? chosen : HAS_AVX512 ? 8 : 4;
}

void set_pipeline_lanes(size_t lanes) {
  chosen_lanes.store(lanes == 4 || (lanes == 8 && HAS_AVX512) ? lanes : 0);
}

void run_in_series(Wavefront& wave, std::span<Band* const> bands, const Pair* in, Pair* out, size_t frames) {
  if (!pipelines(bands, frames)) {
    wave.forget();
    return run_in_series(bands, in, out, frames);
  }
  if (!holds(wave, bands)) gather(wave, bands);
  if (run_plain_in_series(wave, in, out, frames)) return;
  // The pipeline leaves a memory that stopped being finite as it is: it stays so to the end of the
  // run (a NaN or an infinity reaches every later value of its channel's memories); and it does not
  // settle memories on the way, only notes where that would have changed one. The bands take back
  // their memories from before the run and take it again step by step from the input, each
  // clearing or settling its memories at the end of its steps.
  wave.forget();
  std::copy_n(in, frames, out);
  for (size_t k = 0; k < frames; k += STEP) {
    const size_t m = std::min(STEP, frames - k);
    tick_in_series(bands, out + k, m);
    end_steps(bands, m);
  }
}

void run_in_series(std::span<Band* const> bands, const Pair* in, Pair* out, size_t frames) {
  if (pipelines(bands, frames)) {
    Wavefront wave;
    if (in != out) {
      run_in_series(wave, bands, in, out, frames);
    } else {
      Pair kept[LONGEST_RUN + INPUT_SLACK] = {};  // the pipeline keeps its input
      std::copy_n(in, frames, kept);
      run_in_series(wave, bands, kept, out, frames);
    }
    wave.forget();  // the bands take their memories back
    return;
  }
  if (in != out) std::copy_n(in, frames, out);
  if (!bands.empty()) tick_in_series(bands, out, frames);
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
