// The import itself: read both patterns, settle the wavelengths, strip K-alpha2, plan and cut
// the windows, turn them into counts, and write the pattern files and the instruction file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "formats/readers.h"
#include "formats/text.h"
#include "import/counts.h"
#include "import/import_command.h"
#include "import/ka2.h"
#include "import/line_width.h"
#include "import/radiation.h"
#include "import/space_group.h"
#include "import/windows.h"
#include "import/writers.h"
#include "platform/errors.h"
#include "platform/fixed_format.h"
#include "platform/interrupt.h"
#include "platform/output_guard.h"
#include "platform/tool_status.h"
#include "platform/whole_file.h"

namespace granul {

namespace {

namespace fs = std::filesystem;

constexpr int MAX_POINTS = 2000;  // points a scan of a pattern file may hold
constexpr int MIN_POINTS = 16;    // fewer make no profile to analyse
// pattern_name cuts to this length and check_pattern_name refuses longer names, so a derived name
// fits. The refusal spells out the 11 in its text and has to change with it.
constexpr std::size_t MAX_NAME = 11;

using Refusal = ImportRefusal;

// One set of wavelengths is settled for both patterns, since the same values serve the Bragg
// angles, the stripping and the blocks of both files.
Wavelengths settle_radiation(const MeasuredPattern& ref, const MeasuredPattern& bro,
                             const ImportOptions& o, std::ostream& out) {
  Wavelengths w;
  try {
    w = settle_wavelengths({&ref, &bro}, o.wavelength, o.ka2_ratio);
  } catch (const std::invalid_argument& e) {
    throw Refusal(e.what());
  }
  for (const std::string& n : w.notes) out << n << "\n";
  // Only wavelengths taken from the files are compared, and only where both are known. The
  // tolerance is in angstrom: 1.54056 against 1.54060 differs by 0.00004 and warns.
  if (o.wavelength.empty() && ref.ka1 > 0 && bro.ka1 > 0 && std::fabs(ref.ka1 - bro.ka1) > 1e-5) {
    out << "warning: the two files give different wavelengths, " << number_text(ref.ka1) << " and "
        << number_text(bro.ka1) << "; the reference's is written\n";
  }
  return w;
}

// Both count blocks belong to the same window, so keeping or dropping a Kept keeps the two pattern
// files in step.
struct Kept {
  Window window;
  CountBlock ref, bro;
};

double peak_count(const std::vector<double>& c) {
  return c.empty() ? 0 : *std::max_element(c.begin(), c.end());
}

// A null `k` marks a skipped window. Its planned limits are printed, as it may have no points to
// take measured ones from, and its problems stand as the reasons rather than as warnings.
void print_window(const Window& w, const Kept* k, const std::vector<std::string>& span,
                  std::ostream& out) {
  const std::string label = hkl_text(w.plan.reflection.hkl);
  if (k) {
    out << format_line("1X A8 F9.4 ' -' F9.4 I6 ' points, peak counts' F12.2 ' /' F12.2",
                       {label, w.two_theta(0), w.two_theta(w.points - 1), w.points,
                        peak_count(k->ref.counts), peak_count(k->bro.counts)})
        << "\n";
  } else {
    out << format_line("1X A8 F9.4 ' -' F9.4 ' skipped'", {label, w.plan.lo, w.plan.hi}) << "\n";
  }
  for (const std::string& s : span) out << "          " << s << "\n";
  for (const std::string& p : w.problems)
    out << "          " << (k ? "warning: " : "") << p << "\n";
  for (const std::string& n : w.notes) out << "          " << n << "\n";
  if (k) {
    for (const std::string& n : k->ref.notes) out << "          reference: " << n << "\n";
    for (const std::string& n : k->bro.notes) out << "          broadened: " << n << "\n";
  }
}

// The windows that go into the files, with their counts; every window is reported.
std::vector<Kept> keep_windows(std::vector<Window>& windows, const MeasuredPattern& ref,
                               const MeasuredPattern& bro, bool keep, std::ostream& out) {
  std::vector<Kept> kept;
  WindowSpans spans;
  for (Window& w : windows) {
    check_interrupt();
    // `keep` overrides the problems found up to here and a missing peak further on, but not the
    // point limits below. The flag is set before those limits add their own problems.
    bool usable = w.points > 0 && (w.problems.empty() || keep);
    if (w.points > MAX_POINTS)
      w.problems.push_back(std::to_string(w.points) +
                           " points, more than the 2000 a scan may hold");
    // A window without points is already unusable and gets no message about its number of points
    // here.
    if (w.points > 0 && w.points < MIN_POINTS)
      w.problems.push_back("only " + std::to_string(w.points) + " points");
    usable = usable && w.points >= MIN_POINTS && w.points <= MAX_POINTS;
    if (usable) {
      // The Kept holds a copy of the window, so problems found from here on are added to the copy
      // and not to `w`.
      Kept k{w, to_counts(ref, w.reference), to_counts(bro, w.broadened)};
      for (const auto& [which, block] :
           {std::pair{"reference", &k.ref}, std::pair{"broadened", &k.bro}}) {
        if (!holds_peak(block->counts))
          k.window.problems.push_back(std::string("holds no peak in the ") + which + " pattern");
      }
      if (k.window.problems.empty() || keep) {
        // The width runs from the first point to the last, one step less than the number of
        // points: 101 points at 0.02 degrees span 2.00 degrees.
        const double width = w.two_theta(w.points - 1) - w.two_theta(0);
        const LineWidth line = line_width(bro, w.plan.reflection.two_theta);
        // Only windows that are kept count towards the warning on narrow windows, which is made
        // after the loop.
        spans.add(width, line, w.room);
        // Printing has to come before the move below, which empties `k`.
        print_window(k.window, &k, {span_line(width, line)}, out);
        kept.push_back(std::move(k));
        continue;
      }
      // Copies the missing-peak problems back, so that the skipped line can give them as its
      // reason.
      w = k.window;
    }
    print_window(w, nullptr, {}, out);
  }
  for (const std::string& l : narrow_windows_warning(spans)) out << l << "\n";
  return kept;
}

// Position, step and reflection come from the shared window; only the counts and their time depend
// on `reference`. The two files thus get the same blocks in the same order.
std::vector<PatternBlock> blocks_of(const std::vector<Kept>& kept, bool reference,
                                    double wavelength, const std::string& caption) {
  std::vector<PatternBlock> blocks;
  for (const Kept& k : kept) {
    const Window& w = k.window;
    const CountBlock& c = reference ? k.ref : k.bro;
    blocks.push_back({w.plan.reflection.hkl, caption + " " + hkl_text(w.plan.reflection.hkl),
                      c.time, w.start, w.step, wavelength, c.counts});
  }
  return blocks;
}

// The pattern must have at least one point, since the first and last angles are read without a
// check.
std::string describe(const MeasuredPattern& p) {
  return p.source + " (" + p.format + ", " + std::to_string(p.two_theta.size()) + " points, " +
         number_text(p.two_theta.front()) + " to " + number_text(p.two_theta.back()) + " degrees)";
}

// The title record: the pattern name first, since its first six characters head the reports.
std::string title_of(const std::string& name, const MeasuredPattern& p) {
  const std::string own = p.title.empty() ? fs::path(p.source).filename().string() : p.title;
  // The title stays as it is only when the name stands in it as a whole word, in either case. With
  // the name SI, 'Si powder' is kept, while 'Silicon' gets the name put in front.
  if (starts_with_ci(own, name) && (own.size() == name.size() || own[name.size()] == ' '))
    return own;
  return pad(name, 6) + " " + own;
}

// import_read picks the outputs by position, so their order is fixed.
struct Names {
  std::string ref, bro;
  std::vector<fs::path> outputs;  // REF.IDL, BRO.IDL, REF.GIN
};

// The pattern-file names and the files they make, refused before anything is read.
Names output_names(const ImportOptions& o) {
  Names n;
  n.ref = o.names.size() == 2 ? o.names[0] : pattern_name(o.reference);
  n.bro = o.names.size() == 2 ? o.names[1] : pattern_name(o.broadened);
  check_pattern_name(n.ref);
  check_pattern_name(n.bro);
  // Compared in capitals, because names that differ only in case are one file on a file system
  // that ignores case. Inputs si.xrdml and Si.ras both give SI and end here.
  if (upper(n.ref) == upper(n.bro)) {
    throw Refusal("both pattern files would be named " + n.ref + ": give --as REF BRO");
  }
  const fs::path folder(o.folder);
  n.outputs = {folder / (n.ref + ".IDL"), folder / (n.bro + ".IDL"), folder / (n.ref + ".GIN")};
  // The instrument file counts as an input too, so the outputs are checked against it as well as
  // against the two patterns.
  const std::vector<fs::path> inputs{o.reference, o.broadened, o.instrument_file};
  if (const std::string refused = output_refusal(n.outputs, inputs, o.force); !refused.empty())
    throw Refusal(refused);
  return n;
}

void check_options(const ImportOptions& o) {
  // The negated comparison also refuses a NaN. The plain width is checked only when it will be
  // used, that is without a multiple of the FWHM.
  if (o.window_fwhm == 0 && !(o.window > 0)) throw Refusal("--window must be positive");
  if (o.window_fwhm < 0) throw Refusal("--window-fwhm must be positive");
}

void report_input(const MeasuredPattern& p, const std::string& role, const std::string& name,
                  std::ostream& out) {
  out << role << " " << name << ": " << describe(p) << "\n";
  for (const std::string& n : p.notes) out << "          " << n << "\n";
  if (const std::string n = counting_note(p); !n.empty()) out << "          " << n << "\n";
}

MeasuredPattern read_input(const std::string& path, const std::string& role,
                           const std::string& name, const ImportOptions& o, std::ostream& out) {
  // The role is more than a label: its exact text selects the scan. A caller that passes anything
  // but "broadened" for the second pattern would read the reference's scan.
  MeasuredPattern p =
      read_measured_file(path, {o.block, o.instrument_file, scan_of(o, role == "broadened")});
  report_input(p, role, name, out);
  return p;
}

// Strips K-alpha2 from both patterns; returns the sentence that says so, or why nothing is.
std::string strip_both(MeasuredPattern& ref, MeasuredPattern& bro, const Wavelengths& w) {
  try {
    if (const std::string none = nothing_to_strip(w); !none.empty()) return none;
  } catch (const std::invalid_argument& e) {
    throw Refusal(e.what());
  }
  // Both patterns are changed in place with the same wavelengths and ratio, so their lines stay
  // comparable.
  strip_ka2(ref, w.ka1, w.ka2, w.ratio);
  strip_ka2(bro, w.ka1, w.ka2, w.ratio);
  return "Ka2 stripped from both patterns by the Rachinger method: Ka1 " + number_text(w.ka1) +
         ", Ka2 " + number_text(w.ka2) + " angstrom, ratio " + number_text(w.ratio);
}

InstructionPlan instruction_plan(const Names& n, const MeasuredPattern& ref,
                                 const MeasuredPattern& bro, const std::vector<Kept>& kept,
                                 const std::string& stripped) {
  InstructionPlan plan;
  plan.reference = n.ref;
  plan.broadened = n.bro;
  for (const auto& [role, p] : {std::pair{"reference", &ref}, std::pair{"broadened", &bro}}) {
    plan.origin.push_back(std::string(role) + " from " + fs::path(p->source).filename().string() +
                          " (" + p->format + ")");
  }
  if (!stripped.empty()) plan.origin.push_back(stripped);
  // Starts at the largest size a kept window can have, so the first window replaces it or equals
  // it. `kept` is not empty here, as import_read has refused that case.
  int fewest = MAX_POINTS;
  for (const Kept& k : kept) {
    plan.reflections.push_back(k.window.plan.reflection.hkl);
    fewest = std::min(fewest, k.window.points);
  }
  // About a tenth of the shortest window at each end lies well away from its line.
  plan.background_points = std::clamp(static_cast<int>(std::lround(0.1 * fewest)), 2, 50);
  // Half the points of the shortest window, at most 60: 16 points give 8 coefficients and 100 give
  // 50, while 120 or more give 60. The background points for 16 and 100 are 2 and 10.
  plan.coefficients = std::min(60, fewest / 2);
  return plan;
}

// What follows the reading, once the patterns are reported and the outputs named (and refused
// where they may not be written).
int import_read(const ImportOptions& o, const Names& n, MeasuredPattern ref, MeasuredPattern bro,
                std::ostream& out) {
  // The wavelengths come first because both the Bragg angles and the stripping need them.
  const Wavelengths w = settle_radiation(ref, bro, o, out);
  const auto reflections = requested_reflections(o, w.ka1, out);
  // Stripping has to precede the planning and cutting below: plan_windows measures the FWHM on
  // `bro`, and the counts are taken from the cut intensities. The patterns were passed by value,
  // so the change stays in this import.
  const std::string said = o.strip_ka2 ? strip_both(ref, bro, w) : "";
  if (!said.empty()) out << said << "\n";
  // The instruction file records a stripping that was done, not one there was no line for.
  const std::string stripped = w.ratio > 0 ? said : "";
  auto windows = cut_windows(plan_windows(reflections, bro, o, out), ref, bro, {o.keep});
  const std::vector<Kept> kept = keep_windows(windows, ref, bro, o.keep, out);
  // This also catches an empty list of reflections, which requested_reflections and plan_windows
  // pass on without a refusal.
  if (kept.empty()) throw Refusal("no window is left to write; nothing written");
  check_interrupt();  // the files are written only by an import that was not interrupted

  // All three or none: a pattern file without its partner or its instructions is no import.
  write_whole_files(std::vector<OutputFile>{
      {n.outputs[0], lines_text(pattern_file_lines(title_of(n.ref, ref), ref.date,
                                                   blocks_of(kept, true, w.ka1, n.ref)))},
      {n.outputs[1], lines_text(pattern_file_lines(title_of(n.bro, bro), bro.date,
                                                   blocks_of(kept, false, w.ka1, n.bro)))},
      {n.outputs[2],
       lines_text(instruction_file_lines(instruction_plan(n, ref, bro, kept, stripped)))}});
  // Reached only when the write has not thrown, so the message does not announce files that
  // failed.
  out << "wrote " << n.outputs[0].string() << ", " << n.outputs[1].string() << " and "
      << n.outputs[2].string() << " (" << kept.size() << " windows)\n";
  out << "run it: granul run --reference " << n.ref << " --broadened " << n.bro
      << " --instructions " << n.ref << "\n";
  return 0;
}

// The reference is reported before the broadened file is opened, so its report is already on `out`
// if the second file cannot be read.
int import(const ImportOptions& o, std::ostream& out) {
  check_options(o);
  const Names n = output_names(o);
  MeasuredPattern ref = read_input(o.reference, "reference", n.ref, o, out);
  check_interrupt();
  MeasuredPattern bro = read_input(o.broadened, "broadened", n.bro, o, out);
  check_interrupt();
  return import_read(o, n, std::move(ref), std::move(bro), out);
}

// Differs from import only in where the patterns come from. The block and scan options have no
// effect, as they act on reading alone.
int import_held(const ImportOptions& o, MeasuredPattern ref, MeasuredPattern bro,
                std::ostream& out) {
  check_options(o);
  const Names n = output_names(o);
  report_input(ref, "reference", n.ref, out);
  report_input(bro, "broadened", n.bro, out);
  return import_read(o, n, std::move(ref), std::move(bro), out);
}

}  // namespace

// 0 stands for no scan chosen. One number serves both files; with 3 and 5 the reference reads scan
// 3 and the broadened file scan 5.
int scan_of(const ImportOptions& o, bool broadened) {
  if (o.scan.empty()) return 0;
  return o.scan.size() == 2 && broadened ? o.scan[1] : o.scan[0];
}

void check_pattern_name(const std::string& name) {
  if (name.empty() || name.size() > MAX_NAME) {
    throw Refusal("the name '" + name +
                  "' must have 1 to 11 characters (the console takes no more)");
  }
  for (char c : name) {
    // The cast is needed because std::isalnum is undefined for a negative char, which a byte above
    // 127 can be.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) {
      throw Refusal("the name '" + name + "' may hold only letters, digits, '_' and '-'");
    }
  }
}

std::vector<Reflection> requested_reflections(const ImportOptions& o, double ka1,
                                              std::ostream& out) {
  // Positions given outright need neither cell nor wavelength, so `ka1` and the space group play
  // no part on this path.
  if (!o.peaks.empty()) return parse_peaks(o.peaks);
  if (o.cell.empty() || o.hkl.empty()) throw Refusal("give --cell with --hkl, or --peaks");
  const Cell cell = make_cell(o.cell);
  std::optional<SpaceGroup> group;
  if (!o.space_group.empty()) group.emplace(o.space_group, cell);
  const bool all = starts_with_ci(o.hkl, "all:");
  // Absences only matter where the cell makes the list, unless a group is named.
  if (group || all) out << absences_note(group ? &*group : nullptr) << "\n";
  if (all) {
    // The prefix test guarantees the four characters cut off here. Text that is not a number gives
    // no value and is refused along with limits out of range.
    const auto max = to_number(trim(std::string_view(o.hkl).substr(4)));
    if (!max || *max <= 0 || *max > 180)
      throw Refusal("--hkl " + o.hkl + ": expected all:MAX2THETA, 0 to 180 degrees");
    return reflections_up_to(cell, ka1, *max, group ? &*group : nullptr);
  }
  std::vector<Reflection> r;
  for (const Hkl& x : parse_hkl_list(o.hkl)) {
    // A negative angle means that no Bragg angle exists: at 1.54 angstrom that is any d below
    // 0.77. Absence is tested first, so a reflection that is both absent and out of reach is
    // reported as absent.
    const double tt = bragg_two_theta(cell, x, ka1);
    if (group && group->is_absent(x)) {
      out << "skipped " << hkl_text(x) << ": " << group->absence_reason() << "\n";
    } else if (tt < 0) {
      out << "skipped " << hkl_text(x) << ": its d is below half the wavelength\n";
    } else {
      r.push_back({x, tt});
    }
  }
  return r;
}

std::vector<WindowPlan> plan_windows(const std::vector<Reflection>& refl,
                                     const MeasuredPattern& bro, const ImportOptions& o,
                                     std::ostream& out) {
  std::vector<WindowPlan> plans;
  for (const Reflection& r : refl) {
    double width = o.window;
    if (o.window_fwhm > 0) {
      const LineWidth b = line_width(bro, r.two_theta);
      if (!b.refusal.empty()) {
        out << "skipped " << hkl_text(r.hkl) << ": no FWHM measured in the broadened pattern near "
            << number_text(r.two_theta) << " degrees: " << b.refusal << "\n";
        continue;
      }
      // Each reflection gets its own width: 5 times an FWHM of 0.3 makes 1.5 degrees, so a line at
      // 40 gets 39.25 to 40.75. The window is centred on the reflection's stated position, not on
      // the measured top.
      width = o.window_fwhm * b.fwhm;
    }
    plans.push_back({r, r.two_theta - 0.5 * width, r.two_theta + 0.5 * width});
  }
  return plans;
}

// Only the last extension is dropped, and a dot left in the stem becomes '_': si.run1.xrdml gives
// SI_RUN1. Long names that share their first 11 characters become equal, which output_names
// refuses.
std::string pattern_name(const std::string& path) {
  std::string name = upper(fs::path(path).stem().string());
  for (char& c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) c = '_';
  }
  return name.substr(0, MAX_NAME);
}

// The two failure types are listed separately because a Refusal is a runtime_error and would not
// be caught as an invalid_argument.
int run_import(const ImportOptions& options, std::ostream& out, std::ostream& err) {
  return run_tool_command(
      err, "import", [&] { return import(options, out); }, OwnFailure<Refusal>{},
      OwnFailure<std::invalid_argument>{});
}

// The lambda moves this function's own copies of the patterns, so it can be run only once.
int import_patterns(const ImportOptions& options, MeasuredPattern reference,
                    MeasuredPattern broadened, std::ostream& out, std::ostream& err) {
  return run_tool_command(
      err, "import",
      [&] { return import_held(options, std::move(reference), std::move(broadened), out); },
      OwnFailure<Refusal>{}, OwnFailure<std::invalid_argument>{});
}

}  // namespace granul
