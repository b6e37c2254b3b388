// The reflection directory, the run plan and the Warren-Averbach subsets.
#pragma once

#include "platform/units.h"
#include "records/records.h"
#include "records/report_sink.h"

namespace granul {

// What the reflection directory and the run plan read and write: the records by reference, so that
// a const context still lets the phase write them.
struct DirectoryContext {
  RecordIO& IO;
  RecordINPT& INPT;
  RecordEMERGC& EMERGC;
  RecordEMERG& EMERG;
  RecordSZDATA& SZDATA;
  RecordCNTRD& CNTRD;
  RecordSSCAL& SSCAL;
  RecordRAD& RAD;
  RecordCINPT& CINPT;
  Units& units;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static DirectoryContext of(Run& run) {
    return {run.IO,    run.INPT, run.EMERGC, run.EMERG, run.SZDATA, run.CNTRD,
            run.SSCAL, run.RAD,  run.CINPT,  run.units, run.out};
  }
};

void DETDS(const DirectoryContext& cx);

// The plan of one scan, from its header angles (degrees) and wavelength.
struct ScanPlan {
  float th1, th2;  // theta of the first and last point, radians
  float dtheta;    // theta step, radians
  float sbeg;      // 1/d of the first point
  float span;      // 1/d span of the scan
  float period;    // 1 / span, angstrom
  int nfft;        // Fourier table length: the first power of two above the point count
};

ScanPlan plan_of_scan(float DEGRAD, float TTBEG, float TTEND, float DELTT, float WAVLEN,
                      int points);

}  // namespace granul
