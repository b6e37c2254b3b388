// The measures of a background-corrected pair kept for the tools.
#include "profile/pair_measures.h"

#include <algorithm>

namespace granul {

namespace {

float highest(const Table<float, 2048>& y, int n) {
  return n < 1 ? 0.0f : *std::max_element(y.data(), y.data() + std::min(n, MAXTAB));
}

}  // namespace

void keep_pair_measures(RunState& rs) {
  const RecordIO& io = rs.IO;
  const RecordRECRD9& r9 = rs.RECRD9;
  PairMeasures& p = rs.results.pair;
  p.AREAR = io.AREAR;
  p.AREAB = io.AREAB;
  p.PEAKR = highest(r9.REFY, r9.NPTS);
  p.PEAKB = highest(r9.BROY, r9.NPTS);
  p.BINTR = io.BINTR;
  p.BINTB = io.BINTB;
  p.FWHMR = io.FWHMR;
  p.FWHMB = io.FWHMB;
}

}  // namespace granul
