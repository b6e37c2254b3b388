// The format readers on small files written for the test: the layouts no real file here
// covers, and bad input, which each reader refuses with the file, the place and the reason.
#include <gtest/gtest.h>

#include "formats/readers.h"

namespace granul {
namespace {

// Each test passes a short text and an invented file name through one helper to read_measured, so
// choosing the format is tested along with parsing. The accepted texts are checked field by field
// on the returned pattern: positions, intensities, uncertainties and what the header gives. The
// refused texts sit in one table, and a loop expects an InputError for each. No file is opened and
// the tests share no state, so they can run in any order.
MeasuredPattern read(const std::string& name, const std::string& text,
                     const std::string& block = "") {
  // The helper takes the name first and read_measured takes the text first; both are strings, so a
  // swap would still compile.
  return read_measured(text, name, {block});
}

TEST(SmallFiles, TextColumnsWithHeaderCommentsAndSeparators) {
  // A spreadsheet export: column names, semicolons, comments of all three marks.
  const MeasuredPattern p = read("scan.csv",
                                 "! exported\n"
                                 "; by hand\n"
                                 "2theta;counts\n"
                                 "10.00;100\n"
                                 "10.02; 121\n"
                                 "# a remark between data lines\n"
                                 "10.04 ,144\n");
  // The three data lines separate their columns by ";", "; " and " ,", and the remark between them
  // must not add or end points.
  EXPECT_EQ(p.two_theta, (std::vector<double>{10.00, 10.02, 10.04}));
  EXPECT_EQ(p.y, (std::vector<double>{100, 121, 144}));
  // Two columns give no uncertainties, so the vector stays empty instead of being filled with
  // zeros or square roots.
  EXPECT_TRUE(p.sigma.empty());
  // A column headed "counts" is not taken as proof that the values are raw counts.
  EXPECT_FALSE(p.counts);
  EXPECT_EQ(p.title, "exported");
  // Three tab-separated columns: the third is the uncertainty.
  const MeasuredPattern e = read("scan.xye", "20\t4\t2\r\n20.5\t9\t3\r\n");
  // The lines end in CR LF, so the last field must be read as 2 without the carriage return.
  EXPECT_EQ(e.sigma, (std::vector<double>{2, 3}));
}

TEST(SmallFiles, GsasEsdLayoutInCentidegrees) {
  // BANK: 3 points from 1000 centidegrees in steps of 5; ESD: intensity and esd pairs, F8.0.
  const MeasuredPattern p = read("esd.gsa",
                                 "title line\n"
                                 "BANK 1 3 1 CONS 1000 5 0 0 ESD\n"
                                 "   100.0    10.0   200.0    14.1   300.0    17.3\n");
  EXPECT_EQ(p.format, "GSAS ESD");
  // Centidegrees divided by 100: 1000, 1005 and 1010 become 10.0, 10.05 and 10.1. The comparison
  // is exact, so stepping that gathers rounding error would fail here.
  EXPECT_EQ(p.two_theta, (std::vector<double>{10.0, 10.05, 10.1}));
  // The six numbers alternate, so the odd ones are intensities and the even ones their esds.
  EXPECT_EQ(p.y, (std::vector<double>{100, 200, 300}));
  EXPECT_EQ(p.sigma, (std::vector<double>{10, 14.1, 17.3}));
  EXPECT_EQ(p.title, "title line");
}

TEST(SmallFiles, PowderCifFromTheRangeWithCountsAndTheirUncertainties) {
  const MeasuredPattern p = read("counts.cif",
                                 "data_scan\n"
                                 "_pd_meas_2theta_range_min 30.00\n"
                                 "_pd_meas_2theta_range_max 30.04\n"
                                 "_pd_meas_2theta_range_inc 0.02\n"
                                 "_pd_meas_step_count_time 2.5\n"
                                 "_diffrn_radiation_wavelength 1.5406\n"
                                 "_pd_phase_name 'Si powder'\n"
                                 "loop_\n"
                                 "_pd_meas_counts_total\n"
                                 "  100(10) 144(12)\n"
                                 "  1.21e2\n");
  // There is no position column: 30.00 + i * 0.02 for i = 0 to 2 ends at the stated maximum 30.04,
  // and these three points match the three values of the loop. With one column, the line break
  // inside the loop has no meaning.
  EXPECT_EQ(p.two_theta, (std::vector<double>{30.00, 30.02, 30.04}));
  EXPECT_EQ(p.y, (std::vector<double>{100, 144, 121}));
  // 100(10): su 10; 144(12): su 12; 1.21e2 has none, so no statistics for it.
  EXPECT_EQ(p.sigma, (std::vector<double>{10, 12, 0}));
  EXPECT_TRUE(p.counts);
  EXPECT_EQ(p.counting_time, 2.5);
  EXPECT_EQ(p.ka1, 1.5406);
  EXPECT_EQ(p.title, "Si powder");
}

TEST(SmallFiles, PowderCifWavelengthLoopAndNamedBlock) {
  const std::string cif =
      "data_instrument\n"
      "loop_ _diffrn_radiation_wavelength _diffrn_radiation_wavelength_wt\n"
      "  1.540593 1.0  1.544414 0.5\n"
      "data_first\n"
      "loop_ _pd_meas_2theta_scan _pd_meas_intensity_total\n"
      "  20.0 5.0  20.1 6.0\n"
      "data_second\n"
      "loop_ _pd_meas_2theta_scan _pd_meas_intensity_total _pd_meas_intensity_total_su\n"
      "  40.0 7.5 0.5  40.1 8.5 0.25\n";
  // The block is asked for without its "data_" prefix here and with it in the last check; both
  // forms must find it.
  const MeasuredPattern p = read("two.cif", cif, "second");
  EXPECT_EQ(p.two_theta, (std::vector<double>{40.0, 40.1}));
  EXPECT_EQ(p.sigma, (std::vector<double>{0.5, 0.25}));
  // The wavelengths stand in data_instrument, not in the chosen block, so they must be carried
  // over from another block of the file.
  EXPECT_EQ(p.ka1, 1.540593);
  EXPECT_EQ(p.ka2, 1.544414);
  // The ratio comes from the weights, 0.5 / 1.0.
  EXPECT_EQ(p.ka2_ratio, 0.5);
  EXPECT_EQ(read("two.cif", cif, "data_first").y, (std::vector<double>{5.0, 6.0}));
}

TEST(SmallFiles, XrdmlListPositionsAndRates) {
  // Rates in counts per second over 2 s per point become counts.
  const MeasuredPattern p =
      read("list.xrdml",
           "<?xml version=\"1.0\"?>\n"
           "<xrdMeasurements><xrdMeasurement><scan><dataPoints>\n"
           "<positions axis=\"2Theta\" unit=\"deg\"><listPositions>10 10.1 10.25"
           "</listPositions></positions>\n"
           "<commonCountingTime unit=\"seconds\">2</commonCountingTime>\n"
           "<intensities unit=\"cps\">5 7.5 10</intensities>\n"
           "</dataPoints></scan></xrdMeasurement></xrdMeasurements>\n");
  // The spacing is uneven, 0.1 and then 0.15, so positions taken from the first and last alone
  // would give a wrong middle point.
  EXPECT_EQ(p.two_theta, (std::vector<double>{10, 10.1, 10.25}));
  // Rate times time: 5 * 2 = 10, 7.5 * 2 = 15, 10 * 2 = 20.
  EXPECT_EQ(p.y, (std::vector<double>{10, 15, 20}));
  EXPECT_TRUE(p.counts);
}

TEST(SmallFiles, RasAttenuatorColumnMultipliesTheCounts) {
  // Step 0.02 at 1.2 deg/min: 1 s per step; the second point was counted under a factor 10.
  const MeasuredPattern p =
      read("att.ras",
           "*RAS_DATA_START\n*RAS_HEADER_START\n"
           "*MEAS_SCAN_STEP \"0.0200\"\n*MEAS_SCAN_SPEED \"1.2000\"\n"
           "*MEAS_SCAN_SPEED_UNIT \"deg/min\"\n*HW_XG_WAVE_LENGTH_ALPHA1 \"1.540593\"\n"
           "*RAS_HEADER_END\n*RAS_INT_START\n"
           "30.00 100 1\n30.02 400 10\n"
           "*RAS_INT_END\n*RAS_DATA_END\n");
  EXPECT_EQ(p.y, (std::vector<double>{100, 4000}));
  // The root is taken before the factor is applied; the root of the multiplied 4000 would be about
  // 63 instead of 200.
  EXPECT_EQ(p.sigma, (std::vector<double>{10, 200}));  // sqrt(100); 10 sqrt(400)
  // This time is worked out from step and speed, so it is allowed the few last-place units of
  // rounding that the exact comparisons are not.
  EXPECT_DOUBLE_EQ(p.counting_time, 1.0);
}

// The name serves both as the file name given to the reader and as the text the error must start
// with.
struct Bad {
  std::string name, text, message;  // the message must appear in the error
};

TEST(SmallFiles, BadInputIsRefusedWithFilePlaceAndReason) {
  // Leaves two elements open, which the cases must close themselves; cut.xrdml leaves them open to
  // be malformed.
  const std::string xml_head = "<xrdMeasurements><xrdMeasurement>";
  // Numbers in the messages follow from the texts: a step of -5 centidegrees is -0.05 degrees, 5
  // points with an esd each need 10 values, and "abc" stands on the seventh line of row.cif. The
  // binary text is given its length because a plain literal would end at the zero byte.
  const std::vector<Bad> cases = {
      {"bad.xy", "10 5\n10.1 x\n", "bad.xy, line 2, column 2: 'x' is not a number"},
      {"far.xy", "10 5\n190 6\n", "point 2: 2-theta 190 is beyond 180 degrees"},
      {"back.xy", "10 5\n9.9 6\n", "point 2: 2-theta 9.9 does not increase"},
      {"four.xy", "10 5\n10.1 6 7 8\n", "bad: four.xy"},
      {"empty.xy", "", "empty.xy: not a diffraction pattern of a known format: no lines"},
      {"bin.dat", std::string("\x01\x00\x02", 3), "a binary file"},
      {"neg.gsa", "t\nBANK 1 2 1 CONS 1000 -5 0 0 STD\n     1     2\n",
       "the step -0.05 degrees is not positive"},
      {"short.gsa", "t\nBANK 1 5 1 CONS 1000 5 0 0 ESD\n       1       2\n",
       "ends after 2 of its 10 values"},
      {"hist.gsa", "t\nBANK 1 2 1 TIME_MAP 1 2 0 0 STD\n", "is not CONS"},
      {"zero.xrdml",
       xml_head +
           "<usedWavelength><kAlpha1>0</kAlpha1></usedWavelength><scan><dataPoints>"
           "<positions axis=\"2Theta\"><startPosition>10</startPosition><endPosition>11"
           "</endPosition></positions><counts>1 2</counts></dataPoints></scan>" +
           "</xrdMeasurement></xrdMeasurements>",
       "the wavelength 0 angstrom is not positive"},
      {"down.xrdml",
       xml_head + "<scan><dataPoints><positions axis=\"2Theta\"><startPosition>11</startPosition>"
                  "<endPosition>10</endPosition></positions><counts>1 2</counts></dataPoints>"
                  "</scan></xrdMeasurement></xrdMeasurements>",
       "not above the start 11 (a step of zero or below)"},
      {"cut.xrdml", xml_head + "<scan>", "cut.xrdml, line 1: not well-formed XML"},
      {"nodata.xrdml", xml_head + "<scan><dataPoints/></scan></xrdMeasurement></xrdMeasurements>",
       "element xrdMeasurements/xrdMeasurement/scan/dataPoints: expected an intensities or counts "
       "element"},
      {"other.xml", "<svg></svg>", "not XRDML"},
      {"cell.cif", "data_x\n_cell_length_a 4\n", "without a powder pattern"},
      {"row.cif",
       "data_x\n_pd_block_id x\nloop_\n_pd_meas_2theta_scan\n_pd_meas_counts_total\n10 5\n10.1 "
       "abc\n",
       "row.cif, line 7 (_PD_MEAS_COUNTS_TOTAL): 'abc' is not a number"},
      {"odd.cif",
       "data_x\n_pd_block_id x\nloop_\n_pd_meas_2theta_scan\n_pd_meas_counts_total\n10 5 10.1\n",
       "not a whole number of rows of 2"},
      {"none.cif", "data_x\n_pd_block_id x\nloop_\n_pd_meas_counts_total\n5 6\n",
       "no 2-theta column"},
      {"block.cif",
       "data_x\n_pd_block_id x\nloop_ _pd_meas_2theta_scan _pd_meas_counts_total 10 5\n",
       "no data block data_y"},
      {"zero.cif",
       "data_x\n_diffrn_radiation_wavelength 0.0\nloop_ _pd_meas_2theta_scan _pd_meas_counts_total "
       "10 5\n",
       "zero.cif, line 2: the wavelength 0 angstrom is not positive"},
      {"open.ras", "*RAS_DATA_START\n*RAS_HEADER_START\n*RAS_HEADER_END\n*RAS_INT_START\n10 1 1\n",
       "no *RAS_INT_END"},
      {"notzip.rasx", std::string("PK\x03\x04", 4) + "garbage", "not a readable zip archive"},
      {"named.xrdml", "10 5\n11 6\n", "named as XRDML but its content is not of that format"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    // Only InputError is caught; an exception of another type leaves the loop and fails the whole
    // test.
    try {
      // Only block.cif asks for a block, "y", which its text lacks.
      read(c.name, c.text, c.name == "block.cif" ? "y" : "");
      // Reached only when read returns; it records the failure and lets the remaining cases run.
      ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
      const std::string m = e.what();
      // A leading "bad: " is cut off before the search, so four.xy is checked for its file name
      // alone and not for a reason.
      const std::string want = c.message.rfind("bad: ", 0) == 0 ? c.message.substr(5) : c.message;
      EXPECT_NE(m.find(want), std::string::npos) << m;
      // A result of 0 from rfind with start 0 means that the message begins with the name, not
      // merely contains it.
      EXPECT_EQ(m.rfind(c.name, 0), 0u) << "the message names the file first: " << m;
    }
  }
}

}  // namespace
}  // namespace granul
