// The reflection directory, the run plan and the Warren-Averbach subsets.
#pragma once

#include "records/context.h"
namespace granul {

// What the reflection directory and the run plan read and write.
GRANUL_CONTEXT(DirectoryContext, IO, INPT, EMERGC, EMERG, SZDATA, CNTRD, SSCAL, RAD, CINPT, units,
               out);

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
