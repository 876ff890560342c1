// Marks a function to be built twice, for AVX2 and for the baseline, the copy chosen when the
// bundle loads. The sanitizers' run times start after the loader has resolved such choices and
// crash in them, so sanitizer builds keep the baseline copy alone, and so does clang (it builds only
// the fuzzing targets, and takes clones only on a function's first declaration).
#pragma once

#if defined(__clang__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define PLENVOR_AVX2_CLONES
#define PLENVOR_WIDE_CLONES
#else
#define PLENVOR_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
// Also a copy for AVX-512 (F, DQ, BW and VL), for loops whose vectors hold eight doubles.
#define PLENVOR_WIDE_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
