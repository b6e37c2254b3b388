// Files that hold several scans: repeats of one 2-theta range are summed into one pattern, any
// scan can be chosen alone, and a file of different ranges must be told which scan to read.
#pragma once

#include <string>
#include <vector>

#include "formats/measured_pattern.h"

namespace granul {

// The pattern of a file's scans, given in file order. `scan` 0 takes every scan: one alone is
// returned as it is; repeats of one 2-theta grid are summed (counts, their uncertainties and
// the counting times), with a note that says so. `scan` N (one-based) takes the Nth alone.
// Throws InputError naming the file for scans of different ranges (listing each), scans that
// hold intensities other than counts, a scan number beyond the file's, or a damaged scan.
MeasuredPattern combined_scans(std::vector<MeasuredPattern> scans, int scan,
                               const std::string& name);

}  // namespace granul
