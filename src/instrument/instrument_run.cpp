// Fitting a standard into an instrument model: the radiation and reflections settled, every
// reflection used or left out with its reason, the joint fit, its check, and leave-one-out.
#include "instrument/instrument_run.h"

#include <algorithm>
#include <filesystem>

#include "formats/text.h"
#include "import/ka2.h"
#include "import/line_measures.h"
#include "import/radiation.h"
#include "instrument/modelled_line.h"
#include "platform/interrupt.h"

namespace granul {

namespace {

// Applies to every joint fit, including those with one reflection left out, so leave-one-out needs
// at least four used reflections to give any result.
constexpr std::size_t MIN_REFLECTIONS = 3;  // the law has three parameters per width

// No K-alpha2 line (ratio 0) leaves Ka2 at 0: nothing then places a line there.
Wavelengths settle_radiation(const MeasuredPattern& p, const InstrumentOptions& o) {
  Wavelengths w;
  try {
    w = settle_wavelengths({&p}, o.wavelength, o.ka2_ratio);
    if (o.strip_ka2) {
      // Asking to strip where there is nothing to strip is only noted, not refused; the run goes
      // on with K-alpha1 alone.
      const std::string none = nothing_to_strip(w);
      if (!none.empty()) w.notes.push_back(none);
    }
  } catch (const std::invalid_argument& e) {
    throw InstrumentRefusal(e.what());
  }
  // A ratio without a second wavelength would leave the K-alpha2 line without a position. This
  // happens when --ka2-ratio 0.5 is given for a file, or a --wavelength, that names only K-alpha1;
  // the message says which of the two it was.
  if (w.ratio > 0 && !(w.ka2 > 0)) {
    throw InstrumentRefusal("--ka2-ratio " + number_text(w.ratio) +
                            " needs a K-alpha2 wavelength, and " +
                            (o.wavelength.empty() ? p.source + " gives K-alpha1 alone"
                                                  : std::string("--wavelength gives only one")) +
                            ": give --wavelength KA1 KA2");
  }
  if (w.ratio == 0) w.ka2 = 0;
  return w;
}

StandardSelection settle_selection(const MeasuredPattern& p, const InstrumentOptions& o) {
  if (!(o.window > 0)) throw InstrumentRefusal("--window must be positive");
  StandardSelection s;
  s.window = o.window;
  try {
    s.cell = make_cell(o.cell);
    // The group is built with the cell, so the cell must be settled first.
    if (!o.space_group.empty()) s.group.emplace(o.space_group, s.cell);
    if (starts_with_ci(o.hkl, "all:")) {
      // For "all:120" the text after the four characters of the prefix is "120", so the limit
      // becomes 120 degrees. Text that is not a number, zero, negative values and anything above
      // 180 are refused.
      const auto max = to_number(trim(std::string_view(o.hkl).substr(4)));
      if (!max || *max <= 0 || *max > 180)
        throw InstrumentRefusal("--hkl " + o.hkl + ": expected all:MAX2THETA, 0 to 180 degrees");
      s.max_two_theta = *max;
    } else if (!o.hkl.empty()) {
      s.hkl = parse_hkl_list(o.hkl);
    }
  } catch (const std::invalid_argument& e) {
    throw InstrumentRefusal(e.what());
  }
  // Zero stands for no limit given, since an explicit one must be above 0. The limit is then the
  // last angle of the scan, also when the reflections were listed one by one.
  if (s.max_two_theta == 0) s.max_two_theta = p.two_theta.back();
  return s;
}

// Compares the window's data with the law's line on the same points. The line is placed at the
// measured centroid, and both go through measure_line, so step size and the cut at the window's
// ends enter both figures alike.
void measure_pair(const WidthLaw& law, const Radiation& r, const StandardWindow& w,
                  LineMeasures& measured, LineMeasures& model) {
  measured = measure_line(w.two_theta, w.y);
  model = measure_line(w.two_theta, modelled_line(law, r, w.two_theta, measured.centroid).values);
}

// `f` and `w` must belong to the same reflection. Two sets of widths are kept: `law` as the joint
// fit's law gives them here, and `own` from the fit of this reflection alone; the gap between them
// shows how well the law describes it.
ModelReflection used_reflection(const ReflectionFit& f, const StandardWindow& w,
                                const WidthLaw& law, const Radiation& r) {
  ModelReflection m;
  m.hkl = f.hkl;
  m.bragg = f.bragg1;
  m.position = f.line.position;
  m.sigma_position = f.sigma_position;
  m.area = f.line.area;
  m.sigma_area = f.sigma_area;
  m.b0 = f.line.b0;
  m.b1 = f.line.b1;
  m.centre = f.line.centre;
  m.lo = f.lo;
  m.hi = f.hi;
  m.points = f.points;
  m.law = f.line.widths;
  m.own = f.own;
  LineMeasures measured, model;
  measure_pair(law, r, w, measured, model);
  m.measured_fwhm = measured.fwhm;
  m.measured_ib = measured.integral_breadth;
  m.model_fwhm = model.fwhm;
  m.model_ib = model.integral_breadth;
  m.rwp = f.rwp;
  m.reduced_chi2 = f.reduced_chi2;
  return m;
}

// Each entry starts with its own line break, so the list can be appended directly to a message and
// adds nothing when no window was left out.
std::string left_out_list(const std::vector<StandardWindow>& windows) {
  std::string s;
  for (const StandardWindow& w : windows) {
    if (!w.left_out.empty()) s += "\n  " + hkl_text(w.hkl) + ": " + w.left_out;
  }
  return s;
}

}  // namespace

// Changes `p` when K-alpha2 is stripped, so it must be called once per pattern and before
// fit_standard; a second call would strip data already stripped.
StandardSetup set_up_standard(MeasuredPattern& p, const InstrumentOptions& o) {
  StandardSetup s;
  const Wavelengths w = settle_radiation(p, o);
  s.radiation = {w.ka1, w.ka2, w.ratio};
  s.radiation_from = w.from;
  s.notes = w.notes;
  s.selection = settle_selection(p, o);
  if (o.strip_ka2 && w.ratio > 0) {
    strip_ka2(p, s.radiation.ka1, s.radiation.ka2, s.radiation.ratio);
    s.ka2_stripped = true;
    // The ratio is saved before it is cleared. With 0.5, `stripping_ratio` becomes 0.5 and the
    // radiation's ratio 0, so the fit places no second line, while the K-alpha2 wavelength stays
    // on record.
    s.stripping_ratio = s.radiation.ratio;
    s.radiation.ratio = 0;
  }
  return s;
}

// Fits each usable reflection alone first, which weeds out those that fail and supplies starting
// values, then all the rest jointly under one width law. Reflections that drop out stay in the
// model with their reason.
InstrumentModel fit_standard(const MeasuredPattern& p, const StandardSetup& setup,
                             UsedWindows* used_out, const FitProgress& own_fits) {
  const Radiation& r = setup.radiation;
  std::vector<StandardWindow> windows = standard_windows(p, r, setup.selection);
  UsedWindows used;
  // Counted before the loop, because a failed fit sets `left_out` and would lower the total while
  // progress is being reported.
  const int candidates = static_cast<int>(std::count_if(
      windows.begin(), windows.end(), [](const StandardWindow& w) { return w.left_out.empty(); }));
  int tried = 0;
  for (StandardWindow& w : windows) {
    check_interrupt();
    if (!w.left_out.empty()) continue;
    OwnFit own = fit_own(w, r);
    // Counts attempts, before the outcome is looked at, so that failed fits also bring the
    // progress up to its total.
    if (own_fits) own_fits(++tried, candidates);
    if (!own.failed.empty()) {
      // Setting the reason is also what excludes the window: the loop that builds the model below
      // tells used from left out by this text alone.
      w.left_out = own.failed;
      continue;
    }
    // `windows` and `own` are parallel: entry k of both describes the same reflection, and they
    // must grow together.
    used.windows.push_back(w);
    used.own.push_back(own);
  }
  if (used.windows.size() < MIN_REFLECTIONS) {
    throw FitRefusal("only " + std::to_string(used.windows.size()) +
                     " reflections of the standard are usable; the model needs at least " +
                     std::to_string(MIN_REFLECTIONS) + left_out_list(windows));
  }
  const InstrumentFit fit = fit_instrument(used.windows, used.own, r, law_from_own(used.own));
  // Covers the whole measured scan, wider than the reflections fitted, since the polynomial and
  // tangent terms can go astray outside the angles that determined them.
  check_law(fit.law, p.two_theta.front(), p.two_theta.back());

  InstrumentModel m;
  m.file = std::filesystem::path(p.source).filename().string();
  m.format = p.format;
  m.title = p.title;
  m.date = p.date;
  m.cell = setup.selection.cell;
  m.scan_lo = p.two_theta.front();
  m.scan_hi = p.two_theta.back();
  m.radiation = r;
  m.ka2_stripped = setup.ka2_stripped;
  m.stripping_ratio = setup.stripping_ratio;
  m.radiation_from = setup.radiation_from;
  m.law = fit.law;
  m.sigma = fit.sigma;
  m.range_lo = fit.reflections.front().line.position;
  m.range_hi = fit.reflections.back().line.position;
  m.iterations = fit.iterations;
  m.points = fit.points;
  m.parameters = fit.parameters;
  m.chi2 = fit.chi2;
  m.reduced_chi2 = fit.reduced_chi2;
  // `k` counts used windows only, as `fit.reflections` and `used.windows` have no entries for the
  // others. With windows A, B, C and B left out, C is the third window but has k = 1.
  std::size_t k = 0;
  for (const StandardWindow& w : windows) {
    if (w.left_out.empty()) {
      m.reflections.push_back(used_reflection(fit.reflections[k], used.windows[k], fit.law, r));
      ++k;
    } else {
      ModelReflection out;
      out.hkl = w.hkl;
      out.bragg = w.bragg1;
      out.reason = w.left_out;
      m.reflections.push_back(out);
    }
  }
  // Moved only here because the loop above still reads `used.windows`. A caller that does not need
  // the windows passes null.
  if (used_out) *used_out = std::move(used);
  return m;
}

// Tests the law by prediction: each wanted reflection is removed, the law refitted from the
// others, and its line compared with the window that had no part in the fit. An empty `only`
// selects every used reflection; results come in the order of `used`.
std::vector<LeaveOneOut> leave_one_out(const UsedWindows& used, const Radiation& r,
                                       const std::vector<Hkl>& only, const FitProgress& progress) {
  const auto wanted = [&](const Hkl& h) {
    return only.empty() || std::find(only.begin(), only.end(), h) != only.end();
  };
  const int total =
      static_cast<int>(std::count_if(used.windows.begin(), used.windows.end(),
                                     [&](const StandardWindow& w) { return wanted(w.hkl); }));
  std::vector<LeaveOneOut> rows;
  for (std::size_t k = 0; k < used.windows.size(); ++k) {
    check_interrupt();
    if (!wanted(used.windows[k].hkl)) continue;
    // The starting law must come from the remaining own fits too, so both lists are rebuilt
    // without entry k and stay parallel.
    UsedWindows rest;
    for (std::size_t j = 0; j < used.windows.size(); ++j) {
      if (j == k) continue;
      rest.windows.push_back(used.windows[j]);
      rest.own.push_back(used.own[j]);
    }
    LeaveOneOut row;
    row.hkl = used.windows[k].hkl;
    // A refusal is recorded in this row and the next reflection is still tried. With just three
    // used reflections, each fit would have two left and every row reads "too few reflections
    // without it".
    try {
      if (rest.windows.size() < MIN_REFLECTIONS) throw FitRefusal("too few reflections without it");
      const InstrumentFit fit = fit_instrument(rest.windows, rest.own, r, law_from_own(rest.own));
      LineMeasures measured, model;
      measure_pair(fit.law, r, used.windows[k], measured, model);
      row.position = measured.centroid;
      row.measured_fwhm = measured.fwhm;
      row.model_fwhm = model.fwhm;
      row.measured_ib = measured.integral_breadth;
      row.model_ib = model.integral_breadth;
    } catch (const FitRefusal& e) {
      row.failed = e.what();
    }
    rows.push_back(row);
    // Rows with a failure count as well, so the last call reports `total`, which was counted with
    // the same test as the loop.
    if (progress) progress(static_cast<int>(rows.size()), total);
  }
  return rows;
}

}  // namespace granul
