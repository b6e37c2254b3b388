// libzip opened with dlopen on first use, its functions looked up by name.
#include "formats/zip_library.h"

#include "formats/shared_library.h"

namespace granul {

namespace {

bool look_up_all(void* lib, ZipLibrary& z) {
  return look_up(lib, "zip_error_init", z.error_init) &&
         look_up(lib, "zip_error_fini", z.error_fini) &&
         look_up(lib, "zip_error_strerror", z.error_strerror) &&
         look_up(lib, "zip_source_buffer_create", z.source_buffer_create) &&
         look_up(lib, "zip_source_free", z.source_free) &&
         look_up(lib, "zip_open_from_source", z.open_from_source) &&
         look_up(lib, "zip_discard", z.discard) && look_up(lib, "zip_strerror", z.strerror) &&
         look_up(lib, "zip_get_num_entries", z.get_num_entries) &&
         look_up(lib, "zip_get_name", z.get_name) &&
         look_up(lib, "zip_name_locate", z.name_locate) &&
         look_up(lib, "zip_stat_init", z.stat_init) && look_up(lib, "zip_stat", z.stat) &&
         look_up(lib, "zip_fopen", z.fopen) && look_up(lib, "zip_fread", z.fread) &&
         look_up(lib, "zip_fclose", z.fclose);
}

}  // namespace

std::variant<ZipLibrary, std::string> load_zip_library(const char* soname) {
  return load_shared_library(soname, look_up_all);
}

const ZipLibrary& loaded_zip_library(const std::variant<ZipLibrary, std::string>& loaded,
                                     const std::string& file) {
  return loaded_table(loaded, "libzip", file);
}

const ZipLibrary& zip_library(const std::string& file) {
  // A function-local static is initialised once, also when threads of a batch race to it.
  static const std::variant<ZipLibrary, std::string> loaded = load_zip_library(LIBZIP_SONAME);
  return loaded_zip_library(loaded, file);
}

}  // namespace granul
