// The real program on two pattern files of three reflections: the breadth table gets its REF
// and BRO lines for every reflection, in file order, and the run completes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// Counts of a doublet at 28.7 and 29.3 degrees whose point at 29.00, the centroid, is no more
// than the background: a weak, noisy scan of the kind a user's data often holds.
float doublet_with_empty_centre(double tt) {
  if (std::fabs(tt - 29.0) < 0.005) return 100.0f;
  return peak(28.7, 0.1, 500)(tt) + peak(29.3, 0.1, 500)(tt) - 100.0f;
}

// The full width at half maximum, in degrees, that the measure gives to the background-free
// counts of a 101-point scan of step 0.02 from 28.00 around its centre index, worked here in
// double precision from the counts as the file holds them (two decimals).
double half_maximum_width(const std::function<float(double)>& counts, int ip) {
  std::vector<double> y(102);
  for (int i = 1; i <= 101; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", counts(28.0 + 0.02 * (i - 1)));
    y[i] = std::atof(text) - 100.0;
  }
  const double h = 0.5 * y[ip];
  double wl = 0, wr = 0;
  for (int j = ip - 1; j >= 1; --j) {
    wl += 1;
    if (y[j] <= h) {
      wl -= (h - y[j]) / (y[j + 1] - y[j]);
      break;
    }
  }
  for (int j = ip + 1; j <= 101; ++j) {
    wr += 1;
    if (y[j] <= h) {
      wr -= (h - y[j]) / (y[j - 1] - y[j]);
      break;
    }
  }
  return (wl + wr) * 0.02;
}

TEST(ProfileRun, ProfileEmptyAtItsCentroidGetsItsHalfMaximumWidth) {
  RunFolder dir;
  dir.write("REF.IDL",
            peak_file("REFTTL reference", {{1, 1, 1, 28.0, 101, peak(29.0, 0.05, 1000)}}));
  dir.write("BRD.IDL",
            peak_file("BRDTTL broadened", {{1, 1, 1, 28.0, 101, doublet_with_empty_centre}}));
  const RunResult r = dir.run({"REF",       "BRD",       "N", "N", "N", "N", "N", "N", "60",
                               "10",        "N",         "N", "5", "N", "N", "N", "N", "N",
                               "NNNNNNNNN", " 60120180", "Y", "N", "N", "N", "G"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> report = dir.lines("REFBRD.GPN");
  auto bro = std::find_if(report.begin(), report.end(), [](const std::string& l) {
    return l.rfind("    1   1   1 BRO", 0) == 0;
  });
  ASSERT_NE(bro, report.end());
  const std::string& line = *bro;
  // Centroid 29.00 (point 51, the empty one); FWHM in columns 45-50 of the row.
  EXPECT_EQ(line.substr(17, 7), "  29.00");
  const double fwhm = std::stod(line.substr(44, 6));
  EXPECT_NEAR(fwhm, half_maximum_width(doublet_with_empty_centre, 51), 0.0005 + 1e-9);
  EXPECT_GT(fwhm, 1.0);  // the whole doublet, not 0
  for (const std::string& l : report)
    EXPECT_EQ(l.find("BROADENED PROFILE"), std::string::npos) << l;
}

}  // namespace
}  // namespace granul::test
