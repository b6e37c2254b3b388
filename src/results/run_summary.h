// The summary a tool prints at the end of a run: the headline sizes and strains (case 1 of the
// integral-breadth methods, the Warren-Averbach size of each subset), every warning of the run
// in one line each, the report and the page to open next.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "control/run_state.h"

namespace granul {

// What a figure's flag means, in words ("epsilon is set to 0: the fitted slope is negative"),
// and the figure it concerns ("epsilon", "size"); the flag itself for one unknown.
std::string flag_text(const std::string& flag);
std::string flagged_figure(const std::string& flag);

// The headline lines: case 1's <D> and epsilon, each subset's effective size and average
// strain, or one line saying that the run computed none.
std::vector<std::string> headline_lines(const RunResults& results);

// Every warning of the run and every flagged figure, one line each, each naming its
// reflection, case or subset ("reflection 1 1 0: ...").
std::vector<std::string> warning_lines(const RunState& rs);

// The whole summary of a completed run whose files are in `folder` (empty: here): the headline
// lines, "warning: " and each warning line, "report: FOLDER/NAME" and
// "open next: granul view FOLDER/NAME".
std::vector<std::string> run_summary(const RunState& rs, const std::filesystem::path& folder);

// The warnings of a run as one field of a table: its warning lines joined by " | ".
std::string warnings_field(const RunState& rs);

}  // namespace granul
