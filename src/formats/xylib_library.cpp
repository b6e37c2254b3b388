// xylib opened with dlopen on first use, its C functions looked up by name.
#include "formats/xylib_library.h"

namespace granul {

bool look_up_xylib(void* lib, XylibLibrary& x) {
  return look_up(lib, "xylib_load_file", x.load_file) &&
         look_up(lib, "xylib_get_block", x.get_block) &&
         look_up(lib, "xylib_count_columns", x.count_columns) &&
         look_up(lib, "xylib_count_rows", x.count_rows) &&
         look_up(lib, "xylib_get_data", x.get_data) &&
         look_up(lib, "xylib_block_metadata", x.block_metadata) &&
         look_up(lib, "xylib_dataset_metadata", x.dataset_metadata) &&
         look_up(lib, "xylib_free_dataset", x.free_dataset);
}

}  // namespace granul
