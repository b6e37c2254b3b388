// The powder CIF reader on gemmi's parser: the wavelengths a radiation type names, and the
// parser's faults as messages with the file and the line.
#include <gtest/gtest.h>

#include "formats/readers.h"

namespace granul {
namespace {

const std::string SCAN = "loop_ _pd_meas_2theta_scan _pd_meas_counts_total\n 20.0 5 20.1 6\n";

TEST(PowderCif, ARadiationTypeWithoutNumbersGivesTheAnodesStandardLines) {
  struct Case {
    std::string type;
    double ka1, ka2, ratio;  // the physics table's K-alpha lines; ratio 0.5 with both
  };
  const std::vector<Case> cases = {
      {"'Cu K\\a'", 1.5405929, 1.5444140, 0.5},
      {"CuKa", 1.5405929, 1.5444140, 0.5},
      {"'Co K-alpha'", 1.7889960, 1.7928350, 0.5},
      {"'Cr K\\a~1,2~'", 2.2897260, 2.2936510, 0.5},
      {"'Mo K\\a~1~'", 0.70930, 0, 0},
      {"'Ag K\xCE\xB1'", 0.55941, 0.56380, 0.5},
      {"'Cu K\\b'", 0, 0, 0},
      {"neutron", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const MeasuredPattern p =
        read_measured("data_x\n_diffrn_radiation_type " + c.type + "\n" + SCAN, "r.cif");
    EXPECT_EQ(p.ka1, c.ka1);
    EXPECT_EQ(p.ka2, c.ka2);
    EXPECT_EQ(p.ka2_ratio, c.ratio);
    ASSERT_EQ(p.notes.size(), 1u);  // what was taken, or that nothing was
    EXPECT_NE(p.notes[0].find(c.ka1 > 0 ? "standard" : "no wavelength taken"), std::string::npos)
        << p.notes[0];
  }
}

TEST(PowderCif, NumbersInTheFileWinOverTheNamedRadiation) {
  const MeasuredPattern p = read_measured(
      "data_x\n_diffrn_radiation_type 'Cu K\\a'\n_diffrn_radiation_wavelength 1.5406(1)\n" + SCAN,
      "n.cif");
  EXPECT_EQ(p.ka1, 1.5406);
  EXPECT_EQ(p.ka2, 0.0);
  EXPECT_TRUE(p.notes.empty());
}

TEST(PowderCif, NullAndQuotedValues) {
  // '?' and '.' are no value: a missing title falls back to the block name; quoted numbers
  // and a text field are read as their text.
  const MeasuredPattern p = read_measured(
      "data_scan\n_pd_phase_name ?\n_pd_meas_step_count_time '2.5'\n"
      "loop_ _pd_meas_2theta_scan _pd_meas_intensity_total\n"
      "20.0 \"5.5\"\n;20.1\n;\n6\n",
      "q.cif");
  // A byte-order mark and a CRLF line end, as Windows editors write them.
  EXPECT_EQ(read_measured("\xEF\xBB\xBF"
                          "data_x\r\n" +
                              SCAN,
                          "bom.cif")
                .y.size(),
            2u);
  EXPECT_EQ(p.title, "scan");
  EXPECT_EQ(p.counting_time, 2.5);
  EXPECT_EQ(p.two_theta, (std::vector<double>{20.0, 20.1}));
  EXPECT_EQ(p.y, (std::vector<double>{5.5, 6}));
}

TEST(PowderCif, ParseFaultsNameTheFileAndTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"data_x\n_pd_phase_name 'open\n" + SCAN, "u.cif, line 2: unterminated 'string'"},
      {"_pd_phase_name x\n", "u.cif, line 1: expected block header (data_)"},
      {"data_x\n_pd_phase_name a\n_pd_phase_name b\n" + SCAN,
       "u.cif, line 3 (data_x): duplicate tag _pd_phase_name"},
      {"data_x\n_pd_phase_name\n" + SCAN, "u.cif, line 2 (data_x): _pd_phase_name has no value"},
      {"data_x\nloop_ _pd_meas_2theta_scan _pd_meas_counts_total\n 20.0 5\n\n 2O.1 6\n",
       "u.cif, line 5 (_PD_MEAS_2THETA_SCAN): '2O.1' is not a number"},
      {"data_scan\n_pd_phase_name a\n" + SCAN + "data_SCAN\n_pd_phase_name b\n" + SCAN,
       // the second heading after the first block's two lines and the two of SCAN
       "u.cif, line 5: a second data block data_SCAN (the first is on line 1)"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      read_pdcif(text, "u.cif");
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace granul
