// The format readers: each turns the bytes of one diffractometer file into a MeasuredPattern,
// or throws InputError naming the file, the line or element, and what was expected.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/measured_pattern.h"

namespace granul {

enum class PatternFormat {
  Xy,
  Gsas,
  PowderCif,
  Xrdml,
  Ras,
  Rasx,
  Brml,
  BrukerUxd,
  // Read through the xylib library:
  BrukerRaw,
  PhilipsUdf,
  PhilipsRd,
  RigakuDat,
  SietronicsCpi,
};

struct ReadOptions {
  std::string cif_block{};  // data block of a powder CIF to read; empty: the measured one
  // Instrument parameter file (.prm, .instprm) whose wavelengths a GSAS file takes; empty: the
  // one of the same name beside it, if any. Read by read_measured_file only.
  std::string instrument_file{};
  int scan = 0;           // one-based scan of a file that holds several; 0: every scan, summed
};

MeasuredPattern read_xy(std::string_view bytes, const std::string& name);
MeasuredPattern read_gsas(std::string_view bytes, const std::string& name);
MeasuredPattern read_pdcif(std::string_view bytes, const std::string& name,
                           const std::string& block = "");
MeasuredPattern read_xrdml(std::string_view bytes, const std::string& name);
MeasuredPattern read_ras(std::string_view bytes, const std::string& name);
MeasuredPattern read_rasx(std::string_view bytes, const std::string& name);
MeasuredPattern read_brml(std::string_view bytes, const std::string& name);
MeasuredPattern read_uxd(std::string_view bytes, const std::string& name);
// One of the formats read through xylib (BrukerRaw to SietronicsCpi), loaded at run time.
MeasuredPattern read_with_xylib(std::string_view bytes, const std::string& name,
                                PatternFormat format);

// Every scan of the formats that can hold several, in file order. The readers above give
// their combination: one scan as it is, repeats of one range summed (formats/scans.h).
std::vector<MeasuredPattern> read_xrdml_scans(std::string_view bytes, const std::string& name);
std::vector<MeasuredPattern> read_ras_scans(std::string_view bytes, const std::string& name);
std::vector<MeasuredPattern> read_rasx_scans(std::string_view bytes, const std::string& name);
std::vector<MeasuredPattern> read_brml_scans(std::string_view bytes, const std::string& name);
std::vector<MeasuredPattern> read_uxd_scans(std::string_view bytes, const std::string& name);
std::vector<MeasuredPattern> read_xylib_scans(std::string_view bytes, const std::string& name,
                                              PatternFormat format);

// The format of the bytes, from their content; the name's extension decides only between
// formats the content cannot tell apart. Throws InputError for a file of no known kind.
PatternFormat detect_format(std::string_view bytes, const std::string& name);
const char* format_name(PatternFormat f);

// Detects the format and reads the bytes; the result has passed check_pattern.
MeasuredPattern read_measured(std::string_view bytes, const std::string& name,
                              const ReadOptions& options = {});

// Reads the file from disk (InputError when it cannot be read) and then as read_measured; a
// GSAS file then takes the wavelengths of its instrument parameter file.
MeasuredPattern read_measured_file(const std::string& path, const ReadOptions& options = {});

}  // namespace granul
