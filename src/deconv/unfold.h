// The unfolded profile rebuilt from the limited coefficients.
#pragma once

#include "records/context.h"
namespace granul {

// What the unfolded profile read and write.
GRANUL_CONTEXT(UnfoldContext, IO, FOUR, EMERGC, EMERG, RECRD9, out);

void REFTRN(const UnfoldContext& cx);
void RESHIF(const UnfoldContext& cx);

}  // namespace granul
