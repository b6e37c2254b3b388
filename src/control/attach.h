// The run dialogue: banner, the pattern files and the four outputs attached by name, the run
// heading, and the run parameters from an instruction file or from the parameter dialogue.
#pragma once

#include <string>
#include <string_view>

#include "control/run_state.h"

namespace granul {

void INPVT(RunState& rs);

// A name as typed: of the first 11 characters of the answer, as many leading characters as
// there are non-blank characters among them.
std::string typed_name(std::string_view answer);

// Only the first character of a yes/no answer counts: "Y" or "y" is yes.
bool is_yes(std::string_view answer);

}  // namespace granul
