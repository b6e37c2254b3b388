// The anode table and the wavelengths stated in comment lines.
#include "formats/wavelengths.h"

#include <gtest/gtest.h>

namespace granul {
namespace {

TEST(Wavelengths, AnodesByTheirSymbolInAnyCase) {
  // The table of Hoelzer et al. 1997 for Cu and Fe, the International Tables for Mo.
  ASSERT_NE(find_anode("cu"), nullptr);
  EXPECT_EQ(find_anode("CU")->ka1, 1.5405929);
  EXPECT_EQ(find_anode("Fe")->ka2, 1.9399730);
  EXPECT_EQ(find_anode("Mo")->ka1, 0.70930);
  EXPECT_EQ(find_anode("W"), nullptr);
  EXPECT_EQ(find_anode("C"), nullptr);
}

TEST(Wavelengths, OnlyPlainStatementsInCommentsAreTaken) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"Calibrated wavelength = 0.413909", 0.413909},
      {"Wavelength: 1.5406", 1.5406},
      {"lambda 1.54056", 1.54056},
      {"LAMBDA=1.54056 A", 1.54056},
      {"Wavelength (A) 1.5406", 1.5406},
      {"wavelength [angstrom] = 0.7093 angstrom", 0.7093},
      {"X-ray wavelength = 1.5406 \xC3\x85", 1.5406},
      // Not a plain statement of one wavelength in angstrom: nothing.
      {"wavelength = 0.15406 nm", 0},
      {"wavelength 1.5406 1.5444", 0},
      {"no wavelength in the file:", 0},
      {"Cu K-alpha1 1.5405929 angstrom.", 0},
      {"wavelength 1 = 1.5406", 0},
      {"lambda/2 filter 0.5", 0},
      {"wavelength = 1540.6", 0},  // not an X-ray or neutron wavelength in angstrom
      {"wavelength = 1.5406 \xE2\x84\xAB", 1.5406},  // the angstrom sign
      {"wavelength = 1.5406 \xC3\xA5", 0},            // a-ring in lower case is no unit
      {"wavelength = .7093e0", 0.7093},
      {"wavelength = 1.5406e", 0},
      // A comment line of many thousand letters (a fuzzer's) is read to its end, not recursed.
      {"R" + std::string(30000, 'u') + " wavelength 1.5406", 1.5406},
      {std::string(30000, 'u') + " x", 0},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto got = stated_wavelength(text);
    if (want == 0) {
      EXPECT_FALSE(got.has_value());
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_DOUBLE_EQ(*got, want);
    }
  }
}

TEST(Wavelengths, CommentLinesGiveOneWavelengthOrNone) {
  MeasuredPattern one;
  CommentWavelength stated;
  stated.look_at("sample Si", 1);
  stated.look_at("wavelength = 1.5406", 2);
  stated.look_at("lambda 1.5406", 5);  // the same again
  stated.apply_to(one);
  EXPECT_EQ(one.ka1, 1.5406);
  EXPECT_EQ(one.ka2, 0.0);
  ASSERT_EQ(one.notes.size(), 1u);
  EXPECT_NE(one.notes[0].find("from the comment on line 2"), std::string::npos) << one.notes[0];

  MeasuredPattern two;
  CommentWavelength differing;
  differing.look_at("wavelength = 1.5406", 1);
  differing.look_at("wavelength = 0.7093", 2);
  differing.apply_to(two);
  EXPECT_EQ(two.ka1, 0.0);
  ASSERT_EQ(two.notes.size(), 1u);
  EXPECT_NE(two.notes[0].find("neither is taken"), std::string::npos);

  // The file's own wavelength is kept.
  MeasuredPattern given;
  given.ka1 = 1.54;
  stated.apply_to(given);
  EXPECT_EQ(given.ka1, 1.54);
  EXPECT_TRUE(given.notes.empty());
}

}  // namespace
}  // namespace granul
