// The bundled example run with every plot switch on: the report ends with every page in the
// order drawn, the plot-data file holds one block per page, and every block's points are the
// values the report printed for the same quantities.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "platform/fixed_format.h"
#include "plot/plot_support.h"
#include "support/e2e.h"

namespace granul::test {
namespace {

constexpr double WAVLEN = 1.5405929;  // angstrom, the wavelength of the example's scans
constexpr double DEG = 57.29578;      // degrees per radian, as the report's breadths use

using Page = std::vector<std::string>;

std::vector<double> numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// One reflection's rows of the breadth table: the numbers after the kind.
struct Rows {
  std::vector<double> ref, bro, unf;
};

std::map<std::string, Rows> breadth_rows(const std::vector<std::string>& report,
                                         std::vector<std::string>& order) {
  std::map<std::string, Rows> rows;
  for (const std::string& line : report) {
    if (line.size() < 20 || line.find_first_not_of(" 0123456789", 1) < 13) continue;
    const std::string label = line.substr(1, 12);
    if (line.substr(13, 4) == " REF") rows[label].ref = numbers(line.substr(17));
    if (line.substr(13, 4) == " BRO") rows[label].bro = numbers(line.substr(17));
    if (line.substr(13, 5) == "  UNF") {
      rows[label].unf = numbers(line.substr(18));
      order.push_back(label);
    }
  }
  return rows;
}

// The number that follows `key` on the first line holding it at or after `from`.
double after(const std::vector<std::string>& report, const std::string& key, std::size_t& from) {
  for (; from < report.size(); ++from) {
    const std::size_t at = report[from].find(key);
    if (at != std::string::npos) return numbers(report[from].substr(at + key.size())).at(0);
  }
  ADD_FAILURE() << "no line with '" << key << "'";
  return 0;
}

void expect_rel(double got, double want, double rel, const std::string& what) {
  EXPECT_NEAR(got, want, rel * std::fabs(want)) << what;
}

double middle_abscissa(const std::vector<BlockPoint>& p) {
  return (p[p.size() / 2 - 1].x + p[p.size() / 2].x) / 2;
}

class PlotsOfTheExample : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new RunFolder;
    for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"}) dir_->copy_example(name);
    const RunResult r =
        dir_->run(read_lines(fs::path(GRANUL_SOURCE_DIR) / "examples" / "answers.txt"));
    ASSERT_EQ(r.status, 0) << r.errors;
    report_ = dir_->lines("LAB6LAB6NC.GPN");
    plot_ = dir_->lines("LAB6LAB6NC.GPL");
    pages_ = pages_of(plot_);
    blocks_ = blocks_of(dir_->lines("LAB6LAB6NC.GEX"));
    rows_ = breadth_rows(report_, order_);
  }
  static void TearDownTestSuite() { delete dir_; }

  // The pages (and their blocks) whose title begins with `title`, in the order drawn.
  static std::vector<std::size_t> drawn(const std::string& title) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      if (pages_[i].at(1).compare(10, title.size(), title) == 0) found.push_back(i);
    }
    return found;
  }

  static RunFolder* dir_;
  static std::vector<std::string> report_, plot_, order_;
  static std::vector<Page> pages_, blocks_;
  static std::map<std::string, Rows> rows_;
};

RunFolder* PlotsOfTheExample::dir_ = nullptr;
std::vector<std::string> PlotsOfTheExample::report_, PlotsOfTheExample::plot_,
    PlotsOfTheExample::order_;
std::vector<Page> PlotsOfTheExample::pages_, PlotsOfTheExample::blocks_;
std::map<std::string, Rows> PlotsOfTheExample::rows_;

TEST_F(PlotsOfTheExample, ReportEndsWithEveryPageInTheOrderDrawnAndOneBlockEach) {
  // Per reflection: reference, broadened, coefficients, unfolded; then the nine cases, the three
  // coefficient plots, and a strain and a size plot for each of the four subsets.
  std::vector<std::string> want;
  for (int r = 0; r < 6; ++r) {
    for (const char* t : {"  REFERENCE", "  BROADENED", " FROM PLTFCO", " UNFOLDED"}) {
      want.push_back(t);
    }
  }
  for (const char* t :
       {" SPANOSUM .. CAUCHY ", " SEC MOM  .. CAUCHY ", " FWHM     .. CAUCHY ",
        " SPANOSUM .. GAUSS", " SEC MOM  .. GAUSS", " FWHM     .. GAUSS",
        " SPANOSUM .. CAUCHY-GAUSS", " SEC MOM  .. CAUCHY-GAUSS", " FWHM     .. CAUCHY-GAUSS"}) {
    want.push_back(t);
  }
  for (const char* t : {"FCOEF AT \"L\" =    50.00A.", "FCOEF AT \"L\" =   100.00A.",
                        "FCOEF AT \"L\" =   150.00A."}) {
    want.push_back(t);
  }
  for (int s = 0; s < 4; ++s) {
    want.push_back(" <EPSILON(L)**2>**(1/2) LAB6  /LAB6NC ");
    want.push_back(" CRYSTALLITE SIZE LAB6   LAB6NC");
  }
  ASSERT_EQ(pages_.size(), want.size());
  ASSERT_EQ(blocks_.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "page " << i + 1);
    EXPECT_EQ(pages_[i].size(), static_cast<std::size_t>(PAGE_LINES));
    EXPECT_EQ(pages_[i][1].substr(10, want[i].size()), want[i]);
    EXPECT_EQ(blocks_[i].at(4), pages_[i][1].substr(10, 80));  // the same title in its block
    for (const std::string& line : pages_[i]) EXPECT_LE(line.size(), 130u);
  }
  // The plot file, each line as a 130-column text, then the blank line and the last line.
  ASSERT_GE(report_.size(), plot_.size() + 2);
  const std::size_t first = report_.size() - 2 - plot_.size();
  for (std::size_t i = 0; i < plot_.size(); ++i) {
    ASSERT_EQ(report_[first + i], pad(plot_[i], 130)) << "plot line " << i + 1;
  }
  EXPECT_EQ(report_[report_.size() - 2], "");
  EXPECT_EQ(report_.back(), " RUN COMPLETED");
}

TEST_F(PlotsOfTheExample, RawAndUnfoldedPlotsStandAboutThePrintedCentroids) {
  const std::vector<int> points = {191, 231, 201, 171, 214, 189};  // of the directory
  ASSERT_EQ(order_.size(), 6u);
  const auto ref = drawn("  REFERENCE"), bro = drawn("  BROADENED"), unf = drawn(" UNFOLDED");
  ASSERT_EQ(ref.size(), 6u);
  for (std::size_t r = 0; r < 6; ++r) {
    const Rows& row = rows_.at(order_[r]);
    SCOPED_TRACE(order_[r]);
    const auto pr = block_points(blocks_[ref[r]], 1), pb = block_points(blocks_[bro[r]], 1);
    const auto pu = block_points(blocks_[unf[r]], 1);
    // An odd scan is drawn with one point less.
    EXPECT_EQ(pr.size(), static_cast<std::size_t>(points[r] - points[r] % 2));
    EXPECT_EQ(pb.size(), pr.size());
    // The middle of each profile stands at the centroid of its row (2THETA, two decimals).
    EXPECT_NEAR(middle_abscissa(pr), row.ref.at(0), 0.0051);
    EXPECT_NEAR(middle_abscissa(pb), row.bro.at(0), 0.0051);
    EXPECT_NEAR(middle_abscissa(pu), row.unf.at(0), 0.0051);
    EXPECT_EQ(pu.size() & (pu.size() - 1), 0u) << "a Fourier table length";
    // One window for the pair, centred on the reference centroid.
    const std::vector<double> wr = numbers(blocks_[ref[r]].at(10));
    const std::vector<double> wb = numbers(blocks_[bro[r]].at(10));
    EXPECT_EQ(wr.at(0), wb.at(0));
    EXPECT_EQ(wr.at(1), wb.at(1));
    EXPECT_NEAR((wr[0] + wr[1]) / 2, row.ref.at(0), 0.0051);
  }
}

TEST_F(PlotsOfTheExample, CoefficientPlotsHoldTheKeptCoefficients) {
  const auto fco = drawn(" FROM PLTFCO");
  ASSERT_EQ(fco.size(), 6u);
  for (std::size_t r = 0; r < 6; ++r) {
    SCOPED_TRACE(order_.at(r));
    const int NCOEF = static_cast<int>(rows_.at(order_[r]).unf.at(9));
    const auto p = block_points(blocks_[fco[r]], 1);
    ASSERT_EQ(p.size(), static_cast<std::size_t>(NCOEF));
    for (int k = 0; k < NCOEF; ++k) EXPECT_EQ(p[static_cast<std::size_t>(k)].x, k);
    EXPECT_EQ(numbers(blocks_[fco[r]].at(10)).at(1), std::max(24, NCOEF - 1));
  }
}

// The survey's points from the UNF rows: sin(theta)/lambda and the breadths in 1/angstrom,
// which the rows print in degrees times cos(theta)/lambda (or, for the second moment, alone).
TEST_F(PlotsOfTheExample, CasePointsAreTheBreadthsOfTheUnfoldedRows) {
  for (int K = 1; K <= 9; ++K) {
    SCOPED_TRACE(testing::Message() << "case " << K);
    const std::size_t page = 24 + static_cast<std::size_t>(K - 1);
    const auto p = block_points(blocks_.at(page), 1);
    ASSERT_EQ(p.size(), 6u);
    double xmax = -1e8, ymax = -1e8;
    for (std::size_t j = 0; j < 6; ++j) {
      const std::vector<double>& u = rows_.at(order_[j]).unf;
      const double theta = u.at(0) / 2 / DEG;
      const double sthl = std::sin(theta) / WAVLEN, cthl = std::cos(theta) / WAVLEN;
      const int measure = (K - 1) % 3;  // span over sum, second moment, half-maximum width
      const double breadth = measure == 0   ? u.at(7) / DEG
                             : measure == 1 ? u.at(8) / DEG * cthl
                                            : u.at(6) / DEG;
      const bool cauchy = K <= 3, gauss = K >= 4 && K <= 6;
      expect_rel(p[j].x, cauchy ? sthl : sthl * sthl, cauchy ? 1e-3 : 2e-3, "x");
      expect_rel(p[j].y, gauss ? breadth * breadth : breadth, gauss ? 1.2e-2 : 6e-3, "y");
      xmax = std::max(xmax, p[j].x);
      ymax = std::max(ymax, p[j].y);
    }
    // The scale reaches the largest point; the line runs from the intercept to the largest x.
    const std::vector<double> sc = numbers(blocks_[page].at(10));
    EXPECT_NEAR(sc.at(1), xmax, 1e-5 * xmax);
    EXPECT_NEAR(sc.at(3), ymax, 1e-5 * ymax);
    const auto line = block_points(blocks_[page], 2);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].x, 0.0);
    EXPECT_NEAR(line[1].x, xmax, 1e-5 * xmax);
  }
}

// <D> and epsilon of each case come from the intercept and the slope of the line it draws.
TEST_F(PlotsOfTheExample, CaseLinesGiveThePrintedSizeAndStrain) {
  std::size_t at = 0;
  for (int K = 1; K <= 9; ++K) {
    SCOPED_TRACE(testing::Message() << "case " << K);
    const double D = after(report_, " PARAMETER <D(A)> =", at);
    const double EPS = after(report_, " PARAMETER EPSILON =", at);
    const auto line = block_points(blocks_.at(24 + static_cast<std::size_t>(K - 1)), 2);
    ASSERT_EQ(line.size(), 2u);
    const double B = line[0].y, SLOPE = (line[1].y - line[0].y) / line[1].x;
    const bool gauss = K >= 4 && K <= 6;
    expect_rel(B, gauss ? 1 / (D * D) : 1 / D, 1e-3, "intercept");
    if (EPS > 0) {
      const double want = gauss ? 16 * EPS * EPS : K <= 3 ? 4 * EPS : 4 * EPS * WAVLEN;
      expect_rel(SLOPE, want, 2e-3, "slope");
    } else {
      EXPECT_LE(SLOPE, 1e-4 * B / line[1].x) << "a strain of 0 comes from a falling line";
    }
  }
}

// The coefficient plots: 1/d squared of each reference centroid, and the line fitted to them.
TEST_F(PlotsOfTheExample, CoefficientPlotsAtThreeLengthsWithTheirFittedLines) {
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k + 1);
    const Page& b = blocks_.at(33 + k);
    const auto p = block_points(b, 1);
    ASSERT_EQ(p.size(), 6u);
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t j = 0; j < 6; ++j) {
      const double s = 2 * std::sin(rows_.at(order_[j]).ref.at(0) / 2 / DEG) / WAVLEN;
      expect_rel(p[j].x, s * s, 2e-3, "x");
      n += 1, sx += p[j].x, sy += p[j].y, sxx += p[j].x * p[j].x, sxy += p[j].x * p[j].y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double cept = (sy - slope * sx) / n;
    const auto line = block_points(b, 2);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_NEAR(line[0].y, cept, 1e-4);
    EXPECT_NEAR(line[1].y, cept + slope * line[1].x, 1e-4);
    EXPECT_EQ(numbers(b.at(10)), (std::vector<double>{0, line[1].x, -0.2, 1.0}));
  }
}

// Strain and size plots of each subset against its Warren-Averbach result block.
TEST_F(PlotsOfTheExample, StrainAndSizePlotsOfEachSubset) {
  std::size_t at = 0;
  for (std::size_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(testing::Message() << "subset " << s + 1);
    const double size = after(report_, "***EFFECTIVE CRYSTALLITE SIZE", at);
    const double eps50 = after(report_, "***STRAIN AT L =  50 ANG", at);
    const double eps100 = after(report_, "***STRAIN AT L = 100 ANG", at);
    const double eps200 = after(report_, "***STRAIN AT L = 200 ANG", at);
    const double NSTOK = after(report_, " NUMBER OF COEFFICIENTS =", at);
    std::string members;
    for (++at; at < report_.size() && report_[at].rfind(" ***OF REFLECTIONS", 0) != 0;) ++at;
    for (++at; at < report_.size() && report_[at].size() == 14; ++at) {
      members += report_[at].substr(2, 12);
    }
    const Page& strain = blocks_.at(36 + 2 * s);
    const Page& sizes = blocks_.at(37 + 2 * s);
    EXPECT_EQ(strain.at(8), pad(" ROOT MEAN EPSILON-STRAIN FOR: " + members.substr(0, 48), 80));

    // Every column length but L = 0, each at its printed strain.
    const auto e = block_points(strain, 1);
    ASSERT_EQ(e.size(), static_cast<std::size_t>(NSTOK) - 1);
    for (std::size_t i = 0; i < e.size(); ++i) EXPECT_EQ(e[i].x, 10.0 * (i + 1));
    expect_rel(e[4].y, eps50, 1e-3, "L = 50");
    expect_rel(e[9].y, eps100, 1e-3, "L = 100");
    expect_rel(e[19].y, std::min(eps200, 0.01), 1e-3, "L = 200");

    // A(L) from A(0) = 1; the initial-slope line meets the L axis at the effective size.
    const auto a = block_points(sizes, 1);
    ASSERT_EQ(a.size(), static_cast<std::size_t>(NSTOK));
    EXPECT_EQ(a[0].x, 0.0);
    EXPECT_EQ(a[0].y, 1.0);
    const auto line = block_points(sizes, 2);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[1].y, 0.0);
    EXPECT_NEAR(line[1].x, std::min(size, 10.0 * (NSTOK - 1)), 0.051);
    EXPECT_EQ(numbers(sizes.at(10)), (std::vector<double>{0, 10.0 * (NSTOK + 20), 0, 1.02}));
  }
}

}  // namespace
}  // namespace granul::test
