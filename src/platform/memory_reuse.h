// Freed memory kept for the next run of a batch or replica of a spread.
#pragma once

namespace granul {

// Asks the allocator to serve blocks up to a few megabytes (a run's state among them) from its
// heaps and to keep freed memory instead of handing it back to the system: runs on many threads
// that map and unmap their memory stop each other to flush address translations.
void keep_freed_memory();

}  // namespace granul
