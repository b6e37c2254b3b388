// xylib, loaded at run time on the first file read through it (Bruker RAW, Philips UDF
// and RD, Rigaku DAT, Sietronics CPI). Most runs read none, and linking it would make every
// start of granul load it and the C++ runtime and compression libraries it pulls in.
#pragma once

#include <xylib/xylib.h>

#include <string>
#include <variant>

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

// The shared library's name, as the system's loader knows it.
inline constexpr const char* XYLIB_SONAME = "libxy.so.3";

// Loads the named library and looks up every function of the table; on failure the loader's
// reason (dlerror). Each call loads afresh: the reader goes through xylib_library() instead.
std::variant<XylibLibrary, std::string> load_xylib_library(const char* soname);

// The table of `loaded`; throws InputError naming `file` when it holds the loader's reason.
const XylibLibrary& loaded_xylib_library(const std::variant<XylibLibrary, std::string>& loaded,
                                         const std::string& file);

// The table, loaded once per process (thread-safe). When xylib cannot be loaded, throws
// InputError naming `file`, the file that needed it.
const XylibLibrary& xylib_library(const std::string& file);

}  // namespace granul
