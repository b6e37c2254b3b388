// The format readers: each turns the bytes of one diffractometer file into a MeasuredPattern,
// or throws InputError naming the file, the line or element, and what was expected.
#pragma once

#include <string>
#include <string_view>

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
  std::string cif_block;  // data block of a powder CIF to read; empty: the measured one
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

// The format of the bytes, from their content; the name's extension decides only between
// formats the content cannot tell apart. Throws InputError for a file of no known kind.
PatternFormat detect_format(std::string_view bytes, const std::string& name);
const char* format_name(PatternFormat f);

// Detects the format and reads the bytes; the result has passed check_pattern.
MeasuredPattern read_measured(std::string_view bytes, const std::string& name,
                              const ReadOptions& options = {});

// Reads the file from disk (InputError when it cannot be read) and then as read_measured.
MeasuredPattern read_measured_file(const std::string& path, const ReadOptions& options = {});

}  // namespace granul
