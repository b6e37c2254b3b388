// Linear background removed from both profiles of the current pair.
#pragma once

#include "records/records.h"
#include "records/report_sink.h"

namespace granul {

// What the background of a scan pair read and write: the records by reference, so that a const
// context still lets the phase write them.
struct BackgroundContext {
  RecordIO& IO;
  RecordRECRD9& RECRD9;
  RecordRECRD7& RECRD7;
  RecordCRCRD7& CRCRD7;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static BackgroundContext of(Run& run) {
    return {run.IO, run.RECRD9, run.RECRD7, run.CRCRD7, run.out};
  }
};

// A number of background points per side that the fit cannot take (below 1, above 50, or more
// than half the scan) is refused before any table is touched: a report line and a stop.
void BKGRD(const BackgroundContext& cx);

}  // namespace granul
