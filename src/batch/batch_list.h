// The list of a batch: one run per line, "reference, broadened, instructions[, output folder]",
// comma-separated (CSV, fields may be quoted) or separated by blanks.
#pragma once

#include <string>
#include <vector>

#include "run/run_tool.h"

namespace granul {

struct BatchLine {
  int number = 0;  // line of the list file, from 1
  RunRequest request;
  std::string fault;  // why the line cannot run (naming the line), or empty
};

// Reads the list. Blank lines, lines starting with "#" and a heading line whose first field is
// "reference" are skipped. Relative paths are taken from the list file's folder; an output
// folder left out is the base name of the outputs (reference name + broadened name) there.
// Names may carry their extensions (.IDL, .GIN). An empty instructions field (CSV) asks for the
// defaults. Throws std::runtime_error when the
// list cannot be read.
std::vector<BatchLine> read_batch_list(const std::string& path, bool force);

// The fields of one list line, or nothing for a line to skip.
std::vector<std::string> list_fields(const std::string& line);

// Lines that would write the same output folder: a message naming them, or an empty text.
std::string shared_output_folders(const std::vector<BatchLine>& lines);

}  // namespace granul
