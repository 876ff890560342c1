// Marks a function of the capture networks to be built twice, for AVX2 and for the baseline, the
// copy chosen when the program or bundle loads; sanitizer builds and clang keep the baseline alone.
// Both copies do the same operations in the same order (no fused multiply-adds), so they give the
// same results bit for bit.
#pragma once

#if defined(__clang__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define NAM_AVX2_CLONES
#else
#define NAM_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif
