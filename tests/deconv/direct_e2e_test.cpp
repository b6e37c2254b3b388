// The bundled example run with the direct method (its instruction file without the S lines):
// every reflection is deconvoluted by the cycles to a stop, summarised and the run completes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/fixed_format.h"
#include "support/e2e.h"

namespace granul::test {
namespace {

const fs::path EXAMPLES = fs::path(GRANUL_SOURCE_DIR) / "examples";

TEST(DirectExample, EveryReflectionIsDeconvolutedAndSummarised) {
  RunFolder dir;
  dir.copy_example("LAB6.IDL");
  dir.copy_example("LAB6NC.IDL");
  std::vector<std::string> gin;
  for (const std::string& line : read_lines(EXAMPLES / "LAB6.GIN")) {
    if (line.empty() || line[0] != 'S') gin.push_back(line);  // no S line: the direct method
  }
  dir.write("LAB6.GIN", gin);
  const RunResult r = dir.run(read_lines(EXAMPLES / "answers.txt"));
  ASSERT_EQ(r.status, 0) << r.errors;

  const std::vector<std::string> labels = {"   1   0   0", "   1   1   0", "   1   1   1",
                                           "   2   0   0", "   2   2   0", "   2   2   2"};
  std::size_t from = 0;
  for (const std::string& label : labels) {
    SCOPED_TRACE(label);
    const int start =
        find_line(r.console, " Deconvolute the unfolded profile from the broadened." + label, from);
    ASSERT_GE(start, 0);
    // The cycles' lines follow, up to the stop line.
    std::size_t i = static_cast<std::size_t>(start) + 1;
    int cycles = 0;
    while (i < r.console.size() && (r.console[i].rfind("Convolution cycle", 0) == 0 ||
                                    r.console[i].rfind("Diverge in cycle", 0) == 0)) {
      ++cycles, ++i;
    }
    EXPECT_GE(cycles, 5);  // no stop test before cycle 5
    while (i < r.console.size() && r.console[i].rfind(" Stop iterating at NCY", 0) != 0) ++i;
    ASSERT_LT(i, r.console.size());
    const std::string stop = free_format({" Stop iterating at NCY ", cycles}) + " ";
    EXPECT_EQ(r.console[i].rfind(stop, 0), 0u) << r.console[i];
    from = i;
  }
  EXPECT_EQ(r.console[r.console.size() - 2], " RUN COMPLETED");

  // One summary row per reflection, and no value that is not a number.
  const std::vector<std::string> report = dir.lines("LAB6LAB6NC.GPN");
  for (const std::string& label : labels) {
    EXPECT_TRUE(std::any_of(report.begin(), report.end(), [&](const std::string& line) {
      return line.rfind(" " + label + "  UNF", 0) == 0;
    })) << label;
  }
  for (const std::string& line : report) {
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      std::transform(w.begin(), w.end(), w.begin(),
                     [](unsigned char ch) { return std::tolower(ch); });
      if (w[0] == '-' || w[0] == '+') w.erase(0, 1);
      EXPECT_TRUE(w != "nan" && w != "inf" && w != "infinity") << line;
    }
  }
}

}  // namespace
}  // namespace granul::test
