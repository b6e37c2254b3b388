// Where the Stokes ratios turn to noise, the damping fit, and the rewriting of the table.
#pragma once

#include "records/context.h"
namespace granul {

// What the limit and the damping of the coefficients read and write.
GRANUL_CONTEXT(LimitContext, IO, FOUR, EMERG, out);

void SETLIM(const LimitContext& cx, int NLIM);
void SETPAR(const LimitContext& cx, int NFIRST, int NLAST, const Table<Complex, 2049>& CTAB,
            const Table<float, 50>& WPOW);

}  // namespace granul
