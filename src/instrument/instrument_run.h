// granul instrument: the instrument model from a line-profile standard measured on the same
// instrument, written as JSON, with a table of the fit per reflection.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/measured_pattern.h"
#include "instrument/instrument_model.h"
#include "instrument/standard_fit.h"
#include "instrument/standard_windows.h"

namespace granul {

struct InstrumentOptions {
  std::string standard;            // the standard's measured pattern
  std::vector<double> cell;        // a, or a b c alpha beta gamma
  std::string hkl;                 // "111,200" or "all:MAX2THETA"; empty: all in the scan
  std::string space_group;         // Hermann-Mauguin symbol or number; empty: absences unknown
  double window = 2.0;             // degrees 2-theta beyond the doublet, half on each side
  bool strip_ka2 = false;          // strip K-alpha2 from the standard and model K-alpha1 alone
  std::vector<double> wavelength;  // Ka1 [Ka2], angstrom, in place of the file's; Ka1: no Ka2
  std::string block;               // powder CIF data block
  std::string instrument_file;     // GSAS instrument parameters; empty: the one beside the file
  int scan = 0;                    // one-based scan of a file of several; 0: every scan, summed
  std::string output;              // the model file
  bool force = false;              // overwrite the model file
  bool leave_one_out = false;      // also fit without each reflection in turn
  // Not given: the file's, else 0.5; 0: no K-alpha2 line.
  std::optional<double> ka2_ratio;
};

// A refusal with its reason: nothing is written, status 1.
struct InstrumentRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the fit of a standard works with: its radiation and the reflections asked for.
struct StandardSetup {
  Radiation radiation;  // ratio 0 after stripping, and where there is no K-alpha2 line
  bool ka2_stripped = false;
  double stripping_ratio = 0;
  std::string radiation_from;
  std::vector<std::string> notes;  // --wavelength in place of the file's, nothing to strip
  StandardSelection selection;
};

// Settles the radiation (--wavelength, else the file's) and the reflections; strips K-alpha2
// from the pattern when asked. Throws InstrumentRefusal.
StandardSetup set_up_standard(MeasuredPattern& standard, const InstrumentOptions& o);

// The windows that go into the joint fit, with their own fits.
struct UsedWindows {
  std::vector<StandardWindow> windows;
  std::vector<OwnFit> own;
};

// Called with the count of steps done and their total, for the progress of a long fit.
using FitProgress = std::function<void(int done, int total)>;

// Fits the standard: every reflection asked for is used or left out with its reason, then the
// joint fit and the check of its law over the scan. Throws FitRefusal (fewer than three usable
// reflections, no convergence, a non-physical width). `own_fits` (may be empty) follows the
// reflections' own fits, before the joint fit.
InstrumentModel fit_standard(const MeasuredPattern& standard, const StandardSetup& setup,
                             UsedWindows* used = nullptr, const FitProgress& own_fits = {});

// The model fitted without one reflection, made at its angle, against its measured window.
struct LeaveOneOut {
  Hkl hkl;
  double position = 0;  // degrees, of the measured centroid
  double measured_fwhm = 0, model_fwhm = 0;
  double measured_ib = 0, model_ib = 0;
  std::string failed;  // why the fit without it gives no model
};
// Every used reflection in turn, or those of `only` when it is not empty; `progress` (may be
// empty) follows the fits.
std::vector<LeaveOneOut> leave_one_out(const UsedWindows& used, const Radiation& r,
                                       const std::vector<Hkl>& only = {},
                                       const FitProgress& progress = {});

// Prints the fit table: one line per reflection asked for, the left-out ones with their reason.
void print_fit_table(const InstrumentModel& m, std::ostream& out);
void print_leave_one_out(const std::vector<LeaveOneOut>& rows, std::ostream& out);

// Runs granul instrument; returns 0 (model written), 1 (refused, nothing written) or 2 (input
// that cannot be read).
int run_instrument(const InstrumentOptions& o, std::ostream& out, std::ostream& err);

}  // namespace granul
