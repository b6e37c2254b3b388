// A run's phases up to the end of the reflection-pair pipeline, in this process, so that a test
// can read the scratch file before the end of the run deletes it. Declare a WorkingFolder for
// the run's folder before calling it.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "control/attach.h"
#include "control/run_state.h"
#include "pattern/directory.h"
#include "pattern/pattern_file.h"
#include "control/pipeline.h"

namespace granul::test {

// The state of a run after PURPRO; `answers` are the console lines, `console` takes the output.
inline std::unique_ptr<RunState> run_through_pipeline(std::istream& answers, std::ostream& console) {
  auto rs = std::make_unique<RunState>(answers, console);
  set_start_values(*rs);
  INPVT(*rs);
  for (const int unit : {10, 11}) {
    rs->FILE.LUPAT = unit;
    rs->units.rewind(unit);
    AUTOLU(PatternFileContext::of(*rs));
  }
  DETDS(DirectoryContext::of(*rs));
  PURPRO(*rs);
  return rs;
}

}  // namespace granul::test
