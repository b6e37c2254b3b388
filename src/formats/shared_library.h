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

// A library that some runs need, as its table's header names it: its name in messages, its
// soname and the function that fills its table. One such constant per library, beside its table.
template <typename Table>
struct SharedLibrary {
  const char* name;    // in messages: "xylib could not be loaded: ..."
  const char* soname;  // as the system's loader knows it
  bool (*look_up_all)(void* library, Table& table);

  // Loads the library (or the one named `other`) afresh; on failure the loader's reason.
  std::variant<Table, std::string> load(const char* other = nullptr) const {
    return load_shared_library(other ? other : soname, look_up_all);
  }

  // The table of `loaded`; throws InputError naming `file` when it holds the loader's reason.
  const Table& table_of(const std::variant<Table, std::string>& loaded,
                        const std::string& file) const {
    return loaded_table(loaded, name, file);
  }

  // The table, loaded once per process (thread-safe: a function-local static, one per table
  // type, is initialised once, also when threads of a batch race to it). When the library
  // cannot be loaded, throws InputError naming `file`, the file that needed it.
  const Table& table(const std::string& file) const {
    static const std::variant<Table, std::string> loaded = load();
    return table_of(loaded, file);
  }
};

}  // namespace granul
