// The run state: the program's seventeen named records together with the console, the file
// units, the report sink and the run's results. Only the driver sees it whole; each phase gets
// the records it reads and writes.
#pragma once

#include <iostream>
#include <string>

#include "platform/console.h"
#include "platform/units.h"
#include "records/records.h"
#include "records/report_sink.h"
#include "records/run_results.h"

namespace granul {

// Every field starts at zero or blanks; set_start_values() writes the program's start values.
struct RunState : RunRecords {
  explicit RunState(std::istream& answers = std::cin, std::ostream& screen = std::cout)
      : console(answers, screen) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  Console console;
  Units units;
  RunResults results;  // the headline figures, for the tools
  // Threads of the direct method's cycles (0: as many as suit the machine and the table; runs
  // side by side in a batch each take their share); the results never depend on it.
  int threads = 0;
  ReportSink out{units, IO.LUREP, results};  // the report unit and the warnings' home
};

// The start values of a run (program start, before the dialogue).
void set_start_values(RunState& rs);

}  // namespace granul
