// The program driver: the phases of a run in order, the end of the run, the stamp.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "control/run_state.h"
#include "platform/clock.h"

namespace granul {

// How a run ended: completed (its closing stop), another stop, an input record that could not
// be read, a fault of the program itself, a file that could not be written, or a signal.
struct RunOutcome {
  enum Kind { COMPLETED, STOPPED, INPUT_ERROR, FAULT, WRITE_ERROR, INTERRUPTED };
  Kind kind = FAULT;
  std::string text;  // the stop text, or the message of the error
  // Exit status: 0 after a stop, 2 after an input error, 3 after a fault, 4 after a failed
  // write, 128 plus the signal's number after an interruption.
  int status = 3;
  std::string file_error;  // a file that could not be written when the run closed its files
};

// Runs one analysis whose files and parameters `attach` obtains (INPVT for the dialogue). The
// stop text goes to the run's console; an error's message is only returned. Every file is
// closed as it stands.
RunOutcome run_analysis(RunState& rs, const std::function<void(RunState&)>& attach);

// Writes what ended a run that did not end with a stop to `err`, behind `who` (the program's
// or the tool's name).
void report_outcome(const RunOutcome& outcome, std::ostream& err, const std::string& who);

// Runs one analysis through the dialogue; returns the exit status (0 after a stop, non-zero
// after an input error, whose message goes to standard error).
int run_granul(RunState& rs);

// The 20-character date-and-time stamp " hh:mm:ss dd/MON/yy ".
void SUBTD(std::string& STAMP);
std::string stamp_of(const LocalTime& t);

}  // namespace granul
