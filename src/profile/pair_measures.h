// The measures of the reference and broadened profiles of a pair, kept for the tools: the
// classic program's lines never depend on them.
#pragma once

#include "control/run_state.h"

namespace granul {

// Notes the areas, highest points and breadths of the background-corrected pair in
// rs.results.pair; called once the pair is measured.
void keep_pair_measures(RunState& rs);

}  // namespace granul
