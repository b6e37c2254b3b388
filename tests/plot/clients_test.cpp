// The plot clients on run states filled by hand: the points each one hands to the engine, its
// scale, and its title and labels at their exact lengths with the run values in place.
#include "plot/clients.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/run_state.h"
#include "plot/plot_support.h"
#include "support/run_state_fixture.h"

namespace granul::test {
namespace {

// Each label is three indices of four columns, 12 characters in all; the exact label lengths
// checked below count on that width.
const std::string L100 = "   1   0   0";
const std::string L111 = "   1   1   1";
const std::string L200 = "   2   0   0";
const std::string L222 = "   2   2   2";
const std::string L311 = "   3   1   1";

// A run state whose plot and export units live in memory, so the tests read the output back
// without touching the disk. The two names have exactly six characters, "LAB6  " with its blanks,
// because titles are compared character by character.
std::unique_ptr<RunState> plot_state() {
  auto rs = state_with_report();
  rs->IO.LUPLT = PLOT_UNIT;
  rs->IO.LUEXP = EXPORT_UNIT;
  rs->units.open_memory(PLOT_UNIT, "LAB6LAB6NC.GPL");
  rs->units.open_memory(EXPORT_UNIT, "LAB6LAB6NC.GEX");
  rs->FILNAM.FNREF = pad("LAB6.IDL", 26);
  rs->FILNAM.FNBRD = pad("LAB6NC.IDL", 26);
  rs->CINPT.TTLREF = "LAB6  ";
  rs->CINPT.TTLBRD = "LAB6NC";
  return rs;
}

std::vector<std::vector<std::string>> pages(const RunState& rs) {
  return pages_of(rs.units.lines(PLOT_UNIT));
}
std::vector<std::vector<std::string>> blocks(const RunState& rs) {
  return blocks_of(rs.units.lines(EXPORT_UNIT));
}

// The title and the two labels as the page shows them, each cut to its used length.
struct Texts {
  std::string title, xlab, ylab;
};
// LT, LX and LY are the used lengths of title, x label and y label, which begin at offsets 10, 20
// and 18 of the page's second, third and fourth lines. A missing line throws through at(); a line
// that ends early gives a shorter text, which then fails the comparison.
Texts page_texts(const std::vector<std::string>& page, int LT, int LX, int LY) {
  return {page.at(1).substr(10, static_cast<std::size_t>(LT)),
          page.at(2).substr(20, static_cast<std::size_t>(LX)),
          page.at(3).substr(18, static_cast<std::size_t>(LY))};
}

// The block's scale line: XMIN, XMAX, YMIN, YMAX as written.
const std::string& scale_line(const std::vector<std::string>& block) { return block.at(10); }

void expect_points(const std::vector<BlockPoint>& got, const std::vector<BlockPoint>& want,
                   double tolerance) {
  // The sizes must agree before got[i] is read. The assertion leaves only this helper, so the
  // calling test goes on with its other checks.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "point " << i + 1);
    EXPECT_NEAR(got[i].x, want[i].x, tolerance);
    EXPECT_NEAR(got[i].y, want[i].y, tolerance);
  }
}

// A 201-point scan from 36.40 to 38.40 degrees in steps of 0.01; the widest scan of the run
// spans 2.30 degrees. Reference values i, broadened values i - 25.
void raw_scan(RunState& rs) {
  // 201 points are the 200 steps of 0.01 between 36.40 and 38.40 plus the first point. The
  // centroids CENR and CENB count steps from TTBEG and differ, so a mix-up of the two profiles
  // shows in the abscissas.
  rs.RECRD9.NPTS = 201;
  rs.RECRD7.TTBEG = 36.4f;
  rs.RECRD7.TTEND = 38.4f;
  rs.RECRD7.DELTT = 0.01f;
  rs.IO.TTSPAN = 2.3f;
  rs.IO.CENR = 100.3f;
  rs.IO.CENB = 95.0f;
  rs.CRCRD7.HKLLAB = L111;
  for (int i = 1; i <= 201; ++i) {
    rs.RECRD9.REFY(i) = static_cast<float>(i);
    rs.RECRD9.BROY(i) = static_cast<float>(i - 25);
  }
}

TEST(Pltraw, OddScanDrawnWithAnEvenCountAboutItsCentroid) {
  auto rs = plot_state();
  raw_scan(*rs);
  PLTRAW(PlotContext::of(*rs), 10);
  const auto p = block_points(blocks(*rs).at(0), 1);
  // 200 points: point 100 + i at 36.40 + (100.3 + i) 0.01, point 101 - i at 36.40 +
  // (100.3 - i) 0.01; the values 1..200, the 201st left out.
  ASSERT_EQ(p.size(), 200u);
  // Worked for i = 100: the first point is at 36.40 + 0.3 x 0.01 = 36.403 and the last at 36.40 +
  // 200.3 x 0.01 = 38.403. The middle pair, i = 1, stands one step either side of the centroid at
  // 37.403.
  expect_points({p[0], p[99], p[100], p[199]},
                {{36.403, 1}, {37.393, 100}, {37.413, 101}, {38.403, 200}}, 1e-4);
}

TEST(Pltraw, PairSharesTheWindowOfTheReferenceCentroid) {
  auto rs = plot_state();
  raw_scan(*rs);
  // 10 draws the reference profile and 11 the broadened one, as the two titles below confirm; each
  // call adds one page and one block.
  PLTRAW(PlotContext::of(*rs), 10);
  PLTRAW(PlotContext::of(*rs), 11);
  const auto b = blocks(*rs);
  const auto pg = pages(*rs);
  ASSERT_EQ(b.size(), 2u);
  ASSERT_EQ(pg.size(), 2u);
  // Window 36.40 + (100.3 -+ 100) 0.01 -+ (2.30 - 2.00) / 2; down to -10 at least.
  EXPECT_EQ(scale_line(b[0]), "  0.36253E+02  0.38553E+02 -0.10000E+02  0.20000E+03");
  // The broadened minimum, 1 - 25 = -24, lies below -10 and so becomes YMIN, while the reference
  // minimum of 1 leaves YMIN at -10. YMAX is 200 - 25 = 175 because the 201st value is not drawn.
  EXPECT_EQ(scale_line(b[1]), "  0.36253E+02  0.38553E+02 -0.24000E+02  0.17500E+03");
  EXPECT_EQ(pg[0].back(), pg[1].back());  // the same scale line on both pages
  // The broadened profile stands about its own centroid, 95.0 steps.
  const auto p = block_points(b[1], 1);
  // Points 100 and 101 lie one step either side of 36.40 + 95.0 x 0.01 = 37.35, with the values
  // 100 - 25 and 101 - 25.
  expect_points({p[99], p[100]}, {{37.34, 75}, {37.36, 76}}, 1e-4);

  const Texts ref = page_texts(pg[0], 34, 40, 40);
  EXPECT_EQ(ref.title, "  REFERENCE REFLECTION FOR LAB6   ");
  EXPECT_EQ(ref.xlab, "TWO-THETA   REFLECTION (" + L111 + ")   ");
  EXPECT_EQ(ref.ylab, " REFLECTION INTENSITY OF " + L111 + "   ");
  EXPECT_EQ(page_texts(pg[1], 34, 40, 40).title, "  BROADENED REFLECTION FOR LAB6NC ");
  // Offset 44 is the title's start, 10, plus its 34 characters; the 86 blanks fill the line to 130
  // columns.
  EXPECT_EQ(pg[1][1].substr(44), blanks(86));  // nothing beyond the used 34 characters
}

TEST(Pltufo, UnfoldedProfileAboutItsCentroidInTheScanWindow) {
  auto rs = plot_state();
  raw_scan(*rs);
  rs->EMERG.NFFT = 256;
  rs->CNTRD.XCENU = 128.0f;
  rs->IO.IREF = 3;
  rs->EMERGC.LABELS(3, 1) = L111;
  for (int i = 1; i <= 256; ++i) rs->RECRD9.REFY(i) = 0.001f * static_cast<float>(i - 100);
  PLTUFO(PlotContext::of(*rs));
  const auto b = blocks(*rs).at(0);
  const auto p = block_points(b, 1);
  // 201 steps of 0.01 over 256 table steps: 0.0078515625 a step; point 128 + i at
  // 36.40 + (128 + i) step and point 129 - i at 36.40 + (128 - i) step.
  ASSERT_EQ(p.size(), 256u);
  // The middle points are 127 and 129 steps from the start, so nothing stands at the centroid
  // itself. The last point, at 36.40 + 2.01 = 38.41, lies past the XMAX of 38.40 and is still in
  // the block.
  expect_points({p[0], p[127], p[128], p[255]},
                {{36.4, -0.099},
                 {36.4 + 127 * 0.0078515625, 0.028},
                 {36.4 + 129 * 0.0078515625, 0.029},
                 {36.4 + 256 * 0.0078515625, 0.156}},
                6e-4);
  // Here the window is the scan's own, TTBEG to TTEND, without the widening to TTSPAN that the raw
  // profiles get. YMIN and YMAX are the table's ends, 0.001 (1 - 100) and 0.001 (256 - 100).
  EXPECT_EQ(scale_line(b), "  0.36400E+02  0.38400E+02 -0.99000E-01  0.15600E+00");
  const Texts t = page_texts(pages(*rs).at(0), 30, 45, 40);
  EXPECT_EQ(t.title, " UNFOLDED LAB6NC  LESS LAB6   ");
  EXPECT_EQ(t.xlab, "TWO-THETA   REFLECTION PAIR (" + L111 + "  ) ");
  EXPECT_EQ(t.ylab, " RESIDUE DUE TO BROADENING" + L111 + "  ");
}

// XMAX is the last harmonic, NCOEF - 1, but at least 24: 13 coefficients give 24 and 40 give 39.
// YMIN follows the lowest coefficient drawn, 1 - 0.075 x 39 = -1.925 in the second case. The 130
// moduli asked for there are cut to 120.
TEST(Pltfco, CoefficientsAndModuliAgainstHarmonicsFromZeroToAtLeast24) {
  struct Case {
    int NCOEF, NMAG;
    const char* scale;
    std::size_t moduli;
  };
  // FCOEF(k) = 1 - 0.075 (k - 1): 1.0 down to 0.1 at k = 13, -0.2 at k = 17, ...
  const Case cases[] = {
      {13, 13, "  0.00000E+00  0.24000E+02  0.10000E+00  0.10000E+01", 13},
      {40, 130, "  0.00000E+00  0.39000E+02 -0.19250E+01  0.10000E+01", 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.NCOEF);
    // A fresh state for each case, because the units gather output and page 0 and block 0 are read
    // back below.
    auto rs = plot_state();
    rs->IO.IREF = 2;
    rs->EMERG.NCOEF(2) = c.NCOEF;
    rs->EMERG.NMAG = c.NMAG;
    for (int k = 1; k <= 120; ++k) {
      rs->FOUR.FCOEF(k) = 1.0f - 0.075f * static_cast<float>(k - 1);
      rs->EMERG.STKMAG(k) = 1.5f;  // above the range: the top row
    }
    PLTFCO(PlotContext::of(*rs));
    const auto b = blocks(*rs).at(0);
    EXPECT_EQ(scale_line(b), c.scale);
    const auto f1 = block_points(b, 1);
    ASSERT_EQ(f1.size(), static_cast<std::size_t>(c.NCOEF));
    expect_points({f1.front(), f1.back()}, {{0, 1.0}, {c.NCOEF - 1.0, 1.0 - 0.075 * (c.NCOEF - 1)}},
                  1e-5);
    EXPECT_EQ(block_points(b, 2).size(), c.moduli);
    const auto page = pages(*rs).at(0);
    // The moduli are marked X and the coefficients *. A modulus of 1.5 does not stretch YMAX
    // beyond 1.0; it goes to row 1, above the row that YMAX itself falls on.
    EXPECT_EQ(cell(page, 1, 1), 'X');
    EXPECT_EQ(cell(page, 2, 1), '*');  // FCOEF(1) = YMAX on row 2
    EXPECT_EQ(b.at(11), " FUNCTION 1 _1/d _Stokes_coef.");
    const Texts t = page_texts(page, 12, 6, 16);
    EXPECT_EQ(t.title + t.xlab + t.ylab, " FROM PLTFCO 1/d   Stokes coef.   ");
  }
}

TEST(Pltbmo, CasePointsWithTheFittedLineToTheLargestAbscissa) {
  struct Case {
    std::vector<float> x;
    double xe;
  };
  const Case cases[] = {{{0.1f, 0.3f, 0.2f}, 0.3}, {{-0.3f, -0.1f}, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xe);
    auto rs = plot_state();
    Table<float, 100> X, Y;
    const int N = static_cast<int>(c.x.size());
    for (int i = 1; i <= N; ++i) {
      X(i) = c.x[static_cast<std::size_t>(i - 1)];
      // The points lie on 0.1 x, while the line passed in is 0.1 x + 0.001; the small offset tells
      // the line's ends from the data.
      Y(i) = 0.1f * X(i);
    }
    Table<float, 4> SC;
    // SC is XMIN, XMAX, YMIN, YMAX and must reach the scale line unchanged, whatever the points
    // are.
    SC(1) = 0.0f, SC(2) = 0.4f, SC(3) = 0.0f, SC(4) = 0.05f;
    const std::string xlab = pad(" SIN(THETA)/LAMBDA", 25), ylab = pad(" INTEGRAL BREADTH", 25);
    const std::string title = pad(" CAUCHY INTEGRAL BREADTH", 25);
    PLTBMO(PlotContext::of(*rs), X, Y, N, SC, xlab, ylab, title, 0.1f, 0.001f, "LAB6  ", "LAB6NC");
    const auto b = blocks(*rs).at(0);
    EXPECT_EQ(scale_line(b), "  0.00000E+00  0.40000E+00  0.00000E+00  0.50000E-01");
    // Points outside the scale stay in the block: both points of the second case have negative
    // coordinates and are still counted.
    EXPECT_EQ(block_points(b, 1).size(), c.x.size());
    expect_points(block_points(b, 2), {{0, 0.001}, {c.xe, 0.1 * c.xe + 0.001}}, 1e-7);
    const Texts t = page_texts(pages(*rs).at(0), 25, 25, 25);
    EXPECT_EQ(t.title, title);
    EXPECT_EQ(t.xlab, xlab);
    EXPECT_EQ(t.ylab, ylab);
    // In the block's function line the labels lose their trailing padding, and the blanks left
    // become underscores.
    EXPECT_EQ(b.at(11), " FUNCTION 1 _SIN(THETA)/LAMBDA _INTEGRAL_BREADTH");
  }
}

TEST(Pltbmc, ThreePagesWithTheirOwnLinesAndCoefficientsOutsideTheRangeOnTheBorder) {
  auto rs = plot_state();
  rs->INPT.NREFS = 3;
  const float s2[] = {0.25f, 0.5f, 0.75f};
  // k = 1 on the line 0.75 - s2; k = 2 below -0.2 and above 1.0; k = 3 on 1.0 - 0.4 s2.
  const float fcl[3][3] = {{0.5f, 0.25f, 0.0f}, {-0.5f, 1.5f, 0.2f}, {0.9f, 0.8f, 0.7f}};
  for (int j = 1; j <= 3; ++j) {
    rs->EMERG.S2REF(j) = s2[j - 1];
    // k picks the column length PLOTL(k), and with it the page; j picks the reflection. The fill
    // values are listed by k first.
    for (int k = 1; k <= 3; ++k) rs->EMERG.FCL(k, j) = fcl[k - 1][j - 1];
  }
  rs->IO.PLOTL(1) = 50.0f;
  rs->IO.PLOTL(2) = 100.0f;
  rs->IO.PLOTL(3) = 150.0f;
  PLTBMC(PlotContext::of(*rs));
  const auto pg = pages(*rs);
  const auto b = blocks(*rs);
  ASSERT_EQ(pg.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  const char* lengths[] = {"  50.00", " 100.00", " 150.00"};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k + 1);
    const Texts t = page_texts(pg[static_cast<std::size_t>(k)], 25, 25, 25);
    EXPECT_EQ(t.title, std::string("FCOEF AT \"L\" =  ") + lengths[k] + "A.");
    EXPECT_EQ(t.title.substr(16, 7), lengths[k]);  // columns 17 to 23
    EXPECT_EQ(t.xlab, " (1/D)**2  LAB6   LAB6NC ");
    EXPECT_EQ(t.ylab, "   FCOEF OF REFLECTIONS  ");
    // One scale serves all three pages: XMAX is the largest S2REF, and YMIN and YMAX stay at -0.2
    // and 1.0 even on the second page, whose coefficients reach -0.5 and 1.5.
    EXPECT_EQ(scale_line(b[static_cast<std::size_t>(k)]),
              "  0.00000E+00  0.75000E+00 -0.20000E+00  0.10000E+01");
    EXPECT_EQ(block_points(b[static_cast<std::size_t>(k)], 1).size(), 3u);
  }
  // The lines run from 0 to XMAX: the first falls to 0.75 - 0.75 = 0, the third to 1.0 - 0.4 x
  // 0.75 = 0.7.
  expect_points(block_points(b[0], 2), {{0, 0.75}, {0.75, 0.0}}, 1e-6);
  expect_points(block_points(b[2], 2), {{0, 1.0}, {0.75, 0.7}}, 1e-6);
  // -0.5 at 0.25 and 1.5 at 0.5 (columns 31.7 and 63.3): bottom and top rows.
  EXPECT_EQ(cell(pg[1], 50, 32), '*');
  // The columns 31.7 and 63.3 round to 32 and 63.
  EXPECT_EQ(cell(pg[1], 1, 63), '*');
}

// Subsets 1 (111, 222, 311), 2 (100, 200) and 3 (five members) over the directory.
void subsets(RunState& rs) {
  // ISUB(i, s) holds the i-th member of subset s as a row number in LABELS, so subset 2, {4, 5},
  // stands for 100 and 200. NSUB(s) is the member count. All numbers are 1-based, hence the shifts
  // from the C++ indices.
  const std::string labels[] = {L111, L222, L311, L100, L200};
  for (int r = 1; r <= 5; ++r) rs.EMERGC.LABELS(r, 1) = labels[r - 1];
  const std::vector<std::vector<int>> members = {{1, 2, 3}, {4, 5}, {1, 2, 3, 4, 5}};
  for (int s = 1; s <= 3; ++s) {
    const auto& m = members[static_cast<std::size_t>(s - 1)];
    rs.EMERG.NSUB(s) = static_cast<int>(m.size());
    for (std::size_t i = 0; i < m.size(); ++i) rs.EMERG.ISUB(static_cast<int>(i) + 1, s) = m[i];
  }
}

TEST(Pltepz, PositiveStrainsCappedAndTheLabelOfTheSubsetAnalysed) {
  auto rs = plot_state();
  subsets(*rs);
  rs->FOUR.NSTOK = 6;
  // EPSL(n) belongs to the length L = 10 (n - 1), so the six values cover 0 to 50. They include a
  // zero, a value above the cap of 0.01 and a negative one.
  const float eps[] = {0.0f, 0.002f, 0.015f, -0.001f, 0.004f, 0.003f};
  for (int n = 1; n <= 6; ++n) rs->EMERG.EPSL(n) = eps[n - 1];
  // ISET changes only the label; the strains stay the same, so the points are checked on the first
  // block alone.
  for (int set = 1; set <= 3; ++set) {
    rs->EMERG.ISET = set;
    PLTEPZ(PlotContext::of(*rs));
  }
  const auto b = blocks(*rs);
  const auto pg = pages(*rs);
  ASSERT_EQ(b.size(), 3u);
  // L = 0 and the negative strain at L = 30 left out; 0.015 shown as 0.01.
  expect_points(block_points(b[0], 1), {{10, 0.002}, {20, 0.01}, {40, 0.004}, {50, 0.003}}, 1e-9);
  EXPECT_EQ(scale_line(b[0]), "  0.00000E+00  0.50000E+02  0.00000E+00  0.10000E-01");
  // The head takes 31 of the label's 80 characters, which leaves room for four labels of 12 and
  // one blank. Subset 3 has five members, so its fifth, 200, is left out.
  const std::string head = " ROOT MEAN EPSILON-STRAIN FOR: ";
  const std::string want[] = {head + L111 + L222 + L311 + blanks(13),
                              head + L100 + L200 + blanks(25),
                              head + L111 + L222 + L311 + L100 + blanks(1)};
  for (std::size_t s = 0; s < 3; ++s) {
    SCOPED_TRACE(s + 1);
    const Texts t = page_texts(pg[s], 38, 37, 80);
    EXPECT_EQ(t.ylab, want[s]);
    EXPECT_EQ(b[s].at(8), want[s]);
    EXPECT_EQ(t.title, " <EPSILON(L)**2>**(1/2) LAB6  /LAB6NC ");
    EXPECT_EQ(t.xlab, " COLUMN LENGTH L(N) IN ANGSTROMS     ");
  }
}

TEST(Pltepz, OneCoefficientGivesNoPoints) {
  auto rs = plot_state();
  subsets(*rs);
  // The single coefficient belongs to L = 0, which is not drawn, so no point remains.
  rs->FOUR.NSTOK = 1;
  rs->EMERG.ISET = 2;
  PLTEPZ(PlotContext::of(*rs));
  const auto b = blocks(*rs).at(0);
  EXPECT_TRUE(block_points(b, 1).empty());
  // The block keeps its heading lines even without points, so readers of the scale line still find
  // it at its place.
  EXPECT_EQ(b.size(), 13u);
  EXPECT_EQ(scale_line(b), "  0.00000E+00 -0.10000E+07  0.00000E+00  0.10000E-01");
}

TEST(Pltdef, InitialSlopeLineEndsOnTheAxisWithinTheColumnLengths) {
  struct Case {
    float SLOPE;
    double xe;
  };
  // Twelve coefficients: the lengths 0..110; -B/SLOPE limited to 0..110.
  const Case cases[] = {{-0.01f, 100.0}, {-0.001f, 110.0}, {0.0f, 110.0}, {0.01f, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.SLOPE);
    auto rs = plot_state();
    rs->FOUR.NSTOK = 12;
    for (int n = 1; n <= 12; ++n) rs->SZDATA.AL(n) = 1.0f - 0.05f * static_cast<float>(n - 1);
    PLTDEF(PlotContext::of(*rs), c.SLOPE, 1.0f);
    const auto b = blocks(*rs).at(0);
    // Up to (12 + 20) 10 across and 1.02 A(1) up.
    EXPECT_EQ(scale_line(b), "  0.00000E+00  0.32000E+03  0.00000E+00  0.10200E+01");
    const auto f1 = block_points(b, 1);
    ASSERT_EQ(f1.size(), 12u);
    expect_points({f1[0], f1[11]}, {{0, 1.0}, {110, 0.45}}, 1e-6);
    // The line ends at height 0 even where the limit moved its end: for -0.001 it is drawn to
    // (110, 0).
    expect_points(block_points(b, 2), {{0, 1.0}, {c.xe, 0.0}}, 1e-6);
    const Texts t = page_texts(pages(*rs).at(0), 31, 35, 22);
    EXPECT_EQ(t.title, " CRYSTALLITE SIZE LAB6   LAB6NC");
    EXPECT_EQ(t.xlab, " COLUMN LENGTH L(N) IN ANGSTROMS   ");
    EXPECT_EQ(t.ylab, " SIZE COEFFICIENT A   ");
  }
}

}  // namespace
}  // namespace granul::test
