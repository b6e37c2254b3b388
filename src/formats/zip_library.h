// libzip, loaded at run time on the first zip container opened. Most runs read no zip at all,
// and linking libzip would make every start of granul load it and the five libraries it pulls
// in (libcrypto among them).
#pragma once

#include <zip.h>

#include <string>
#include <variant>

namespace granul {

// The libzip functions the zip reader calls, looked up in the loaded library.
struct ZipLibrary {
  decltype(&::zip_error_init) error_init;
  decltype(&::zip_error_fini) error_fini;
  decltype(&::zip_error_strerror) error_strerror;
  decltype(&::zip_source_buffer_create) source_buffer_create;
  decltype(&::zip_source_free) source_free;
  decltype(&::zip_open_from_source) open_from_source;
  decltype(&::zip_discard) discard;
  decltype(&::zip_strerror) strerror;
  decltype(&::zip_get_num_entries) get_num_entries;
  decltype(&::zip_get_name) get_name;
  decltype(&::zip_name_locate) name_locate;
  decltype(&::zip_stat_init) stat_init;
  decltype(&::zip_stat) stat;
  decltype(&::zip_fopen) fopen;
  decltype(&::zip_fread) fread;
  decltype(&::zip_fclose) fclose;
};

// The shared library's name, as the system's loader knows it.
inline constexpr const char* LIBZIP_SONAME = "libzip.so.4";

// Loads the named library and looks up every function of the table; on failure the loader's
// reason (dlerror). Each call loads afresh: the reader goes through zip_library() instead.
std::variant<ZipLibrary, std::string> load_zip_library(const char* soname);

// The table of `loaded`; throws InputError naming `file` when it holds the loader's reason.
const ZipLibrary& loaded_zip_library(const std::variant<ZipLibrary, std::string>& loaded,
                                     const std::string& file);

// The table, loaded once per process (thread-safe). When libzip cannot be loaded, throws
// InputError naming `file`, the zip container that needed it.
const ZipLibrary& zip_library(const std::string& file);

}  // namespace granul
