// Pattern files: the title record of each file, read and echoed at the start of the run.
#pragma once

#include "control/run_state.h"

namespace granul {

void AUTOLU(RunState& rs);

}  // namespace granul
