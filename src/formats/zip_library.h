// libzip, loaded at run time on the first zip container opened. Most runs read no zip at all,
// and linking libzip would make every start of granul load it and the five libraries it pulls
// in (libcrypto among them).
#pragma once

#include <zip.h>

#include "formats/shared_library.h"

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

// Fills the table from the loaded library; false (dlerror holds why) when a function is missing.
bool look_up_zip(void* library, ZipLibrary& table);

// libzip for the zip containers: LIBZIP.table(file) loads it on the first call.
inline constexpr SharedLibrary<ZipLibrary> LIBZIP{"libzip", "libzip.so.4", look_up_zip};

}  // namespace granul
