// xylib opened with dlopen on first use, its C functions looked up by name.
#include "formats/xylib_library.h"

#include "formats/shared_library.h"

namespace granul {

namespace {

bool look_up_all(void* lib, XylibLibrary& x) {
  return look_up(lib, "xylib_load_file", x.load_file) &&
         look_up(lib, "xylib_get_block", x.get_block) &&
         look_up(lib, "xylib_count_columns", x.count_columns) &&
         look_up(lib, "xylib_count_rows", x.count_rows) &&
         look_up(lib, "xylib_get_data", x.get_data) &&
         look_up(lib, "xylib_block_metadata", x.block_metadata) &&
         look_up(lib, "xylib_dataset_metadata", x.dataset_metadata) &&
         look_up(lib, "xylib_free_dataset", x.free_dataset);
}

}  // namespace

std::variant<XylibLibrary, std::string> load_xylib_library(const char* soname) {
  return load_shared_library(soname, look_up_all);
}

const XylibLibrary& loaded_xylib_library(const std::variant<XylibLibrary, std::string>& loaded,
                                         const std::string& file) {
  return loaded_table(loaded, "xylib", file);
}

const XylibLibrary& xylib_library(const std::string& file) {
  // A function-local static is initialised once, also when threads of a batch race to it.
  static const std::variant<XylibLibrary, std::string> loaded = load_xylib_library(XYLIB_SONAME);
  return loaded_xylib_library(loaded, file);
}

}  // namespace granul
