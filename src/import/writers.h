// What an import writes: the pattern files, in the layout the analysis reads, and a starting
// instruction file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "import/reflections.h"

namespace granul {

struct PatternBlock {
  Hkl hkl;
  std::string caption;         // lead-in line of the block
  double time = 1;             // s per point
  double start = 0, step = 0;  // degrees, four decimals
  double wavelength = 0;       // angstrom
  std::vector<double> counts;
  double end() const { return start + step * double(counts.size() - 1); }
};

// The title record (title in columns 1-53, date in 54-72), then per block its lead-in line
// (none for the first: the title record is its lead-in), the header "4I4 F10.2 3F10.4 F10.7"
// and one count per line in its count field (platform/count_field.h).
std::vector<std::string> pattern_file_lines(const std::string& title, const std::string& date,
                                            const std::vector<PatternBlock>& blocks);

struct InstructionPlan {
  std::string reference, broadened;  // the pattern file names without extension
  std::vector<std::string> origin;   // lines on where the files came from
  std::vector<Hkl> reflections;      // in the order of the files
  int background_points = 10;        // at each scan end
  int coefficients = 60;             // Stokes coefficients
};

// Pairs (i, j), i before j, of reflections that are orders one and two of each other.
std::vector<std::pair<std::size_t, std::size_t>> order_pairs(const std::vector<Hkl>& reflections);

// The instruction file: switches, numbers, one R line per reflection, one S line per
// reflection (the Stokes method), E; with comments that say what each line means.
std::vector<std::string> instruction_file_lines(const InstructionPlan& plan);

}  // namespace granul
