// The Bruker UXD reader: the vendor's export of a real scan against the RAW it was made from
// (read through xylib, an independent reader), each form of data section on small files, the
// first of several ranges, the refusals, and the malformed files the fuzzer found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/readers.h"
#include "support/refusal.h"
#include "support/tool_run.h"
#include "support/file_bytes.h"

namespace granul {
namespace {

namespace fs = std::filesystem;

const fs::path SOURCE = GRANUL_SOURCE_DIR;
const fs::path DATA = SOURCE / "tests" / "data" / "formats";

using test::bytes_of;

// The vendor's converter wrote the scan of bruker_bt86.raw as text: 2-theta to 3 decimals below
// 10 degrees and to 2 from there on, the counts whole, _STEPTIME 0.5, _WL1/_WL2/_WLRATIO as in
// the RAW. Its first data line (line 59) is "3.000 187", its last (line 2432) "40.00 269".
TEST(Uxd, VendorExportGivesThePointsOfTheRaw) {
  const std::string uxd_bytes = bytes_of(DATA / "bruker_bt86.uxd");
  EXPECT_EQ(detect_format(uxd_bytes, "bruker_bt86.uxd"), PatternFormat::BrukerUxd);
  const MeasuredPattern uxd = read_uxd(uxd_bytes, "bruker_bt86.uxd");
  const MeasuredPattern raw = read_measured_file((DATA / "bruker_bt86.raw").string());
  EXPECT_EQ(uxd.format, "Bruker UXD");
  ASSERT_EQ(uxd.two_theta.size(), 2432u - 58u);
  EXPECT_EQ(uxd.two_theta.front(), 3.0);
  EXPECT_EQ(uxd.y.front(), 187);
  EXPECT_EQ(uxd.two_theta.back(), 40.0);
  EXPECT_EQ(uxd.y.back(), 269);
  ASSERT_EQ(raw.two_theta.size(), uxd.two_theta.size());
  for (std::size_t i = 0; i < raw.two_theta.size(); ++i) {
    const double rounding = raw.two_theta[i] < 10 ? 0.0005 : 0.005;
    ASSERT_NEAR(raw.two_theta[i], uxd.two_theta[i], rounding + 1e-9) << "point " << i + 1;
    ASSERT_EQ(raw.y[i], uxd.y[i]) << "point " << i + 1;
  }
  EXPECT_TRUE(uxd.counts);
  EXPECT_EQ(uxd.counting_time, 0.5);
  EXPECT_EQ(raw.counting_time, uxd.counting_time);
  EXPECT_EQ(uxd.ka1, 1.5406);
  EXPECT_EQ(uxd.ka2, 1.54439);
  EXPECT_EQ(uxd.ka2_ratio, 0.5);
  EXPECT_EQ(raw.ka1, uxd.ka1);
  EXPECT_EQ(raw.ka2, uxd.ka2);
  EXPECT_EQ(raw.ka2_ratio, uxd.ka2_ratio);
  EXPECT_EQ(uxd.title, "BT86");
  EXPECT_EQ(uxd.date, "04-Mar-2010 20:59:14");
  EXPECT_TRUE(uxd.notes.empty());
}

const std::string RATES_NOTE_2THETA =
    "the data are count rates (_2THETACPS), read as intensities: their weights are then Poisson "
    "on the given scale, not on the counts";
const std::string RATES_NOTE =
    "the data are count rates (_CPS), read as intensities: their weights are then Poisson on the "
    "given scale, not on the counts";

struct Form {
  std::string name, text;
  std::vector<double> two_theta, y;
  bool counts;
  double counting_time;
  std::vector<std::string> notes;
};

// Each form of data section. Keys are looked up in the range, then in the header.
TEST(Uxd, EachFormOfDataSection) {
  const std::vector<Form> cases = {
      // CRLF line ends, blanks and tabs between and around the two columns.
      {"pairs.uxd",
       "; made for the test\r\n_SAMPLE='Quartz 1'\r\n_DRIVE='COUPLED'\r\n_STEPTIME=2\r\n"
       "_2THETACOUNTS\r\n 10.00\t100\r\n10.05   110\r\n\t10.10 \t 120 \r\n",
       {10, 10.05, 10.1},
       {100, 110, 120},
       true,
       2,
       {}},
      {"pair_rates.uxd",
       "_DRIVE='COUPLED'\n_STEPTIME=2\n_2THETACPS\n10 50.5\n10.05 55\n",
       {10, 10.05},
       {50.5, 55},
       false,
       2,
       {RATES_NOTE_2THETA}},
      // Five counts over two lines from 20 in steps of 0.02 (the step from the header); the
      // range's 1.5 s per step, not the header's 9.
      {"counts.uxd",
       "_STEPTIME=9\n_STEPSIZE=0.02\n_DRIVE='COUPLED'\n_STEPTIME=1.5\n_START=20\n_COUNTS\n"
       "1 2\t3\n4 5\n",
       {20, 20.02, 20.04, 20.06, 20.08},
       {1, 2, 3, 4, 5},
       true,
       1.5,
       {}},
      // No _DRIVE line: the header is the range; _STEPCOUNT agrees; no step time.
      {"rates.uxd",
       "_START=10\n_STEPSIZE=0.05\n_STEPCOUNT=3\n_cps\n50.5\n55\n60\n",
       {10, 10.05, 10.1},
       {50.5, 55, 60},
       false,
       0,
       {RATES_NOTE}},
  };
  for (const Form& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect_format(c.text, c.name), PatternFormat::BrukerUxd);
    const MeasuredPattern p = read_measured(c.text, c.name);
    ASSERT_EQ(p.two_theta.size(), c.two_theta.size());
    for (std::size_t i = 0; i < p.two_theta.size(); ++i)
      EXPECT_NEAR(p.two_theta[i], c.two_theta[i], 1e-12) << "point " << i + 1;
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.counts, c.counts);
    EXPECT_EQ(p.counting_time, c.counting_time);
    EXPECT_EQ(p.notes, c.notes);
  }
  EXPECT_EQ(read_uxd(cases[0].text, "pairs.uxd").title, "Quartz 1");
}

// Of three ranges of different angles --scan reads one, with its own keys only: the step time
// and the wavelength of the second range do not reach the first, nor the first's data the
// second; without --scan the file is refused with a list of its ranges.
TEST(Uxd, RangesOfDifferentAnglesAreChosenWithScan) {
  const std::string text =
      "_WL1=1.5406\n_SAMPLE='S'\n; (Data for Range number 1)\n_DRIVE='COUPLED'\n"
      "_2THETACOUNTS\n10 5\n10.1 6\n; (Data for Range number 2)\n_DRIVE='COUPLED'\n"
      "_STEPTIME=4\n_WL2=1.54439\n_START=30\n_STEPSIZE=0.1\n_COUNTS\n7 8 9\n"
      "_DRIVE='COUPLED'\n_2THETACPS\n50 1\n51 2\n";
  const MeasuredPattern p = read_measured(text, "three.uxd", {.scan = 1});
  EXPECT_EQ(p.two_theta, (std::vector<double>{10, 10.1}));
  EXPECT_EQ(p.y, (std::vector<double>{5, 6}));
  EXPECT_TRUE(p.counts);
  EXPECT_EQ(p.counting_time, 0);
  EXPECT_EQ(p.ka1, 1.5406);
  EXPECT_EQ(p.ka2, 0);
  EXPECT_EQ(p.title, "S");
  const MeasuredPattern second = read_measured(text, "three.uxd", {.scan = 2});
  EXPECT_EQ(second.y, (std::vector<double>{7, 8, 9}));
  EXPECT_NEAR(second.two_theta[2], 30.2, 1e-12);
  EXPECT_EQ(second.counting_time, 4);
  EXPECT_EQ(second.ka2, 1.54439);
  try {
    read_measured(text, "three.uxd");
    ADD_FAILURE() << "three ranges of different angles were read";
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("its 3 scans are not all of one 2-theta range"),
              std::string::npos)
        << e.what();
  }
}

// Two ranges of one grid are repeats: counts and step times add.
TEST(Uxd, RepeatsOfOneRangeAreSummed) {
  const std::string range = "_DRIVE='COUPLED'\n_STEPTIME=2\n_2THETACOUNTS\n10 5\n10.1 6\n";
  const MeasuredPattern p = read_measured("_WL1=1.5406\n" + range + range, "twice.uxd");
  EXPECT_EQ(p.y, (std::vector<double>{10, 12}));
  EXPECT_EQ(p.counting_time, 4);
  ASSERT_FALSE(p.notes.empty());
  EXPECT_NE(p.notes.back().find("2 scans of 10-10.1 degrees summed"), std::string::npos)
      << p.notes.back();
}

struct Bad {
  std::string name, text, message;  // the whole message
};

TEST(Uxd, RefusalsNameTheLineAndTheField) {
  const std::string pairs = "_DRIVE='COUPLED'\n_2THETACOUNTS\n10 5\n";
  const std::vector<Bad> cases = {
      {"word.uxd", pairs + "10.05 x5\n", "word.uxd, line 4, item 2 (count): 'x5' is not a number"},
      {"angle.uxd", pairs + "1O.1 6\n",
       "angle.uxd, line 4, item 1 (2-theta): '1O.1' is not a number"},
      {"same.uxd", pairs + "10 6\n",
       "same.uxd, line 4, item 1 (2-theta): 10 does not increase on the 10 before it"},
      {"three.uxd", pairs + "10.1 6 7\n",
       "three.uxd, line 4: expected 2-theta and a count, found 3 items"},
      {"neg.uxd", "_START=10\n_STEPSIZE=0.1\n_COUNTS\n5 -3\n",
       "neg.uxd, line 4, item 2 (count): -3 is below zero"},
      {"rate.uxd", "_START=10\n_STEPSIZE=0.1\n_CPS\n5\n5,5\n",
       "rate.uxd, line 5, item 1 (count rate): '5,5' is not a number"},
      {"nostart.uxd", "_STEPSIZE=0.1\n_CPS\n5\n",
       "nostart.uxd, line 2: no _START for the values under '_CPS'"},
      {"zerostep.uxd", "_START=10\n_STEPSIZE=0\n_COUNTS\n5\n",
       "zerostep.uxd, line 2, _STEPSIZE: 0 is not above zero: 2-theta would not increase"},
      {"stepcount.uxd", "_START=10\n_STEPSIZE=0.1\n_STEPCOUNT=4\n_COUNTS\n1 2 3\n",
       "stepcount.uxd, line 3, _STEPCOUNT: 4 steps, but the data section of line 4 holds 3 values"},
      {"wl.uxd", "_WL1=abc\n" + pairs, "wl.uxd, line 1, _WL1: 'abc' is not a number"},
      {"negwl.uxd", "_WL1=-1.5\n" + pairs,
       "negwl.uxd, line 1, _WL1: the wavelength -1.5 angstrom is not positive"},
      {"unit.uxd", "_WL_UNIT='nm'\n_WL1=0.15406\n" + pairs,
       "unit.uxd, line 1, _WL_UNIT: 'nm': only wavelengths in angstrom ('A') are read"},
      {"dup.uxd", "_DRIVE='COUPLED'\n_START=10\n_START=20\n_2THETACOUNTS\n10 5\n",
       "dup.uxd, line 3: _START given a second time (first on line 2)"},
      // The shapes on which xylib's reader freed a block twice.
      {"twice.uxd", "_DRIVE='COUPLED'\n_START=10\n_STEPSIZE=0.1\n_CPS\n5\n6\n_CPS\n7\n",
       "twice.uxd, line 7: a second data section '_CPS' in the range from line 1 (its first on "
       "line 4; each range starts with a _DRIVE line)"},
      {"garbled.uxd", pairs + "_DRIVE='COUPLED'\nxx yy\n_2THETACOUNTS\n11 5\n",
       "garbled.uxd, line 5: 'xx yy' is neither a _KEY=value line nor a comment (;), and not "
       "under a data heading"},
      {"keyafter.uxd", pairs + "_STEPTIME=1\n",
       "keyafter.uxd, line 4: _STEPTIME after the data section of line 2 (no _DRIVE line before "
       "it starts a new range)"},
      {"heading.uxd", "_DRIVE='COUPLED'\n_THETACOUNTS\n10 5\n",
       "heading.uxd, line 2: '_THETACOUNTS' is no data heading this reader knows (_2THETACOUNTS, "
       "_2THETACPS, _COUNTS, _CPS) and no _KEY=value line"},
      {"columns.uxd", "10 5\n10.1 6\n",
       "columns.uxd, line 1: '10 5' is neither a _KEY=value line nor a comment (;), and not under "
       "a data heading"},
      {"none.uxd", "_WL1=1.54\n",
       "none.uxd: no data section (_2THETACOUNTS, _2THETACPS, _COUNTS or _CPS)"},
      {"nodata.uxd", "_2THETACOUNTS\n; nothing\n",
       "nodata.uxd, line 1: no data under '_2THETACOUNTS'"},
      {"emptyrange.uxd", pairs + "; range 2\n_DRIVE='COUPLED'\n_STEPTIME=1\n",
       "emptyrange.uxd, line 5: the range of this _DRIVE line holds no data section"},
  };
  for (const Bad& c : cases) EXPECT_EQ(test::refusal(c.text, c.name), c.message);
}

// The fuzzer's seeds, among them the files on which xylib's UXD reader crashed: the small file
// of rates is read, every other one refused.
TEST(Uxd, FuzzSeedsAreReadOrRefused) {
  const fs::path seeds = SOURCE / "fuzz" / "corpus" / "uxd_fuzz";
  int refused = 0;
  for (const auto& entry : fs::directory_iterator(seeds)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const bool good = name == "rates" || name == "bt86_head";
    try {
      read_uxd(bytes_of(entry.path()), name);
      EXPECT_TRUE(good) << "accepted";
    } catch (const InputError&) {
      EXPECT_FALSE(good) << "refused";
      ++refused;
    }
  }
  EXPECT_EQ(refused, 4) << "the four crash inputs";
}

// The program itself refuses a file that crashed it through xylib, naming the line.
TEST(Uxd, GranulRefusesTheMalformedFileItOnceCrashedOn) {
  test::RunFolder dir;
  fs::copy_file(SOURCE / "fuzz" / "corpus" / "uxd_fuzz" / "garbled_between_drives",
                dir.path() / "garbled.uxd");
  const test::RunResult r = test::run_tool(
      dir.path(),
      {"import", "--reference", (DATA / "bruker_bt86.uxd").string(), "--broadened", "garbled.uxd"});
  EXPECT_NE(r.status, 0);
  // Its first line is "_C5406": neither a key nor a data heading.
  EXPECT_NE(r.errors.find("garbled.uxd, line 1: '_C5406' is no data heading"), std::string::npos)
      << r.errors;
}

}  // namespace
}  // namespace granul
