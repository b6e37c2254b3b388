// Reading one coefficient record back from the scratch file into the records.
#pragma once

#include "records/context.h"
namespace granul {

// What the scratch records read back read and write.
GRANUL_CONTEXT(ReadbackContext, IO, FOUR, EMERG, RECRD9, RECRD7, CRCRD7, SSCAL, RAD, units, out);

// Reads the next record of the scratch file LUSCR into the current-reflection fields: the
// label, the unfolded measures, the scan geometry, the damping values (into DAMP and EXPON)
// and FCOEF(1..K). The end of the file before a record is complete writes an empty line and
// " UNEXPECTED END OF FILE ON .SCR FILE " to the report and stops the run; a number that
// cannot be read is an input error naming the scratch file, its line and columns.
void READBK(const ReadbackContext& cx);

}  // namespace granul
