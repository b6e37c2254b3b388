// The allocator's tunables for processes that run many analyses one after another.
#include "platform/memory_reuse.h"

#include <malloc.h>

namespace granul {

void keep_freed_memory() {
#if defined(__GLIBC__)
  constexpr int MAPPED_FROM = 4 << 20;    // larger blocks still get mappings of their own
  constexpr int TRIMMED_FROM = 64 << 20;  // free memory at a heap's top kept up to this much
  mallopt(M_MMAP_THRESHOLD, MAPPED_FROM);
  mallopt(M_TRIM_THRESHOLD, TRIMMED_FROM);
  // No fast bins: freeing any block of 64 KB or more (a run frees many) first sorts every block
  // in them back into the heap, which took a tenth of a spread's time; the per-thread caches
  // still serve the small blocks.
  mallopt(M_MXFAST, 0);
#endif
}

}  // namespace granul
