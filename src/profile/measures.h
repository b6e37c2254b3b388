// Centroids and breadths of the reference, broadened and unfolded profiles.
#pragma once

#include "control/run_state.h"

namespace granul {

// Measures the background-corrected pair, stores the per-reflection results of entry IREF and
// writes the breadth-table heading with its "REF" and "BRO" lines. A profile without positive
// area, or without intensity at its centroid, gets a warning line and zero breadths.
void CENTRD(RunState& rs);
void PEAKAN(RunState& rs, int& ipr, int& ipb);
// Measures the unfolded profile REFY(1..NFFT); warns as CENTRD does, and when the centroid
// falls outside the table (the nearest end point is then taken).
void PEAKAS(RunState& rs, float& area, int& ip);
// Full width at half of `height` around ip as a fraction of n - 1 steps; 0 when height <= 0
// (there is no half maximum to seek).
void PEAKHM(float height, int n, int ip, const Table<float, 2048>& y, float& width);

}  // namespace granul
