// Reading one coefficient record back from the scratch file into the run state.
#pragma once

#include "platform/units.h"
#include "records/records.h"
#include "records/report_sink.h"

namespace granul {

// What the scratch records read back read and write: the records by reference, so that a const
// context still lets the phase write them.
struct ReadbackContext {
  RecordIO& IO;
  RecordFOUR& FOUR;
  RecordEMERG& EMERG;
  RecordRECRD9& RECRD9;
  RecordRECRD7& RECRD7;
  RecordCRCRD7& CRCRD7;
  RecordSSCAL& SSCAL;
  RecordRAD& RAD;
  Units& units;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static ReadbackContext of(Run& run) {
    return {run.IO,     run.FOUR,  run.EMERG, run.RECRD9, run.RECRD7,
            run.CRCRD7, run.SSCAL, run.RAD,   run.units,  run.out};
  }
};

// Reads the next record of the scratch file LUSCR into the current-reflection fields: the
// label, the unfolded measures, the scan geometry, the damping values (into DAMP and EXPON)
// and FCOEF(1..K). The end of the file before a record is complete writes an empty line and
// " UNEXPECTED END OF FILE ON .SCR FILE " to the report and stops the run; a number that
// cannot be read is an input error naming the scratch file, its line and columns.
void READBK(const ReadbackContext& cx);

}  // namespace granul
