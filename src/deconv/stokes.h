// Deconvolution of the current pair: the Stokes method or the direct method, then the listing.
#pragma once

#include "control/run_state.h"

namespace granul {

void STOKDO(RunState& rs);

}  // namespace granul
