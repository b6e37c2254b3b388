// The `granul import` subcommand and the options of the ordinary import, parsed by CLI11.
#include "import/import_command.h"

#include "platform/file_names.h"

namespace granul {

// The blank delimiter does two jobs: it splits a quoted symbol into words, and it is what Join
// puts between them, so 'F m -3 m' and four separate words give the same string.
CLI::Option* add_space_group_option(CLI::App& sub, std::string& symbol) {
  // Blanks split the symbol into words and join them again, however it was quoted.
  return sub
      .add_option("--space-group", symbol,
                  "space group of the cell (F m -3 m, Fm-3m or 225): leaves out its absences")
      ->expected(1, 6)
      ->delimiter(' ')
      ->multi_option_policy(CLI::MultiOptionPolicy::Join);
}

// Parsing only fills `o`. A cell without reflections, or no reflections at all, gets past these
// rules and is refused later by requested_reflections.
CLI::App* add_import_subcommand(CLI::App& app, ImportOptions& o) {
  CLI::App* sub = app.add_subcommand(
      "import",
      "Turns two measured patterns (text columns, GSAS, powder CIF, XRDML, Rigaku RAS/RASX/DAT,\n"
      "Bruker BRML/RAW/UXD, Philips UDF/RD, Sietronics CPI) into the pattern files REF.IDL and\n"
      "BRO.IDL, with the same windows around each reflection, and a starting instruction file\n"
      "REF.GIN, in the current folder.");
  sub->add_option("--reference", o.reference, "measured pattern of the reference specimen")
      ->required();
  sub->add_option("--broadened", o.broadened, "measured pattern of the broadened specimen")
      ->required();
  // Two to five values also pass the parser; the list goes on to make_cell as given.
  auto* cell = sub->add_option("--cell", o.cell,
                               "cell: cubic a, or a b c alpha beta gamma (angstrom, degrees)")
                   ->expected(1, 6);
  auto* hkl = sub->add_option("--hkl", o.hkl,
                              "reflections: 111,200,220 or '1 1 1,2 0 0', or all:MAX2THETA");
  auto* peaks = sub->add_option(
      "--peaks", o.peaks, "reflections by position: 2THETA:LABEL,... (for example 37.44:111)");
  // --peaks states positions outright, so it bars the cell and the list, while a list or a space
  // group means nothing without a cell.
  add_space_group_option(*sub, o.space_group)->needs(cell);
  hkl->needs(cell);
  peaks->excludes(hkl);
  peaks->excludes(cell);
  // The default in the help is the value `o.window` holds at this moment, so a default must be set
  // before this call.
  auto* window = sub->add_option("--window", o.window,
                                 "full width of each window, degrees 2-theta, centred on the "
                                 "reflection")
                     ->capture_default_str();
  // Left out, the value stays 0, which plan_windows takes as the sign to use `window`.
  sub->add_option("--window-fwhm", o.window_fwhm,
                  "full width of each window as K times the FWHM of the broadened line")
      ->excludes(window);
  sub->add_flag("--strip-ka2", o.strip_ka2, "remove K-alpha2 from both patterns (Rachinger)");
  // The target is an optional, so a ratio left out stays distinct from an explicit 0.
  sub->add_option("--ka2-ratio", o.ka2_ratio,
                  "K-alpha2/K-alpha1 ratio for stripping (default: the file's, else 0.5); 0: no "
                  "K-alpha2 line");
  sub->add_option("--wavelength", o.wavelength,
                  "Ka1 [Ka2] in angstrom, in place of the files' wavelengths")
      ->expected(1, 2);
  // The extension comes off here because output_names adds .IDL and .GIN itself.
  sub->add_option("--as", o.names,
                  "names REF BRO of the pattern files, with or without .IDL (default: the input "
                  "names)")
      ->expected(2)
      ->transform([](std::string name) { return without_extension(name, ".IDL"); });
  sub->add_option("--block", o.block,
                  "data block of a powder CIF to read (default: the measured one)");
  sub->add_option("--instrument-file", o.instrument_file,
                  "GSAS instrument parameters (.prm, .instprm) for the GSAS inputs (default: the "
                  "one of the same name beside each)");
  // The range is checked for each value; it keeps out 0, which scan_of returns when no scan was
  // chosen.
  sub->add_option("--scan", o.scan,
                  "scan N of both files, or REF BRO of each, where a file holds several\n"
                  "(default: every scan, repeats of one range summed)")
      ->expected(1, 2)
      ->check(CLI::Range(1, 9999));
  sub->add_flag("--keep-overlaps", o.keep,
                "keep windows that overlap, run past the measured range or hold no peak");
  sub->add_flag("--force", o.force, "overwrite existing files");
  return sub;
}

}  // namespace granul
