// The format readers on real diffractometer files (tests/data/formats, origins and terms in its
// README): each checked against facts read off the file independently, with a text tool or by
// eye: point count, first and last 2-theta, some intensities, counting time, wavelengths.
#include "formats/readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/file_bytes.h"

namespace granul {
namespace {

namespace fs = std::filesystem;

const fs::path DATA = fs::path(GRANUL_SOURCE_DIR) / "tests" / "data" / "formats";

MeasuredPattern read(const std::string& file) { return read_measured_file((DATA / file).string()); }

struct Facts {
  std::string file;
  PatternFormat format;
  std::size_t points;
  double first_tt, last_tt;
  std::vector<std::pair<std::size_t, double>> y;  // 1-based point, intensity
  bool counts;
  double counting_time;  // s; 0 none in the file
  double ka1, ka2;       // angstrom; 0 none in the file
};

// Intensities picked with awk from the data lines; times and wavelengths from the headers.
const std::vector<Facts> FACTS = {
    // BANK 1 5753 576 CONST 1500 2 0 0 STD: 15 degrees + 5752 steps of 0.02.
    {"FAP.XRA",
     PatternFormat::Gsas,
     5753,
     15.0,
     130.04,
     {{1, 609}, {2, 612}, {3000, 114}, {5751, 84}},
     true,
     0,
     0,
     0},
    // FXYE: 2-theta in centidegrees per line; the 59497th of the bank's points is 5998.83.
    // Line 16, "# Calibrated wavelength = 0.413909", states the one wavelength.
    {"11BM_NAC.fxye",
     PatternFormat::Gsas,
     59497,
     0.5,
     59.9883,
     {{1, 239.933}, {30000, 410.241}, {59497, 155.021}},
     false,
     0,
     0.413909,
     0},
    // <intensities unit="counts">, commonCountingTime 39.270, usedWavelength 1.5405980/1.5444260.
    {"panalytical_powder.xrdml",
     PatternFormat::Xrdml,
     5027,
     4.00656514,
     69.99936587,
     {{1, 1305}, {2, 1310}, {2500, 274}, {5027, 171}},
     true,
     39.27,
     1.5405980,
     1.5444260},
    // <counts> 0.50 s, beamAttenuationFactors all 1.00 but point 1337 (188.00, stored 1877).
    {"panalytical_attenuator.xrdml",
     PatternFormat::Xrdml,
     1800,
     26.025,
     79.995,
     {{1336, 14602}, {1337, 1877.0 * 188.0}, {1338, 13749}},
     true,
     0.5,
     1.5405980,
     1.5444260},
    // RAS: 25-60 at 0.01, 8 deg/min: 0.01/8 min = 0.075 s; "25.0000 13.0000 1.0000" first.
    {"rigaku_nims.ras",
     PatternFormat::Ras,
     3501,
     25.0,
     60.0,
     {{1, 13}, {1001, 3}, {3501, 2}},
     true,
     0.075,
     1.540593,
     1.544414},
    // RASX Profile0.txt: "20.0000 253 1" first, "50.0000 35 1", "90.0000 15 1" last; 8 deg/min.
    {"rigaku_zno_counts.rasx",
     PatternFormat::Rasx,
     7001,
     20.0,
     90.0,
     {{1, 253}, {3001, 35}, {7001, 15}},
     true,
     0.075,
     1.540593,
     1.544414},
    // BRML Datum fields: time, absorption, 2-theta, omega, 3 more, intensity; 1 s per step.
    {"bruker_absorber.brml",
     PatternFormat::Brml,
     2001,
     44.0,
     48.0,
     {{1, 3}, {1001, 209}, {2001, 2}},
     true,
     1.0,
     1.5406,
     1.54439},
};

using test::bytes_of;

TEST(RealFiles, EachReaderGivesTheFactsOfItsFile) {
  for (const Facts& f : FACTS) {
    SCOPED_TRACE(f.file);
    EXPECT_EQ(detect_format(bytes_of(DATA / f.file), f.file), f.format);
    const MeasuredPattern p = read(f.file);
    ASSERT_EQ(p.two_theta.size(), f.points);
    EXPECT_NEAR(p.two_theta.front(), f.first_tt, 1e-9);
    EXPECT_NEAR(p.two_theta.back(), f.last_tt, 1e-9);
    for (const auto& [i, y] : f.y) EXPECT_NEAR(p.y[i - 1], y, 1e-9) << "point " << i;
    EXPECT_EQ(p.counts, f.counts);
    EXPECT_NEAR(p.counting_time, f.counting_time, 1e-12);
    EXPECT_NEAR(p.ka1, f.ka1, 1e-12);
    EXPECT_NEAR(p.ka2, f.ka2, 1e-12);
  }
}

// The attenuated point keeps the Poisson error of what was counted, scaled by the factor.
TEST(RealFiles, AttenuatedCountsCarryTheErrorOfTheStoredCount) {
  const MeasuredPattern p = read("panalytical_attenuator.xrdml");
  ASSERT_EQ(p.sigma.size(), 1800u);
  EXPECT_NEAR(p.sigma[1336], 188.0 * std::sqrt(1877.0), 1e-9);
  EXPECT_NEAR(p.sigma[1335], std::sqrt(14602.0), 1e-9);
}

// BRML stores 213600.5 at 45.79 degrees with factor 8.3: 25735 counted, already multiplied.
TEST(RealFiles, BrukerAbsorptionFactorIsFoundAlreadyApplied) {
  const MeasuredPattern p = read("bruker_absorber.brml");
  const auto at = std::find_if(p.two_theta.begin(), p.two_theta.end(),
                               [](double t) { return std::fabs(t - 45.79) < 1e-9; });
  ASSERT_NE(at, p.two_theta.end());
  const std::size_t i = static_cast<std::size_t>(at - p.two_theta.begin());
  EXPECT_NEAR(p.y[i], 213600.5, 1e-9);
  EXPECT_NEAR(p.sigma[i], 8.3 * std::sqrt(25735.0), 1e-6);
}

// Another reader's metadata of the same XRDML file agrees with ours.
TEST(RealFiles, XrdmlPowderAgreesWithAnIndependentReader) {
  const auto meta = nlohmann::json::parse(bytes_of(DATA / "panalytical_powder.xrdml.json"));
  const MeasuredPattern p = read("panalytical_powder.xrdml");
  const auto shape = [](std::size_t n) {
    return std::string("(").append(std::to_string(n)).append(",)");
  };
  EXPECT_EQ(meta["2Theta"].get<std::string>(), shape(p.two_theta.size()));
  EXPECT_EQ(meta["intensity"].get<std::string>(), shape(p.y.size()));
  const auto& source = meta["metadata"]["source"];
  EXPECT_DOUBLE_EQ(std::stod(source["kAlpha1"].get<std::string>()), p.ka1);
  EXPECT_DOUBLE_EQ(std::stod(source["kAlpha2"].get<std::string>()), p.ka2);
  EXPECT_DOUBLE_EQ(std::stod(source["ratioKAlpha2KAlpha1"].get<std::string>()), p.ka2_ratio);
  EXPECT_EQ(p.date, "2021-03-16");  // startTimeStamp 2021-03-16T13:10:14+03:00
}

// The NIST LaB6 CIF: the measured block of two, 5332 rows from 20.300 to 150.908; the first
// row "20.300 19.00 1.03e-01" gives the uncertainty 1/sqrt(0.103).
TEST(RealFiles, PowderCifReadsTheMeasuredBlockOfTwo) {
  const std::string cif =
      (fs::path(GRANUL_SOURCE_DIR) / "examples" / "data" / "nist_srm660c_lab6_cuka.cif").string();
  const MeasuredPattern p = read_measured_file(cif);
  ASSERT_EQ(p.two_theta.size(), 5332u);
  EXPECT_DOUBLE_EQ(p.two_theta.front(), 20.3);
  EXPECT_DOUBLE_EQ(p.two_theta.back(), 150.908);
  EXPECT_DOUBLE_EQ(p.y.front(), 19.0);
  EXPECT_DOUBLE_EQ(p.sigma.front(), 1.0 / std::sqrt(0.103));
  EXPECT_DOUBLE_EQ(p.y.back(), 6.93);  // last row "150.908 6.93 2.16e+00"
  EXPECT_FALSE(p.counts);
  // The file names 'Cu K\a' without numbers: the standard Cu lines (Hoelzer et al. 1997).
  EXPECT_EQ(p.ka1, 1.5405929);
  EXPECT_EQ(p.ka2, 1.5444140);
  EXPECT_EQ(p.ka2_ratio, 0.5);
  EXPECT_EQ(p.date, "2020-10-28");
  EXPECT_NE(p.format.find("_meas"), std::string::npos);
  // The calculated block on request: its first row is "20.300 11.63 1.72e-01".
  const MeasuredPattern calc =
      read_measured_file(cif, {"pd_proc_660_cert_cif_mosaic_consensus_100a_calc"});
  EXPECT_DOUBLE_EQ(calc.y.front(), 11.63);
}

}  // namespace
}  // namespace granul
