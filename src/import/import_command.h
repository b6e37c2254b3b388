// granul import: measured patterns in the formats diffractometers write become a pair of
// pattern files with the same windows and a starting instruction file.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/reflections.h"

namespace granul {

struct ImportOptions {
  std::string reference, broadened;  // input files
  std::vector<double> cell;          // a, or a b c alpha beta gamma
  std::string hkl;                   // "111,200" or "all:MAX2THETA"
  std::string peaks;                 // "2THETA:LABEL,..."
  double window = 2.0;               // degrees 2-theta
  double window_fwhm = 0;            // multiple of the reference FWHM; 0: use `window`
  bool strip_ka2 = false;
  double ka2_ratio = 0;            // 0: the file's, else 0.5
  std::vector<double> wavelength;  // Ka1 [Ka2], angstrom, where the files give none
  std::vector<std::string> names;  // REF BRO; empty: from the input file names
  bool force = false;              // overwrite existing files
  bool keep = false;               // keep overlapping, clipped and peakless windows
  std::string block;               // powder CIF data block
  std::vector<int> scan;           // N for both files or REF BRO (one-based); empty: every scan
  std::string folder = ".";        // where the files are written
};

// Runs the import; returns the exit status: 0 done, 1 refused (nothing written), 2 an input
// file that cannot be read.
int run_import(const ImportOptions& options, std::ostream& out, std::ostream& err);

// The reflections asked for: --peaks, or --cell with --hkl (a list, or all:MAX2THETA); a listed
// reflection that has no Bragg angle at the wavelength is skipped with a line on `out`.
std::vector<Reflection> requested_reflections(const ImportOptions& o, double ka1,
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

// Writes `lines`, each ended by a line end, as the file `path`; refuses when it cannot.
void write_lines_file(const std::filesystem::path& path, const std::vector<std::string>& lines);

}  // namespace granul
