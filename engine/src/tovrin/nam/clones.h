// Marks a function of the capture networks to be built more than once, the copy chosen when the
// program or bundle loads; sanitizer builds and clang keep the baseline alone.
// NAM_AVX2_CLONES: AVX2 and the baseline, which do the same operations in the same order (no fused
// multiply-adds), so they give the same results bit for bit.
// NAM_FMA_CLONES: also a copy for processors with fused multiply-adds, for the wide arrays' layers
// (their files are compiled with contraction allowed, which only that copy can use): each
// multiply-add rounds once instead of twice, so its results differ from the others' by rounding
// alone, while a run and a tick of one copy still agree bit for bit.
#pragma once

#if defined(__clang__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define NAM_AVX2_CLONES
#define NAM_FMA_CLONES
#else
#define NAM_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#define NAM_FMA_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "avx2", "default")))
#endif
