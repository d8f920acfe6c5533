#ifndef BATCH_ALIGN_VECTORCLONES_H
#define BATCH_ALIGN_VECTORCLONES_H

// Marks a pixel loop to be compiled twice, for the baseline processor and
// for one with AVX2, whose wider vectors and 32-bit multiplies make such
// loops several times faster; the program takes the one the processor runs
// when it starts.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif

#endif
