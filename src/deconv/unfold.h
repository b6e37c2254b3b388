// The unfolded profile rebuilt from the limited coefficients.
#pragma once

#include "records/records.h"
#include "records/report_sink.h"

namespace granul {

// What the unfolded profile read and write: the records by reference, so that a const context
// still lets the phase write them.
struct UnfoldContext {
  RecordIO& IO;
  RecordFOUR& FOUR;
  RecordEMERGC& EMERGC;
  RecordEMERG& EMERG;
  RecordRECRD9& RECRD9;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static UnfoldContext of(Run& run) {
    return {run.IO, run.FOUR, run.EMERGC, run.EMERG, run.RECRD9, run.out};
  }
};

void REFTRN(const UnfoldContext& cx);
void RESHIF(const UnfoldContext& cx);

}  // namespace granul
