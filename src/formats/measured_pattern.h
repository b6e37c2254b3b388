// One measured powder pattern as a diffractometer file holds it, whatever the format: the step
// positions in 2-theta, counts or intensities with their uncertainties, counting time,
// wavelengths, title and date. Every format reader makes one; windowing, K-alpha2 stripping and
// the writing of pattern files work on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace granul {

struct MeasuredPattern {
  std::string source;              // file name, for messages
  std::string format;              // the format it was read as, for the import report
  std::string title;               // sample or scan description
  std::string date;                // date of the measurement as the file gives it
  std::vector<double> two_theta;   // degrees, increasing
  std::vector<double> y;           // counts (when `counts`) or intensities
  std::vector<double> sigma;       // standard uncertainties of y; empty when the file has none
  bool counts = false;             // y are counts registered in `counting_time` per step
  double counting_time = 0;        // s per step; 0 when the file gives none
  double ka1 = 0, ka2 = 0;         // angstrom; 0 when the file gives none
  double ka2_ratio = 0;            // Ka2 / Ka1 intensity ratio; 0 when the file gives none
  std::vector<std::string> notes;  // what the reader assumed or corrected, for the report
};

// Points of one scan at most: a reader refuses the next one before it is held.
constexpr std::size_t MAX_POINTS = 50'000'000;

// Throws InputError naming the file, where the point is and the limit when `points` points are
// already held.
void check_room_for_point(std::size_t points, const std::string& file, const std::string& where);

// Throws InputError "FILE, WHERE: WHAT".
[[noreturn]] void bad_input(const std::string& file, const std::string& where,
                            const std::string& what);

// Checks what every reader must deliver: points, equal column lengths, finite numbers,
// 2-theta within (0, 180] and increasing, uncertainties not negative, wavelengths positive.
void check_pattern(const MeasuredPattern& p);

}  // namespace granul

namespace granul {

// A wavelength read from a file: refused unless positive and finite.
double checked_wavelength(double v, const std::string& file, const std::string& where);

// Applies attenuation or absorption factors to counts registered under them: the true count is
// the stored count times the factor, its uncertainty the factor times the square root of the
// stored count. With every factor 1 the pattern is left as counts without uncertainties.
void apply_attenuation(MeasuredPattern& p, const std::vector<double>& factors);

}  // namespace granul
