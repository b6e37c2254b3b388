// A pair of pattern files of any size for whole runs: per reflection a reference line and the
// same line broadened (pseudo-Voigt peaks on a flat background, no noise), written in the
// pattern-file layout with explicit decimal points.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace granul::test {

struct SyntheticPair {
  int reflections = 50;       // blocks per file (labels h 0 0, h = 1, 2, ...)
  int points = 2000;          // points per scan
  double step = 0.005;        // degrees 2-theta
  double ref_fwhm = 0.08;     // degrees 2-theta
  double bro_fwhm = 0.20;     // degrees 2-theta
  double peak = 20000.0;      // counts above the background at the reference peak
  double background = 100.0;  // counts
};

// Half Lorentzian, half Gaussian, unit height, full width at half maximum `fwhm`.
inline double synthetic_shape(double x, double fwhm) {
  const double u = 2.0 * x / fwhm;
  return 0.5 / (1.0 + u * u) + 0.5 * std::exp(-std::log(2.0) * u * u);
}

// Writes one pattern file; the broadened file keeps the reference's integrated intensity.
inline void write_synthetic_file(const std::filesystem::path& path, const SyntheticPair& p,
                                 bool broadened) {
  std::FILE* f = std::fopen(path.string().c_str(), "w");
  if (f == nullptr) throw std::runtime_error("cannot write " + path.string());
  std::fprintf(f, "%-53s%-19s\n", broadened ? "SYNBRO synthetic broadened" : "SYNREF synthetic",
               "2026-01-01");
  const double fwhm = broadened ? p.bro_fwhm : p.ref_fwhm;
  const double height = p.peak * p.ref_fwhm / fwhm;
  for (int r = 0; r < p.reflections; ++r) {
    const double tt_beg = 20.0 + 2.0 * r;
    const double tt_end = tt_beg + p.step * (p.points - 1);
    if (r > 0) std::fprintf(f, "block %d\n", r + 1);
    std::fprintf(f, "%4d%4d%4d%4d%10.2f%10.4f%10.4f%10.4f%10.7f\n", r + 1, 0, 0, p.points, 2.0,
                 tt_beg, tt_end, p.step, 1.5405929);
    const double middle = 0.5 * (tt_beg + tt_end);
    for (int i = 0; i < p.points; ++i) {
      const double x = tt_beg + p.step * i - middle;
      std::fprintf(f, "%10.2f\n", p.background + height * synthetic_shape(x, fwhm));
    }
  }
  std::fclose(f);
}

// REF.IDL and BRO.IDL in `dir`, and STOKES.GIN selecting the Stokes method.
inline void write_synthetic_run(const std::filesystem::path& dir, const SyntheticPair& p) {
  write_synthetic_file(dir / "REF.IDL", p, false);
  write_synthetic_file(dir / "BRO.IDL", p, true);
  std::FILE* f = std::fopen((dir / "STOKES.GIN").string().c_str(), "w");
  if (f == nullptr) throw std::runtime_error("cannot write " + (dir / "STOKES.GIN").string());
  std::fprintf(f, "S      110\nE\n");
  std::fclose(f);
}

}  // namespace granul::test
