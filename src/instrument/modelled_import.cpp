// The modelled reference: blocks made from the instrument model, the files written, and the
// options that lead here from granul import, and the registration of granul import itself.
#include "instrument/modelled_import.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "cli/commands.h"
#include "formats/readers.h"
#include "formats/text.h"
#include "import/counts.h"
#include "import/ka2.h"
#include "import/line_measures.h"
#include "import/line_width.h"
#include "import/windows.h"
#include "instrument/modelled_line.h"
#include "instrument/pattern_blocks.h"
#include "instrument/standard_fit.h"
#include "platform/errors.h"
#include "platform/fixed_format.h"
#include "platform/interrupt.h"
#include "platform/output_guard.h"
#include "platform/tool_status.h"
#include "platform/whole_file.h"

namespace granul {

namespace {

namespace fs = std::filesystem;

// Makes a reference pattern from an instrument model so that it matches a broadened pattern window
// by window. run_import_command takes this way when an instrument model is named, and the ordinary
// import otherwise. modelled_import settles the names and output paths first, then takes its
// blocks from a pattern file or cuts them from a measured scan. Each block's line is measured for
// its centroid, and the model's line is computed on the same angles. Refusals are thrown, and the
// output files are gathered and written in one call at the end, so a refusal on the way leaves
// nothing written.
constexpr double SAME_WAVELENGTH = 1e-5;           // angstrom
// Both limits are allowed values: windows of 16 and 2000 points pass, 15 and 2001 do not.
// instruction_file also starts its search for the shortest block from MAX_POINTS.
constexpr int MIN_POINTS = 16, MAX_POINTS = 2000;  // as the import keeps its windows

using Refusal = ImportRefusal;

// Rounds to a thousandth of a degree for messages only: 28.44251 becomes 28.443.
std::string degrees(double v) { return number_text(std::round(v * 1000) / 1000) + " degrees"; }

// Refuses the angle when the law gives no line there, or (unless allowed) when it lies far
// outside the standard's reflections; true when it is extrapolated.
bool check_angle(const InstrumentModel& m, const std::string& label, double tt, bool allow) {
  // The law is checked over a range of one angle, and its refusal is thrown again as an import
  // refusal that names the reflection.
  try {
    check_law(m.law, tt, tt);
  } catch (const FitRefusal& e) {
    throw Refusal(label + " at " + degrees(tt) + ": the model makes no line there: " + e.what());
  }
  // Positive outside the standard's range and negative inside it. For a range of 30 to 120, an
  // angle of 25 gives 5 and an angle of 60 gives -30.
  const double beyond = std::max(m.range_lo - tt, tt - m.range_hi);
  // An angle slightly outside the range, up to the limit, does not count as extrapolated and
  // brings no warning.
  if (beyond <= EXTRAPOLATION_LIMIT) return false;
  if (!allow) {
    throw Refusal(label + " at " + degrees(tt) + " lies " + degrees(beyond) +
                  " outside the standard's reflections (" + degrees(m.range_lo) + " to " +
                  degrees(m.range_hi) + "); give --allow-extrapolation to make it anyway");
  }
  return true;
}

PatternBlock modelled_block(const InstrumentModel& m, const PatternBlock& b, const Radiation& r,
                            bool allow, std::vector<std::string>& extrapolated) {
  const std::string label = hkl_text(b.hkl);
  // The line is placed by angle, so the block and the model must share a wavelength. This is also
  // where the blocks of a pattern file, whose wavelengths modelled_import does not compare itself,
  // are checked.
  if (std::fabs(b.wavelength - m.radiation.ka1) > SAME_WAVELENGTH) {
    throw Refusal(label + " is measured at " + number_text(b.wavelength) +
                  " angstrom, the model at Ka1 " + number_text(m.radiation.ka1));
  }
  std::vector<double> tt(b.counts.size());
  for (std::size_t i = 0; i < tt.size(); ++i) tt[i] = b.start + b.step * double(i);
  const LineMeasures bro = measure_line(tt, b.counts);
  // The negated test also refuses a height that is not a number.
  if (!(bro.height > 0)) throw Refusal(label + ": the broadened block holds no line to centre on");
  const ModelledLine line = modelled_line(m.law, r, tt, bro.centroid);
  // Follows modelled_line because the angle judged is the position that call returns, not the
  // measured centroid.
  if (check_angle(m, label, line.position, allow)) extrapolated.push_back(label);
  // Starting from a copy keeps the reflection, wavelength, start and step equal to the broadened
  // block's, so the two patterns agree point by point. Only the time and the counts are replaced
  // here; modelled_import sets the caption later.
  PatternBlock out = b;
  out.time = MODEL_TIME;
  // Counts are kept to hundredths, so a scaled value of 12.3456 is stored as 12.35.
  for (std::size_t i = 0; i < tt.size(); ++i)
    out.counts[i] = std::round(line.values[i] * MODEL_PEAK_COUNTS * 100) / 100;
  return out;
}

// A broadened block's line in the summary, with how many of its line's FWHMs it spans and what
// was done to its counts; counted in `spans`.
void print_block(const PatternBlock& b, const LineWidth& line,
                 const std::vector<std::string>& notes, double room, WindowSpans& spans,
                 std::ostream& out) {
  out << format_line("1X A8 F9.4 ' -' F9.4 I6 ' points'",
                     {hkl_text(b.hkl), b.start, b.end(), static_cast<int>(b.counts.size())})
      << "\n";
  out << "          " << span_line(b.end() - b.start, line) << "\n";
  for (const std::string& n : notes) out << "          " << n << "\n";
  spans.add(b.end() - b.start, line, room);
}

void print_narrow_warning(const WindowSpans& spans, std::ostream& out) {
  for (const std::string& l : narrow_windows_warning(spans)) out << l << "\n";
}

// Windows of the measured broadened pattern cut as the import cuts them, with their counts.
std::vector<PatternBlock> measured_blocks(const ImportOptions& o, MeasuredPattern& bro,
                                          const InstrumentModel& m, const std::string& name,
                                          std::ostream& out) {
  // A window gathers its problems as text and is judged once they are all known. Without
  // --keep-overlaps one problem is enough to drop it; with the option it goes into the blocks all
  // the same.
  std::vector<PatternBlock> blocks;
  WindowSpans spans;
  // The broadened pattern fills both pattern arguments, as there is no measured reference to cut.
  // The reflections are requested at the model's Ka1, the wavelength the blocks are then marked
  // with.
  for (Window& w :
       cut_windows(plan_windows(requested_reflections(o, m.radiation.ka1, out), bro, o, out), bro,
                   bro, {o.keep})) {
    const std::string label = hkl_text(w.plan.reflection.hkl);
    // A window not cut has its reason already.
    if ((w.points > 0 || w.problems.empty()) && (w.points < MIN_POINTS || w.points > MAX_POINTS))
      w.problems.push_back(std::to_string(w.points) + " points");
    // Stays empty for a window that is about to be skipped, which saves converting counts nobody
    // will use.
    CountBlock c;
    if (w.problems.empty() || o.keep) c = to_counts(bro, w.broadened);
    // Asked only of a window without an earlier problem, for which the counts have surely been
    // converted.
    if (w.problems.empty() && !holds_peak(c.counts)) w.problems.push_back("holds no peak");
    // --keep-overlaps keeps the window: its problems are then warnings, not reasons to skip.
    for (const std::string& p : w.problems)
      out << (o.keep ? "warning: kept " : "skipped ") << label << ": " << p << "\n";
    if (!w.problems.empty() && !o.keep) continue;
    blocks.push_back({w.plan.reflection.hkl, name + " " + label, c.time, w.start, w.step,
                      m.radiation.ka1, c.counts});
    // Uses the block just stored, so it must come after the push.
    print_block(blocks.back(), line_width(bro, w.plan.reflection.two_theta), c.notes, w.room, spans,
                out);
  }
  // Comes before the empty check, so the warning is printed even when the import is then refused.
  print_narrow_warning(spans, out);
  if (blocks.empty()) throw Refusal("no window of the broadened pattern is left; nothing written");
  return blocks;
}

// A block of a pattern file as a measured pattern, for measuring its line.
MeasuredPattern block_pattern(const PatternBlock& b) {
  // Fills only the counts and the angles, rebuilt from start and step: a start of 30 with a step
  // of 0.02 puts point 5 at 30.1. The other fields keep their defaults.
  MeasuredPattern p;
  p.y = b.counts;
  for (std::size_t i = 0; i < b.counts.size(); ++i) p.two_theta.push_back(b.start + b.step * i);
  return p;
}

// The blocks of a broadened pattern file, kept as they are; each measured at its highest point.
void print_kept_blocks(const std::vector<PatternBlock>& blocks, std::ostream& out) {
  WindowSpans spans;
  for (const PatternBlock& b : blocks) {
    const MeasuredPattern p = block_pattern(b);
    // When several points share the highest count, the first of them is taken.
    const auto top = std::max_element(p.y.begin(), p.y.end()) - p.y.begin();
    // A block of a pattern file is all that was measured around its line.
    print_block(b, line_width(p, p.two_theta[static_cast<std::size_t>(top)]), {}, b.end() - b.start,
                spans, out);
  }
  print_narrow_warning(spans, out);
}

// Strips the broadened pattern with the model's wavelengths, unless there is no K-alpha2 line.
void strip_broadened(MeasuredPattern& p, const InstrumentModel& m, const ImportOptions& o,
                     std::ostream& out) {
  // An option that was not given does not compare equal to 0.0, so only an explicit --ka2-ratio 0
  // counts here.
  if (m.without_ka2() || o.ka2_ratio == 0.0) {
    out << "--strip-ka2: " << (m.without_ka2() ? "the model's radiation" : "--ka2-ratio 0")
        << " has no K-alpha2 line, so nothing is stripped\n";
    return;
  }
  // A ratio given by the user comes first. Otherwise a model from a stripped standard supplies the
  // ratio used for that stripping, so both patterns are treated alike, and any other model
  // supplies its own line ratio.
  const double ratio =
      o.ka2_ratio ? *o.ka2_ratio : (m.ka2_stripped ? m.stripping_ratio : m.radiation.ratio);
  strip_ka2(p, m.radiation.ka1, m.radiation.ka2, ratio);
}

struct Names {
  std::string reference, broadened;
};

// Two names given with --as are taken in the order reference, broadened. Any other number of names
// makes both come from the file names.
Names names_of(const ImportOptions& o, const ModelledReferenceOptions& mo, bool pattern_file) {
  Names n{o.names.size() == 2 ? o.names[0] : pattern_name(mo.instrument),
          o.names.size() == 2 ? o.names[1] : pattern_name(o.broadened)};
  if (pattern_file) {
    const std::string stem = fs::path(o.broadened).stem().string();
    // A kept file is not written again, so it cannot take a new name. The comparison is exact,
    // including upper and lower case.
    if (o.names.size() == 2 && o.names[1] != stem) {
      throw Refusal("the broadened pattern file " + o.broadened +
                    " is kept as it is: its name is " + stem + ", not " + o.names[1]);
    }
    n.broadened = stem;
  }
  check_pattern_name(n.reference);
  check_pattern_name(n.broadened);
  // Compared without regard to case, so Si and SI count as the same name. Both patterns live in
  // one folder as IDL files, and equal names would mean one file for two patterns.
  if (upper(n.reference) == upper(n.broadened))
    throw Refusal("the reference would be named like the broadened pattern, " + n.reference +
                  ": give --as REF BRO");
  return n;
}

// The files the import writes, refused before anything is read: the modelled reference and its
// instructions, and the broadened pattern file unless it is kept as it is.
void check_outputs(const Names& n, const ImportOptions& o, const ModelledReferenceOptions& mo,
                   bool pattern_file) {
  const fs::path folder(o.folder);
  // These paths must stay the same as those modelled_import and instruction_file build later;
  // otherwise a file would be written that was not checked here.
  std::vector<fs::path> outputs{folder / (n.reference + ".IDL"), folder / (n.reference + ".GIN")};
  if (!pattern_file) outputs.push_back(folder / (n.broadened + ".IDL"));
  const std::vector<fs::path> inputs{o.broadened, mo.instrument, o.instrument_file};
  if (const std::string refused = output_refusal(outputs, inputs, o.force); !refused.empty())
    throw Refusal(refused);
}

// One extrapolated block is enough to mark the title of the whole reference file.
std::string title_of(const std::string& name, const InstrumentModel& m, bool extrapolated) {
  return pad(name, 6) + (extrapolated ? " EXTRAPOLATED model of " : " modelled from ") + m.file;
}

OutputFile instruction_file(const Names& n, const InstrumentModel& m, const std::string& model,
                            const std::vector<PatternBlock>& blocks, const ImportOptions& o) {
  InstructionPlan plan;
  plan.reference = n.reference;
  plan.broadened = n.broadened;
  plan.origin.push_back("reference modelled from the instrument model " + model + " (standard " +
                        m.file + ")");
  plan.origin.push_back("noise-free counts, " + number_text(MODEL_PEAK_COUNTS) +
                        " at the top of each line, as if counted " + number_text(MODEL_TIME) +
                        " s per point");
  // The background points and the coefficients are set once for all reflections, so the shortest
  // block decides them.
  int fewest = MAX_POINTS;
  for (const PatternBlock& b : blocks) {
    plan.reflections.push_back(b.hkl);
    fewest = std::min(fewest, static_cast<int>(b.counts.size()));
  }
  // A tenth of the shortest block, held between 2 and 50: 16 points give 2, 101 give 10 and 2000
  // give 50.
  plan.background_points = std::clamp(static_cast<int>(std::lround(0.1 * fewest)), 2, 50);
  // Half the shortest block, at most 60: 16 points give 8, 101 give 50, and 120 or more give 60.
  plan.coefficients = std::min(60, fewest / 2);
  return {fs::path(o.folder) / (n.reference + ".GIN"), lines_text(instruction_file_lines(plan))};
}

int modelled_import(const ImportOptions& o, const ModelledReferenceOptions& mo, std::ostream& out) {
  // Two scan numbers would need two measured files, and here the model stands in for one of them.
  if (o.scan.size() == 2)
    throw Refusal("with --instrument only the broadened file is read: give it one --scan N");
  const InstrumentModel m = read_model_file(mo.instrument);
  const bool pattern_file = is_pattern_file(o.broadened);
  const Names n = names_of(o, mo, pattern_file);
  // Needs the final names, and runs before the broadened blocks are loaded so that a refusal comes
  // early.
  check_outputs(n, o, mo, pattern_file);
  out << "instrument model " << mo.instrument << ": standard " << m.file << ", reflections from "
      << degrees(m.range_lo) << " to " << degrees(m.range_hi) << "\n";
  std::vector<PatternBlock> bro;
  std::string bro_date;
  std::vector<OutputFile> files;
  if (pattern_file) {
    PatternFileBlocks f = read_pattern_blocks(o.broadened);
    bro = std::move(f.blocks);
    bro_date = f.date;
    out << "broadened " << o.broadened << ": " << bro.size() << " blocks, kept as they are\n";
    print_kept_blocks(bro, out);
  } else {
    MeasuredPattern p =
        read_measured_file(o.broadened, ReadOptions{o.block, o.instrument_file, scan_of(o, true)});
    if (const std::string note = counting_note(p); !note.empty())
      out << "broadened " << o.broadened << ": " << note << "\n";
    // A file without a wavelength has no positive Ka1 and is not compared; its blocks then take
    // the model's.
    if (p.ka1 > 0 && std::fabs(p.ka1 - m.radiation.ka1) > SAME_WAVELENGTH)
      throw Refusal(o.broadened + " gives Ka1 " + number_text(p.ka1) + ", the model " +
                    number_text(m.radiation.ka1));
    // A reference of K-alpha1 alone set against an unstripped doublet would make the second line
    // look like broadening.
    if (m.ka2_stripped && !o.strip_ka2)
      throw Refusal("the model holds K-alpha1 alone (its standard was stripped): give --strip-ka2");
    // Stripping comes before the windows are cut, so the blocks, their widths and the written file
    // all come from the stripped pattern.
    if (o.strip_ka2) strip_broadened(p, m, o, out);
    bro = measured_blocks(o, p, m, n.broadened, out);
    bro_date = p.date;
    const std::string t = pad(n.broadened, 6) + " " +
                          (p.title.empty() ? fs::path(p.source).filename().string() : p.title);
    // Only queued here; the modelled blocks can still be refused further down.
    files.push_back({fs::path(o.folder) / (n.broadened + ".IDL"),
                     lines_text(pattern_file_lines(t, p.date, bro))});
  }
  if (m.ka2_stripped && pattern_file)
    out << "note: the model holds K-alpha1 alone; the broadened blocks must be stripped too\n";
  // An explicit zero ratio takes the K-alpha2 line out of a model that has one. For a model
  // without that line there is nothing to change and nothing to report.
  const bool no_ka2_given = o.ka2_ratio == 0.0 && !m.without_ka2();
  if (no_ka2_given) out << "--ka2-ratio 0: the modelled reference holds K-alpha1 alone\n";
  std::vector<std::string> extrapolated;
  std::vector<PatternBlock> ref = modelled_blocks(
      m, bro, m.ka2_stripped || o.strip_ka2 || no_ka2_given, mo.allow_extrapolation, extrapolated);
  // The blocks were copied from the broadened ones and still carry their captions.
  for (PatternBlock& b : ref) b.caption = n.reference + " modelled " + hkl_text(b.hkl);
  for (const std::string& e : extrapolated)
    out << "warning: " << e << " is extrapolated beyond the standard's reflections\n";
  const fs::path ref_path = fs::path(o.folder) / (n.reference + ".IDL");
  check_interrupt();  // the files are written only by an import that was not interrupted
  files.push_back({ref_path, lines_text(pattern_file_lines(
                                 title_of(n.reference, m, !extrapolated.empty()), m.date, ref))});
  // Planned from the modelled blocks, which have the reflections and point counts of the broadened
  // ones.
  files.push_back(instruction_file(n, m, mo.instrument, ref, o));
  write_whole_files(files);  // all of them or none
  out << "wrote " << ref_path.string() << " (" << ref.size() << " modelled blocks, "
      << number_text(MODEL_TIME) << " s per point)"
      << (pattern_file ? "" : ", " + (fs::path(o.folder) / (n.broadened + ".IDL")).string())
      << " and " << (fs::path(o.folder) / (n.reference + ".GIN")).string() << "\n";
  out << "run it: granul run --reference " << n.reference << " --broadened " << n.broadened
      << " --instructions " << n.reference << "\n";
  return 0;
}

}  // namespace

// Gives one modelled block for each broadened block, in the same order. A refusal for one
// reflection ends the whole call, so no partial list is returned. `extrapolated` is added to, not
// cleared.
std::vector<PatternBlock> modelled_blocks(const InstrumentModel& m,
                                          const std::vector<PatternBlock>& broadened, bool ka1_only,
                                          bool allow_extrapolation,
                                          std::vector<std::string>& extrapolated) {
  // Works on a copy, so that leaving out K-alpha2 by a zero ratio does not alter the caller's
  // model.
  Radiation r = m.radiation;
  if (ka1_only) r.ratio = 0;
  std::vector<PatternBlock> out;
  for (const PatternBlock& b : broadened) {
    check_interrupt();
    out.push_back(modelled_block(m, b, r, allow_extrapolation, extrapolated));
  }
  return out;
}

void add_modelled_reference_options(CLI::App& import, ModelledReferenceOptions& m) {
  CLI::Option* instrument = import.add_option(
      "--instrument", m.instrument,
      "instrument model (from granul instrument): the reference is made from it at the\n"
      "broadened pattern's windows instead of read; --broadened may then be a pattern file");
  import.add_flag(
      "--allow-extrapolation", m.allow_extrapolation,
      "with --instrument: make reflections far outside the standard's range, and say so");
  // --reference is no longer required, since --instrument can take its place, and giving both is
  // an error. Whether at least one was given is left to run_import_command.
  if (CLI::Option* reference = import.get_option_no_throw("--reference")) {
    reference->required(false);
    reference->excludes(instrument);
  }
}

int run_import_command(const ImportOptions& o, const ModelledReferenceOptions& m, std::ostream& out,
                       std::ostream& err) {
  if (m.instrument.empty()) {
    // Takes over the check that the parser gave up when --reference became optional, with CLI11's
    // own error for a missing option.
    if (o.reference.empty()) throw CLI::RequiredError("--reference (or --instrument)");
    return run_import(o, out, err);
  }
  return run_tool_command(
      err, "import", [&] { return modelled_import(o, m, out); }, OwnFailure<std::runtime_error>{},
      OwnFailure<std::invalid_argument>{});
}

// `granul import` is put together here, above both the ordinary import and the modelled
// reference, so that the import knows nothing of the instrument model.
void add_import_command(CLI::App& app, int& status) {
  // The parser writes into these options after this function has returned. They are therefore
  // shared objects, and the callback's copies of the pointers keep them alive. `status` is held by
  // reference and must outlive the parse.
  auto o = std::make_shared<ImportOptions>();
  CLI::App* sub = add_import_subcommand(app, *o);
  auto modelled = std::make_shared<ModelledReferenceOptions>();
  add_modelled_reference_options(*sub, *modelled);
  sub->callback(
      [o, modelled, &status] { status = run_import_command(*o, *modelled, std::cout, std::cerr); });
}

}  // namespace granul
