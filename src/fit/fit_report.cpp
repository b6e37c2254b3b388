// The report NAME.fit.txt and the summary on the console: the fit, the reflections, each
// analysis with its relation and reference, and the warnings.
#include <cstdio>
#include <ostream>
#include <sstream>

#include "fit/fit_outputs.h"
#include "platform/fixed_format.h"

namespace granul {

namespace {

using fit::Figure;

// Turns one FitResults into text for people: fit_report joins the sections of the full report, and
// print_fit_summary writes the short form for the console. Each section function appends to a
// stream and leaves the results unchanged. Figures pass through num and fig, which set the digits,
// while range_text and summary_figure add the range over the variations, looked up by a key such
// as "double_voigt.all.D_V". These keys have to agree with those in FitResults::systematic, since
// an unknown key yields no range and no error. Refusals are printed with their reason in place of
// the figures.
std::string num(double v, const char* format = "%.5g") {
  char text[40];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The value keeps five significant digits and its su two, and %g drops trailing zeros: 244.6 with
// an su of 4.96 reads "244.6 +- 5".
std::string fig(const Figure& f) { return num(f.value) + " +- " + num(f.su, "%.2g"); }

// The figure and its unit, or "none" where the rule gives no figure (its flags say why).
std::string fig(const std::optional<Figure>& f, const char* unit = "") {
  // The unit goes in as an argument and not after the call, so that an absent figure reads "none"
  // and not "none angstrom".
  return f ? fig(*f) + unit : "none";
}

// The first name brings the introduction and later ones a comma: two names A and B give "; none
// from A, B", and an empty list gives nothing. The text is meant to follow the count inside the
// brackets of range_text.
std::string none_from(const SystematicRange& s) {
  std::string text;
  for (const std::string& v : s.without) text += (text.empty() ? "; none from " : ", ") + v;
  return text;
}

// The range of the figure at `key` over the variations, for the report: each end and the
// variation that gave it. Empty when the run made no variations.
std::string range_text(const FitResults& r, const std::string& key) {
  const SystematicRange* s = r.range_of(key);
  if (!s) return "";
  // Without a single variation behind it the range has no ends, so min and max must not be
  // printed.
  if (s->over == 0) return " [no variation gave it]";
  return " [variations: " + num(s->min) + " (" + s->min_from + ") to " + num(s->max) + " (" +
         s->max_from + "), " + std::to_string(s->over) + " of " +
         std::to_string(r.variations.size()) + none_from(*s) + "]";
}

// The notes of the run come before the heading of the fit, next to the radiation and instrument
// they stand with.
void fit_section(const SpecimenFit& s, std::ostream& out) {
  const PatternFit& f = s.fit;
  out << "specimen: " << s.specimen.source << " (" << s.specimen.format << ")\n"
      << "instrument: " << s.instrument_from << "\n"
      << "radiation: Ka1 " << num(s.radiation.ka1, "%.7g") << " angstrom";
  // The ratio alone decides whether a second line is reported. With a ratio of 0 the K-alpha2
  // wavelength is not printed, whatever it holds.
  if (s.radiation.ratio > 0)
    out << ", Ka2 " << num(s.radiation.ka2, "%.7g") << " angstrom, ratio "
        << num(s.radiation.ratio);
  else
    out << ", no K-alpha2 line";
  out << "; " << s.radiation_from << "\n";
  for (const std::string& n : s.notes) out << n << "\n";
  out << "\nTHE FIT\n"
      << "every line the instrument's line at its angle convolved with a specimen Voigt of free\n"
      << "Cauchy and Gauss breadths, on a Chebyshev background of order "
      << s.setup.background_terms - 1 << ", fitted jointly on the measured points\n"
      << "range " << num(s.lo) << " to " << num(s.hi) << " degrees 2-theta, " << f.two_theta.size()
      << " points, " << s.reflections.size() << " lines, " << f.parameters << " parameters, "
      << f.iterations << " iterations\n"
      << "R_wp " << num(f.rwp, "%.4f") << ", chi-square " << num(f.chi2) << ", reduced "
      << num(f.reduced_chi2) << "\n";
}

// The reflections' table: its heading right-justified in the widths of the fields of its rows.
constexpr const char* TABLE_HEADING = "A8 A10 A9 A11 A10 8A8 8A9 1X A4";
constexpr const char* TABLE_ROW = "1X A7 F10.5 F9.5 E11.4 E10.3 8F8.5 8F9.6 1X A4";

// Each figure fills two neighbouring fields, the value and then its su, the order in which the
// format and the heading alternate.
void add(std::vector<FmtValue>& row, const Figure& f) {
  row.emplace_back(f.value);
  row.emplace_back(f.su);
}

// The order Cauchy, Gauss, integral breadth, FWHM is that of the names in table_heading, where the
// integral breadth stands under "Voigt". One call fills eight fields.
void add(std::vector<FmtValue>& row, const SpecimenBreadths& b) {
  for (const Figure* f : {&b.cauchy, &b.gauss, &b.integral_breadth, &b.fwhm}) add(row, *f);
}

// The values have to be added in the order of TABLE_ROW: the label, two each for position and
// area, eight breadths in degrees, eight in reciprocal units and the closing yes or no, 22 in all.
std::string table_row(const AnalysedReflection& r) {
  std::vector<FmtValue> row{r.label};
  add(row, r.position);
  add(row, r.area);
  add(row, r.degrees);
  add(row, r.reciprocal);
  row.emplace_back(std::string(r.used() ? "yes" : "no"));
  return format_line(TABLE_ROW, row);
}

// Builds two lines of 22 cells. Each breadth has a name above its value and an empty cell above
// its su, with the unit and "su" on the second line, so 5 cells, 2 units times 4 parts times 2,
// and the last one make 22.
std::vector<std::string> table_heading() {
  std::vector<FmtValue> groups{"", "2-theta", "", "area", ""};
  std::vector<FmtValue> names{"hkl", "deg", "su", "", "su"};
  for (const char* unit : {"deg", "1/A"}) {
    for (const char* part : {"Cauchy", "Gauss", "Voigt", "FWHM"}) {
      groups.emplace_back(std::string(part));
      groups.emplace_back(std::string(""));
      names.emplace_back(std::string(unit));
      names.emplace_back(std::string("su"));
    }
  }
  groups.emplace_back(std::string("used"));
  names.emplace_back(std::string(""));
  std::vector<std::string> out{format_line(TABLE_HEADING, groups),
                               format_line(TABLE_HEADING, names)};
  // The fields pad with blanks up to the full width, and the last cell of the second line is
  // empty. If a line were all blanks, npos + 1 would be 0 and the whole line would be erased.
  for (std::string& line : out) line.erase(line.find_last_not_of(' ') + 1);
  return out;
}

void reflection_table(const std::vector<AnalysedReflection>& rs, std::ostream& out) {
  out << "\nREFLECTIONS (specimen breadths: integral breadths of the Cauchy and Gauss parts, the\n"
      << "Voigt's integral breadth and FWHM; degrees 2-theta at K-alpha1, and 1/angstrom; the\n"
      << "K-alpha1 area in the file's intensity times degrees)\n";
  for (const std::string& line : table_heading()) out << line << "\n";
  for (const AnalysedReflection& r : rs) out << table_row(r) << "\n";
  // A second pass puts the reasons below the table, so they do not break its columns. The
  // reflections left out keep their rows, marked "no".
  for (const AnalysedReflection& r : rs) {
    if (!r.used()) out << r.label << " left out of the analyses: " << r.unresolved << "\n";
  }
  out << "(the su of the Voigt breadths leave out the covariance of the two parts)\n";
}

void flags(const std::vector<std::string>& fs, std::ostream& out) {
  for (const std::string& f : fs) out << "  note: " << f << "\n";
}

void williamson_hall_section(const FitResults& r, std::ostream& out) {
  const SizeStrain& a = r.analysis;
  out << "\nWILLIAMSON-HALL (Voigt integral breadths beta in 1/angstrom against s)\n"
      << "Cauchy rule: beta = 1/D + 2 e s; Gauss rule: beta^2 = 1/D^2 + (2 e s)^2;\n"
      << "Cauchy-Gauss rule (the classic survey's): beta = 1/D + lambda e s^2\n"
      << "(Williamson & Hall 1953, Acta Metall. 1, 22)\n";
  // These names are read with the same k as the outcomes and WILLIAMSON_HALL_RULES, so they must
  // follow the order of that array. A rule added there needs a name here, or the loop reads past
  // the end.
  const char* names[] = {"Cauchy", "Gauss", "Cauchy-Gauss"};
  for (std::size_t k = 0; k < a.williamson_hall.size(); ++k) {
    const auto& o = a.williamson_hall[k];
    out << names[k] << ": ";
    if (!o.result) {
      out << "refused: " << o.refused << "\n";
      continue;
    }
    // The key is made from rule_name and not from the printed name, so rewording the names above
    // does not lose the ranges.
    const std::string key = std::string("williamson_hall.") + rule_name(WILLIAMSON_HALL_RULES[k]);
    out << "D " << fig(o.result->size, " angstrom") << range_text(r, key + ".size") << ", e "
        << fig(o.result->strain) << range_text(r, key + ".strain") << "\n";
    flags(o.result->flags, out);
  }
}

// Serves both the set of all reflections and the single order pairs; `key` tells them apart in the
// lookup of the ranges. The caller prints the heading line, and the lines here are indented below
// it.
void double_voigt_lines(const DoubleVoigtSet& set, const FitResults& r, const std::string& key,
                        std::ostream& out) {
  if (!set.analysis.result) {
    out << "  refused: " << set.analysis.refused << "\n";
    return;
  }
  const fit::DoubleVoigt& dv = *set.analysis.result;
  out << "  D_V " << fig(dv.volume_size, " angstrom") << range_text(r, key + ".D_V") << "\n  D_A "
      << fig(dv.area_size, " angstrom") << range_text(r, key + ".D_A") << "\n  beta_SC "
      << fig(dv.size_cauchy) << " 1/angstrom, beta_SG " << fig(dv.size_gauss, " 1/angstrom")
      << ", beta_DC " << fig(dv.strain_cauchy) << " angstrom, beta_DG " << fig(dv.strain_gauss)
      << "\n";
  for (std::size_t k = 0; k < set.strains.size(); ++k) {
    const fit::StrainAtLength& s = set.strains[k];
    // The first, at D_A / 2 when there is D_A, is the headline one.
    const bool headline = k == 0 && dv.area_size;
    out << "  rms strain at L = " << num(s.length) << " angstrom: " << fig(s.rms)
        << (headline ? range_text(r, key + ".rms_strain") : "") << "\n";
  }
  flags(dv.flags, out);
}

void double_voigt_section(const FitResults& r, std::ostream& out) {
  const SizeStrain& a = r.analysis;
  out << "\nDOUBLE-VOIGT (Balzar & Ledbetter 1993, J. Appl. Cryst. 26, 97; Balzar 1999)\n"
      << "beta_C = beta_SC + beta_DC s^2, beta_G^2 = beta_SG^2 + beta_DG^2 s^2;\n"
      << "D_A = 1 / (2 beta_SC), D_V = 1 / beta_S (beta_S the integral breadth of the size "
         "Voigt);\n"
      << "<eps^2(L)> = beta_DG^2 / (2 pi) + beta_DC / (pi^2 L)\n"
      << "all reflections:\n";
  // The prefixes here and in the loop are the ones fit_json uses, so report and JSON show the same
  // range for a figure.
  double_voigt_lines(a.all, r, "double_voigt.all", out);
  for (const OrderPair& p : a.pairs) {
    out << "orders " << p.first << " and " << p.second << ":\n";
    double_voigt_lines(p.double_voigt, r, "double_voigt.pairs." + p.name(), out);
  }
}

void warren_averbach_section(const FitResults& r, std::ostream& out) {
  const SizeStrain& a = r.analysis;
  out << "\nWARREN-AVERBACH from the fitted specimen Voigts' coefficients\n"
      << "A(L) = exp(-2 L beta_C - pi L^2 beta_G^2); ln A(L) against s^2: intercept ln A_S(L),\n"
      << "slope -2 pi^2 L^2 <eps^2(L)> (Warren & Averbach 1950, J. Appl. Phys. 21, 595)\n";
  // With no pairs the loop below prints nothing, and this line keeps the section from ending
  // without a result or a reason.
  if (a.pairs.empty()) out << "refused: no order pair among the usable reflections\n";
  for (const OrderPair& p : a.pairs) {
    out << "orders " << p.first << " and " << p.second << ": ";
    const auto& o = p.warren_averbach;
    if (!o.result) {
      out << "refused: " << o.refused << "\n";
      continue;
    }
    // Only the effective size has a range. The coefficients and strains at the single lengths are
    // printed with their su alone.
    out << "effective size " << fig(o.result->effective_size, " angstrom")
        << range_text(r, "warren_averbach." + p.name() + ".effective_size") << "\n";
    for (const fit::WarrenAverbachPoint& q : o.result->points)
      out << "  L " << num(q.length) << " angstrom: A_S " << fig(q.size_coefficient)
          << ", rms strain " << fig(q.rms_strain) << "\n";
    flags(o.result->flags, out);
  }
}

void lognormal_section(const FitResults& r, std::ostream& out) {
  const SizeStrain& a = r.analysis;
  out << "\nLOGNORMAL SPHERES from D_A and D_V of all reflections (Krill & Birringer 1998,\n"
      << "Phil. Mag. A 77, 621; Langford, Louer & Scardi 2000, J. Appl. Cryst. 33, 964)\n"
      << "D_V / D_A = (9/8) exp(sigma^2), m = (3/2) D_A exp(-5 sigma^2 / 2);\n"
      << "<D> = m exp(sigma^2/2), <D^3>/<D^2> = m exp(5 sigma^2/2), <D^4>/<D^3> = m exp(7 "
         "sigma^2/2)\n";
  const auto& o = a.lognormal;
  // The relations are printed before this test, so a refused analysis still shows which rule was
  // tried.
  if (!o.result) {
    out << "refused: " << o.refused << "\n";
    return;
  }
  const fit::LognormalSpheres& l = *o.result;
  out << "median " << fig(l.median) << " angstrom, width sigma " << fig(l.width) << "\n"
      << "mean diameter by number " << fig(l.number_mean) << " angstrom"
      << range_text(r, "lognormal.mean_diameter") << "\n  by area " << fig(l.area_mean)
      << " angstrom" << range_text(r, "lognormal.area_mean") << "\n  by volume "
      << fig(l.volume_mean) << " angstrom" << range_text(r, "lognormal.volume_mean") << "\n";
}

// Prints one line per variation, also for those that gave no fit, so a count such as "4 of 5" in
// the ranges can be traced to the variation that is missing.
void variations_section(const FitResults& r, std::ostream& out) {
  out << "\nVARIATIONS (the fit made again from its converged parameters under other choices of\n"
      << "the method; each figure above shows its range over those that give it)\n";
  if (r.variations.empty()) out << "none made (--no-variations)\n";
  for (const VariationOutcome& v : r.variations) {
    out << v.name << ": ";
    if (v.converged)
      out << v.iterations << " iterations, R_wp " << num(v.rwp, "%.4f") << ", reduced chi-square "
          << num(v.reduced_chi2) << "\n";
    else
      out << "no fit: " << v.reason << "\n";
  }
}

// Copies the run's warnings and adds one for each reflection left out, so the results stay
// unchanged. The report and the console summary both call this and therefore list the same
// warnings in the same order.
std::vector<std::string> all_warnings(const FitResults& r) {
  std::vector<std::string> w = r.run.warnings;
  for (const AnalysedReflection& a : r.reflections)
    if (!a.used()) w.push_back(a.label + " is left out of the analyses: " + a.unresolved);
  return w;
}

// "244.6 +- 5 angstrom (fit), 238 to 251 angstrom over 5 variations", or without the range when
// the run made no variations.
std::string summary_figure(const FitResults& r, const std::optional<Figure>& f,
                           const std::string& key, const char* unit) {
  // An absent figure ends here, before the lookup, so no range is shown for it even if some
  // variations gave one.
  if (!f) return "none";
  std::string text = fig(*f) + unit;
  const SystematicRange* s = r.range_of(key);
  if (!s) return text;
  // "(fit)" marks the first number as that of the main fit and is added only when a range or a
  // remark follows it.
  text += " (fit), ";
  if (s->over == 0) return text + "no variation gave it";
  const std::size_t made = r.variations.size();
  // The count is shortened when every variation gave the figure: 5 out of 5 reads "over 5
  // variations", 4 out of 5 reads "over 4 of 5 variations".
  return text + num(s->min) + " to " + num(s->max) + unit + " over " +
         (s->over == made ? "" : std::to_string(s->over) + " of ") + std::to_string(made) +
         " variations";
}

// The console shows only the double-Voigt analysis of all reflections; the order pairs are left to
// the files. The flags are printed as notes because they tell why a figure may read "none".
void print_double_voigt(const FitResults& r, std::ostream& out) {
  const DoubleVoigtSet& all = r.analysis.all;
  if (!all.analysis.result) {
    out << "double-Voigt, all reflections: refused: " << all.analysis.refused << "\n";
    return;
  }
  const fit::DoubleVoigt& dv = *all.analysis.result;
  out << "double-Voigt, all reflections: D_V "
      << summary_figure(r, dv.volume_size, "double_voigt.all.D_V", " angstrom") << "\n  D_A "
      << summary_figure(r, dv.area_size, "double_voigt.all.D_A", " angstrom") << "\n";
  // The first strain belongs to D_A / 2 only when there is a D_A, so both are tested. Otherwise
  // the strain at 50 angstrom would be given as the headline one.
  if (dv.area_size && !all.strains.empty())
    out << "  rms strain at L = " << num(all.strains.front().length) << " angstrom "
        << summary_figure(r, all.strains.front().rms, "double_voigt.all.rms_strain", "") << "\n";
  else
    out << "  rms strain none\n";
  for (const std::string& flag : dv.flags) out << "  note: " << flag << "\n";
}

}  // namespace

// The text is gathered in memory and returned whole, so the caller can write it together with the
// other two files.
std::string fit_report(const FitResults& r) {
  std::ostringstream out;
  out << "granul fit: whole-pattern line fit and size-strain analysis\n\n";
  fit_section(r.run, out);
  reflection_table(r.reflections, out);
  williamson_hall_section(r, out);
  double_voigt_section(r, out);
  warren_averbach_section(r, out);
  lognormal_section(r, out);
  variations_section(r, out);
  out << "\nWARNINGS\n";
  const auto w = all_warnings(r);
  if (w.empty()) out << "none\n";
  for (const std::string& line : w) out << line << "\n";
  return out.str();
}

// Writes to the caller's stream after the files are written, and does not name them; fit_command
// adds those lines.
void print_fit_summary(const FitResults& r, std::ostream& out) {
  const PatternFit& f = r.run.fit;
  out << "fitted " << r.reflections.size() << " lines from " << num(r.run.lo) << " to "
      << num(r.run.hi) << " degrees: R_wp " << num(f.rwp, "%.4f") << ", reduced chi-square "
      << num(f.reduced_chi2) << "\n";
  print_double_voigt(r, out);
  const auto& l = r.analysis.lognormal;
  out << "lognormal spheres: mean diameter "
      << (l.result
              ? summary_figure(r, l.result->number_mean, "lognormal.mean_diameter", " angstrom")
              : "refused: " + l.refused)
      << "\n";
  // Only the variations that failed are named here, as the successful ones are already counted in
  // the ranges above.
  for (const VariationOutcome& v : r.variations)
    if (!v.converged) out << "variation " << v.name << " gave no fit: " << v.reason << "\n";
  for (const std::string& w : all_warnings(r)) out << "warning: " << w << "\n";
}

}  // namespace granul
