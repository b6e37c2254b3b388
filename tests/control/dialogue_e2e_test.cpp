// The run dialogue and the parameter dialogue, answered on standard input of the real binary.
#include <gtest/gtest.h>

#include "support/e2e.h"

namespace granul::test {
namespace {

// Pattern files holding only their title records: the run goes through with no reflection.
void write_empty_patterns(const RunFolder& dir) {
  // The two file names also name the outputs: REF and BRD joined give REFBRD.GPN, REFBRD.GPL,
  // REFBRD.GEX and REFBRD.SCR, which the tests look for.
  dir.write("REF.IDL", {"REFTTL reference title"});
  dir.write("BRD.IDL", {"BRDTTL broadened title"});
}

// Answers to every question of the parameter dialogue, all plots and listings off.
std::vector<std::string> parameter_answers(const std::string& nstok = "60") {
  // Order is the contract here, since tests change answers by index: entry 4 is the number of
  // coefficients, 16 whether all reflections are used, 17 whether there are special combinations,
  // and 18, the last, the direct (Y) or Stokes (N) method. Entry 15 is read in fixed columns of
  // three, so " 60120180" gives 60, 120 and 180. The closing G, R or Q is not included; each test
  // adds its own.
  return {"N", "N", "N", "N", nstok,       "10",        "N", "N", "0", "N",
          "N", "N", "N", "N", "YYYNNNNNN", " 60120180", "Y", "N", "Y"};
}

// The first list is taken by value, so a caller's list stays unchanged and can be used for a
// second pass. Nested calls read in the order in which the program asks.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Console and report both open with these four lines at indices 0 to 3, which puts the execution
// stamp at index 4 in both.
const std::vector<std::string> kBannerHead = {
    "                                 *** GRANUL96 ***", "",
    "                              Version of April 1996", ""};

const std::vector<std::string> kAttachPrompts = {
    " The following prompts are concerned with attaching",
    " the correct files to the run.  All extensions are ",
    " appended automatically, respond with only the file", " name."};

// Compares a block of consecutive lines starting at the zero-based index `from`; lines after the
// block are not looked at, so a test that cares about the end must check it separately.
void expect_lines(const std::vector<std::string>& actual, std::size_t from,
                  const std::vector<std::string>& expected) {
  // The length is checked first because the loop indexes without bounds checks. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  ASSERT_GE(actual.size(), from + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The message counts lines from 1, as an editor does, while `from` counts from 0.
    EXPECT_EQ(actual[from + i], expected[i]) << "line " << from + i + 1;
  }
}

// The stamp " hh:mm:ss dd/MON/yy " after its fixed text.
void expect_stamp_line(const std::string& line, const std::string& head) {
  // The stamp is 20 characters: a blank, 8 for the time, a blank, 9 for the date and a blank. Only
  // separators are compared below, since the digits and the month change from run to run.
  ASSERT_EQ(line.size(), head.size() + 20) << line;
  EXPECT_EQ(line.substr(0, head.size()), head);
  const std::string stamp = line.substr(head.size());
  EXPECT_EQ(stamp[0], ' ');
  EXPECT_EQ(stamp[3], ':');
  EXPECT_EQ(stamp[6], ':');
  EXPECT_EQ(stamp[12], '/');
  EXPECT_EQ(stamp[16], '/');
  EXPECT_EQ(stamp[19], ' ');
}

TEST(RunDialogue, ConsoleTranscriptOfADialogueRun) {
  RunFolder dir;
  write_empty_patterns(dir);
  // The first four answers are the two file names, N to overwriting and N to an instruction file.
  // Refusing to overwrite does no harm here because the fresh folder holds no earlier outputs.
  const RunResult r = dir.run(concat({"REF", "BRD", "N", "N"}, concat(parameter_answers(), {"G"})));
  EXPECT_EQ(r.status, 0) << r.errors;
  const auto& c = r.console;
  expect_lines(c, 0, kBannerHead);
  expect_stamp_line(c[4], "Execution on:  ");
  expect_lines(c, 5, concat({"", ""}, kAttachPrompts));
  // These twelve lines fill indices 11 to 22, so the run stamp is at 23. File names are filled up
  // with blanks, and those blanks are part of the comparison. Answers do not show between the
  // prompts because redirected input is not echoed.
  expect_lines(
      c, 11,
      {" Enter the file name for the .IDL file of the reference   material.",
       " Enter the file name for the .IDL file of the broadened   material.",
       " Shall output files REFBRD.GPN                , REFBRD.SCR                ,",
       "REFBRD.GPL                , and REFBRD.GEX                ", " be overwritten? (Y/N)", "",
       "", "", " Program GRANUL to determine crystallite size from broadened data on ",
       " BRD.IDL                   ", " and reference data on", " REF.IDL                   "});
  expect_stamp_line(c[23], " Run.... ");
  // The prompts come in the same order as the entries of parameter_answers, so a question added or
  // moved means changing both. The line PROCESS ALL REFLECTIONS is not a question but the reply to
  // the Y in entry 16.
  expect_lines(c, 24,
               {"",
                " Are the instructions on a .GIN file? <Y OR N> (A1)",
                "",
                "",
                " Prepare to enter GRANUL run parameters.",
                "",
                "",
                " Output fourier coefficients? <Y OR N>  (A1)",
                " Output stokes determined coeff. <Y OR N> (A1)",
                " Output A values? <Y OR N>  (A1)",
                " Output strain values? <Y OR N>  (A1)",
                " Set no. of coeff. ? <default & max = 120> (I3)",
                " Set column length step size? <default=10.00> (I3)",
                " Plot input reflection data? <Y OR N> (A1)",
                " Print voluminous intermediate results? <Y OR N> (A1)",
                " No. of points at scan ends to be background (I3)?",
                " Plot the unfolded profile fourier coefficients?  <Y OR N> (A1)",
                " Plot unfolded reflection pair scan?  <Y OR N> (A1)",
                " Plot average epsilon vs L(N)? <Y OR N> (A1)",
                " Plot fcoef vs L(N) to get crystallite size? <Y OR N>  (A1)",
                " Plot fcoef vs 1/d**2 at various L values? <Y OR N>  (A1)",
                " Give signals for the nine methods of",
                " determining d and epsilon. <Y OR N> (9A1)",
                " Give three values of \"L\" for plotting fcoef vs (1/d)**2  (3I3).",
                " Use all reflections in data files? <Y OR N> (A1)",
                " PROCESS ALL REFLECTIONS IN FILES.",
                " Of the reflections used are there special ",
                " combinations for Warren-Averbach treatment? <Y OR N> (A1)",
                " Deconvolution of the unfolded line by direct ",
                " methods? <Y> or Stokes Fourier methods? <N>",
                " If you wish to proceed with the run answer \"G\"",
                " If you wish to repeat the data entry answer \"R\"",
                " If you wish to bail out, i.e. quit, answer \"Q\"",
                "",
                ""});
  // Keeps size() - 3 from wrapping around to a huge unsigned index when the console output is too
  // short.
  ASSERT_GE(c.size(), 3u);
  expect_lines(c, c.size() - 3, {"", " RUN COMPLETED", " GRANUL FINALLY STOPS "});
  // The plot and GEX files are expected although every plot was answered N: they are created in
  // any case.
  EXPECT_TRUE(dir.exists("REFBRD.GPN"));
  EXPECT_TRUE(dir.exists("REFBRD.GPL"));
  EXPECT_TRUE(dir.exists("REFBRD.GEX"));
  EXPECT_FALSE(dir.exists("REFBRD.SCR"));  // deleted at the end of a complete run
}

TEST(RunDialogue, ReportOpensWithTheBannerAndTheRunHeading) {
  RunFolder dir;
  write_empty_patterns(dir);
  const RunResult r = dir.run(concat({"REF", "BRD", "N", "N"}, concat(parameter_answers(), {"G"})));
  ASSERT_EQ(r.status, 0) << r.errors;
  const auto rep = dir.lines("REFBRD.GPN");
  expect_lines(rep, 0, kBannerHead);
  expect_stamp_line(rep[4], "Execution on:  ");
  // Five empty lines stand where the console has its file prompts, so the heading fills indices 5
  // to 13 and the run stamp moves to 14, against 23 on the console.
  expect_lines(
      rep, 5,
      {"", "", "", "", "", " Program GRANUL to determine crystallite size from broadened data on ",
       " BRD.IDL                   ", " and reference data on", " REF.IDL                   "});
  expect_stamp_line(rep[14], " Run.... ");
  EXPECT_EQ(rep[15], " PROCESS ALL REFLECTIONS IN FILES.");
  // The report ends one line earlier than the console, which adds GRANUL FINALLY STOPS.
  expect_lines(rep, rep.size() - 2, {"", " RUN COMPLETED"});
}

TEST(RunDialogue, NameRetriesAndRefusal) {
  RunFolder dir;
  write_empty_patterns(dir);
  // The answers in turn: an empty reference name, a missing file, a retry in lower case, an
  // overlong name, a retry, a good name, then a blank broadened name, a missing file and a
  // refusal.
  const RunResult r = dir.run({"", "MISSING", "y", "REFERENCE12345", "Y", "REF", " ", "BRD1", "n"});
  // Declining to try again counts as an orderly stop, so the status is 0, unlike the bad input
  // tested further down.
  EXPECT_EQ(r.status, 0);
  const auto& c = r.console;
  const int first = find_line(c, " YOU MUST SPECIFY A REFERENCE FILE NAME!");
  ASSERT_GE(first, 0);
  expect_lines(
      c, first + 1,
      {" Enter the file name for the .IDL file of the reference   material.",
       " Failure to OPEN MISSING.IDL                IOSTAT =      2",
       " Possibly path (directory) or spelling incorrect.", " Do you wish to try again? (Y/N)",
       " Enter the file name for the .IDL file of the reference   material.",
       // a name is cut to its first 11 characters
       " Failure to OPEN REFERENCE12.IDL            IOSTAT =      2",
       " Possibly path (directory) or spelling incorrect.", " Do you wish to try again? (Y/N)",
       " Enter the file name for the .IDL file of the reference   material.",
       " Enter the file name for the .IDL file of the broadened   material.",
       " YOU MUST SPECIFY A BROADENED FILE NAME!",
       " Enter the file name for the .IDL file of the broadened   material.",
       " Failure to OPEN BRD1.IDL                   IOSTAT =      2",
       " Possibly path (directory) or spelling incorrect.", " Do you wish to try again? (Y/N)",
       "So be it!"});
  // The block above covers first + 1 to first + 16, so this size means that nothing follows "So be
  // it!", not even the usual closing line.
  EXPECT_EQ(c.size(), static_cast<std::size_t>(first + 17));
}

TEST(RunDialogue, ExistingReportWithOverwritingRefused) {
  RunFolder dir;
  // Both pattern files must exist, otherwise the run would stop at the name prompts and never
  // reach the question about overwriting.
  dir.write("SI.IDL", {"SI"});
  dir.write("ZNO1.IDL", {"ZNO1"});
  dir.write("SIZNO1.GPN", {"an old report"});
  const RunResult r = dir.run({"SI", "ZNO1", "N"});
  EXPECT_EQ(r.status, 0);
  expect_lines(r.console, r.console.size() - 4,
               {" FAILURE TO OPEN SIZNO1.GPN                 IOSTAT =     17",
                "This file name probably already exists in the ",
                "current path (directory). You elected to stop.",
                " Failure to open a \"NEW\" output file."});
  EXPECT_EQ(dir.lines("SIZNO1.GPN"), std::vector<std::string>{"an old report"});
  // The refused report stops the run before any of the other three outputs is created.
  EXPECT_FALSE(dir.exists("SIZNO1.GPL"));
  EXPECT_FALSE(dir.exists("SIZNO1.GEX"));
  EXPECT_FALSE(dir.exists("SIZNO1.SCR"));
}

TEST(RunDialogue, ExistingReportWithOverwritingAllowedIsReusedFromItsStart) {
  RunFolder dir;
  write_empty_patterns(dir);
  // The old report is made long so that a new one merely written over its start, without cutting
  // the file, would leave old lines behind for the search below to find.
  std::vector<std::string> old(500, "an old line that must go");
  dir.write("REFBRD.GPN", old);
  const RunResult r = dir.run(concat({"REF", "BRD", "Y", "N"}, concat(parameter_answers(), {"G"})));
  ASSERT_EQ(r.status, 0) << r.errors;
  const auto rep = dir.lines("REFBRD.GPN");
  EXPECT_EQ(rep[0], kBannerHead[0]);
  EXPECT_EQ(find_line(rep, old[0]), -1);
}

TEST(RunDialogue, RepeatAsksEverythingAgainAndQuitStops) {
  RunFolder dir;
  write_empty_patterns(dir);
  // First pass: 60 coefficients and two reflections; repeat; second pass asks again.
  std::vector<std::string> first = parameter_answers("60");
  first[16] = "N";  // not all reflections
  // The list goes in right after the N that asks for it. Blanks and commas both separate the
  // indices, and -99 for h ends the list. The two remaining answers move up by three places.
  first.insert(first.begin() + 17, {"1 1 1", "2,2,2", "-99"});
  // The answers run: first pass, X as an unknown reply, R to repeat, the same pass again, then Q.
  const RunResult r = dir.run(
      concat({"REF", "BRD", "N", "N"}, concat(first, concat({"X", "R"}, concat(first, {"Q"})))));
  EXPECT_EQ(r.status, 0);
  const auto& c = r.console;
  EXPECT_EQ(c.back(), " PROGRAM HALTED AS PER REQUEST.");
  const int p1 = find_line(c, " Set no. of coeff. ? <default & max = 120> (I3)");
  ASSERT_GE(p1, 0);
  // NSTOK can only be lowered further: the second pass shows 60 as default and maximum.
  EXPECT_GE(find_line(c, " Set no. of coeff. ? <default & max =  60> (I3)", p1), 0);
  // An unknown answer shows the three lines again, without the two empty lines; the answer R
  // then starts the second pass.
  const int confirm = find_line(c, " If you wish to proceed with the run answer \"G\"");
  ASSERT_GE(confirm, 0);
  // The first prompt takes five lines, three of text and two empty, so the repeated prompt begins
  // at confirm + 5. The two empty lines after it already belong to the opening of the second pass.
  expect_lines(c, static_cast<std::size_t>(confirm) + 5,
               {" If you wish to proceed with the run answer \"G\"",
                " If you wish to repeat the data entry answer \"R\"",
                " If you wish to bail out, i.e. quit, answer \"Q\"", "", "",
                " Prepare to enter GRANUL run parameters."});
  EXPECT_GE(find_line(c, " Enter the required reflections, one per line as  h k l  (3I4)."), 0);
  EXPECT_GE(find_line(c, "  terminate by entering  -99 for h"), 0);
  // The report holds the reflection list once for every pass.
  const auto rep = dir.lines("REFBRD.GPN");
  const std::string heading =
      " THE FOLLOWING REFLECTIONS WILL BE USED IN THE ANALYSIS FOR CRYSTALLITE SIZE AND STRAIN...";
  const int h1 = find_line(rep, heading);
  // At least 1, not 0, because the line before the heading is read next.
  ASSERT_GE(h1, 1);
  EXPECT_EQ(rep[static_cast<std::size_t>(h1) - 1], "");
  // Each reflection takes 14 columns: two blanks, then three indices of width 4.
  EXPECT_EQ(rep[static_cast<std::size_t>(h1) + 1], "      1   1   1      2   2   2");
  // The search starts after the first heading, so it can only succeed on the one from the second
  // pass.
  EXPECT_GE(find_line(rep, heading, static_cast<std::size_t>(h1) + 1), 0);
}

TEST(RunDialogue, SubsetsAndSpecialControlPrompts) {
  RunFolder dir;
  write_empty_patterns(dir);
  std::vector<std::string> a = parameter_answers();
  a[17] = "Y";  // subsets
  // The -999 closes the subset of two reflections and brings the prompt again; the -99 then ends
  // the subset input. These lines must stand before the method answer, which is still last in the
  // list.
  a.insert(a.begin() + 18, {"1 1 1", "2 2 2", "-999", "1 0 0", "-99"});
  a.back() = "N";  // Stokes method
  // Columns 1-2 hold the method and 3-5 the power with one implied decimal: " 1 25" is method 1
  // with power 2.5, and " 0 10" is method 0 with power 1.0. Method -1 ends the input.
  a.insert(a.end(), {"Y", " 1 25", " 0 10", "-1 10"});
  const RunResult r = dir.run(concat({"REF", "BRD", "N", "N"}, concat(a, {"G"})));
  EXPECT_EQ(r.status, 0) << r.errors;
  const auto& c = r.console;
  const int s = find_line(c, " Enter the subsets of reflections, one per line");
  ASSERT_GE(s, 0);
  EXPECT_EQ(c[static_cast<std::size_t>(s) + 1],
            " as h k l (3I4).  terminate subset by h= -99, go on to next input by h= -999");
  EXPECT_GE(find_line(c, " Enter the subsets of reflections, one per line",
                      static_cast<std::size_t>(s) + 1),
            0);  // asked again after the subset is closed
  const int sc = find_line(c, " Special control of the stokes coefficients? <Y OR N> (A1)");
  ASSERT_GE(sc, 0);
  expect_lines(
      c, static_cast<std::size_t>(sc) + 1,
      {" Enter method signal as I2 followed by weight power as F3.1.",
       " There must be one line for each  reflection, in order, being treated in run.",
       " Method 0 is least-squares fit over whole region.",
       " Method 1 is least-squares fit in noise region.", " Method -1 stops input.",
       " Powers should be between one and four.  The higher  values give the best fit at low L."});
}

TEST(RunDialogue, ElevenSubsetsStop) {
  RunFolder dir;
  write_empty_patterns(dir);
  std::vector<std::string> a = parameter_answers();
  a[17] = "Y";
  std::vector<std::string> subsets;
  // Each subset is one reflection closed by -999. No G is added after the answers, since the run
  // must stop while still reading subsets.
  for (int i = 0; i < 11; ++i) subsets.insert(subsets.end(), {"1 0 0", "-999"});
  a.insert(a.begin() + 18, subsets.begin(), subsets.end());
  const RunResult r = dir.run(concat({"REF", "BRD", "N", "N"}, a));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console.back(), " TOO MANY SUBSETS ");
}

TEST(RunDialogue, InstructionFileNamePrompts) {
  RunFolder dir;
  write_empty_patterns(dir);
  // The x shows that an answer which is neither Y nor N still leads to the file name prompt. The
  // empty name is then refused, and N after the missing file ends the run.
  const RunResult r = dir.run({"REF", "BRD", "N", "x", "", "NOFILE", "N"});
  EXPECT_EQ(r.status, 0);
  const auto& c = r.console;
  const int q = find_line(c, " Are the instructions on a .GIN file? <Y OR N> (A1)");
  ASSERT_GE(q, 0);
  expect_lines(c, static_cast<std::size_t>(q) + 1,
               {" Enter the file name for the .GIN file of the granul run. ",
                " You must specify a GRANUL .GIN file name!",
                " Enter the file name for the .GIN file of the granul run. ",
                " Failure to OPEN NOFILE.GIN                 IOSTAT =      2",
                " Possibly path (directory) or spelling incorrect.",
                " Do you wish to try again? (Y/N)", "So be it!"});
}

TEST(RunDialogue, InstructionFileRun) {
  RunFolder dir;
  write_empty_patterns(dir);
  dir.write("RUN.GIN", {"comment line", "E"});
  // No further answers are needed: a run from an instruction file asks neither for parameters nor
  // for the closing G, and a missing answer would give a non-zero status.
  const RunResult r = dir.run({"REF", "BRD", "N", "Y", "RUN"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_GE(find_line(r.console, " Begin GRANUL run for RUN.GIN                   ."), 0);
  EXPECT_EQ(r.console.back(), " GRANUL FINALLY STOPS ");
  EXPECT_TRUE(dir.exists("RUN.GIN"));  // closed and kept
}

TEST(RunDialogue, BadInputEndsTheRunWithANonZeroStatus) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    const char* message_part;
  };
  std::vector<std::string> letters = parameter_answers();
  letters[4] = "abc";  // a count
  std::vector<std::string> wide = parameter_answers();
  // A label gives each index four columns, so the five digits of 12345 cannot fit.
  wide[16] = "N";  // a reflection list with an index too wide for its label
  wide.insert(wide.begin() + 17, {"1 12345 1", "-99"});
  const std::vector<Case> cases = {
      {"answers run out", {"REF", "BRD", "N", "N", "N"}, "console input ended"},
      {"letters for a count", concat({"REF", "BRD", "N", "N"}, letters), "Set no. of coeff."},
      {"letters in a reflection",
       concat({"REF", "BRD", "N", "N"},
              [&] {
                // Works on a copy, because the last case still needs `wide` unchanged. Entry 17 is
                // the first reflection of the inserted list.
                auto a = wide;
                a[17] = "1 x 1";
                return a;
              }()),
       "'x' is not a number"},
      {"index too wide", concat({"REF", "BRD", "N", "N"}, wide), "12345 does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that a scratch file left by an earlier case cannot satisfy
    // the last check.
    RunFolder dir;
    write_empty_patterns(dir);
    const RunResult r = dir.run(c.answers);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.errors.find(c.message_part), std::string::npos) << r.errors;
    // Unlike a complete run, a failed one does not delete its scratch file. Finding it also shows
    // that the outputs are opened before the parameter questions.
    EXPECT_TRUE(dir.exists("REFBRD.SCR"));  // files stay as they stand
  }
}

}  // namespace
}  // namespace granul::test
