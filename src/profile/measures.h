// Centroids and breadths of the reference, broadened and unfolded profiles.
#pragma once

#include "control/run_state.h"

namespace granul {

void CENTRD(RunState& rs);
void PEAKAN(RunState& rs, int& ipr, int& ipb);
void PEAKAS(RunState& rs, float& area, int& ip);
void PEAKHM(float height, int n, int ip, const Table<float, 2048>& y, float& width);

}  // namespace granul
