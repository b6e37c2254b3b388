// Pattern files of known counts for the spread, and `granul spread` run on them with the
// dialogue's answers on standard input.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace granul::test {

// Two reflections, 1 0 0 and 2 0 0, of 401 points by 0.01 degrees: pseudo-Voigt lines (half
// Lorentzian, half Gaussian) on a flat background, every count a whole number times `scale`.
struct KnownPair {
  double ref_fwhm = 0.08;  // degrees 2-theta
  double bro_fwhm = 0.20;
  double area = 800.0;        // peak height times the width, counts times degrees
  double background = 100.0;  // counts
  int scale = 1;
};

inline double pseudo_voigt(double x, double fwhm) {
  const double u = 2.0 * x / fwhm;
  return 0.5 / (1.0 + u * u) + 0.5 * std::exp(-std::log(2.0) * u * u);
}

inline std::vector<std::string> known_pattern(const KnownPair& p, bool broadened) {
  constexpr int POINTS = 401;
  constexpr double STEP = 0.01;
  const double fwhm = broadened ? p.bro_fwhm : p.ref_fwhm;
  std::vector<std::string> lines = {broadened ? "BRO known counts" : "REF known counts"};
  char text[96];
  for (int r = 0; r < 2; ++r) {
    const double begin = 30.0 + 32.0 * r;
    if (r > 0) lines.emplace_back("next block");
    std::snprintf(text, sizeof text, "%4d%4d%4d%4d%10.2f%10.4f%10.4f%10.4f%10.7f", r + 1, 0, 0,
                  POINTS, 1.0, begin, begin + STEP * (POINTS - 1), STEP, 1.5405929);
    lines.emplace_back(text);
    for (int i = 0; i < POINTS; ++i) {
      const double x = STEP * (i - (POINTS - 1) / 2);
      const double count = std::round(p.background + p.area / fwhm * pseudo_voigt(x, fwhm));
      std::snprintf(text, sizeof text, "%10.2f", count * p.scale);
      lines.emplace_back(text);
    }
  }
  return lines;
}

// REF.IDL, BRO.IDL and the instructions: the Stokes method with 12 coefficients, which stay
// clear of the noise region of these lines, and 10 background points at each end.
inline void write_known_run(const RunFolder& dir, const KnownPair& p) {
  dir.write("REF.IDL", known_pattern(p, false));
  dir.write("BRO.IDL", known_pattern(p, true));
  dir.write("FIXED.GIN", {"Q NUMBERS    12  10", "S      110", "E"});
}

inline const std::vector<std::string> KNOWN_ANSWERS = {"REF", "BRO", "Y", "Y", "FIXED"};
inline const std::vector<std::string> EXAMPLE_ANSWERS = {"LAB6", "LAB6NC", "Y", "Y", "LAB6"};

inline void copy_example_run(const RunFolder& dir) {
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"}) dir.copy_example(name);
}

// `granul spread ARGS` in the folder, the answers on standard input.
inline RunResult run_spread(const RunFolder& dir, const std::vector<std::string>& args,
                            const std::vector<std::string>& answers) {
  dir.write("answers.in", answers);
  std::string command = "cd '" + dir.path().string() + "' && '" + GRANUL_EXE + "' spread";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " < answers.in > spread.out 2> spread.err";
  const int raw = std::system(command.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.console = read_lines(dir / "spread.out");
  for (const std::string& line : read_lines(dir / "spread.err")) r.errors += line + "\n";
  return r;
}

// The table: the console lines from its heading on.
inline std::vector<std::string> table_part(const std::vector<std::string>& console) {
  for (std::size_t i = 0; i < console.size(); ++i) {
    if (console[i].rfind(" Spread of the figures over ", 0) == 0) {
      return {console.begin() + static_cast<long>(i), console.end()};
    }
  }
  return {};
}

// The fields of a CSV line (no quoted commas in the rows read here).
inline std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The CSV row of the figure named `name`, or nothing.
inline std::vector<std::string> csv_row(const std::vector<std::string>& csv,
                                        const std::string& name) {
  for (const std::string& line : csv) {
    if (line.rfind(name + ",", 0) == 0) return csv_fields(line);
  }
  return {};
}

}  // namespace granul::test
