// For the tests and fuzz targets that make xylib refuse files: xylib 1.6 leaks the partly read
// data set of a file it refuses (a few hundred bytes inside libxy.so.3). That is the library's,
// not a fault of the readers here, so LeakSanitizer is told to pass it over. Include it in one
// source file of an executable only.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:libxy.so.3\n"; }
