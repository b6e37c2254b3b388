// Reading the blocks of a pattern file of this program, as they stand.
#pragma once

#include <string>
#include <vector>

#include "import/writers.h"

namespace granul {

struct PatternFileBlocks {
  std::string title, date;  // columns 1-53 and 54-72 of the title record
  std::vector<PatternBlock> blocks;
};

// Reads the title record and every block (header "4I4 F10.2 3F10.4 F10.7" and its counts).
// Throws InputError naming the file, the line and the field for a field that is not a number,
// a block that claims fewer than two points or more lines than the file holds, or a step or
// wavelength not above zero.
PatternFileBlocks read_pattern_blocks(const std::string& path);

// Whether the path names a pattern file of this program (extension .IDL, in any case).
bool is_pattern_file(const std::string& path);

}  // namespace granul
