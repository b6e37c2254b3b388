// The integral-breadth survey: crystallite size <D> and strain epsilon from the unfolded
// breadths of every reflection, in nine ways.
#pragma once

#include "records/context.h"
namespace granul {

// What the integral-breadth survey read and write.
GRANUL_CONTEXT(SurveyContext, IO, INPT, FOUR, EMERGC, EMERG, SZDATA, RECRD9, RECRD7, RECRD2, CRCRD7,
               CNTRD, SSCAL, RAD, FILNAM, CINPT, units, results, out);

// Runs every enabled case in order (LMETH(K) = 1), each re-reading all NREFS scratch records
// from the start, fitting its straight line and writing its report block; then the coefficient
// plots when LPLFCD = 1.
void SURVEY(const SurveyContext& cx);

// The report's title of case K (1 to 9, " SPANOSUM .. CAUCHY"); "" for any other K.
const char* case_title(int K);

}  // namespace granul
