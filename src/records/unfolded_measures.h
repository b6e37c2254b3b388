// The figures of one reflection's unfolded profile that go twice from RecordIO: into the
// scratch record (and back from it for the survey) and into the run's results.
#pragma once

#include <tuple>

namespace granul {

struct UnfoldedMeasures {
  float SCEN = 0, STHL = 0, CTHL = 0;                // 1/d, sin(theta)/lambda, cos(theta)/lambda
  float BINTU = 0, FWHMU = 0, SPSMU = 0, SMOMU = 0;  // unfolded breadths, radians two-theta
};

// The measures as the records hold them (RecordIO's fields of the same names), and back.
template <class Record>
UnfoldedMeasures unfolded_measures(const Record& io) {
  return {io.SCEN, io.STHL, io.CTHL, io.BINTU, io.FWHMU, io.SPSMU, io.SMOMU};
}

template <class Record>
void store_unfolded_measures(Record& io, const UnfoldedMeasures& m) {
  std::tie(io.SCEN, io.STHL, io.CTHL, io.BINTU, io.FWHMU, io.SPSMU, io.SMOMU) =
      std::tie(m.SCEN, m.STHL, m.CTHL, m.BINTU, m.FWHMU, m.SPSMU, m.SMOMU);
}

}  // namespace granul
