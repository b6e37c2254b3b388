// Profiles of plot-data blocks placed at their scans' angles, or by the report's centroids
// when a scan is not there.
#include "view/run_profiles.h"

#include <gtest/gtest.h>

namespace granul {
namespace {

// A raw block of values `y`, drawn where the printer plot would put it (anywhere: the placing
// must not use it), labelled as the plot client labels it.
PlotBlock raw_block(const std::string& which, const std::string& label,
                    const std::vector<double>& y) {
  PlotBlock b;
  b.title = "  " + which + " REFLECTION FOR LAB6  ";
  b.xlab = "TWO-THETA   REFLECTION (" + label + ")";
  for (std::size_t j = 0; j < y.size(); ++j) b.f1.push_back({99.0 + 0.5 * double(j), y[j]});
  return b;
}

PatternBlock scan(int h, double start, double step, std::size_t points) {
  PatternBlock s{{h, 0, 0}, "", 1, start, step, 1.54, std::vector<double>(points, 0.0)};
  return s;
}

TEST(RunProfiles, EachRawProfileTakesTheNextScanOfItsLabel) {
  // Two runs of the 100 scan in each file (the second a re-measurement), and a 200 scan too
  // short for its block: the second 100 block takes the second 100 scan.
  PatternScans ref{
      "R.IDL", {scan(1, 20.0, 0.02, 4), scan(2, 40.0, 0.02, 2), scan(1, 20.5, 0.01, 4)}, ""};
  PatternScans bro{"B.IDL", {scan(1, 21.0, 0.02, 4), scan(1, 21.5, 0.02, 4)}, ""};
  const std::vector<PlotBlock> blocks = {
      raw_block("REFERENCE", "   1   0   0", {1, 4, 2, 0}),
      raw_block("BROADENED", "   1   0   0", {1, 2, 2, 1}),
      raw_block("REFERENCE", "   1   0   0", {0, 2, 1, 0}),
      raw_block("REFERENCE", "   2   0   0", {0, 1, 2, 1}),
  };
  const auto out =
      reflection_profiles(blocks, {"   1   0   0", "   1   0   0", "   2   0   0"}, ref, bro, {});
  ASSERT_EQ(out.size(), 3u);
  ASSERT_EQ(out[0].reference.size(), 4u);
  EXPECT_DOUBLE_EQ(out[0].reference[1].x, 20.02);
  EXPECT_DOUBLE_EQ(out[0].reference[1].y, 1.0);  // 4 of 4
  EXPECT_DOUBLE_EQ(out[0].reference[2].y, 0.5);
  EXPECT_DOUBLE_EQ(out[0].broadened[3].x, 21.06);
  EXPECT_DOUBLE_EQ(out[1].reference[0].x, 20.5);
  EXPECT_DOUBLE_EQ(out[1].reference[3].x, 20.53);
  // The 200 scan holds two points for a block of four: drawn as the printer plot put it.
  EXPECT_DOUBLE_EQ(out[2].reference[0].x, 99.0);
  ASSERT_EQ(out[2].notes.size(), 1u);
  EXPECT_NE(out[2].notes[0].find("drawn where the printer plot places it"), std::string::npos);
  EXPECT_TRUE(out[0].notes.empty());
}

// Without the file, the report's centroid places the profile: values 1, 3, 1 have their
// centroid on the middle point, which lands on the printed 30.41 degrees.
TEST(RunProfiles, WithoutItsFileAProfileStandsOnThePrintedCentroid) {
  const PatternScans missing{"R.IDL", {}, "no such file beside the run"};
  std::map<std::string, PairBreadths> rows;
  rows["   1   1   0"].reference = ProfileRow{30.41, 1, 0.1, 0.1, 0.1};
  rows["   1   1   0"].broadened = ProfileRow{30.40, 1, 0.2, 0.2, 0.2};
  PlotBlock unfolded;
  unfolded.title = " UNFOLDED LAB6NC  LESS LAB6 ";
  unfolded.xlab = "TWO-THETA   REFLECTION PAIR (   1   1   0  ) ";
  unfolded.f1 = {{5.0, 0.0}, {5.1, 1.0}, {5.2, 1.0}, {5.3, 0.0}};
  const auto out = reflection_profiles(
      {raw_block("REFERENCE", "   1   1   0", {1, 3, 1}), unfolded}, {}, missing, missing, rows);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].reference.size(), 3u);
  EXPECT_NEAR(out[0].reference[1].x, 30.41, 1e-12);
  EXPECT_NEAR(out[0].reference[0].x, 29.91, 1e-12);  // in the block's own step of 0.5
  ASSERT_EQ(out[0].notes.size(), 1u);
  EXPECT_NE(out[0].notes[0].find("R.IDL (no such file beside the run)"), std::string::npos);
  // The unfolded profile's centroid, midway between its two middle points, on the broadened.
  ASSERT_EQ(out[0].unfolded.size(), 4u);
  EXPECT_NEAR(out[0].unfolded[1].x + 0.05, 30.40, 1e-12);
}

}  // namespace
}  // namespace granul
