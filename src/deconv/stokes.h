// Deconvolution of the current pair: the Stokes method or the direct method, then the listing.
#pragma once

#include "records/context.h"
namespace granul {

// What the deconvolution of a pair (Stokes, or the direct method) read and write.
GRANUL_CONTEXT(DeconvContext, IO, INPT, FOUR, EMERGC, EMERG, SZDATA, RECRD9, RECRD7, RECRD2, CRCRD7,
               CNTRD, SSCAL, RAD, FILNAM, CINPT, console, units, threads, out);

void STOKDO(const DeconvContext& cx);

}  // namespace granul
