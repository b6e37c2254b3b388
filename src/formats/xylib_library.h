// xylib, loaded at run time on the first file read through it (Bruker RAW, Philips UDF
// and RD, Rigaku DAT, Sietronics CPI). Most runs read none, and linking it would make every
// start of granul load it and the C++ runtime and compression libraries it pulls in.
#pragma once

#include <xylib/xylib.h>

#include "formats/shared_library.h"

namespace granul {

// The functions of xylib's C interface the reader calls, looked up in the loaded library.
struct XylibLibrary {
  decltype(&::xylib_load_file) load_file;
  decltype(&::xylib_get_block) get_block;
  decltype(&::xylib_count_columns) count_columns;
  decltype(&::xylib_count_rows) count_rows;
  decltype(&::xylib_get_data) get_data;
  decltype(&::xylib_block_metadata) block_metadata;
  decltype(&::xylib_dataset_metadata) dataset_metadata;
  decltype(&::xylib_free_dataset) free_dataset;
};

// Fills the table from the loaded library; false (dlerror holds why) when a function is missing.
bool look_up_xylib(void* library, XylibLibrary& table);

// xylib for the readers: XYLIB.table(file) loads it on the first call.
inline constexpr SharedLibrary<XylibLibrary> XYLIB{"xylib", "libxy.so.3", look_up_xylib};

}  // namespace granul
