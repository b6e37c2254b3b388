// The reflection directory and run plan: header listing and checks, the entries of the run,
// table lengths, the user's Warren-Averbach subsets, order-two pairs and the last subset.
#include "pattern/directory.h"

#include <gtest/gtest.h>

#include "control/run_state.h"
#include "pattern/pattern_fixture.h"
#include "platform/errors.h"
#include "records/labels.h"
#include "support/e2e.h"

namespace granul {
namespace {

using test::hkl;
using test::pattern_file;
using test::PatternRun;
using test::Scan;

// DETDS writes this line, after an empty one, above the listing of each file. Its last words come
// from the two titles that directory_run sets, not from the title lines of the files.
const std::string HEADING =
    " REFLECTION  FILE  POINTS  START 1/D  SPAN  1/D   TT BEG  TT END  DEL(TT)  PERIOD, A3.  "
    "FOR SILICO/NICKEL";

// Sets the angles and the step but not the point count; a test that wants a header count at odds
// with its angles sets n itself.
Scan angles(Scan s, float beg, float end, float step = 0.02f) {
  s.ttbeg = beg;
  s.ttend = end;
  s.deltt = step;
  return s;
}

// The first list becomes the reference file on unit 10, the second the broadened file on unit 11.
// The result is dereferenced twice to reach the RunState: once for the pointer, once for the
// PatternRun.
std::unique_ptr<PatternRun> directory_run(const std::vector<Scan>& ref,
                                          const std::vector<Scan>& brd) {
  auto run = std::make_unique<PatternRun>(pattern_file("SILICON STANDARD", ref),
                                          pattern_file("NICKEL POWDER", brd));
  (*run)->CINPT.TTLREF = "SILICO";
  (*run)->CINPT.TTLBRD = "NICKEL";
  return run;
}

// Runs DETDS expecting a stop; returns its text.
std::string stop_text(RunState& rs) {
  // Just a Stop is turned into text. An InputError passes through to the caller, which is why the
  // test of an unreadable header field has its own try block.
  try {
    DETDS(DirectoryContext::of(rs));
  } catch (const Stop& s) {
    return s.text;
  }
  // This text matches none of the expected stops, so a run that goes through fails the comparison.
  return "no stop";
}

// Fills the list of wanted reflections as if the user had given it: the labels go into column 1 of
// LABELS, counted from 1. A label must have the form of three indices, each right-aligned in four
// characters, as in "   1   1   1".
void request(RunState& rs, const std::vector<std::string>& labels) {
  rs.INPT.NREFS = static_cast<int>(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    rs.EMERGC.LABELS(static_cast<int>(i) + 1, 1) = labels[i];
  }
}

// Adds one Warren-Averbach subset after those already there. Column 1 of LABELS belongs to the
// run's own list, so subset s has its labels in column s + 1. An empty list is allowed and gives a
// subset of no members.
void user_subset(RunState& rs, const std::vector<std::string>& labels) {
  rs.EMERG.NSUBS += 1;
  const int s = rs.EMERG.NSUBS;
  rs.EMERG.NSUB(s) = static_cast<int>(labels.size());
  for (std::size_t m = 0; m < labels.size(); ++m) {
    rs.EMERGC.LABELS(static_cast<int>(m) + 1, s + 1) = labels[m];
  }
}

std::vector<std::string> tail(const std::vector<std::string>& lines, std::size_t n) {
  // The smaller of the two counts keeps the start inside the report when it has fewer than n
  // lines; the comparison then fails instead of reading before the first line.
  return {lines.end() - static_cast<long>(std::min(n, lines.size())), lines.end()};
}

TEST(DETDS, ListsBothFilesAndPlansEachReflectionWithTheBroadenedValues) {
  auto run =
      directory_run({angles(hkl(1, 1, 1), 27.40f, 29.60f), angles(hkl(2, 2, 2), 58.0f, 60.0f)},
                    {angles(hkl(1, 1, 1), 27.0f, 30.0f), angles(hkl(2, 2, 2), 57.5f, 60.5f)});
  RunState& rs = **run;
  DETDS(DirectoryContext::of(rs));
  // Columns: label, file, points, 1/d start (F12.5), span (F11.7), angles, step, period.
  // 1/d start 2 sin(theta1)/lambda, span 2 (sin theta2 - sin theta1)/lambda, period 1/span,
  // worked for lambda = 1.5405981; e.g. 27.40..29.60: 0.307463, 0.0241564, 41.397.
  const std::vector<std::string> expected = {
      "",
      HEADING,
      "    1   1   1  10    111     0.30746  0.0241564    27.40   29.60  0.0200    41.397",
      "    2   2   2  10    101     0.62938  0.0197201    58.00   60.00  0.0200    50.710",
      "",
      HEADING,
      "    1   1   1  11    151     0.30306  0.0329400    27.00   30.00  0.0200    30.358",
      "    2   2   2  11    151     0.62442  0.0295797    57.50   60.50  0.0200    33.807",
      "",
      "   1 PAIRS OF REFLECTIONS OF ORDER TWO...",
      " PAIR  1      1   1   1      2   2   2",
      "",
      " FROM    101 TO    151 POINTS IN REFLECTION SCANS.",
      " FOURIER TABLES FOR FFT WILL USE   256 POINTS.",
  };
  EXPECT_EQ(run->report(), expected);

  // No list was requested here, so the count and the labels are those DETDS filled in from the
  // files.
  EXPECT_EQ(rs.INPT.NREFS, 2);
  EXPECT_EQ(rs.EMERGC.LABELS(1, 1), "   1   1   1");
  EXPECT_EQ(rs.EMERGC.LABELS(2, 1), "   2   2   2");
  // 27.00 to 30.00 in steps of 0.02 is 150 steps, so 151 points. The reference scan of the same
  // reflection has 111, which shows whose values the run keeps.
  EXPECT_EQ(rs.EMERG.NPTSR(1), 151);
  EXPECT_EQ(rs.EMERG.NFFTR(2), 256);
  // 2 sin(13.5 degrees) / 1.5405981 = 0.30306, the start of the broadened scan; the reference scan
  // starts at 0.30746.
  EXPECT_NEAR(rs.EMERG.SBEGR(1), 0.3030581f, 2e-7f);
  EXPECT_NEAR(rs.SZDATA.SSPAN(1), 0.03294004f, 1e-7f);
  EXPECT_NEAR(rs.SZDATA.DLSTEP(1), 30.35819f, 1e-3f);
  // The step is kept in theta and in radians: half of the 0.02 degrees in 2-theta, times pi / 180.
  EXPECT_NEAR(rs.EMERG.DTHR(2), 0.02f * 0.017453292f / 2.0f, 1e-9f);
  EXPECT_FLOAT_EQ(rs.IO.TTSPAN, 3.0f);
  EXPECT_EQ(rs.CNTRD.NPMAX, 151);
  EXPECT_EQ(rs.EMERG.NFFT, 256);
  EXPECT_EQ(rs.EMERG.NHALF, 128);
  // Subsets: the pair, then every reflection.
  EXPECT_EQ(rs.EMERG.NSUBS, 2);
  // The members of a subset are entry numbers of the directory, not labels: the pair 111 and 222
  // is entries 1 and 2.
  EXPECT_EQ(rs.EMERG.NSUB(1), 2);
  EXPECT_EQ(rs.EMERG.ISUB(1, 1), 1);
  EXPECT_EQ(rs.EMERG.ISUB(2, 1), 2);
  EXPECT_EQ(rs.EMERG.NSUB(2), 2);
  EXPECT_EQ(rs.EMERG.ISUB(2, 2), 2);
  // Both files are left at their start, unchanged.
  EXPECT_EQ(rs.units.read(10), "SILICON STANDARD");
  EXPECT_EQ(rs.units.read(11), "NICKEL POWDER");
  EXPECT_EQ(rs.units.lines(10),
            pattern_file("SILICON STANDARD", {angles(hkl(1, 1, 1), 27.40f, 29.60f),
                                              angles(hkl(2, 2, 2), 58.0f, 60.0f)}));
}

TEST(DETDS, AHeaderPointCountThatDisagreesWithTheAnglesStops) {
  // 20.00 to 30.00 in steps of 0.02 needs 501 points; the header says 500.
  Scan s = angles(hkl(1, 1, 1), 20.0f, 30.0f);
  s.n = 500;
  auto run = directory_run({s}, {s});
  // The stop itself carries a short text; the two counts that disagree are found in the last line
  // of the report.
  EXPECT_EQ(stop_text(**run), " DEFECTIVE POWDER FILE ");
  EXPECT_EQ(run->report().back(),
            "0 THE NUMBER OF POINTS GIVEN FOR THE PATTERN,   500 DISAGREES WITH THE NUMBER,   501 "
            "CALCULATED FROM THE ANGLES AND STEP SIZE.");
}

TEST(DETDS, TableLengthIsThePowerOfTwoAboveThePointCount) {
  struct Case {
    int points;
    int table;  // 0: the run stops
  };
  // The table must be longer than the scan, not just as long: 1023 points fit in 1024, but 1024
  // points already take 2048. 2000 points are the most a single scan may have, so 2001 stops the
  // run.
  const Case cases[] = {{2, 4}, {1023, 1024}, {1024, 2048}, {2000, 2048}, {2001, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    // 20.00 degrees onward in steps of 0.01: points - 1 steps.
    const Scan s =
        angles(hkl(3, 1, 1), 20.0f, 20.0f + 0.01f * static_cast<float>(c.points - 1), 0.01f);
    auto run = directory_run({s}, {s});
    if (c.table == 0) {
      EXPECT_EQ(stop_text(**run), " TOO MANY DATA POINTS FOR TABLES ");
      EXPECT_EQ(run->report().back(),
                "0  2001 DATA POINTS WILL EXCEED ARRAY DIMENSION OF 2000 FOR JUST ONE REFLECTION "
                "SCAN.");
      // The stop has been checked, and calling DETDS below would only meet it again outside the
      // try block.
      continue;
    }
    DETDS(DirectoryContext::of(**run));
    EXPECT_EQ((*run)->EMERG.NPTSR(1), c.points);
    EXPECT_EQ((*run)->EMERG.NFFTR(1), c.table);
    EXPECT_EQ((*run)->EMERG.NFFT, c.table);
    EXPECT_EQ((*run)->EMERG.NHALF, c.table / 2);
  }
}

TEST(DETDS, EveryReflectionUsedTakesTheBroadenedFilesBlocks) {
  // Reference 111 200 220 311 222 against broadened 111 200 220 311: four entries, and 222
  // (met only in the reference file) makes no pair with 111.
  const std::vector<Scan> five = {hkl(1, 1, 1), hkl(2, 0, 0), hkl(2, 2, 0), hkl(3, 1, 1),
                                  hkl(2, 2, 2)};
  // The broadened file gets the same blocks without the last, 222.
  auto run = directory_run(five, {five.begin(), five.end() - 1});
  RunState& rs = **run;
  DETDS(DirectoryContext::of(rs));
  EXPECT_EQ(rs.INPT.NREFS, 4);
  EXPECT_EQ(rs.EMERGC.LABELS(4, 1), "   3   1   1");
  // Without a pair, the subset of every reflection is the first and single one.
  EXPECT_EQ(rs.EMERG.NSUBS, 1);
  EXPECT_EQ(rs.EMERG.NSUB(1), 4);
  const std::vector<std::string> end = {"", " NO SPECIFIED REFLECTIONS ARE ORDERS OF ONE ANOTHER.",
                                        "", " FROM    111 TO    111 POINTS IN REFLECTION SCANS.",
                                        " FOURIER TABLES FOR FFT WILL USE   128 POINTS."};
  EXPECT_EQ(tail(run->report(), 5), end);
}

TEST(DETDS, ARequestedListKeepsItsOrderAndEndsAtTheLastOneMetInTheBroadenedFile) {
  // Requested 111 200 220; the broadened file holds 111 220 200, so the last requested
  // reflection it meets is 200, entry 2: the run has two entries.
  auto run = directory_run({hkl(1, 1, 1), hkl(2, 0, 0), hkl(2, 2, 0)},
                           {hkl(1, 1, 1), hkl(2, 2, 0), hkl(2, 0, 0)});
  RunState& rs = **run;
  request(rs, {"   1   1   1", "   2   0   0", "   2   2   0"});
  DETDS(DirectoryContext::of(rs));
  EXPECT_EQ(rs.INPT.NREFS, 2);
  EXPECT_EQ(rs.EMERGC.LABELS(2, 1), "   2   0   0");
  // The last subset, that of every reflection, follows the shortened count and has two members.
  EXPECT_EQ(rs.EMERG.NSUB(rs.EMERG.NSUBS), 2);
}

TEST(DETDS, ARequestedListWithNothingInTheReferenceFileStops) {
  struct Case {
    const char* name;
    std::vector<Scan> brd;
  };
  const Case cases[] = {
      {"in neither file", {hkl(1, 1, 1)}},
      // The found flag is judged after the reference file, before the broadened one is read.
      {"in the broadened file only", {hkl(3, 3, 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = directory_run({hkl(1, 1, 1), hkl(2, 2, 0)}, c.brd);
    request(**run, {"   3   3   3"});
    EXPECT_EQ(stop_text(**run), " REQUESTED REFLECTION(S) NOT FOUND ON FILE ");
    EXPECT_EQ(run->report().back(),
              "0THE REQUESTED REFLECTIONS ARE NOT PRESENT  ON THE DATA FILE.  TRY AGAIN SOME DAY.");
    // The three lines are the empty line, the heading and the message: no block matched the
    // request, so none was listed.
    EXPECT_EQ(run->report().size(), 3u);  // one heading only: the broadened file is not listed
  }
}

TEST(DETDS, OnlyALaterEntryCanBeTheSecondOrderOfAnEarlierOne) {
  struct Case {
    const char* name;
    std::vector<Miller> refs;
    std::vector<std::pair<int, int>> pairs;  // directory indices of each pair, in order
  };
  // A pair needs all three indices doubled, signs and zeros included: 0 0 2 goes with 0 0 4, and
  // -1 1 0 with -2 2 0. 333 is three times 111 and makes no pair. Pairs may have other entries
  // between them, as in "two pairs", where entry 1 goes with entry 3.
  const Case cases[] = {
      {"111 then 222", {{1, 1, 1}, {2, 2, 2}}, {{1, 2}}},
      {"222 then 111", {{2, 2, 2}, {1, 1, 1}}, {}},
      {"111 222 333", {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {{1, 2}}},
      {"two pairs", {{2, 0, 0}, {1, 1, 1}, {4, 0, 0}, {2, 2, 2}}, {{1, 3}, {2, 4}}},
      {"zero and negative indices",
       {{0, 0, 2}, {-1, 1, 0}, {0, 0, 4}, {-2, 2, 0}},
       {{1, 3}, {2, 4}}},
      {"one index not doubled", {{1, 1, 1}, {2, 2, 3}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Scan> scans;
    for (const Miller& m : c.refs) scans.push_back(hkl(m.h, m.k, m.l));
    auto run = directory_run(scans, scans);
    RunState& rs = **run;
    DETDS(DirectoryContext::of(rs));
    const int npairs = static_cast<int>(c.pairs.size());
    // With no user subsets, the pairs take numbers 1 to npairs and the subset of every reflection
    // the number after them. The count must be right before the loop reads the pairs by number.
    ASSERT_EQ(rs.EMERG.NSUBS, npairs + 1);
    for (int p = 1; p <= npairs; ++p) {
      EXPECT_EQ(rs.EMERG.NSUB(p), 2);
      // Subsets are counted from 1 and the vector of expected pairs from 0, hence p - 1.
      EXPECT_EQ(rs.EMERG.ISUB(1, p), c.pairs[p - 1].first);
      EXPECT_EQ(rs.EMERG.ISUB(2, p), c.pairs[p - 1].second);
    }
    EXPECT_EQ(rs.EMERG.NSUB(npairs + 1), static_cast<int>(c.refs.size()));
  }
}

TEST(DETDS, UserSubsetsComeFirstThenThePairsThenEveryReflection) {
  const std::vector<Scan> scans = {hkl(1, 1, 1), hkl(2, 2, 2), hkl(2, 0, 0),
                                   hkl(4, 0, 0), hkl(2, 2, 0), hkl(4, 4, 0)};
  auto run = directory_run(scans, scans);
  RunState& rs = **run;
  // This is also a pair of order two. The pair found by DETDS is added all the same, so 111 and
  // 222 appear both as subset 1 and as subset 3.
  user_subset(rs, {"   1   1   1", "   2   2   2"});
  user_subset(rs, {"   2   0   0", "   4   0   0", "   3   1   1"});  // 311 is not in the run
  DETDS(DirectoryContext::of(rs));
  const std::vector<std::string> expected = {
      "",
      " GROUP OF REFLECTIONS SPECIFIED FOR WARREN-AVERBACH  ANALYSIS.",
      "   1    1   1   1    2   2   2",
      "   2    2   0   0    4   0   0    3   1   1",
      " REFLECTION    3   1   1 NOT IN MEMORY FOR WARREN-AVERBACH ANALYSIS.",
      "",
      "   3 PAIRS OF REFLECTIONS OF ORDER TWO...",
      " PAIR  3      1   1   1      2   2   2",
      " PAIR  4      2   0   0      4   0   0",
      " PAIR  5      2   2   0      4   4   0",
  };
  const auto& lines = run->report();
  // The search is for the second expected line, because the first is empty and would match at any
  // empty line of the report. The comparison then starts one line earlier, which is why the index
  // must be at least 1.
  const int at = test::find_line(lines, expected[1]);
  ASSERT_GE(at, 1);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + at - 1, lines.begin() + at - 1 + 10),
            expected);
  // Two user subsets, three pairs numbered 3 to 5, and the subset of every reflection make six.
  EXPECT_EQ(rs.EMERG.NSUBS, 6);
  EXPECT_EQ(rs.EMERG.ISUB(1, 2), 3);
  EXPECT_EQ(rs.EMERG.ISUB(2, 2), 4);
  EXPECT_EQ(rs.EMERG.ISUB(3, 2), 1);  // the member not found refers to entry 1
  EXPECT_EQ(rs.EMERG.ISUB(1, 5), 5);
  EXPECT_EQ(rs.EMERG.ISUB(2, 5), 6);
  EXPECT_EQ(rs.EMERG.NSUB(6), 6);
  EXPECT_EQ(rs.EMERG.ISUB(6, 6), 6);
}

TEST(DETDS, SubsetMembersAreListedTenToALine) {
  auto run = directory_run({hkl(1, 1, 1)}, {hkl(1, 1, 1)});
  RunState& rs = **run;
  const std::string l = "   1   1   1";
  // The sizes of 10, 11 and 0 cover a line exactly full, one member carried to a second line, and
  // a subset with a number but no members. The same label may be repeated: members are listed as
  // given, without merging duplicates.
  user_subset(rs, std::vector<std::string>(10, l));
  user_subset(rs, std::vector<std::string>(11, l));
  user_subset(rs, {});
  DETDS(DirectoryContext::of(rs));
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += " " + l;
  const std::vector<std::string> expected = {
      " GROUP OF REFLECTIONS SPECIFIED FOR WARREN-AVERBACH  ANALYSIS.",
      "   1" + ten,
      "",  // a full line of ten is followed by an empty line
      "   2" + ten,
      "",
      " " + l,
      "   3",
      "",
      " NO SPECIFIED REFLECTIONS ARE ORDERS OF ONE ANOTHER.",
  };
  const auto& lines = run->report();
  const int at = test::find_line(lines, expected[0]);
  ASSERT_GE(at, 0);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + at, lines.begin() + at + 9), expected);
}

TEST(DETDS, SubsetsBeyondTheTableOfTenAreNamedAndLeftOut) {
  const std::vector<Scan> scans = {hkl(1, 1, 1), hkl(2, 2, 2), hkl(2, 0, 0), hkl(4, 0, 0)};
  auto run = directory_run(scans, scans);
  RunState& rs = **run;
  // Nine user subsets leave one free place. The pair 111 and 222 takes it as subset 10; the pair
  // 200 and 400 and the subset of every reflection find the table full.
  for (int s = 1; s <= 9; ++s) user_subset(rs, {"   1   1   1"});
  DETDS(DirectoryContext::of(rs));
  const std::vector<std::string> expected = {
      "   2 PAIRS OF REFLECTIONS OF ORDER TWO...",
      " PAIR 10      1   1   1      2   2   2",
      " PAIR         2   0   0      4   0   0   LEFT OUT: NO ROOM FOR MORE THAN 10 "
      "WARREN-AVERBACH SUBSETS.",
      " SUBSET OF ALL REFLECTIONS LEFT OUT: NO ROOM FOR MORE THAN 10 WARREN-AVERBACH SUBSETS.",
      "",
      " FROM    111 TO    111 POINTS IN REFLECTION SCANS.",
      " FOURIER TABLES FOR FFT WILL USE   128 POINTS.",
  };
  EXPECT_EQ(tail(run->report(), 7), expected);
  // The count stays at 10 although two more subsets were due, and the last place holds the first
  // pair, whose second member is entry 2.
  EXPECT_EQ(rs.EMERG.NSUBS, 10);
  EXPECT_EQ(rs.EMERG.ISUB(2, 10), 2);
}

TEST(DETDS, MoreThanFiftyReflectionsAreRefusedBeforeTheTablesOverflow) {
  // Labels 1 0 l make no order pairs.
  std::vector<Scan> fifty;
  for (int l = 1; l <= 50; ++l) fifty.push_back(hkl(1, 0, l));
  {
    // Fifty is still accepted, so the refusal below is due to the one reflection added.
    auto run = directory_run(fifty, fifty);
    DETDS(DirectoryContext::of(**run));
    EXPECT_EQ((*run)->INPT.NREFS, 50);
  }
  std::vector<Scan> more = fifty;
  more.push_back(hkl(1, 0, 51));
  // The extra reflection is in the reference file alone, and that is enough: the limit already
  // applies while unit 10 is read.
  auto run = directory_run(more, fifty);
  EXPECT_EQ(stop_text(**run), " TOO MANY REFLECTIONS FOR TABLES ");
  EXPECT_EQ(run->report().back(),
            "0REFLECTION    1   0  51 ON FILE 10 WOULD BE ENTRY  51; THE DIRECTORY HOLDS AT MOST "
            "50.  LIST THE REFLECTIONS WANTED.");
  // The last valid entry still holds its own label: the reflection refused was not written over
  // it.
  EXPECT_EQ((*run)->EMERGC.LABELS(50, 1), "   1   0  50");
}

TEST(DETDS, ABlockCutShortInEitherFileStopsTheRunNamingIt) {
  // The blocks before the cut alone would make a smaller run that looks whole.
  Scan cut = hkl(2, 2, 2);
  cut.data_lines = 50;  // of 111
  const std::vector<std::string> whole =
      pattern_file("SILICON STANDARD", {hkl(1, 1, 1), hkl(2, 2, 2)});
  const std::vector<std::string> cut_file = pattern_file("NICKEL POWDER", {hkl(1, 1, 1), cut});
  // The same cut file is placed on each unit in turn, with a whole one on the other. The message
  // must therefore name the unit and file that hold the cut, not simply the first one read.
  for (const int unit : {10, 11}) {
    SCOPED_TRACE(unit);
    auto run =
        std::make_unique<PatternRun>(unit == 10 ? cut_file : whole, unit == 10 ? whole : cut_file);
    EXPECT_EQ(stop_text(**run), " PATTERN FILE ENDS INSIDE A BLOCK ");
    EXPECT_EQ(run->report().back(),
              "0REFLECTION    2   2   2 ON FILE " + std::to_string(unit) + " (" +
                  (unit == 10 ? "REF.IDL" : "BRD.IDL") +
                  "): THE FILE ENDS INSIDE ITS BLOCK, AFTER   50 OF ITS  111 DATA POINTS.");
  }
}

TEST(DETDS, ASecondBlankLineAfterTheLastBlockReadsAsAHeaderWithNoStep) {
  std::vector<std::string> ref = pattern_file("SILICON STANDARD", {hkl(1, 1, 1)});
  // The first of the two empty lines is taken as the lead-in before a header and the second as the
  // header itself. Its blank fields read as zero, hence the reflection 0 0 0 with a step of 0.0000
  // in the message.
  ref.insert(ref.end(), {"", ""});
  auto run = std::make_unique<PatternRun>(ref, pattern_file("NICKEL POWDER", {hkl(1, 1, 1)}));
  EXPECT_EQ(stop_text(**run), " DEFECTIVE POWDER FILE ");
  EXPECT_EQ(run->report().back(),
            "0REFLECTION    0   0   0 ON FILE 10: DEL(TT) (2-THETA STEP) =     0.0000 IS NOT ABOVE "
            "ZERO.");
}

TEST(DETDS, AScanWhoseEndsHaveTheSameSineHasNoPeriodAndStops) {
  // 179.98 to 180.00 degrees: theta 89.99 and 90.00, whose sines both round to 1.0 in float,
  // so the span is 0 and its period 1/span would be infinite.
  const Scan s = angles(hkl(1, 1, 1), 179.98f, 180.0f, 0.01f);
  // Both files hold the scan, but the reference file is read first, so the message names unit 10.
  auto run = directory_run({s}, {s});
  EXPECT_EQ(stop_text(**run), " DEFECTIVE POWDER FILE ");
  EXPECT_EQ(run->report().back(),
            "0REFLECTION    1   1   1 ON FILE 10: TT BEG, TT END AND WAVELENGTH GIVE A 1/D SPAN OF "
            " 0.00000E+00; ITS PERIOD 1/SPAN IS NOT FINITE.");
}

TEST(DETDS, AHeaderFieldThatIsNotANumberNamesItsFileAndLine) {
  std::vector<std::string> brd = pattern_file("NICKEL POWDER", {hkl(1, 1, 1), hkl(2, 2, 2)});
  // Title 1, header 2, 111 counts 3..113, lead-in 114, the second header is line 115.
  brd[114].replace(30, 4, "2?.4");
  // The reference file is sound, so the run gets as far as the second header of the broadened file
  // before it fails.
  auto run = std::make_unique<PatternRun>(pattern_file("SILICON", {hkl(1, 1, 1)}), brd);
  try {
    DETDS(DirectoryContext::of(**run));
    FAIL() << "no input error";
  } catch (const InputError& e) {
    // The file, the line and the field are looked for one by one, which leaves the wording and
    // order of the message free.
    const std::string m = e.what();
    EXPECT_NE(m.find("BRD.IDL"), std::string::npos) << m;
    EXPECT_NE(m.find("115"), std::string::npos) << m;
    EXPECT_NE(m.find("TTBEG"), std::string::npos) << m;
  }
}

}  // namespace
}  // namespace granul
