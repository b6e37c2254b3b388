// Deconvolution of the current pair: the Stokes method or the direct method, then the listing.
#pragma once

#include "platform/console.h"
#include "platform/units.h"
#include "records/records.h"
#include "records/report_sink.h"

namespace granul {

// What the deconvolution of a pair (Stokes, or the direct method) read and write: the records by
// reference, so that a const context still lets the phase write them.
struct DeconvContext {
  RecordIO& IO;
  RecordINPT& INPT;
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
  RecordFILNAM& FILNAM;
  RecordCINPT& CINPT;
  Console& console;
  Units& units;
  int threads;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static DeconvContext of(Run& run) {
    return {run.IO,     run.INPT,    run.FOUR,   run.EMERGC,  run.EMERG, run.SZDATA, run.RECRD9,
            run.RECRD7, run.RECRD2,  run.CRCRD7, run.CNTRD,   run.SSCAL, run.RAD,    run.FILNAM,
            run.CINPT,  run.console, run.units,  run.threads, run.out};
  }
};

void STOKDO(const DeconvContext& cx);

}  // namespace granul
