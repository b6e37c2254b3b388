// The formats read through xylib: the two real Bruker RAW files against facts read off their
// bytes independently, small files of the text formats written here, detection that leaves the
// project's own formats alone, and the refusals. The RAW against the vendor's UXD export of it
// is in uxd_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/readers.h"
#include "support/xylib_leaks.h"
#include "support/refusal.h"
#include "support/file_bytes.h"

namespace granul {
namespace {

namespace fs = std::filesystem;

const fs::path DATA = fs::path(GRANUL_SOURCE_DIR) / "tests" / "data" / "formats";

using test::bytes_of;

MeasuredPattern read(const std::string& file) { return read_measured_file((DATA / file).string()); }

struct RawFacts {
  std::string file;
  std::size_t points;
  double first_tt, last_tt;
  std::vector<std::pair<std::size_t, double>> y;  // 1-based point, count
  double counting_time;
  std::string title, date;
};

// Read with Python's struct from the RAW1.01 layout: a 712-byte file header (date at 16, time at
// 26, sample at 326, Ka1/Ka2/ratio as doubles at 624/632/648), a 304-byte range header (steps at
// +4, start 2-theta at +16, step at +176, time per step as a float at +192, the length of a
// supplementary header at +256), then one float count per step.
const std::vector<RawFacts> RAW_FACTS = {
    // 3901 steps of 0.02 from 22: last 22 + 3900 * 0.02 = 100.
    {"bruker_cu3au.raw",
     3901,
     22.0,
     100.0,
     {{1, 73}, {2, 58}, {4, 50}, {1951, 15}, {3901, 19}},
     0.8,
     "Cu3Au-2",
     "06/05/08 12:57:59"},
    // 2374 steps of 0.0155922 from 3 (after a 40-byte supplementary header).
    {"bruker_bt86.raw",
     2374,
     3.0,
     3.0 + 2373 * 0.0155922,
     {{1, 187}, {2, 183}, {4, 174}, {1188, 385}, {2374, 269}},
     0.5,
     "BT86",
     "03/04/10 20:59:14"},
};

TEST(XylibReader, RealBrukerRawFilesGiveTheirFacts) {
  for (const RawFacts& f : RAW_FACTS) {
    SCOPED_TRACE(f.file);
    EXPECT_EQ(detect_format(bytes_of(DATA / f.file), f.file), PatternFormat::BrukerRaw);
    const MeasuredPattern p = read(f.file);
    EXPECT_EQ(p.format, "Bruker RAW");
    ASSERT_EQ(p.two_theta.size(), f.points);
    EXPECT_NEAR(p.two_theta.front(), f.first_tt, 1e-9);
    EXPECT_NEAR(p.two_theta.back(), f.last_tt, 1e-9);
    for (const auto& [i, y] : f.y) EXPECT_EQ(p.y[i - 1], y) << "point " << i;
    EXPECT_TRUE(p.counts);
    EXPECT_NEAR(p.counting_time, f.counting_time, 1e-6);  // a float in the file
    EXPECT_EQ(p.ka1, 1.5406);
    EXPECT_EQ(p.ka2, 1.54439);
    EXPECT_EQ(p.ka2_ratio, 0.5);
    EXPECT_EQ(p.title, f.title);
    EXPECT_EQ(p.date, f.date);
    EXPECT_TRUE(p.notes.empty());
  }
}

// A RAW1.01 file laid out as above, of `ranges` ranges of three steps of 0.05 from 10, 20, ...
// (x86 stores the numbers little-endian, as the format does).
std::string raw_file(int ranges) {
  const auto put = [](std::string& b, std::size_t at, auto v) {
    std::memcpy(&b[at], &v, sizeof v);
  };
  std::string b(712, '\0');
  b.replace(0, 7, "RAW1.01");
  put(b, 8, std::uint32_t{1});  // file status: done
  put(b, 12, static_cast<std::uint32_t>(ranges));
  put(b, 624, 1.5406);
  for (int r = 0; r < ranges; ++r) {
    std::string range(304, '\0');
    put(range, 0, std::uint32_t{304});
    put(range, 4, std::uint32_t{3});
    put(range, 16, 10.0 * (r + 1));
    put(range, 176, 0.05);
    put(range, 192, 1.0f);
    b += range;
    for (float count : {100.0f * (r + 1), 110.0f, 120.0f})
      b.append(reinterpret_cast<char*>(&count), 4);
  }
  return b;
}

// Ranges of different 2-theta are not repeats: the file is refused with a list of them, and
// --scan reads one of them alone.
TEST(XylibReader, RangesOfDifferentAnglesAreChosenWithScan) {
  const MeasuredPattern one = read_measured(raw_file(1), "one.raw");
  EXPECT_TRUE(one.notes.empty());
  try {
    read_measured(raw_file(3), "three.raw");
    ADD_FAILURE() << "three ranges of different angles were read";
  } catch (const InputError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("its 3 scans are not all of one 2-theta range"), std::string::npos)
        << what;
    EXPECT_NE(what.find("scan 2: 20-20.1 degrees"), std::string::npos) << what;
  }
  // The second range: three steps of 0.05 from 20, counts 200, 110, 120 in 1 s each.
  const MeasuredPattern p = read_measured(raw_file(3), "three.raw", {.scan = 2});
  ASSERT_EQ(p.two_theta.size(), 3u);
  EXPECT_NEAR(p.two_theta[0], 20.0, 1e-12);
  EXPECT_NEAR(p.two_theta[2], 20.1, 1e-12);
  EXPECT_EQ(p.y, (std::vector<double>{200, 110, 120}));
  EXPECT_EQ(p.counting_time, 1.0);
}

struct Small {
  std::string name, text;
  PatternFormat format;
  std::vector<double> two_theta, y;
  bool counts;
  double counting_time, ka1, ka2;
  std::string title;
};

// Three steps of 0.05 from 10 in each text format, laid out as its instrument writes it.
TEST(XylibReader, SmallFilesOfTheTextFormats) {
  const std::vector<Small> cases = {
      {"scan.cpi",
       "SIETRONICS XRD SCAN\r\n10.00\r\n10.10\r\n0.05\r\nCu\r\n1.54056\r\n01/02/2003\r\n2.0\r\n"
       "Quartz\r\nSCANDATA\r\n100\r\n110\r\n120\r\n",
       PatternFormat::SietronicsCpi,
       {10, 10.05, 10.1},
       {100, 110, 120},
       true,
       0,
       0,
       0,
       ""},  // xylib passes on none of the CPI header
      {"scan.udf",
       "SampleIdent,Quartz ,/\r\nTitle1,First ,/\r\nAnode,Cu,/\r\nLabdaAlpha1, 1.54060,/\r\n"
       "LabdaAlpha2, 1.54439,/\r\nRatioAlpha21, 0.50000,/\r\nDataAngleRange, 10.0000, "
       "10.1000,/\r\nScanStepSize, 0.050,/\r\nScanType,STEPPED,/\r\nScanStepTime, 2.00,/\r\n"
       "RawScan\r\n 100, 110, 120/\r\n",
       PatternFormat::PhilipsUdf,
       {10, 10.05, 10.1},
       {100, 110, 120},
       true,
       2,
       1.5406,
       1.54439,
       "Quartz"},
      // 0.05 degrees at 2 degrees per minute: 1.5 s per step.
      {"scan.dat",
       "*TYPE\t\t=  Raw\r\n*GROUP_COUNT\t=  1\r\n*SAMPLE\t\t=  Quartz\r\n*BEGIN\r\n"
       "*START\t\t=  10.0000\r\n*STOP\t\t=  10.1000\r\n*STEP\t\t=  0.0500\r\n"
       "*SPEED\t\t=  2.0000\r\n*COUNT\t\t=  3\r\n*WAVE_LENGTH1\t=  1.54056\r\n"
       "*WAVE_LENGTH2\t=  1.54439\r\n100, 110, 120\r\n*END\r\n*EOF\r\n",
       PatternFormat::RigakuDat,
       {10, 10.05, 10.1},
       {100, 110, 120},
       true,
       1.5,
       1.54056,
       1.54439,
       "Quartz"},
  };
  for (const Small& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect_format(c.text, c.name), c.format);
    const MeasuredPattern p = read_measured(c.text, c.name);
    EXPECT_EQ(p.format, format_name(c.format));
    ASSERT_EQ(p.two_theta.size(), c.two_theta.size());
    for (std::size_t i = 0; i < p.two_theta.size(); ++i) {
      EXPECT_NEAR(p.two_theta[i], c.two_theta[i], 1e-9);
      EXPECT_EQ(p.y[i], c.y[i]);
    }
    EXPECT_EQ(p.counts, c.counts);
    EXPECT_NEAR(p.counting_time, c.counting_time, 1e-12);
    EXPECT_EQ(p.ka1, c.ka1);
    EXPECT_EQ(p.ka2, c.ka2);
    EXPECT_EQ(p.title, c.title);
  }
}

// The project's own readers keep their files; xylib's formats are told by content first, by the
// name only where the content says nothing.
TEST(XylibReader, DetectionLeavesTheOwnFormatsAlone) {
  const std::string nul(1, '\0');
  const std::vector<std::tuple<std::string, std::string, PatternFormat>> cases = {
      {"columns.raw", "10 5\n10.1 6\n", PatternFormat::Xy},
      {"columns.dat", "# 2theta counts\n10 5\n10.1 6\n", PatternFormat::Xy},
      {"columns.uxd", "10 5\n10.1 6\n", PatternFormat::BrukerUxd},
      {"scan.txt", "_WL1=1.5406\n_2THETACOUNTS\n10 5\n", PatternFormat::BrukerUxd},
      {"scan.ras", "*RAS_DATA_START\n*RAS_HEADER_START\n_X=1\n", PatternFormat::Ras},
      {"v4.bin", "RAW4.00" + nul, PatternFormat::BrukerRaw},
      {"v2.bin", "RAW2" + nul, PatternFormat::BrukerRaw},
      {"scan.bin", "V5RD" + nul, PatternFormat::PhilipsRd},
      {"scan.sd", "xx" + nul, PatternFormat::PhilipsRd},
  };
  for (const auto& [name, text, format] : cases) {
    EXPECT_EQ(detect_format(text, name), format) << name;
  }
}

struct Bad {
  std::string name, text, message;  // the whole message
};

TEST(XylibReader, RefusalsNameTheFileAndTheReason) {
  const std::string raw = bytes_of(DATA / "bruker_bt86.raw");
  const std::vector<Bad> cases = {
      {"cut.raw", raw.substr(0, 700), "cut.raw: xylib could not read it as Bruker RAW"},
      {"other.raw", std::string("RAX1.01\0", 8),
       "other.raw: a binary .raw file without the signature of a Bruker RAW file"},
  };
  for (const Bad& c : cases) EXPECT_EQ(test::refusal(c.text, c.name), c.message);
  // UXD is the project's own reader's.
  EXPECT_THROW(read_with_xylib("_2THETACOUNTS\n10 5\n", "scan.uxd", PatternFormat::BrukerUxd),
               InputError);
}

// The copy xylib reads is removed after a file is read and after one is refused.
TEST(XylibReader, TemporaryCopyIsRemovedOnEveryWayOut) {
  const fs::path dir =
      fs::temp_directory_path() / ("granul-xylib-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  setenv("TMPDIR", dir.c_str(), 1);
  const std::string raw = bytes_of(DATA / "bruker_cu3au.raw");
  EXPECT_EQ(read_measured(raw, "scan.raw").two_theta.size(), 3901u);
  EXPECT_THROW(read_measured(raw.substr(0, 800), "cut.raw"), InputError);
  EXPECT_TRUE(fs::is_empty(dir));
  if (before) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace granul
