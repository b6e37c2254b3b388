// A large pattern-file pair for runs at the limits: `reflections` scans of `points` points
// each, a narrow reference line and the same line broadened, pseudo-Voigt on a background of
// 100 counts with counting noise. Labels (i 1 0) are never orders of one another.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace granul::test {

struct BigPair {
  std::vector<std::string> reference, broadened;
};

inline BigPair big_pair(int reflections, int points, std::uint32_t seed = 7) {
  std::uint32_t s = seed;
  auto uniform = [&s] {
    s = s * 1664525u + 1013904223u;
    return (static_cast<double>(s) + 1.0) / 4294967297.0;
  };
  auto normal = [&] {
    const double u1 = uniform(), u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  };
  auto pseudo_voigt = [](double x, double fwhm) {
    const double u = 2.0 * x / fwhm;
    return 0.5 / (1.0 + u * u) + 0.5 * std::exp(-std::log(2.0) * u * u);
  };
  const double step = 0.01, first = 20.0, last = first + step * (points - 1);
  auto file = [&](const char* title, double fwhm) {
    std::vector<std::string> lines;
    char text[128];
    for (int r = 1; r <= reflections; ++r) {
      lines.push_back(r == 1 ? std::string(title) : "SCAN " + std::to_string(r));
      std::snprintf(text, sizeof text, "%4d%4d%4d%4d%10.2f%10.4f%10.4f%10.4f%10.7f", r, 1, 0,
                    points, 1.0, first, last, step, 1.5405981);
      lines.push_back(text);
      for (int p = 0; p < points; ++p) {
        const double x = p - 0.5 * (points - 1);
        double y = 100.0 + 10000.0 * 8.0 / fwhm * pseudo_voigt(x, fwhm);
        y += std::sqrt(y) * normal();
        std::snprintf(text, sizeof text, "%10.2f", y);
        lines.push_back(text);
      }
    }
    return lines;
  };
  return {file("BIG REFERENCE, SYNTHETIC                             2026-01-01", 8.0),
          file("BIG BROADENED, SYNTHETIC                             2026-01-01", 20.0)};
}

// Run instructions for the direct method: no S line; no plots, so the report is all results.
inline std::vector<std::string> direct_instructions() {
  return {"O       N N N N N N N N N N N N N N N N N N N N", "Q NUMBERS    60  10  50 100 150  10",
          "E"};
}

// The pair of 50 scans of 2000 points as BIGR.IDL and BIGB.IDL with the direct method's
// instructions BIG.GIN in `dir`: a run that takes seconds, for signals sent while it is busy.
template <typename Folder>
void write_big_direct_run(const Folder& dir) {
  const BigPair pair = big_pair(50, 2000);
  dir.write("BIGR.IDL", pair.reference);
  dir.write("BIGB.IDL", pair.broadened);
  dir.write("BIG.GIN", direct_instructions());
}

}  // namespace granul::test
