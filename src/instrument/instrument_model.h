// The instrument model as it is written to and read from its JSON file: the standard it came
// from, the radiation, the width law and, per reflection of the standard, its fit.
#pragma once

#include <string>
#include <vector>

#include "import/reflections.h"
#include "instrument/profile_shape.h"

namespace granul {

struct ModelReflection {
  Hkl hkl;
  double bragg = 0;    // degrees 2-theta of K-alpha1 from the cell
  std::string reason;  // why it is left out; empty when used
  // The rest only for a used reflection.
  double position = 0, sigma_position = 0;  // degrees 2-theta, K-alpha1
  double area = 0, sigma_area = 0;          // K-alpha1 area, the file's intensity times degrees
  double b0 = 0, b1 = 0, centre = 0;        // background b0 + b1 (2-theta - centre)
  double lo = 0, hi = 0;                    // degrees, the window
  std::size_t points = 0;
  LineWidths law, own;  // the law's widths at its position, and those of its own fit
  double measured_fwhm = 0, measured_ib = 0;  // of the window, degrees
  double model_fwhm = 0, model_ib = 0;        // of the law's line on the window's points
  double rwp = 0, reduced_chi2 = 0;
  bool used() const { return reason.empty(); }
};

struct InstrumentModel {
  std::string file, format, title, date;  // of the standard's pattern
  Cell cell;
  double scan_lo = 0, scan_hi = 0;  // degrees 2-theta, the standard's measured range
  Radiation radiation;  // ratio 0 when K-alpha2 was stripped from the standard; ratio 0 and
                        // ka2 0 when the radiation has no K-alpha2 line
  bool ka2_stripped = false;
  double stripping_ratio = 0;  // the K-alpha2 ratio the stripping used
  std::string radiation_from;  // where the wavelengths and ratio came from
  WidthLaw law, sigma;
  double range_lo = 0, range_hi = 0;  // degrees 2-theta, first and last used reflection
  std::size_t iterations = 0, points = 0, parameters = 0;
  double chi2 = 0, reduced_chi2 = 0;
  std::vector<ModelReflection> reflections;
  // A monochromated or synchrotron beam: not stripped, there was never a K-alpha2 line.
  bool without_ka2() const { return !ka2_stripped && radiation.ratio == 0; }
};

// The model as JSON text (indented, ending with a line end): the same model gives the same
// bytes.
std::string model_json(const InstrumentModel& m);

// Reads a model file, checked against the model's schema; throws InputError naming the file and
// what is wrong.
InstrumentModel read_model_file(const std::string& path);
InstrumentModel model_from_json(const std::string& text, const std::string& name);

// The schema the model file follows, as committed with the program.
const char* model_schema_text();

}  // namespace granul
