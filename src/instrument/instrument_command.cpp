// The `granul instrument` subcommand: its options, the run and what it prints.
#include <iostream>
#include <memory>
#include <optional>

#include "cli/commands.h"
#include "formats/readers.h"
#include "formats/text.h"
#include "import/import_command.h"
#include "instrument/instrument_run.h"
#include "platform/errors.h"
#include "platform/fixed_format.h"
#include "platform/interrupt.h"
#include "platform/output_guard.h"
#include "platform/progress_lines.h"
#include "platform/tool_status.h"
#include "platform/whole_file.h"

namespace granul {

namespace {

// Gives "U value (sigma)". The figure in brackets is the uncertainty itself in the value's own
// unit, not a count of its last digits as crystallographic tables write it.
std::string value_and_sigma(const char* name, double v, double s) {
  return std::string(name) + " " + number_text(v) + " (" + number_text(s) + ")";
}

// The uncertainties are held in a second WidthLaw, so each coefficient is paired with the field of
// the same name in `m.sigma`. In the asymmetry line t runs from -1 at 0 degrees through 0 at 90:
// at 2-theta = 135, t = 0.5 and the asymmetry is A0 + 0.5 A1 + 0.25 A2.
void print_model(const InstrumentModel& m, std::ostream& out) {
  const WidthLaw& l = m.law;
  const WidthLaw& s = m.sigma;
  out << "Gaussian FWHM^2 = U tan^2 + V tan + W: " << value_and_sigma("U", l.U, s.U) << ", "
      << value_and_sigma("V", l.V, s.V) << ", " << value_and_sigma("W", l.W, s.W) << "\n";
  out << "Lorentzian FWHM = X tan + Y / cos: " << value_and_sigma("X", l.X, s.X) << ", "
      << value_and_sigma("Y", l.Y, s.Y) << "\n";
  out << "asymmetry = A0 + A1 t + A2 t^2, t = (2-theta - 90)/90: "
      << value_and_sigma("A0", l.A[0], s.A[0]) << ", " << value_and_sigma("A1", l.A[1], s.A[1])
      << ", " << value_and_sigma("A2", l.A[2], s.A[2]) << "\n";
  out << "fitted from " << number_text(m.range_lo) << " to " << number_text(m.range_hi)
      << " degrees: " << m.points << " points, " << m.parameters << " parameters, " << m.iterations
      << " iterations, reduced chi-squared " << number_text(m.reduced_chi2) << "\n";
}

void print_radiation(const StandardSetup& setup, std::ostream& out) {
  const Radiation& r = setup.radiation;
  out << "radiation: Ka1 " << number_text(r.ka1);
  // This case has to be tested first: set_up_standard sets the ratio to 0 after stripping, so the
  // ratio alone would report a stripped pattern as one whose radiation had no K-alpha2 line. The
  // ratio printed here is therefore the saved `stripping_ratio`.
  if (setup.ka2_stripped) {
    out << ", Ka2 " << number_text(r.ka2) << " angstrom, Ka2 stripped (Rachinger, ratio "
        << number_text(setup.stripping_ratio) << "): Ka1 alone is fitted";
  } else if (r.ratio > 0) {
    out << ", Ka2 " << number_text(r.ka2) << " angstrom, ratio " << number_text(r.ratio);
  } else {
    out << " angstrom, no K-alpha2 line: Ka1 alone is fitted";
  }
  out << "; " << setup.radiation_from << "\n";
}

// A fit's progress as lines on `err`, made at the first call, when the total is known; at its
// end `then`, when it had lines, is said too.
FitProgress progress_lines(std::ostream& err, const std::string& what, const std::string& then) {
  // The slot sits behind a shared pointer so that every copy of the returned function fills and
  // uses the same ProgressLines; a copy with a slot of its own would start the lines again. `err`
  // is captured by reference and must outlive the function.
  auto lines = std::make_shared<std::optional<ProgressLines>>();
  return [lines, &err, what, then](int done, int total) {
    if (!*lines) lines->emplace(err, "granul instrument", what, total);
    (**lines)(done);
    // `then` announces the stage that follows, so it waits for the last step, and is left out when
    // the progress lines themselves were not shown.
    if (done == total && (*lines)->shown() && !then.empty())
      err << "granul instrument: " << then << "\n" << std::flush;
  };
}

// Runs the whole command and returns 0; refusals and failures leave as exceptions, which
// run_instrument hands to run_tool_command. The output is checked before the standard is read, so
// that a refused file name costs no fitting, and the model is written last.
int instrument(const InstrumentOptions& o, std::ostream& out, std::ostream& err) {
  if (o.output.empty()) throw InstrumentRefusal("give the model file with -o NAME.json");
  if (const std::string refused =
          output_refusal({o.output}, {o.standard, o.instrument_file}, o.force);
      !refused.empty())
    throw InstrumentRefusal(refused);
  // Not const: set_up_standard may strip K-alpha2 from this pattern in place, and the fit must see
  // the stripped intensities.
  MeasuredPattern p =
      read_measured_file(o.standard, ReadOptions{o.block, o.instrument_file, o.scan});
  out << "standard: " << p.source << " (" << p.format << ", " << p.two_theta.size() << " points, "
      << number_text(p.two_theta.front()) << " to " << number_text(p.two_theta.back())
      << " degrees)\n";
  for (const std::string& n : p.notes) out << "          " << n << "\n";
  const StandardSetup setup = set_up_standard(p, o);
  for (const std::string& n : setup.notes) out << n << "\n";
  print_radiation(setup, out);
  // The space group is optional. The pointer refers to the one inside `setup`, and null tells
  // absences_note that none was given.
  const auto& group = setup.selection.group;
  out << absences_note(group ? &*group : nullptr) << "\n";
  // Filled by fit_standard with the windows and own fits that entered the joint fit; leave_one_out
  // needs both and would otherwise have to repeat them.
  UsedWindows used;
  const InstrumentModel m = fit_standard(
      p, setup, &used, progress_lines(err, "reflections fitted alone", "fitting them jointly"));
  check_interrupt();  // a window's fit cut short would leave the model without it
  print_fit_table(m, out);
  print_model(m, out);
  // The empty list of reflections means that every used one is left out in turn. This repeats the
  // joint fit once per reflection, so it is done only on request.
  if (o.leave_one_out)
    print_leave_one_out(leave_one_out(used, setup.radiation, {},
                                      progress_lines(err, "fits without one reflection done", "")),
                        out);
  check_interrupt();  // the model is written only by a run that was not interrupted
  write_whole_files(std::vector<OutputFile>{{o.output, model_json(m)}});
  out << "wrote " << o.output << "\n";
  return 0;
}

}  // namespace

// Both refusals end with STATUS_REFUSED. A FitRefusal also gets the prefix "no model: ", because
// there the options were accepted but the standard did not yield a model.
int run_instrument(const InstrumentOptions& o, std::ostream& out, std::ostream& err) {
  return run_tool_command(
      err, "instrument", [&] { return instrument(o, out, err); },
      OwnFailure<InstrumentRefusal>{"", STATUS_REFUSED, true},
      OwnFailure<FitRefusal>{"no model: ", STATUS_REFUSED, true});
}

void add_instrument_command(CLI::App& app, int& status) {
  // The options are bound to fields of this object and filled when the command line is parsed,
  // after this function has returned. The callback's copy of the pointer keeps the object alive
  // until then.
  auto o = std::make_shared<InstrumentOptions>();
  CLI::App* sub = app.add_subcommand(
      "instrument",
      "Fits the instrument's line profile to a line-profile standard (LaB6, Si, CeO2 ...)\n"
      "measured on the same instrument, and writes it as a JSON model; granul import\n"
      "--instrument makes a reference pattern from it at a specimen's own angles.");
  sub->add_option("--standard", o->standard, "measured pattern of the standard")->required();
  // The parser accepts any count from one to six, so two to five numbers also get past it;
  // settle_selection passes the list to make_cell as it stands.
  sub->add_option("--cell", o->cell, "cell: cubic a, or a b c alpha beta gamma (angstrom, degrees)")
      ->expected(1, 6)
      ->required();
  // Kept as text here and interpreted in settle_selection, where an empty string takes the
  // reflections up to the end of the scan.
  sub->add_option("--hkl", o->hkl,
                  "reflections: 111,200,220 or '1 1 1,2 0 0', or all:MAX2THETA (default: all)");
  add_space_group_option(*sub, o->space_group);
  sub->add_option("--window", o->window,
                  "full width, degrees 2-theta, of the scan beyond the doublet's own span: half\n"
                  "below its first line, half above its second")
      ->capture_default_str();
  sub->add_flag("--strip-ka2", o->strip_ka2, "remove K-alpha2 (Rachinger) and fit K-alpha1 alone");
  sub->add_option("--ka2-ratio", o->ka2_ratio,
                  "K-alpha2/K-alpha1 ratio (default: the file's, else 0.5); 0: no K-alpha2 line");
  sub->add_option("--wavelength", o->wavelength,
                  "Ka1 [Ka2] in angstrom, in place of the file's; Ka1 alone: no K-alpha2 line")
      ->expected(1, 2);
  sub->add_option("--block", o->block, "data block of a powder CIF (default: the measured one)");
  sub->add_option("--instrument-file", o->instrument_file,
                  "GSAS instrument parameters (.prm, .instprm) of a GSAS standard (default: the "
                  "one of the same name beside it)");
  sub->add_option("--scan", o->scan,
                  "scan N, where the file holds several (default: every scan, repeats of one\n"
                  "range summed)")
      ->check(CLI::Range(1, 9999));
  sub->add_option("-o,--output", o->output, "the model file to write, NAME.json")->required();
  sub->add_flag("--force", o->force, "overwrite the model file");
  sub->add_flag("--leave-one-out", o->leave_one_out,
                "also fit without each reflection in turn and compare it with the model");
  // Runs during parsing, once this subcommand has been chosen. `status` is held by reference, so
  // the caller's variable must still exist then.
  sub->callback([o, &status] { status = run_instrument(*o, std::cout, std::cerr); });
}

}  // namespace granul
