// Linear background removed from both profiles of the current pair.
#pragma once

#include "records/context.h"
namespace granul {

// What the background of a scan pair read and write.
GRANUL_CONTEXT(BackgroundContext, IO, RECRD9, RECRD7, CRCRD7, out);

// A number of background points per side that the fit cannot take (below 1, above 50, or more
// than half the scan) is refused before any table is touched: a report line and a stop.
void BKGRD(const BackgroundContext& cx);

}  // namespace granul
