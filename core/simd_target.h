// The instruction sets the core's fast paths are compiled for, and whether this processor runs
// them. Internal to core/; nothing outside it includes this.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TINTARA_HAVE_SSE2 1
#endif

// AVX2 is compiled per function and chosen at run time, so one binary runs everywhere.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TINTARA_HAVE_AVX2 1
#define TINTARA_AVX2 __attribute__((target("avx2")))
#endif

#if defined(__GNUC__) || defined(__clang__)
#define TINTARA_INLINE inline __attribute__((always_inline))
// Inlines every call made by the function, so that a template body shared by the kernels is
// compiled under each kernel's own instruction set.
#define TINTARA_FLATTEN __attribute__((flatten))
#define TINTARA_PREFETCH(p) __builtin_prefetch(p)
#else
#define TINTARA_INLINE inline
#define TINTARA_FLATTEN
#define TINTARA_PREFETCH(p) ((void)(p))
#endif

// Whether the processor (and the system, which must save the wider registers) runs AVX2.
inline bool CpuHasAvx2() {
#ifdef TINTARA_HAVE_AVX2
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
