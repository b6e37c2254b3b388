// The Warren-Averbach analysis: size coefficients A(L) and rms strains of the reflections of a
// subset that are orders of one another, on a grid of column lengths.
#pragma once

#include "platform/units.h"
#include "records/records.h"
#include "records/report_sink.h"
#include "records/run_results.h"

namespace granul {

// What the Warren-Averbach analysis and the effective size read and write: the records by
// reference, so that a const context still lets the phase write them.
struct WarrenContext {
  RecordIO& IO;
  RecordINPT& INPT;
  RecordFOUR& FOUR;
  RecordEMERGC& EMERGC;
  RecordEMERG& EMERG;
  RecordSZDATA& SZDATA;
  RecordRECRD9& RECRD9;
  RecordRECRD7& RECRD7;
  RecordCRCRD7& CRCRD7;
  RecordCNTRD& CNTRD;
  RecordFILNAM& FILNAM;
  RecordCINPT& CINPT;
  Units& units;
  RunResults& results;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static WarrenContext of(Run& run) {
    return {run.IO,     run.INPT,   run.FOUR,   run.EMERGC,  run.EMERG,
            run.SZDATA, run.RECRD9, run.RECRD7, run.CRCRD7,  run.CNTRD,
            run.FILNAM, run.CINPT,  run.units,  run.results, run.out};
  }
};

constexpr float COLUMN_STEP = 10.0f;  // angstroms between column lengths L(n) = (n - 1) * step

// When LSTRN = 1: WARREN and then DEFF for every subset of more than one reflection, in order.
void DRIVER(const WarrenContext& cx);

// AL(1..NSTOK) and EPSL(1..NSTOK) for subset ISET, from the stored unfolded coefficients
// FCTAB interpolated at each column length; the strain plot when LPLEPS = 1.
void WARREN(const WarrenContext& cx);

}  // namespace granul
