// The program driver: the phases of a run in order, the end of the run, the stamp.
#pragma once

#include <string>

#include "control/run_state.h"
#include "platform/clock.h"

namespace granul {

// Runs one analysis; returns the exit status (0 after a stop, non-zero after an input error).
int run_granul(RunState& rs);

// The 20-character date-and-time stamp " hh:mm:ss dd/MON/yy ".
void SUBTD(std::string& STAMP);
std::string stamp_of(const LocalTime& t);

}  // namespace granul
