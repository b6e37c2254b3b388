// The unfolded-peak summary and the reflection's scratch record.
#pragma once

#include "records/context.h"
namespace granul {

// What the summary of a reflection and its scratch record read and write.
GRANUL_CONTEXT(SummaryContext, IO, FOUR, EMERGC, EMERG, SZDATA, RECRD9, RECRD7, RECRD2, CRCRD7,
               CNTRD, SSCAL, RAD, CINPT, units, results, out);

void SAVCOF(const SummaryContext& cx);

}  // namespace granul
