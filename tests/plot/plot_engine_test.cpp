// The plot engine: the data block and the page line by line, where points land on the grid,
// the label words, the rulers and the scale line, and what a degenerate scale draws.
#include "plot/plot_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "control/run_state.h"
#include "plot/plot_support.h"

namespace granul::test {
namespace {

// A bar stands on every fifth grid column, the first one above grid column 1. Both rulers are
// compared with this text right after their ten-character number, so it starts in print column 11.
const std::string RULER =
    "|....|....|....|....|....|....|....|....|....|....|....|....|....|....|....|....|....|"
    "....|....|....|";

// Both vectors must have the same length, because draw passes only the size of x as the number of
// points.
struct Fn {
  std::vector<float> x, y;
};

// The defaults are a unit scale with no points, so a test sets only what it is about. LT and LY
// equal the lengths of their texts, while LX is 25 for an 18-character label, which puts trailing
// blanks into the used part.
struct Call {
  float XMIN = 0, XMAX = 1, YMIN = 0, YMAX = 1;
  Fn f1, f2;
  std::string title = "A TITLE", xlab = " SIN(THETA)/LAMBDA", ylab = "BETA";
  int LT = 7, LX = 25, LY = 4;
};

// The lines one call writes: its page and its block.
struct Drawn {
  std::vector<std::string> page, block;
};

// Opens fresh in-memory units on every call, so the returned lines belong to this call alone and
// tests can index them from 0.
Drawn draw(const Call& c) {
  Units units;
  units.open_memory(PLOT_UNIT, "P.GPL");
  units.open_memory(EXPORT_UNIT, "P.GEX");
  PRNPLT(units, EXPORT_UNIT, PLOT_UNIT, c.XMIN, c.XMAX, c.YMIN, c.YMAX, c.f1.x, c.f1.y,
         static_cast<int>(c.f1.x.size()), c.title, c.xlab, c.ylab, c.f2.x, c.f2.y,
         static_cast<int>(c.f2.x.size()), c.LT, c.LX, c.LY, "REF.IDL", "BRD.IDL");
  return {units.lines(PLOT_UNIT), units.lines(EXPORT_UNIT)};
}

TEST(PrnpltBlock, NoPointsGiveHeadingsScaleAndTheFirstFunctionLineOnly) {
  const Drawn d = draw(Call{});
  // These positions are used by the other tests: title at 4, axis labels at 6 and 8, scale values
  // at 10, first function heading at 11, its points from 12. With no points the block has 13
  // lines, and no heading for function 2 appears.
  const std::vector<std::string> expected = {
      " BEGIN PLOT DATA. EXTRACT TO SUIT LOCAL PLOT PACKAGE.",
      " PLOT DATA FROM FILES: ",
      " REF.IDL" + blanks(19) + " AND BRD.IDL" + blanks(19),
      " TITLE: ",
      "A TITLE" + blanks(73),
      " HORIZONTAL AXIS: ",
      " SIN(THETA)/LAMBDA" + blanks(62),
      " VERTICLE AXIS: ",
      "BETA" + blanks(76),
      "     XMIN         XMAX         YMIN         YMAX    ",
      "  0.00000E+00  0.10000E+01  0.00000E+00  0.10000E+01",
      " FUNCTION 1 _SIN(THETA)/LAMBDA BETA",
      " END PLOT DATA. EDIT TO SUIT LOCAL PLOT PACKAGE.",
  };
  EXPECT_EQ(d.block, expected);
}

TEST(PrnpltPage, EmptyGridLineByLine) {
  const Drawn d = draw(Call{});
  // An assertion that stops the test, since the fixed indices below would run past a shorter page.
  ASSERT_EQ(d.page.size(), static_cast<std::size_t>(PAGE_LINES));
  EXPECT_EQ(d.page[0],
            "1DATA FROM FILES: REF.IDL" + blanks(19) + " AND BRD.IDL" + blanks(19) + blanks(55));
  EXPECT_EQ(d.page[1], " TITLE....A TITLE" + blanks(73) + blanks(40));
  EXPECT_EQ(d.page[2], " HORIZONTAL AXIS.... SIN(THETA)/LAMBDA" + blanks(62) + blanks(30));
  EXPECT_EQ(d.page[3], " VERTICLE AXIS....BETA" + blanks(76) + blanks(32));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.page[static_cast<std::size_t>(i)].size(), 130u);
  EXPECT_EQ(d.page[4], "  0.10E+01" + RULER);
  for (int row = 1; row <= 50; ++row) {
    const std::string margin = row % 10 == 0 ? "-" : ".";
    EXPECT_EQ(d.page[static_cast<std::size_t>(4 + row)], blanks(9) + margin + blanks(100) + ".")
        << "row " << row;
  }
  EXPECT_EQ(d.page[55], "   0.00000" + RULER);
  // XMIN, XMID and XMAX end in print columns 14, 65 and 116.
  EXPECT_EQ(d.page[56], blanks(6) + "   0.000" + blanks(43) + "   0.500" + blanks(43) + "   1.000");
}

TEST(PrnpltPage, CornersOfTheUnitScale) {
  Call c;
  // The upper corner checks the rounding: y = 1 is 47.5 rows up, which rounds to 48, and 50 - 48
  // gives row 2.
  c.f1 = {{0.0f, 1.0f}, {0.0f, 1.0f}};
  const Drawn d = draw(c);
  // (0, 0) on the bottom row at column 0, shown in column 1; (1, 1) on row 2, column 95.
  EXPECT_EQ(cells_with(d.page, '*'), (std::vector<std::pair<int, int>>{{2, 95}, {50, 1}}));
  const std::vector<BlockPoint> p = block_points(d.block, 1);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(d.block[12], " 0.00000E+00  0.00000E+00");
  EXPECT_EQ(d.block[13], " 0.10000E+01  0.10000E+01");
}

TEST(PrnpltPage, PointsFarOutsideOnTheBorderWithTheirExactValuesInTheBlock) {
  Call c;
  // Points are written to the block in the order given, whereas cells_with returns them by row and
  // then column, so the expected cells follow another order than these pairs.
  c.f1 = {{5.0f, -2.0f, 1.05f, 0.5f}, {-3.0f, 7.0f, 1.02f, 1.05f}};
  const Drawn d = draw(c);
  // 5 goes to column 475 and -3 to row 50 + 142: both on the border, as -2 and 7.
  // 1.05 is column 99.75 (100) and 1.02 row 50 - 48.45 (row 2); 1.05 high is row 0 (row 1).
  EXPECT_EQ(cells_with(d.page, '*'),
            (std::vector<std::pair<int, int>>{{1, 1}, {1, 48}, {2, 100}, {50, 100}}));
  EXPECT_EQ(d.block[12], " 0.50000E+01 -0.30000E+01");
  EXPECT_EQ(d.block[13], "-0.20000E+01  0.70000E+01");
  // The 13 lines of an empty block plus four points: limiting a cell to the border drops no point
  // from the data.
  EXPECT_EQ(d.block.size(), 17u);
}

TEST(PrnpltGrid, NearestIntegerHalvesAwayFromZeroAndTheLimits) {
  struct Case {
    float x, y;
    int row, column;
  };
  // Scale 0..95 across and 0..47.5 up: one unit per column and per row.
  const Case cases[] = {
      {2.5f, 1.5f, 48, 3},      // halves up: 3 and 2
      {3.49f, 2.49f, 48, 3},    // below the half: 3 and 2
      {-0.5f, -0.5f, 50, 1},    // -1 on both axes, limited to column 1 and row 50
      {0.49f, 49.5f, 1, 1},     // row 50 - 50 = 0 is limited to 1
      {100.4f, 47.5f, 2, 100},  // column 100 still inside
      {100.5f, 48.5f, 1, 100},  // column 101 and row 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    // With this scale the row is 50 minus the rounded y. So 48.5 rounds to 49 and reaches row 1 by
    // itself, while 49.5 rounds to 50 and gets there only through the limit.
    const GridCell g = grid_cell(c.x, c.y, 0.0f, 95.0f, 0.0f, 47.5f);
    EXPECT_EQ(g.row, c.row);
    EXPECT_EQ(g.column, c.column);
  }
}

TEST(PrnpltGrid, SecondFunctionCoversTheFirstAndHasItsOwnHeading) {
  Call c;
  c.f1 = {{0.5f, 0.0f}, {0.5f, 0.0f}};
  c.f2 = {{0.5f}, {0.5f}};
  const Drawn d = draw(c);
  // 0.5 is column 47.5 (48) and row 50 - 23.75 (26).
  EXPECT_EQ(cell(d.page, 26, 48), 'X');
  EXPECT_EQ(cell(d.page, 50, 1), '*');
  // The shared cell now shows X, so one of the two asterisks is gone from the page, though the
  // block still lists both points of function 1.
  EXPECT_EQ(cells_with(d.page, '*').size(), 1u);
  EXPECT_EQ(d.block[14], " FUNCTION 2 _SIN(THETA)/LAMBDA BETA");
  EXPECT_EQ(block_points(d.block, 2).size(), 1u);
  EXPECT_EQ(block_points(d.block, 1).size(), 2u);
}

// Headings carry each label as one word: blanks before and between characters become underscores,
// trailing blanks go. An empty word still keeps its separating blank, hence the double blank or
// the blank at the end.
TEST(PrnpltTexts, LabelWordsAndUsedLengths) {
  struct Case {
    std::string xlab, ylab;
    int LX, LY;
    const char* heading;
  };
  const Case cases[] = {
      {" SIN(THETA)/LAMBDA", "BETA", 25, 4, " FUNCTION 1 _SIN(THETA)/LAMBDA BETA"},
      {blanks(25), "BETA", 25, 4, " FUNCTION 1  BETA"},  // a blank label is an empty word
      {"X AXIS", blanks(10), 6, 10, " FUNCTION 1 X_AXIS "},
      {"LONG LABEL", "Y", 4, 1, " FUNCTION 1 LONG Y"},  // only the first LX characters
      {"  A  B  ", "Y", 8, 1, " FUNCTION 1 __A__B Y"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.heading);
    Call c;
    c.xlab = k.xlab;
    c.ylab = k.ylab;
    c.LX = k.LX;
    c.LY = k.LY;
    const Drawn d = draw(c);
    EXPECT_EQ(d.block[11], k.heading);
    // The label line of the block keeps its blanks as they are; it is only cut to LX characters
    // and padded to 80.
    EXPECT_EQ(d.block[6], pad(k.xlab.substr(0, static_cast<std::size_t>(k.LX)), 80));
  }
  Call c;
  c.title = "ABCDEFGHIJ";
  c.LT = 3;
  EXPECT_EQ(draw(c).page[1], " TITLE....ABC" + blanks(117));
}

// The top number has an exponent and two digits, the bottom one five decimals in nine characters
// after a blank. -10.00000 just fits, -1000.00000 needs eleven and turns into asterisks, and
// 0.0019956 rounds to 0.00200.
TEST(PrnpltPage, RulerNumbersAndTheirAsterisks) {
  struct Case {
    float YMIN, YMAX;
    const char* top;
    const char* bottom;
  };
  const Case cases[] = {
      {-10.0f, 2.5e6f, "  0.25E+07", " -10.00000"},
      {-1000.0f, -1.0e6f, " -0.10E+07", " *********"},
      {0.0019956f, 1.0f, "  0.10E+01", "   0.00200"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bottom);
    Call c;
    c.YMIN = k.YMIN;
    c.YMAX = k.YMAX;
    const Drawn d = draw(c);
    EXPECT_EQ(d.page[4], k.top + RULER);
    EXPECT_EQ(d.page[55], k.bottom + RULER);
  }
}

TEST(PrnpltPage, NoLineBeyondItsColumnsWhateverTheNumbers) {
  Call c;
  c.XMIN = -123456.0f;
  c.XMAX = 9.9e30f;
  c.YMIN = -3.0e-30f;
  c.YMAX = 1.0e35f;
  c.title = std::string(200, 'T');
  c.LT = 500;  // at most 80 are used
  c.xlab = std::string(90, 'H');
  c.LX = 90;
  c.f1 = {{1.0f, -1.0f}, {2.0f, 3.0f}};
  const Drawn d = draw(c);
  // An upper bound, not an equality: headings are padded to 130 columns, but grid rows and rulers
  // end at 111 and the scale line at 116.
  for (const std::string& line : d.page) EXPECT_LE(line.size(), 130u) << line;
  EXPECT_EQ(d.page[1], " TITLE...." + std::string(80, 'T') + blanks(40));
  // Each scale number has eight characters with three decimals; -123456.000 already needs eleven,
  // so all three fields are filled with asterisks.
  EXPECT_EQ(d.page[56], blanks(6) + "********" + blanks(43) + "********" + blanks(43) + "********");
}

TEST(PrnpltDegenerate, ZeroWidthRangeDrawsOnTheFirstColumnAndTheBottomRow) {
  Call c;
  c.XMIN = c.XMAX = 2.0f;
  c.YMIN = c.YMAX = 3.0f;
  // The points lie on, above and below the single scale value, yet all share one cell: with no
  // width to divide by, the offset counts as 0 whatever the coordinate. The block still tells them
  // apart.
  c.f1 = {{2.0f, 2.5f, 1.5f}, {3.0f, 4.0f, 2.0f}};
  const Drawn d = draw(c);
  EXPECT_EQ(cells_with(d.page, '*'), (std::vector<std::pair<int, int>>{{50, 1}}));
  EXPECT_EQ(d.block[12], " 0.20000E+01  0.30000E+01");
  EXPECT_EQ(d.block[13], " 0.25000E+01  0.40000E+01");
  EXPECT_EQ(d.block[14], " 0.15000E+01  0.20000E+01");
  EXPECT_EQ(d.page[56], blanks(6) + "   2.000" + blanks(43) + "   2.000" + blanks(43) + "   2.000");
}

TEST(PrnpltDegenerate, NonFiniteCoordinatesOnTheBorderAndOutOfTheBlock) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Call c;
  // Four points are drawn but only the last is listed. One infinite coordinate is enough to keep a
  // point out of the block, as (inf, 0.5) shows.
  c.f1 = {{inf, -inf, nan, 0.5f}, {0.5f, inf, nan, 0.5f}};
  const Drawn d = draw(c);
  // +inf to the right border; +inf high to row 1; a NaN counts as offset 0 on both axes.
  EXPECT_EQ(cells_with(d.page, '*'),
            (std::vector<std::pair<int, int>>{{1, 1}, {26, 48}, {26, 100}, {50, 1}}));
  const std::vector<BlockPoint> p = block_points(d.block, 1);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(d.block[12], " 0.50000E+00  0.50000E+00");
}

TEST(PrnpltState, EachCallStartsFromABlankGridAndAppendsOnePageAndOneBlock) {
  Units units;
  units.open_memory(PLOT_UNIT, "P.GPL");
  units.open_memory(EXPORT_UNIT, "P.GEX");
  const std::vector<float> one{1.0f}, none;
  for (int call = 1; call <= 2; ++call) {
    // The first call draws a point and the second none, so a grid kept between calls would show up
    // as an asterisk on the second page.
    const std::vector<float>& p = call == 1 ? one : none;
    PRNPLT(units, EXPORT_UNIT, PLOT_UNIT, 0, 1, 0, 1, p, p, static_cast<int>(p.size()), "T", "X",
           "Y", none, none, 0, 1, 1, 1, "A", "B");
  }
  const auto pages = pages_of(units.lines(PLOT_UNIT));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(cells_with(pages[0], '*').size(), 1u);
  EXPECT_TRUE(cells_with(pages[1], '*').empty());
  EXPECT_EQ(blocks_of(units.lines(EXPORT_UNIT)).size(), 2u);
  // The total also catches stray lines before or between pages, which the page count alone would
  // miss.
  EXPECT_EQ(units.lines(PLOT_UNIT).size(), 2u * PAGE_LINES);
}

TEST(PrnpltState, MorePointsAskedForThanGivenIsRefused) {
  Units units;
  units.open_memory(PLOT_UNIT, "P.GPL");
  units.open_memory(EXPORT_UNIT, "P.GEX");
  const std::vector<float> two{1.0f, 2.0f};
  // Three points are asked for from vectors of two. The second function has a count of 0, so the
  // exception can only come from the first.
  EXPECT_THROW(PRNPLT(units, EXPORT_UNIT, PLOT_UNIT, 0, 1, 0, 1, two, two, 3, "T", "X", "Y", two,
                      two, 0, 1, 1, 1, "A", "B"),
               std::invalid_argument);
}

}  // namespace
}  // namespace granul::test
