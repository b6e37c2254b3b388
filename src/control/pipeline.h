// The reflection-pair pipeline: every reflection of the run plan, read, reduced and transformed.
#pragma once

#include "control/run_state.h"

namespace granul {

void PURPRO(RunState& rs);

// Rewrites plan entry r from the reference scan just read (TTBEG, TTEND, DELTT, NPTS of the
// reference header, WAVLEN as the readers leave it), with the directory builder's formulas:
// 1/d start SBEGR, span SSPAN, period DLSTEP, theta step DTHR, point count NPTSR and table
// length NFFTR. The pipeline calls it when the reference point count differs from the plan's.
void plan_entry_from_reference(RunState& rs, int r);

}  // namespace granul
