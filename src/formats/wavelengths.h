// Wavelengths a file states without giving both K-alpha lines as numbers: the standard K-alpha
// lines of the usual anodes, and a wavelength written in a comment line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/measured_pattern.h"

namespace granul {

struct Anode {
  const char* symbol;  // element symbol, "Cu"
  double ka1, ka2;     // angstrom
};

// The K-alpha2/K-alpha1 intensity ratio taken with the table's lines.
constexpr double STANDARD_KA2_RATIO = 0.5;

// The anode of that element symbol (Cu, Co, Cr, Fe, Mo, Ag; any case), or nullptr.
const Anode* find_anode(std::string_view symbol);

// Sets the anode's K-alpha1 and K-alpha2 (or K-alpha1 alone) with the standard ratio, and a note
// saying what was taken and from where (`from`: "_diffrn_radiation_type 'Cu K\a'").
void take_anode_lines(MeasuredPattern& p, const Anode& anode, bool ka1_only,
                      const std::string& from);

// A wavelength in angstrom up to eight significant digits, for notes.
std::string wavelength_text(double angstrom);

// The wavelength a comment states in one of the plain forms "wavelength = 1.5406",
// "Calibrated wavelength: 0.413909", "lambda 1.54056 A", "Wavelength (A) 1.5406"; nothing for
// any other text.
std::optional<double> stated_wavelength(std::string_view comment);

// Collects the wavelengths stated in a file's comment lines; one wavelength, stated once or
// the same each time, is taken, different ones are not.
class CommentWavelength {
 public:
  void look_at(std::string_view comment, std::size_t line);
  // Sets p.ka1 when the comments state one wavelength and the file gives none; notes either.
  void apply_to(MeasuredPattern& p) const;

 private:
  double value_ = 0;
  std::size_t line_ = 0;
  bool conflicting_ = false;
  double other_ = 0;
};

}  // namespace granul
