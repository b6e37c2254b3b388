// The measures of a background-corrected pair kept for the tools.
#include "profile/pair_measures.h"

#include <algorithm>

#include "fourier/lanes.h"

namespace granul {

namespace {

// The largest of v[0..n-1] four lanes at once, or false when the lanes cannot stand in for the
// walk one by one: a NaN (which the walk orders its own way) or a largest value of zero (the
// walk keeps the first of -0 and +0). Any other largest value has the same bits wherever it
// occurs, so it is the walk's.
bool largest_by_lanes(const float* v, int n, float& top) {
  if (n < 4) return false;
  Float4 most = load4(v);
  Int4 unordered = most != most;
  for (int i = 4; i <= n; i += 4) {
    const Float4 x = load4(v + std::min(i, n - 4));  // the last four overlap: harmless here
    most = x > most ? x : most;
    unordered |= x != x;
  }
  if (unordered[0] | unordered[1] | unordered[2] | unordered[3]) return false;
  top = std::max({most[0], most[1], most[2], most[3]});
  return top != 0.0f;
}

float highest(const Table<float, 2048>& y, int n) {
  if (n < 1) return 0.0f;
  const int count = std::min(n, MAXTAB);
  float top = 0.0f;
  if (largest_by_lanes(y.data(), count, top)) return top;
  return *std::max_element(y.data(), y.data() + count);
}

}  // namespace

void keep_pair_measures(const RecordIO& io, const RecordRECRD9& r9, PairMeasures& p) {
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
