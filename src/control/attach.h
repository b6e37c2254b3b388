// The run dialogue: banner, the pattern files and the four outputs attached by name, the run
// heading, and the run parameters from an instruction file or from the parameter dialogue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "control/run_state.h"

namespace granul {

void INPVT(RunState& rs);

// A run whose files and instructions are named in advance, by the names the dialogue takes
// (typed names, without extension).
struct NamedRun {
  std::string reference;
  std::string broadened;
  std::string instructions;  // empty: the size-strain analysis with every plot (attach.cpp)
  bool overwrite = false;    // the answer to "be overwritten? (Y/N)"
};

// The dialogue's steps with the answers of `run` and no questions: the same files, report
// lines and run parameters. A pattern or instruction file that cannot be opened throws
// InputError; an output that cannot be opened stops the run as in the dialogue.
void attach_named(RunState& rs, const NamedRun& run);

// The four output files of a run (report, scratch, plot, export), without padding.
std::vector<std::string> output_files(const std::string& reference, const std::string& broadened);

// A name as typed: of the first 11 characters of the answer, as many leading characters as
// there are non-blank characters among them.
std::string typed_name(std::string_view answer);

// Only the first character of a yes/no answer counts: "Y" or "y" is yes.
bool is_yes(std::string_view answer);

}  // namespace granul
