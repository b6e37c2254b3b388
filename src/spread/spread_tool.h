// `granul spread` as an entry point: the measured run attached as the caller says (the dialogue
// on the run state's console for the command), its replicas, the table and the files.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "control/run_state.h"
#include "run/run_tool.h"
#include "spread/spread_run.h"

namespace granul {

struct SpreadCommand {
  SpreadOptions options;
  std::string csv;     // empty: beside the outputs
  bool force = false;  // the table and the results files may be overwritten
  RunRequest request;  // the files named as `granul run` names them; none: the dialogue asks
  bool named() const { return !request.reference.empty(); }
};

// The measured run in `rs` through `attach`, then the replicas; the table on `out`, the messages
// and the progress on `err`; the table's CSV (c.csv, else beside the run's outputs) and the run's
// NAME.json, with the spread, and NAME.csv in the folder of rs's outputs. Returns the exit status.
int run_spread(const SpreadCommand& c, RunState& rs, const std::function<void(RunState&)>& attach,
               std::ostream& out, std::ostream& err);

}  // namespace granul
