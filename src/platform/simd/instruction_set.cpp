// The instruction set of the fast paths, asked of the processor once.
#include "platform/simd/instruction_set.h"

namespace granul::simd {

Level level() {
#if GRANUL_SIMD
  static const Level found = __builtin_cpu_supports("ssse3") ? Level::SSSE3 : Level::SSE2;
  return found;
#else
  return Level::PLAIN;
#endif
}

}  // namespace granul::simd
