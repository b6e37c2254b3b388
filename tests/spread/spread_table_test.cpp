// The statistics of a figure over the replicas and the marks and lines of the table.
#include "spread/spread_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace granul {
namespace {

TEST(SpreadTable, StatisticsOfKnownValues) {
  // 1..5: mean 3, sample variance 10/4; percentiles at (n - 1) p = 0.64, 2 and 3.36 steps.
  const Spread s = spread_of({5, 3, NAN, 1, 4, 2, INFINITY});
  EXPECT_EQ(s.n, 5);
  EXPECT_DOUBLE_EQ(s.mean, 3.0);
  EXPECT_DOUBLE_EQ(s.sd, std::sqrt(2.5));
  EXPECT_DOUBLE_EQ(s.p16, 1.64);
  EXPECT_DOUBLE_EQ(s.median, 3.0);
  EXPECT_DOUBLE_EQ(s.p84, 4.36);
  // An even count: the median halfway between the middle two, 1.5 steps from the lowest.
  EXPECT_DOUBLE_EQ(spread_of({4, 1, 2, 30}).median, 3.0);
  EXPECT_EQ(spread_of({}).n, 0);
  const Spread one = spread_of({7});
  EXPECT_EQ(one.n, 1);
  EXPECT_EQ(one.p16, 7);
  EXPECT_EQ(one.median, 7);
  EXPECT_EQ(one.p84, 7);
}

// A figure of reflection `label` ("   2   2   2"), or of case 1 when there is none.
Figure figure(const std::string& key, FigureKind kind, double value, const std::string& label,
              const std::string& quantity) {
  const bool reflection = !label.empty();
  const std::string hkl =
      reflection ? label.substr(3, 1) + " " + label.substr(7, 1) + " " + label.substr(11, 1) : "";
  return {
      key,      key, kind, value, label, reflection ? "reflection" : "case", reflection ? hkl : "1",
      quantity, hkl};
}

// A breadth as a run gives it: a float, held as the double 0.20000000298023224.
const double BREADTH = static_cast<double>(0.2f);

// Two reflections, one resolved (ratio 3) and one not (1.1); a size that spreads 25 %, a strain
// that spreads 50 %.
SpreadTable table_of_four() {
  const std::vector<Figure> measured = {
      figure("A ratio", FigureKind::RATIO, 3.0, "   1   1   1", "breadth_ratio"),
      figure("B ratio", FigureKind::RATIO, 1.1, "   2   2   2", "breadth_ratio"),
      figure("B breadth", FigureKind::BREADTH, BREADTH, "   2   2   2", "fwhm"),
      figure("size", FigureKind::SIZE, 100.0, "", "size"),
      figure("strain", FigureKind::STRAIN, 1e-3, "", "epsilon")};
  std::vector<std::vector<double>> values;
  for (const double d : {-1.0, 1.0}) {  // each column: mean m, sample sd |d| * sqrt(2) * step
    values.push_back({3.0 + 0.01 * d, 1.1, BREADTH, 100.0 + 25.0 / std::sqrt(2.0) * d,
                      1e-3 + 0.5e-3 / std::sqrt(2.0) * d});
  }
  return spread_table(measured, values, 9);
}

TEST(SpreadTable, MarksUnresolvedReflectionsAndWideFigures) {
  const SpreadTable t = table_of_four();
  std::string marks;
  for (const SpreadRow& row : t.rows) marks += mark_of(row);
  // The breadth of 2 2 2 does not spread at all; it is marked because its reflection's ratio, 1.1,
  // is below 1.2.
  EXPECT_EQ(marks, " !!!~");  // both figures of 2 2 2, the size, the strain
  EXPECT_NEAR(t.rows[3].spread.sd / t.rows[3].spread.mean, 0.25, 1e-12);
}

TEST(SpreadTable, LinesUnderTheTableSayWhy) {
  SpreadTable t = table_of_four();
  // Set by hand, since the table is built from finite values only.
  t.failures = {{"the stop 'X'", 2}};
  const std::vector<std::string> lines = table_lines(t);
  const auto has = [&](const std::string& text) {
    for (const std::string& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(" ! The broadening is too small beside the instrument's for the marked figures"));
  EXPECT_TRUE(
      has("   2   2   2: its broadened integral breadth is only  1.10 times the reference's"));
  EXPECT_FALSE(has("   1   1   1: its broadened"));
  // Only the size counts here; the strain has its own line and mark.
  EXPECT_TRUE(has("1 figure spreads over the replicas by more than 20 % of its mean."));
  EXPECT_TRUE(has(" ~ 1 strain spreads over the replicas by more than 20 % of its mean"));
  EXPECT_TRUE(has(" 2 of 2 replicas did not complete"));
  EXPECT_TRUE(has("2 ended with: the stop 'X'"));
}

TEST(SpreadTable, NothingToSayAboutAQuietResolvedRun) {
  SpreadTable t = table_of_four();
  // Keeps only the ratio of 1 1 1, whose sd is about 0.5 % of its mean.
  t.rows.erase(t.rows.begin() + 1, t.rows.end());
  for (const std::string& l : table_lines(t)) {
    EXPECT_EQ(l.find("!"), std::string::npos) << l;
    EXPECT_EQ(l.find("~"), std::string::npos) << l;
  }
}

TEST(SpreadTable, CsvHoldsEveryRowWithWhereItComesFromAndItsMark) {
  const std::vector<std::string> csv = table_csv(table_of_four());
  ASSERT_EQ(csv.size(), 6u);
  EXPECT_EQ(csv[0],
            "figure,group,id,hkl,quantity,unit,measured,mean,median,std_dev,p16,p84,"
            "relative_std_dev,replicas,runs,mark,reason");
  // Both replicas at 1.1: every statistic 1.1, no spread.
  EXPECT_EQ(csv[2],
            "B ratio,reflection,2 2 2,2 2 2,breadth_ratio,,1.1,1.1,1.1,0.0,1.1,1.1,0.0,2,2,!,"
            "breadth ratio below 1.2");
  // The float's shortest decimal, not the 17 digits of the double it became.
  EXPECT_EQ(csv[3].rfind("B breadth,reflection,2 2 2,2 2 2,fwhm,deg 2-theta,0.2,0.2,0.2,0.0,", 0),
            0u)
      << csv[3];
  // 100 -+ 25/sqrt(2): mean and median 100, sample sd 25, a relative spread of 0.25 (not 25 %).
  EXPECT_EQ(csv[4].rfind("size,case,1,,size,angstrom,100.0,100.0,100.0,25.0,", 0), 0u) << csv[4];
  EXPECT_NE(csv[4].find(",0.25,2,2,!,relative std dev above 20 %"), std::string::npos) << csv[4];
  EXPECT_NE(csv[5].find(",~,relative std dev above 20 %"), std::string::npos) << csv[5];
}

}  // namespace
}  // namespace granul
