// The wavelengths and K-alpha2 ratio of a measurement: what its files give, unless --wavelength
// and --ka2-ratio say otherwise. A ratio of 0 means no K-alpha2 line at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/measured_pattern.h"

namespace granul {

struct Wavelengths {
  double ka1 = 0, ka2 = 0;   // angstrom; ka2 0 when neither the files nor --wavelength give one
  double ratio = 0;          // K-alpha2 / K-alpha1 intensity; 0: no K-alpha2 line
  bool ratio_given = false;  // by --ka2-ratio
  std::string from;          // where the wavelengths and the ratio came from, in words
  std::vector<std::string> notes;  // each file whose wavelengths --wavelength replaced
};

// --wavelength (KA1, or KA1 KA2) wins over the files' wavelengths, with a note for each file
// that gives others; else the first file that gives K-alpha1. The ratio is --ka2-ratio, else
// the file's, else 0.5 where a K-alpha2 wavelength is known, else 0. Throws
// std::invalid_argument: a wavelength not positive, Ka2 not above Ka1, a ratio outside [0, 1),
// or no wavelength anywhere.
Wavelengths settle_wavelengths(const std::vector<const MeasuredPattern*>& files,
                               const std::vector<double>& wavelength,
                               const std::optional<double>& ka2_ratio);

// Why there is nothing to strip, when --strip-ka2 meets a ratio of 0 from --ka2-ratio; else
// throws std::invalid_argument when no K-alpha2 wavelength is known. Empty: strip.
std::string nothing_to_strip(const Wavelengths& w);

}  // namespace granul
