// The run parameter dialogue at the console, ending with proceed, repeat or quit.
#pragma once

#include "control/run_state.h"

namespace granul {

// special_lines: the special-control lines stored so far (kept across repetitions).
void run_parameter_dialogue(RunState& rs, int& special_lines);

}  // namespace granul
