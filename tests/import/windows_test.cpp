// Windows cut identically from two patterns: the grid, overlaps, the measured range, gaps and
// resampling.
#include "import/windows.h"

#include <gtest/gtest.h>

namespace granul {
namespace {

// A pattern from `first` in `n` steps of `step` degrees, y = 2-theta x 100 (so a value tells
// where it was taken).
MeasuredPattern scan(double first, double step, int n, const std::string& name = "scan") {
  MeasuredPattern p;
  p.source = name;
  for (int i = 0; i < n; ++i) {
    p.two_theta.push_back(first + step * i);
    p.y.push_back(100.0 * (first + step * i));
  }
  return p;
}

void append(MeasuredPattern& p, const MeasuredPattern& more) {
  p.two_theta.insert(p.two_theta.end(), more.two_theta.begin(), more.two_theta.end());
  p.y.insert(p.y.end(), more.y.begin(), more.y.end());
}

WindowPlan plan(double centre, double width, Hkl hkl = {1, 1, 1}) {
  return {{hkl, centre}, centre - 0.5 * width, centre + 0.5 * width};
}

std::string all(const std::vector<std::string>& texts) {
  std::string s;
  for (const std::string& t : texts) s += t + "\n";
  return s;
}

TEST(Windows, BothPatternsGiveTheSamePointsOnTheMeasuredGrid) {
  const MeasuredPattern ref = scan(30.0, 0.01, 801), bro = scan(30.0, 0.01, 801);
  // Centre 35.003 lies nearest 35.00; 1 degree wide: 34.503 to 35.503 holds 34.51 ... 35.50.
  const auto w = cut_windows({plan(35.003, 1.0)}, ref, bro, {});
  ASSERT_EQ(w.size(), 1u);
  EXPECT_TRUE(w[0].problems.empty()) << all(w[0].problems);
  EXPECT_DOUBLE_EQ(w[0].step, 0.01);
  EXPECT_NEAR(w[0].start, 34.51, 1e-12);
  EXPECT_EQ(w[0].points, 100);
  EXPECT_EQ(w[0].reference.interpolated, 0u);
  EXPECT_EQ(w[0].broadened.interpolated, 0u);
  EXPECT_NEAR(w[0].reference.y.front(), 3451.0, 1e-6);
  EXPECT_EQ(w[0].reference.y, w[0].broadened.y);
}

TEST(Windows, OverlapsAndRangesAreNamedAndKeptOnlyOnRequest) {
  const MeasuredPattern ref = scan(30.0, 0.01, 501), bro = scan(30.0, 0.01, 501);
  const std::vector<WindowPlan> plans = {plan(32.0, 1.0, {1, 0, 0}), plan(32.6, 1.0, {1, 1, 0}),
                                         plan(34.8, 1.0, {2, 0, 0})};
  const auto skipped = cut_windows(plans, ref, bro, {});
  ASSERT_EQ(skipped.size(), 3u);
  EXPECT_NE(all(skipped[0].problems).find("overlaps the window of 110"), std::string::npos);
  EXPECT_NE(all(skipped[1].problems).find("overlaps the window of 100"), std::string::npos);
  // 34.3 to 35.3 runs past the end at 35.0.
  EXPECT_NE(all(skipped[2].problems).find("runs past the measured range (30 to 35 degrees)"),
            std::string::npos);
  for (const Window& w : skipped) EXPECT_EQ(w.points, 0);  // not cut
  // Kept: the last is clipped to the measured range, 34.30 ... 35.00.
  const auto kept = cut_windows(plans, ref, bro, {true});
  EXPECT_EQ(kept[2].points, 71);
  EXPECT_NEAR(kept[2].two_theta(kept[2].points - 1), 35.0, 1e-12);
}

TEST(Windows, ACentreInTheGapBetweenTwoRunsIsOutsideTheMeasuredRange) {
  MeasuredPattern ref = scan(20.0, 0.01, 101);
  append(ref, scan(30.0, 0.01, 101));
  const auto w = cut_windows({plan(25.0, 1.0), plan(30.5, 0.8, {2, 2, 2})}, ref, ref, {true});
  EXPECT_NE(all(w[0].problems).find("outside the measured range of the reference"),
            std::string::npos);
  EXPECT_EQ(w[0].points, 0);
  EXPECT_TRUE(w[1].problems.empty()) << all(w[1].problems);  // inside the second run
  EXPECT_EQ(w[1].points, 81);
}

TEST(Windows, AStepThePatternFileCannotHoldIsResampledWithAWarning) {
  // A continuous scan whose step, 0.013130..., has more than four decimals: the grid takes
  // 0.0131 and the points off it are interpolated.
  const MeasuredPattern ref = scan(4.00656514, (69.99936587 - 4.00656514) / 5026, 5027);
  const auto w = cut_windows({plan(40.0, 1.0)}, ref, ref, {});
  // The point nearest 40 is number 2741 from 0 (35.9934/0.0131303 = 2741.25), at 39.99667:
  // the grid runs through 39.9967, 37 steps down to 39.5 and 38 up to 40.5.
  ASSERT_EQ(w[0].points, 76);
  EXPECT_NEAR(w[0].start, 39.9967 - 37 * 0.0131, 1e-9);
  EXPECT_DOUBLE_EQ(w[0].step, 0.0131);
  // A measured point within 1 % of a step of a grid point is taken as it stands; the rest are
  // interpolated, exactly here since y is linear.
  EXPECT_GT(w[0].reference.interpolated, 60u);
  for (int i = 0; i < w[0].points; ++i) {
    EXPECT_NEAR(w[0].reference.y[i], 100.0 * w[0].two_theta(i), 100.0 * 0.01 * 0.0131);
  }
  EXPECT_NE(all(w[0].notes).find("reference: "), std::string::npos);
  EXPECT_NE(all(w[0].notes).find("resampled by linear interpolation onto a step of 0.0131 over"),
            std::string::npos);
}

TEST(Windows, ABroadenedPatternOnAnotherGridIsResampledOntoTheReferenceGrid) {
  const MeasuredPattern ref = scan(30.0, 0.01, 801), bro = scan(30.005, 0.02, 400);
  const auto w = cut_windows({plan(35.0, 1.0)}, ref, bro, {});
  EXPECT_EQ(w[0].reference.interpolated, 0u);
  EXPECT_EQ(w[0].broadened.interpolated, static_cast<std::size_t>(w[0].points));
  for (int i = 0; i < w[0].points; ++i)
    EXPECT_NEAR(w[0].broadened.y[i], 100.0 * w[0].two_theta(i), 1e-6);
}

}  // namespace
}  // namespace granul
