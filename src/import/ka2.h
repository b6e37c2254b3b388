// K-alpha2 stripping by the Rachinger method.
#pragma once

#include "formats/measured_pattern.h"

namespace granul {

// Replaces the intensities of each measured run by their K-alpha1 part: in order of 2-theta,
// I1(2t) = I(2t) - ratio I1(2t'), where 2t' is the K-alpha1 position of the reflection whose
// K-alpha2 line lies at 2t (sin t' = sin t lambda1 / lambda2), I1 at 2t' interpolated linearly.
// Where 2t' falls before the run, I1 = I / (1 + ratio): the background splits like the lines.
// Uncertainties are kept as measured.
void strip_ka2(MeasuredPattern& p, double ka1, double ka2, double ratio);

}  // namespace granul
