// The real program on two pattern files of three reflections: the breadth table gets its REF
// and BRO lines for every reflection, in file order, and the run completes.
#include <gtest/gtest.h>

#include "profile/profile_fixture.h"
#include "support/e2e.h"

namespace granul::test {
namespace {

TEST(ProfileRun, BreadthTableLinesOfEveryReflection) {
  RunFolder dir;
  // Peaks at 29, 33 and 47 degrees: the reference narrow, the broadened twice as wide.
  dir.write("REF.IDL",
            peak_file("REFTTL reference", {{1, 1, 1, 28.0, 101, peak(29.0, 0.05, 1000)},
                                           {2, 0, 0, 32.0, 101, peak(33.0, 0.05, 900)},
                                           {2, 2, 0, 46.0, 101, peak(47.0, 0.05, 800)}}));
  dir.write("BRD.IDL", peak_file("BRDTTL broadened", {{1, 1, 1, 28.0, 101, peak(29.0, 0.1, 500)},
                                                      {2, 0, 0, 32.0, 101, peak(33.0, 0.1, 450)},
                                                      {2, 2, 0, 46.0, 101, peak(47.0, 0.1, 400)}}));
  // Attachment, no .GIN file, then every parameter question: listings and plots off, all
  // reflections, the first three integral-breadth methods.
  const RunResult r =
      dir.run({"REF", "BRD", "N", "N", "N", "N", "N",         "N",         "60", "10", "N", "N",
               "0",   "N",   "N", "N", "N", "N", "YYYNNNNNN", " 60120180", "Y",  "N",  "Y", "G"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> report = dir.lines("REFBRD.GPN");
  const std::string heading =
      "                  CENTROID FOR REFTTL/BRDTTL BREADTHS ARE IN DEGREES TWO THETA";
  std::size_t from = 0;
  for (const char* label : {"   1   1   1", "   2   0   0", "   2   2   0"}) {
    SCOPED_TRACE(label);
    const std::string ref_head = std::string(" ") + label + " REF";
    std::size_t at = from;
    while (at < report.size() && report[at].compare(0, ref_head.size(), ref_head) != 0) ++at;
    ASSERT_LT(at + 1, report.size());
    ASSERT_GE(at, 2u);
    EXPECT_EQ(report[at - 2], heading);  // the heading and its column line come first
    const std::string& ref = report[at];
    const std::string& bro = report[at + 1];
    EXPECT_EQ(bro.substr(0, 17), std::string(" ") + label + " BRO");
    // Each line: centroid, area, integral breadth, FWHM, 39 blanks, second-moment breadth.
    EXPECT_EQ(ref.size(), 95u);
    EXPECT_EQ(ref.find('*'), std::string::npos);
    EXPECT_EQ(bro.find('*'), std::string::npos);
    from = at + 2;
  }
  EXPECT_EQ(find_line(report, " RUN COMPLETED"), static_cast<int>(report.size()) - 1);
}

}  // namespace
}  // namespace granul::test
