// The tables granul instrument prints: the fit per reflection and the leave-one-out test.
#include <ostream>

#include "formats/text.h"
#include "instrument/instrument_run.h"
#include "platform/fixed_format.h"

namespace granul {

namespace {

// Prints two fixed-width tables that set measured widths beside modelled ones, with the deviation
// in percent. Headings and rows are separate format strings whose column widths must agree, so a
// change to one has to be made in the other. A reflection without results keeps its row, with the
// reason in place of the numbers.
double deviation(double model, double measured) {
  // A model width of 0.105 against 0.100 measured gives 5.0. A measured width of 0 gives 0.0,
  // which avoids the division.
  return measured > 0 ? 100.0 * (model / measured - 1.0) : 0.0;
}

// The indices, left-aligned in their column (or the column's title).
std::string label(const Hkl& h, const char* title = nullptr) {
  return pad(title ? title : hkl_text(h), 8);
}

}  // namespace

void print_fit_table(const InstrumentModel& m, std::ostream& out) {
  // The group titles span the columns below them: 8 + 9 + 5 + 6 + 7 = 35, then 24 for each
  // measured, model and deviation group, and 8 + 8 + 7 = 23 for the law.
  out << format_line("1X A35 A24 A24 A23",
                     {"", "FWHM, degrees", "integral breadth", "law at the line"})
      << "\n";
  out << format_line("1X A8 A9 A5 A6 A7 2A8 A8 2A8 A8 2A8 A7",
                     {label({}, "hkl"), "2-theta", "pts", "Rwp%", "chi2", "meas", "model", "dev%",
                      "meas", "model", "dev%", "Gauss", "Lorentz", "asym"})
      << "\n";
  for (const ModelReflection& r : m.reflections) {
    if (!r.used()) {
      // The calculated Bragg angle stands here, where a used reflection shows its fitted position.
      out << format_line("1X A8 F9.3 2X A", {label(r.hkl), r.bragg, "left out: " + r.reason})
          << "\n";
      continue;
    }
    // Rwp is held as a fraction and printed in percent, so 0.085 appears as 8.5.
    out << format_line(
               "1X A8 F9.3 I5 F6.1 F7.2 2F8.4 F8.1 2F8.4 F8.1 2F8.4 F7.3",
               {label(r.hkl), r.position, static_cast<int>(r.points), 100 * r.rwp, r.reduced_chi2,
                r.measured_fwhm, r.model_fwhm, deviation(r.model_fwhm, r.measured_fwhm),
                r.measured_ib, r.model_ib, deviation(r.model_ib, r.measured_ib), r.law.gauss,
                r.law.lorentz, r.law.asym})
        << "\n";
  }
}

void print_leave_one_out(const std::vector<LeaveOneOut>& rows, std::ostream& out) {
  out << "leave-one-out: each reflection made from the model fitted without it\n";
  out << format_line("1X A17 A24 A24", {"", "FWHM, degrees", "integral breadth"}) << "\n";
  out << format_line("1X A8 A9 2A8 A8 2A8 A8", {label({}, "hkl"), "2-theta", "meas", "model",
                                                "dev%", "meas", "model", "dev%"})
      << "\n";
  for (const LeaveOneOut& r : rows) {
    if (!r.failed.empty()) {
      // The nine blanks stand for the 2-theta column, so the reason starts to the right of it.
      out << format_line("1X A8 9X 2X A", {label(r.hkl), "no model without it: " + r.failed})
          << "\n";
      continue;
    }
    out << format_line("1X A8 F9.3 2F8.4 F8.1 2F8.4 F8.1",
                       {label(r.hkl), r.position, r.measured_fwhm, r.model_fwhm,
                        deviation(r.model_fwhm, r.measured_fwhm), r.measured_ib, r.model_ib,
                        deviation(r.model_ib, r.measured_ib)})
        << "\n";
  }
}

}  // namespace granul
