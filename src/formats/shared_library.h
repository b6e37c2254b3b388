// A shared library opened with dlopen on first use and its functions looked up by name, for the
// libraries that only some runs need (libzip, xylib): granul's start loads none of them.
#pragma once

#include <dlfcn.h>

#include <string>
#include <variant>

#include "formats/measured_pattern.h"

namespace granul {

// Looks up `symbol` into `slot`; false (dlerror holds why) when the library lacks it.
template <typename Function>
bool look_up(void* library, const char* symbol, Function& slot) {
  slot = reinterpret_cast<Function>(dlsym(library, symbol));
  return slot != nullptr;
}

// The loader's reason for the last failure.
inline std::string loader_error() {
  const char* why = dlerror();
  return why ? why : "unknown reason";
}

// Loads the named library and fills the table with `look_up_all`; on failure the loader's
// reason. The library stays loaded for the rest of the process: the table points into it.
template <typename Table>
std::variant<Table, std::string> load_shared_library(const char* soname,
                                                     bool (*look_up_all)(void*, Table&)) {
  void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return loader_error();
  Table table{};
  if (!look_up_all(lib, table)) {
    std::string why = loader_error();
    dlclose(lib);
    return why;
  }
  return table;
}

// The table of `loaded`; throws InputError naming `file`, which needed `library`, when it holds
// the loader's reason instead.
template <typename Table>
const Table& loaded_table(const std::variant<Table, std::string>& loaded, const char* library,
                          const std::string& file) {
  if (const auto* why = std::get_if<std::string>(&loaded))
    bad_input(file, "", std::string(library) + " could not be loaded: " + *why);
  return std::get<Table>(loaded);
}

}  // namespace granul
