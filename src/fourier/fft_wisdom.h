// The FFTW wisdom the program starts from: the plans FFTW_ESTIMATE makes for the transforms of
// every table length, recorded once so that a run need not search for them again.
#pragma once

namespace granul {

// Table lengths the recorded wisdom covers: every power of two from 2 to this, for both the
// real-input transform and the complex one (other lengths are planned from scratch).
constexpr int WISDOM_LONGEST = 2048;

// FFTW's own text of the recorded wisdom. FFTW refuses it whole if it was recorded by another
// build of the library, and replans any entry this processor cannot run; either way the plans
// stay the ones FFTW_ESTIMATE would make.
const char* fft_builtin_wisdom();

}  // namespace granul
