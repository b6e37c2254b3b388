// A large text pattern costs its bytes and its numbers: no table of its lines, no room doubled
// while the columns grow (measured in the child's peak resident set).
#include <gtest/gtest.h>

#include <cstdio>

#include "support/e2e.h"
#include "support/peak_memory.h"

namespace granul::test {
namespace {

TEST(TextColumns, ALargePatternCostsItsBytesAndItsPointsOnce) {
  RunFolder f;
  constexpr long POINTS = 2'000'000;
  std::size_t bytes = 0;
  {  // made and let go before the run, so that the measured child shares none of it
    std::string text;
    char line[32];
    for (long i = 0; i < POINTS; ++i) {
      text.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "%.5f %ld\n",
                                                               10 + i * 1e-5, 1000 + i % 97)));
    }
    text += "the end\n";  // a fault on the last line: the reader holds every point then
    std::ofstream(f / "big.xy", std::ios::binary) << text;
    bytes = text.size();
  }
  const MeasuredRun r = run_measured(f.path(), {"import", "--reference", "big.xy", "--broadened",
                                                "big.xy", "--as", "R", "B", "--peaks", "10:a"});
  EXPECT_EQ(r.status, 2) << r.errors;
  EXPECT_NE(r.errors.find("big.xy, line 2000001"), std::string::npos) << r.errors;
  // The file (28 MB) once, two columns of 8-byte numbers (32 MB) with a quarter to spare, and
  // 10 MiB for the program; a table of the lines (16 bytes each) or a doubling would pass it.
  const long bound_kib = static_cast<long>(bytes / 1024 + 1.25 * POINTS * 16 / 1024) + 10 * 1024;
  if (PEAK_IS_THE_PROGRAMS) {
    EXPECT_LT(r.peak_kib, bound_kib);
  }
}

}  // namespace
}  // namespace granul::test
