// The quick start of the README on the bundled data: the NIST LaB6 scan imported as the reference
// against the example's whole broadened pattern, then run without questions. Windows cut to
// 1.1 degrees lose the lines' tails and give a larger size than windows that fill the scan's
// measured ranges, which the import says; the wide windows give the figures the README states.
#include <gtest/gtest.h>

#include "support/tool_run.h"

namespace granul::test {
namespace {

const fs::path EXAMPLES = fs::path(GRANUL_SOURCE_DIR) / "examples";

struct QuickStart {
  RunResult import, run;
  std::vector<std::string> report;
};

QuickStart quick_start(const RunFolder& dir, const std::vector<std::string>& windows) {
  std::vector<std::string> import = {"import",
                                     "--reference",
                                     (EXAMPLES / "data" / "nist_srm660c_lab6_cuka.cif").string(),
                                     "--broadened",
                                     (EXAMPLES / "LAB6NC.xye").string(),
                                     "--cell",
                                     "4.15678",
                                     "--space-group",
                                     "Pm-3m",
                                     "--hkl",
                                     "100,110,111,200,210,211,220,310,311,222",
                                     "--as",
                                     "NIST",
                                     "LAB6NC"};
  import.insert(import.end(), windows.begin(), windows.end());
  QuickStart q;
  q.import = run_tool(dir.path(), import);
  q.run = run_tool(dir.path(), {"run", "--reference", "NIST", "--broadened", "LAB6NC",
                                "--instructions", "NIST"});
  q.report = dir.lines("NISTLAB6NC.GPN");
  return q;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The number after `lead` on the first line beginning with it, or -1.
double figure_after(const std::vector<std::string>& lines, const std::string& lead, int nth = 1) {
  for (const std::string& l : lines) {
    if (l.rfind(lead, 0) == 0 && --nth == 0) return std::stod(l.substr(lead.size()));
  }
  return -1;
}

const std::string CASE_SIZE = " PARAMETER <D(A)> =";
const std::string WA_SIZE = " ***EFFECTIVE CRYSTALLITE SIZE";

TEST(QuickStart, WindowsThatFillTheMeasuredRangesGiveTheStatedFigures) {
  RunFolder narrow_dir, wide_dir;
  const QuickStart narrow = quick_start(narrow_dir, {"--window", "1.1"});
  const QuickStart wide = quick_start(wide_dir, {"--window", "3", "--keep-overlaps"});
  for (const QuickStart* q : {&narrow, &wide}) {
    ASSERT_EQ(q->import.status, 0) << q->import.errors;
    ASSERT_EQ(q->run.status, 0) << q->run.errors;
  }
  // 1.1 degrees span 2 to 3.5 broadened FWHMs of these lines (0.32 to 0.56 degrees): the import
  // warns, names what it does to the size and the window that would keep the tails.
  const std::string said = joined(narrow.import.console);
  EXPECT_NE(said.find("every window spans fewer than 5 broadened FWHMs"), std::string::npos)
      << said;
  EXPECT_NE(said.find("the sizes too large"), std::string::npos);
  EXPECT_NE(said.find("--window 2.9 (5 times the widest broadened FWHM"), std::string::npos);
  // The scan was measured in ranges of 1.5 to 2.3 degrees around each line, narrower than 5
  // FWHMs of the lines from 200 on but for 210 (200: 1.7 against 5 x 0.3775 = 1.89 degrees;
  // 210: 2.0 against 1.94): the import says that no window helps those six, six of the ten
  // narrow windows of 1.1 degrees, and all six still narrow when cut back to the ranges.
  EXPECT_NE(said.find("6 of them lie in measured ranges"), std::string::npos) << said;
  const std::string wide_said = joined(wide.import.console);
  EXPECT_NE(wide_said.find("warning: 6 of the 10 windows span fewer than 5"), std::string::npos)
      << wide_said;
  EXPECT_NE(wide_said.find("these windows lie in measured ranges"), std::string::npos) << wide_said;

  // Cut tails make the breadths small and the size large.
  const double narrow_d = figure_after(narrow.report, CASE_SIZE);
  const double wide_d = figure_after(wide.report, CASE_SIZE);
  EXPECT_GT(narrow_d, 1.08 * wide_d) << narrow_d << " against " << wide_d;
  // Case 1 (span over sum, Cauchy) on the model's own Voigt breadths is 277.5 angstrom
  // (examples/README.md); the measured ranges still cut some tail.
  EXPECT_NEAR(wide_d, 277.5, 0.1 * 277.5);

  // The figures the README's quick start states, as the report prints them: case 1, and the
  // Warren-Averbach sizes of 100/200, 110/220, 111/222 and all ten reflections.
  EXPECT_EQ(figure_after(wide.report, CASE_SIZE), 299.0);
  EXPECT_EQ(figure_after(narrow.report, CASE_SIZE), 332.3);
  const double wa[] = {212.3, 192.0, 194.3, 204.6};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(figure_after(wide.report, WA_SIZE, s + 1), wa[s]) << s;
  EXPECT_TRUE(wide_dir.exists("NISTLAB6NC.json"));
}

}  // namespace
}  // namespace granul::test
