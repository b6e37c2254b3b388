// The wavelengths of an instrument parameter file that goes with GSAS powder data: GSAS's .prm
// (the "INS  n ICONS" line) or GSAS-II's .instprm (Lam, or Lam1, Lam2 and I(L2)/I(L1)).
#pragma once

#include <string>
#include <string_view>

#include "formats/measured_pattern.h"

namespace granul {

struct InstrumentWavelengths {
  double ka1 = 0, ka2 = 0;  // angstrom; ka2 0: one wavelength
  double ratio = 0;         // Ka2/Ka1; 0 when not given
};

// Reads the wavelengths of a .prm or .instprm, told apart by content; all zero when the file
// gives none. Throws InputError naming the file, the line and the field for a value that is not
// a number or not a wavelength.
InstrumentWavelengths read_instrument_parameters(std::string_view bytes, const std::string& name);

// The instrument parameter file beside a GSAS data file: same folder and stem, extension .prm
// or .instprm in any case. Empty when there is none; InputError when there are two.
std::string instrument_file_beside(const std::string& data_path);

// Puts the file's wavelengths into the pattern, with a note naming the file.
void take_instrument_wavelengths(MeasuredPattern& p, const InstrumentWavelengths& w,
                                 const std::string& file);

}  // namespace granul
