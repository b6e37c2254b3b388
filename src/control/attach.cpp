// The run dialogue and file attachment.
#include "control/attach.h"

#include <algorithm>
#include <system_error>

#include "control/dialogue.h"
#include "control/driver.h"
#include "control/instructions.h"
#include "platform/errors.h"

namespace granul {

namespace {

// Attaches the files of a run and obtains its parameters, either by asking at the console (INPVT)
// or from names given in advance (attach_named). Both paths keep the same order: console banner,
// the two pattern files, the four outputs named after both patterns, the headings, then the run
// parameters. What they obtain goes into RunState, where the later phases find it. The order
// matters, because open_outputs assigns the unit numbers that the report lines and the instruction
// reader use. The dialogue lets the user retry an input file that does not open, while the named
// path throws InputError.
constexpr std::size_t NAME_FIELD = 26;  // columns of a file name in the run state and lines
// Two typed names and an extension just fill the name field, 11 + 11 + 4 = 26, so an output name
// made from them fits its A26 column.
constexpr std::size_t TYPED_NAME = 11;  // characters of a typed name

// The instructions of a run named without an instruction file: the A values, the strains and
// Warren-Averbach, the nine integral-breadth methods and every plot; no coefficient listings.
// The rest as in a file of its end line alone: 120 coefficients, 20 background points at each
// scan end, the direct method.
const std::vector<std::string> ANALYSING_DEFAULTS = {
    "O       N N Y Y Y N Y Y Y Y Y Y Y Y Y Y Y Y Y Y", "E"};

void write_banner(RunState& rs, const std::string& stamp, bool to_report) {
  const std::vector<std::string> lines = {format_line("33X '*** GRANUL96 ***'"),
                                          "",
                                          format_line("22X '        Version of April 1996'"),
                                          "",
                                          format_line("'Execution on:  ' A20", {stamp}),
                                          "",
                                          ""};
  for (const std::string& line : lines) {
    if (to_report) {
      report(rs.out, line);
    } else {
      rs.console.write(line);
    }
  }
}

// Asks for a name until one is typed; a blank first character gives the refusal line.
std::string ask_name(RunState& rs, const std::string& prompt, const std::string& refusal) {
  // The loop ends with a non-blank first character, so typed_name counts at least one character
  // and the result is not empty.
  for (;;) {
    rs.console.write(prompt);
    const std::string answer = rs.console.read(prompt);
    if (!answer.empty() && answer[0] != ' ') return typed_name(answer);
    rs.console.write(refusal);
  }
}

struct Attached {
  std::string typed;  // the name as typed, without extension
  std::string name;   // with its extension, blank-padded to 26
};

// Opens an existing file by the name the user types, with retries; "So be it!" on refusal.
Attached attach_existing(RunState& rs, int unit, const std::string& prompt,
                         const std::string& refusal, const std::string& extension) {
  for (;;) {
    const std::string typed = ask_name(rs, prompt, refusal);
    const std::string name = pad(typed + extension, NAME_FIELD);
    const int iostat = rs.units.open(unit, name, OpenMode::Old);
    if (iostat == 0) return {typed, name};
    rs.console.write(format_line("' Failure to OPEN ' A26 ' IOSTAT = ' I6", {name, iostat}));
    rs.console.write(" Possibly path (directory) or spelling incorrect.");
    rs.console.write(" Do you wish to try again? (Y/N)");
    // stop() throws, so the loop comes round only after a yes, and then the name is asked for
    // afresh.
    if (!is_yes(rs.console.read("Do you wish to try again? (Y/N)"))) stop("So be it!");
  }
}

struct OutputNames {
  std::string report, scratch, plot, exported;
};

// The reference name comes first: "SI" and "SIB" give "SISIB.GPN", "SISIB.SCR", "SISIB.GPL" and
// "SISIB.GEX", each padded to 26.
OutputNames output_names(const std::string& ref, const std::string& brd) {
  const std::string base = ref + brd;
  return {pad(base + ".GPN", NAME_FIELD), pad(base + ".SCR", NAME_FIELD),
          pad(base + ".GPL", NAME_FIELD), pad(base + ".GEX", NAME_FIELD)};
}

OpenMode ask_overwrite(RunState& rs, const OutputNames& out) {
  rs.console.write(
      format_line("' Shall output files ' A26 ', ' A26 ','", {out.report, out.scratch}));
  rs.console.write(format_line("A26 ', and ' A26", {out.plot, out.exported}));
  rs.console.write(" be overwritten? (Y/N)");
  // An empty answer counts as no, so existing files are given up to the run only after an explicit
  // Y or y.
  return is_yes(rs.console.read("be overwritten? (Y/N)")) ? OpenMode::Unknown : OpenMode::New;
}

// Opens one output or ends the run; there is no second try as there is for the input files.
// Outputs opened before the failing one are closed by run_analysis once it has caught the stop.
void open_output(RunState& rs, int unit, const std::string& name, OpenMode mode) {
  const int iostat = rs.units.open(unit, name, mode);
  if (iostat == 0) return;
  rs.console.write(format_line("' FAILURE TO OPEN ' A26 ' IOSTAT = ' I6", {name, iostat}));
  rs.console.write("This file name probably already exists in the ");
  rs.console.write("current path (directory). You elected to stop.");
  stop(" Failure to open a \"NEW\" output file.");
}

// Assigns the units before anything uses them, LUINS included, although the instruction file is
// opened later. The driver's interrupted() takes a LUREP of 0 to mean that there is no report to
// write its last line to.
void open_outputs(RunState& rs, const OutputNames& out, OpenMode mode) {
  rs.IO.LUINS = 4;
  rs.IO.LUSCR = 13;
  rs.IO.LUREP = 6;
  rs.IO.LUPLT = 15;
  rs.IO.LUEXP = 16;
  open_output(rs, rs.IO.LUREP, out.report, mode);
  open_output(rs, rs.IO.LUPLT, out.plot, mode);
  open_output(rs, rs.IO.LUEXP, out.exported, mode);
  open_output(rs, rs.IO.LUSCR, out.scratch, mode);
}

void write_run_heading(RunState& rs, const std::string& stamp, bool to_report) {
  const std::vector<std::string> lines = format_lines(
      "/ / / ' Program GRANUL to determine crystallite size from ' 'broadened data on ' /"
      " 1X A26 / ' and reference data on' / 1X A26 / ' Run.... ' A20",
      {rs.FILNAM.FNBRD, rs.FILNAM.FNREF, stamp});
  for (const std::string& line : lines) {
    if (to_report) {
      report(rs.out, line);
    } else {
      rs.console.write(line);
    }
  }
}

// Reads the instructions on unit LUINS, closes it and completes the column lengths.
void take_instructions(RunState& rs) {
  INBATC(rs);
  rs.units.close(rs.IO.LUINS);
  // A length that is zero or negative after reading becomes 60 times its number. A "Q" line that
  // ends with its third number, 100, thus gives the lengths 100, 120 and 180.
  for (int i = 1; i <= 3; ++i) {
    if (rs.IO.PLOTL(i) <= 0.0f) rs.IO.PLOTL(i) = 60.0f * static_cast<float>(i);
  }
}

void begin_instructions(RunState& rs, const std::string& name) {
  rs.console.write(format_line("' Begin GRANUL run for ' A26 '.'", {name}));
}

void read_instruction_file(RunState& rs) {
  const std::string name =
      attach_existing(rs, rs.IO.LUINS, " Enter the file name for the .GIN file of the granul run. ",
                      " You must specify a GRANUL .GIN file name!", ".GIN")
          .name;
  begin_instructions(rs, name);
  take_instructions(rs);
}

// The stamp of the run, shown in the console banner.
std::string open_the_run(RunState& rs) {
  std::string stamp;
  // The time is taken once, so the console and the report carry the same stamp however long the
  // dialogue lasts.
  SUBTD(stamp);
  write_banner(rs, stamp, /*to_report=*/false);
  return stamp;
}

// The report's banner and heading once the files are attached; the heading also on the console.
void write_headings(RunState& rs, const std::string& stamp) {
  rs.EMERG.NSUBS = 0;
  const std::size_t first = stamp.find_first_not_of(' ');
  rs.results.identity.stamp = first == std::string::npos
                                  ? ""
                                  : stamp.substr(first, stamp.find_last_not_of(' ') - first + 1);
  write_banner(rs, stamp, /*to_report=*/true);
  write_run_heading(rs, stamp, /*to_report=*/true);
  write_run_heading(rs, stamp, /*to_report=*/false);
}

// A file named in advance, opened as the dialogue would open it; failure is an input error.
std::string open_named(RunState& rs, int unit, const std::string& typed,
                       const std::string& extension, const char* what) {
  const std::string name = pad(typed + extension, NAME_FIELD);
  const int iostat = rs.units.open(unit, name, OpenMode::Old);
  // The open status is read as a system error number, which gives the message its wording.
  if (iostat != 0) {
    throw InputError(std::string(what) + " " + typed + extension +
                     " cannot be opened: " + std::generic_category().message(iostat));
  }
  return name;
}

}  // namespace

std::string typed_name(std::string_view answer) {
  const std::string_view head = answer.substr(0, std::min(answer.size(), TYPED_NAME));
  const auto length = std::count_if(head.begin(), head.end(), [](char c) { return c != ' '; });
  // The cut is made by count, not at the first blank, so a blank inside the name stays and costs a
  // character at the end: "AB CD" has four non-blanks and becomes "AB C".
  return std::string(head.substr(0, static_cast<std::size_t>(length)));
}

bool is_yes(std::string_view answer) {
  return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'y');
}

void INPVT(RunState& rs) {
  const std::string stamp = open_the_run(rs);
  rs.console.write(" The following prompts are concerned with attaching");
  rs.console.write(" the correct files to the run.  All extensions are ");
  rs.console.write(" appended automatically, respond with only the file");
  rs.console.write(" name.");
  const Attached ref = attach_existing(
      rs, LUREF, " Enter the file name for the .IDL file of the reference   material.",
      " YOU MUST SPECIFY A REFERENCE FILE NAME!", ".IDL");
  rs.FILNAM.FNREF = ref.name;
  const Attached brd = attach_existing(
      rs, LUBRD, " Enter the file name for the .IDL file of the broadened   material.",
      " YOU MUST SPECIFY A BROADENED FILE NAME!", ".IDL");
  rs.FILNAM.FNBRD = brd.name;
  const OutputNames out = output_names(ref.typed, brd.typed);
  // The question is answered before the call opens the first output, and the one answer holds for
  // all four files.
  open_outputs(rs, out, ask_overwrite(rs, out));
  int special_lines = 0;
  write_headings(rs, stamp);
  rs.console.write("");
  rs.console.write(" Are the instructions on a .GIN file? <Y OR N> (A1)");
  const std::string answer = rs.console.read("Are the instructions on a .GIN file? <Y OR N> (A1)");
  // Only N or n leads to the parameter dialogue; an empty answer, like any other, goes on to the
  // instruction file.
  if (!answer.empty() && (answer[0] == 'N' || answer[0] == 'n')) {
    run_parameter_dialogue(rs, special_lines);
  } else {
    read_instruction_file(rs);
  }
}

std::vector<std::string> output_files(const std::string& reference, const std::string& broadened) {
  const OutputNames out = output_names(reference, broadened);
  std::vector<std::string> names;
  for (const std::string* n : {&out.report, &out.scratch, &out.plot, &out.exported}) {
    // A name ends in its extension, so a non-blank character is always found and just the padding
    // is cut off.
    names.push_back(n->substr(0, n->find_last_not_of(' ') + 1));
  }
  return names;
}

// The dialogue's steps without its questions: the answers are those of `run`.
void attach_named(RunState& rs, const NamedRun& run) {
  const std::string stamp = open_the_run(rs);
  rs.FILNAM.FNREF = open_named(rs, LUREF, run.reference, ".IDL", "reference pattern file");
  rs.FILNAM.FNBRD = open_named(rs, LUBRD, run.broadened, ".IDL", "broadened pattern file");
  open_outputs(rs, output_names(run.reference, run.broadened),
               run.overwrite ? OpenMode::Unknown : OpenMode::New);
  write_headings(rs, stamp);
  if (run.instructions.empty()) {
    rs.units.open_memory(rs.IO.LUINS, "(defaults)", ANALYSING_DEFAULTS);
  } else {
    begin_instructions(rs,
                       open_named(rs, rs.IO.LUINS, run.instructions, ".GIN", "instruction file"));
  }
  take_instructions(rs);
}

}  // namespace granul
