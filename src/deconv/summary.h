// The unfolded-peak summary and the reflection's scratch record.
#pragma once

#include "platform/units.h"
#include "records/records.h"
#include "records/report_sink.h"
#include "records/run_results.h"

namespace granul {

// What the summary of a reflection and its scratch record read and write: the records by reference,
// so that a const context still lets the phase write them.
struct SummaryContext {
  RecordIO& IO;
  RecordFOUR& FOUR;
  RecordEMERGC& EMERGC;
  RecordEMERG& EMERG;
  RecordSZDATA& SZDATA;
  RecordRECRD9& RECRD9;
  RecordRECRD7& RECRD7;
  RecordRECRD2& RECRD2;
  RecordCRCRD7& CRCRD7;
  RecordCNTRD& CNTRD;
  RecordSSCAL& SSCAL;
  RecordRAD& RAD;
  RecordCINPT& CINPT;
  Units& units;
  RunResults& results;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static SummaryContext of(Run& run) {
    return {run.IO,     run.FOUR,   run.EMERGC,  run.EMERG, run.SZDATA, run.RECRD9,
            run.RECRD7, run.RECRD2, run.CRCRD7,  run.CNTRD, run.SSCAL,  run.RAD,
            run.CINPT,  run.units,  run.results, run.out};
  }
};

void SAVCOF(const SummaryContext& cx);

}  // namespace granul
