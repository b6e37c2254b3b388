// The `granul fit` subcommand: its options, the run, the files it writes and its summary.
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "fit/fit_outputs.h"
#include "import/import_command.h"
#include "instrument/instrument_run.h"
#include "platform/errors.h"
#include "platform/interrupt.h"
#include "platform/output_guard.h"
#include "platform/tool_status.h"
#include "platform/whole_file.h"

namespace granul {

namespace {

namespace fs = std::filesystem;

// Runs one fit from the parsed options to the written files. add_fit_command binds the options to
// a shared FitOptions, and its callback calls run_fit, which wraps fit_command and turns its
// refusals into a status. fit_command settles the output names first, then fits, analyses, re-fits
// under variations unless told not to, writes the three files and prints the summary. One
// FitResults carries the data between these steps: analysed fills the run, the reflections and the
// analysis, and vary, which needs all three, adds the variations and their ranges. The refusals
// thrown here come before a file is written.
std::string results_name(const FitOptions& o) {
  return o.name.empty() ? fs::path(o.specimen).stem().string() : o.name;
}

// The suffixes are appended to the name, not put in place of an extension, so a specimen
// "data/ni.raw.xy" gives "ni.raw.fit.json" in the working directory. The order json, csv, txt is
// relied on by fit_command, which picks the paths by index. The name is empty when the specimen
// path has no stem, as "runs/" has none, and --as was not given.
std::vector<fs::path> output_paths(const FitOptions& o) {
  const std::string name = results_name(o);
  if (name.empty()) throw FitCommandRefusal("give the results' name with --as NAME");
  return {name + ".fit.json", name + ".fit.csv", name + ".fit.txt"};
}

// Takes the run over by move, so everything after the first assignment must read r.run. The hkl
// are collected in the order of the run's reflections because analysed_reflections expects them in
// fit order.
FitResults analysed(SpecimenFit&& run) {
  FitResults r;
  r.run = std::move(run);
  std::vector<Hkl> hkl;
  for (const FitReflection& f : r.run.reflections) hkl.push_back(f.hkl);
  r.reflections = analysed_reflections(r.run.fit, hkl, r.run.radiation.ka1);
  r.analysis = size_strain(r.reflections, r.run.radiation.ka1);
  // Only the double-Voigt analysis over all reflections is compulsory. The other rules may be
  // refused and the run goes on, their reasons being written in the results.
  if (!r.analysis.all.analysis.result) {
    throw FitCommandRefusal(
        "too few reflections for the size-strain analysis of all of them (" +
        r.analysis.all.analysis.refused +
        "): widen --range or list more reflections with --hkl, and see which lines the "
        "instrument does not resolve");
  }
  return r;
}

// Needs r.analysis filled: the ranges are built from its headline figures and from the variations
// made on the line before.
void vary(FitResults& r) {
  r.variations = fit_variations(r.run);
  r.systematic = systematic_ranges(headline_figures(r.analysis), r.variations);
}

int fit_command(const FitOptions& o, std::ostream& out) {
  const std::vector<fs::path> paths = output_paths(o);
  const std::vector<fs::path> inputs{o.standard, o.instrument, o.specimen, o.instrument_file};
  // Asked before the fit, so that a run that may not write its results ends without the fitting
  // work. An empty string means the paths may be written.
  if (const std::string refused = output_refusal(paths, inputs, o.force); !refused.empty())
    throw FitCommandRefusal(refused);
  FitResults r = analysed(fit_specimen(o));
  if (!o.no_variations) vary(r);
  check_interrupt();  // the files are written only by a fit that was not interrupted
  // The three texts are composed while the argument is built, before write_whole_files is entered,
  // so an exception in composing one of them leaves no file begun.
  write_whole_files(std::vector<OutputFile>{
      {paths[0], fit_json(r)}, {paths[1], fit_csv(r)}, {paths[2], fit_report(r)}});
  print_fit_summary(r, out);
  out << "wrote " << paths[0].string() << ", " << paths[1].string() << " and " << paths[2].string()
      << "\n";
  // The same closing lines as every tool run: the report, and the page to open next.
  out << "report: " << paths[2].string() << "\n";
  out << "open next: granul view " << results_name(o) << " --fit\n";
  return 0;
}

}  // namespace

// Each refusal type has its own prefix, which tells the user whether the command, the standard's
// pattern or the instrument model made from it was the cause. All three end in STATUS_REFUSED.
int run_fit(const FitOptions& o, std::ostream& out, std::ostream& err) {
  return run_tool_command(
      err, "fit", [&] { return fit_command(o, out); },
      OwnFailure<FitCommandRefusal>{"", STATUS_REFUSED, true},
      OwnFailure<InstrumentRefusal>{"the standard: ", STATUS_REFUSED, true},
      OwnFailure<FitRefusal>{"no instrument model from the standard: ", STATUS_REFUSED, true});
}

// CLI11 keeps references to the bound fields and parses after this function has returned, so the
// options live in a shared_ptr that the callback holds a copy of. `status` is captured by
// reference and must outlive the parsing; it is set only when the subcommand is run.
void add_fit_command(CLI::App& app, int& status) {
  auto o = std::make_shared<FitOptions>();
  CLI::App* sub = app.add_subcommand(
      "fit",
      "Fits every line of a measured specimen jointly over the whole pattern (the instrument's\n"
      "line convolved with a specimen Voigt per reflection, on a smooth background) and\n"
      "analyses the fitted breadths for size and strain: Williamson-Hall, double-Voigt,\n"
      "Warren-Averbach and lognormal spheres. Writes NAME.fit.json, NAME.fit.csv, NAME.fit.txt.");
  auto* standard = sub->add_option("--standard", o->standard,
                                   "measured pattern of a line-profile standard, fitted as granul "
                                   "instrument fits it");
  auto* model = sub->add_option("--instrument", o->instrument, "instrument model file, MODEL.json");
  // Giving both sources of the instrument line is a parse error. The standard's cell and space
  // group below need --standard, so they are refused beside --instrument as well.
  standard->excludes(model);
  sub->add_option("--standard-cell", o->standard_cell,
                  "the standard's cell: cubic a, or a b c alpha beta gamma")
      ->expected(1, 6)
      ->needs(standard);
  sub->add_option("--standard-space-group", o->standard_space_group,
                  "the standard's space group (absences left out)")
      ->needs(standard);
  sub->add_option("--specimen", o->specimen, "measured pattern of the specimen")->required();
  sub->add_option("--cell", o->cell, "the specimen's cell: cubic a, or a b c alpha beta gamma")
      ->expected(1, 6);
  add_space_group_option(*sub, o->space_group);
  sub->add_option("--hkl", o->hkl,
                  "reflections: 111,200,220, or all:MAX2THETA (default: all in the range)");
  sub->add_option("--peaks", o->peaks, "reflections by hand: 2THETA:LABEL,... in place of --cell");
  sub->add_option("--range", o->range, "MIN MAX: the fitted range, degrees 2-theta")->expected(2);
  // capture_default_str shows the value the field holds at this moment, so the default in the help
  // text is the one set in FitOptions.
  sub->add_option("--background-order", o->background_order,
                  "order of the Chebyshev background over the range")
      ->capture_default_str();
  sub->add_option("--wavelength", o->wavelength,
                  "Ka1 [Ka2] in angstrom, in place of the files'; Ka1 alone: no K-alpha2 line")
      ->expected(1, 2);
  sub->add_option("--ka2-ratio", o->ka2_ratio,
                  "K-alpha2/K-alpha1 ratio (default: the file's, else the instrument's); 0: none");
  sub->add_option("--block", o->block, "data block of the specimen's powder CIF");
  // The range is checked only on a value that was given: --scan 0 is a parse error, while leaving
  // the option out keeps the default.
  sub->add_option("--scan", o->scan, "scan N of the specimen's file (default: every scan)")
      ->check(CLI::Range(1, 9999));
  sub->add_option("--instrument-file", o->instrument_file,
                  "GSAS instrument parameters of a GSAS specimen file");
  sub->add_option("--as", o->name, "NAME of the results (default: the specimen file's stem)");
  sub->add_flag("--force", o->force, "overwrite the results' files");
  // With this flag vary is not called, so FitResults::systematic stays empty, range_of finds
  // nothing for any key, and the outputs leave the ranges out.
  sub->add_flag("--no-variations", o->no_variations,
                "skip the re-fits under other background orders, a narrower range and wider "
                "and narrower instrument lines that give each figure its systematic range");
  sub->callback([o, &status] { status = run_fit(*o, std::cout, std::cerr); });
}

}  // namespace granul
