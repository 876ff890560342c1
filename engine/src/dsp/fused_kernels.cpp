// The fused kernels of crossover.h, envelope.h and level.h, built for AVX2 with FMA (this file
// alone is compiled with -mavx2 -mfma -ffp-contract=fast). It calls none of the headers' inline functions, so
// no copy of them built for AVX2 can stand in for the baseline ones elsewhere; every helper here is local.
#include <immintrin.h>

#include <cstring>

#include "dsp/color/oversampler.h"
#include "dsp/crossover.h"
#include "dsp/denormals.h"
#include "dsp/envelope.h"
#include "dsp/level.h"

// glibc's vector math library: eight-lane log2f and exp10f for the AVX2 calling convention.
extern "C" __m256 _ZGVdN8v_log2f(__m256);
extern "C" __m256 _ZGVdN8v_exp10f(__m256);

namespace plenvor::dsp::kernels {

namespace {

// One section's coefficients in registers and its state, stepped in transposed direct form II with
// the multiply-adds fused: s1 = (b1 x + s2) - a1 y keeps a single fused step between one output and
// the next.
struct Section {
  Lanes b0, b1, b2, a1, a2, s1, s2;

  explicit Section(const BiquadLanes& s)
      : b0(s.b0), b1(s.b1), b2(s.b2), a1(s.a1), a2(s.a2), s1(s.s1), s2(s.s2) {}
  Lanes tick(Lanes x) {
    const Lanes y = b0 * x + s1;
    s1 = (b1 * x + s2) - a1 * y;
    s2 = b2 * x - a2 * y;
    return y;
  }
  void keep(BiquadLanes& s) const {
    s.s1 = s1;
    s.s2 = s2;
  }
};

Lanes frame(float left, float right) { return Lanes{left, right, left, right}; }
Lanes high_parts(Lanes a) { return __builtin_shufflevector(a, a, 2, 3, 2, 3); }

}  // namespace

void split_run_fused(Crossover& c, const float* left, const float* right, size_t n, Lanes* out) {
  Section first(c.first), second(c.second);
  for (size_t k = 0; k < n; ++k) out[k] = second.tick(first.tick(frame(left[k], right[k])));
  first.keep(c.first);
  second.keep(c.second);
}

namespace {

using Wide = float __attribute__((vector_size(32)));

Wide join(Lanes a, Lanes b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7); }
Lanes lower_half(Wide a) { return __builtin_shufflevector(a, a, 0, 1, 2, 3); }
Lanes upper_half(Wide a) { return __builtin_shufflevector(a, a, 4, 5, 6, 7); }

// Two sections side by side, the first in the lower half, with Section's steps.
struct SectionPair {
  Wide b0, b1, b2, a1, a2, s1, s2;

  SectionPair(const BiquadLanes& a, const BiquadLanes& b)
      : b0(join(a.b0, b.b0)),
        b1(join(a.b1, b.b1)),
        b2(join(a.b2, b.b2)),
        a1(join(a.a1, b.a1)),
        a2(join(a.a2, b.a2)),
        s1(join(a.s1, b.s1)),
        s2(join(a.s2, b.s2)) {}
  Wide tick(Wide x) {
    const Wide y = b0 * x + s1;
    s1 = (b1 * x + s2) - a1 * y;
    s2 = b2 * x - a2 * y;
    return y;
  }
  void keep(BiquadLanes& a, BiquadLanes& b) const {
    a.s1 = lower_half(s1);
    a.s2 = lower_half(s2);
    b.s1 = upper_half(s1);
    b.s2 = upper_half(s2);
  }
};

Wide high_parts(Wide a) { return __builtin_shufflevector(a, a, 2, 3, 2, 3, 6, 7, 6, 7); }

}  // namespace

void keyed_three_band_run_fused(ThreeBandSplits signal, ThreeBandSplits key, const float* left,
                                const float* right, const float* key_left, const float* key_right, size_t n,
                                Lanes* first, Lanes* low, Lanes* upper, Lanes* key_first, Lanes* key_upper) {
  SectionPair a(signal.low_split->first, key.low_split->first);
  SectionPair b(signal.low_split->second, key.low_split->second);
  SectionPair c(signal.high_split->first, key.high_split->first);
  SectionPair d(signal.high_split->second, key.high_split->second);
  Section p(*signal.allpass);
  for (size_t k = 0; k < n; ++k) {
    const Wide in = {left[k],     right[k],     left[k],     right[k],
                     key_left[k], key_right[k], key_left[k], key_right[k]};
    const Wide split = b.tick(a.tick(in));
    const Wide above = d.tick(c.tick(high_parts(split)));
    first[k] = lower_half(split);
    key_first[k] = upper_half(split);
    low[k] = p.tick(lower_half(split));
    upper[k] = lower_half(above);
    key_upper[k] = upper_half(above);
  }
  a.keep(signal.low_split->first, key.low_split->first);
  b.keep(signal.low_split->second, key.low_split->second);
  c.keep(signal.high_split->first, key.high_split->first);
  d.keep(signal.high_split->second, key.high_split->second);
  p.keep(*signal.allpass);
}

void three_band_run_fused(Crossover& low_split, BiquadLanes* allpass, Crossover& high_split,
                          const float* left, const float* right, size_t n, Lanes* first, Lanes* low,
                          Lanes* upper) {
  Section a(low_split.first), b(low_split.second), c(high_split.first), d(high_split.second);
  if (allpass) {
    Section p(*allpass);
    for (size_t k = 0; k < n; ++k) {
      const Lanes split = b.tick(a.tick(frame(left[k], right[k])));
      first[k] = split;
      low[k] = p.tick(split);
      upper[k] = d.tick(c.tick(high_parts(split)));
    }
    p.keep(*allpass);
  } else {
    for (size_t k = 0; k < n; ++k) {
      const Lanes split = b.tick(a.tick(frame(left[k], right[k])));
      first[k] = split;
      upper[k] = d.tick(c.tick(high_parts(split)));
    }
  }
  a.keep(low_split.first);
  b.keep(low_split.second);
  c.keep(high_split.first);
  d.keep(high_split.second);
}

namespace {

// The follower two frames per step. One step from v is t + c (v - t), c the rising coefficient r
// below the target and the falling one f above it, which is the larger of the two affine candidates
// r v + (1 - r) t and f v + (1 - f) t when r <= f (else the smaller), with no comparison of v to the
// target on the dependent chain. Multiplying by a positive coefficient and adding keep the larger
// (or smaller) of two values, so two steps are the pick of three affine functions of v with slopes
// r r, r f and f f, whose offsets depend on the targets alone and are formed off the chain.
template <bool Larger>
float follow_pairs(float v, const float* targets, float* out, size_t n, float r, float f) {
  const auto pick = [](float a, float b) { return Larger ? (a > b ? a : b) : (a < b ? a : b); };
  const float rr = r * r, rf = r * f, ff = f * f, keep_r = 1.0f - r, keep_f = 1.0f - f;
  size_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const float by_r0 = keep_r * targets[k], by_f0 = keep_f * targets[k];
    const float by_r1 = keep_r * targets[k + 1], by_f1 = keep_f * targets[k + 1];
    const float via_rr = r * by_r0 + by_r1, via_ff = f * by_f0 + by_f1;
    const float via_rf = pick(r * by_f0 + by_r1, f * by_r0 + by_f1);
    out[k] = pick(r * v + by_r0, f * v + by_f0);
    v = pick(pick(rr * v + via_rr, rf * v + via_rf), ff * v + via_ff);
    out[k + 1] = v;
  }
  if (k < n) out[k] = v = pick(r * v + keep_r * targets[k], f * v + keep_f * targets[k]);
  return v;
}

}  // namespace

float follow_run_fused(float value, const float* targets, float* out, size_t n, float rise, float fall) {
  return rise <= fall ? follow_pairs<true>(value, targets, out, n, rise, fall)
                      : follow_pairs<false>(value, targets, out, n, rise, fall);
}

namespace {

// f over n values (a multiple of 4) eight at a time; a last four go through a padded group of eight,
// so every value takes the same instructions.
template <class F>
void eight_at_a_time(const float* in, float* out, size_t n, F f) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) _mm256_storeu_ps(out + k, f(_mm256_loadu_ps(in + k)));
  if (k < n) {
    float group[8] = {};
    std::memcpy(group, in + k, (n - k) * sizeof(float));
    _mm256_storeu_ps(group, f(_mm256_loadu_ps(group)));
    std::memcpy(out + k, group, (n - k) * sizeof(float));
  }
}

}  // namespace

void linear_to_db_run_fused(const float* in, float* out, size_t n) {
  eight_at_a_time(in, out, n, [](__m256 x) {
    const __m256 clamped = _mm256_max_ps(x, _mm256_set1_ps(1e-9f));  // NaN lanes read as the floor
    return _mm256_mul_ps(_mm256_set1_ps(6.0205999f), _ZGVdN8v_log2f(clamped));
  });
}

void db_to_linear_run_fused(const float* in, float* out, size_t n) {
  eight_at_a_time(in, out, n,
                  [](__m256 db) { return _ZGVdN8v_exp10f(_mm256_div_ps(db, _mm256_set1_ps(20.0f))); });
}

bool copy_host_input_fused(const float* src, float* dst, size_t n) {
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 smallest = _mm256_set1_ps(1.17549435e-38f), largest = _mm256_set1_ps(3.40282347e38f);
  const __m256 limit = _mm256_set1_ps(INPUT_LIMIT), floor = _mm256_set1_ps(-INPUT_LIMIT);
  __m256 kept = _mm256_setzero_ps();  // a sample kept is one that is not 0
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256 x = _mm256_loadu_ps(src + k), a = _mm256_and_ps(x, magnitude);
    // Ordered comparisons: NaN fails both.
    const __m256 keep =
        _mm256_and_ps(_mm256_cmp_ps(a, smallest, _CMP_GE_OQ), _mm256_cmp_ps(a, largest, _CMP_LE_OQ));
    const __m256 held = _mm256_min_ps(_mm256_max_ps(x, floor), limit);
    _mm256_storeu_ps(dst + k, _mm256_and_ps(held, keep));
    kept = _mm256_or_ps(kept, keep);
  }
  bool heard = _mm256_movemask_ps(kept) != 0;
  for (; k < n; ++k) {
    const float x = src[k], a = x < 0.0f ? -x : x;
    const bool keep = a >= 1.17549435e-38f && a <= 3.40282347e38f;
    dst[k] = keep ? (x > INPUT_LIMIT ? INPUT_LIMIT : (x < -INPUT_LIMIT ? -INPUT_LIMIT : x)) : 0.0f;
    heard |= keep;
  }
  return heard;
}

namespace {

using WideMask = int __attribute__((vector_size(32)));
constexpr size_t CASCADE = color::Oversampler::SECTIONS;

// The six sections of an oversampling cascade pipelined: sections 0-3 in a wide vector and 4-5 in
// a narrow one, left and right side by side. At step t section k takes sample t - k, which its
// predecessor gave at step t - 1, so one step advances all six with no wait between sections and
// the same operations per sample as the serial cascade. The first and last five steps of a run
// hold the sections that have no sample yet (or no more) where they are.
struct Pipeline {
  Wide b0, b1, b2, a1, a2, s1, s2, y = {};
  Lanes c0, c1, c2, d1, d2, r1, r2, z = {};
  BiquadLanes* sections;

  static Wide wide(const BiquadLanes* s, Lanes BiquadLanes::*field) {
    return Wide{(s[0].*field)[0], (s[0].*field)[1], (s[1].*field)[0], (s[1].*field)[1],
                (s[2].*field)[0], (s[2].*field)[1], (s[3].*field)[0], (s[3].*field)[1]};
  }
  static Lanes narrow(const BiquadLanes* s, Lanes BiquadLanes::*field) {
    return Lanes{(s[4].*field)[0], (s[4].*field)[1], (s[5].*field)[0], (s[5].*field)[1]};
  }

  explicit Pipeline(BiquadLanes* s)
      : b0(wide(s, &BiquadLanes::b0)),
        b1(wide(s, &BiquadLanes::b1)),
        b2(wide(s, &BiquadLanes::b2)),
        a1(wide(s, &BiquadLanes::a1)),
        a2(wide(s, &BiquadLanes::a2)),
        s1(wide(s, &BiquadLanes::s1)),
        s2(wide(s, &BiquadLanes::s2)),
        c0(narrow(s, &BiquadLanes::b0)),
        c1(narrow(s, &BiquadLanes::b1)),
        c2(narrow(s, &BiquadLanes::b2)),
        d1(narrow(s, &BiquadLanes::a1)),
        d2(narrow(s, &BiquadLanes::a2)),
        r1(narrow(s, &BiquadLanes::s1)),
        r2(narrow(s, &BiquadLanes::s2)),
        sections(s) {}

  // One step with the new sample in lanes 0 and 1 of `in`. A partial step (Whole false) at step t
  // of a run of `to` samples moves only the sections whose sample t - k lies in 0..to-1. Gives the
  // last section's output in lanes 2 and 3.
  template <bool Whole>
  Lanes step(Lanes in, float t = 0.0f, float to = 0.0f) {
    const Wide wide_in =
        __builtin_shufflevector(in, in, 0, 1, 2, 3, 0, 1, 2, 3);  // clang shuffles equal types only
    const Wide x = __builtin_shufflevector(y, wide_in, 8, 9, 0, 1, 2, 3, 4, 5);
    const Lanes w = __builtin_shufflevector(upper_half(y), z, 2, 3, 4, 5);
    const Wide ny = b0 * x + s1, ns1 = (b1 * x + s2) - a1 * ny, ns2 = b2 * x - a2 * ny;
    const Lanes nz = c0 * w + r1, nr1 = (c1 * w + r2) - d1 * nz, nr2 = c2 * w - d2 * nz;
    if constexpr (Whole) {
      y = ny, s1 = ns1, s2 = ns2, z = nz, r1 = nr1, r2 = nr2;
    } else {
      const Wide at = t - Wide{0, 0, 1, 1, 2, 2, 3, 3};
      const Lanes bt = t - Lanes{4, 4, 5, 5};
      const WideMask on = (at >= 0.0f) & (at < to);
      const LaneMask bon = (bt >= 0.0f) & (bt < to);
      y = on ? ny : y, s1 = on ? ns1 : s1, s2 = on ? ns2 : s2;
      z = bon ? nz : z, r1 = bon ? nr1 : r1, r2 = bon ? nr2 : r2;
    }
    return z;
  }
};

// Runs n samples through the pipeline p, a copy held in registers (the outputs, being floats, could
// otherwise alias its state): input() gives the next sample in lanes 0 and 1, output(t, v) takes
// the cascade's output for sample t in lanes 2 and 3 of v. The state goes back to the sections.
template <class Input, class Output>
void run_pipeline(Pipeline p, size_t n, Input input, Output output) {
  const size_t lag = CASCADE - 1;
  for (size_t t = 0; t < n + lag; ++t) {
    const Lanes in = t < n ? input() : Lanes{};
    const Lanes v = t >= lag && t < n ? p.step<true>(in)
                                      : p.step<false>(in, static_cast<float>(t), static_cast<float>(n));
    if (t >= lag) output(t - lag, v);
  }
  for (int k = 0; k < 4; ++k) {
    p.sections[k].s1 = Lanes{p.s1[2 * k], p.s1[2 * k + 1], 0.0f, 0.0f};
    p.sections[k].s2 = Lanes{p.s2[2 * k], p.s2[2 * k + 1], 0.0f, 0.0f};
  }
  for (int k = 0; k < 2; ++k) {
    p.sections[4 + k].s1 = Lanes{p.r1[2 * k], p.r1[2 * k + 1], 0.0f, 0.0f};
    p.sections[4 + k].s2 = Lanes{p.r2[2 * k], p.r2[2 * k + 1], 0.0f, 0.0f};
  }
}

}  // namespace

void upsample_run_fused(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                        size_t frames, float* up_left, float* up_right) {
  static_assert(CASCADE == 6, "the pipeline holds six sections");
  const float gain = static_cast<float>(factor);
  size_t frame = 0, sub = 0;
  const Lanes guard = {1e-20f, 1e-20f, 0.0f, 0.0f};
  run_pipeline(
      Pipeline(sections), frames * factor,
      [&] {
        // Three sub-samples in four are stuffed zeros: only the guard enters there.
        const Lanes v = sub == 0 ? Lanes{left[frame] * gain, right[frame] * gain, 0.0f, 0.0f} + guard : guard;
        if (++sub == factor) sub = 0, ++frame;
        return v;
      },
      [&](size_t t, Lanes v) {
        up_left[t] = v[2];
        up_right[t] = v[3];
      });
}

void downsample_run_fused(BiquadLanes* sections, uint64_t factor, const float* left, const float* right,
                          size_t subs, float* out_left, float* out_right) {
  size_t at = 0, kept = 0, sub = 0;
  run_pipeline(
      Pipeline(sections), subs,
      [&] {
        const Lanes v = {left[at] + 1e-20f, right[at] + 1e-20f, 0.0f, 0.0f};
        ++at;
        return v;
      },
      [&](size_t, Lanes v) {
        if (sub == 0) {
          out_left[kept] = v[2];
          out_right[kept] = v[3];
          ++kept;
        }
        if (++sub == factor) sub = 0;
      });
}

void up_down_run_fused(BiquadLanes* sections, uint64_t factor, const float* in, float* up, const float* subs,
                       float* down, size_t frames) {
  const float gain = static_cast<float>(factor);
  size_t frame = 0, sub = 0, at = 0, kept = 0, phase = 0;
  const Lanes guard = {1e-20f, 1e-20f, 0.0f, 0.0f};
  run_pipeline(
      Pipeline(sections), frames * factor,
      [&] {
        // Lane 0 as upsample_run's, lane 1 as downsample_run's, so each lane rounds as they do.
        const float stuffed = sub == 0 ? in[frame] * gain : 0.0f;
        const Lanes v = Lanes{stuffed, subs[at], 0.0f, 0.0f} + guard;
        if (++sub == factor) sub = 0, ++frame;
        ++at;
        return v;
      },
      [&](size_t t, Lanes v) {
        up[t] = v[2];
        if (phase == 0) down[kept++] = v[3];
        if (++phase == factor) phase = 0;
      });
}

}  // namespace plenvor::dsp::kernels
