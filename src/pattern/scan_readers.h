// Readers of one reflection's reference scan (file 10) and broadened scan (file 11).
#pragma once

#include "platform/console.h"
#include "platform/units.h"
#include "records/records.h"
#include "records/report_sink.h"

namespace granul {

// What the scan readers read and write: the records by reference, so that a const context
// still lets the phase write them.
struct ScanContext {
  RecordIO& IO;
  RecordINPT& INPT;
  RecordRECRD9& RECRD9;
  RecordRECRD7& RECRD7;
  RecordRECRD2& RECRD2;
  RecordCRCRD7& CRCRD7;
  RecordFILE& FILE;
  Console& console;
  Units& units;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static ScanContext of(Run& run) {
    return {run.IO,     run.INPT, run.RECRD9,  run.RECRD7, run.RECRD2,
            run.CRCRD7, run.FILE, run.console, run.units,  run.out};
  }
};

void QUANRD(const ScanContext& cx);
void QUANRE(const ScanContext& cx);

}  // namespace granul
