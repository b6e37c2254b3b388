// The reference and broadened rows of the report's breadth tables, read by their columns.
#include "view/pair_breadths.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/errors.h"

namespace granul {
namespace {

// Column positions matter. REF and BRO rows are blank between FWHM and SEC-MOM, so splitting at
// spaces would put 0.248 in the SPAN/SUM place; it ends under SEC-MOM instead.
const std::string HEADING =
    "    REFLECTION    2THETA REL AREA INT-BRED    FWHM SPAN/SUM INTB*COS FWHM*COS SP/SM*CS  "
    "SEC-MOM NCOEF   DAMP  POWER";

// One heading serves both the REF and the BRO row, which merge into a single entry. The UNF row
// has the same indices but must neither add an entry nor alter this one.
TEST(PairBreadths, ReadsBothRowsOfEachHeadingAndTakesAsterisksForMissing) {
  const std::vector<std::string> report = {
      " some other line",
      HEADING,
      "    1   1   0 REF  30.42   619.36   0.149    0.130                                        "
      "0.248",
      "    1   1   0 BRO  30.41   421.46   0.435   ******                                        "
      "0.563",
      HEADING,  // the unfolded row's heading: its row is no pair's
      "    1   1   0  UNF 30.26  2133.08   0.337    0.246    0.336    0.211    0.154    0.211    "
      "0.506    15 0.0304 2.0000"};
  const auto rows = pair_breadths(report, "R.GPN");
  ASSERT_EQ(rows.size(), 1u);
  // The key is the row's label without its first blank: three indices, each four characters wide.
  // With other spacing, at() throws.
  const PairBreadths& p = rows.at("   1   1   0");
  ASSERT_TRUE(p.reference && p.broadened);
  EXPECT_FLOAT_EQ(p.reference->two_theta, 30.42f);
  EXPECT_FLOAT_EQ(p.reference->area, 619.36f);
  EXPECT_FLOAT_EQ(p.reference->integral_breadth, 0.149f);
  EXPECT_FLOAT_EQ(p.reference->fwhm, 0.130f);
  EXPECT_FLOAT_EQ(p.reference->second_moment, 0.248f);
  EXPECT_FLOAT_EQ(p.broadened->integral_breadth, 0.435f);
  // A field of asterisks becomes NaN, not an error, and the rest of its row is still read.
  EXPECT_TRUE(std::isnan(p.broadened->fwhm));
}

TEST(PairBreadths, AFieldThatIsNoNumberNamesTheFileAndLine) {
  // The number parses as far as 21.3, so the trailing x must be noticed for the row to be refused.
  const std::vector<std::string> report = {HEADING,
                                           "    1   0   0 REF  21.3x   389.13   0.167    0.128"};
  try {
    pair_breadths(report, "R.GPN");
    FAIL() << "read a broken row";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("R.GPN"), std::string::npos) << e.what();
    // Lines count from 1: the heading is the first, the broken row the second.
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("2THETA"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace granul
