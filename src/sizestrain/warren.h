// The Warren-Averbach analysis: size coefficients A(L) and rms strains of the reflections of a
// subset that are orders of one another, on a grid of column lengths.
#pragma once

#include "records/context.h"
namespace granul {

// What the Warren-Averbach analysis and the effective size read and write.
GRANUL_CONTEXT(WarrenContext, IO, INPT, FOUR, EMERGC, EMERG, SZDATA, RECRD9, RECRD7, CRCRD7, CNTRD,
               FILNAM, CINPT, units, results, out);

constexpr float COLUMN_STEP = 10.0f;  // angstroms between column lengths L(n) = (n - 1) * step

// When LSTRN = 1: WARREN and then DEFF for every subset of more than one reflection, in order.
void DRIVER(const WarrenContext& cx);

// AL(1..NSTOK) and EPSL(1..NSTOK) for subset ISET, from the stored unfolded coefficients
// FCTAB interpolated at each column length; the strain plot when LPLEPS = 1.
void WARREN(const WarrenContext& cx);

}  // namespace granul
