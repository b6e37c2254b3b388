// Direct iterative deconvolution of the current pair (the method of an instruction file
// without an "S" line).
#pragma once

#include <array>
#include <vector>

#include "records/context.h"

namespace granul {

// What the direct method read and write.
GRANUL_CONTEXT(DirectContext, IO, FOUR, EMERGC, EMERG, SZDATA, RECRD9, RECRD2, CNTRD, SSCAL, RAD,
               console, threads, out);

// The whole direct method: preparation, the convolution cycles or (for a broadening of at most
// 1 % of the reference width) the Gaussian fit, and the result: the unfolded profile in REFY and
// its coefficients in STOKES, FCOEF, FCTAB, STKMAG, NCOEF and NMAG.
void DIRECT(const DirectContext& cx);

// The profiles of the method on the uniform 1/d grid, elements 1..NFFT, centre at NFFT/2.
struct DirectProfiles {
  Table<float, 2048> REFD;  // reference, unit area
  Table<float, 2048> BROD;  // broadened, unit area
  Table<float, 2048> UNFD;  // estimate of the unfolded profile
};

// What the convolution cycles did.
struct CycleTrace {
  std::vector<float> RES;   // residual of each cycle, before its update
  std::vector<float> STEP;  // step factor each cycle applied
  int NCY = 0;              // the cycle in which they stopped
};

// The steps of the method, in run order. The cycles use `threads` threads (0: as many as suit
// the machine and N); their results never depend on it.
void direct_prepare(const DirectContext& cx, DirectProfiles& d);
void direct_cycles(const DirectContext& cx, DirectProfiles& d, CycleTrace* trace = nullptr,
                   int threads = 0);
void direct_gauss(const DirectContext& cx, DirectProfiles& d);
void direct_result(const DirectContext& cx, DirectProfiles& d);

// The bounded update of one cycle, outward from the centre h = N/2: UNFD(h) += STEP*D(h), then
// each flank value moves by STEP*D but stays between 0 and its updated inner neighbour.
void bounded_update(Table<float, 2048>& UNFD, const Table<float, 2048>& D, float STEP, int N);

// The stop tests after a cycle, DELTA being the ring of the last five residual decreases.
enum class CycleStop { None, Sluggish, Flat, AllCycles, SmallResidual };
CycleStop cycle_stop(const std::array<float, 5>& DELTA, int slot, int NCY, float RES);

}  // namespace granul
