// NAME.fit.csv: one row per reflection, each figure followed by its su.
#include <cmath>
#include <cstdio>

#include "fit/fit_outputs.h"
#include "results/csv_field.h"

namespace granul {

namespace {

// The columns must stay in the order in which fit_csv appends its fields, since nothing ties a
// name to a value. The breadths come twice, first in degrees and then in inverse angstroms, with
// the same four figures each time.
constexpr const char* HEADER =
    "hkl,position_deg,position_su,area,area_su,s_inv_A,s_su,instrument_fwhm_deg,"
    "cauchy_deg,cauchy_deg_su,gauss_deg,gauss_deg_su,integral_breadth_deg,"
    "integral_breadth_deg_su,fwhm_deg,fwhm_deg_su,cauchy_inv_A,cauchy_inv_A_su,gauss_inv_A,"
    "gauss_inv_A_su,integral_breadth_inv_A,integral_breadth_inv_A_su,fwhm_inv_A,fwhm_inv_A_su,"
    "used,unresolved";

// Ten significant digits; an empty field where there is no number.
std::string field(double v) {
  if (!std::isfinite(v)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// Each field brings its own leading comma, so the row must already hold the label. A figure that
// is not finite still takes its place as an empty field, which keeps later columns aligned.
void add(std::string& row, const fit::Figure& f) {
  row += ',';
  row += field(f.value);
  row += ',';
  row += field(f.su);
}

void add(std::string& row, const SpecimenBreadths& b) {
  add(row, b.cauchy);
  add(row, b.gauss);
  add(row, b.integral_breadth);
  add(row, b.fwhm);
}

}  // namespace

std::string fit_csv(const FitResults& r) {
  std::string out = std::string(HEADER) + "\n";
  for (const AnalysedReflection& a : r.reflections) {
    std::string row;
    append_csv_field(row, a.label);
    add(row, a.position);
    add(row, a.area);
    add(row, a.s);
    row += ',';
    row += field(a.instrument_fwhm);
    add(row, a.degrees);
    add(row, a.reciprocal);
    // The commas on both sides close the last breadth and open the final field.
    row += a.used() ? ",yes," : ",no,";
    append_csv_field(row, a.unresolved);
    out += row + "\n";
  }
  return out;
}

}  // namespace granul
