// The effective crystallite size and the strains of one Warren-Averbach subset.
#pragma once

#include "sizestrain/warren.h"

namespace granul {

// From AL and EPSL of subset ISET: the initial straight part of A(L) and its intercept on the
// L axis (DSIZE), the average strain below that size and the strains at 50, 100 and 200
// angstroms; writes the result block (with the line and the A(L) table when LVOLUM = 1) and
// draws the size plot when LPLFCL = 1.
void DEFF(const WarrenContext& cx);

}  // namespace granul
