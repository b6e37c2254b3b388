// libzip opened with dlopen on first use, its functions looked up by name.
#include "formats/zip_library.h"

#include <dlfcn.h>

#include "formats/measured_pattern.h"

namespace granul {

namespace {

// Looks up `symbol` into `slot`; false (dlerror holds why) when the library lacks it.
template <typename Function>
bool look_up(void* library, const char* symbol, Function& slot) {
  slot = reinterpret_cast<Function>(dlsym(library, symbol));
  return slot != nullptr;
}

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

std::string loader_error() {
  const char* why = dlerror();
  return why ? why : "unknown reason";
}

}  // namespace

std::variant<ZipLibrary, std::string> load_zip_library(const char* soname) {
  void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return loader_error();
  ZipLibrary z{};
  if (!look_up_all(lib, z)) {
    std::string why = loader_error();
    dlclose(lib);
    return why;
  }
  // The library stays loaded for the rest of the process: the table points into it.
  return z;
}

const ZipLibrary& loaded_zip_library(const std::variant<ZipLibrary, std::string>& loaded,
                                     const std::string& file) {
  if (const auto* why = std::get_if<std::string>(&loaded))
    bad_input(file, "", "libzip could not be loaded: " + *why);
  return std::get<ZipLibrary>(loaded);
}

const ZipLibrary& zip_library(const std::string& file) {
  // A function-local static is initialised once, also when threads of a batch race to it.
  static const std::variant<ZipLibrary, std::string> loaded = load_zip_library(LIBZIP_SONAME);
  return loaded_zip_library(loaded, file);
}

}  // namespace granul
