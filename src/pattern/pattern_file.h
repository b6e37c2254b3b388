// Pattern files: the title record of each file, read and echoed at the start of the run.
#pragma once

#include "records/context.h"
namespace granul {

// What the title records of the two pattern files read and write.
GRANUL_CONTEXT(PatternFileContext, FILE, CINPT, CRCRD1, units, out);

void AUTOLU(const PatternFileContext& cx);

}  // namespace granul
