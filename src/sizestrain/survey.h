// The integral-breadth survey: crystallite size <D> and strain epsilon from the unfolded
// breadths of every reflection, in nine ways.
#pragma once

#include "platform/units.h"
#include "records/records.h"
#include "records/report_sink.h"
#include "records/run_results.h"

namespace granul {

// What the integral-breadth survey read and write: the records by reference, so that a const
// context still lets the phase write them.
struct SurveyContext {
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
  Units& units;
  RunResults& results;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static SurveyContext of(Run& run) {
    return {run.IO,     run.INPT,   run.FOUR,   run.EMERGC, run.EMERG,   run.SZDATA,
            run.RECRD9, run.RECRD7, run.RECRD2, run.CRCRD7, run.CNTRD,   run.SSCAL,
            run.RAD,    run.FILNAM, run.CINPT,  run.units,  run.results, run.out};
  }
};

// Runs every enabled case in order (LMETH(K) = 1), each re-reading all NREFS scratch records
// from the start, fitting its straight line and writing its report block; then the coefficient
// plots when LPLFCD = 1.
void SURVEY(const SurveyContext& cx);

// The report's title of case K (1 to 9, " SPANOSUM .. CAUCHY"); "" for any other K.
const char* case_title(int K);

}  // namespace granul
