// The title echoes and the reflection directory in the report of a real run of granul, with
// the parameters from an instruction file and from the dialogue.
#include <gtest/gtest.h>

#include <cmath>

#include "pattern/pattern_fixture.h"
#include "support/e2e.h"

namespace granul::test {
namespace {

// Runs the program end to end on two generated pattern files and compares its report, exit status
// and error text with fixed expectations. Each test makes its own RunFolder, fills it through
// write_patterns, starts the run with a list of answers and then checks what came out. The two
// successful runs share the title echoes and directory lines below, so a change to a scan in
// write_patterns also changes those constants. The last test spoils one header after the files are
// written and expects the run to fail.
const std::string REF_TITLE = "SILICON STANDARD, CU K-ALPHA 1, STEP SCANS           ";
const std::string BRD_TITLE = "NICKEL POWDER BALL-MILLED 4 H                        ";
// Nineteen columns that follow the 53 of either title and fill the 72-column record. The padding
// blanks count, because the echoes are compared exactly.
const std::string DATE = "  12-MAR-96        ";

// A peak of 4000 counts over a background of 40 at the middle of the scan.
Scan peak(int h, int k, int l, float beg, float end, float sigma) {
  // The header's n stays 0, so points_of derives the count from the angles; both must be set
  // before it is called.
  Scan s = hkl(h, k, l);
  s.ttbeg = beg;
  s.ttend = end;
  const int points = points_of(s);
  const float centre = 0.5f * (beg + end);
  for (int i = 0; i < points; ++i) {
    // The 0.02 repeats the default step of Scan and must change with it, or the peak leaves the
    // middle. For 27.40 to 29.60 there are 111 points, and i = 55 falls on the centre with 4040
    // counts.
    const float x = (beg + 0.02f * static_cast<float>(i) - centre) / sigma;
    s.counts.push_back(40.0f + 4000.0f * std::exp(-0.5f * x * x));
  }
  return s;
}

// Both specimens measured over the same ranges, except a broadened 200 two points longer.
void write_patterns(const RunFolder& dir) {
  dir.write("REF.IDL", pattern_file(REF_TITLE + DATE, {peak(1, 1, 1, 27.40f, 29.60f, 0.05f),
                                                       peak(2, 0, 0, 31.60f, 33.40f, 0.05f),
                                                       peak(2, 2, 2, 58.00f, 60.00f, 0.06f)}));
  // The 200 scan starts one step earlier and ends one step later than its reference: 1.84 / 0.02 =
  // 92 steps, so 93 points against 91.
  dir.write("BRD.IDL", pattern_file(BRD_TITLE + DATE, {peak(1, 1, 1, 27.40f, 29.60f, 0.15f),
                                                       peak(2, 0, 0, 31.58f, 33.42f, 0.16f),
                                                       peak(2, 2, 2, 58.00f, 60.00f, 0.20f)}));
}

// The leading blank is part of the section: expect_section searches for the second entry and
// compares from the line before it.
const std::vector<std::string> TITLE_ECHOES = {
    "", " INPUT FILE ON FORTRAN LOGICAL UNIT  10", " TITLED..." + REF_TITLE, " DATED " + DATE,
    "", " INPUT FILE ON FORTRAN LOGICAL UNIT  11", " TITLED..." + BRD_TITLE, " DATED " + DATE};

const std::string HEADING =
    " REFLECTION  FILE  POINTS  START 1/D  SPAN  1/D   TT BEG  TT END  DEL(TT)  PERIOD, A3.  "
    "FOR SILICO/NICKEL";

// Directory lines: 1/d start 2 sin(theta1)/lambda, span 2 (sin theta2 - sin theta1)/lambda and
// period 1/span for lambda = 1.5405981, worked from the angles of each scan.
const std::string REF_111 =
    "    1   1   1  10    111     0.30746  0.0241564    27.40   29.60  0.0200    41.397";
// Worked for 200: 2 sin(15.80) / 1.5405981 = 0.35347, and the period is 1 / 0.0195772 = 51.080.
const std::string REF_200 =
    "    2   0   0  10     91     0.35347  0.0195772    31.60   33.40  0.0200    51.080";
const std::string REF_222 =
    "    2   2   2  10    101     0.62938  0.0197201    58.00   60.00  0.0200    50.710";
const std::string BRD_111 =
    "    1   1   1  11    111     0.30746  0.0241564    27.40   29.60  0.0200    41.397";
// Starting at 31.58 lowers 1/d to 0.35326, and the wider span shortens the period to 49.970.
const std::string BRD_200 =
    "    2   0   0  11     93     0.35326  0.0200122    31.58   33.42  0.0200    49.970";
const std::string BRD_222 =
    "    2   2   2  11    101     0.62938  0.0197201    58.00   60.00  0.0200    50.710";

// Needs at least two lines, the second being the one to search for, since a blank first line could
// match anywhere. A failed ASSERT leaves only this helper, so the calling test goes on.
void expect_section(const std::vector<std::string>& report, const std::vector<std::string>& lines) {
  const int at = find_line(report, lines[1]);
  ASSERT_GE(at, 1) << "no line \"" << lines[1] << "\"";
  // Keeps the loop from indexing past the end of a report that stops early.
  ASSERT_GE(report.size(), static_cast<std::size_t>(at - 1) + lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(report[static_cast<std::size_t>(at - 1) + i], lines[i]) << "section line " << i + 1;
  }
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PatternRun, InstructionFileWithRequestedReflectionsAndASubset) {
  RunFolder dir;
  write_patterns(dir);
  // Leaving out 200 also removes its 91 and 93 points from the reported range, which becomes 101
  // to 111. The W group is listed as 1, so the 111/222 pair is numbered 2.
  dir.write("RUN.GIN", {"R      1 1 1", "R      2 2 2", "W      1 1 1", "W      2 2 2",
                        "W      -99 0 0", "E"});
  const RunResult r = dir.run({"REF", "BRD", "Y", "Y", "RUN"});
  EXPECT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> report = dir.lines("REFBRD.GPN");
  expect_section(report, TITLE_ECHOES);
  // 200 is not requested: it is passed over in both files.
  expect_section(report,
                 {"", HEADING, REF_111, REF_222, "", HEADING, BRD_111, BRD_222, "",
                  " GROUP OF REFLECTIONS SPECIFIED FOR WARREN-AVERBACH  ANALYSIS.",
                  "   1    1   1   1    2   2   2", "", "   1 PAIRS OF REFLECTIONS OF ORDER TWO...",
                  " PAIR  2      1   1   1      2   2   2", "",
                  " FROM    101 TO    111 POINTS IN REFLECTION SCANS.",
                  " FOURIER TABLES FOR FFT WILL USE   128 POINTS."});
  // The pattern files are only read.
  EXPECT_EQ(dir.lines("REF.IDL")[0], REF_TITLE + DATE);
}

TEST(PatternRun, DialogueWithEveryReflection) {
  RunFolder dir;
  write_patterns(dir);
  const std::vector<std::string> parameters = {"N", "N", "N",         "N",         "60", "10",
                                               "N", "N", "0",         "N",         "N",  "N",
                                               "N", "N", "NNNNNNNNN", " 60120180",
                                               "Y",  // every reflection of the files
                                               "N",  // no Warren-Averbach subsets of the user's
                                               "Y",  // direct deconvolution
                                               "G"};
  const RunResult r = dir.run(concat({"REF", "BRD", "N", "N"}, parameters));
  EXPECT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> report = dir.lines("REFBRD.GPN");
  expect_section(report, TITLE_ECHOES);
  // With no group of the user's, the pair is numbered 1. The 200 has no second order among the
  // scans and forms none, but its 91 points now set the lower end of the range.
  expect_section(report, {"", HEADING, REF_111, REF_200, REF_222, "", HEADING, BRD_111, BRD_200,
                          BRD_222, "", "   1 PAIRS OF REFLECTIONS OF ORDER TWO...",
                          " PAIR  1      1   1   1      2   2   2", "",
                          " FROM     91 TO    111 POINTS IN REFLECTION SCANS.",
                          " FOURIER TABLES FOR FFT WILL USE   128 POINTS."});
}

TEST(PatternRun, AMisreadHeaderEndsTheRunWithAnInputError) {
  RunFolder dir;
  write_patterns(dir);
  std::vector<std::string> brd = dir.lines("BRD.IDL");
  // Index 56 is column 57, where the ten-column wavelength starts. The replacement has a letter O
  // for the zero and is also ten characters long, so the line keeps its layout.
  brd[1].replace(56, 10, "  1.54O598");
  dir.write("BRD.IDL", brd);
  dir.write("RUN.GIN", {"E"});
  const RunResult r = dir.run({"REF", "BRD", "Y", "Y", "RUN"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.errors.find("BRD.IDL line 2, columns 57-66 (WAVLEN (wavelength)): '  1.54O598'"),
            std::string::npos)
      << r.errors;
}

}  // namespace
}  // namespace granul::test
