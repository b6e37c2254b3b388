// The catalogue of bad input: pattern files, instruction files and console answers with every
// fault we could think of, each run through the real binary from the bundled example. Each
// case states what the user sees, the exit status and which output files are left; the
// manual's table of errors (docs/dialogue.md) is checked against this list, so the two cannot
// drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/e2e.h"

namespace granul::test {
namespace {

// The example files are read in place from the source tree; the tests change copies of their bytes
// in memory and write those to a run folder.
const fs::path EXAMPLES = fs::path(GRANUL_SOURCE_DIR) / "examples";

// Reads the file in binary, so line ends and NUL bytes arrive as stored. A file that cannot be
// opened gives an empty string, not an error; run_case relies on this when a run leaves no report.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Cuts at "\n" alone, so a "\r" stays at the end of its line. "a\nb" and "a\nb\n" both give two
// lines: whether the last line had its line end is lost here. Empty input gives no lines at all.
std::vector<std::string> split(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Puts a "\n" after every line, the last one too, so a text that went through split and join ends
// in a line end even if it had none before.
std::string join(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  return bytes;
}

// Every line of `bytes` changed by `f`, line ends kept.
std::string each_line(const std::string& bytes, const std::function<std::string(std::string)>& f) {
  // `f` gets each line without its "\n", which join puts back afterwards; appending "\r" in `f`
  // therefore gives "\r\n".
  std::vector<std::string> lines = split(bytes);
  for (std::string& line : lines) line = f(line);
  return join(lines);
}

// The run's inputs as bytes: the example's pattern files, instructions and answers.
struct Inputs {
  // The initialisers read the example anew for every Inputs, so what one case changes cannot reach
  // the next.
  std::string ref = slurp(EXAMPLES / "LAB6.IDL");
  std::string brd = slurp(EXAMPLES / "LAB6NC.IDL");
  std::string gin = slurp(EXAMPLES / "LAB6.GIN");
  // Answers are taken by position: the reference name, the broadened name, the reply about
  // overwriting, Y to use an instruction file, and that file's name. A case that adds or drops a
  // line shifts the meaning of all that follow.
  std::string answers = "LAB6\nLAB6NC\nY\nY\nLAB6\n";
  // Called by run_case after the three input files are written and before the program starts, so
  // it may remove, replace or copy them. Left empty by cases that need nothing more.
  std::function<void(const RunFolder&)> extra;  // anything else in the folder

  // Line n (from 1) of the reference file replaced.
  void ref_line(std::size_t n, const std::string& line) {
    std::vector<std::string> lines = split(ref);
    lines[n - 1] = line;
    ref = join(lines);
  }
  void gin_replace(const std::string& from, const std::string& to) {
    // Changes the first match alone. The instructions are read by column, so a replacement of
    // another length moves the rest of its line: "Q NUMBERS   abc" has the 15 characters of "Q
    // NUMBERS    60" and puts abc in columns 13-15.
    const std::size_t at = gin.find(from);
    // A fatal assertion returns from this function and not from its caller: the test is marked as
    // failed, yet the run still goes ahead with the instructions unchanged.
    ASSERT_NE(at, std::string::npos) << from;
    gin.replace(at, from.size(), to);
  }
  // The new text goes in directly ahead of the "E" line, so each of its lines has to bring its own
  // "\n"; otherwise the E would be glued to the last of them.
  void before_gin_end(const std::string& lines) { gin_replace("\nE\n", "\n" + lines + "E\n"); }
};

// Fields by column: h, k, l and the number of points in four columns each (1-16), then ten columns
// each for the counting time (17), first angle (27), last angle (37), step (47) and wavelength
// (57). The numbers agree with each other: (22.2 - 20.3) / 0.01 + 1 = 191 points.
const std::string HEADER = "   1   0   0 191      2.00   20.3000   22.2000    0.0100 1.5405929";

// The first header of the reference file with columns from..to (from 1) replaced.
std::string header_with(int from, const std::string& text) {
  // Overwrites as many characters as `text` has, so the text must be padded to the full width of
  // its field. header_with(47, "    0.0000") covers columns 47-56 and leaves the wavelength at 57
  // in place; a 20-character text at 27 sets both angles.
  std::string h = HEADER;
  h.replace(static_cast<std::size_t>(from - 1), text.size(), text);
  return h;
}

// The example's 191-point block written `n` times, as reflections (i 1 0).
std::string many_reflections(const std::string& file, int n) {
  // lines[0] is the title, lines[1] the header, and lines[2] to lines[192] are the 191 counts. For
  // n = 51 the result has 1 + 51 x 192 + 50 = 9843 lines.
  const std::vector<std::string> lines = split(file);
  std::vector<std::string> out = {lines[0]};
  for (int i = 1; i <= n; ++i) {
    // The file's title already stands before the first block; each later block gets a line of its
    // own ahead of its header.
    if (i > 1) out.push_back("LEAD-IN");
    char hkl[16];
    // Exactly 12 characters while i is at most 9999, which is what substr(12) below expects: the
    // rest of the header, from the point count in column 13 on, keeps its columns.
    std::snprintf(hkl, sizeof hkl, "%4d%4d%4d", i, 1, 0);
    out.push_back(hkl + lines[1].substr(12));
    out.insert(out.end(), lines.begin() + 2, lines.begin() + 193);
  }
  return join(out);
}

// User subsets of the instruction file: `n` subsets of 1 0 0 and 2 0 0, each closed.
std::string user_subsets(int n) {
  std::string w;
  // The line of -99s closes a subset, so each one takes three lines. The catalogue uses 10 to
  // reach the stop at the tenth, and 8 to get past that limit and meet the one of 10 subsets in
  // total.
  for (int i = 0; i < n; ++i) w += "W        1 0 0\nW        2 0 0\nW      -99 -99 -99\n";
  return w;
}

// Compared as a whole line, so the blank at each end counts.
const std::string COMPLETE = " GRANUL FINALLY STOPS ";
const std::string REPORT_COMPLETE = " RUN COMPLETED";
// The order matters: run_case lists the extensions it finds in this same order and the two strings
// are compared whole.
const std::string ALL_FILES = "GPN GPL GEX SCR";
const std::string KEPT_FILES = "GPN GPL GEX";  // a complete run deletes its scratch file
// Round brackets choose the constructor of count and character: 1,048,576 times 'x'. Braces would
// be taken as a list of two characters.
const std::string MEGABYTE(1 << 20, 'x');

// One fault and all that is expected of its run. BadInput runs the case and manual_table prints it
// as a row of the manual, so a change of any text here needs the same change in docs/dialogue.md.
struct Case {
  // Also becomes the name of the test, so it must be unique and made of letters, digits and
  // underscores.
  const char* id;
  const char* input;  // which input is at fault
  const char* fault;
  std::function<void(Inputs&)> make;
  int status;
  std::string last;    // the console's last line after a stop, or the message on stderr
  std::string report;  // the report's last line; empty: no report, or nothing to say there
  std::string files;   // the outputs left: extensions, or "none"
  std::string also;    // a line shown earlier on the console or in the report; may be empty
  // Formed from the two pattern names, reference first. A case that answers with other names must
  // set it, or run_case looks for the wrong report and outputs.
  std::string base = "LAB6LAB6NC";  // the outputs' base name
};

// The prefix shared by the messages of runs that end with status 2; they go to stderr.
std::string input_error(const std::string& what) { return "GRANUL: input error: " + what; }

// Builds the list anew on each call, once for the test suite and once for the manual's table. The
// `make` functions are just stored here and run later in run_case, so printing the table starts no
// program. The order of the cases is the order of the table's rows.
std::vector<Case> catalogue() {
  return {
      {"empty_pattern", "pattern file", "an empty file", [](Inputs& in) { in.ref.clear(); }, 0,
       " FAILURE TO READ PATTERN FILE",
       " UNEXPECTED END OF FILE ENCOUNTERED ON UNIT   10.  CHECK DATA FILES AND DATA FILE "
       "ATTACHED TO RUN.",
       ALL_FILES, ""},
      {"title_only", "pattern file", "a title only",
       [](Inputs& in) { in.ref = split(in.ref)[0] + "\n"; }, 0,
       "UNEXPECTED END OF FILE ON REFERENCE PATTERN FILE",
       " UNEXPECTED END OF FILE ENCOUNTERED ON FILE  10", ALL_FILES, ""},
      {"header_cut_short", "pattern file", "a header cut short after column 30 (its step reads 0)",
       [](Inputs& in) { in.ref_line(2, HEADER.substr(0, 30)); }, 0, " DEFECTIVE POWDER FILE ",
       "0REFLECTION    1   0   0 ON FILE 10: DEL(TT) (2-THETA STEP) =     0.0000 IS NOT ABOVE "
       "ZERO.",
       ALL_FILES, ""},
      // The last block (2 2 2) holds 189 lines of 11 bytes; 200 bytes less leave 18 lines out
      // and the 19th from the end without its last character and line end: 171 lines read.
      {"last_block_cut_short", "pattern file", "a last block cut short (the run stops there)",
       [](Inputs& in) { in.ref.resize(in.ref.size() - 200); }, 0,
       " PATTERN FILE ENDS INSIDE A BLOCK ",
       "0REFLECTION    2   2   2 ON FILE 10 (LAB6.IDL): THE FILE ENDS INSIDE ITS BLOCK, AFTER  "
       "171 OF ITS  189 DATA POINTS.",
       ALL_FILES, ""},
      // The broadened file's third block (1 1 1) starts on line 428, its 201 points on 429-629;
      // the first 500 lines hold 72 of them. Its first two blocks alone would make a smaller
      // run that looks whole.
      {"broadened_cut_in_third_block", "pattern file",
       "the broadened file cut inside its third block (the run stops there, not after two)",
       [](Inputs& in) {
         std::vector<std::string> lines = split(in.brd);
         // The cut falls between two lines, so the 500th line is whole; the case above cuts inside
         // a line instead.
         lines.resize(500);
         in.brd = join(lines);
       },
       0, " PATTERN FILE ENDS INSIDE A BLOCK ",
       "0REFLECTION    1   1   1 ON FILE 11 (LAB6NC.IDL): THE FILE ENDS INSIDE ITS BLOCK, AFTER "
       "  72 OF ITS  201 DATA POINTS.",
       ALL_FILES, ""},
      {"text_for_number", "pattern file", "text where a count belongs",
       [](Inputs& in) { in.ref_line(4, "     abc"); }, 2,
       input_error("LAB6.IDL line 4, columns 1-10 (count): '     abc  ' is not a number"), "",
       ALL_FILES, ""},
      {"nan", "pattern file", "a count \"nan\"", [](Inputs& in) { in.ref_line(4, "       nan"); },
       2, input_error("LAB6.IDL line 4, columns 1-10 (count): '       nan' is not a number"), "",
       ALL_FILES, ""},
      {"inf", "pattern file", "a count \"inf\"", [](Inputs& in) { in.ref_line(4, "       inf"); },
       2, input_error("LAB6.IDL line 4, columns 1-10 (count): '       inf' is not a number"), "",
       ALL_FILES, ""},
      {"infinity", "pattern file", "a count \"infinity\"",
       [](Inputs& in) { in.ref_line(4, "  infinity"); }, 2,
       input_error("LAB6.IDL line 4, columns 1-10 (count): '  infinity' is not a number"), "",
       ALL_FILES, ""},
      {"minus_inf", "pattern file", "a count \"-inf\"",
       [](Inputs& in) { in.ref_line(4, "      -inf"); }, 2,
       input_error("LAB6.IDL line 4, columns 1-10 (count): '      -inf' is not a number"), "",
       ALL_FILES, ""},
      {"too_large_header", "pattern file", "a counting time too large for a 32-bit float",
       [](Inputs& in) { in.ref_line(2, header_with(17, "    1.E+40")); }, 2,
       input_error("LAB6.IDL line 2, columns 17-26 (TPEAK (counting time)): '    1.E+40' is out "
                   "of range"),
       "", ALL_FILES, ""},
      {"too_large_count", "pattern file", "a count too large for a 32-bit float",
       [](Inputs& in) { in.ref_line(4, "    3.5E38"); }, 2,
       input_error("LAB6.IDL line 4, columns 1-10 (count): '    3.5E38' is out of range"), "",
       ALL_FILES, ""},
      {"negative_count", "pattern file", "a negative count (taken as 0.001)",
       [](Inputs& in) { in.ref_line(4, "   -100.00"); }, 0, COMPLETE, REPORT_COMPLETE, KEPT_FILES,
       ""},
      {"step_zero", "pattern file", "a step of zero",
       [](Inputs& in) { in.ref_line(2, header_with(47, "    0.0000")); }, 0,
       " DEFECTIVE POWDER FILE ",
       "0REFLECTION    1   0   0 ON FILE 10: DEL(TT) (2-THETA STEP) =     0.0000 IS NOT ABOVE "
       "ZERO.",
       ALL_FILES, ""},
      {"step_negative", "pattern file", "a step below zero",
       [](Inputs& in) { in.ref_line(2, header_with(47, "   -0.0100")); }, 0,
       " DEFECTIVE POWDER FILE ",
       "0REFLECTION    1   0   0 ON FILE 10: DEL(TT) (2-THETA STEP) =    -0.0100 IS NOT ABOVE "
       "ZERO.",
       ALL_FILES, ""},
      {"wavelength_zero", "pattern file", "a wavelength of zero",
       [](Inputs& in) { in.ref_line(2, header_with(57, " 0.0000000")); }, 0,
       " DEFECTIVE POWDER FILE ",
       "0REFLECTION    1   0   0 ON FILE 10: WAVELENGTH =  0.0000000 IS NOT ABOVE ZERO.", ALL_FILES,
       ""},
      {"wavelength_negative", "pattern file", "a wavelength below zero",
       [](Inputs& in) { in.ref_line(2, header_with(57, "-1.5405929")); }, 0,
       " DEFECTIVE POWDER FILE ",
       "0REFLECTION    1   0   0 ON FILE 10: WAVELENGTH = -1.5405929 IS NOT ABOVE ZERO.", ALL_FILES,
       ""},
      {"two_theta_180", "pattern file", "a scan ending at 2-theta 180 (sin theta = 1: accepted)",
       [](Inputs& in) { in.ref_line(2, header_with(27, "  178.1000  180.0000")); }, 0, COMPLETE,
       REPORT_COMPLETE, KEPT_FILES, ""},
      {"two_theta_above_180", "pattern file", "a scan beyond 2-theta 180",
       [](Inputs& in) { in.ref_line(2, header_with(27, "  188.1000  190.0000")); }, 0,
       " DEFECTIVE POWDER FILE ",
       "0REFLECTION    1   0   0 ON FILE 10: TT BEG (2-THETA OF THE FIRST POINT) =   188.1000 IS "
       "OUTSIDE 0 TO 180 DEGREES.",
       ALL_FILES, ""},
      {"tab_in_header", "pattern file", "a tab for the blanks before h (a tab is one column)",
       [](Inputs& in) { in.ref_line(2, "\t" + HEADER.substr(3)); }, 2,
       input_error("LAB6.IDL line 2, columns 1-4 (h): '\\x091  ' is not a number"), "", ALL_FILES,
       ""},
      {"nul_in_count", "pattern file", "a NUL byte in a count",
       [](Inputs& in) { in.ref_line(4, std::string("     38\0.0", 10)); }, 2,
       input_error("LAB6.IDL line 4, columns 1-10 (count): '     38\\x00.0' is not a number"), "",
       ALL_FILES, ""},
      {"invalid_utf8_in_count", "pattern file", "bytes of no encoding in a count",
       [](Inputs& in) { in.ref_line(4, "   38.00\xff\xfe"); }, 2,
       input_error("LAB6.IDL line 4, columns 1-10 (count): '   38.00\\xff\\xfe' is not a number"),
       "", ALL_FILES, ""},
      {"invalid_utf8_in_title", "pattern file",
       "a NUL and bytes of no encoding in the title (echoed unchanged)",
       [](Inputs& in) { in.ref_line(1, std::string("LAB6\0 \xff\xfe title", 15)); }, 0, COMPLETE,
       REPORT_COMPLETE, KEPT_FILES, ""},
      {"megabyte_title", "pattern file", "a title line of a megabyte (cut to 72 columns)",
       [](Inputs& in) { in.ref_line(1, split(in.ref)[0] + MEGABYTE); }, 0, COMPLETE,
       REPORT_COMPLETE, KEPT_FILES, ""},
      {"megabyte_count_line", "pattern file",
       "a count line of a megabyte (columns after 10 ignored)",
       [](Inputs& in) { in.ref_line(4, split(in.ref)[3] + MEGABYTE); }, 0, COMPLETE,
       REPORT_COMPLETE, KEPT_FILES, ""},
      {"pattern_is_folder", "pattern file", "a folder of the pattern file's name",
       [](Inputs& in) {
         in.ref.clear();
         // The N answers the question that follows the failed opening and ends the run with status
         // 0. No output file has been made by then, unlike when the instruction file fails to
         // open.
         in.answers = "LAB6\nN\n";
         in.extra = [](const RunFolder& dir) {
           // The file written from in.ref has to go first, since a folder cannot be created under
           // a name that a file holds.
           fs::remove(dir / "LAB6.IDL");
           fs::create_directory(dir / "LAB6.IDL");
         };
       },
       0, "So be it!", "", "none", " Failure to OPEN LAB6.IDL                   IOSTAT =     21"},
      {"same_file_twice", "pattern file", "the same file as reference and broadened",
       [](Inputs& in) { in.answers = "LAB6\nLAB6\nY\nY\nLAB6\n"; }, 0, COMPLETE, REPORT_COMPLETE,
       KEPT_FILES, " ****WARNING**** STOKES COEFFICIENTS ARE ILL BEHAVED", "LAB6LAB6"},
      {"more_than_50_reflections", "pattern file", "51 reflections in both files",
       [](Inputs& in) {
         // The broadened file is copied from the new reference file so that all 51 reflections
         // occur in both; the copy must come after this line.
         in.ref = many_reflections(in.ref, 51);
         in.brd = in.ref;
         // Nothing but the closing line, so no "R" line narrows the choice and the 51st reflection
         // is reached.
         in.gin = "E\n";
       },
       0, " TOO MANY REFLECTIONS FOR TABLES ",
       "0REFLECTION   51   1   0 ON FILE 10 WOULD BE ENTRY  51; THE DIRECTORY HOLDS AT MOST 50.  "
       "LIST THE REFLECTIONS WANTED.",
       ALL_FILES, ""},
      {"all_zero_counts", "pattern file", "a reference scan of all zero counts",
       [](Inputs& in) {
         for (std::size_t n = 3; n <= 193; ++n) in.ref_line(n, "      0.00");
       },
       0, COMPLETE, REPORT_COMPLETE, KEPT_FILES,
       " WARNING - THE REFERENCE PROFILE OF (   1   0   0) HAS NO POSITIVE AREA: ITS CENTROID AND "
       "BREADTHS ARE NOT MEANINGFUL."},
      {"empty_instructions", "instruction file", "an empty file",
       [](Inputs& in) { in.gin.clear(); }, 2,
       input_error("LAB6.GIN: the file ends before its \"E\" line"), "", ALL_FILES, ""},
      {"instructions_cut_short", "instruction file", "a file cut short before its \"E\" line",
       [](Inputs& in) { in.gin_replace("\nE\n", "\n"); }, 2,
       input_error("LAB6.GIN: the file ends before its \"E\" line"), "", ALL_FILES, ""},
      {"instructions_text_for_number", "instruction file", "text where a \"Q\" number belongs",
       [](Inputs& in) { in.gin_replace("Q NUMBERS    60", "Q NUMBERS   abc"); }, 2,
       input_error("LAB6.GIN line 21, columns 13-15 (\"Q\" number 1): 'abc' is not a number"), "",
       ALL_FILES, ""},
      {"instructions_nan", "instruction file", "a \"Q\" number \"nan\"",
       [](Inputs& in) { in.gin_replace("Q NUMBERS    60", "Q NUMBERS   nan"); }, 2,
       input_error("LAB6.GIN line 21, columns 13-15 (\"Q\" number 1): 'nan' is not a number"), "",
       ALL_FILES, ""},
      {"instructions_inf", "instruction file", "an \"S\" weight power \"inf\"",
       [](Inputs& in) { in.gin_replace("S  100 11.0", "S  100 1inf"); }, 2,
       input_error("LAB6.GIN line 29, columns 9-11 (weight power): 'inf' is not a number"), "",
       ALL_FILES, ""},
      {"instructions_huge_number", "instruction file",
       "a \"Q\" number of eleven digits (only its last three count)",
       [](Inputs& in) { in.gin_replace("Q NUMBERS    60", "Q NUMBERS 99999999999"); }, 0, COMPLETE,
       REPORT_COMPLETE, KEPT_FILES, ""},
      {"tenth_user_subset", "instruction file", "a tenth user subset closed",
       [](Inputs& in) { in.before_gin_end(user_subsets(10)); }, 0,
       " TOO MANY WARREN SUBSETS. MAKE MORE RUNS.", "", ALL_FILES, ""},
      {"eleventh_subset", "instruction file",
       "eight user subsets, three order pairs and the subset of all: eleven or more",
       [](Inputs& in) { in.before_gin_end(user_subsets(8)); }, 0, COMPLETE, REPORT_COMPLETE,
       KEPT_FILES,
       " SUBSET OF ALL REFLECTIONS LEFT OUT: NO ROOM FOR MORE THAN 10 WARREN-AVERBACH SUBSETS."},
      {"nbkg_above_50", "instruction file", "60 background points on each side",
       [](Inputs& in) { in.gin_replace("Q NUMBERS    60  10", "Q NUMBERS    60  60"); }, 0,
       " IMPOSSIBLE NUMBER OF BACKGROUND POINTS ",
       "    60 BACKGROUND POINTS ON EACH SIDE OF PEAK CANNOT BE FITTED: 1 TO 50 ARE ALLOWED, AND "
       "AT MOST HALF OF THE   191 POINTS OF REFLECTION (   1   0   0).",
       ALL_FILES, ""},
      {"more_than_50_requested", "instruction file", "51 \"R\" lines",
       [](Inputs& in) {
         std::string r;
         // All 51 lines ask for the same reflection: the limit is on the number of "R" lines, not
         // on how many different reflections they name.
         for (int i = 0; i < 51; ++i) r += "R          1   1   1\n";
         in.before_gin_end(r);
       },
       2,
       input_error("LAB6.GIN line 85: more than 50 \"R\" lines; a run takes at most 50 "
                   "reflections"),
       "", ALL_FILES, ""},
      {"instructions_tab_in_numbers", "instruction file", "tabs between the \"Q\" numbers",
       [](Inputs& in) { in.gin_replace("Q NUMBERS    60  10", "Q NUMBERS\t60\t10"); }, 2,
       input_error("LAB6.GIN line 21, columns 13-15 (\"Q\" number 1): '\\x0910' is not a "
                   "number"),
       "", ALL_FILES, ""},
      {"instructions_tab_in_switches", "instruction file",
       "a tab in the \"O\" line (the switches are read from the columns as they stand)",
       [](Inputs& in) { in.gin_replace("O       N N", "O\tN N"); }, 0, COMPLETE, REPORT_COMPLETE,
       KEPT_FILES, ""},
      {"instructions_nul", "instruction file", "a NUL byte in a \"Q\" number",
       [](Inputs& in) {
         // The length must be given, since a string built from the bare literal would end at the
         // NUL. The literal is split because "\010" would be read as one octal escape. The count
         // is 15 + 1 + 2 = 18 characters, which puts the NUL and 10 in columns 16-18.
         in.gin_replace("Q NUMBERS    60  10", std::string("Q NUMBERS    60\0"
                                                           "10",
                                                           18));
       },
       2,
       input_error("LAB6.GIN line 21, columns 16-18 (\"Q\" number 1): '\\x0010' is not a "
                   "number"),
       "", ALL_FILES, ""},
      {"instructions_megabyte_line", "instruction file",
       "a line of a megabyte (columns after 80 ignored)",
       [](Inputs& in) { in.gin_replace("150  10\n", "150  10" + MEGABYTE + "\n"); }, 0, COMPLETE,
       REPORT_COMPLETE, KEPT_FILES, ""},
      {"instructions_is_folder", "instruction file", "a folder of the instruction file's name",
       [](Inputs& in) {
         // An extra answer for the question asked after the instruction file fails to open. The
         // output files exist by this point, so all four are left behind.
         in.answers += "N\n";
         in.extra = [](const RunFolder& dir) {
           fs::remove(dir / "LAB6.GIN");
           fs::create_directory(dir / "LAB6.GIN");
         };
       },
       0, "So be it!", "", ALL_FILES,
       " Failure to OPEN LAB6.GIN                   IOSTAT =     21"},
      {"no_answers", "console answers", "no answers at all", [](Inputs& in) { in.answers.clear(); },
       2,
       input_error("console input ended while waiting for the answer to:  Enter the file name "
                   "for the .IDL file of the reference   material."),
       "", "none", ""},
      {"answers_cut_short", "console answers", "answers ending after the two names",
       [](Inputs& in) { in.answers = "LAB6\nLAB6NC\n"; }, 2,
       input_error("console input ended while waiting for the answer to: be overwritten? (Y/N)"),
       "", "none", ""},
      {"answer_text_for_number", "console answers",
       "text where the dialogue's number of coefficients belongs",
       [](Inputs& in) {
         // The N in fourth place declines the instruction file, so the settings are asked for at
         // the console. The answers after abc would carry the dialogue to its end; with them
         // present, a stop comes from abc and not from input running out.
         in.answers =
             "LAB6\nLAB6NC\nY\nN\nN\nN\nN\nN\nabc\n10\nN\nN\n0\nN\nN\nN\nN\nN\nYYYNNNNNN\n"
             " 60120180\nY\nN\nY\nG\n";
       },
       2,
       input_error("console answer line 5, columns 1-3 ( Set no. of coeff. ? <default & max = "
                   "120> (I3)): 'abc' is not a number"),
       "", ALL_FILES, ""},
      {"answer_nan", "console answers", "\"nan\" for the dialogue's number of coefficients",
       [](Inputs& in) {
         // The same dialogue with nan in place of abc. Library number parsers commonly accept
         // "nan", so this case checks that the program refuses it.
         in.answers =
             "LAB6\nLAB6NC\nY\nN\nN\nN\nN\nN\nnan\n10\nN\nN\n0\nN\nN\nN\nN\nN\nYYYNNNNNN\n"
             " 60120180\nY\nN\nY\nG\n";
       },
       2,
       input_error("console answer line 5, columns 1-3 ( Set no. of coeff. ? <default & max = "
                   "120> (I3)): 'nan' is not a number"),
       "", ALL_FILES, ""},
      {"answer_blank_name", "console answers", "a blank reference name, then the right one",
       [](Inputs& in) { in.answers = "\n" + in.answers; }, 0, COMPLETE, REPORT_COMPLETE, KEPT_FILES,
       " YOU MUST SPECIFY A REFERENCE FILE NAME!"},
      {"answer_name_with_blank", "console answers",
       "the name \"LA B\": its first three characters, \"LA \", are the name",
       [](Inputs& in) {
         // "LA B" has three characters that are not blank, and that count is applied to the text
         // from its start: "LA " with its blank is the name, and the outputs begin with "LA
         // LAB6NC".
         in.answers = "LA B\nLAB6NC\nY\nY\nLAB6\n";
         // LAB6.IDL is already in the folder when this runs, so the copy gives the shortened name
         // a file to open.
         in.extra = [](const RunFolder& dir) { fs::copy_file(dir / "LAB6.IDL", dir / "LA .IDL"); };
       },
       0, COMPLETE, REPORT_COMPLETE, KEPT_FILES, "", "LA LAB6NC"},
      {"answer_megabyte_name", "console answers", "a name of a megabyte (cut to 11 characters)",
       [](Inputs& in) { in.answers = "LAB6" + MEGABYTE + "\nN\n"; }, 0, "So be it!", "", "none",
       " Failure to OPEN LAB6xxxxxxx.IDL            IOSTAT =      2"},
      {"answer_nul_in_name", "console answers", "a NUL byte in a name (never opens another file)",
       [](Inputs& in) { in.answers = std::string("LAB6\0\nN\n", 8); }, 0, "So be it!", "", "none",
       std::string(" Failure to OPEN LAB6\0.IDL                  IOSTAT =     22", 59)},
      {"windows_line_ends", "all inputs", "Windows line ends (\"\\r\\n\")",
       [](Inputs& in) {
         // The "\r" goes at the end of each line's text and join adds the "\n" after it. The
         // console answers are changed too, so names and Y/N replies also arrive with a "\r".
         auto crlf = [](std::string& s) {
           s = each_line(s, [](std::string l) { return l + "\r"; });
         };
         crlf(in.ref), crlf(in.brd), crlf(in.gin), crlf(in.answers);
       },
       0, COMPLETE, REPORT_COMPLETE, KEPT_FILES, ""},
      {"no_final_newline", "all inputs", "no line end after the last line",
       [](Inputs& in) {
         // Removes one byte from each text, which is the line end as long as the example files end
         // in one. The loop goes over pointers so that the inputs themselves change; a list of
         // strings would hold copies.
         for (std::string* s : {&in.ref, &in.brd, &in.gin, &in.answers}) s->pop_back();
       },
       0, COMPLETE, REPORT_COMPLETE, KEPT_FILES, ""},
      {"trailing_blanks", "all inputs", "three blanks after every line",
       [](Inputs& in) {
         for (std::string* s : {&in.ref, &in.brd, &in.gin, &in.answers}) {
           *s = each_line(*s, [](std::string l) { return l + "   "; });
         }
       },
       0, COMPLETE, REPORT_COMPLETE, KEPT_FILES, ""},
  };
}

// What a run really did, in the same terms as the expected fields of Case, so that the test can
// compare them one by one.
struct Seen {
  int status;
  std::string last, report, files;
  std::vector<std::string> lines;  // the console, the errors and the report, for `also`
};

// Plays one case in a folder of its own. The order is fixed: change the inputs in memory, write
// them, let `extra` rearrange the folder, run the program, then gather what it left.
Seen run_case(const Case& c) {
  RunFolder dir;
  Inputs in;
  c.make(in);
  // Writes the bytes just as they are, without adding a line end, so that NULs, "\r" and a missing
  // last line end reach the program.
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  put("LAB6.IDL", in.ref);
  put("LAB6NC.IDL", in.brd);
  put("LAB6.GIN", in.gin);
  // Calling an empty std::function would throw, and most cases leave it empty.
  if (in.extra) in.extra(dir);
  put("answers.in", in.answers);
  // The cd takes place in the shell that std::system starts, so the test's own working folder
  // stays as it was, and the redirected files land in the run's folder. The quotes allow blanks in
  // the paths, but not a single quote.
  const std::string command = "cd '" + dir.path().string() + "' && '" + GRANUL_EXE +
                              "' < answers.in > console.out 2> console.err";
  const int raw = std::system(command.c_str());
  Seen s;
  // std::system returns a wait status, not the exit code: on Linux an exit with 2 comes back as
  // 512. A program that did not exit normally gives -1, which no case expects.
  s.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const std::vector<std::string> console = split(slurp(dir / "console.out"));
  const std::vector<std::string> errors = split(slurp(dir / "console.err"));
  // With status 0 the message is the console's last line; otherwise it is the first line on
  // stderr. The checks for emptiness are needed because back() and front() on an empty vector are
  // undefined.
  if (s.status == 0) {
    s.last = console.empty() ? "" : console.back();
  } else {
    s.last = errors.empty() ? "" : errors.front();
  }
  const fs::path report = dir / (c.base + ".GPN");
  const std::vector<std::string> report_lines = split(slurp(report));
  // Filled in when the case expects a report line. With an empty expectation the field stays empty
  // and the comparison passes whatever the report holds; with one expected and no report found, it
  // stays empty and the test fails.
  if (!c.report.empty() && !report_lines.empty()) s.report = report_lines.back();
  for (const char* ext : {"GPN", "GPL", "GEX", "SCR"}) {
    // Looks for the names made from c.base alone, so a run that leaves three of them gives "GPN
    // GPL GEX", with no blank at either end.
    if (fs::exists(dir / (c.base + "." + ext)))
      s.files += (s.files.empty() ? "" : " ") + std::string(ext);
  }
  if (s.files.empty()) s.files = "none";
  // Console, errors and report are joined into one list, so `also` may match in any of the three
  // and the test does not say which.
  s.lines = console;
  s.lines.insert(s.lines.end(), errors.begin(), errors.end());
  s.lines.insert(s.lines.end(), report_lines.begin(), report_lines.end());
  return s;
}

class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, ShowsItsMessageEndsWithItsStatusAndLeavesItsFiles) {
  const Case& c = GetParam();
  const Seen s = run_case(c);
  EXPECT_EQ(s.status, c.status);
  EXPECT_EQ(s.last, c.last);
  EXPECT_EQ(s.report, c.report);
  EXPECT_EQ(s.files, c.files);
  // find_line gives an index, below zero when the line is absent. An empty `also` means that the
  // case has no further line to look for.
  if (!c.also.empty()) {
    EXPECT_GE(find_line(s.lines, c.also), 0) << c.also;
  }
}

// GoogleTest finds this through the namespace of Case and prints the id in its messages; without
// it the parameter would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.id; }

INSTANTIATE_TEST_SUITE_P(Catalogue, BadInput, ::testing::ValuesIn(catalogue()),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           // Names each test after its case instead of its position, so adding a
                           // case in the middle does not rename the others.
                           return std::string(p.param.id);
                         });

// A message as the manual's table shows it: quoted, bytes that are not printable written as \xNN.
std::string cell(const std::string& text) {
  // An empty text gives an empty cell, not a pair of quotes with nothing between them.
  if (text.empty()) return "";
  std::string r = "`\"";
  for (const char ch : text) {
    // char may be signed: byte ff would then be negative, count as below 0x20 and print as
    // \xffffffff. Through unsigned char it prints as \xff.
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7f) {
      r += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      r += hex;
    }
  }
  return r + "\"`";
}

// The heading, the separator and then one row per case, each string being one line of
// docs/dialogue.md without its line end.
std::vector<std::string> manual_table() {
  std::vector<std::string> t = {
      "| case | input | fault | the user sees (console, or stderr when the status is not 0) | "
      "the report ends with | status | files left |",
      "|---|---|---|---|---|---|---|"};
  for (const Case& c : catalogue()) {
    // `also` is shown earlier in the run than the last message, so it stands first in the cell,
    // with " ... " between the two.
    std::string sees = c.also.empty() ? cell(c.last) : cell(c.also) + " ... " + cell(c.last);
    std::string exts = c.files;
    std::replace(exts.begin(), exts.end(), ' ', ',');
    // "GPN GPL GEX" has become "GPN,GPL,GEX", which gives `LAB6LAB6NC.{GPN,GPL,GEX}` in the cell.
    const std::string files = c.files == "none" ? "none" : "`" + c.base + ".{" + exts + "}`";
    t.push_back("| `" + std::string(c.id) + "` | " + c.input + " | " + c.fault + " | " + sees +
                " | " + cell(c.report) + " | " + std::to_string(c.status) + " | " + files + " |");
  }
  return t;
}

TEST(BadInputCatalogue, TheManualTableIsTheCatalogue) {
  // If the manual cannot be read this is an empty list, and the check on `from` below fails with
  // the table in its message.
  const std::vector<std::string> manual =
      split(slurp(fs::path(GRANUL_SOURCE_DIR) / "docs" / "dialogue.md"));
  const std::string begin = "<!-- bad-input catalogue: begin -->";
  const std::string end = "<!-- bad-input catalogue: end -->";
  const int from = find_line(manual, begin);
  const int to = find_line(manual, end);
  const std::vector<std::string> want = manual_table();
  // The whole expected table as text, shown on failure so that it can be pasted between the two
  // markers of the manual.
  std::string table;
  for (const std::string& line : want) table += line + "\n";
  // Both checks must come before the iterators below, which would fall outside the list for an
  // index below zero. A missing end marker is caught by the second one, since `to` is then smaller
  // than `from`.
  ASSERT_GE(from, 0) << "docs/dialogue.md has no catalogue; it should be:\n" << table;
  ASSERT_GT(to, from);
  // The lines strictly between the markers: with `from` 10 and `to` 14 these are 11, 12 and 13.
  // Even a blank line beside a marker counts as a difference.
  const std::vector<std::string> have(manual.begin() + from + 1, manual.begin() + to);
  EXPECT_EQ(have, want) << "docs/dialogue.md's catalogue differs from the tests; it should be:\n"
                        << table;
}

}  // namespace
}  // namespace granul::test
