// Where the Stokes ratios turn to noise, the damping fit, and the rewriting of the table.
#pragma once

#include "records/records.h"
#include "records/report_sink.h"

namespace granul {

// What the limit and the damping of the coefficients read and write: the records by reference, so
// that a const context still lets the phase write them.
struct LimitContext {
  RecordIO& IO;
  RecordFOUR& FOUR;
  RecordEMERG& EMERG;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static LimitContext of(Run& run) {
    return {run.IO, run.FOUR, run.EMERG, run.out};
  }
};

void SETLIM(const LimitContext& cx, int NLIM);
void SETPAR(const LimitContext& cx, int NFIRST, int NLAST, const Table<Complex, 2049>& CTAB,
            const Table<float, 50>& WPOW);

}  // namespace granul
