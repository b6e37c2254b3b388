// The one place where the vector instructions of the fast paths are chosen. SSE2 where the
// build targets it (every x86-64 build does), fixed at build time; SSSE3 on top of it where the
// processor has it, found once at run time; elsewhere the plain paths alone. Every intrinsic of
// the program lies in platform/simd/, and every fast path has a plain one that gives the same.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#define GRANUL_SIMD 1
#include <emmintrin.h>
#include <tmmintrin.h>  // run only under GRANUL_SSSE3, where the processor has it
// Compiles a function for SSSE3: it is called only where simd::level() says so.
#define GRANUL_SSSE3 __attribute__((target("ssse3")))
#else
#define GRANUL_SIMD 0
#endif

namespace granul::simd {

#if GRANUL_SIMD
inline constexpr std::size_t VECTOR_BYTES = sizeof(__m128i);  // what one load reads
#endif

enum class Level { PLAIN, SSE2, SSSE3 };

// The widest instructions this build and this processor run.
Level level();

}  // namespace granul::simd
