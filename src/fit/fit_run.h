// granul fit: the instrument (fitted to a standard, or read from its model file), the specimen
// read and its reflections settled, and the whole-pattern fit of every line jointly.
#pragma once

#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fit/pattern_fit.h"
#include "formats/measured_pattern.h"
#include "import/reflections.h"
#include "instrument/instrument_model.h"

namespace granul {

struct FitOptions {
  std::string standard;                // the standard's measured pattern, or
  std::string instrument;              // the instrument model file
  std::vector<double> standard_cell;   // the standard's cell (with --standard)
  std::string standard_space_group;    // the standard's space group; empty: none
  std::string specimen;                // the specimen's measured pattern
  std::vector<double> cell;            // the specimen's cell, with
  std::string space_group;             // its space group (absences left out) and
  std::string hkl;                     // its reflections; empty: all in the range
  std::string peaks;                   // or "2THETA:LABEL,..." in place of a cell
  std::vector<double> range;           // MIN MAX, degrees 2-theta; empty: the whole scan
  int background_order = 3;            // Chebyshev terms T_0 .. T_N
  std::vector<double> wavelength;      // Ka1 [Ka2], angstrom
  std::optional<double> ka2_ratio;     // not given: the file's, else the instrument's
  std::string block, instrument_file;  // of the specimen's file
  int scan = 0;                        // of the specimen's file; 0: every scan, summed
  std::string name;                    // NAME of NAME.fit.*; empty: the specimen's stem
  bool force = false;                  // overwrite the three files
  bool no_variations = false;          // skip the re-fits under the variations of the method
};

// A refusal: its text goes to the error stream, status 1, nothing is written.
struct FitCommandRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One reflection of the specimen that goes into the fit.
struct FitReflection {
  Hkl hkl;
  std::string label;  // the indices as a user writes them
  double bragg = 0;   // degrees 2-theta of K-alpha1, the starting position
};

// What the fit works with and what it gave.
struct SpecimenFit {
  InstrumentModel instrument;
  std::string instrument_from;  // "standard FILE, fitted" or "model FILE"
  MeasuredPattern specimen;
  Radiation radiation;  // of the specimen
  std::string radiation_from;
  double lo = 0, hi = 0;  // the fitted range
  std::vector<FitReflection> reflections;
  PatternFitSetup setup;
  PatternFit fit;
  std::vector<std::string> notes, warnings;
};

// Everything up to the converged fit. Throws FitCommandRefusal (no convergence, nothing to fit,
// options that do not go together), InstrumentRefusal or FitRefusal (the standard's fit) and
// InputError (a file that cannot be read).
SpecimenFit fit_specimen(const FitOptions& o);

// Runs granul fit; returns 0 (done), 1 (refused, nothing written), 2 (input that cannot be read)
// or 4 (a file that cannot be written).
int run_fit(const FitOptions& o, std::ostream& out, std::ostream& err);

}  // namespace granul
