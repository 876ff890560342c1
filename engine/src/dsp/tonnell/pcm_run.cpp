#include "dsp/tonnell/pcm_run.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

namespace plenvor::dsp::tonnell {
namespace {

static_assert(Pcm::BLOCK == 256, "the block of a position is its frame shifted right by 8");

const bool HAS_AVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

// Frame u's four neighbours u - 1 .. u + 2 all lie inside the data.
inline bool inside(const Pcm& pcm, double pos) { return pos >= 1.0 && pos < static_cast<double>(pcm.frames) - 2.0; }

// Pcm::read at u + t for a frame u whose four neighbours lie inside the data, with the same
// products and sums in the same order.
inline float read_inside(const Pcm& pcm, size_t c, size_t u, float t) {
  const int16_t* d = pcm.data.data() + c * pcm.frames + u - 1;
  const float* scales = pcm.scales.data() + c * pcm.blocks;
  const float p0 = static_cast<float>(d[0]) * scales[(u - 1) / Pcm::BLOCK];
  const float p1 = static_cast<float>(d[1]) * scales[u / Pcm::BLOCK];
  const float p2 = static_cast<float>(d[2]) * scales[(u + 1) / Pcm::BLOCK];
  const float p3 = static_cast<float>(d[3]) * scales[(u + 2) / Pcm::BLOCK];
  return p1 + t * (0.5f * (p2 - p0) + t * (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3 + t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
}

inline float read_one(const Pcm& pcm, size_t c, double pos) {
  if (!inside(pcm, pos)) return pcm.read(c, pos);
  const auto u = static_cast<size_t>(pos);
  return read_inside(pcm, c, u, static_cast<float>(pos - static_cast<double>(u)));
}

void read_each(const Pcm& pcm, const double* at, size_t n, float* l, float* r) {
  for (size_t k = 0; k < n; ++k) {
    l[k] = read_one(pcm, 0, at[k]);
    r[k] = pcm.chans >= 2 ? read_one(pcm, 1, at[k]) : l[k];
  }
}

// The stored values at frame u + offset of eight frames, as 32-bit integers.
__attribute__((target("avx2"))) inline __m256i low_halves(__m256i pairs) {
  return _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16);
}

// One channel at eight positions whose neighbours all lie inside the data; `scale` is the one
// scale they share, or 0 when they span two blocks.
__attribute__((target("avx2"))) __m256 eight_of(const Pcm& pcm, size_t c, __m256i u, __m256 t, float scale) {
  const auto* d = reinterpret_cast<const int*>(pcm.data.data() + c * pcm.frames);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i first = _mm256_i32gather_epi32(d, _mm256_sub_epi32(u, one), 2);  // frames u - 1, u
  const __m256i second = _mm256_i32gather_epi32(d, _mm256_add_epi32(u, one), 2);  // frames u + 1, u + 2
  __m256 s0 = _mm256_set1_ps(scale), s1 = s0, s2 = s0, s3 = s0;
  if (scale == 0.0f) {
    const float* scales = pcm.scales.data() + c * pcm.blocks;
    const __m256i b0 = _mm256_srli_epi32(_mm256_sub_epi32(u, one), 8);
    const __m256i b3 = _mm256_srli_epi32(_mm256_add_epi32(u, _mm256_set1_epi32(2)), 8);
    s0 = _mm256_i32gather_ps(scales, b0, 4);
    s3 = _mm256_i32gather_ps(scales, b3, 4);
    s1 = _mm256_blendv_ps(s3, s0, _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_srli_epi32(u, 8), b0)));
    s2 = _mm256_blendv_ps(s3, s0, _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_srli_epi32(_mm256_add_epi32(u, one), 8), b0)));
  }
  const __m256 p0 = _mm256_mul_ps(_mm256_cvtepi32_ps(low_halves(first)), s0);
  const __m256 p1 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(first, 16)), s1);
  const __m256 p2 = _mm256_mul_ps(_mm256_cvtepi32_ps(low_halves(second)), s2);
  const __m256 p3 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srai_epi32(second, 16)), s3);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 inner = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(1.5f), _mm256_sub_ps(p1, p2)), _mm256_mul_ps(half, _mm256_sub_ps(p3, p0)));
  __m256 mid = _mm256_sub_ps(p0, _mm256_mul_ps(_mm256_set1_ps(2.5f), p1));
  mid = _mm256_add_ps(mid, _mm256_mul_ps(_mm256_set1_ps(2.0f), p2));
  mid = _mm256_sub_ps(mid, _mm256_mul_ps(half, p3));
  mid = _mm256_add_ps(mid, _mm256_mul_ps(t, inner));
  const __m256 slope = _mm256_add_ps(_mm256_mul_ps(half, _mm256_sub_ps(p2, p0)), _mm256_mul_ps(t, mid));
  return _mm256_add_ps(p1, _mm256_mul_ps(t, slope));
}

// Eight positions at a time while all eight lie inside the data; returns how many were read.
__attribute__((target("avx2"))) size_t read_eights(const Pcm& pcm, const double* at, size_t n, float* l, float* r) {
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const double lo = std::min(at[k], at[k + 7]), hi = std::max(at[k], at[k + 7]);
    if (!inside(pcm, lo) || !inside(pcm, hi)) break;
    const __m256d a = _mm256_loadu_pd(at + k), b = _mm256_loadu_pd(at + k + 4);
    const __m256d fa = _mm256_floor_pd(a), fb = _mm256_floor_pd(b);
    const __m256 t = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(b, fb)), _mm256_cvtpd_ps(_mm256_sub_pd(a, fa)));
    const __m256i u = _mm256_set_m128i(_mm256_cvttpd_epi32(fb), _mm256_cvttpd_epi32(fa));
    const auto first = static_cast<size_t>(lo) - 1, last = static_cast<size_t>(hi) + 2;
    const bool one_block = first / Pcm::BLOCK == last / Pcm::BLOCK;
    for (size_t c = 0; c < pcm.chans; ++c) {
      // A block's scale is never 0 where it holds a sound; a silent block reads 0 either way.
      const float scale = one_block ? pcm.scales[c * pcm.blocks + first / Pcm::BLOCK] : 0.0f;
      _mm256_storeu_ps((c == 0 ? l : r) + k, eight_of(pcm, c, u, t, scale));
    }
    if (pcm.chans == 1) _mm256_storeu_ps(r + k, _mm256_loadu_ps(l + k));
  }
  return k;
}

}  // namespace

void read_at(const Pcm& pcm, const double* at, size_t n, float* l, float* r) {
  if (pcm.chans == 0) {
    std::fill_n(l, n, 0.0f);
    std::fill_n(r, n, 0.0f);
    return;
  }
  const size_t done = HAS_AVX2 && pcm.frames < (size_t{1} << 31) ? read_eights(pcm, at, n, l, r) : 0;
  read_each(pcm, at + done, n - done, l + done, r + done);
}

}  // namespace plenvor::dsp::tonnell
