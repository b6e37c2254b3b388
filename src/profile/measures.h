// Centroids and breadths of the reference, broadened and unfolded profiles.
#pragma once

#include "records/context.h"
namespace granul {

// What the centroids and peak measures of a pair read and write.
GRANUL_CONTEXT(MeasureContext, IO, FOUR, EMERGC, EMERG, SZDATA, RECRD9, RECRD7, RECRD2, CNTRD,
               SSCAL, CINPT, out);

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
