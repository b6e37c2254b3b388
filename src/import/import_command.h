// granul import: measured patterns in the formats diffractometers write become a pair of
// pattern files with the same windows and a starting instruction file.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/reflections.h"
#include "import/windows.h"

namespace granul {

struct ImportOptions {
  std::string reference, broadened;  // input files
  std::vector<double> cell;          // a, or a b c alpha beta gamma
  std::string hkl;                   // "111,200" or "all:MAX2THETA"
  std::string space_group;           // Hermann-Mauguin symbol or number; empty: absences unknown
  std::string peaks;                 // "2THETA:LABEL,..."
  double window = 2.0;               // degrees 2-theta
  double window_fwhm = 0;            // multiple of the broadened FWHM; 0: use `window`
  bool strip_ka2 = false;
  // Not given: the file's, else 0.5; 0: no K-alpha2 line.
  std::optional<double> ka2_ratio;
  std::vector<double> wavelength;  // Ka1 [Ka2], angstrom, in place of the files' ones
  std::vector<std::string> names;  // REF BRO; empty: from the input file names
  bool force = false;              // overwrite existing files
  bool keep = false;               // keep overlapping, clipped and peakless windows
  std::string block;               // powder CIF data block
  std::string instrument_file;     // GSAS instrument parameters; empty: the one beside each file
  std::vector<int> scan;           // N for both files or REF BRO (one-based); empty: every scan
  std::string folder = ".";        // where the files are written
};

// Adds the subcommand `import` to `app` with the options of the ordinary import, which fill `o`
// (kept alive by the caller); the command's registration adds the modelled reference's options
// and the callback.
CLI::App* add_import_subcommand(CLI::App& app, ImportOptions& o);

// Adds --space-group to a subcommand: the symbol quoted or as separate words (F m -3 m).
CLI::Option* add_space_group_option(CLI::App& sub, std::string& symbol);

// Runs the import; returns the exit status: 0 done, 1 refused (nothing written), 2 an input
// file that cannot be read.
int run_import(const ImportOptions& options, std::ostream& out, std::ostream& err);

// The same import of two patterns already in memory: nothing is read, `reference` and
// `broadened` are reported and cut as the files they came from would be. The pattern names are
// options.names, else those of options.reference and options.broadened, which also name the
// files the outputs may not be.
int import_patterns(const ImportOptions& options, MeasuredPattern reference,
                    MeasuredPattern broadened, std::ostream& out, std::ostream& err);

// The reflections asked for: --peaks, or --cell with --hkl (a list, or all:MAX2THETA), without
// the absences of --space-group; a line on `out` says which absences are left out, and each
// listed reflection that is absent or has no Bragg angle at the wavelength is skipped with a line.
std::vector<Reflection> requested_reflections(const ImportOptions& o, double ka1,
                                              std::ostream& out);

// The windows around the reflections: --window degrees wide, or --window-fwhm times the FWHM
// of the broadened line, measured on `broadened`; a reflection whose FWHM cannot be measured is
// skipped with a line on `out` that says why.
std::vector<WindowPlan> plan_windows(const std::vector<Reflection>& reflections,
                                     const MeasuredPattern& broadened, const ImportOptions& o,
                                     std::ostream& out);

// A pattern-file name from an input file's name: its stem in capitals, characters other than
// letters, digits, '_' and '-' as '_', cut to 11 characters.
std::string pattern_name(const std::string& path);

// A refusal of an import: its text goes to the error stream, status 1, nothing is written.
struct ImportRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The scan to read of the reference or the broadened file (ReadOptions::scan).
int scan_of(const ImportOptions& o, bool broadened);

// Refuses a pattern name the console could not take: 1 to 11 letters, digits, '_' or '-'.
void check_pattern_name(const std::string& name);

}  // namespace granul
