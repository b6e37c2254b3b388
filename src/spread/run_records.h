// Copying a run's records out of its state and back, without its console and files.
#pragma once

#include "control/run_state.h"

namespace granul {

inline void take_records(const RunState& rs, RunRecords& r) { r = rs; }

inline void restore_records(RunState& rs, const RunRecords& r) { static_cast<RunRecords&>(rs) = r; }

}  // namespace granul
