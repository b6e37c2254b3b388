// The scan readers: counts to rates with variances, counting-time floor, background points,
// the voluminous listing, blocks cut short, and the alignment of the broadened scan.
#include "pattern/scan_readers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "control/run_state.h"
#include "pattern/pattern_fixture.h"
#include "platform/errors.h"

namespace granul {
namespace {

using test::hkl;
using test::pattern_file;
using test::PatternRun;
using test::Scan;

// A scan of `points` points from 27.40 degrees in steps of 0.02.
Scan scan_of(int points, std::vector<float> counts = {}, float tpeak = 10.0f, Scan s = {}) {
  s.ttbeg = 27.40f;
  s.ttend = 27.40f + 0.02f * static_cast<float>(points - 1);
  s.counts = std::move(counts);
  s.tpeak = tpeak;
  return s;
}

std::string stop_text(void (*reader)(const ScanContext&), RunState& rs) {
  try {
    reader(ScanContext::of(rs));
  } catch (const Stop& s) {
    return s.text;
  }
  return "no stop";
}

TEST(ScanReaders, CountsBecomeRatesWithVariances) {
  struct Case {
    float count, time;  // counts registered, header counting time (s)
    float rate, variance;
  };
  const Case cases[] = {
      {100.0f, 10.0f, 10.0f, 2.0f},      // (100 + 0.01*100^2) / 10^2 = 2
      {10.0f, 10.0f, 1.0f, 1.0f},        // (10 + 1) / 100 = 0.11, raised to 1
      {1000.0f, 10.0f, 100.0f, 110.0f},  // (1000 + 10000) / 100
      {0.0f, 10.0f, 0.0001f, 1.0f},      // 0 taken as 0.001 counts
      {-5.0f, 10.0f, 0.0001f, 1.0f},
      {0.0f, 1.0f, 0.001f, 1.0f},   // 0.001 counts in 1 s; variance raised from 0.001
      {50.0f, 0.5f, 50.0f, 75.0f},  // 0.5 s is used as 1 s: (50 + 25) / 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " counts in " << c.time << " s");
    // One background point each side, a peak of eleven: two groups of four and three more.
    constexpr int POINTS = 13;
    const Scan s = scan_of(POINTS, std::vector<float>(POINTS, c.count), c.time);
    PatternRun run(pattern_file("REF", {s}), pattern_file("BRD", {s}));
    QUANRD(ScanContext::of(*run));
    QUANRE(ScanContext::of(*run));
    const RecordRECRD9& r = run->RECRD9;
    for (int i = 1; i <= POINTS; ++i) {
      EXPECT_FLOAT_EQ(r.REFY(i), c.rate);
      EXPECT_FLOAT_EQ(r.REFV(i), c.variance);
      EXPECT_FLOAT_EQ(r.BROY(i), c.rate);
      EXPECT_FLOAT_EQ(r.BROV(i), c.variance);
    }
    // Beyond the scan the tables are cleared to rate 0, variance 1.
    EXPECT_EQ(r.REFY(POINTS + 1), 0.0f);
    EXPECT_EQ(r.BROV(2048), 1.0f);
    EXPECT_FLOAT_EQ(run->RECRD7.TPEAK, std::max(c.time, 1.0f));
    EXPECT_FLOAT_EQ(run->RECRD7.TBKG, run->RECRD7.TPEAK);
  }
}

TEST(ScanReaders, BackgroundPointsAreFivePercentWithinOneToTenUnlessRequested) {
  struct Case {
    int points, requested, nbkg;
  };
  const Case cases[] = {
      {19, 0, 1},    // 0.95 truncated to 0, raised to 1
      {40, 0, 2},    // 2.0
      {100, 0, 5},   // 5.0
      {401, 0, 10},  // 20.05 lowered to 10
      {401, 3, 3},   // a requested count is taken unchanged
      {19, 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, " << c.requested << " requested");
    const Scan s = scan_of(c.points);
    PatternRun run(pattern_file("REF", {s}), {});
    run->INPT.NBKPT = c.requested;
    QUANRD(ScanContext::of(*run));
    EXPECT_EQ(run->RECRD9.NPTS, c.points);
    EXPECT_EQ(run->RECRD7.NBKG, c.nbkg);
    EXPECT_EQ(run->RECRD7.NPEAK, c.points - 2 * c.nbkg);
  }
  // The broadened reader counts from its own scan: 98 points give 4 (4.9 truncated).
  PatternRun run(pattern_file("REF", {scan_of(100)}), pattern_file("BRD", {scan_of(98)}));
  QUANRD(ScanContext::of(*run));
  QUANRE(ScanContext::of(*run));
  EXPECT_EQ(run->RECRD7.NBKG, 4);
  EXPECT_EQ(run->RECRD7.NPEAK, 90);
}

TEST(ScanReaders, ThePairLeavesTheReferenceGeometryAndTheBroadenedCounting) {
  Scan ref = scan_of(5, {}, 20.0f, hkl(2, 2, 0));
  Scan next = scan_of(5, {}, 20.0f, hkl(3, 1, 1));
  Scan brd = scan_of(5, {}, 40.0f, hkl(4, 0, 0));
  brd.wavlen = 1.7889998f;
  PatternRun run(pattern_file("REF", {ref, next}), pattern_file("BRD", {brd, brd}));
  QUANRD(ScanContext::of(*run));
  QUANRE(ScanContext::of(*run));
  const RunState& rs = *run;
  EXPECT_EQ(rs.CRCRD7.HKLLAB, "   2   2   0");
  EXPECT_FLOAT_EQ(rs.RECRD7.TTBEG, 27.40f);
  EXPECT_FLOAT_EQ(rs.RECRD7.TTEND, 27.48f);
  EXPECT_FLOAT_EQ(rs.RECRD7.DELTT, 0.02f);
  EXPECT_FLOAT_EQ(rs.RECRD7.TPEAK, 40.0f);
  EXPECT_FLOAT_EQ(rs.RECRD2.WAVLEN, 1.7889998f);
  EXPECT_EQ(rs.FILE.IEOF, 0);
  EXPECT_TRUE(rs.units.lines(6).empty());  // nothing is reported without voluminous output
  QUANRD(ScanContext::of(*run));           // the next block
  EXPECT_EQ(run->CRCRD7.HKLLAB, "   3   1   1");
  EXPECT_EQ(run->FILE.LUPAT, 10);
}

TEST(ScanReaders, VoluminousOutputOfTheReferenceReader) {
  // 0.5 s is raised to 1 s; rates 50 and 20, variances 50 + 25 and 20 + 4.
  PatternRun run(pattern_file("REF", {scan_of(2, {50.0f, 20.0f}, 0.5f)}), {});
  run->IO.LVOLUM = 1;
  QUANRD(ScanContext::of(*run));
  const std::vector<std::string> expected = {
      " MAXIMUM ALLOWABLE COUNTS  SET TO    100000",
      " PEAK COUNTING TIME   SET TO    1.0 SECONDS.",
      " BACKGROUND COUNTING TIME  SET TO    1.0 SECONDS.",
      "",
      "    1 BACKGROUND POINTS ON EACH SIDE OF PEAK.",
      "",
      "",
      " PAIRED RAW DATA AND VARIANCES FOR     2 INPUT POWDER PATTERN DATA POINTS FOR REFLECTION "
      "(   1   1   1)",
      "  0.50000E+02 0.75000E+02 0.20000E+02 0.24000E+02",
  };
  EXPECT_EQ(run.report(), expected);
}

TEST(ScanReaders, TheBroadenedListingShowsItsOwnScanBeforeTheAlignment) {
  // Reference of 4 points, broadened 2 2 2 of 6: 100 counts in 10 s, rate 10, variance 2.
  PatternRun run(pattern_file("REF", {scan_of(4)}),
                 pattern_file("BRD", {scan_of(6, {}, 10.0f, hkl(2, 2, 2))}));
  QUANRD(ScanContext::of(*run));
  run->IO.LVOLUM = 1;
  QUANRE(ScanContext::of(*run));
  const std::string pair = " 0.10000E+02 0.20000E+01";
  const std::vector<std::string> expected = {
      "",
      "",
      " PAIRED RAW DATA AND VARIANCES FOR     6 INPUT POWDER PATTERN DATA POINTS FOR REFLECTION "
      "(   2   2   2)",
      " " + pair + pair + pair + pair + pair,
      " " + pair,
  };
  EXPECT_EQ(run.report(), expected);
}

TEST(ScanReaders, TheEndOfTheFileBeforeABlockIsCompleteStops) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no text record", {}},
      {"no header record", {"TITLE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      PatternRun run(c.lines, {});
      EXPECT_EQ(stop_text(QUANRD, *run), "UNEXPECTED END OF FILE ON REFERENCE PATTERN FILE");
      EXPECT_EQ(run.report(), (std::vector<std::string>{
                                  "", "", " UNEXPECTED END OF FILE ENCOUNTERED ON FILE  10"}));
    }
    PatternRun run({}, c.lines);
    EXPECT_EQ(stop_text(QUANRE, *run), "UNEXPECTED END OF FILE ON BROADENED PATTERN FILE");
    EXPECT_EQ(run.report(), (std::vector<std::string>{
                                "", "", " UNEXPECTED END OF FILE ENCOUNTERED ON FILE  11"}));
  }
}

TEST(ScanReaders, AScanCutShortInItsDataFlagsTheEndAndRewinds) {
  Scan cut = scan_of(5, {100.0f, 10.0f, 0.0f});
  cut.data_lines = 3;
  const Scan whole = scan_of(5);
  {
    PatternRun run(pattern_file("REF", {cut}), pattern_file("BRD", {whole}));
    run->IO.LVOLUM = 1;
    QUANRD(ScanContext::of(*run));
    EXPECT_EQ(run->FILE.IEOF, 1);
    EXPECT_EQ(run->units.read(10), "REF");  // rewound
    // The counts read stay as counts; the rest is cleared.
    EXPECT_EQ(run->RECRD9.REFY(1), 100.0f);
    EXPECT_EQ(run->RECRD9.REFY(3), 0.0f);
    EXPECT_EQ(run->RECRD9.REFY(4), 0.0f);
    EXPECT_EQ(run->RECRD9.REFV(1), 1.0f);
    // The voluminous lines before the data are written; no listing, no message after them.
    EXPECT_EQ(run.report().size(), 4u);
    QUANRE(ScanContext::of(*run));
    EXPECT_EQ(run->FILE.IEOF, 1);  // the reference flag survives a complete broadened scan
  }
  PatternRun run(pattern_file("REF", {whole}), pattern_file("BRD", {cut}));
  QUANRD(ScanContext::of(*run));
  QUANRE(ScanContext::of(*run));
  EXPECT_EQ(run->FILE.IEOF, 1);
  EXPECT_EQ(run->units.read(11), "BRD");
  EXPECT_EQ(run->RECRD9.BROY(2), 10.0f);
  EXPECT_TRUE(run.report().empty());
}

TEST(ScanReaders, AScanLongerThanTheArraysIsFlaggedWithoutReadingIt) {
  // 20.00 to 40.48 in steps of 0.01: 2049 points.
  Scan s;
  s.ttbeg = 20.0f;
  s.ttend = 40.48f;
  s.deltt = 0.01f;
  PatternRun run(pattern_file("REF", {s}), {});
  run->RECRD9.REFY(1) = 7.0f;
  QUANRD(ScanContext::of(*run));
  EXPECT_EQ(run->FILE.IEOF, 1);
  EXPECT_EQ(run->RECRD9.NPTS, 2049);
  EXPECT_EQ(run->RECRD9.REFY(1), 7.0f);  // not read, not cleared
  EXPECT_EQ(run->units.read(10), "REF");
  EXPECT_EQ(run.report(),
            (std::vector<std::string>{"", "   2049 DATA POINTS WILL EXCEED ARRAY DIMENSION 2048"}));
}

TEST(ScanReaders, ABroadenedScanTwoOrFourPointsOffIsAlignedToTheReference) {
  // Reference of 10 points; broadened counts 100 i in 1 s, so rate 100 i at point i.
  struct Case {
    int npstb;
    std::vector<float> rates;  // BROY(1..10) after the alignment, in hundreds
  };
  const Case cases[] = {
      {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {12, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},  // the first point dropped
      {14, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {8, {1, 1, 2, 3, 4, 5, 6, 7, 8, 8}},  // moved up one place, end values repeated
      {6, {1, 1, 1, 2, 3, 4, 5, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.npstb);
    std::vector<float> counts;
    for (int i = 1; i <= c.npstb; ++i) counts.push_back(100.0f * static_cast<float>(i));
    PatternRun run(pattern_file("REF", {scan_of(10)}),
                   pattern_file("BRD", {scan_of(c.npstb, counts, 1.0f)}));
    QUANRD(ScanContext::of(*run));
    QUANRE(ScanContext::of(*run));
    for (int i = 1; i <= 10; ++i) {
      const float y = 100.0f * c.rates[static_cast<std::size_t>(i - 1)];
      EXPECT_FLOAT_EQ(run->RECRD9.BROY(i), y) << "point " << i;
      EXPECT_FLOAT_EQ(run->RECRD9.BROV(i), y + 0.01f * y * y) << "point " << i;
    }
    const std::string said = run.out.str();
    if (c.npstb == 10) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_EQ(said, " NPTS & NPTSB DIFFER- NPTS= 10 NPTSB = " + std::to_string(c.npstb) + "\n");
    }
    EXPECT_EQ(run->RECRD9.NPTS, 10);
  }
}

TEST(ScanReaders, ABroadenedScanOffByAnyOtherCountStops) {
  for (const int npstb : {11, 9, 13, 16, 4}) {
    SCOPED_TRACE(npstb);
    PatternRun run(pattern_file("REF", {scan_of(10)}), pattern_file("BRD", {scan_of(npstb)}));
    QUANRD(ScanContext::of(*run));
    EXPECT_EQ(stop_text(QUANRE, *run), "Stop - Program terminated.");
    EXPECT_EQ(run.out.str(), " NPTS & NPTSB DIFFER BY MORE THAN 4! NPTS= 10 NPTSB = " +
                                 std::to_string(npstb) + "\n");
  }
}

TEST(ScanReaders, ACountWhoseVarianceWouldOverflowIsAnInputError) {
  // 1.0E+25 counts: its square, in the relative-error term, is beyond the float range.
  std::vector<std::string> lines = pattern_file("REF", {scan_of(3)});
  lines[3] = "   1.0E+25";
  PatternRun run(lines, {});
  try {
    QUANRD(ScanContext::of(*run));
    FAIL() << "no input error";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "REF.IDL line 4, columns 1-10 (count): '   1.0E+25' is too large for the variance "
              "of its count rate");
  }
  // A count as far below zero is taken as 0.001 like any other: 0.0001 per s in 10 s, and
  // the variance (0.001 + 0.01 * 0.001^2) / 100 raised to 1.
  lines[3] = "  -1.0E+25";
  PatternRun negative(lines, {});
  QUANRD(ScanContext::of(*negative));
  EXPECT_FLOAT_EQ(negative->RECRD9.REFY(2), 0.0001f);
  EXPECT_EQ(negative->RECRD9.REFV(2), 1.0f);
}

TEST(ScanReaders, CountsOfAFileOnDiskAreReadInPlaceWhateverTheirLayout) {
  // Lines of one layout, a change of layout, a carriage return, a line too long to be taken
  // at once, counts beyond an exact mantissa and of other forms.
  std::vector<std::string> lines = pattern_file("REF", {scan_of(12)});
  const std::pair<const char*, float> counts[] = {
      {"    100.64", 100.64f},
      {"    100.65", 100.65f},
      {"     99.99", 99.99f},
      {"   1234.5\r", 1234.5f},
      {"   1234.6\r", 1234.6f},
      {"  16777217", 167772.17f},
      {"  1.5E+02", 150.0f},
      {"     12.00 and a note", 12.0f},
      {"        -3", -0.03f},
      {"7", 0.07f},
      {"8", 0.08f},
      {"     10.25", 10.25f},
  };
  for (std::size_t k = 0; k < std::size(counts); ++k) lines[2 + k] = counts[k].first;
  const std::string path = testing::TempDir() + "held_counts.idl";
  {
    std::ofstream file(path, std::ios::binary);
    for (const std::string& line : lines) file << line << "\n";
  }
  PatternRun run(lines, {});
  run->units.close(10);
  ASSERT_EQ(run->units.open(10, path, OpenMode::Old), 0);
  QUANRD(ScanContext::of(*run));
  ASSERT_EQ(run->FILE.IEOF, 0);
  for (std::size_t k = 0; k < std::size(counts); ++k) {
    SCOPED_TRACE(counts[k].first);
    // Counted for 10 s; a count of zero or less taken as 0.001.
    const float count = counts[k].second > 0.0f ? counts[k].second : 0.001f;
    EXPECT_EQ(run->RECRD9.REFY(static_cast<int>(k) + 1), count / 10.0f);
  }
  // A count that is not a number is named by its line, after lines read at known columns.
  lines[2 + 10] = "    1O0.00";
  {
    std::ofstream file(path, std::ios::binary);
    for (const std::string& line : lines) file << line << "\n";
  }
  run->units.close(10);
  ASSERT_EQ(run->units.open(10, path, OpenMode::Old), 0);
  try {
    QUANRD(ScanContext::of(*run));
    FAIL() << "no input error";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              path + " line 13, columns 1-10 (count): '    1O0.00' is not a number");
  }
}

TEST(ScanReaders, AHeaderWithNoStepStopsBeforeAnyDivision) {
  Scan s = scan_of(5, {}, 10.0f, hkl(2, 0, 0));
  s.deltt = 0.0f;
  s.n = 5;
  PatternRun run({}, pattern_file("BRD", {s}));
  EXPECT_EQ(stop_text(QUANRE, *run), " DEFECTIVE POWDER FILE ");
  EXPECT_EQ(run.report(),
            (std::vector<std::string>{"0REFLECTION    2   0   0 ON FILE 11: DEL(TT) (2-THETA STEP) "
                                      "=     0.0000 IS NOT ABOVE ZERO."}));
}

}  // namespace
}  // namespace granul
