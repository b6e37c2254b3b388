// Files of several scans, made in the test from the real files of tests/data/formats: repeats
// of one range add up to the counts and the time of one scan times the number of repeats,
// --scan picks one, and scans of different ranges are listed and refused.
#include "formats/scans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "formats/readers.h"
#include "formats/zip_archive.h"
#include "support/tool_run.h"
#include "support/zip_writer.h"
#include "support/file_bytes.h"

namespace granul {
namespace {

namespace fs = std::filesystem;

const fs::path DATA = fs::path(GRANUL_SOURCE_DIR) / "tests" / "data" / "formats";

using test::bytes_of;

std::string repeated(const std::string& text, int times) {
  std::string s;
  for (int k = 0; k < times; ++k) s += text;
  return s;
}

// The real RAS file with its last data line (60.0000) left out: 25 to 59.99 degrees.
std::string shortened_ras() {
  std::string s = bytes_of(DATA / "rigaku_nims.ras");
  const std::size_t last = s.find("\n60.0000 ") + 1;
  return s.erase(last, s.find('\n', last) + 1 - last);
}

// The XRDML file with its one <scan> element written `times` times.
std::string xrdml_of_scans(int times) {
  const std::string s = bytes_of(DATA / "panalytical_attenuator.xrdml");
  const std::size_t begin = s.find("<scan ");
  const std::size_t end = s.find("</scan>") + std::string("</scan>").size();
  return s.substr(0, begin) + repeated(s.substr(begin, end - begin), times) + s.substr(end);
}

// A zip made in the folder from members, read back as bytes.
std::string zip_bytes(const test::RunFolder& dir, const std::string& name,
                      const test::ZipMembers& members) {
  test::write_zip(dir / name, members);
  return bytes_of(dir / name);
}

// The BRML file whose DataContainer lists its raw data twice, as two members.
std::string brml_of_two_raw_data(const test::RunFolder& dir) {
  const std::string real = bytes_of(DATA / "bruker_absorber.brml");
  const ZipArchive zip(real, "bruker_absorber.brml");
  std::string container = zip.read("Experiment0/DataContainer.xml");
  const std::string first = "<string>Experiment0/RawData0.xml</string>";
  container.insert(container.find(first) + first.size(),
                   "\n    <string>Experiment0/RawData1.xml</string>");
  const std::string raw = zip.read("Experiment0/RawData0.xml");
  return zip_bytes(dir, "two.brml",
                   {{"Experiment0/DataContainer.xml", container},
                    {"Experiment0/RawData0.xml", raw},
                    {"Experiment0/RawData1.xml", raw}});
}

// The RASX file with a second data folder holding the same profile.
std::string rasx_of_two_profiles(const test::RunFolder& dir) {
  const std::string real = bytes_of(DATA / "rigaku_zno_counts.rasx");
  const ZipArchive zip(real, "rigaku_zno_counts.rasx");
  const std::string profile = zip.read("Data0/Profile0.txt");
  const std::string conditions = zip.read("Data0/MesurementConditions0.xml");
  return zip_bytes(dir, "two.rasx",
                   {{"root.xml", zip.read("root.xml")},
                    {"Data0/Profile0.txt", profile},
                    {"Data0/MesurementConditions0.xml", conditions},
                    {"Data1/Profile0.txt", profile},
                    {"Data1/MesurementConditions0.xml", conditions}});
}

MeasuredPattern read(const std::string& bytes, const std::string& name, int scan = 0) {
  return read_measured(bytes, name, {.cif_block = "", .instrument_file = "", .scan = scan});
}

std::string error_of(const std::string& bytes, const std::string& name, int scan) {
  try {
    read(bytes, name, scan);
  } catch (const InputError& e) {
    return e.what();
  }
  return "accepted";
}

struct Repeats {
  std::string real;   // the file of one scan
  std::string bytes;  // the same scan repeated
  int scans;
  std::string range;  // as the note gives it
};

// Every repeat counted the same counts in the same time: the sum is that many times one scan's
// counts and time, on the same grid. Counts with an uncertainty (attenuated or absorbed ones)
// add their variances, so the uncertainty grows by the square root of the repeats.
TEST(Scans, RepeatsOfOneRangeAddTheirCountsAndTimes) {
  const test::RunFolder dir;
  const std::vector<Repeats> cases = {
      {"rigaku_nims.ras", repeated(bytes_of(DATA / "rigaku_nims.ras"), 6), 6, "25-60"},
      {"panalytical_attenuator.xrdml", xrdml_of_scans(3), 3, "26.025-79.995"},
      {"bruker_absorber.brml", brml_of_two_raw_data(dir), 2, "44-48"},
      {"rigaku_zno_counts.rasx", rasx_of_two_profiles(dir), 2, "20-90"},
  };
  for (const Repeats& c : cases) {
    SCOPED_TRACE(c.real);
    const MeasuredPattern one = read_measured_file((DATA / c.real).string());
    const MeasuredPattern sum = read(c.bytes, c.real);
    EXPECT_EQ(sum.two_theta, one.two_theta);
    ASSERT_EQ(sum.y.size(), one.y.size());
    for (std::size_t i = 0; i < one.y.size(); ++i)
      ASSERT_DOUBLE_EQ(sum.y[i], c.scans * one.y[i]) << "point " << i + 1;
    ASSERT_EQ(sum.sigma.size(), one.sigma.size());
    for (std::size_t i = 0; i < one.sigma.size(); ++i)
      ASSERT_NEAR(sum.sigma[i], std::sqrt(c.scans) * one.sigma[i], 1e-9 * sum.sigma[i]);
    EXPECT_TRUE(sum.counts);
    EXPECT_DOUBLE_EQ(sum.counting_time, c.scans * one.counting_time);
    EXPECT_EQ(sum.notes.back(), std::to_string(c.scans) + " scans of " + c.range +
                                    " degrees summed: counts and counting times added");
    // --scan 2 is the second repeat as it stands: the one scan of the real file.
    EXPECT_EQ(read(c.bytes, c.real, 2).y, one.y);
  }
}

TEST(Scans, DifferentRangesAreListedAndOneIsChosenWithScan) {
  const std::string real = bytes_of(DATA / "rigaku_nims.ras");
  const std::string mixed = real + shortened_ras();
  EXPECT_EQ(error_of(mixed, "mixed.ras", 0),
            "mixed.ras: its 2 scans are not all of one 2-theta range; choose one with --scan N:\n"
            "  scan 1: 25-60 degrees, step 0.01, 3501 points\n"
            "  scan 2: 25-59.99 degrees, step 0.01, 3500 points");
  const MeasuredPattern second = read(mixed, "mixed.ras", 2);
  ASSERT_EQ(second.two_theta.size(), 3500u);
  EXPECT_DOUBLE_EQ(second.two_theta.back(), 59.99);
  EXPECT_DOUBLE_EQ(second.counting_time, 0.075);  // one scan's own time: 0.01 deg at 8 deg/min
  EXPECT_EQ(second.notes.back(), "scan 2 of 2 read (25-59.99 degrees)");
  EXPECT_EQ(read(mixed, "mixed.ras", 1).two_theta.size(), 3501u);
}

TEST(Scans, ScanNumberBeyondTheFileIsRefusedWithTheCount) {
  const std::string real = bytes_of(DATA / "rigaku_nims.ras");
  EXPECT_EQ(error_of(real + real, "two.ras", 3),
            "two.ras: --scan 3 asks for a scan the file does not hold: it holds 2 scans");
  EXPECT_EQ(error_of(real, "one.ras", 2),
            "one.ras: --scan 2 asks for a scan the file does not hold: it holds 1 scan");
  EXPECT_EQ(error_of("10 5\n10.1 6\n", "one.xy", 2),
            "one.xy: --scan 2 asks for a scan the file does not hold: it holds 1 scan");
  // The only scan, asked for by its number, is read as without --scan: no note added.
  EXPECT_EQ(read(real, "one.ras", 1).notes, read(real, "one.ras").notes);
}

// Two scans in RAS text; 1 s per step (0.02 degrees at 1.2 deg/min) unless `unit` says cps
// without a speed.
std::string small_ras(const std::string& unit, const std::string& data) {
  return "*RAS_DATA_START\n*RAS_HEADER_START\n*MEAS_SCAN_STEP \"0.0200\"\n" +
         std::string(unit.empty() ? "*MEAS_SCAN_SPEED \"1.2000\"\n" : "*MEAS_SCAN_UNIT_Y \"" +
                                                                          unit + "\"\n") +
         "*RAS_HEADER_END\n*RAS_INT_START\n" + data + "*RAS_INT_END\n*RAS_DATA_END\n";
}

TEST(Scans, AttenuatedCountsAddTheirVariancesAndRatesAreNotAdded) {
  // Point 2 was counted under a factor 10: 400 and 500 counted, variances 100 x 400 and
  // 100 x 500; point 1 unattenuated: 100 + 44 counts, variance 144.
  const MeasuredPattern p =
      read(small_ras("", "30.00 100 1\n30.02 400 10\n") + small_ras("", "30.00 44 1\n30.02 500 10\n"),
           "att.ras");
  EXPECT_EQ(p.y, (std::vector<double>{144, 9000}));
  ASSERT_EQ(p.sigma.size(), 2u);
  EXPECT_NEAR(p.sigma[0], 12, 1e-12);
  EXPECT_NEAR(p.sigma[1], 300, 1e-12);
  EXPECT_DOUBLE_EQ(p.counting_time, 2.0);
  // Rates without a counting time are no counts: adding them would lose their weights.
  const std::string rates = small_ras("cps", "30.00 5 1\n30.02 6 1\n");
  EXPECT_EQ(error_of(rates + rates, "cps.ras", 0),
            "cps.ras, scan 1: holds intensities, not counts, which cannot be added to the other "
            "scans; choose one with --scan N");
  EXPECT_EQ(read(rates + rates, "cps.ras", 2).y, (std::vector<double>{5, 6}));
}

TEST(Scans, DamagedScanIsNamedByItsNumber) {
  const std::string good = small_ras("", "30.00 100 1\n30.02 400 1\n");
  const std::string back = small_ras("", "30.02 100 1\n30.00 400 1\n");
  EXPECT_EQ(error_of(good + back, "back.ras", 0),
            "back.ras, scan 2, point 2: 2-theta 30 does not increase (a step of zero or below)");
}

// The real binary on a six-scan RAS against the file of one scan: the summed reference's
// window holds six times the counts of the broadened one, point by point.
TEST(Scans, ImportOfSixRepeatsWritesSixTimesTheCounts) {
  const test::RunFolder dir;
  const std::string real = bytes_of(DATA / "rigaku_nims.ras");
  std::ofstream(dir / "six.ras", std::ios::binary) << repeated(real, 6);
  std::ofstream(dir / "one.ras", std::ios::binary) << real;
  // Si 111 lies at 28.40 degrees (4551 counts, the file's highest).
  const test::RunResult r = test::run_tool(
      dir.path(),
      {"import", "--reference", "six.ras", "--broadened", "one.ras", "--peaks", "28.4:111"});
  ASSERT_EQ(r.status, 0) << r.errors;
  ASSERT_GE(r.console.size(), 2u);
  EXPECT_EQ(r.console[1], "          6 scans of 25-60 degrees summed: counts and counting times added");
  const auto six = dir.lines("SIX.IDL");
  const auto one = dir.lines("ONE.IDL");
  ASSERT_EQ(six.size(), one.size());
  ASSERT_EQ(six.size(), 2u + 201u);  // title, block header, 27.4 to 29.4 at 0.01
  for (std::size_t i = 2; i < six.size(); ++i)
    ASSERT_DOUBLE_EQ(std::stod(six[i]), 6 * std::stod(one[i])) << six[i] << " / " << one[i];
}

TEST(Scans, ScanOptionsOfTheCommands) {
  const test::RunFolder dir;
  const std::string real = bytes_of(DATA / "rigaku_nims.ras");
  std::ofstream(dir / "mixed.ras", std::ios::binary) << real + shortened_ras();
  std::ofstream(dir / "one.ras", std::ios::binary) << real;
  // REF BRO: scan 2 of the reference, the one scan of the broadened file.
  const test::RunResult both = test::run_tool(
      dir.path(), {"import", "--reference", "mixed.ras", "--broadened", "one.ras", "--scan", "2",
                   "1", "--peaks", "28.4:111"});
  ASSERT_EQ(both.status, 0) << both.errors;
  EXPECT_NE(both.console[0].find("3500 points, 25 to 59.99 degrees"), std::string::npos)
      << both.console[0];
  // One number serves both files: the broadened one has no scan 2.
  const test::RunResult one = test::run_tool(
      dir.path(), {"import", "--reference", "mixed.ras", "--broadened", "one.ras", "--scan", "2",
                   "--peaks", "28.4:111", "--force"});
  EXPECT_EQ(one.status, 2);
  EXPECT_EQ(one.errors,
            "granul import: one.ras: --scan 2 asks for a scan the file does not hold: it holds 1 "
            "scan\n");
  // With a modelled reference only the broadened file is read: REF BRO has no REF.
  const test::RunResult modelled = test::run_tool(
      dir.path(), {"import", "--instrument", "si.json", "--broadened", "mixed.ras", "--scan", "1",
                   "2", "--peaks", "28.4:111"});
  EXPECT_EQ(modelled.status, 1);
  EXPECT_EQ(modelled.errors,
            "granul import: with --instrument only the broadened file is read: give it one "
            "--scan N\n");
  const test::RunResult standard = test::run_tool(
      dir.path(), {"instrument", "--standard", "mixed.ras", "--cell", "5.431", "-o", "si.json"});
  EXPECT_EQ(standard.status, 2);
  EXPECT_NE(standard.errors.find("choose one with --scan N:\n  scan 1: 25-60 degrees"),
            std::string::npos)
      << standard.errors;
  EXPECT_FALSE(dir.exists("si.json"));
}

}  // namespace
}  // namespace granul
