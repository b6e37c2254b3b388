// Reading the plot-data export back: blocks with one or two functions, an empty block, and
// every way a block can break, each named by file and line.
#include "view/plot_data.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace granul {
namespace {

// A block as the plot engine writes it: a case with three points and its two-point line.
std::vector<std::string> case_block() {
  return {" BEGIN PLOT DATA. EXTRACT TO SUIT LOCAL PLOT PACKAGE.",
          " PLOT DATA FROM FILES: ",
          " LAB6.IDL                   AND LAB6NC.IDL                ",
          " TITLE: ",
          " SPANOSUM .. CAUCHY      ",
          " HORIZONTAL AXIS: ",
          " SIN(THETA)/LAMBDA",
          " VERTICLE AXIS: ",
          " SPANOSUM*COS FUN",
          "     XMIN         XMAX         YMIN         YMAX    ",
          "  0.00000E+00  0.41419E+00  0.00000E+00  0.41600E-02",
          " FUNCTION 1 _SIN(THETA)/LAMBDA _SPANOSUM*COS_FUN",
          " 0.11439E+00  0.37300E-02",
          " 0.16307E+00  0.37200E-02",
          " 0.41419E+00  0.41600E-02",
          " FUNCTION 2 _SIN(THETA)/LAMBDA _SPANOSUM*COS_FUN",
          " 0.00000E+00  0.35454E-02",
          " 0.41419E+00  0.41517E-02",
          " END PLOT DATA. EDIT TO SUIT LOCAL PLOT PACKAGE."};
}

TEST(PlotData, ReadsTextsScaleAndBothFunctions) {
  std::vector<std::string> lines = case_block();
  const std::vector<std::string> second = case_block();
  lines.insert(lines.end(), second.begin(), second.end());
  const std::vector<PlotBlock> blocks = read_plot_data(lines, "R.GEX");
  // A fatal check, because blocks[0] and blocks[1] are indexed below.
  ASSERT_EQ(blocks.size(), 2u);
  const PlotBlock& b = blocks[0];
  // The reader drops the padding after the text but keeps the leading blank.
  EXPECT_EQ(b.title, " SPANOSUM .. CAUCHY");
  EXPECT_EQ(b.xlab, " SIN(THETA)/LAMBDA");
  EXPECT_EQ(kind_of(b), PlotKind::BreadthCase);
  // Both sides are compared as floats, so digits beyond single precision cannot fail the check.
  EXPECT_FLOAT_EQ(static_cast<float>(*b.XMAX), 0.41419f);
  EXPECT_FLOAT_EQ(static_cast<float>(*b.YMAX), 0.0041600f);
  ASSERT_EQ(b.f1.size(), 3u);
  EXPECT_FLOAT_EQ(static_cast<float>(b.f1[1].x), 0.16307f);
  EXPECT_FLOAT_EQ(static_cast<float>(b.f1[1].y), 0.0037200f);
  ASSERT_TRUE(b.has_f2);
  ASSERT_EQ(b.f2.size(), 2u);
  EXPECT_FLOAT_EQ(static_cast<float>(b.f2[0].y), 0.0035454f);
  EXPECT_EQ(blocks[1].number, 2);
  EXPECT_EQ(blocks[1].first_line, 20);
}

TEST(PlotData, BlockWithoutPointsAndScaleOfAsterisks) {
  std::vector<std::string> lines = case_block();
  lines.erase(lines.begin() + 12, lines.begin() + 18);  // every point and the second function
  // Fortran fills a field with asterisks when the number does not fit. Here that is XMAX, which
  // must come back without a value while YMAX on the same line is still read.
  lines[10] = "  0.00000E+00 ************  0.00000E+00  0.10000E+01";
  const std::vector<PlotBlock> blocks = read_plot_data(lines, "R.GEX");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].f1.empty());
  EXPECT_FALSE(blocks[0].has_f2);
  EXPECT_FALSE(blocks[0].XMAX.has_value());
  EXPECT_TRUE(blocks[0].YMAX.has_value());
}

TEST(PlotData, BrokenBlocksNameTheFileAndLine) {
  struct Case {
    const char* what;
    std::size_t keep;         // lines kept from the start (all when 0)
    int edited;               // line changed, from 1 (none when 0)
    const char* replacement;  // its new text
    const char* expected;     // in the message
  };
  const std::vector<Case> cases = {
      {"cut inside the points", 14, 0, "",
       "R.GEX line 15: the plot-data block that begins on line 1 breaks off"},
      {"cut before the END line", 18, 0, "",
       "R.GEX line 19: the plot-data block that begins on line 1 breaks off"},
      {"cut in the heading", 3, 0, "",
       "R.GEX line 4: the plot-data block that begins on line 1 breaks off"},
      {"heading edited", 0, 4, " TITEL: ", "R.GEX line 4: expected ' TITLE:'"},
      {"a point edited", 0, 13, " 0.11439E+00  0.3x300E-02", "R.GEX line 13"},
      {"a blank line among the points", 0, 14, "",
       "R.GEX line 14: expected a point or the END line"},
      {"no BEGIN line", 0, 1, " SOMETHING ELSE", "R.GEX line 1: expected the BEGIN line"},
      {"no FUNCTION 1 line", 0, 12, " FUNCTION 3 X Y", "R.GEX line 12: expected ' FUNCTION 1...'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = case_block();
    if (c.keep > 0) lines.resize(c.keep);
    // The table counts lines from 1 as the messages do, hence the minus one.
    if (c.edited > 0) lines[static_cast<std::size_t>(c.edited - 1)] = c.replacement;
    try {
      read_plot_data(lines, "R.GEX");
      // Non-fatal, so the remaining rows still run when one block is wrongly accepted.
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(PlotData, MissingFileIsNamed) {
  try {
    // The folder does not exist either, so opening must fail, and the message must hold the path
    // as it was passed.
    read_plot_data_file("/nonexistent/folder/R.GEX");
    ADD_FAILURE() << "no error";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/folder/R.GEX"), std::string::npos);
  }
}

TEST(PlotData, KindsByTitle) {
  const std::vector<std::pair<std::string, PlotKind>> titles = {
      {"  REFERENCE REFLECTION FOR LAB6  ", PlotKind::RawProfile},
      {"  BROADENED REFLECTION FOR LAB6NC ", PlotKind::RawProfile},
      {" UNFOLDED LAB6NC  LESS LAB6 ", PlotKind::UnfoldedProfile},
      {" FROM PLTFCO", PlotKind::StokesCoefficients},
      {" FWHM     .. CAUCHY-GAUSS", PlotKind::BreadthCase},
      {" FCOEF AT \"L\" =    50.00A.", PlotKind::CoefficientsAtL},
      {" <EPSILON(L)**2>**(1/2) LAB6  /LAB6NC ", PlotKind::Strain},
      {" CRYSTALLITE SIZE LAB6   LAB6NC", PlotKind::Size},
      {" SOMETHING ELSE", PlotKind::Other}};
  for (const auto& [title, kind] : titles) {
    // Only the title is set, so the kind has to follow from it without points, labels or scale.
    PlotBlock b;
    b.title = title;
    EXPECT_EQ(kind_of(b), kind) << title;
  }
}

}  // namespace
}  // namespace granul
