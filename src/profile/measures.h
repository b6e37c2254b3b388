// Centroids and breadths of the reference, broadened and unfolded profiles.
#pragma once

#include "records/records.h"
#include "records/report_sink.h"

namespace granul {

// What the centroids and peak measures of a pair read and write: the records by reference, so that
// a const context still lets the phase write them.
struct MeasureContext {
  RecordIO& IO;
  RecordFOUR& FOUR;
  RecordEMERGC& EMERGC;
  RecordEMERG& EMERG;
  RecordSZDATA& SZDATA;
  RecordRECRD9& RECRD9;
  RecordRECRD7& RECRD7;
  RecordRECRD2& RECRD2;
  RecordCNTRD& CNTRD;
  RecordSSCAL& SSCAL;
  RecordCINPT& CINPT;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static MeasureContext of(Run& run) {
    return {run.IO,     run.FOUR,   run.EMERGC, run.EMERG, run.SZDATA, run.RECRD9,
            run.RECRD7, run.RECRD2, run.CNTRD,  run.SSCAL, run.CINPT,  run.out};
  }
};

// Measures the background-corrected pair, stores the per-reflection results of entry IREF and
// writes the breadth-table heading with its "REF" and "BRO" lines. A profile without positive
// area gets a warning line; so does one whose half width could not be interpolated.
void CENTRD(const MeasureContext& cx);
void PEAKAN(const MeasureContext& cx, int& ipr, int& ipb);
// Measures the unfolded profile REFY(1..NFFT); warns as CENTRD does. Where a centroid falls
// outside its profile the nearest end point is taken, with a warning.
void PEAKAS(const MeasureContext& cx, float& area, int& ip);
// Full width at half of `height` around ip as a fraction of n - 1 steps, for any height.
// Returns false when a crossing met two equal neighbouring values, which leave its
// interpolation undefined: that side then counts its whole steps.
bool PEAKHM(float height, int n, int ip, const Table<float, 2048>& y, float& width);

}  // namespace granul
