// Pattern files: the title record of each file, read and echoed at the start of the run.
#pragma once

#include "platform/units.h"
#include "records/records.h"
#include "records/report_sink.h"

namespace granul {

// What the title records of the two pattern files read and write: the records by reference, so that
// a const context still lets the phase write them.
struct PatternFileContext {
  RecordFILE& FILE;
  RecordCINPT& CINPT;
  RecordCRCRD1& CRCRD1;
  Units& units;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static PatternFileContext of(Run& run) {
    return {run.FILE, run.CINPT, run.CRCRD1, run.units, run.out};
  }
};

void AUTOLU(const PatternFileContext& cx);

}  // namespace granul
