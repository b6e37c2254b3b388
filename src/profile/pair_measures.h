// The measures of the reference and broadened profiles of a pair, kept for the tools: the
// classic program's lines never depend on them.
#pragma once

#include "records/records.h"
#include "records/run_results.h"

namespace granul {

// Notes the areas, highest points and breadths of the background-corrected pair in `pair`;
// called once the pair is measured.
void keep_pair_measures(const RecordIO& IO, const RecordRECRD9& RECRD9, PairMeasures& pair);

}  // namespace granul
