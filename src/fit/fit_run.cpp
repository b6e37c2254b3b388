// The instrument, the specimen, its reflections and the joint fit of its lines.
#include "fit/fit_run.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "formats/readers.h"
#include "formats/text.h"
#include "import/import_command.h"
#include "import/radiation.h"
#include "instrument/instrument_run.h"
#include "platform/interrupt.h"

namespace granul {

namespace {

using Refusal = FitCommandRefusal;

// Returns the instrument model and writes where it came from into `from`. A model file is read as
// it stands; a standard is read, set up and fitted here first, so this path can also fail the way
// a fit fails.
InstrumentModel instrument_model(const FitOptions& o, std::string& from) {
  // The two emptiness tests are equal both when neither source is given and when both are, so one
  // comparison leaves exactly one source.
  if (o.standard.empty() == o.instrument.empty())
    throw Refusal("give the instrument as --standard FILE or as --instrument MODEL.json");
  if (!o.instrument.empty()) {
    if (!o.standard_cell.empty() || !o.standard_space_group.empty())
      throw Refusal("--standard-cell and --standard-space-group go with --standard only");
    from = "model " + o.instrument;
    return read_model_file(o.instrument);
  }
  if (o.standard_cell.empty()) throw Refusal("give the standard's cell with --standard-cell A");
  // The standard is fitted as granul instrument fits it: every reflection of its scan.
  InstrumentOptions io;
  io.standard = o.standard;
  io.cell = o.standard_cell;
  io.space_group = o.standard_space_group;
  // The same wavelength and ratio options are read again for the specimen in specimen_radiation,
  // so one value on the command line serves both scans.
  io.wavelength = o.wavelength;
  io.ka2_ratio = o.ka2_ratio;
  // Read without the block, scan and instrument-file choices, which apply to the specimen's file
  // alone.
  MeasuredPattern p = read_measured_file(o.standard);
  const StandardSetup setup = set_up_standard(p, io);
  from = "standard " + o.standard + ", fitted";
  return fit_standard(p, setup);
}

// --wavelength, else the specimen's file; where neither gives one, the instrument's radiation,
// the specimen being measured on the same instrument. A model fitted with K-alpha2 stripped
// from its standard keeps the doublet's ratio it stripped with: the specimen still has both.
Radiation specimen_radiation(const MeasuredPattern& p, const FitOptions& o,
                             const InstrumentModel& m, std::string& from) {
  Radiation r;
  if (!o.wavelength.empty() || p.ka1 > 0) {
    Wavelengths w;
    try {
      w = settle_wavelengths({&p}, o.wavelength, o.ka2_ratio);
    } catch (const std::invalid_argument& e) {
      throw Refusal(e.what());
    }
    // Written as a negated comparison so that a NaN wavelength is refused along with zero and
    // negative ones.
    if (w.ratio > 0 && !(w.ka2 > 0))
      throw Refusal("--ka2-ratio needs a K-alpha2 wavelength: give --wavelength KA1 KA2");
    from = w.from;
    // With a zero ratio the second wavelength is dropped too, leaving a single line.
    return {w.ka1, w.ratio > 0 ? w.ka2 : 0, w.ratio};
  }
  r = m.radiation;
  // Later assignments win: the model's ratio, then the stripping ratio, then the user's. With a
  // stripping ratio of 0.5 and --ka2-ratio 0.4 the result is 0.4; without the option it is 0.5.
  if (m.ka2_stripped) r.ratio = m.stripping_ratio;
  if (o.ka2_ratio) r.ratio = *o.ka2_ratio;
  if (r.ratio > 0 && !(r.ka2 > 0))
    throw Refusal("--ka2-ratio needs a K-alpha2 wavelength: give --wavelength KA1 KA2");
  if (!(r.ratio >= 0 && r.ratio < 1)) throw Refusal("--ka2-ratio must lie in [0, 1)");
  from = p.source + " gives no wavelength: the instrument's";
  return r;
}

// Intersects the requested range with the scan, whose angles must be ascending and not empty. For
// a scan of 20 to 120, a request of 10 to 60 gives 20 to 60, while 130 to 140 gives lo 130 and hi
// 120 and is refused.
void settle_range(SpecimenFit& s, const FitOptions& o) {
  const auto& tt = s.specimen.two_theta;
  s.lo = tt.front();
  s.hi = tt.back();
  if (o.range.empty()) return;
  if (o.range.size() != 2 || !(o.range[1] > o.range[0]))
    throw Refusal("--range MIN MAX: MAX must lie above MIN");
  s.lo = std::max(s.lo, o.range[0]);
  s.hi = std::min(s.hi, o.range[1]);
  if (!(s.hi > s.lo))
    throw Refusal("--range " + number_text(o.range[0]) + " " + number_text(o.range[1]) +
                  " lies outside the scan of " + s.specimen.source);
}

std::vector<Reflection> requested(const FitOptions& o, const SpecimenFit& s, std::ostream& out) {
  if (o.peaks.empty() == o.cell.empty())
    throw Refusal("give the specimen's reflections as --cell A [...] or as --peaks LIST");
  ImportOptions io;
  io.cell = o.cell;
  io.space_group = o.space_group;
  io.peaks = o.peaks;
  // The default list runs one degree past the fitted range but not beyond 180: an upper end of
  // 120.5 asks up to 121.5. settle_reflections then drops what lies outside, so the range must be
  // settled before this call.
  io.hkl = o.hkl.empty() ? "all:" + number_text(std::min(s.hi + 1, 180.0)) : o.hkl;
  try {
    return requested_reflections(io, s.radiation.ka1, out);
  } catch (const std::invalid_argument& e) {
    throw Refusal(e.what());
  } catch (const ImportRefusal& e) {
    throw Refusal(e.what());
  }
}

// Whether the line's K-alpha1 maximum is measured: a point within the instrument's FWHM on
// each side of it. A line in a gap of the scan has nothing to fix its breadths.
bool measured_at(const MeasuredPattern& p, const InstrumentProfile& inst, double position) {
  // A trial line is built at this position only to ask for the instrument's FWHM there.
  const double half = SpecimenLineProfile(inst, {position, 1, 0, 0}).instrument_fwhm();
  const auto& tt = p.two_theta;
  // Finds the first point at or above the position; a line at or before the first point, or past
  // the last, counts as unmeasured. With half = 0.05 and a line at 30.01, neighbours 30.00 and
  // 30.02 pass, but 30.00 and 30.20 fail because 0.19 exceeds 0.05.
  const auto below = std::lower_bound(tt.begin(), tt.end(), position);
  return below != tt.end() && below != tt.begin() && *below - position <= half &&
         position - *(below - 1) <= half;
}

void settle_reflections(SpecimenFit& s, const FitOptions& o) {
  std::ostringstream said;
  const std::vector<Reflection> asked = requested(o, s, said);
  // What the reflection search prints is split into lines and kept as notes with the result.
  std::istringstream lines(said.str());
  for (std::string line; std::getline(lines, line);) s.notes.push_back(line);
  const InstrumentProfile inst{s.instrument.law, s.radiation};
  for (const Reflection& r : asked) {
    const std::string label = hkl_text(r.hkl);
    // Lines outside the range go without a note, unlike those lost in a gap of the scan.
    if (r.two_theta < s.lo || r.two_theta > s.hi) continue;
    if (!measured_at(s.specimen, inst, r.two_theta)) {
      s.notes.push_back("skipped " + label + " at " + number_text(r.two_theta) +
                        " degrees: not measured there (a gap in the scan)");
      continue;
    }
    s.reflections.push_back({r.hkl, label, r.two_theta});
  }
  if (s.reflections.empty())
    throw Refusal("no reflection of the specimen lies in the measured range " + number_text(s.lo) +
                  " to " + number_text(s.hi) + " degrees");
}

// Allows one degree beyond the standard's lines: with a range of 28 to 140, a line at 27.5 passes
// and one at 26.9 is warned about. The fit goes ahead either way.
void warn_outside_instrument(SpecimenFit& s) {
  const InstrumentModel& m = s.instrument;
  for (const FitReflection& r : s.reflections) {
    if (r.bragg < m.range_lo - 1 || r.bragg > m.range_hi + 1)
      s.warnings.push_back(r.label + " at " + number_text(r.bragg) +
                           " degrees lies outside the standard's reflections (" +
                           number_text(m.range_lo) + " to " + number_text(m.range_hi) +
                           "): its instrument line is extrapolated");
  }
}

void check_fit(const SpecimenFit& s) {
  if (s.fit.converged) return;
  check_interrupt();  // a fit cut short by a signal is not a fit that failed
  throw Refusal("the fit of " + std::to_string(s.reflections.size()) + " lines did not converge (" +
                s.fit.reason +
                "): narrow it with --range, change --background-order, or fit fewer lines "
                "with --hkl");
}

}  // namespace

// The order of steps matters: the radiation needs the instrument and the specimen, the reflections
// need the radiation and the range, and the setup needs the reflections.
SpecimenFit fit_specimen(const FitOptions& o) {
  if (o.background_order < 0 || o.background_order > 20)
    throw Refusal("--background-order must lie between 0 and 20");
  SpecimenFit s;
  s.instrument = instrument_model(o, s.instrument_from);
  s.specimen = read_measured_file(o.specimen, ReadOptions{o.block, o.instrument_file, o.scan});
  s.radiation = specimen_radiation(s.specimen, o, s.instrument, s.radiation_from);
  settle_range(s, o);
  settle_reflections(s, o);
  warn_outside_instrument(s);
  s.setup.lo = s.lo;
  s.setup.hi = s.hi;
  // Positions keep the order of s.reflections; the variations later pair fitted line k with
  // reflection k by index.
  for (const FitReflection& r : s.reflections) s.setup.positions.push_back(r.bragg);
  // Order N has terms T_0 to T_N, so order 3 gives 4 terms.
  s.setup.background_terms = static_cast<std::size_t>(o.background_order) + 1;
  try {
    s.fit = fit_pattern(s.specimen, {s.instrument.law, s.radiation}, s.setup);
  } catch (const std::invalid_argument& e) {
    throw Refusal(e.what());
  }
  check_fit(s);
  return s;
}

}  // namespace granul
